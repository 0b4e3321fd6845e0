#pragma once
// The library search of the update's programs (DllSearch.h), applied. Header-only like the rest of
// the base, so the launcher and the update helper share it.
#include <windows.h>

#include <string>

#include "base/DllSearch.h"

namespace dll_search {

using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryCall = BOOL(WINAPI*)(const wchar_t*);

// Looked up by name: the 32-bit program also runs on systems that lack them.
inline FARPROC Kernel32Function(const char* name) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel == nullptr ? nullptr : GetProcAddress(kernel, name);
}

inline bool HasSearchFlags() {
    return Kernel32Function("SetDefaultDllDirectories") != nullptr;
}

}  // namespace dll_search

// Called first thing in a program's entry point. Returns the step taken.
inline DllSearchStep RestrictDllSearch() {
    auto setDefault = reinterpret_cast<dll_search::SetDefaultDllDirectoriesCall>(
        reinterpret_cast<void*>(dll_search::Kernel32Function("SetDefaultDllDirectories")));
    auto setDirectory = reinterpret_cast<dll_search::SetDllDirectoryCall>(
        reinterpret_cast<void*>(dll_search::Kernel32Function("SetDllDirectoryW")));
    const DllSearchStep step = ChooseDllSearch(setDefault != nullptr, setDirectory != nullptr);
    switch (step) {
    case DllSearchStep::SystemFolderOnly:
        if (setDefault(kLoadSearchSystem32)) return step;
        // Refused: still take the current folder out of the search.
        if (setDirectory != nullptr && setDirectory(L"")) return DllSearchStep::NoCurrentFolder;
        return DllSearchStep::Nothing;
    case DllSearchStep::NoCurrentFolder: return setDirectory(L"") ? step : DllSearchStep::Nothing;
    default: return step;
    }
}

// Loads a library by its full path with the flags of PatchLibraryLoadFlags. Null for a path that is not
// full (a bare name would be looked up) or a library that does not load.
inline HMODULE LoadLibraryByFullPath(const std::wstring& path) {
    const bool full = path.size() > 3 && ((path[1] == L':' && path[2] == L'\\') || path.rfind(L"\\\\", 0) == 0);
    if (!full) return nullptr;
    return LoadLibraryExW(path.c_str(), nullptr, PatchLibraryLoadFlags(dll_search::HasSearchFlags()));
}
