#pragma once
// The journal of a commit: the list of files that a commit moves, written into the target folder before
// its first move, so that a commit killed half way can be undone by whoever comes next (the patch library
// before its next patch, the launcher at every start). The text is platform-free; the moves are Win32
// (PatchJournalWin.cpp).
//
//   patchw32 journal 1
//   S Data\terrain.big      replaced: set aside as "<name>.old~", then "<name>.new~" moved in
//   A Game\1.1\game.exe     added: "<name>.new~" moved in where nothing was
//   D Data\retired.txt      deleted: set aside, then deleted with the other set-aside files
//   end
//
// Lines end in CR LF; paths are UTF-8, relative to the target folder.
#include <string>
#include <vector>

inline constexpr wchar_t kPatchJournalName[] = L"patchw32.journal~";

enum class MoveKind : char {
    Replace = 'S',
    Add = 'A',
    Delete = 'D',
};

struct JournalEntry {
    MoveKind kind = MoveKind::Replace;
    std::string path;
};

std::string JournalText(const std::vector<JournalEntry>& entries);

enum class JournalState {
    Unfinished,  // its "end" line is missing: killed while writing it, before any move
    Complete,
    Damaged,  // not a journal of ours, or a path that no patch may hold
};
JournalState ParseJournal(const std::string& text, std::vector<JournalEntry>& entries);

// One file of a commit with the three names it goes through.
struct CommitFile {
    MoveKind kind = MoveKind::Replace;
    std::string path;  // as in the journal
    std::wstring target;
    std::wstring made;   // "<name>.new~", prepared by the caller
    std::wstring aside;  // "<name>.old~"
};
CommitFile CommitFileOf(const std::wstring& root, MoveKind kind, const std::string& path);

// Puts the prepared files in place as one step: the journal is written and held open (so nobody takes the
// running commit for an interrupted one), every file it changes is set aside, every new file moved in;
// any failure moves everything back. The journal goes when every new file is in place, and the set-aside
// files after it (one in use stays for a later run). A journal already in root is never written over:
// nothing is moved then. False with the reason in failure.
bool CommitPreparedFiles(const std::wstring& root, const std::vector<CommitFile>& files, std::string& failure);

enum class JournalRecovery {
    NoJournal,  // nothing was interrupted
    Undone,     // an interrupted commit was undone: the files are as they were before it
    Busy,       // a commit is running right now in another process: nothing was touched
    Failed,     // the journal is there but cannot be read or undone (failure says why)
};
// Undoes the commit of a run that was killed in it, as its journal in root lists it.
JournalRecovery RecoverInterruptedCommit(const std::wstring& root, std::string& failure);

// Whether a journal stands in root (or its name cannot be looked at): a commit is running there, or one
// was interrupted and not undone. Its set-aside files are then the only way back, and nothing but the
// undoing may clear them or the journal.
bool JournalStandsIn(const std::wstring& root);
