/*
 * Applies a patch file to a folder in three passes. First it reads every record and plans a step
 * from each target's current size and hash, so a refused record stops everything before any file
 * is written. Next it builds each new file beside its target as "<name>.new~" and checks that
 * file's SHA-256. Last it renames the built files over their targets, deletes the files the patch
 * removes, and removes the folders left empty. DiskFile serves as both the patch input and each
 * output, reading with pread and appending with pwrite at its running size.
 */
#include "patchkit/FolderPatcherHost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "patchkit/EmptiedFolders.h"
#include "patchkit/PatchFormat.h"

namespace fs = std::filesystem;

namespace {

// A file read and written at positions, as patchw32.dll does it: no file is ever held whole in memory.
class DiskFile final : public ByteInput, public ByteOutput {
public:
    DiskFile() = default;
    // Copying is deleted so that each descriptor is closed by exactly one destructor.
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;
    ~DiskFile() { Close(); }

    bool Open(const std::string& path) {
        descriptor_ = open(path.c_str(), O_RDONLY);
        struct stat status;
        // descriptor_ is kept even when fstat fails, so the destructor still closes it.
        if (descriptor_ < 0 || fstat(descriptor_, &status) != 0) return false;
        size_ = uint64_t(status.st_size);
        return true;
    }
    bool Create(const std::string& path) {
        descriptor_ = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        return descriptor_ >= 0;
    }
    uint64_t Size() const override { return size_; }
    // Loops because pread may return fewer bytes than asked; end of file or an error returns
    // false, so a read past Size fails.
    bool ReadAt(uint64_t offset, uint8_t* to, size_t count) override {
        while (count > 0) {
            const ssize_t got = pread(descriptor_, to, count, off_t(offset));
            if (got <= 0) return false;
            to += got;
            offset += uint64_t(got);
            count -= size_t(got);
        }
        return true;
    }
    // Appends at size_, the length written so far, which starts at zero after Create truncates;
    // ReadBack then reads from the same descriptor, so bytes already written can be read at their
    // offsets.
    bool Write(const uint8_t* data, size_t count) override {
        while (count > 0) {
            const ssize_t put = pwrite(descriptor_, data, count, off_t(size_));
            if (put <= 0) return false;
            data += put;
            size_ += uint64_t(put);
            count -= size_t(put);
        }
        return true;
    }
    bool ReadBack(uint64_t offset, uint8_t* to, size_t count) override { return ReadAt(offset, to, count); }
    bool Flush() { return fsync(descriptor_) == 0; }
    void Close() {
        if (descriptor_ >= 0) close(descriptor_);
        descriptor_ = -1;
    }

private:
    int descriptor_ = -1;
    uint64_t size_ = 0;
};

// Patch paths use backslashes: root "/r" with "a\\b.txt" gives "/r/a/b.txt".
std::string LocalPath(const std::string& root, std::string relative) {
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return root + "/" + relative;
}

// A missing file gives an empty FoundFile and true; an existence check that fails also counts as
// missing. A file that exists but cannot be opened or hashed gives false.
bool Inspect(const std::string& path, FoundFile& found) {
    std::error_code code;
    if (!fs::exists(path, code)) {
        found = FoundFile{};
        return true;
    }
    DiskFile file;
    found = FoundFile{true, 0, {}};
    if (!file.Open(path) || !Sha256OfInput(file, found.hash)) return false;
    found.size = file.Size();
    return true;
}

// `referencePath` is where the reference's new file is now (built beside its target, or already in place).
bool Build(const PatchRecord& record, ByteInput& patch, const std::string& target, const std::string& referencePath,
           bool flushFiles, std::string& error) {
    DiskFile old;
    // Only a Patch change opens the old file; other changes pass an unopened DiskFile.
    if (record.change == PatchChange::Patch && !old.Open(target)) {
        error = record.path + ": file cannot be read";
        return false;
    }
    DiskFile reference;
    Sha256Digest referenceHash{};
    // The reference's new file is hashed again and must match the hash the record expects.
    if (record.reference != 0 && (!reference.Open(referencePath) || !Sha256OfInput(reference, referenceHash) ||
                                  referenceHash != record.referenceHash)) {
        error = record.path + ": reference file differs";
        return false;
    }
    std::error_code code;
    // A failure here is ignored; a folder that is still missing shows up as the Create failure
    // below.
    fs::create_directories(fs::path(target).parent_path(), code);
    DiskFile made;
    if (!made.Create(target + ".new~")) {
        error = record.path + ": new file cannot be written";
        return false;
    }
    Sha256Digest newHash{};
    if (!DecodeRecord(record, patch, &old, record.reference != 0 ? &reference : nullptr, made, newHash, error))
        return false;
    if (newHash != record.newHash) {
        error = record.path + ": new file differs after patching";
        return false;
    }
    // The new file is forced to disk only when asked; it is closed as made goes out of scope.
    return !flushFiles || made.Flush();
}

// The folders the patch may have emptied go when they are empty; rmdir removes nothing else (a folder
// with anything in it, or a link, stays).
void RemoveEmptiedFolders(const std::string& root, const std::vector<PatchRecord>& records) {
    // rmdir's result is ignored, because a folder that still holds anything just stays.
    for (const std::string& folder : FoldersOfDeletedFiles(records)) rmdir(LocalPath(root, folder).c_str());
}

}  // namespace

bool ApplyPatchToFolder(const std::string& patchFile, const std::string& root, bool flushFiles, std::string& error) {
    DiskFile patch;
    std::vector<PatchRecord> records;
    if (!patch.Open(patchFile)) {
        error = patchFile + ": cannot be opened";
        return false;
    }
    if (!ReadPatch(patch, records, error)) return false;
    std::vector<PatchStep> steps;
    for (const PatchRecord& record : records) {
        FoundFile found;
        if (!Inspect(LocalPath(root, record.path), found)) {
            error = record.path + ": file cannot be read";
            return false;
        }
        // PlanRecord fills error when it refuses.
        steps.push_back(PlanRecord(record, found, error));
        if (steps.back() == PatchStep::Refuse) return false;
    }
    // A record being written has its new file at the scratch name; any other record's file is the
    // target as it stands.
    const auto newFilePath = [&](size_t i) {
        const std::string target = LocalPath(root, records[i].path);
        return steps[i] == PatchStep::Write ? target + ".new~" : target;
    };
    for (size_t i = 0; i < records.size(); ++i) {
        // reference counts back from this record: record 5 with reference 2 uses record 3's new
        // file.
        const std::string referencePath = records[i].reference ? newFilePath(i - records[i].reference) : "";
        if (steps[i] == PatchStep::Write &&
            !Build(records[i], patch, LocalPath(root, records[i].path), referencePath, flushFiles, error))
            return false;
    }
    // Replacing starts only after every new file was built and verified.
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string target = LocalPath(root, records[i].path);
        if ((steps[i] == PatchStep::Write && std::rename((target + ".new~").c_str(), target.c_str()) != 0) ||
            (steps[i] == PatchStep::Remove && std::remove(target.c_str()) != 0)) {
            error = records[i].path + ": cannot be replaced";
            return false;
        }
    }
    RemoveEmptiedFolders(root, records);
    return true;
}
