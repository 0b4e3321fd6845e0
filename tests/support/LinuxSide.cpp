/*
 * Bridges to Wine's Linux side: UnixPathOf asks Wine for the Linux path of a Windows path,
 * StartLinuxProgram launches a Linux binary without waiting for it, and SetLinuxFolderMode runs
 * chmod through both, then polls the token's write access until the folder's access list matches.
 */
#include "tests/support/LinuxSide.h"

#include <windows.h>

#include "base/FolderRightsWin.h"
#include "base/ScopedWin.h"

std::wstring UnixPathOf(const std::wstring& windowsPath) {
    using Converter = char*(CDECL*)(const wchar_t*);
    // Looked up at run time, so the same build also runs where the export is missing; it then
    // returns empty.
    auto convert = reinterpret_cast<Converter>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* unixPath = convert(windowsPath.c_str());
    if (!unixPath) return {};
    std::wstring wide = WideFromUtf8(unixPath);
    // The returned text is freed on the process heap once it has been copied into wide text.
    HeapFree(GetProcessHeap(), 0, unixPath);
    return wide;
}

bool StartLinuxProgram(const wchar_t* program, std::wstring commandLine) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return false;
    // Its process handle and exit code tell nothing about the Linux program: they are let go.
    ScopedHandle processHandle(process.hProcess);
    ScopedHandle threadHandle(process.hThread);
    return true;
}

std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

std::wstring WideFromUtf8(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    // A failed size query (0) gives an empty string, never a negative length.
    std::wstring text(size > 0 ? size : 0, L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
    return text;
}

bool SetLinuxFolderMode(const std::wstring& folder, const wchar_t* mode, HANDLE token, bool userCanWrite) {
    constexpr wchar_t kChmod[] = L"Z:\\bin\\chmod";
    const std::wstring unixFolder = UnixPathOf(folder);
    if (unixFolder.empty() || !StartLinuxProgram(kChmod, Quoted(kChmod) + L" " + mode + L" " + Quoted(unixFolder)))
        return false;
    // chmod runs on its own, so the mode change shows only by polling every 20 ms, for up to 20 s,
    // until the token's write access equals userCanWrite; false when time runs out.
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (TokenCanWriteFolder(token, folder) != userCanWrite) {
        if (GetTickCount64() > deadline) return false;
        Sleep(20);
    }
    return true;
}
