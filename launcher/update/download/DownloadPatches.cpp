// Fetching the patch files of a list into the update's store (UpdateStore.h), each checked by size and hash,
// by its SHA-256 when the list gives one, and by its signature when the installation carries the
// publisher's key. A file that stops arriving is kept and continued, retried after a growing wait, and
// fetched from the list's mirrors when its base fails.
#include <windows.h>

#include <cstdio>
#include <memory>

#include "base/ScopedWin.h"
#include "launcher/app/MessagePump.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/update/download/DownloadAttempt.h"
#include "launcher/update/download/PartialRecord.h"
#include "launcher/update/download/DownloadPatches.h"
#include "launcher/update/store/UpdateStore.h"
#include "launcher/update/fetch/PatchFetcher.h"
#include "launcher/update/list/PatchHash.h"
#include "launcher/update/progress/PatchProgressDialog.h"
#include "launcher/update/trust/PublisherKey.h"
#include "launcher/update/trust/SignedDocument.h"
#include "launcher/update/download/RetryPolicy.h"
#include "launcher/update/store/StoredPatchFile.h"
#include "launcher/update/fetch/UpdateLocation.h"
#include "launcher/update/progress/UpdateLog.h"
#include "launcher/update/list/UpdatePaths.h"

namespace {

struct SidFreer {
    void operator()(PSID sid) const { FreeSid(sid); }
};

// The times of the network watch; a test shortens them through the environment (RetryPolicy.h).
struct NetworkTimes {
    DWORD stallMs;
    DWORD retryBaseMs;
};

std::string EnvironmentValue(const char* name) {
    char value[32] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

NetworkTimes ReadNetworkTimes() {
    return {ShortenedStallTimeoutMs(EnvironmentValue("IVL3_UPDATE_STALL_MS").c_str()),
            ShortenedRetryBaseMs(EnvironmentValue("IVL3_UPDATE_RETRY_MS").c_str())};
}

// The window is looked after on a time basis while a transfer thread fills the file. Its messages are
// pumped whenever one arrives and at least every 15 ms; its byte counters and bar are redrawn at most
// every 100 ms, since each redraw costs about 2 ms under Wine and nobody reads a counter faster.
constexpr DWORD kPumpIntervalMs = 15;
constexpr DWORD kRedrawIntervalMs = 100;
// After Cancel or a stall, the window waits this long for the transfer thread; one that still waits on
// the network is left to end by itself (Wine ends a waiting read neither by WinINet's receive timeout nor
// by closing its handle, only when the server closes).
constexpr DWORD kCancelGraceMs = 800;
constexpr DWORD kStallGraceMs = 1000;
// A file whose kept bytes or whose server's idea of the rest proved wrong starts over at most this often.
constexpr int kMaxStartOvers = 2;

// The running byte counters of the whole download.
struct Progress {
    PatchProgressDialog& dialog;
    uint64_t earlierFiles;  // bytes of the files already stored
    uint32_t total;
    DWORD lastDrawn = 0;

    void Show(uint64_t fileBytes) {
        lastDrawn = GetTickCount();
        dialog.SetBytes(static_cast<uint32_t>(earlierFiles + fileBytes), total);
    }
    // Unsigned differences: right also across the wrap of the tick count.
    void ShowWhenDue(uint64_t fileBytes) {
        if (GetTickCount() - lastDrawn >= kRedrawIntervalMs) Show(fileBytes);
    }
};

// Waits for the next message or the end of the attempt, at most the pump interval, and pumps.
void WaitAndPump(DownloadAttempt& attempt, DWORD ms) {
    HANDLE done = attempt.DoneEvent();
    MsgWaitForMultipleObjects(1, &done, FALSE, ms, QS_ALLINPUT);
    PumpMessages();
}

// Looks after the window until the attempt ends, Cancel is clicked, or no byte arrived for the stall
// time (the attempt is then stopped and counts as a lost connection).
AttemptResult WatchAttempt(DownloadAttempt& attempt, Progress& progress, const NetworkTimes& times) {
    uint64_t seen = attempt.FileBytes();
    DWORD lastArrival = GetTickCount();
    DWORD stalledAt = 0;
    bool stalled = false;
    while (!attempt.Finished()) {
        WaitAndPump(attempt, kPumpIntervalMs);
        if (PatchProgressDialog::Cancelled()) {
            attempt.Stop();
            const DWORD stopped = GetTickCount();
            while (!attempt.Finished() && GetTickCount() - stopped < kCancelGraceMs) WaitAndPump(attempt, 50);
            return AttemptResult::Stopped;
        }
        const uint64_t bytes = attempt.FileBytes();
        if (bytes != seen) {
            seen = bytes;
            lastArrival = GetTickCount();
        } else if (!stalled && GetTickCount() - lastArrival >= times.stallMs) {
            stalled = true;
            stalledAt = GetTickCount();
            attempt.Stop();
        } else if (stalled && GetTickCount() - stalledAt >= kStallGraceMs) {
            return AttemptResult::Dropped;  // the thread is left to its waiting read
        }
        progress.ShowWhenDue(bytes);
    }
    progress.Show(attempt.FileBytes());
    const AttemptResult result = attempt.Result();
    return stalled && result == AttemptResult::Stopped ? AttemptResult::Dropped : result;
}

// The wait before a retry, counted down on the file line; false when Cancel ends it.
bool WaitBeforeRetry(PatchProgressDialog& dialog, DWORD waitMs) {
    const DWORD start = GetTickCount();
    DWORD shownSeconds = 0xFFFFFFFF;
    for (;;) {
        const DWORD passed = GetTickCount() - start;
        if (PatchProgressDialog::Cancelled()) return false;
        if (passed >= waitMs) return true;
        const DWORD seconds = (waitMs - passed + 999) / 1000;
        if (seconds != shownSeconds) {
            shownSeconds = seconds;
            dialog.SetRetry(seconds);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kPumpIntervalMs, QS_ALLINPUT);
        PumpMessages();
    }
}

bool WriteSignatureFile(const std::wstring& path, const std::vector<uint8_t>& signature) {
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    ScopedHandle file(raw);
    DWORD written = 0;
    return WriteFile(raw, signature.data(), static_cast<DWORD>(signature.size()), &written, nullptr) &&
           written == signature.size();
}

// What became of a file at one base. Missing: the base has no such file; SignatureMissing: it has the file
// but no signature beside it; Refused: it has another one, or one that fails its checks.
enum class BaseOutcome { Stored, Lost, Missing, SignatureMissing, Refused, Failed };

// The final checks of a file that arrived whole; only then is it stored as patches\<index>.dat, with its
// signature beside it (which the application checks again right before it uses the file).
BaseOutcome StoreCheckedFile(const UpdateStore& store, size_t index, const std::string& location,
                             DownloadAttempt& attempt, PublisherKey& key, const NetworkTimes& times) {
    std::vector<uint8_t> signature;
    if (key.Present()) {
        PatchFetcher fetcher;
        fetcher.SetReceiveTimeout(times.stallMs);
        switch (FetchSignature(fetcher, location, signature)) {
        case SignatureFetch::Fetched: break;
        case SignatureFetch::NotThere: return BaseOutcome::SignatureMissing;
        case SignatureFetch::Failed: return BaseOutcome::Refused;
        }
    }
    // The bytes checked are the bytes written: the file was open for this download alone (no sharing) while
    // they were written and read back, and it is checked again right before it is used.
    if (!attempt.Check().Matches(signature)) return BaseOutcome::Refused;
    const std::wstring stored = store.StoredPath(index);
    if (key.Present() && !WriteSignatureFile(store.SignaturePath(index), signature)) return BaseOutcome::Failed;
    if (!MoveFileExW(store.ArrivingPath(index).c_str(), stored.c_str(), MOVEFILE_REPLACE_EXISTING))
        return BaseOutcome::Failed;
    DeleteFileW(store.RecordPath(index).c_str());
    return BaseOutcome::Stored;
}

// The file from one base: continued from a kept partial file where it binds to the entry, started over
// when the kept bytes or the server's rest prove wrong. Lost: the connection failed (the partial is kept);
// Missing: this base has no such file; Refused: it has another one; Failed: cancelled, or the disk failed.
// furthest is
// the most of the file kept so far by any attempt; it grows when an attempt kept more.
BaseOutcome FetchFromBase(const UpdateStore& store, const PatchList& list, size_t index, const std::string& base,
                          PublisherKey& key, Progress& progress, const NetworkTimes& times, uint64_t& furthest,
                          CarriedCheck& carried) {
    const PatchEntry& entry = list.entries[index];
    AttemptJob job;
    job.location = base + entry.name;
    job.recordPath = store.RecordPath(index);
    // A negative size reads as a huge count: the transfer runs to the end of the data and the entry fails.
    job.record = {PartialBinding(list, index), static_cast<uint32_t>(entry.size)};
    job.receiveTimeoutMs = times.stallMs;

    for (int startOvers = 0;;) {
        // Open for this download alone; closed before the file is moved or deleted.
        ScopedHandle part(CreateFileW(store.ArrivingPath(index).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!part) return BaseOutcome::Failed;
        job.part = part.get();
        DownloadAttempt attempt(job, entry, key);
        attempt.TakeCheck(carried);
        if (!attempt.Start()) return BaseOutcome::Failed;
        const AttemptResult result = WatchAttempt(attempt, progress, times);
        attempt.HandOverCheck(carried);
        attempt.Stop();  // a thread left to a waiting read touches the file no more
        LARGE_INTEGER partSize = {};
        const bool empty = GetFileSizeEx(part.get(), &partSize) && partSize.QuadPart == 0;
        part.reset();
        // An attempt that ended before its first byte leaves nothing: no partial file without its record.
        // (A listed file of no bytes is complete when empty, and is checked and stored below.)
        if (empty && result != AttemptResult::Complete) store.DeletePartial(index);
        if (PatchProgressDialog::Cancelled()) return BaseOutcome::Failed;
        // Progress is what the next attempt keeps: whole hash blocks beyond the furthest point reached
        // before (a server that sends the first half again and again makes none).
        const uint64_t kept = ResumeOffset(attempt.FileBytes(), job.record.size);
        if (kept > furthest) furthest = kept;
        switch (result) {
        case AttemptResult::Complete: {
            const BaseOutcome stored = StoreCheckedFile(store, index, job.location, attempt, key, times);
            if (stored == BaseOutcome::Stored) return stored;
            store.DeletePartial(index);
            // Kept bytes that were not this file's spoil the whole: it is fetched whole once more.
            if (stored != BaseOutcome::Refused || attempt.ResumedFrom() == 0 || startOvers++ == kMaxStartOvers)
                return stored == BaseOutcome::Failed ? BaseOutcome::Refused : stored;
            break;
        }
        case AttemptResult::StartOver:
            store.DeletePartial(index);
            if (startOvers++ == kMaxStartOvers) return BaseOutcome::Refused;
            break;
        case AttemptResult::Dropped: return BaseOutcome::Lost;
        case AttemptResult::NotThere: return BaseOutcome::Missing;
        case AttemptResult::WrongFile: store.DeletePartial(index); return BaseOutcome::Refused;
        case AttemptResult::LocalFailure:
        case AttemptResult::Stopped: return BaseOutcome::Failed;
        }
    }
}

const char* OutcomeText(BaseOutcome outcome) {
    switch (outcome) {
    case BaseOutcome::Stored: return "stored: size, hash, SHA-256 and signature hold";
    case BaseOutcome::Lost: return "connection lost; the part that arrived is kept";
    case BaseOutcome::Missing: return "the base has no such file";
    case BaseOutcome::SignatureMissing: return "the base has the file but no signature beside it";
    case BaseOutcome::Refused: return "refused: another file, or its size, hash, SHA-256 or signature is wrong";
    case BaseOutcome::Failed: return "cancelled, or the file could not be written";
    }
    return "";
}

// One entry: every base in turn, the list's own first, each continuing what the one before kept. A base
// that refused the file is not asked again. When the connection failed at every base that is left, they
// are tried again: at once when bytes arrived since the last try (a connection that carried data is
// likely to work again), otherwise after a growing wait, at most kMaxRetries times in a row.
DownloadResult DownloadEntry(const UpdateStore& store, const PatchList& list, size_t index, PublisherKey& key,
                             Progress& progress, const NetworkTimes& times) {
    const PatchEntry& entry = list.entries[index];
    const auto showFile = [&] {
        progress.dialog.SetFile(static_cast<int>(index + 1), static_cast<int>(list.Count()), entry.name);
        progress.Show(0);
    };
    showFile();

    const std::vector<std::string> bases = list.Bases();
    std::vector<bool> refused(bases.size(), false);
    // Whether every base that refused the file said it has none or no signature of it (a file the publisher
    // did not upload, in whole or in part), and whether some base lacked the signature alone.
    bool allMissing = true;
    bool signatureMissing = false;
    int idleRounds = 0;
    uint64_t furthest = 0;
    CarriedCheck carried;
    for (;;) {
        bool anyLost = false;
        const uint64_t before = furthest;
        for (size_t b = 0; b < bases.size(); ++b) {
            if (refused[b]) continue;
            const BaseOutcome outcome =
                FetchFromBase(store, list, index, bases[b], key, progress, times, furthest, carried);
            LogUpdate("download: " + bases[b] + entry.name + ": " + OutcomeText(outcome));
            switch (outcome) {
            case BaseOutcome::Stored: progress.earlierFiles += static_cast<uint32_t>(entry.size); return DownloadDone;
            case BaseOutcome::Failed: return DownloadFailed;
            case BaseOutcome::Missing: refused[b] = true; break;
            case BaseOutcome::SignatureMissing:
                refused[b] = true;
                signatureMissing = true;
                break;
            case BaseOutcome::Refused:
                refused[b] = true;
                allMissing = false;
                break;
            case BaseOutcome::Lost: anyLost = true; break;
            }
        }
        if (!anyLost) {
            // Every base refused the file: nothing of it is worth keeping.
            store.DeletePartial(index);
            if (!allMissing) return DownloadFileRefused;
            return signatureMissing ? DownloadSignatureMissing : DownloadFileMissing;
        }
        if (furthest > before) {
            idleRounds = 0;
            continue;
        }
        if (++idleRounds > kMaxRetries) return DownloadFailed;
        if (!WaitBeforeRetry(progress.dialog, RetryDelayMs(idleRounds, times.retryBaseMs))) return DownloadFailed;
        showFile();
    }
}

}  // namespace

bool IsUserAdmin() {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID raw = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &raw))
        return false;
    std::unique_ptr<void, SidFreer> administrators(raw);
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, raw, &member)) return false;
    return member != FALSE;
}

DownloadResult DownloadPatches(const UpdateContext& context, const PatchList& list, std::string* failedFile) {
    if (!IsUserAdmin()) return NotAdministrator;
    PublisherKey& key = *context.key;
    // A link in place of the folder would lead the emptying and the stored files anywhere: not touched.
    const UpdateStore store(context.storedFiles);
    if (!store.PrepareFor(list)) return DownloadFailed;

    PatchProgressDialog dialog(*context.texts);
    dialog.Create();
    Progress progress{dialog, 0, list.TotalSize()};
    const NetworkTimes times = ReadNetworkTimes();

    for (size_t i = 0; i < list.Count(); ++i) {
        if (!IsDownloaded(list.entries[i].op)) continue;
        const DownloadResult result = DownloadEntry(store, list, i, key, progress, times);
        if (result == DownloadDone) continue;
        LogUpdate("download: failed at '" + list.entries[i].name + "', result " + std::to_string(result));
        if (failedFile != nullptr) *failedFile = list.entries[i].name;
        return result;
    }
    return DownloadDone;
}
