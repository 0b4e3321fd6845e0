// Carrying out a patch list: programs to run now or at the next start, binary patches through
// patchw32.dll, and files moved or copied into place. Entries run in list order; the first failure ends
// the run and leaves the work of earlier entries in place. Each stored file is checked against its entry
// right before it is used and held open, shared with readers only, until it has been used: a file changed
// on disk after the download (or one that came with an offline update) is never run or applied.
#include "launcher/update/apply/PatchApply.h"

#include "launcher/update/apply/ApplyRules.h"
#include "launcher/update/store/DeferredCopies.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/PatchLibraryInterface.h"
#include "base/DllSearchWin.h"
#include "base/ScopedWin.h"
#include "launcher/app/MessagePump.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/launch/CProcess.h"
#include "launcher/platform/Registry.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/platform/WholeFile.h"
#include "launcher/update/apply/PatchCallBackState.h"
#include "launcher/update/download/DownloadPatches.h"
#include "launcher/update/list/UpdatePaths.h"
#include "launcher/update/progress/PatchProgressDialog.h"
#include "launcher/update/progress/UpdateLog.h"
#include "launcher/update/repair/WholeFileFallback.h"
#include "launcher/update/store/StoredPatchFile.h"
#include "launcher/update/store/UpdateStore.h"
#include "launcher/update/trust/PublisherKey.h"
#include "launcher/update/trust/UpdateSequence.h"
#include "patchkit/HeldFolders.h"

