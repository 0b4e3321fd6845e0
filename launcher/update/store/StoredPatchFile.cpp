/*
 * Checks a stored patch file against its list entry and keeps the checked file open for use.
 * OpenChecked reads the detached signature first when the publisher's key is installed. It then
 * opens the file shared for reading only and streams it through FileMatchesEntry. Only on a match
 * does it keep the handle in file_. CopyTo rewinds that handle and writes the same bytes to a new
 * file. One buffer of kPatchHashBlock bytes serves both the check and the copy.
 */
#include "launcher/update/store/StoredPatchFile.h"

#include "launcher/update/list/PatchHash.h"
#include "launcher/update/trust/PublisherKey.h"
#include "patchkit/Sha256.h"

namespace {

// One hash block long, so each full read hands PatchEntryCheck exactly one publisher block.
uint8_t checkBuffer[kPatchHashBlock];

// The check reads to the end of the file, so both the check and the copy rewind before reading.
bool Rewind(HANDLE file) {
    LARGE_INTEGER start = {};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != FALSE;
}

bool ReadSignatureFile(const std::wstring& path, std::vector<uint8_t>& signature) {
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    ScopedHandle file(raw);
    const DWORD size = GetFileSize(raw, nullptr);
    // Only the low part of the size is asked for; an empty signature, or one over
    // kMaxSignatureBytes, is refused before any allocation.
    if (size == INVALID_FILE_SIZE || size == 0 || size > kMaxSignatureBytes) return false;
    signature.resize(size);
    DWORD read = 0;
    return ReadFile(raw, signature.data(), size, &read, nullptr) && read == size;
}

}  // namespace

bool PatchEntryCheck::Begin() {
    // Without a key there is no signature check to start.
    return !key_.Present() || key_.Begin();
}

void PatchEntryCheck::Add(const uint8_t* block, size_t length) {
    total_ += length;
    // Hashed in the same blocks as the publisher hashed it: the PatchHash value depends on them.
    hash_ = PatchHash(block, length, hash_);
    // The SHA-256 is kept only when the entry lists one, since Matches compares it only then.
    if (!entry_.sha256.empty()) sha_.Update(block, length);
    if (key_.Present()) key_.Add(block, length);
}

bool PatchEntryCheck::Matches(const std::vector<uint8_t>& signature) {
    // A negative size never matches.
    if (entry_.size < 0 || total_ != static_cast<uint64_t>(entry_.size) || hash_ != entry_.hash) return false;
    if (!entry_.sha256.empty() && DigestHex(sha_.Finish()) != entry_.sha256) return false;
    return !key_.Present() || key_.Verify(signature);
}

bool FileMatchesEntry(HANDLE file, const PatchEntry& entry, PublisherKey& key, const std::vector<uint8_t>& signature) {
    if (!Rewind(file)) return false;
    PatchEntryCheck check(entry, key);
    if (!check.Begin()) return false;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, checkBuffer, sizeof checkBuffer, &read, nullptr)) return false;
        // A read of zero bytes is the end of the file; a failed read ends the check with false.
        if (read == 0) break;
        check.Add(checkBuffer, read);
    }
    return check.Matches(signature);
}

bool StoredPatchFile::OpenChecked(const std::wstring& path, const PatchEntry& entry, PublisherKey& key) {
    // Closed first, so a failed open never leaves an earlier file held.
    file_.reset();
    std::vector<uint8_t> signature;
    if (key.Present() && !ReadSignatureFile(path + L".sig", signature)) return false;
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    ScopedHandle file(raw);
    if (!FileMatchesEntry(raw, entry, key, signature)) return false;
    // The handle is kept only after the match, so file_ always holds checked bytes.
    file_ = std::move(file);
    return true;
}

bool StoredPatchFile::CopyTo(const std::wstring& path) {
    if (!file_ || !Rewind(file_.get())) return false;
    // CREATE_NEW fails if path exists, and no sharing keeps others out while it is written.
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    ScopedHandle copy(raw);
    bool written = true;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file_.get(), checkBuffer, sizeof checkBuffer, &read, nullptr)) written = false;
        // A failed read or write stops the loop, so the copy is never flushed.
        if (!written || read == 0) break;
        DWORD put = 0;
        if (!WriteFile(raw, checkBuffer, read, &put, nullptr) || put != read) written = false;
    }
    written = written && FlushFileBuffers(raw);
    // Closed before the delete, so a failed copy is removed at once.
    copy.reset();
    if (!written) DeleteFileW(path.c_str());
    return written;
}
