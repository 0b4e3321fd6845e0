#pragma once
// A fresh folder below the user's temporary folder for one test. The folder and everything in it is
// deleted when the object goes out of scope.
#include <cstdint>
#include <string>
#include <vector>

// The file helpers come along: every test that makes a folder also reads and deletes files.
#include "tests/support/FileTree.h"

// A new empty folder below the user's temporary folder, left to the caller; empty on failure.
std::wstring MakeTempFolder();

class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::wstring& Path() const { return path_; }
    std::wstring PathOf(const std::wstring& relative) const { return path_ + L"\\" + relative; }
    // Both create the missing folders on the way; relative paths use backslashes.
    bool MakeFolder(const std::wstring& relative) const;
    bool WriteFile(const std::wstring& relative, const std::vector<uint8_t>& bytes) const;
    bool WriteFile(const std::wstring& relative, const std::string& bytes) const;

private:
    std::wstring path_;
};

// The process's current folder for one test, given back afterwards.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::wstring& folder);
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;
    ~ScopedCurrentFolder();

private:
    std::wstring previous_;
};
