// Four passes over the patch's records: check, build beside, commit, clean up. The commit is all or nothing:
// every file it changes is first set aside as "<name>.old~" (a rename works on a loaded image and on a file
// open for sharing deletes), then each new "<name>.new~" is moved in; any failure moves everything back.
//
// What the disk can hold, and how the next run resolves it:
//   no journal                 each target old or new, perhaps stray "*.new~" (written over or removed) and
//                              "*.old~" (left by a finished commit: removed); files already new count as done
//   journal without its "end"  killed while writing it: nothing was moved yet, the journal is removed
//   journal with its "end"     killed inside the commit: its moves are undone in reverse (new files out to
//                              "*.new~", set-aside files back to their names), which is the old tree again,
//                              and the run goes on from there to the new tree
// The journal goes away once every new file is in place; that is the moment the patch counts as applied.
// A set-aside file that cannot be deleted then (the library itself, loaded by the caller) is left beside
// its target, and the next run that patches that file removes it. It is not scheduled for deletion at a
// restart: a later run, killed in its commit, may by then have set aside a file of the same name.
//
// Every folder on the way to a file that is read, made, moved or deleted is held open from the moment it
// is checked until the run ends (HeldFolders): none can be renamed or swapped for a link meanwhile, and a
// link found on the way, at a target, at a new file's name ("<name>.new~") or at the journal's name is
// refused; files are only ever created new.
#include "patchkit/FolderPatcher.h"

#include <windows.h>

#include <vector>

#include "base/AnsiTextWin.h"
#include "base/ScopedWin.h"
#include "base/Utf8Wide.h"
#include "patchkit/DiskFile.h"
#include "patchkit/EmptiedFolders.h"
#include "patchkit/HeldFolders.h"
#include "patchkit/PatchFormat.h"
#include "patchkit/PatchJournal.h"

namespace {

const wchar_t kTempSuffix[] = L".new~";
const wchar_t kAsideSuffix[] = L".old~";
// A whole copy of a record's new file that the caller fetched because the old file is not the one the
// patch expects (a mod changed it, it went missing). Used only for such a file, and only when it holds
// exactly the new file the record would have built.
const wchar_t kWholeSuffix[] = L".whole~";

struct Job {
    const PatchRecord* record = nullptr;
    std::wstring target;
    std::wstring temp;
    PatchStep step = PatchStep::Refuse;
    bool existed = false;  // the target, when the check looked
    bool whole = false;    // the new file is the caller's whole copy, not built from the patch
};

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// What is at the target now. False when it exists but cannot be read.
bool Inspect(const std::wstring& path, FoundFile& found) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError())) {
        found = FoundFile{};
        return true;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    DiskFile file;
    found = FoundFile{true, 0, {}};
    if (!file.OpenForReading(path) || !Sha256OfInput(file, found.hash)) {
        SetLastError(file.LastError());
        return false;
    }
    found.size = file.Size();
    return true;
}

