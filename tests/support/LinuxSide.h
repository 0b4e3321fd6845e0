#pragma once
// The Linux side of Wine, for tests that need a Linux program: a symbolic link, a real server.
#include <windows.h>

#include <string>

// The Linux path of a Windows path, through Wine's own kernel32 export; empty when it is not Wine.
std::wstring UnixPathOf(const std::wstring& windowsPath);

// Starts a Linux program by its Z: path; Wine passes the arguments as they stand. A Windows program cannot
// wait for a Linux one, so the caller looks for its result.
bool StartLinuxProgram(const wchar_t* program, std::wstring commandLine);

// The text in double quotes, one argument of a command line.
std::wstring Quoted(const std::wstring& text);

// UTF-8 bytes (a Linux path, a recorder's log) as wide text, through the system's own conversion.
std::wstring WideFromUtf8(const std::string& bytes);

// Sets a folder's Linux mode with chmod ("555": no one may write it). Wine makes a folder's access list
// from its mode, so this is how a test gets a folder that a user cannot change. True once the user of the
// token can change the folder, or cannot, as userCanWrite asks.
bool SetLinuxFolderMode(const std::wstring& folder, const wchar_t* mode, HANDLE token, bool userCanWrite);
