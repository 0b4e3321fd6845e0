/*
 * Fetches a whole copy of each patched file that the stored patch cannot apply to, and later
 * removes those copies. PrepareWholeFiles holds the folders from the installation down, reads the
 * patch's records, and inspects each target that is not deleted. It asks PlanRecord whether that
 * record would be refused. Only then does it fetch the manifest of the list's toVersion, at most
 * once per call, and write the matching whole copy beside the target. The first failure ends the
 * whole preparation. placed still names every copy begun, so the caller can pass it to
 * RemoveWholeFiles.
 */
#include "launcher/update/repair/WholeFileFallback.h"

#include <windows.h>

#include "base/Utf8Wide.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/update/list/UpdatePaths.h"
#include "launcher/update/progress/UpdateLog.h"
#include "launcher/update/repair/InstallationRepair.h"
#include "launcher/update/repair/ManifestSource.h"
#include "patchkit/DiskFile.h"
#include "patchkit/HeldFolders.h"
#include "patchkit/PatchFormat.h"
#include "patchkit/Sha256.h"

namespace {

const wchar_t kWholeSuffix[] = L".whole~";

void Trace(const std::string& text) {
    OutputDebugStringA(("whole-file fallback: " + text + "\n").c_str());
    LogUpdate("whole-file fallback: " + text);
}

// What is at the target; false when it is there but cannot be read (an I/O error is no case for a whole
// copy).
bool Inspect(const std::wstring& path, FoundFile& found) {
    // Reset first, so a missing file reports exists false with no size or hash.
    found = FoundFile{};
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A missing file or folder is a state PlanRecord can judge, so it returns true; any other
    // failure, such as denied access, returns false.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    // A folder standing at a file's path is refused like an unreadable file.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    DiskFile file;
    if (!file.OpenForReading(path) || !Sha256OfInput(file, found.hash)) return false;
    found.exists = true;
    found.size = file.Size();
    return true;
}

bool SamePathNoCase(const std::string& a, const std::string& b) {
    // Lengths are compared first, so CompareStringA only sees equal-length paths. The invariant
    // locale keeps the case folding the same for every user.
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), int(a.size()), b.data(),
                                                  int(b.size())) == CSTR_EQUAL;
}

// The manifest's entry for exactly the record's new file.
const ManifestFile* WholeFileFor(const VersionManifest& manifest, const PatchRecord& record) {
    // The record's new hash as text, compared exactly with the manifest's sha256 field.
    const std::string newHash = DigestHex(record.newHash);
    // Path (ignoring case), size and hash must all name the file the patch would make, and a whole
    // copy must be published; the first entry that fits is taken.
    for (const ManifestFile& file : manifest.files) {
        if (SamePathNoCase(file.path, record.path) && file.size == record.newSize && file.sha256 == newHash &&
            !file.whole.empty())
            return &file;
    }
    return nullptr;
}

}  // namespace

bool WholeFileFallbackAvailable(const PatchList* list) {
    // The manifest is fetched for the version in toVersion, so without that claim there is nothing
    // to ask for.
    return list != nullptr && !list->claims.toVersion.empty();
}

bool PrepareWholeFiles(const UpdateContext& context, const PatchList& list, const std::string& patchFile,
                       PatchProgressDialog* progress, std::vector<std::wstring>& placed) {
    if (!WholeFileFallbackAvailable(&list)) return false;
    // Every folder on the way to a file looked at or written is held until the copies are in place.
    HeldFolders held;
    DiskFile patch;
    std::vector<PatchRecord> records;
    std::string problem;
    // The root is held before the patch is read, so no folder below it can be swapped while
    // records are planned.
    if (!held.HoldRoot(context.installation) || !patch.OpenForReading(ToWide(patchFile)) ||
        !ReadPatch(patch, records, problem)) {
        Trace("the patch or the installation cannot be read " + problem);
        return false;
    }
    // The installed product with only its version replaced, so the manifest is looked up for the
    // list's toVersion.
    InstalledProduct version = context.product;
    version.version = list.claims.toVersion;
    VersionManifest manifest;
    bool fetched = false;  // the manifest, once a file needs it
    for (const PatchRecord& record : records) {
        // A deleted file needs no new content.
        if (record.change == PatchChange::Delete) continue;
        std::wstring target;
        // Resolves the record's path below the held installation into target. It fails when the
        // path climbs out or crosses a link.
        if (!HoldFoldersTo(held, record.path, target)) {
            Trace(record.path + ": the path leaves the installation or passes through a link");
            return false;
        }
        FoundFile found;
        if (!Inspect(target, found)) {
            Trace(record.path + ": cannot be read");
            return false;
        }
        std::string reason;
        // Records the library would apply, or skip as already done, need nothing; only a refused
        // one goes on to a whole copy.
        if (PlanRecord(record, found, reason) != PatchStep::Refuse) continue;
        // The short-circuit fetches once: a second refused record reuses the manifest already
        // read.
        if (!fetched && FetchVersionManifest(context, version, manifest) != ManifestFetch::Fetched) {
            Trace("no manifest of " + version.version);
            return false;
        }
        fetched = true;
        const ManifestFile* whole = WholeFileFor(manifest, record);
        if (whole == nullptr) {
            Trace(record.path + ": the manifest has no whole copy of the new file");
            return false;
        }
        // The scratch name beside the target is made ready through the held folders before
        // anything is written there.
        if (!PrepareScratch(held, target, target + kWholeSuffix)) {
            Trace(record.path + ": the whole file's place cannot be made");
            return false;
        }
        // Recorded before the fetch, so a copy left half written by a failed fetch is still handed
        // back for removal.
        placed.push_back(target + kWholeSuffix);
        if (!FetchWholeFile(manifest, *whole, placed.back(), progress, problem)) {
            Trace(problem);
            return false;
        }
    }
    // False when no record was refused: the fallback would not change the outcome.
    return !placed.empty();
}

void RemoveWholeFiles(const std::wstring& installation, const std::vector<std::wstring>& placed) {
    HeldFolders held;
    // With nothing placed, no folder is held at all.
    if (placed.empty() || !held.HoldRoot(installation)) return;
    // A folder that became a link since is not followed: what stands below it is left alone.
    for (const std::wstring& whole : placed) {
        // Each copy's folders are held again from the root before its name is cleared.
        if (held.HoldFoldersOf(whole)) ClearScratchName(whole);
    }
}
