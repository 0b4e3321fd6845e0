#include "launcher/update/download/DownloadAttempt.h"

#include "launcher/update/list/PatchHash.h"

struct DownloadAttempt::State {
    State(const AttemptJob& job, const PatchEntry& entry, PublisherKey& key) : job(job), entry(entry), key(key) {
        InitializeCriticalSection(&fileLock);
    }
    ~State() { DeleteCriticalSection(&fileLock); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    const AttemptJob job;
    const PatchEntry& entry;
    PublisherKey& key;
    PatchFetcher fetcher;
    std::optional<PatchEntryCheck> check;
    CarriedCheck carried;
    // One buffer per attempt serves the whole transfer: nothing is allocated per chunk.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kPatchHashBlock);
    ScopedHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<uint64_t> fileBytes{0};
    // Every use of the partial file and its record holds fileLock and looks at stopped first; Stop sets
    // stopped under the same lock. A stop therefore waits for a use under way, and no use starts after it:
    // the caller's handle may be closed, and its value given to another file, as soon as Stop returns.
    CRITICAL_SECTION fileLock;
    std::atomic<bool> stopped{false};
    std::atomic<bool> finished{false};
    AttemptResult result = AttemptResult::Dropped;
    uint64_t resumedFrom = 0;
    uint64_t askedFrom = 0;
};

namespace {

using State = DownloadAttempt::State;

enum class FileUse { Done, Failed, Stopped };

// Runs use (a call on the partial file or its record, true on success) unless the attempt was stopped.
template <typename Use>
FileUse UseFile(State& s, Use use) {
    EnterCriticalSection(&s.fileLock);
    const FileUse result = s.stopped ? FileUse::Stopped : use() ? FileUse::Done : FileUse::Failed;
    LeaveCriticalSection(&s.fileLock);
    return result;
}

AttemptResult AfterFailedUse(FileUse use) {
    return use == FileUse::Stopped ? AttemptResult::Stopped : AttemptResult::LocalFailure;
}

bool SetFileEnd(HANDLE file, uint64_t size) {
    LARGE_INTEGER position = {};
    position.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool ReadRecord(const std::wstring& path, std::string& text) {
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    ScopedHandle file(raw);
    char bytes[1024];
    DWORD read = 0;
    if (!ReadFile(raw, bytes, sizeof bytes, &read, nullptr) || read == sizeof bytes) return false;
    text.assign(bytes, read);
    return true;
}

bool WriteRecord(const std::wstring& path, const PartialRecord& record) {
    const std::string text = FormatPartialRecord(record);
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    ScopedHandle file(raw);
    DWORD written = 0;
    return WriteFile(raw, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

// Where the kept partial file continues: 0 unless its record names this entry and its bytes can all be
// read; the check has then been fed with the kept bytes up to that point.
uint64_t KeptBytes(State& s, HANDLE part) {
    std::string text;
    if (UseFile(s, [&] { return ReadRecord(s.job.recordPath, text); }) != FileUse::Done) return 0;
    const std::optional<PartialRecord> kept = ParsePartialRecord(text);
    if (!kept || kept->binding != s.job.record.binding || kept->size != s.job.record.size) return 0;
    LARGE_INTEGER length = {};
    if (UseFile(s, [&] { return GetFileSizeEx(part, &length) != FALSE; }) != FileUse::Done) return 0;
    const uint64_t offset = ResumeOffset(static_cast<uint64_t>(length.QuadPart), s.job.record.size);
    uint64_t fed = 0;
    while (fed < offset) {
        DWORD read = 0;
        const auto readChunk = [&] {
            return ReadFile(part, s.buffer.data(), static_cast<DWORD>(s.buffer.size()), &read, nullptr) && read != 0;
        };
        if (UseFile(s, readChunk) != FileUse::Done) break;
        s.check->Add(s.buffer.data(), read);
        fed += read;
        s.fileBytes = fed;
    }
    return fed == offset ? offset : 0;
}

// A fresh check for the bytes from the file's start.
bool RestartCheck(State& s) {
    s.check.emplace(s.entry, s.key);
    s.fileBytes = 0;
    return s.check->Begin();
}

// Fills up to count bytes of the buffer from the open source; fewer only at the end of the data or after
// an error. A source may hand over less than asked at a time; whole chunks keep the hash blocks whole.
uint32_t ReadChunk(PatchFetcher& fetcher, uint8_t* buffer, uint32_t count) {
    uint32_t filled = 0;
    while (filled < count) {
        const uint32_t read = fetcher.Read(buffer + filled, count - filled);
        if (read == 0 || fetcher.Failed()) break;
        filled += read;
    }
    return filled;
}

AttemptResult Transfer(State& s, HANDLE part, uint64_t from) {
    uint64_t remaining = s.job.record.size - from;
    while (remaining != 0) {
        const uint32_t request =
            remaining < s.buffer.size() ? static_cast<uint32_t>(remaining) : static_cast<uint32_t>(s.buffer.size());
        const uint32_t read = ReadChunk(s.fetcher, s.buffer.data(), request);
        if (s.stopped) return AttemptResult::Stopped;
        // A chunk cut short is not kept: the next attempt continues at a whole hash block anyway, and a
        // partial file of whole blocks lets it continue with this attempt's check.
        if (read != request) return AttemptResult::Dropped;
        if (s.job.chunkArrived) s.job.chunkArrived();
        // The stop may come between the look above and the write: only the locked look counts.
        const FileUse write = UseFile(s, [&] {
            DWORD written = 0;
            return WriteFile(part, s.buffer.data(), read, &written, nullptr) && written == read;
        });
        if (write != FileUse::Done) return AfterFailedUse(write);
        s.check->Add(s.buffer.data(), read);
        remaining -= read;
        s.fileBytes = s.job.record.size - remaining;
    }
    // Data after the listed size means the source holds another file.
    uint8_t more = 0;
    if (ReadChunk(s.fetcher, &more, 1) != 0) return AttemptResult::WrongFile;
    return s.fetcher.Failed() ? AttemptResult::Dropped : AttemptResult::Complete;
}

AttemptResult Run(State& s) {
    HANDLE raw = s.job.part;
    LARGE_INTEGER start = {};
    LARGE_INTEGER length = {};
    const FileUse measured =
        UseFile(s, [&] { return SetFilePointerEx(raw, start, nullptr, FILE_BEGIN) && GetFileSizeEx(raw, &length); });
    if (measured != FileUse::Done) return AfterFailedUse(measured);
    const uint64_t partSize = static_cast<uint64_t>(length.QuadPart);

    uint64_t offset = 0;
    if (s.carried.check && s.carried.bytes == partSize && ResumeOffset(partSize, s.job.record.size) == partSize) {
        // The check goes on where the last attempt left it (no new Begin: the signature's running hash is
        // the same).
        s.check.emplace(std::move(*s.carried.check));
        offset = partSize;
        s.fileBytes = offset;
    } else {
        if (!RestartCheck(s)) return AttemptResult::LocalFailure;
        offset = KeptBytes(s, raw);
        if (offset == 0 && !RestartCheck(s)) return AttemptResult::LocalFailure;
    }
    s.carried.check.reset();
    if (s.stopped) return AttemptResult::Stopped;
    // The record is written before any byte is added: a partial file never stands without it.
    const FileUse prepared =
        UseFile(s, [&] { return SetFileEnd(raw, offset) && WriteRecord(s.job.recordPath, s.job.record); });
    if (prepared != FileUse::Done) return AfterFailedUse(prepared);
    s.resumedFrom = offset;

    s.fetcher.SetReceiveTimeout(s.job.receiveTimeoutMs);
    uint64_t startsAt = 0;
    switch (s.fetcher.OpenFile(s.job.location, offset, s.job.record.size, startsAt)) {
    case FileAnswer::Opened: break;
    case FileAnswer::StartOver: return AttemptResult::StartOver;
    case FileAnswer::NotThere: return AttemptResult::NotThere;
    case FileAnswer::WrongFile: return AttemptResult::WrongFile;
    case FileAnswer::Failed: return s.stopped ? AttemptResult::Stopped : AttemptResult::Dropped;
    }
    s.askedFrom = offset;
    if (startsAt != offset) {
        // The whole file came instead of the rest: take it from its start.
        if (!RestartCheck(s)) return AttemptResult::LocalFailure;
        const FileUse emptied = UseFile(s, [&] { return SetFileEnd(raw, 0); });
        if (emptied != FileUse::Done) return AfterFailedUse(emptied);
        offset = 0;
        s.resumedFrom = 0;
    }
    const AttemptResult result = Transfer(s, raw, offset);
    s.fetcher.Close();
    return result;
}

DWORD WINAPI AttemptThread(void* parameter) {
    std::unique_ptr<std::shared_ptr<State>> held(static_cast<std::shared_ptr<State>*>(parameter));
    State& s = **held;
    s.result = Run(s);
    s.finished = true;
    SetEvent(s.done.get());
    return 0;
}

}  // namespace

DownloadAttempt::DownloadAttempt(const AttemptJob& job, const PatchEntry& entry, PublisherKey& key)
    : state_(std::make_shared<State>(job, entry, key)) {}

DownloadAttempt::~DownloadAttempt() {
    if (thread_) Stop();
}

bool DownloadAttempt::Start() {
    if (!state_->done) return false;
    auto* held = new std::shared_ptr<State>(state_);
    thread_.reset(CreateThread(nullptr, 0, AttemptThread, held, 0, nullptr));
    if (!thread_) {
        delete held;
        return false;
    }
    return true;
}

HANDLE DownloadAttempt::DoneEvent() const {
    return state_->done.get();
}

bool DownloadAttempt::Finished() const {
    return state_->finished;
}

void DownloadAttempt::Stop() {
    EnterCriticalSection(&state_->fileLock);
    state_->stopped = true;
    LeaveCriticalSection(&state_->fileLock);
    // Outside the lock: the thread may be in a read that only this ends.
    state_->fetcher.Abort();
}

uint64_t DownloadAttempt::FileBytes() const {
    return state_->fileBytes;
}

AttemptResult DownloadAttempt::Result() const {
    return state_->result;
}

uint64_t DownloadAttempt::ResumedFrom() const {
    return state_->resumedFrom;
}

uint64_t DownloadAttempt::AskedFrom() const {
    return state_->askedFrom;
}

PatchEntryCheck& DownloadAttempt::Check() {
    return *state_->check;
}

void DownloadAttempt::TakeCheck(CarriedCheck& carried) {
    if (carried.check) state_->carried.check.emplace(std::move(*carried.check));
    state_->carried.bytes = carried.bytes;
    carried.check.reset();
}

void DownloadAttempt::HandOverCheck(CarriedCheck& carried) {
    carried.check.reset();
    if (!state_->finished || state_->result != AttemptResult::Dropped || !state_->check) return;
    carried.check.emplace(std::move(*state_->check));
    carried.bytes = state_->fileBytes;
    state_->check.reset();
}
