// The moves of a commit and of its undoing, with the journal on the disk (see PatchJournal.h).
#include <windows.h>

#include "base/ScopedWin.h"
#include "base/Utf8Wide.h"
#include "patchkit/HeldFolders.h"
#include "patchkit/PatchJournal.h"

#ifdef IVL3_PATCH_HALT_SWITCH
#include <cstdlib>
#endif

namespace {

const wchar_t kTempSuffix[] = L".new~";
const wchar_t kAsideSuffix[] = L".old~";
// A few dozen bytes a file; anything far larger is not one of ours.
constexpr DWORD kLargestJournal = 64u << 20;
#ifdef IVL3_PATCH_HALT_SWITCH
// Only in the kill tests' own build of the library (patchw32_halting.dll), never in the shipped one: the
// process stops dead after this many moves of a commit, where a timed kill almost never lands; the exit
// code tells the test it was there.
const wchar_t kHaltVariable[] = L"IVL3_PATCHW32_HALT_AFTER_MOVES";
constexpr UINT kHaltExitCode = 77;
#endif

std::string ErrorNumber(DWORD error) {
    return " (error " + std::to_string(error) + ")";
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring JournalPath(const std::wstring& root) {
    return root + L"\\" + kPatchJournalName;
}

// Written and flushed before the first move, so that a run killed in the commit finds what to undo. The
// handle stays open for writing until the commit ends: a recovery in another process cannot open the
// journal meanwhile and leaves a running commit alone. Others may delete it (the commit itself does).
// Only ever a new file: a journal already there is another commit's, running or not yet undone, and with
// its set-aside files the only way back from it, so it is neither written over nor removed here.
ScopedHandle WriteJournal(const std::wstring& root, const std::vector<CommitFile>& files) {
    std::vector<JournalEntry> entries;
    for (const CommitFile& file : files) entries.push_back(JournalEntry{file.kind, file.path});
    const std::string text = JournalText(entries);
    ScopedHandle journal(CreateFileW(JournalPath(root).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
    if (!journal) return journal;
    DWORD written = 0;
    if (WriteFile(journal.get(), text.data(), DWORD(text.size()), &written, nullptr) && written == text.size() &&
        FlushFileBuffers(journal.get()))
        return journal;
    // Ours, and written in part: no run may take it for a commit to undo.
    const DWORD error = GetLastError();
    journal.reset();
    DeleteFileW(JournalPath(root).c_str());
    SetLastError(error);
    return journal;
}

class Mover {
public:
    Mover() {
#ifdef IVL3_PATCH_HALT_SWITCH
        wchar_t halt[16] = {};
        if (GetEnvironmentVariableW(kHaltVariable, halt, 16) > 0) movesToHalt_ = _wtoi(halt);
#endif
    }

    bool Move(const std::wstring& from, const std::wstring& to, const std::string& path, const char* what,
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

private:
#ifdef IVL3_PATCH_HALT_SWITCH
    int movesToHalt_ = -1;
#endif
};

// Puts the old tree back, last move first. Each step looks at the disk, so it does the right thing however
// far the commit (or an earlier undo) got: a set-aside file still there was not yet put back.
bool Undo(const std::vector<CommitFile>& files, std::string& failure) {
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

bool ReadJournal(HANDLE journal, std::string& text) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(journal, &size) || size.QuadPart > kLargestJournal) return false;
    text.assign(size_t(size.QuadPart), '\0');
    DWORD read = 0;
    return text.empty() || (ReadFile(journal, text.data(), DWORD(text.size()), &read, nullptr) && read == text.size());
}

}  // namespace

CommitFile CommitFileOf(const std::wstring& root, MoveKind kind, const std::string& path) {
    const std::wstring target = root + L"\\" + Utf8ToWide(path);
    return CommitFile{kind, path, target, target + kTempSuffix, target + kAsideSuffix};
}

bool CommitPreparedFiles(const std::wstring& root, const std::vector<CommitFile>& files, std::string& failure) {
    if (files.empty()) return true;
    ScopedHandle journal = WriteJournal(root, files);
    if (!journal) {
        failure = "the patch journal cannot be written" + ErrorNumber(GetLastError());
        return false;
    }
    Mover mover;
    bool moved = true;
    for (size_t i = 0; moved && i < files.size(); ++i) {
        if (files[i].kind != MoveKind::Add)
            moved = mover.Move(files[i].target, files[i].aside, files[i].path, "file cannot be set aside", failure);
    }
    for (size_t i = 0; moved && i < files.size(); ++i) {
        if (files[i].kind != MoveKind::Delete)
            moved = mover.Move(files[i].made, files[i].target, files[i].path, "file cannot be replaced", failure);
    }
    if (!moved) {
        std::string undoFailure;
        if (!Undo(files, undoFailure)) {
            failure += "; " + undoFailure + ": the next run finishes the work";
            return false;
        }
        DeleteFileW(JournalPath(root).c_str());
        return false;
    }
    // The files are in place from here on.
    if (!DeleteFileW(JournalPath(root).c_str())) {
        failure = "the patch journal cannot be removed" + ErrorNumber(GetLastError());
        return false;
    }
    journal.reset();
    for (const CommitFile& file : files) {
        if (file.kind == MoveKind::Add) continue;
        ClearScratchName(file.aside);  // in use: left for a later run
    }
    return true;
}

bool JournalStandsIn(const std::wstring& root) {
    if (GetFileAttributesW(JournalPath(root).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

JournalRecovery RecoverInterruptedCommit(const std::wstring& root, std::string& failure) {
    const std::wstring path = JournalPath(root);
    // Write sharing refused: a commit that is running holds its journal open for writing.
    ScopedHandle journal(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!journal) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return JournalRecovery::NoJournal;
        if (error == ERROR_SHARING_VIOLATION) return JournalRecovery::Busy;
        // A commit that has just finished deletes its journal before it closes it.
        if (error == ERROR_ACCESS_DENIED) {
            Sleep(200);
            if (!Exists(path)) return JournalRecovery::NoJournal;
        }
        failure = "the journal of an interrupted patch cannot be read" + ErrorNumber(error);
        return JournalRecovery::Failed;
    }
    std::string text;
    if (!ReadJournal(journal.get(), text)) {
        failure = "the journal of an interrupted patch cannot be read" + ErrorNumber(GetLastError());
        return JournalRecovery::Failed;
    }
    std::vector<JournalEntry> entries;
    const JournalState state = ParseJournal(text, entries);
    if (state == JournalState::Damaged) {
        failure = "the journal of an interrupted patch is damaged";
        return JournalRecovery::Failed;
    }
    if (state == JournalState::Complete) {
        // Every folder on the way to a listed file is held while it is undone: none can be swapped for a
        // link between the check and the moves.
        HeldFolders held;
        if (!held.HoldRoot(root)) {
            failure = "the folder of an interrupted patch cannot be opened" + ErrorNumber(GetLastError());
            return JournalRecovery::Failed;
        }
        std::vector<CommitFile> files;
        for (const JournalEntry& entry : entries) {
            files.push_back(CommitFileOf(root, entry.kind, entry.path));
            if (!held.HoldFoldersOf(files.back().target)) {
                failure = entry.path + ": the journal's path passes through a link";
                return JournalRecovery::Failed;
            }
        }
        if (!Undo(files, failure)) {
            failure += ": an interrupted patch cannot be undone";
            return JournalRecovery::Failed;
        }
        for (const CommitFile& file : files) ClearScratchName(file.made);
    }
    if (!DeleteFileW(path.c_str())) {
        failure = "the patch journal cannot be removed" + ErrorNumber(GetLastError());
        return JournalRecovery::Failed;
    }
    return JournalRecovery::Undone;
}
