#pragma once
// Reading "ftp://" locations through WinINet: a whole file as a URL, the rest of a file on a connection of
// its own with "REST" before the transfer. Windows.
#include "launcher/update/fetch/WinInetTransportWin.h"

class FtpTransport : public WinInetTransport {
public:
    using WinInetTransport::WinInetTransport;

    bool Open(const std::string& location) override;
    // From offset 0 the file is opened as a URL; from further on with "REST", and the data then starts at
    // offset. FTP announces no length here: the file's size is checked by what arrives.
    FileAnswer OpenFile(const std::string& location, uint64_t offset, uint64_t size, uint64_t& startsAt) override;

private:
    FileAnswer OpenFileAt(const std::string& location, uint64_t offset);
};
