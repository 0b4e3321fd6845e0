#pragma once
// Files read loose from disk or else out of the mounted BIG archives, newest archive first; and the file
// and volume helpers of the launcher.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "launcher/files/BigArchive.h"

class FileSystem {
public:
    // A loose file always wins over an archive member of the same path.
    bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes) const;
    // Appends the archive when it yields at least one entry.
    bool MountArchive(const std::wstring& path);
    size_t ArchiveCount() const { return archives_.size(); }

    // Windows only (FileSystemWin.cpp).
    static bool PathExists(const std::wstring& path);
    static bool CreateFolder(const std::wstring& path);
    static wchar_t FindVolumeByLabel(const std::wstring& label);  // drive letter or 0

private:
    std::vector<std::unique_ptr<BigArchive>> archives_;
};

FileSystem& TheFileSystem();
