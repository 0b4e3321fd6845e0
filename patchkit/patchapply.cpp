// patchapply: applies one of our patch files to a folder on the build machine, with the same passes as
// patchw32.dll (check every file, build every new file beside its target, then move them into place) and
// the same reader, rules and decoder. Used by bench/patch_engine.sh to time the engine natively.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "patchkit/PatchFormat.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: patchapply [--no-flush] PATCH_FILE TARGET_DIR\n"
    "Applies the patch to TARGET_DIR as patchw32.dll does; exit code 0 on success, 1 on an error.\n"
    "--no-flush leaves the new files to the system cache instead of forcing them to the disk before they\n"
    "replace the old ones (what patchw32.dll does), to time the engine alone.\n";

bool flushFiles = true;

// A whole file mapped for reading or writing; empty files have no mapping.
class Mapping {
public:
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { Close(); }

    bool Read(const std::string& path)
    {
        descriptor_ = open(path.c_str(), O_RDONLY);
        struct stat status;
        if (descriptor_ < 0 || fstat(descriptor_, &status) != 0)
            return false;
        size_ = size_t(status.st_size);
        return Map(PROT_READ);
    }
    bool Write(const std::string& path, size_t size)
    {
        descriptor_ = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (descriptor_ < 0 || ftruncate(descriptor_, off_t(size)) != 0)
            return false;
        size_ = size;
        return Map(PROT_READ | PROT_WRITE);
    }
    bool Flush() { return (!data_ || msync(data_, size_, MS_SYNC) == 0) && fsync(descriptor_) == 0; }
    void Close()
    {
        if (data_)
            munmap(data_, size_);
        if (descriptor_ >= 0)
            close(descriptor_);
        data_ = nullptr;
        descriptor_ = -1;
    }
    uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    bool Map(int protection)
    {
        if (size_ == 0)
            return true;
        void* view = mmap(nullptr, size_, protection, MAP_SHARED, descriptor_, 0);
        if (view == MAP_FAILED)
            return false;
        data_ = static_cast<uint8_t*>(view);
        return true;
    }

    int descriptor_ = -1;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

std::string LocalPath(const std::string& root, std::string relative)
{
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return root + "/" + relative;
}

bool Inspect(const std::string& path, FoundFile& found)
{
    std::error_code code;
    if (!fs::exists(path, code)) {
        found = FoundFile{};
        return true;
    }
    Mapping file;
    if (!file.Read(path))
        return false;
    found = FoundFile{true, file.Size(), Sha256Of(file.Data(), file.Size())};
    return true;
}

// `referencePath` is where the reference's new file is now (built beside its target, or already in place).
bool Build(const PatchRecord& record, const std::string& target, const std::string& referencePath,
           std::string& error)
{
    Mapping old;
    if (record.change == PatchChange::Patch && !old.Read(target)) {
        error = record.path + ": file cannot be read";
        return false;
    }
    Mapping reference;
    if (record.reference != 0 &&
        (!reference.Read(referencePath) ||
         Sha256Of(reference.Data(), reference.Size()) != record.referenceHash)) {
        error = record.path + ": reference file differs";
        return false;
    }
    std::error_code code;
    fs::create_directories(fs::path(target).parent_path(), code);
    Mapping made;
    if (!made.Write(target + ".new~", size_t(record.newSize))) {
        error = record.path + ": new file cannot be written";
        return false;
    }
    const DecodeSources sources{old.Data(), old.Size(), reference.Data(), reference.Size()};
    if (!DecodeRecord(record, sources, made.Data(), error))
        return false;
    if (Sha256Of(made.Data(), made.Size()) != record.newHash) {
        error = record.path + ": new file differs after patching";
        return false;
    }
    return !flushFiles || made.Flush();
}

int Apply(const std::string& patchFile, const std::string& root)
{
    Mapping patch;
    std::vector<PatchRecord> records;
    std::string error;
    if (!patch.Read(patchFile)) {
        std::fprintf(stderr, "patchapply: %s: cannot be opened\n", patchFile.c_str());
        return 1;
    }
    if (!ReadPatch(patch.Data(), patch.Size(), records, error)) {
        std::fprintf(stderr, "patchapply: %s\n", error.c_str());
        return 1;
    }
    std::vector<PatchStep> steps;
    for (const PatchRecord& record : records) {
        FoundFile found;
        if (!Inspect(LocalPath(root, record.path), found)) {
            std::fprintf(stderr, "patchapply: %s: file cannot be read\n", record.path.c_str());
            return 1;
        }
        steps.push_back(PlanRecord(record, found, error));
        if (steps.back() == PatchStep::Refuse) {
            std::fprintf(stderr, "patchapply: %s\n", error.c_str());
            return 1;
        }
    }
    const auto newFilePath = [&](size_t i) {
        const std::string target = LocalPath(root, records[i].path);
        return steps[i] == PatchStep::Write ? target + ".new~" : target;
    };
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string referencePath = records[i].reference ? newFilePath(i - records[i].reference) : "";
        if (steps[i] == PatchStep::Write &&
            !Build(records[i], LocalPath(root, records[i].path), referencePath, error)) {
            std::fprintf(stderr, "patchapply: %s\n", error.c_str());
            return 1;
        }
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string target = LocalPath(root, records[i].path);
        if ((steps[i] == PatchStep::Write && std::rename((target + ".new~").c_str(), target.c_str()) != 0) ||
            (steps[i] == PatchStep::Remove && std::remove(target.c_str()) != 0)) {
            std::fprintf(stderr, "patchapply: %s: cannot be replaced\n", records[i].path.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--no-flush") == 0) {
        flushFiles = false;
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::fputs(kUsage, argc == 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    return Apply(argv[1], argv[2]);
}
