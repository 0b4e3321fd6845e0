/*
 * Creates a uniquely named folder under the temp path and wraps it and the current folder in
 * scoped owners. TempFolder deletes the whole tree when destroyed and refuses writes when creation
 * failed. ScopedCurrentFolder restores the folder it found.
 */
#include "tests/support/TempFolder.h"

#include <windows.h>

#include "tests/support/FileTree.h"

std::wstring MakeTempFolder() {
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) return L"";
    // The process id, tick count and a rising counter keep names apart; on a clash the loop tries
    // the next counter value, and any other failure returns empty.
    static unsigned counter = 0;
    for (;;) {
        std::wstring path = JoinPath(temp, L"ivl3test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                               std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++counter));
        if (CreateDirectoryW(path.c_str(), nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return L"";
    }
}

TempFolder::TempFolder() : path_(MakeTempFolder()) {}

TempFolder::~TempFolder() {
    if (!path_.empty()) DeleteTree(path_);
}

bool TempFolder::MakeFolder(const std::wstring& relative) const {
    return !path_.empty() && MakeFolders(PathOf(relative));
}

bool TempFolder::WriteFile(const std::wstring& relative, const std::vector<uint8_t>& bytes) const {
    return !path_.empty() && WriteBytes(PathOf(relative), bytes);
}

bool TempFolder::WriteFile(const std::wstring& relative, const std::string& bytes) const {
    return !path_.empty() && WriteBytes(PathOf(relative), bytes);
}

ScopedCurrentFolder::ScopedCurrentFolder(const std::wstring& folder) {
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    previous_ = previous;
    SetCurrentDirectoryW(folder.c_str());
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
    SetCurrentDirectoryW(previous_.c_str());
}