// Makes the folders on the way to `target` below `root`, and adds those it made to `made`.
bool CreateFolders(const std::wstring& root, const std::wstring& target, std::vector<std::wstring>& made) {
    for (size_t slash = target.find(L'\\', root.size() + 1); slash != std::wstring::npos;
         slash = target.find(L'\\', slash + 1)) {
        const std::wstring folder = target.substr(0, slash);
        if (CreateDirectoryW(folder.c_str(), nullptr))
            made.push_back(folder);
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return true;
}

std::string ErrorNumber(DWORD error) {
    return " (error " + std::to_string(error) + ")";
}

class FolderPatch {
public:
    FolderPatch(const std::wstring& root, PatchReporter& reporter) : root_(root), reporter_(reporter) {}
    ~FolderPatch();

    int Run(const std::wstring& patchFile);

private:
    int Check();
    bool WholeCopyFits(const Job& job);
    int UseWholeCopy(const Job& job);
    int Build();
    int BuildOne(const Job& job);
    bool OpenReference(const Job& job, DiskFile& reference);
    int Commit();
    int Recover();
    int Fail(int status, const std::string& text) {
        reporter_.Error(text);
        return status;
    }

    std::wstring root_;
    PatchReporter& reporter_;
    HeldFolders held_;
    DiskFile patch_;
    std::vector<PatchRecord> records_;
    std::vector<Job> jobs_;                  // one for each record, in the same order
    std::vector<std::wstring> madeFolders_;  // by this run, outer ones first
    bool committed_ = false;
};

FolderPatch::~FolderPatch() {
    held_.Release();  // a held folder could not be removed
    // Whatever was not moved into place is not wanted any more, nor the folders made only for it (a folder
    // that holds a file is not removed).
    for (const Job& job : jobs_) ClearScratchName(job.temp);
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder)
        RemoveDirectoryW(folder->c_str());
    // Only now that no folder is held open: the old version's folders that its deleted files leave empty.
    // RemoveDirectory removes nothing but an empty folder; a link in its place is left alone.
    if (committed_) {
        for (const std::string& folder : FoldersOfDeletedFiles(records_)) {
            const std::wstring path = root_ + L"\\" + Utf8ToWide(folder);
            if (!IsLinkAt(path)) RemoveDirectoryW(path.c_str());
        }
    }
}

int FolderPatch::Run(const std::wstring& patchFile) {
    if (!patch_.OpenForReading(patchFile))
        return Fail(kPatchUnreadable, "patch file cannot be opened" + ErrorNumber(patch_.LastError()));
    std::string error;
    // The patch stays open while it is applied: the bodies are read from it as each file is built.
    if (!ReadPatch(patch_, records_, error)) return Fail(patch_.LastError() ? kPatchUnreadable : kPatchCorrupt, error);
    if (!held_.HoldRoot(root_))
        return Fail(kPatchWriteFailed, "the folder to patch cannot be opened" + ErrorNumber(GetLastError()));
    // An interrupted commit is undone before anything is looked at: the targets are then the old tree.
    const int recovered = Recover();
    if (recovered != kPatchDone) return recovered;
    reporter_.FileCount(uint32_t(records_.size()));
    for (const PatchRecord& record : records_) {
        const std::wstring relative = Utf8ToWide(record.path);
        if (relative.empty()) return Fail(kPatchCorrupt, record.path + ": patch file is corrupt (file name)");
        const std::wstring target = root_ + L"\\" + relative;
        jobs_.push_back(Job{&record, target, target + kTempSuffix, PatchStep::Refuse, false});
    }
    int status = Check();
    if (status == kPatchDone) status = Build();
    if (status == kPatchDone) status = Commit();
    return status;
}

int FolderPatch::Check() {
    for (Job& job : jobs_) {
        if (!held_.HoldFoldersOf(job.target) || IsLinkAt(job.target) ||
            (GetFileAttributesW(job.target.c_str()) != INVALID_FILE_ATTRIBUTES && !IsPlainEntryAt(job.target)))
            return Fail(kPatchWrongInstallation, job.record->path + ": the path passes through a link");
        FoundFile found;
        if (!Inspect(job.target, found))
            return Fail(kPatchWrongInstallation,
                        job.record->path + ": file cannot be read" + ErrorNumber(GetLastError()));
        std::string reason;
        job.step = PlanRecord(*job.record, found, reason);
        job.existed = found.exists;
        if (job.step == PatchStep::Refuse && WholeCopyFits(job)) {
            job.step = PatchStep::Write;
            job.whole = true;
        }
        if (job.step == PatchStep::Refuse) return Fail(kPatchWrongInstallation, reason);
    }
    return kPatchDone;
}

bool FolderPatch::WholeCopyFits(const Job& job) {
    if (job.record->change == PatchChange::Delete) return false;
    FoundFile whole;
    return Inspect(job.target + kWholeSuffix, whole) && whole.exists && whole.size == job.record->newSize &&
           whole.hash == job.record->newHash;
}

