// Maps the files of two installation folders and hands them to BuildPatch. A mapping costs address space,
// not memory: the pages read are dropped again every few dozen megabytes, so a 2 GB game archive is
// patched in about the memory of the encoder's index and of what the patch holds.
#include "patchkit/PatchBuilder.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "patchkit/PatchFormat.h"

namespace fs = std::filesystem;

namespace {

// Files below this are simply read: a tree of many thousand small files would otherwise take as many
// mappings, and the system allows only so many.
constexpr size_t kSmallFile = size_t(1) << 20;

// One file's bytes for reading: a small one read into memory, a larger one mapped.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (mapped_) munmap(mapped_, size_);
    }

    bool Open(const fs::path& path) {
        const int descriptor = open(path.c_str(), O_RDONLY);
        struct stat status;
        if (descriptor < 0 || fstat(descriptor, &status) != 0) {
            if (descriptor >= 0) close(descriptor);
            return false;
        }
        size_ = size_t(status.st_size);
        const bool read = size_ < kSmallFile ? ReadAll(descriptor) : Map(descriptor);
        close(descriptor);
        return read;
    }
    // Lets the system take back the mapped pages read so far; they are read from the file again when needed.
    void Relieve() {
        if (mapped_) madvise(mapped_, size_, MADV_DONTNEED);
    }
    const uint8_t* Data() const { return mapped_ ? mapped_ : bytes_.data(); }
    size_t Size() const { return size_; }

private:
    bool ReadAll(int descriptor) {
        bytes_.resize(size_);
        for (size_t at = 0; at < size_;) {
            const ssize_t got = pread(descriptor, bytes_.data() + at, size_ - at, off_t(at));
            if (got <= 0) return false;
            at += size_t(got);
        }
        return true;
    }
    bool Map(int descriptor) {
        void* view = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (view == MAP_FAILED) return false;
        mapped_ = static_cast<uint8_t*>(view);
        madvise(mapped_, size_, MADV_SEQUENTIAL);  // mostly read from front to back
        return true;
    }

    std::vector<uint8_t> bytes_;
    uint8_t* mapped_ = nullptr;
    size_t size_ = 0;
};

using Mappings = std::vector<std::unique_ptr<MappedFile>>;

// Every regular file below `root`, with paths relative to it and "\" between folders.
bool MapTree(const std::string& root, std::vector<TreeFileView>& files, Mappings& mappings, std::string& error) {
    std::error_code code;
    if (!fs::is_directory(root, code)) {
        error = root + ": not a folder";
        return false;
    }
    fs::recursive_directory_iterator walk(root, code), end;
    for (; !code && walk != end; walk.increment(code)) {
        if (!walk->is_regular_file(code)) continue;
        std::string relative = fs::relative(walk->path(), root, code).generic_string();
        std::replace(relative.begin(), relative.end(), '/', '\\');
        auto file = std::make_unique<MappedFile>();
        if (!file->Open(walk->path())) {
            error = walk->path().string() + ": cannot be read";
            return false;
        }
        files.push_back(TreeFileView{relative, file->Data(), file->Size()});
        mappings.push_back(std::move(file));
    }
    if (code) {
        error = root + ": " + code.message();
        return false;
    }
    return true;
}

}  // namespace

bool BuildTreePatch(const std::string& oldDir, const std::string& newDir, std::vector<uint8_t>& patch,
                    std::string& error) {
    std::vector<TreeFileView> oldFiles, newFiles;
    Mappings mappings;
    if (!MapTree(oldDir, oldFiles, mappings, error) || !MapTree(newDir, newFiles, mappings, error)) return false;
    for (const std::vector<TreeFileView>* tree : {&oldFiles, &newFiles}) {
        for (const TreeFileView& file : *tree) {
            if (!IsSafePatchPath(file.path)) {
                error = file.path + ": this name cannot be written into a patch";
                return false;
            }
        }
    }
    patch = BuildPatch(oldFiles, newFiles, [&] {
        for (const auto& file : mappings) file->Relieve();
    });
    if (patch.empty()) {
        error = "two files differ only in the case of their names, or a file is larger than 2 GB";
        return false;
    }
    return true;
}
