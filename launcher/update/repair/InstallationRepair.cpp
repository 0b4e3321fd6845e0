#include "launcher/update/repair/InstallationRepair.h"

#include <windows.h>

#include "base/ScopedWin.h"
#include "base/Utf8Wide.h"
#include "launcher/app/MessagePump.h"
#include "launcher/update/repair/ManifestSource.h"
#include "launcher/update/fetch/PatchFetcher.h"
#include "launcher/update/list/UpdatePaths.h"
#include "launcher/update/progress/PatchProgressDialog.h"
#include "patchkit/HeldFolders.h"
#include "patchkit/PatchJournal.h"
#include "patchkit/Sha256.h"

namespace {

constexpr DWORD kChunk = 1 << 20;

// The progress bar counts 32-bit bytes: larger totals are shown in kilobytes.
class ByteMeter {
public:
    ByteMeter(PatchProgressDialog* progress, uint64_t total) : progress_(progress), total_(total) {
        while ((total_ >> shift_) > 0xFFFFFFFFull) shift_ += 10;
    }
    // The window is told and painted a few dozen times a second, not for every chunk: under a busy
    // system each message round costs more than hashing a small file.
    void Add(uint64_t count) {
        done_ += count;
        const DWORD now = GetTickCount();
        if (now - lastShown_ < kShowEveryMs && done_ < total_) return;
        lastShown_ = now;
        if (progress_) progress_->SetBytes(uint32_t(done_ >> shift_), uint32_t(total_ >> shift_));
        PumpMessages();
    }

private:
    PatchProgressDialog* progress_;
    uint64_t total_;
    uint64_t done_ = 0;
    int shift_ = 0;
    DWORD lastShown_ = GetTickCount();
    static constexpr DWORD kShowEveryMs = 30;
};

// Reads the whole file through one buffer; false when it is missing, unreadable or other than listed. The
// size comes from the reading itself: one system call less per file, which on small files is felt.
bool FileMatches(const std::wstring& path, const ManifestFile& file, std::vector<uint8_t>& buffer, ByteMeter& meter) {
    ScopedHandle handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) {
        meter.Add(file.size);
        return false;
    }
    Sha256 sha;
    uint64_t size = 0;
    DWORD read = 0;
    while (size <= file.size && ReadFile(handle.get(), buffer.data(), DWORD(buffer.size()), &read, nullptr) &&
           read > 0) {
        sha.Update(buffer.data(), read);
        size += read;
        meter.Add(read);
    }
    if (size < file.size) meter.Add(file.size - size);
    return size == file.size && DigestHex(sha.Finish()) == file.sha256;
}

// Plain new folders; each is checked and held by the caller once it is there.
bool CreateFoldersTo(const std::wstring& root, const std::wstring& target) {
    for (size_t slash = target.find(L'\\', root.size() + 1); slash != std::wstring::npos;
         slash = target.find(L'\\', slash + 1)) {
        const std::wstring folder = target.substr(0, slash);
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return true;
}

// Streams the whole copy into made and checks its size and SHA-256 against the manifest.
bool FetchWholeCopy(const VersionManifest& manifest, const ManifestFile& file, const std::wstring& made,
                    ByteMeter& meter, std::string& failure) {
    PatchFetcher fetcher;
    if (fetcher.Failed() || !fetcher.Open(WholeFileLocation(manifest, file))) {
        failure = file.path + ": whole copy cannot be fetched";
        return false;
    }
    // Only ever a new file, opened as itself: whatever appeared at the emptied name since is refused.
    ScopedHandle out(CreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!out) {
        failure = file.path + ": new file cannot be written";
        return false;
    }
    std::vector<uint8_t> buffer(64 * 1024);
    Sha256 sha;
    uint64_t size = 0;
    for (;;) {
        const uint32_t read = fetcher.Read(buffer.data(), uint32_t(buffer.size()));
        if (fetcher.Failed() || read == 0) break;
        size += read;
        if (size > file.size) break;  // longer than listed: not the file
        DWORD written = 0;
        if (!WriteFile(out.get(), buffer.data(), read, &written, nullptr) || written != read) {
            failure = file.path + ": new file cannot be written";
            return false;
        }
        sha.Update(buffer.data(), read);
        meter.Add(read);
        if (PatchProgressDialog::Cancelled()) {
            failure = "cancelled";
            return false;
        }
    }
    fetcher.Close();
    if (fetcher.Failed()) {
        failure = file.path + ": whole copy broke off";
        return false;
    }
    if (size != file.size || DigestHex(sha.Finish()) != file.sha256) {
        failure = file.path + ": whole copy differs from the manifest";
        return false;
    }
    if (!FlushFileBuffers(out.get())) {
        failure = file.path + ": new file cannot be written";
        return false;
    }
    return true;
}

}  // namespace

