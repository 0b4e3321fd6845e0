#pragma once
// One attempt at one patch file, run on a thread of its own so that a read that waits on the network never
// holds up the window's thread: the window keeps painting, and Cancel or the stall watchdog end the attempt
// at once by aborting the fetcher. The attempt continues a kept partial file when its record binds it to
// the same entry (rebuilding the check's state by reading the kept bytes once), writes the record before
// the first byte it adds, and feeds every byte to the entry's check as it writes it. Windows.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "launcher/update/download/PartialRecord.h"
#include "launcher/update/fetch/PatchFetcher.h"
#include "launcher/update/store/StoredPatchFile.h"

enum class AttemptResult {
    Complete,      // every listed byte arrived and nothing follows them; the final checks are the caller's
    Dropped,       // the connection ended early or failed: the partial file is kept for the next attempt
    StartOver,     // the server could not give the rest as asked: delete the partial and ask for it all
    NotThere,      // the source has no such file
    WrongFile,     // the source holds a file of another length, or data follows the listed size
    LocalFailure,  // the partial file could not be written
    Stopped,       // Stop was called
};

struct AttemptJob {
    std::string location;
    // "patches\%08i.dat.part", opened by the caller for reading and writing without sharing and closed by
    // it after the attempt. An attempt stopped while its read waits may be left to end by itself (Wine
    // ends such a read neither by the receive timeout nor by closing its handle): once Stop has returned,
    // the thread touches neither this handle nor the record again, so the caller may close the handle
    // (whose value the system may then give to any file opened next) and move or delete the files.
    HANDLE part = INVALID_HANDLE_VALUE;
    std::wstring recordPath;  // its record beside it
    PartialRecord record;     // what the partial bytes must belong to
    DWORD receiveTimeoutMs = 0;
    // Tests only: called on the attempt's thread when a whole chunk has arrived, right before it is
    // written, so that a test can stop the attempt at that very point.
    std::function<void()> chunkArrived;
};

// The check of a file's first bytes, handed from an attempt that lost its connection to the next one in
// the same run, so that the kept bytes need not be read again.
struct CarriedCheck {
    std::optional<PatchEntryCheck> check;
    uint64_t bytes = 0;  // what it was fed: the whole partial file
};

class DownloadAttempt {
public:
    DownloadAttempt(const AttemptJob& job, const PatchEntry& entry, PublisherKey& key);
    DownloadAttempt(const DownloadAttempt&) = delete;
    DownloadAttempt& operator=(const DownloadAttempt&) = delete;
    // A thread that has not ended yet is stopped and left to end by itself; it touches nothing of the
    // caller's after that.
    ~DownloadAttempt();

    // Before Start: continue with the check that an earlier attempt handed over, when the partial file
    // still holds exactly the bytes it was fed (it is taken from carried either way).
    void TakeCheck(CarriedCheck& carried);
    bool Start();
    HANDLE DoneEvent() const;
    bool Finished() const;
    // Asks the thread to end, also from the middle of a read that waits. When it returns, no use of the
    // partial file or its record is under way and none will start: a write in progress is waited for.
    void Stop();
    // Bytes of the file in place so far, kept ones included; read at any time.
    uint64_t FileBytes() const;

    // After Finished:
    AttemptResult Result() const;
    uint64_t ResumedFrom() const;  // where the transfer continued a kept partial file; 0 for a fresh one
    // Where a source that answered was asked to continue a kept partial file; 0 for none.
    uint64_t AskedFrom() const;
    PatchEntryCheck& Check();      // fed with every byte of the file, ready for Matches
    // After a lost connection: hands the check of the kept bytes to the next attempt.
    void HandOverCheck(CarriedCheck& carried);

    struct State;

private:
    std::shared_ptr<State> state_;
    ScopedHandle thread_;
};
