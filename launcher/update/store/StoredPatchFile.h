#pragma once
// The check of a stored patch file against its list entry, shared by the download (before the file gets
// its stored name) and the application (right before the file is used). Windows.
#include <windows.h>

#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "launcher/update/list/PatchList.h"
#include "patchkit/Sha256.h"

class PublisherKey;

// The running check of one file's bytes against its list entry: exactly the entry's size, its PatchHash,
// its SHA-256 when the list gives one, and, when the publisher's key is installed, the detached signature.
// The bytes are fed from the start of the file in the publisher's hash blocks (kPatchHashBlock bytes,
// only the last one shorter), so the download can check a file while it writes it.
class PatchEntryCheck {
public:
    PatchEntryCheck(const PatchEntry& entry, PublisherKey& key) : entry_(entry), key_(key) {}
    bool Begin();  // false when the signature check cannot start
    void Add(const uint8_t* block, size_t length);
    bool Matches(const std::vector<uint8_t>& signature);

private:
    const PatchEntry& entry_;
    PublisherKey& key_;
    uint64_t total_ = 0;
    uint32_t hash_ = 0;
    Sha256 sha_;
};

// Reads the open file from its start and checks it as PatchEntryCheck does.
bool FileMatchesEntry(HANDLE file, const PatchEntry& entry, PublisherKey& key, const std::vector<uint8_t>& signature);

// A stored patch file held open while it is used. It is opened for reading and shared with readers only,
// so until it is closed nobody can write to it, replace, rename or delete it: the bytes checked are the
// bytes that are run, patched or copied. The library and the system open it again for reading, which the
// sharing allows.
class StoredPatchFile {
public:
    // Opens path and checks it against the entry; with the key, the signature is read from path + ".sig",
    // where the download left it. False when the file is missing or does not match.
    bool OpenChecked(const std::wstring& path, const PatchEntry& entry, PublisherKey& key);
    // Writes the checked bytes into a new file at path (which must not exist yet) and flushes it.
    bool CopyTo(const std::wstring& path);
    void Close() { file_.reset(); }

private:
    ScopedHandle file_;
};
