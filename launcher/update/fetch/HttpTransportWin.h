#pragma once
// Reading "http://" and "https://" locations through WinINet: a whole document with the status of its
// answer, and the rest of a patch file by "Range", taken only when the answer is exactly the listed file's
// rest (or the whole listed file). Certificate errors are never ignored: no request flag lets them pass.
// Windows.
#include "launcher/update/fetch/WinInetTransportWin.h"

class HttpTransport : public WinInetTransport {
public:
    using WinInetTransport::WinInetTransport;

    bool Open(const std::string& location) override;
    uint32_t OpenedHttpStatus() const override { return openedStatus_; }
    FileAnswer OpenFile(const std::string& location, uint64_t offset, uint64_t size, uint64_t& startsAt) override;

private:
    DWORD openedStatus_ = 0;
};
