#pragma once
// A fresh folder below the user's temporary folder for one test. The folder and everything in it is
// deleted when the object goes out of scope.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// Deletes a file, or a folder with everything below it. Read-only files are deleted too.
void DeleteTree(const std::wstring& path);

// The whole file, or nothing when it cannot be opened; other writers may keep it open.
std::optional<std::string> ReadFileBytes(const std::wstring& path);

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