namespace {

constexpr wchar_t kRunOnceKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr wchar_t kPatchLibrary[] = L"patchw32.dll";
// A definition file is a few lines; one far larger is not one to rewrite.
constexpr size_t kMaxSkuFileBytes = 16 * 1024 * 1024;
// The library's status when a file is not the one the patch expects (or is missing).
constexpr int kPatchWrongInstallationStatus = 4;

// patchw32.dll calls PatchCallBack through PatchLibraryCallback: any other convention breaks the build.
static_assert(std::is_same_v<decltype(&PatchCallBack), PatchLibraryCallback>);

struct LibraryRelease {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryRelease>;

// What one run of the list shares between its entries.
struct ApplyRun {
    ApplyRun(const UpdateContext& c, const PatchList& l, ApplyReport& r)
        : context(c), list(l), report(r), store(c.storedFiles), progress(*c.texts) {}
    const UpdateContext& context;
    const PatchList& list;
    ApplyReport& report;
    UpdateStore store;
    PatchProgressDialog progress;
    bool restartNeeded = false;
    // Some entry changed the installation or ran: a verified list then raises the sequence floor even if
    // a later entry fails, so that no older list can be applied over the part that was done.
    bool changedSomething = false;
};

std::string ExitCodeText(bool ended, const std::optional<DWORD>& exitCode) {
    if (!ended) return "the wait for its end failed";
    return exitCode ? "exit code " + std::to_string(*exitCode) : "its exit code could not be read";
}

// With a verified list the program's exit code decides: a failed program is a failed update, and an
// installer's "restart required" is passed on as the restart offer. An unsigned list's programs are only
// waited for (RunProgramOutcome).
bool RunProgram(const std::wstring& stored, bool verifiedList, ApplyRun& run) {
    CProcess process;
    if (!process.Create(stored, nullptr)) {
        run.report.Stop(ApplyProblem::ProgramNotStarted, stored);
        return false;
    }
    run.changedSomething = true;
    std::optional<DWORD> exitCode;
    const bool ended = process.WaitForEnd(exitCode);
    process.Close();
    const ProgramOutcome outcome = RunProgramOutcome(ended, exitCode, verifiedList);
    LogUpdate("apply: program '" + ToNarrow(stored) + "': " + ExitCodeText(ended, exitCode) +
              (verifiedList ? "" : " (an unsigned list: the exit code is not examined)"));
    if (outcome == ProgramOutcome::DoneRestartNeeded) run.restartNeeded = true;
    return outcome != ProgramOutcome::Failed;
}

// A private copy of a checked file for work that happens later or elsewhere (at the next system start, or
// a move into the installation): "<time>-<index>.dat" in the store's deferred folder, under a name that
// no other run uses, in a folder the download never empties. What the system start runs or moves is
// then the checked copy, whatever happens to "patches\%08i.dat" meanwhile; the copy is removed at the
// first launcher start after that system start has used it (DeferredCopies.h).
bool MakePrivateCopy(const UpdateStore& store, StoredPatchFile& file, size_t index, std::wstring& copy) {
    const std::wstring stored = store.Folder();
    const std::wstring folder = store.DeferredFolder();
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    // Held from here until the copy is made: the folder cannot be swapped for a link in between.
    HeldFolders held;
    if (!held.HoldRoot(stored.substr(0, stored.find_last_of(L'\\'))) || !held.HoldFoldersOf(folder + L"\\x") ||
        IsReparsePoint(folder))
        return false;
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    for (DWORD attempt = 0; attempt < 100; ++attempt) {
        copy = folder + L"\\" + DeferredCopyName(now.dwHighDateTime, now.dwLowDateTime + attempt, index);
        if (file.CopyTo(copy)) return true;
        if (GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

// Under the first name of the entry that no earlier registration holds: a second update before the
// restart keeps the first one's program.
bool WriteFreeRunOnceValue(HKEY key, size_t index, const std::wstring& path) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = RunOnceValueName(index, attempt);
        if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND) continue;
        return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                              static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    return false;
}

bool RegisterRunOnce(size_t index, const std::wstring& stored, StoredPatchFile& file, ApplyRun& run) {
    std::wstring copy;
    if (!MakePrivateCopy(run.store, file, index, copy)) return false;
    RegKey key;
    const bool opened = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_ALL_ACCESS, nullptr, key.receive(), nullptr) == ERROR_SUCCESS;
    // Quoted: the logon runner splits an unquoted command at its first blank, so with a blank in the
    // installation's path it would start whatever program stands at the shorter name.
    const std::wstring path = L"\"" + copy + L"\"";
    // A value that could not be written would never run: that is a failure too, not a pending restart.
    const bool written = opened && WriteFreeRunOnceValue(key.get(), index, path);
    if (!written) {
        DeleteFileW(copy.c_str());
        run.report.Stop(ApplyProblem::ProgramNotStarted, stored);
        return false;
    }
    run.restartNeeded = true;
    run.changedSomething = true;
    return true;
}

// What opening the target for writing answers, with every sharing allowed and a link not followed: a
// sharing violation for a running program or a file held open.
DWORD WriteProbeError(const std::wstring& target) {
    HANDLE raw = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(raw);
    return ERROR_SUCCESS;
}

// A target in use whose move waits for the next start is made writable first, so that the boot-time
// move can replace it.
void ClearReadOnly(const std::wstring& target) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

// Only a target in use (the running launcher itself) is moved at the next system start instead: the
// boot-time move replaces the old file, which is still there. Any other failure (a read-only target, a
// folder in the way, access refused) is a failed update, never a restart offer.
// The file moved is a private copy of the checked stored file (MakePrivateCopy).
bool MoveIntoPlace(const std::wstring& from, const std::wstring& to, ApplyRun& run) {
    // A link standing at the target is refused, never replaced or followed.
    if (IsReparsePoint(to)) {
        DeleteFileW(from.c_str());
        return false;
    }
    // A read-only target is refused as Windows refuses to replace it, on every system alike (Wine would
    // replace it): the list asked to replace a file that was made so it would not be.
    const DWORD attributes = GetFileAttributesW(to.c_str());
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    bool moved = !readOnly && MoveFileExW(from.c_str(), to.c_str(),
                                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH);
    const DWORD moveError = moved ? ERROR_SUCCESS : readOnly ? ERROR_ACCESS_DENIED : GetLastError();
    if (!moved && IsInUse(moveError, WriteProbeError(to))) {
        ClearReadOnly(to);
        moved = MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
        run.restartNeeded = run.restartNeeded || moved;
    }
    if (!moved) {
        DeleteFileW(from.c_str());
        return false;
    }
    run.changedSomething = true;
    return true;
}

// The folders from the installation down to path, held until the entry is done (HeldFolders.h): what was
// checked is what is used.
bool HoldInstallationFoldersOf(const std::wstring& installation, HeldFolders& held, const std::wstring& path) {
    return held.HoldRoot(installation) && held.HoldFoldersOf(path);
}

bool CopyEntry(const PatchEntry& entry, size_t index, StoredPatchFile& file, std::string& target, ApplyRun& run) {
    const std::wstring& installation = run.context.installation;
    std::wstring to;
    std::wstring copy;
    HeldFolders held;
    if (target.empty() || !PrepareTargetPath(installation, entry.name, target, to, run.report) ||
        !HoldInstallationFoldersOf(installation, held, to) || !MakePrivateCopy(run.store, file, index, copy))
        return false;
    return MoveIntoPlace(copy, to, run);
}

// The copied definition file gets its third and fourth lines exchanged. A file with fewer lines, or with
// a line too long to read, fails the entry rather than being written back damaged.
bool SwapSkuFileLines(const std::wstring& path) {
    std::string bytes;
    std::vector<std::string> lines;
    if (!ReadWholeFile(path, bytes, kMaxSkuFileBytes) || !ReadSkuLines(bytes, lines) || !SwapThirdAndFourthLines(lines))
        return false;
    return WriteWholeFile(path, JoinSkuLines(lines));
}

bool FlushToDisk(const std::wstring& path) {
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && FlushFileBuffers(file.get());
}

// The new content is made beside the target as "<target>.new~" (a copy of the source, its definition lines
// exchanged where asked), forced to disk and moved over the target in one step: a kill or a full disk
// leaves the old file or the new one, never an empty or half-written one.
bool ReplaceWithCopy(const std::wstring& from, const std::wstring& to, bool swapSkuLines) {
    const std::wstring made = to + L".new~";
    // A link standing at the name is refused, and the copy only ever makes a new file.
    if (!ClearScratchName(made)) return false;
    bool done = CopyFileW(from.c_str(), made.c_str(), TRUE) != FALSE;
    // The copy takes the source's attributes; it is written and flushed as a plain file, then given them back.
    const DWORD attributes = done ? GetFileAttributesW(made.c_str()) : INVALID_FILE_ATTRIBUTES;
    done = done && attributes != INVALID_FILE_ATTRIBUTES && SetFileAttributesW(made.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (done && swapSkuLines) done = SwapSkuFileLines(made);
    done = done && FlushToDisk(made) && SetFileAttributesW(made.c_str(), attributes);
    done = done && MoveFileExW(made.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!done) {
        SetFileAttributesW(made.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(made.c_str());
    }
    return done;
}

bool CopyLocalFile(const PatchEntry& entry, std::string& target, bool swapSkuLines, ApplyRun& run) {
    const std::wstring& installation = run.context.installation;
    std::wstring from;
    std::wstring to;
    HeldFolders held;
    if (target.empty() || !ResolveInsideInstallation(installation, entry.name, from) ||
        !PrepareTargetPath(installation, entry.name, target, to, run.report) ||
        !HoldInstallationFoldersOf(installation, held, from) || !held.HoldFoldersOf(to) || IsReparsePoint(from) ||
        IsReparsePoint(to))
        return false;
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return ReplaceWithCopy(from, to, swapSkuLines);
}

bool UsesStoredFile(PatchOp op) {
    return op == OpRun || op == OpRunReboot || op == OpPatch || op == OpCopy;
}

bool ApplyEntry(size_t index, const PatchEntry& entry, ApplyRun& run) {
    const std::wstring stored = run.store.StoredPath(index);
    std::string target = entry.target;
    // Checked now and held open until the operation is done with it.
    StoredPatchFile file;
    if (UsesStoredFile(entry.op) && !file.OpenChecked(stored, entry, *run.context.key)) return false;
    switch (entry.op) {
    case OpRun: return RunProgram(stored, run.list.verified, run);
    case OpRunReboot: return RegisterRunOnce(index, stored, file, run);
    case OpPatch:
        return ApplyBinaryPatch(run.context, &run.list, &run.progress, ToNarrow(stored), run.report) &&
               (run.changedSomething = true);
    case OpCopy: return CopyEntry(entry, index, file, target, run);
    case OpLocalCopy: return CopyLocalFile(entry, target, false, run) && (run.changedSomething = true);
    case OpLocalCopySku: return CopyLocalFile(entry, target, true, run) && (run.changedSomething = true);
    default: return false;
    }
}

// Only a list whose signature and claims the key checked may raise the floor for later lists.
void RaiseSequenceFloor(const PatchList& list) {
    if (list.verified && list.claims.hasSequence) StoreUpdateSequence(list.claims.sequence);
}

// The library's errors of one patch. While whole files may still help, only the last text of the last try
// counts: an earlier try's words are not the patch's final answer.
void KeepLibraryErrors(std::vector<std::string>& errors, bool lastOnly, ApplyReport& report) {
    if (lastOnly && errors.size() > 1) errors.erase(errors.begin(), errors.end() - 1);
    report.libraryErrors.insert(report.libraryErrors.end(), errors.begin(), errors.end());
}

}  // namespace

// Once every entry has been applied the stored files have served, and the player need not keep a second
// copy of every patch (UpdateStore::RemoveStoredFiles). Work left for the next system start uses the private
// copies under "deferred", which stay until that start has used them. A run that failed keeps its files for
// the next try.
ApplyResult ApplyPatches(const UpdateContext& context, const PatchList& list, ApplyReport& report) {
    if (!IsUserAdmin()) return ApplyNotAdministrator;
    ApplyRun run(context, list, report);
    // A link in place of the stored files' folder could hand any file to the entries: nothing is applied.
    if (!run.store.Usable()) return ApplyFailed;
    run.progress.Create();
    run.progress.HideCancel();  // applying cannot be cancelled
    const int count = static_cast<int>(list.Count());
    for (size_t i = 0; i < list.Count(); ++i) {
        const PatchEntry& entry = list.entries[i];
        if (entry.op == OpPatchSelf) continue;
        run.progress.SetFile(static_cast<int>(i) + 1, count, entry.name);
        run.progress.SetStep(static_cast<int>(i), count);
        PumpMessages();
        const bool applied = ApplyEntry(i, entry, run);
        LogUpdate("apply: entry " + std::to_string(i) + " op " + std::to_string(entry.op) + " '" + entry.name +
                  "': " + (applied ? "done" : "failed"));
        if (!applied) {
            // Applied in part: no older list may be applied over what was done.
            if (run.changedSomething) RaiseSequenceFloor(list);
            return ApplyFailed;
        }
    }
    RaiseSequenceFloor(list);
    run.store.RemoveStoredFiles(list);
    return run.restartNeeded ? ApplyDoneRestartNeeded : ApplyDone;
}

bool ApplyBinaryPatch(const UpdateContext& context, const PatchList* list, PatchProgressDialog* progress,
                      const std::string& patchFile, ApplyReport& report) {
    // Loaded from the installation for each patch, so a library that a patch replaced is the one used next;
    // by its full path, with its own folder and the system folder for what it imports.
    const std::wstring& installation = context.installation;
    Library library(installation.empty() ? nullptr : LoadLibraryByFullPath(installation + L"\\" + kPatchLibrary));
    if (!library) {
        report.Stop(ApplyProblem::LibraryMissing, kPatchLibrary);
        return false;
    }
    auto apply = reinterpret_cast<PatchLibraryEntryPoint>(
        reinterpret_cast<void*>(GetProcAddress(library.get(), kPatchEntryPointName)));
    if (apply == nullptr) {
        report.Stop(ApplyProblem::LibraryUnusable, kPatchLibrary);
        return false;
    }
    // The library updates the folder that is current when it is called ("." in the command text): the
    // installation is made current right before, whatever folder was current, and nothing else here relies
    // on it.
    if (!SetCurrentDirectoryW(installation.c_str())) return false;
    const std::string command = "\"" + patchFile + "\" .";
    SetPatchCallBackProgress(progress);
    // A patch that meets a file other than it expects may still apply with that file fetched whole: its
    // error is told only when that fails too.
    std::vector<std::string> errors;
    const bool fallback = WholeFileFallbackAvailable(list);
    CollectPatchCallBackErrors(&errors);
    int status = apply(command.c_str(), PatchCallBack, 1);
    if (status == kPatchWrongInstallationStatus) {
        std::vector<std::wstring> placed;
        if (fallback && PrepareWholeFiles(context, *list, patchFile, progress, placed)) {
            errors.clear();
            status = apply(command.c_str(), PatchCallBack, 1);
        }
        RemoveWholeFiles(installation, placed);
    }
    CollectPatchCallBackErrors(nullptr);
    KeepLibraryErrors(errors, fallback, report);
    SetPatchCallBackProgress(nullptr);
    return status == 0;
}

bool PrepareTargetPath(const std::wstring& installation, const std::string& name, std::string& target,
                       std::wstring& fullTarget, ApplyReport& report) {
    if (!target.empty() && target.back() == '\\') target += name;
    // Checked before any folder is made: a list may only place files inside the installation, by a path
    // relative to it that passes through no link. The player is told which target was refused, so that a
    // list that copies elsewhere (into the base game's folder, say) is not taken for a damaged patch.
    if (!ResolveInsideInstallation(installation, target, fullTarget)) {
        LogUpdate("apply: copy target refused, not a path inside the installation: '" + target + "'");
        if (!installation.empty()) report.Stop(ApplyProblem::CopyTargetRefused, ToWide(target));
        return false;
    }
    // The folders below the installation folder, which exists.
    const size_t installationEnd = installation.size();
    for (size_t slash = fullTarget.find(L'\\', installationEnd + 1); slash != std::wstring::npos;
         slash = fullTarget.find(L'\\', slash + 1)) {
        const std::wstring folder = fullTarget.substr(0, slash);
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return true;
}
