#pragma once
// Where a program of the update may load libraries from. Platform-free, so the choice is tested natively;
// DllSearchWin.h applies it.
//
// Every program of the update may run elevated, so it loads system libraries from the system folder only,
// never from its own folder or the current one: a library planted beside a copy, or in the folder it is
// started from, would run with its rights. The patch library is the one library taken from elsewhere, by
// its full path inside the installation.

// The LoadLibraryExW flags by their system values.
constexpr unsigned long kLoadWithAlteredSearchPath = 0x00000008;
constexpr unsigned long kLoadSearchDllLoadDir = 0x00000100;
constexpr unsigned long kLoadSearchSystem32 = 0x00000800;

enum class DllSearchStep {
    SystemFolderOnly,  // SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)
    NoCurrentFolder,   // SetDllDirectoryW(L""): the current folder leaves the search (XP SP1 on)
    Nothing,           // neither exists
};

// The strongest step the system offers: SetDefaultDllDirectories exists from Windows 8 on and on Windows
// Vista and 7 with their library-loading update.
constexpr DllSearchStep ChooseDllSearch(bool hasSetDefaultDllDirectories, bool hasSetDllDirectory) {
    if (hasSetDefaultDllDirectories) return DllSearchStep::SystemFolderOnly;
    return hasSetDllDirectory ? DllSearchStep::NoCurrentFolder : DllSearchStep::Nothing;
}

// The flags the patch library is loaded with, by its full path: its own folder (the installation) and the
// system folder for what it imports. Systems without the search flags (the same update adds them) take
// the altered search path, which also starts at the library's own folder.
constexpr unsigned long PatchLibraryLoadFlags(bool hasSearchFlags) {
    return hasSearchFlags ? (kLoadSearchDllLoadDir | kLoadSearchSystem32) : kLoadWithAlteredSearchPath;
}
