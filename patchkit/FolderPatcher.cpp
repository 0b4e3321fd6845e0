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

#include <cstdlib>
#include <vector>

#include "launcher/base/ScopedWin.h"
#include "patchkit/DiskFile.h"
#include "patchkit/HeldFolders.h"
#include "patchkit/PatchFormat.h"

namespace {

const wchar_t kTempSuffix[] = L".new~";
const wchar_t kAsideSuffix[] = L".old~";
// In the target folder while a commit runs. Its "~" keeps it apart from a patch's own files, as for the
// files beside the targets.
const wchar_t kJournalName[] = L"patchw32.journal~";
const char kJournalHeader[] = "patchw32 journal 1";
const char kJournalEnd[] = "end";
#ifdef IVL3_PATCH_HALT_SWITCH
// Only in the kill tests' own build of the library (patchw32_halting.dll), never in the shipped one: the
// process stops dead after this many moves of a commit, where a timed kill almost never lands; the exit
// code tells the test it was there.
const wchar_t kHaltVariable[] = L"IVL3_PATCHW32_HALT_AFTER_MOVES";
constexpr UINT kHaltExitCode = 77;
#endif

std::wstring Utf8ToWide(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string WideToAnsi(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(std::max(length, 0)), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

struct Job {
    const PatchRecord* record = nullptr;
    std::wstring target;
    std::wstring temp;
    PatchStep step = PatchStep::Refuse;
    bool existed = false;  // the target, when the check looked
};

// One file of a commit, in the journal as "<kind> <path>".
enum class MoveKind : char {
    Replace = 'S',  // set aside, then the new file moved in
    Add = 'A',      // the new file moved in where nothing was
    Delete = 'D',   // set aside, then deleted with the other set-aside files
};

struct CommitFile {
    MoveKind kind = MoveKind::Replace;
    std::string path;  // as in the patch
    std::wstring target;
    std::wstring made;   // "<name>.new~"
    std::wstring aside;  // "<name>.old~"
};

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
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

void MakeWritable(const std::wstring& path) {
    if (IsLinkAt(path)) return;  // a link's attributes are not ours to change
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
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
    int Build();
    int BuildOne(const Job& job);
    bool OpenReference(const Job& job, DiskFile& reference);
    int Commit();
    bool Move(const std::wstring& from, const std::wstring& to, const std::string& path, const char* what,
              std::string& failure);
    bool Undo(const std::vector<CommitFile>& files, std::string& failure);
    int Recover();
    CommitFile FileOf(MoveKind kind, const std::string& path) const;
    std::wstring JournalPath() const { return root_ + L"\\" + kJournalName; }
    bool WriteJournal(const std::vector<CommitFile>& files);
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
#ifdef IVL3_PATCH_HALT_SWITCH
    int movesToHalt_ = -1;
#endif
};

FolderPatch::~FolderPatch() {
    held_.Release();  // a held folder could not be removed
    // Whatever was not moved into place is not wanted any more, nor the folders made only for it (a folder
    // that holds a file is not removed).
    for (const Job& job : jobs_) ClearScratchName(job.temp);
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder)
        RemoveDirectoryW(folder->c_str());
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
        if (job.step == PatchStep::Refuse) return Fail(kPatchWrongInstallation, reason);
    }
    return kPatchDone;
}

int FolderPatch::Build() {
    for (const Job& job : jobs_) {
        if (!reporter_.Progress(0)) return kPatchStopped;
        if (job.step == PatchStep::Write) {
            const int status = BuildOne(job);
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

CommitFile FolderPatch::FileOf(MoveKind kind, const std::string& path) const {
    const std::wstring target = root_ + L"\\" + Utf8ToWide(path);
    return CommitFile{kind, path, target, target + kTempSuffix, target + kAsideSuffix};
}

// Written and flushed before the first move, so that a run killed in the commit finds what to undo.
bool FolderPatch::WriteJournal(const std::vector<CommitFile>& files) {
    std::string text = std::string(kJournalHeader) + "\r\n";
    for (const CommitFile& file : files) text += char(file.kind) + (" " + file.path + "\r\n");
    text += std::string(kJournalEnd) + "\r\n";
    if (!ClearScratchName(JournalPath())) return false;
    ScopedHandle journal(CreateFileW(JournalPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    DWORD written = 0;
    return journal && WriteFile(journal.get(), text.data(), DWORD(text.size()), &written, nullptr) &&
           written == text.size() && FlushFileBuffers(journal.get());
}

bool FolderPatch::Move(const std::wstring& from, const std::wstring& to, const std::string& path, const char* what,
                       std::string& failure) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
#ifdef IVL3_PATCH_HALT_SWITCH
        if (movesToHalt_ > 0 && --movesToHalt_ == 0) TerminateProcess(GetCurrentProcess(), kHaltExitCode);
#endif
        return true;
    }
    failure = path + ": " + what + ErrorNumber(GetLastError());
    return false;
}

// Puts the old tree back, last move first. Each step looks at the disk, so it does the right thing however
// far the commit (or an earlier undo) got: a set-aside file still there was not yet put back.
bool FolderPatch::Undo(const std::vector<CommitFile>& files, std::string& failure) {
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        const bool inPlace = file->kind != MoveKind::Delete && Exists(file->target);
        const bool setAside = file->kind != MoveKind::Add && Exists(file->aside);
        // A replaced file whose old one is back (or never left) holds the old bytes: it stays.
        if (inPlace && (file->kind == MoveKind::Add || setAside) &&
            !MoveFileExW(file->target.c_str(), file->made.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            failure = file->path + ": new file cannot be taken out again" + ErrorNumber(GetLastError());
            return false;
        }
        if (setAside && !MoveFileExW(file->aside.c_str(), file->target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            failure = file->path + ": old file cannot be put back" + ErrorNumber(GetLastError());
            return false;
        }
    }
    return true;
}

int FolderPatch::Commit() {
    std::vector<CommitFile> files;
    for (const Job& job : jobs_) {
        if (job.step == PatchStep::Write)
            files.push_back(FileOf(job.existed ? MoveKind::Replace : MoveKind::Add, job.record->path));
        else if (job.step == PatchStep::Remove)
            files.push_back(FileOf(MoveKind::Delete, job.record->path));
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
    if (files.empty()) return kPatchDone;
    if (!WriteJournal(files)) {
        const DWORD error = GetLastError();
        DeleteFileW(JournalPath().c_str());
        return Fail(kPatchWriteFailed, "the patch journal cannot be written" + ErrorNumber(error));
    }
#ifdef IVL3_PATCH_HALT_SWITCH
    wchar_t halt[16] = {};
    if (GetEnvironmentVariableW(kHaltVariable, halt, 16) > 0) movesToHalt_ = _wtoi(halt);
#endif

    std::string failure;
    bool moved = true;
    for (size_t i = 0; moved && i < files.size(); ++i) {
        if (files[i].kind != MoveKind::Add)
            moved = Move(files[i].target, files[i].aside, files[i].path, "file cannot be set aside", failure);
    }
    for (size_t i = 0; moved && i < files.size(); ++i) {
        if (files[i].kind != MoveKind::Delete)
            moved = Move(files[i].made, files[i].target, files[i].path, "file cannot be replaced", failure);
    }
    if (!moved) {
        std::string undoFailure;
        if (!Undo(files, undoFailure))
            return Fail(kPatchWriteFailed, failure + "; " + undoFailure + ": the next run finishes the work");
        DeleteFileW(JournalPath().c_str());
        return Fail(kPatchWriteFailed, failure);
    }
    // The patch is applied from here on.
    if (!DeleteFileW(JournalPath().c_str()))
        return Fail(kPatchWriteFailed, "the patch journal cannot be removed" + ErrorNumber(GetLastError()));
    for (const CommitFile& file : files) {
        if (file.kind == MoveKind::Add) continue;
        MakeWritable(file.aside);
        DeleteFileW(file.aside.c_str());  // in use: left for the next run (see the top of this file)
    }
    return kPatchDone;
}

// Undoes the commit of a run that was killed in it, as its journal lists it.
int FolderPatch::Recover() {
    DiskFile journal;
    if (!journal.OpenForReading(JournalPath())) {
        if (IsMissing(journal.LastError())) return kPatchDone;
        return Fail(kPatchWriteFailed,
                    "the journal of an interrupted patch cannot be read" + ErrorNumber(journal.LastError()));
    }
    // A few dozen bytes a file; anything far larger is not one of ours.
    if (journal.Size() > (uint64_t(64) << 20))
        return Fail(kPatchWriteFailed, "the journal of an interrupted patch is damaged");
    std::string text(size_t(journal.Size()), '\0');
    if (!journal.ReadAt(0, reinterpret_cast<uint8_t*>(text.data()), text.size()))
        return Fail(kPatchWriteFailed,
                    "the journal of an interrupted patch cannot be read" + ErrorNumber(journal.LastError()));
    journal.Close();

    // Without its last line the journal was not all written, and nothing is moved before it is.
    const std::string ending = std::string("\r\n") + kJournalEnd + "\r\n";
    if (text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0) {
        std::vector<CommitFile> files;
        size_t at = text.find("\r\n");
        if (text.substr(0, at) != kJournalHeader)
            return Fail(kPatchWriteFailed, "the journal of an interrupted patch is damaged");
        for (at += 2; at < text.size() - ending.size() + 2;) {
            const size_t end = text.find("\r\n", at);
            const std::string line = text.substr(at, end - at);
            at = end + 2;
            const char kind = line.size() > 2 && line[1] == ' ' ? line[0] : 0;
            if ((kind != 'S' && kind != 'A' && kind != 'D') || !IsSafePatchPath(line.substr(2)))
                return Fail(kPatchWriteFailed, "the journal of an interrupted patch is damaged");
            files.push_back(FileOf(MoveKind(kind), line.substr(2)));
            if (!held_.HoldFoldersOf(files.back().target))
                return Fail(kPatchWriteFailed, files.back().path + ": the journal's path passes through a link");
        }
        std::string failure;
        if (!Undo(files, failure)) return Fail(kPatchWriteFailed, failure + ": an interrupted patch cannot be undone");
        for (const CommitFile& file : files) ClearScratchName(file.made);
    }
    if (!DeleteFileW(JournalPath().c_str()))
        return Fail(kPatchWriteFailed, "the patch journal cannot be removed" + ErrorNumber(GetLastError()));
    return kPatchDone;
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
