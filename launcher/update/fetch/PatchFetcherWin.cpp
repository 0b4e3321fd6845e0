/*
 * Drives one Transport at a time for the update's reads. Open and OpenFile close what is open,
 * pick or remake the transport through TransportFor, then hand the location to it; Read and Close
 * go to whichever transport is current. The shared FetchStatus is sticky, so after the first
 * failure or an Abort every later open fails at once. Abort from another thread reaches the
 * transport only under transportLock_, which TransportFor also holds while swapping.
 */
#include "launcher/update/fetch/PatchFetcher.h"

PatchFetcher::PatchFetcher(DWORD urlRequestFlags) : requestFlags_(urlRequestFlags) {
    // Set up before any other call, since Abort may enter it from another thread at any time.
    InitializeCriticalSection(&transportLock_);
}

PatchFetcher::~PatchFetcher() {
    Close();
    // The transport goes before the lock that guards it.
    transport_.reset();
    DeleteCriticalSection(&transportLock_);
}

Transport* PatchFetcher::TransportFor(const std::string& location) {
    const Protocol protocol = ProtocolOf(location);
    if (transport_ && protocol == protocol_) return transport_.get();
    // Made outside the lock; a WinINet session that cannot be opened records its failure in
    // status_, which the caller checks next.
    std::unique_ptr<Transport> made = MakeTransport(protocol, status_, requestFlags_, receiveTimeoutMs_);
    EnterCriticalSection(&transportLock_);
    // Under the lock Abort sees either the old transport or the new one, never one being
    // destroyed; the old one is destroyed with made after the lock is left.
    transport_.swap(made);
    protocol_ = protocol;
    LeaveCriticalSection(&transportLock_);
    return transport_.get();  // the one before is closed, and no Abort reaches it any more
}

bool PatchFetcher::Open(const std::string& location) {
    // Failure and abort are sticky: once either is set, no later open is tried.
    if (status_.Failed() || status_.Aborted()) return false;
    Close();
    openedHttpStatus_ = 0;
    Transport* transport = TransportFor(location);
    if (status_.Failed()) return false;  // the transport could not be set up
    const bool opened = transport->Open(location);
    openedHttpStatus_ = transport->OpenedHttpStatus();
    return opened;
}

FileAnswer PatchFetcher::OpenFile(const std::string& location, uint64_t offset, uint64_t size, uint64_t& startsAt) {
    startsAt = 0;
    if (status_.Failed() || status_.Aborted()) return FileAnswer::Failed;
    Close();
    Transport* transport = TransportFor(location);
    if (status_.Failed()) return FileAnswer::Failed;
    return transport->OpenFile(location, offset, size, startsAt);
}

uint32_t PatchFetcher::Read(void* buffer, uint32_t count) {
    if (transport_) return transport_->Read(buffer, count);
    // Read with no transport yet is recorded as an aborted operation when Abort came first, else
    // as an invalid handle.
    status_.Fail(status_.Aborted() ? ERROR_OPERATION_ABORTED : ERROR_INVALID_HANDLE, 0);
    return 0;
}

void PatchFetcher::Close() {
    if (transport_) transport_->Close();
}

void PatchFetcher::Abort() {
    // Marked before taking the lock so that a read or open that starts afterwards sees the abort
    // even with no transport yet.
    status_.Abort();
    EnterCriticalSection(&transportLock_);
    if (transport_) transport_->Abort();
    LeaveCriticalSection(&transportLock_);
}

void PatchFetcher::SetReceiveTimeout(DWORD milliseconds) {
    receiveTimeoutMs_ = milliseconds;
    if (transport_) transport_->SetReceiveTimeout(milliseconds);
}

bool SaysNoSuchFile(const PatchFetcher& fetcher, const std::string& location) {
    return SaysNoSuchFile(fetcher.Status(), location);
}

bool AnswerSaysNoSuchFile(const PatchFetcher& fetcher) {
    return AnswerSaysNoSuchFile(fetcher.OpenedHttpStatus());
}

bool AnswerIsTheFile(const PatchFetcher& fetcher) {
    return AnswerIsTheFile(fetcher.OpenedHttpStatus());
}

FetchResult FetchAll(PatchFetcher& fetcher, const std::string& location, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!fetcher.Open(location)) return FetchResult::OpenFailed;
    uint8_t chunk[4096];
    FetchResult result = FetchResult::Fetched;
    for (;;) {
        // Read gives 0 both at the end and on an error, so Failed is checked before the 0 is taken
        // as the end.
        const uint32_t read = fetcher.Read(chunk, sizeof chunk);
        if (fetcher.Failed()) {
            result = FetchResult::ReadFailed;
            break;
        }
        if (read == 0) break;
        // Exactly maxBytes fits: with 8192, two full chunks make 8192 and one more byte makes
        // 8193, TooLarge; bytes keeps what was read up to then.
        if (bytes.size() + read > maxBytes) {
            result = FetchResult::TooLarge;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    fetcher.Close();
    // Close can fail and record it, which turns a read that reached its end into ReadFailed.
    if (result == FetchResult::Fetched && fetcher.Failed()) result = FetchResult::ReadFailed;
    return result;
}
