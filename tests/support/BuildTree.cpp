/*
 * Locates the build tree from the running test program. ModuleFolder takes the folder from
 * IVL3_TESTS_FOLDER when it is set and shorter than MAX_PATH, and otherwise the program's own
 * folder. BuildRoot climbs two levels from there and resolves the "..", and BuildPath and
 * RecorderPath join relative paths below that root.
 */
#include "tests/support/BuildTree.h"

#include <windows.h>

#include "tests/support/FileTree.h"

namespace {

// GetFullPathNameW resolves the ".." parts. A failure (0) or a length that does not fit the buffer
// gives an empty string.
std::wstring FullPath(const std::wstring& path) {
    std::wstring full(32768, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    full.resize(length < full.size() ? length : 0);
    return full;
}

}  // namespace

std::wstring ModuleFolder() {
    std::wstring given(MAX_PATH, L'\0');
    const DWORD givenLength = GetEnvironmentVariableW(kTestsFolderVariable, given.data(), MAX_PATH);
    // A length of 0 means the variable is unset. MAX_PATH or more means it did not fit the buffer,
    // so the program's own folder is used instead.
    if (givenLength > 0 && givenLength < MAX_PATH) return given.substr(0, givenLength);
    std::wstring program(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    program.resize(length < program.size() ? length : 0);
    return ParentFolder(program);
}

std::wstring BuildRoot() {
    return FullPath(ModuleFolder() + L"\\..\\..");
}

std::wstring BuildPath(const std::wstring& relative) {
    return JoinPath(BuildRoot(), relative);
}

std::wstring RecorderPath() {
    return BuildPath(L"tests\\doubles\\recorder.exe");
}

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // Empty when the call fails or the folder would not fit in MAX_PATH characters.
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}