bool HoldFoldersTo(HeldFolders& held, const std::string& path, std::wstring& target) {
    target = held.Root() + L"\\" + Utf8ToWide(path);
    std::wstring resolved;
    return ResolveInsideInstallation(held.Root(), Utf8ToWide(path), resolved) && resolved == target &&
           held.HoldFoldersOf(target) && !IsLinkAt(target) &&
           (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES || IsPlainEntryAt(target));
}

// A missing file may have taken its folder with it.
bool PrepareScratch(HeldFolders& held, const std::wstring& target, const std::wstring& scratch) {
    return CreateFoldersTo(held.Root(), target) && held.HoldFoldersOf(target) && ClearScratchName(scratch);
}

namespace {

// The file's entry in the repair's commit: its path checked below the installation with the folders on the
// way held, and the name its new copy is fetched to ("<name>.new~") made ready. False with the reason.
bool PlaceInCommit(HeldFolders& held, const ManifestFile& file, CommitFile& entry, std::string& failure) {
    std::wstring target;
    if (file.whole.empty()) {
        failure = file.path + ": no whole copy is published";
    } else if (!HoldFoldersTo(held, file.path, target)) {
        failure = file.path + ": the path leaves the installation or passes through a link";
    } else {
        const bool exists = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
        entry = CommitFileOf(held.Root(), exists ? MoveKind::Replace : MoveKind::Add, file.path);
        if (PrepareScratch(held, target, entry.made)) return true;
        failure = file.path + ": the new file's place cannot be made";
    }
    return false;
}

}  // namespace

bool FetchWholeFile(const VersionManifest& manifest, const ManifestFile& file, const std::wstring& destination,
                    PatchProgressDialog* progress, std::string& failure) {
    ByteMeter meter(progress, file.size);
    if (FetchWholeCopy(manifest, file, destination, meter, failure)) return true;
    ClearScratchName(destination);
    return false;
}

std::wstring InstalledPath(const std::wstring& root, const ManifestFile& file) {
    return root + L"\\" + Utf8ToWide(file.path);
}

bool FindDamagedFiles(const std::wstring& root, const VersionManifest& manifest, PatchProgressDialog* progress,
                      std::vector<size_t>& damaged) {
    uint64_t total = 0;
    for (const ManifestFile& file : manifest.files) total += file.size;
    ByteMeter meter(progress, total);
    std::vector<uint8_t> buffer(kChunk);
    DWORD fileShown = GetTickCount() - 1000;
    for (size_t i = 0; i < manifest.files.size(); ++i) {
        const ManifestFile& file = manifest.files[i];
        // Small files pass faster than anyone reads their names.
        if (progress && GetTickCount() - fileShown >= 100) {
            progress->SetFile(int(i + 1), int(manifest.files.size()), file.path);
            fileShown = GetTickCount();
        }
        if (!FileMatches(InstalledPath(root, file), file, buffer, meter)) damaged.push_back(i);
        if (PatchProgressDialog::Cancelled()) return false;
    }
    return true;
}

bool RepairFiles(const std::wstring& root, const VersionManifest& manifest, const std::vector<size_t>& files,
                 PatchProgressDialog* progress, std::string& failure) {
    // The journal of a commit that was not undone, and the files it set aside, are the only way back from
    // it: a repair would clear both for its own commit.
    if (JournalStandsIn(root)) {
        failure = "the journal of an interrupted update stands in the installation";
        return false;
    }
    // Held from each file's check until the commit is over: what was checked is where the files land.
    // Windows refuses to rename a folder that is held without delete sharing (Wine 8 does not check folders).
    HeldFolders held;
    if (!held.HoldRoot(root)) {
        failure = "the installation folder cannot be opened";
        return false;
    }
    uint64_t total = 0;
    for (size_t index : files) total += manifest.files[index].size;
    ByteMeter meter(progress, total);
    std::vector<CommitFile> commit;
    bool fetched = true;
    for (size_t n = 0; fetched && n < files.size(); ++n) {
        const ManifestFile& file = manifest.files[files[n]];
        if (progress) progress->SetFile(int(n + 1), int(files.size()), file.path);
        CommitFile entry;
        fetched = PlaceInCommit(held, file, entry, failure);
        if (!fetched) break;
        commit.push_back(entry);
        fetched = FetchWholeCopy(manifest, file, entry.made, meter, failure);
    }
    // Set-aside files left by an earlier, finished commit would stand in the way of this one's; a link at
    // such a name is refused, never deleted by name.
    for (size_t n = 0; fetched && n < commit.size(); ++n) {
        if (!ClearScratchName(commit[n].aside)) {
            failure = commit[n].path + ": an earlier old file cannot be deleted";
            fetched = false;
        }
    }
    if (progress) progress->HideCancel();
    const bool done = fetched && CommitPreparedFiles(root, commit, failure);
    // What was not moved in is not wanted.
    for (const CommitFile& entry : commit) ClearScratchName(entry.made);
    return done;
}
