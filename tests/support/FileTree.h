#pragma once
// Small helpers to write, read and delete real files and folders of the tests.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
std::wstring ParentFolder(const std::wstring& path);

bool PathExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
// Creates every missing folder of the path.
bool MakeFolders(const std::wstring& path);
// Creates the missing folders on the way and replaces the file.
bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// The whole file, or nothing when it cannot be opened; other writers may keep it open.
std::optional<std::string> ReadFileBytes(const std::wstring& path);
// The same into bytes (left empty when the file cannot be opened).
bool ReadBytes(const std::wstring& path, std::string& bytes);
bool CopyInto(const std::wstring& source, const std::wstring& target);
// Deletes a file, or a folder with everything below it; read-only and hidden files go too.
void DeleteTree(const std::wstring& path);
// INVALID_FILE_ATTRIBUTES when the path does not exist.
DWORD AttributesOf(const std::wstring& path);
