// Whole-file reads: the loose file on disk wins; otherwise the mounted archives answer, newest first.
#include "launcher/files/FileSystem.h"

#include "launcher/platform/BinaryFile.h"

namespace {

// Reads the whole loose file. False when it opens but cannot be read in full.
bool ReadLooseFile(BinaryFile& file, std::vector<uint8_t>& bytes) {
    uint64_t size = 0;
    if (!file.Size(size) || size > std::vector<uint8_t>().max_size() || !file.Seek(0)) return false;
    std::vector<uint8_t> content(static_cast<size_t>(size));
    if (file.Read(content.data(), content.size()) != content.size()) return false;
    bytes = std::move(content);
    return true;
}

}  // namespace

bool FileSystem::ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes) const {
    bytes.clear();
    BinaryFile file;
    if (file.Open(path)) return ReadLooseFile(file, bytes);  // a loose file that fails to read is not looked up further
    for (auto archive = archives_.rbegin(); archive != archives_.rend(); ++archive) {
        if ((*archive)->Read(path, bytes)) return true;
    }
    return false;
}

bool FileSystem::MountArchive(const std::wstring& path) {
    auto archive = std::make_unique<BigArchive>(path);
    if (archive->EntryCount() == 0) return false;
    archives_.push_back(std::move(archive));
    return true;
}

FileSystem& TheFileSystem() {
    static FileSystem fileSystem;
    return fileSystem;
}
