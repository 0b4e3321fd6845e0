// Three passes over the patch's records: check, build beside, replace. A process killed at any moment leaves
// each file old or new (a move within one folder is atomic), and running the same patch again finishes the
// work: files already new count as done, and stray "*.new~" files are written over or removed.
#include "patchkit/FolderPatcher.h"

#include <windows.h>

#include <vector>

#include "patchkit/DiskFile.h"
#include "patchkit/PatchFormat.h"

namespace {

const wchar_t kTempSuffix[] = L".new~";

std::wstring Utf8ToWide(const std::string& text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string WideToAnsi(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(std::max(length, 0)), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

struct Job {
    const PatchRecord* record = nullptr;
    std::wstring target;
    std::wstring temp;
    PatchStep step = PatchStep::Refuse;
};

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// What is at the target now. False when it exists but cannot be read.
bool Inspect(const std::wstring& path, FoundFile& found)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError())) {
        found = FoundFile{};
        return true;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    DiskFile file;
    found = FoundFile{true, 0, {}};
    if (!file.OpenForReading(path) || !Sha256OfInput(file, found.hash)) {
        SetLastError(file.LastError());
        return false;
    }
    found.size = file.Size();
    return true;
}

// Makes the folders on the way to `target` below `root`.
bool CreateFolders(const std::wstring& root, const std::wstring& target)
{
    for (size_t slash = target.find(L'\\', root.size() + 1); slash != std::wstring::npos;
         slash = target.find(L'\\', slash + 1)) {
        const std::wstring folder = target.substr(0, slash);
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return true;
}

void MakeWritable(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

std::string ErrorNumber(DWORD error) { return " (error " + std::to_string(error) + ")"; }

class FolderPatch {
public:
    FolderPatch(const std::wstring& root, PatchReporter& reporter) : root_(root), reporter_(reporter) {}
    ~FolderPatch();

    int Run(const std::wstring& patchFile);

private:
    int Check();
    int Build();
    int BuildOne(const Job& job);
    bool OpenReference(const Job& job, DiskFile& reference);
    int Replace();
    int Fail(int status, const std::string& text)
    {
        reporter_.Error(text);
        return status;
    }

    std::wstring root_;
    PatchReporter& reporter_;
    DiskFile patch_;
    std::vector<PatchRecord> records_;
    std::vector<Job> jobs_;  // one for each record, in the same order
};

FolderPatch::~FolderPatch()
{
    // Whatever was not moved into place is not wanted any more.
    for (const Job& job : jobs_)
        DeleteFileW(job.temp.c_str());
}

int FolderPatch::Run(const std::wstring& patchFile)
{
    if (!patch_.OpenForReading(patchFile))
        return Fail(kPatchUnreadable, "patch file cannot be opened" + ErrorNumber(patch_.LastError()));
    std::string error;
    // The patch stays open while it is applied: the bodies are read from it as each file is built.
    if (!ReadPatch(patch_, records_, error))
        return Fail(patch_.LastError() ? kPatchUnreadable : kPatchCorrupt, error);
    reporter_.FileCount(uint32_t(records_.size()));
    for (const PatchRecord& record : records_) {
        const std::wstring relative = Utf8ToWide(record.path);
        if (relative.empty())
            return Fail(kPatchCorrupt, record.path + ": patch file is corrupt (file name)");
        const std::wstring target = root_ + L"\\" + relative;
        jobs_.push_back(Job{&record, target, target + kTempSuffix, PatchStep::Refuse});
    }
    int status = Check();
    if (status == kPatchDone)
        status = Build();
    if (status == kPatchDone)
        status = Replace();
    return status;
}

int FolderPatch::Check()
{
    for (Job& job : jobs_) {
        FoundFile found;
        if (!Inspect(job.target, found))
            return Fail(kPatchWrongInstallation, job.record->path + ": file cannot be read" +
                                                     ErrorNumber(GetLastError()));
        std::string reason;
        job.step = PlanRecord(*job.record, found, reason);
        if (job.step == PatchStep::Refuse)
            return Fail(kPatchWrongInstallation, reason);
    }
    return kPatchDone;
}

int FolderPatch::Build()
{
    for (const Job& job : jobs_) {
        if (!reporter_.Progress(0))
            return kPatchStopped;
        if (job.step == PatchStep::Write) {
            const int status = BuildOne(job);
            if (status != kPatchDone)
                return status;
        } else {
            DeleteFileW(job.temp.c_str());  // a stray from an interrupted run
        }
        if (!reporter_.Progress(kProgressComplete) || !reporter_.FileDone())
            return kPatchStopped;
    }
    return kPatchDone;
}

// The reference is an earlier record's new file: built beside its target in this run, or found already in
// place by the check. It is verified again here, as it is read, since it was written or checked earlier.
bool FolderPatch::OpenReference(const Job& job, DiskFile& reference)
{
    const Job& source = jobs_[size_t(job.record - records_.data()) - job.record->reference];
    const std::wstring& path = source.step == PatchStep::Write ? source.temp : source.target;
    Sha256Digest hash{};
    return reference.OpenForReading(path) && reference.Size() == job.record->referenceSize &&
           Sha256OfInput(reference, hash) && hash == job.record->referenceHash;
}

int FolderPatch::BuildOne(const Job& job)
{
    const PatchRecord& record = *job.record;
    DiskFile old;
    if (record.change == PatchChange::Patch && !old.OpenForReading(job.target))
        return Fail(kPatchWrongInstallation, record.path + ": file cannot be read" + ErrorNumber(old.LastError()));
    DiskFile reference;
    if (record.reference != 0 && !OpenReference(job, reference))
        return Fail(kPatchCorrupt, record.path + ": reference file differs");
    if (!CreateFolders(root_, job.target))
        return Fail(kPatchWriteFailed, record.path + ": folder cannot be created" + ErrorNumber(GetLastError()));
    DiskFile made;
    if (!made.CreateForWriting(job.temp, record.newSize))
        return Fail(kPatchWriteFailed, record.path + ": new file cannot be written" + ErrorNumber(made.LastError()));

    bool stopped = false;
    const uint64_t total = record.newSize;
    const DecodeProgress progress = [&](uint64_t produced) {
        if (produced > 0 && produced < total && !reporter_.Progress(uint32_t(produced * kProgressComplete / total)))
            stopped = true;
    };
    std::string error;
    Sha256Digest newHash{};
    if (!DecodeRecord(record, patch_, record.change == PatchChange::Patch ? &old : nullptr,
                      record.reference != 0 ? &reference : nullptr, made, newHash, error, progress)) {
        // The decoder says what went wrong; the files say whether the disk had a part in it.
        if (made.LastError())
            return Fail(kPatchWriteFailed, error + ErrorNumber(made.LastError()));
        if (patch_.LastError())
            return Fail(kPatchUnreadable, error + ErrorNumber(patch_.LastError()));
        if (old.LastError() || reference.LastError())
            return Fail(kPatchWrongInstallation, error + ErrorNumber(old.LastError() | reference.LastError()));
        return Fail(kPatchCorrupt, error);
    }
    if (stopped)
        return kPatchStopped;
    if (newHash != record.newHash)
        return Fail(kPatchCorrupt, record.path + ": new file differs after patching");
    if (!made.Flush())
        return Fail(kPatchWriteFailed, record.path + ": new file cannot be written" + ErrorNumber(made.LastError()));
    return kPatchDone;
}

int FolderPatch::Replace()
{
    for (const Job& job : jobs_) {
        if (job.step == PatchStep::Write) {
            MakeWritable(job.target);
            if (!MoveFileExW(job.temp.c_str(), job.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return Fail(kPatchWriteFailed, job.record->path + ": file cannot be replaced" +
                                                   ErrorNumber(GetLastError()));
        } else if (job.step == PatchStep::Remove) {
            MakeWritable(job.target);
            if (!DeleteFileW(job.target.c_str()) && !IsMissing(GetLastError()))
                return Fail(kPatchWriteFailed, job.record->path + ": file cannot be deleted" +
                                                   ErrorNumber(GetLastError()));
        }
    }
    return kPatchDone;
}

}  // namespace

void* PatchReporter::Call(unsigned long id, void* argument)
{
    // Without a callback nobody listens, and nobody asks to stop.
    return callback_ ? callback_(id, argument) : reinterpret_cast<void*>(const_cast<char*>(""));
}

void PatchReporter::FileCount(uint32_t count)
{
    unsigned long value = count;
    Call(6, &value);
}

bool PatchReporter::Progress(uint32_t value)
{
    unsigned long current = value;
    return Call(5, &current) != nullptr;
}

bool PatchReporter::FileDone() { return Call(8, nullptr) != nullptr; }

void PatchReporter::Error(const std::string& text)
{
    std::string ansi = WideToAnsi(Utf8ToWide(text));
    if (ansi.empty())
        ansi = text;
    Call(4, ansi.data());
}

int ApplyPatchFile(const std::wstring& patchFile, const std::wstring& folder, PatchReporter& reporter)
{
    std::wstring root = folder;
    while (root.size() > 1 && (root.back() == L'\\' || root.back() == L'/'))
        root.pop_back();
    FolderPatch patch(root, reporter);
    return patch.Run(patchFile);
}
