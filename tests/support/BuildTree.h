#pragma once
// Where the programs of this build tree are, seen from a test program: the Windows tests live in
// <build>\tests\win and the scenarios in <build>\tests\e2e, two levels below the build folder.
#include <string>

// Set for a copy of a test program that a test runs elsewhere: the folder of the original, so that the
// copy finds the build tree as the original does.
inline constexpr wchar_t kTestsFolderVariable[] = L"IVL3_TESTS_FOLDER";

// The folder of the running test program (or of its original, for a copy run elsewhere).
std::wstring ModuleFolder();

// The build folder, as a full path without "..".
std::wstring BuildRoot();
// A file of the build tree by its path below the build folder, e.g. L"demo\\game\\Ivl3Game.exe".
std::wstring BuildPath(const std::wstring& relative);

// The recording program that stands in for what the launcher starts.
std::wstring RecorderPath();

// The system folder as this test program sees it; built like the launcher, it sees the launcher's, where
// the launcher looks for the installer's program.
std::wstring SystemFolder();