// Moved in as the built file would be, and checked again where it is used.
int FolderPatch::UseWholeCopy(const Job& job) {
    const PatchRecord& record = *job.record;
    if (!CreateFolders(root_, job.target, madeFolders_))
        return Fail(kPatchWriteFailed, record.path + ": folder cannot be created" + ErrorNumber(GetLastError()));
    if (!held_.HoldFoldersOf(job.target))
        return Fail(kPatchWriteFailed, record.path + ": the path passes through a link");
    const std::wstring whole = job.target + kWholeSuffix;
    if (IsLinkAt(whole) || !IsPlainEntryAt(whole) || !ClearScratchName(job.temp))
        return Fail(kPatchWriteFailed, record.path + ": a link stands at the whole file's names");
    if (!MoveFileExW(whole.c_str(), job.temp.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Fail(kPatchWriteFailed, record.path + ": whole file cannot be used" + ErrorNumber(GetLastError()));
    FoundFile made;
    if (!Inspect(job.temp, made) || !made.exists || made.size != record.newSize || made.hash != record.newHash)
        return Fail(kPatchCorrupt, record.path + ": whole file differs from the new file");
    return kPatchDone;
}

int FolderPatch::Build() {
    for (const Job& job : jobs_) {
        if (!reporter_.Progress(0)) return kPatchStopped;
        if (job.step == PatchStep::Write) {
            const int status = job.whole ? UseWholeCopy(job) : BuildOne(job);
            if (status != kPatchDone) return status;
        } else {
            ClearScratchName(job.temp);  // a stray from an interrupted run
        }
        if (!reporter_.Progress(kProgressComplete) || !reporter_.FileDone()) return kPatchStopped;
    }
    return kPatchDone;
}

// The reference is an earlier record's new file: built beside its target in this run, or found already in
// place by the check. It is verified again here, as it is read, since it was written or checked earlier.
bool FolderPatch::OpenReference(const Job& job, DiskFile& reference) {
    const Job& source = jobs_[size_t(job.record - records_.data()) - job.record->reference];
    const std::wstring& path = source.step == PatchStep::Write ? source.temp : source.target;
    Sha256Digest hash{};
    return reference.OpenForReading(path) && reference.Size() == job.record->referenceSize &&
           Sha256OfInput(reference, hash) && hash == job.record->referenceHash;
}

int FolderPatch::BuildOne(const Job& job) {
    const PatchRecord& record = *job.record;
    DiskFile old;
    if (record.change == PatchChange::Patch && !old.OpenForReading(job.target))
        return Fail(kPatchWrongInstallation, record.path + ": file cannot be read" + ErrorNumber(old.LastError()));
    DiskFile reference;
    if (record.reference != 0 && !OpenReference(job, reference))
        return Fail(kPatchCorrupt, record.path + ": reference file differs");
    if (!CreateFolders(root_, job.target, madeFolders_))
        return Fail(kPatchWriteFailed, record.path + ": folder cannot be created" + ErrorNumber(GetLastError()));
    if (!held_.HoldFoldersOf(job.target))
        return Fail(kPatchWriteFailed, record.path + ": the path passes through a link");
    if (!ClearScratchName(job.temp))
        return Fail(kPatchWriteFailed,
                    record.path + ": the new file's name cannot be cleared" + ErrorNumber(GetLastError()));
    DiskFile made;
    if (!made.CreateForWriting(job.temp, record.newSize))
        return Fail(kPatchWriteFailed, record.path + ": new file cannot be written" + ErrorNumber(made.LastError()));

    bool stopped = false;
    const uint64_t total = record.newSize;
    const DecodeProgress progress = [&](uint64_t produced) {
        if (produced > 0 && produced < total && !reporter_.Progress(uint32_t(produced * kProgressComplete / total)))
            stopped = true;
    };
    std::string error;
    Sha256Digest newHash{};
    if (!DecodeRecord(record, patch_, record.change == PatchChange::Patch ? &old : nullptr,
                      record.reference != 0 ? &reference : nullptr, made, newHash, error, progress)) {
        // The decoder says what went wrong; the files say whether the disk had a part in it.
        if (made.LastError()) return Fail(kPatchWriteFailed, error + ErrorNumber(made.LastError()));
        if (patch_.LastError()) return Fail(kPatchUnreadable, error + ErrorNumber(patch_.LastError()));
        if (old.LastError() || reference.LastError())
            return Fail(kPatchWrongInstallation, error + ErrorNumber(old.LastError() | reference.LastError()));
        return Fail(kPatchCorrupt, error);
    }
    if (stopped) return kPatchStopped;
    if (newHash != record.newHash) return Fail(kPatchCorrupt, record.path + ": new file differs after patching");
    if (!made.Flush())
        return Fail(kPatchWriteFailed, record.path + ": new file cannot be written" + ErrorNumber(made.LastError()));
    return kPatchDone;
}

int FolderPatch::Commit() {
    std::vector<CommitFile> files;
    for (const Job& job : jobs_) {
        if (job.step == PatchStep::Write)
            files.push_back(CommitFileOf(root_, job.existed ? MoveKind::Replace : MoveKind::Add, job.record->path));
        else if (job.step == PatchStep::Remove)
            files.push_back(CommitFileOf(root_, MoveKind::Delete, job.record->path));
    }
    // Set-aside files that a finished commit left (it was killed, or they were in use). The names of the
    // files committed now are needed; the others may stay until a later run.
    for (const Job& job : jobs_) {
        // A link at the name is refused and left alone, never deleted by name (that may follow it).
        if (!ClearScratchName(job.target + kAsideSuffix) &&
            (job.step == PatchStep::Write || job.step == PatchStep::Remove))
            return Fail(kPatchWriteFailed,
                        job.record->path + ": an earlier old file cannot be deleted" + ErrorNumber(GetLastError()));
    }
    std::string failure;
    if (!CommitPreparedFiles(root_, files, failure)) return Fail(kPatchWriteFailed, failure);
    committed_ = true;
    return kPatchDone;
}

// Undoes the commit of a run that was killed in it, as its journal lists it.
int FolderPatch::Recover() {
    std::string failure;
    switch (RecoverInterruptedCommit(root_, failure)) {
    case JournalRecovery::NoJournal:
    case JournalRecovery::Undone: return kPatchDone;
    case JournalRecovery::Busy: return Fail(kPatchWriteFailed, "another patch is being put in place in this folder");
    case JournalRecovery::Failed: break;
    }
    return Fail(kPatchWriteFailed, failure);
}

}  // namespace

void* PatchReporter::Call(unsigned long id, void* argument) {
    // Without a callback nobody listens, and nobody asks to stop.
    return callback_ ? callback_(id, argument) : reinterpret_cast<void*>(const_cast<char*>(""));
}

void PatchReporter::FileCount(uint32_t count) {
    unsigned long value = count;
    Call(6, &value);
}

bool PatchReporter::Progress(uint32_t value) {
    unsigned long current = value;
    return Call(5, &current) != nullptr;
}

bool PatchReporter::FileDone() {
    return Call(8, nullptr) != nullptr;
}

void PatchReporter::Error(const std::string& text) {
    std::string ansi = WideToAnsi(Utf8ToWide(text));
    if (ansi.empty()) ansi = text;
    Call(4, ansi.data());
}

int ApplyPatchFile(const std::wstring& patchFile, const std::wstring& folder, PatchReporter& reporter) {
    std::wstring root = folder;
    while (root.size() > 1 && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();
    FolderPatch patch(root, reporter);
    return patch.Run(patchFile);
}
