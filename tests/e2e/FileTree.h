#pragma once
// Files and folders of the scenarios: where the build put its programs, and small helpers to write, read
// and delete real files.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The build folder, found from this test program's own place (<build>\tests\e2e\e2e_tests.exe).
std::wstring BuildRoot();
// A path below the build folder, with backslashes.
std::wstring BuildPath(const std::wstring& relative);

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
std::wstring ParentFolder(const std::wstring& path);

bool PathExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
// Creates every missing folder of the path.
bool MakeFolders(const std::wstring& path);
// Creates the missing folders on the way and replaces the file.
bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool ReadBytes(const std::wstring& path, std::string& bytes);
bool CopyInto(const std::wstring& source, const std::wstring& target);
// Deletes a file, or a folder with everything below it; read-only and hidden files go too.
void DeleteTree(const std::wstring& path);
// INVALID_FILE_ATTRIBUTES when the path does not exist.
DWORD AttributesOf(const std::wstring& path);
