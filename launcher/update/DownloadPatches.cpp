// Fetching the patch files of a list into "patches" of the current folder, each checked by size and hash,
// by its SHA-256 when the list gives one, and by its signature when the installation carries the
// publisher's key.
#include <windows.h>

#include <cstdio>
#include <memory>

#include "launcher/base/ScopedWin.h"
#include "launcher/config/FolderListing.h"
#include "launcher/app/MessagePump.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/update/PatchDownload.h"
#include "launcher/update/PatchFetcher.h"
#include "launcher/update/PatchHash.h"
#include "launcher/update/PatchProgressDialog.h"
#include "launcher/update/PublisherKey.h"
#include "launcher/update/StoredPatchFile.h"
#include "launcher/update/UpdatePaths.h"

namespace {

// One buffer serves the whole transfer: nothing is allocated per chunk.
uint8_t transferBuffer[kPatchHashBlock];

struct SidFreer {
    void operator()(PSID sid) const { FreeSid(sid); }
};

std::wstring StoredPatchPath(size_t index) {
    wchar_t name[32] = {};
    std::swprintf(name, 32, L"patches\\%08i.dat", static_cast<int>(index));
    return name;
}

// Where a file arrives: it gets its stored name only once every check has passed, so nothing unchecked
// ever stands under a name that the application uses.
std::wstring ArrivingPatchPath(size_t index) {
    return StoredPatchPath(index) + L".part";
}

void EmptyPatchFolder() {
    WIN32_FIND_DATAW data = {};
    FolderListing listing(L"patches\\*.*", data);
    if (!listing.IsOpen()) return;
    do {
        if (data.cFileName[0] != L'.') DeleteFileW((std::wstring(L"patches\\") + data.cFileName).c_str());
    } while (listing.Next(data));
}

bool CreatePatchFolder() {
    return CreateDirectoryW(L"patches", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The window is looked after on a time basis, not after every chunk. Its messages are pumped at most
// every 15 ms, so Cancel is seen within that time and one chunk and the window stays responsive; its byte
// counters and bar are redrawn at most every 100 ms, since each redraw costs about 2 ms under Wine and
// nobody reads a counter faster. Both happen always at a file's start and end. Doing either after every
// 16 KB chunk cost more than the transfer itself under Wine.
constexpr DWORD kPumpIntervalMs = 15;
constexpr DWORD kRedrawIntervalMs = 100;

// The running byte counters of the whole download.
struct Progress {
    PatchProgressDialog& dialog;
    uint32_t done;
    uint32_t total;
    DWORD lastPumped = 0;
    DWORD lastDrawn = 0;

    void Show() {
        lastDrawn = GetTickCount();
        dialog.SetBytes(done, total);
        Pump(lastDrawn);
    }
    void Pump(DWORD now) {
        lastPumped = now;
        PumpMessages();
    }
    // Unsigned differences: right also across the wrap of the tick count.
    void ShowWhenDue() {
        const DWORD now = GetTickCount();
        if (now - lastDrawn >= kRedrawIntervalMs)
            Show();
        else if (now - lastPumped >= kPumpIntervalMs)
            Pump(now);
    }
};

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

// Copies up to size bytes from the open source into the file, feeding every chunk to the check as it is
// written, so the file is never read back here; returns the bytes still missing (short data, a read or
// write error, or Cancel).
uint32_t Transfer(PatchFetcher& fetcher, HANDLE file, uint32_t size, PatchEntryCheck& check, Progress& progress) {
    uint32_t remaining = size;
    while (remaining != 0 && !PatchProgressDialog::Cancelled()) {
        const uint32_t request = remaining < sizeof transferBuffer ? remaining : sizeof transferBuffer;
        const uint32_t read = ReadChunk(fetcher, transferBuffer, request);
        if (read == 0) break;
        DWORD written = 0;
        if (!WriteFile(file, transferBuffer, read, &written, nullptr) || written != read) break;
        check.Add(transferBuffer, read);
        progress.done += read;
        remaining -= read;
        if (read != request) break;
        progress.ShowWhenDue();
    }
    progress.Show();
    return remaining;
}

bool WriteSignatureFile(const std::wstring& path, const std::vector<uint8_t>& signature) {
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    ScopedHandle file(raw);
    DWORD written = 0;
    return WriteFile(raw, signature.data(), static_cast<DWORD>(signature.size()), &written, nullptr) &&
           written == signature.size();
}

// One entry: fetched under its arriving name, checked, and only then stored as patches\<index>.dat (with
// its signature beside it, which the application checks again right before it uses the file). A file that
// fails is deleted.
bool DownloadEntry(const PatchList& list, size_t index, PatchFetcher& fetcher, PublisherKey& key, Progress& progress) {
    const PatchEntry& entry = list.entries[index];
    progress.dialog.SetFile(static_cast<int>(index + 1), static_cast<int>(list.Count()), entry.name);
    progress.Show();

    const std::string location = list.baseUrl + entry.name;
    if (!fetcher.Open(location)) return false;
    const std::wstring arriving = ArrivingPatchPath(index);
    HANDLE raw = CreateFileW(arriving.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
        fetcher.Close();
        return false;
    }
    ScopedHandle file(raw);

    // A negative size reads as a huge count: the transfer runs to the end of the data and the entry fails.
    PatchEntryCheck check(entry, key);
    bool good = check.Begin();
    const uint32_t remaining = good ? Transfer(fetcher, raw, static_cast<uint32_t>(entry.size), check, progress) : 1;
    fetcher.Close();
    std::vector<uint8_t> signature;
    good = good && remaining == 0 && !fetcher.Failed();
    if (good && key.Present())
        good = FetchAll(fetcher, location + kSignatureSuffix, kMaxSignatureBytes, signature) == FetchResult::Fetched;
    // The bytes checked are the bytes written: the file has been open for this download alone (no sharing)
    // since it was created, and it is checked again right before it is used.
    good = good && check.Matches(signature);
    file.reset();

    const std::wstring stored = StoredPatchPath(index);
    if (good && key.Present()) good = WriteSignatureFile(stored + L".sig", signature);
    if (good) good = MoveFileExW(arriving.c_str(), stored.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!good) DeleteFileW(arriving.c_str());
    return good;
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

DownloadResult DownloadPatches(const PatchList& list) {
    if (!IsUserAdmin()) return NotAdministrator;
    PublisherKey key;
    key.LoadInstalled();

    // A link in place of the folder would lead the emptying and the stored files anywhere: not touched.
    if (IsReparsePoint(L"patches")) return DownloadFailed;
    EmptyPatchFolder();
    if (!CreatePatchFolder()) return DownloadFailed;

    PatchProgressDialog dialog;
    dialog.Create();
    PatchFetcher fetcher;
    Progress progress{dialog, 0, list.TotalSize()};

    for (size_t i = 0; i < list.Count(); ++i) {
        if (!IsDownloaded(list.entries[i].op)) continue;
        if (!DownloadEntry(list, i, fetcher, key, progress)) return DownloadFailed;
    }
    return DownloadDone;
}
