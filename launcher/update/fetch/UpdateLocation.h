#pragma once
// Where a patch list lives and how its location is read. Platform-free; all texts are 8-bit.
#include <cstdint>
#include <string>

// "<sku>_<language>_<version>.patchinfo", lower-cased (only A to Z change).
std::string PatchListFileName(const std::string& sku, const std::string& language, const std::string& version);
// A file in the update base: the base without its trailing "/" or "\" (a base typed with one asks for
// the same locations as without), "/", and the name. The base keeps its case.
std::string LocationInBase(const std::string& base, const std::string& name);
// The list's location in the update base (LocationInBase).
std::string PatchListLocation(const std::string& base, const std::string& sku, const std::string& language,
                              const std::string& version);

// A URL has ':' as its fourth or fifth character (after "ftp" or "http"), or starts with "https://" in
// any case; anything else is a local path.
bool IsUrlLocation(const std::string& location);
bool IsFtpLocation(const std::string& location);  // "ftp://" in any case

// The request for a list at a URL: "?value=<tick in lower-case hex>" makes every request differ, so no
// cache between us and an HTTP server answers it. FTP has no caches and no query part (the suffix would
// name another file), so ftp:// locations are requested as they are.
std::string WithRequestSuffix(const std::string& url, uint32_t tick);

// The reply code of an FTP server's last answer, as WinINet keeps it after a failed request: the three
// digits that start the answer's final line ("550 No such file"; the lines of a longer answer before it
// carry "550-"). 0 when no line reads as a reply.
int FtpReplyCode(const std::string& response);
// Only "file not found" (550) says that the server has no such file; any other refusal (421 "try later",
// 450 "busy", 530 "not logged in") is a server that could not serve the file now.
constexpr int kFtpFileNotFound = 550;
