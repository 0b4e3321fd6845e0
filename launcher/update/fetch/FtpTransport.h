#pragma once
// How an FTP server's answers are read. Platform-free; the transport itself is FtpTransportWin.
#include <string>

// The reply code of an FTP server's last answer, as WinINet keeps it after a failed request: the three
// digits that start the answer's final line ("550 No such file"; the lines of a longer answer before it
// carry "550-"). 0 when no line reads as a reply.
int FtpReplyCode(const std::string& response);
// Only "file not found" (550) says that the server has no such file; any other refusal (421 "try later",
// 450 "busy", 530 "not logged in") is a server that could not serve the file now.
constexpr int kFtpFileNotFound = 550;
