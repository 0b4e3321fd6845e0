// stagehand: run in a game installation folder ahead of patching. It makes every file of the folder tree
// writable (junctions and symbolic links are not followed) and puts the binary-patch library into the
// user's temporary folder. It shows nothing, reads no arguments and always ends with exit code 0: a
// failing step is skipped, never reported.
#include <windows.h>
#include <shlwapi.h>

#include "base/ScopedWin.h"

namespace {

constexpr DWORD kPathChars = MAX_PATH;  // 260, terminator included

// The current directory at start; every step works relative to it.
wchar_t startFolder[kPathChars];

// PathCombineW into a buffer of kPathChars; false when the joined path would not fit.
bool Join(wchar_t* out, const wchar_t* folder, const wchar_t* more) {
    return PathCombineW(out, folder, more) != nullptr;
}

bool IsDirectory(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A junction or symbolic link may lead out of the installation, where nothing is ours to change.
bool IsLink(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

void ClearReadOnlyTree(const wchar_t* folder);

void VisitEntry(const wchar_t* folder, const wchar_t* listingFolder, const WIN32_FIND_DATAW& entry) {
    wchar_t path[kPathChars];
    if (IsLink(entry)) return;  // neither followed nor changed: a file link's attributes are its target's
    if (IsDirectory(entry)) {
        // "." and ".." start with a dot, and so do folders such as version-control data that must not
        // be touched.
        if (entry.cFileName[0] == L'.') return;
        if (Join(path, folder, entry.cFileName)) ClearReadOnlyTree(path);
        return;
    }
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0) return;
    if (!Join(path, listingFolder, entry.cFileName)) return;
    // Only the read-only bit goes; hidden, system and archive bits are written back as they were.
    SetFileAttributesW(path, entry.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

// Depth first over the whole tree below folder (an absolute path, so joining it to the start folder
// gives folder itself).
void ClearReadOnlyTree(const wchar_t* folder) {
    wchar_t listingFolder[kPathChars];
    wchar_t pattern[kPathChars];
    if (!Join(listingFolder, startFolder, folder)) return;
    if (!Join(pattern, listingFolder, L"*.*")) return;

    WIN32_FIND_DATAW entry = {};
    ScopedFind listing(FindFirstFileW(pattern, &entry));
    if (!listing) return;
    do {
        VisitEntry(folder, listingFolder, entry);
    } while (FindNextFileW(listing.get(), &entry));
}

void CopyPatchLibrary() {
    wchar_t tempFolder[kPathChars];
    DWORD length = GetTempPathW(kPathChars, tempFolder);
    if (length == 0 || length >= kPathChars) return;
    wchar_t target[kPathChars];
    if (!Join(target, tempFolder, L"patchw32.dll")) return;
    CopyFileW(L"patchw32.dll", target, FALSE);  // an older copy is overwritten
}

void Run() {
    DWORD length = GetCurrentDirectoryW(kPathChars, startFolder);
    if (length == 0 || length >= kPathChars) return;
    // Only a launcher installation is prepared: without its program here, nothing is touched.
    if (GetFileAttributesW(L"IVL3EP1.exe") == INVALID_FILE_ATTRIBUTES) return;
    ClearReadOnlyTree(startFolder);
    CopyPatchLibrary();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    Run();
    return 0;
}
