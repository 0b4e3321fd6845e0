#pragma once
// Where the programs of this build tree are, seen from a test program: the Windows tests live in
// <build>\tests\win and the scenarios in <build>\tests\e2e, two levels below the build folder. Header-only,
// so every test program can use it without linking anything.
#include <windows.h>

#include <string>

// The folder of the running test program.
inline std::wstring ModuleFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring program(path, length < MAX_PATH ? length : 0);
    const size_t slash = program.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : program.substr(0, slash);
}

// A file of the build tree by its path below the build folder, e.g. L"demo\\game\\Ivl3Game.exe".
inline std::wstring BuildTreePath(const std::wstring& relative) { return ModuleFolder() + L"\\..\\..\\" + relative; }

// The recording program that stands in for what the launcher starts.
inline std::wstring RecorderPath() { return BuildTreePath(L"tests\\doubles\\recorder.exe"); }

// The system folder as this test program sees it; built like the launcher, it sees the launcher's, where
// the launcher looks for the installer's program.
inline std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}
