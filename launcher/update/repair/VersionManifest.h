#pragma once
// The manifest of one installed version: every file the version installs, with its size and SHA-256, and
// where a whole copy of it can be fetched. A publisher puts it beside the patch lists as
// "<sku>_<language>_<version>.manifest" (lower case), signed like them with a ".sig" beside it. Platform-free.
//
//   http://updates.example.com/ivl3                       line 1: the base of the whole files
//   ;@sku IVL3EP1                                         claims, as in a patch list: what it answers for
//   ;@language english
//   ;@version 1.2
//   file|Data\units.ini|45|9f86d0...|files/9f86d0...      path, size, SHA-256, whole copy (base-relative)
//   file|Data\empty.txt|0|e3b0c4...|-                     "-": no whole copy is published
//   *
//
// Lines end at LF (a CR before it is dropped). After line 1, a line that starts with ";" is a comment (a
// claim when "@" follows), a blank line is skipped, "*" ends the manifest. A data line is split at every
// "|" into exactly five fields and nothing is trimmed: a path may hold any character a file name may, ";"
// too, but never "|". Paths are relative to the installation, "\" between folders, UTF-8, each one once
// (letters compared without regard to case). The claims are the rows of one table in VersionManifest.cpp
// that the reader, the writer, the claims' check and the log walk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ManifestFile {
    std::string path;
    uint64_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
    std::string whole;   // relative to the base; empty when no whole copy is published
};

struct VersionManifest {
    std::string baseUrl;   // line 1 as written
    std::string sku;       // "@sku"
    std::string language;  // "@language"
    std::string version;   // "@version"
    std::vector<ManifestFile> files;
};

// Larger manifests are refused unread (some 100 bytes a file).
constexpr size_t kMaxManifestBytes = size_t(64) << 20;

// Fills manifest from the bytes; false with the first problem (and the line number) in problem.
bool ParseManifestText(const uint8_t* data, size_t size, VersionManifest& manifest, std::string& problem);
// The text that ParseManifestText reads back as the same manifest; the caller gives valid fields.
std::string ManifestText(const VersionManifest& manifest);

// The name of every claim a manifest carries, in the order they are written.
std::vector<std::string> ManifestClaimNames();
// The manifest's claims as the diagnostic log shows them.
std::string ManifestClaimsLog(const VersionManifest& manifest);

// Whether a whole-file name can be published and fetched: letters, digits, ".", "_", "-" and "/" between
// parts, no part "." or "..", at most 200 characters.
bool IsSafeWholeName(const std::string& name);

// "<sku>_<language>_<version>.manifest" in lower case, as the launcher asks for it.
std::string ManifestFileName(const std::string& sku, const std::string& language, const std::string& version);

// Why a manifest cannot stand for this installed version; empty when it can. Its claims must name the
// SKU, language and version (letters compared without regard to case).
std::string ManifestClaimProblem(const VersionManifest& manifest, const std::string& sku, const std::string& language,
                                 const std::string& version);
