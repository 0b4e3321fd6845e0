/*
 * Checks a published update end to end: it plans the updates from the old and new trees, turns any
 * given key into a public PEM in a scratch folder, and then checks either the output folder or a
 * copy of the files fetched from the base URL. Each list present is verified, parsed and checked
 * for its signed claims. Its patches are checked against the list and applied in order to a
 * scratch copy of the old tree, which must then equal the new tree. After the lists, the manifests
 * of both versions are checked. Success lines and warnings go to the report, and the first failure
 * goes to `problem`.
 */
#include "tools/UpdateCheck.h"

#include "base/AsciiCase.h"

#include <stdlib.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "launcher/update/list/PatchHash.h"
#include "launcher/update/list/PatchListText.h"
#include "launcher/update/repair/VersionManifest.h"
#include "patchkit/FolderPatcherHost.h"
#include "patchkit/Sha256.h"
#include "tools/FileSha256.h"
#include "tools/OpenSsl.h"
#include "tools/PublishedFetch.h"
#include "tools/UpdatePlan.h"
#include "tools/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own below the system's temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    // mkdtemp replaces the trailing XXXXXX in place; if it fails, path_ stays empty, and Run
    // refuses to go on when it finds that.
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "patchpublish-check-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    // Removes the copied trees, the fetched files and the public PEM together; errors are ignored
    // because nothing can be done about them here.
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    // A copy would remove the same folder when either object is destroyed, so copying is
    // forbidden.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// The date a number of days from now, UTC, as YYYYMMDD (the form of the ";@expires" claim).
uint32_t DateUtcInDays(int days) {
    // Days become seconds before they are added: 30 days adds 2,592,000 seconds to now.
    const std::time_t then = std::time(nullptr) + static_cast<std::time_t>(days) * 24 * 60 * 60;
    std::tm parts = {};
    gmtime_r(&then, &parts);
    // tm_year counts from 1900 and tm_mon from 0, so year Y, month M, day D becomes Y*10000 +
    // M*100 + D. These numbers order the same way dates do, which lets CheckList compare an expiry
    // with a plain "<".
    return uint32_t((parts.tm_year + 1900) * 10000 + (parts.tm_mon + 1) * 100 + parts.tm_mday);
}

uint32_t TodayUtc() {
    return DateUtcInDays(0);
}

// A list that ends within this many days is still taken, but players may meet its end before a new one.
constexpr int kEndWarningDays = 30;

// Every file and folder below the root, by its path with "\" between folders; a folder's bytes are empty
// and it is marked as a folder.
struct TreeEntry {
    bool folder = false;
    fs::path path;
};
// Keys use "\" between folders, the form manifest paths are looked up by in CheckManifest. The
// walk stops at the first error, so on failure the map may be partial.
bool ListEntries(const fs::path& root, std::map<std::string, TreeEntry>& entries, std::string& problem) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::string relative = fs::relative(it->path(), root).generic_string();
        for (char& c : relative)
            if (c == '/') c = '\\';
        entries[relative] = TreeEntry{it->is_directory(), it->path()};
    }
    if (error) problem = "cannot list " + root.string() + ": " + error.message();
    return !error;
}

// Compared a megabyte at a time: game files may be larger than the memory at hand.
bool SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code error;
    // Files of different sizes differ without being read. The error is checked after both sizes
    // are taken.
    if (fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    std::vector<char> one(size_t(1) << 20), two(size_t(1) << 20);
    // Reads a megabyte from each file per pass; the last short read sets eof, and gcount tells how
    // many bytes to compare.
    while (left && right) {
        left.read(one.data(), std::streamsize(one.size()));
        right.read(two.data(), std::streamsize(two.size()));
        if (left.gcount() != right.gcount() || !std::equal(one.begin(), one.begin() + left.gcount(), two.begin()))
            return false;
    }
    // Equal only when both streams reached their end together without a read error.
    return !left.bad() && !right.bad() && left.eof() && right.eof();
}

// Makes two passes: every wanted entry must exist with the same kind and bytes, then every entry
// made must be wanted. Folders count too, so an empty folder present in only one tree fails.
bool SameTrees(const fs::path& result, const fs::path& expected, std::string& problem) {
    std::map<std::string, TreeEntry> made, wanted;
    if (!ListEntries(result, made, problem) || !ListEntries(expected, wanted, problem)) return false;
    for (const auto& [path, entry] : wanted) {
        const auto found = made.find(path);
        const char* what = entry.folder ? "folder " : "";
        if (found == made.end()) {
            problem = what + path + ": in the new tree, missing after the update" +
                      (entry.folder ? " (a patch carries files, never an empty folder)" : "");
            return false;
        }
        if (found->second.folder != entry.folder) {
            problem = path + ": a file in one tree and a folder in the other after the update";
            return false;
        }
        if (!entry.folder && !SameBytes(found->second.path, entry.path)) {
            problem = path + ": differs from the new tree after the update (or cannot be read)";
            return false;
        }
    }
    for (const auto& [path, entry] : made) {
        if (!wanted.count(path)) {
            problem = std::string(entry.folder ? "folder " : "") + path +
                      ": still there after the update, but not in the new tree";
            return false;
        }
    }
    return true;
}

class Checker {
public:
    // Holds references, so the options and the report must outlive the Checker.
    Checker(const UpdateCheckOptions& options, std::vector<std::string>& report) : options_(options), report_(report) {}

    bool Run(std::string& problem);

private:
    bool PreparePublicKey(std::string& problem);
    bool FetchFromBase(const std::vector<PlannedUpdate>& updates, std::string& problem);
    bool CheckFolder(const std::vector<PlannedUpdate>& updates, std::string& problem);
    // A published file as messages name it: its name in the folder, or the URL it was fetched from.
    std::string Shown(const std::string& name) const;
    bool Signed(const std::string& name, bool mustBeSigned, std::string& problem);
    bool CheckList(const PlannedUpdate& update, const fs::path& listFile, std::string& problem);
    bool CheckPatchFile(const PatchEntry& entry, bool listSigned, std::string& problem);
    bool CheckManifest(const TreeVersion& version, const std::string& tree, std::string& problem);

    const UpdateCheckOptions& options_;
    std::vector<std::string>& report_;
    ScratchFolder scratch_;
    std::string publicPem_;
    // The folder checked: outDir, or the files fetched from baseUrl.
    fs::path published_;
    std::map<std::string, std::string> origins_;
    PublishedFetch fetchRequest_;
    FetchedFiles fetched_;
};

// origins_ is empty when the output folder is checked, so names are shown as they are. After a
// fetch, they are shown as the URLs they came from.
std::string Checker::Shown(const std::string& name) const {
    const auto found = origins_.find(name);
    return found == origins_.end() ? name : found->second;
}

bool Checker::PreparePublicKey(std::string& problem) {
    // With no key at all, publicPem_ stays empty, and Signed then refuses any file that carries a
    // signature.
    if (options_.privateKey.empty() && options_.publicKey.empty()) return true;
    publicPem_ = (scratch_.Path() / "public.pem").string();
    // A private key takes precedence: its public half is written out; otherwise the given public
    // key is converted to PEM.
    const bool made = options_.privateKey.empty() ? PublicKeyAsPem(options_.publicKey, publicPem_)
                                                  : WritePublicKey(options_.privateKey, publicPem_, false);
    if (!made) problem = "openssl could not read the key " + options_.privateKey + options_.publicKey;
    return made;
}

// Whether the file carries a signature (FILE.sig); when it does, the signature must verify.
bool Checker::Signed(const std::string& name, bool mustBeSigned, std::string& problem) {
    const fs::path file = published_ / name;
    const fs::path signature = file.string() + ".sig";
    std::error_code error;
    // Returns false for a missing signature in both cases. When the signature is not required,
    // `problem` is left untouched, so callers tell "unsigned" from "failed" by whether `problem`
    // is empty.
    if (!fs::exists(signature, error)) {
        if (mustBeSigned)
            problem = Shown(name) + ": not signed (no " + Shown(name) +
                      ".sig), though the list is or a key was given: "
                      "a launcher with the key refuses it";
        return false;
    }
    // A signature that cannot be checked counts as a failure, not as unsigned.
    if (publicPem_.empty()) {
        problem = Shown(name) + ": signed, but no --key or --public-key was given to check it";
        return false;
    }
    if (!VerifyFile(publicPem_, file.string(), signature.string())) {
        problem = Shown(name) + ": its signature does not verify with the key given";
        return false;
    }
    return true;
}

bool Checker::CheckPatchFile(const PatchEntry& entry, bool listSigned, std::string& problem) {
    const fs::path file = published_ / entry.name;
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) {
        problem = entry.name + ": named by the list but missing from " + published_.string();
        return false;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // Three tests must all hold: the byte count, the launcher's own patch hash, and the SHA-256
    // when the list carries one.
    if (bytes.size() != size_t(entry.size) || PatchFileHash(data, bytes.size()) != entry.hash ||
        (!entry.sha256.empty() && Sha256Hex(data, bytes.size()) != entry.sha256)) {
        problem = Shown(entry.name) + ": its size or hash differs from what the list says";
        return false;
    }
    const bool isSigned = Signed(entry.name, listSigned, problem);
    // An unsigned patch is accepted only under an unsigned list, and only if Signed set no
    // problem. This relies on `problem` being empty on entry, as CheckList ensures.
    return isSigned || (!listSigned && problem.empty());
}

bool Checker::CheckList(const PlannedUpdate& update, const fs::path& listFile, std::string& problem) {
    const std::string name = Shown(listFile.filename().string());
    std::string text;
    if (!ReadWholeFile(listFile, text)) {
        problem = name + ": cannot be read";
        return false;
    }
    // Signature not required here: an unsigned list returns false with no problem, while a bad or
    // unverifiable signature sets one.
    const bool listSigned = Signed(listFile.filename().string(), false, problem);
    if (!problem.empty()) return false;
    if (!listSigned && !publicPem_.empty()) {
        problem = name + ": not signed, though a key was given: every launcher with publisher.key refuses it";
        return false;
    }
    PatchList list;
    if (ParsePatchListText(list, reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr) !=
        PatchesAvailable) {
        problem = name + ": not a patch list a launcher reads";
        return false;
    }
    if (listSigned) {
        // The signed claims are checked against this update's sku, language and from-version and
        // against today's date.
        const std::string refused =
            SignedListProblem(list, {update.sku, update.language, update.fromVersion}, 0, TodayUtc());
        if (!refused.empty()) {
            problem = name + ": a launcher with the key refuses it: " + refused;
            return false;
        }
    }
    // Each list gets its own copy of the old tree, named after the list, so patches from one list
    // never touch another's result.
    const fs::path tree = scratch_.Path() / ("tree-" + update.ListName());
    std::error_code error;
    // A recursive copy into a path that does not exist creates it.
    fs::copy(options_.oldDir, tree, fs::copy_options::recursive, error);
    if (error) {
        problem = "cannot copy " + options_.oldDir + ": " + error.message();
        return false;
    }
    int patches = 0;
    for (const PatchEntry& entry : list.entries) {
        // Entries with OpPatchSelf are neither checked, applied nor counted.
        if (entry.op == OpPatchSelf) continue;
        if (entry.op != OpPatch) {
            problem = name + ": entry " + entry.name + " is not a patch; only patches can be checked here";
            return false;
        }
        if (!CheckPatchFile(entry, listSigned, problem)) return false;
        std::string applyError;
        // Patches are applied in list order to the same copy, so each one sees the result of those
        // before it.
        if (!ApplyPatchToFolder((published_ / entry.name).string(), tree.string(), false, applyError)) {
            problem = Shown(entry.name) + " does not apply to " + options_.oldDir + ": " + applyError;
            return false;
        }
        ++patches;
    }
    // The inner message names the path; it is prefixed with the list so the failure shows which
    // update produced it.
    if (!SameTrees(tree, options_.newDir, problem)) {
        problem = name + ": " + problem;
        return false;
    }
    // An expiry of 0 means the list makes no such claim. A warning is given when the expiry falls
    // before the date 30 days from today.
    if (listSigned && list.claims.expires != 0 && list.claims.expires < DateUtcInDays(kEndWarningDays))
        report_.push_back("WARNING: " + name + " expires on " + std::to_string(list.claims.expires) +
                          ", in fewer than " + std::to_string(kEndWarningDays) +
                          " days: renew it in time with patchpublish --resign");
    report_.push_back(name + ": " + (listSigned ? "signed, " : "unsigned, ") + std::to_string(patches) +
                      " patch file(s); " + update.fromVersion + " -> " + update.toVersion + " matches " +
                      options_.newDir);
    return true;
}

// A manifest published for the version: signed as the key says, made for that version, listing every file
// of the tree with its size and SHA-256 and nothing else, each with a whole copy that holds those bytes.
bool Checker::CheckManifest(const TreeVersion& version, const std::string& tree, std::string& problem) {
    const std::string fileName = ManifestFileName(version.sku, version.language, version.version);
    const fs::path file = published_ / fileName;
    const std::string name = Shown(fileName);
    std::error_code error;
    // A manifest that is not published is not an error; only published ones are checked.
    if (!fs::exists(file, error)) return true;
    // A signature is required whenever a key was given.
    const bool isSigned = Signed(fileName, !publicPem_.empty(), problem);
    if (!problem.empty()) return false;
    std::string text;
    VersionManifest manifest;
    if (!ReadWholeFile(file, text) ||
        !ParseManifestText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), manifest, problem)) {
        problem = name + ": not a manifest a launcher reads: " + problem;
        return false;
    }
    const std::string claims = ManifestClaimProblem(manifest, version.sku, version.language, version.version);
    if (!claims.empty()) {
        problem = name + ": " + claims;
        return false;
    }
    std::map<std::string, TreeEntry> entries;
    if (!ListEntries(tree, entries, problem)) return false;
    size_t treeFiles = 0;
    // Only files are counted, because manifests list files and not folders.
    for (const auto& [path, entry] : entries) treeFiles += entry.folder ? 0 : 1;
    // Each listed path must be a file of the tree with the same SHA-256 and size. With the count
    // check after the loop, a manifest that leaves out a file fails.
    for (const ManifestFile& listed : manifest.files) {
        const auto found = entries.find(listed.path);
        uint64_t size = 0;
        if (found == entries.end() || found->second.folder || FileSha256(found->second.path, size) != listed.sha256 ||
            size != listed.size) {
            problem = name + ": " + listed.path + " is not the file of " + tree;
            return false;
        }
        // The whole copy is hashed from the published folder, or from the fetched copy when
        // checking a URL.
        if (!listed.whole.empty() && FileSha256(published_ / listed.whole, size) != listed.sha256) {
            problem =
                name + ": the whole copy " + Shown(listed.whole) + " of " + listed.path + " is missing or differs";
            return false;
        }
    }
    if (manifest.files.size() != treeFiles) {
        problem = name + ": does not list every file of " + tree;
        return false;
    }
    report_.push_back(name + ": " + (isSigned ? "signed, " : "unsigned, ") + std::to_string(treeFiles) +
                      " files match " + tree);
    return true;
}

// The files launchers request from the base, fetched into a folder of the scratch folder that is then
// checked as a published folder is; the check trusts nothing of them until it has checked them.
bool Checker::FetchFromBase(const std::vector<PlannedUpdate>& updates, std::string& problem) {
    // Manifests may exist for versions of either tree, so the versions of both are fetched.
    std::vector<TreeVersion> versions, newVersions;
    if (!ReadTreeVersions(options_.oldDir, "", versions, problem) ||
        !ReadTreeVersions(options_.newDir, "", newVersions, problem))
        return false;
    versions.insert(versions.end(), newVersions.begin(), newVersions.end());
    published_ = scratch_.Path() / "published";
    // publicPem_ must already be prepared: the fetch uses it to decide whether a list's named
    // files are fetched at all.
    fetchRequest_ = PublishedFetch{options_.baseUrl, published_, scratch_.Path() / "range-probe", publicPem_};
    const bool good = FetchPublished(fetchRequest_, updates, versions, fetched_, problem);
    // Origins and report lines are kept even when the fetch fails, so what was learned still
    // reaches the caller.
    origins_ = fetched_.origins;
    report_.insert(report_.end(), fetched_.report.begin(), fetched_.report.end());
    return good;
}

bool Checker::Run(std::string& problem) {
    if (scratch_.Path().empty()) {
        problem = "cannot make a temporary folder";
        return false;
    }
    std::vector<PlannedUpdate> updates;
    // The key is prepared after planning and before any fetch, because fetching and checking both
    // read publicPem_.
    if (!PlanUpdates(options_.oldDir, options_.newDir, updates, problem) || !PreparePublicKey(problem)) return false;
    // This holds only in folder mode; FetchFromBase replaces it with the scratch copy.
    published_ = options_.outDir;
    if (options_.baseUrl.empty()) return CheckFolder(updates, problem);
    if (!FetchFromBase(updates, problem)) return false;
    // Mirrors are compared only once the base's copy has passed the whole folder check.
    if (CheckFolder(updates, problem)) return SameOnMirrors(fetchRequest_, fetched_, problem);
    // The upload hint is added only when the fetched copy fails the folder check.
    problem +=
        "\n  the server's copy is not the update as published: check the published folder with --check, then "
        "upload it again (every file before the lists, the lists last)";
    return false;
}

bool Checker::CheckFolder(const std::vector<PlannedUpdate>& updates, std::string& problem) {
    int lists = 0;
    for (const PlannedUpdate& update : updates) {
        // List file names are looked up in lower case.
        const std::string fileName = AsciiLowered(update.ListName() + ".patchinfo");
        const fs::path listFile = published_ / fileName;
        std::error_code error;
        // A list that is not published is skipped here; the count below makes sure at least one
        // was.
        if (!fs::exists(listFile, error)) continue;
        if (!CheckList(update, listFile, problem)) return false;
        ++lists;
    }
    // The manifests of both versions, where they were published: the repair and the whole-file fallback
    // fetch from them.
    std::vector<TreeVersion> oldVersions, newVersions;
    // The tree versions are read again here, so this check works the same in folder mode and URL
    // mode.
    if (!ReadTreeVersions(options_.oldDir, "", oldVersions, problem) ||
        !ReadTreeVersions(options_.newDir, "", newVersions, problem))
        return false;
    for (const TreeVersion& version : oldVersions)
        if (!CheckManifest(version, options_.oldDir, problem)) return false;
    for (const TreeVersion& version : newVersions)
        if (!CheckManifest(version, options_.newDir, problem)) return false;
    // The test that no list was found comes after the manifests, so manifest problems are reported
    // first.
    if (lists == 0) {
        problem = published_.string() + " holds none of the lists a launcher of the old tree requests (" +
                  ListNames(updates) + ", in lower case with .patchinfo)";
        return false;
    }
    return true;
}

}  // namespace

bool CheckPublishedUpdate(const UpdateCheckOptions& options, std::vector<std::string>& report, std::string& problem) {
    Checker checker(options, report);
    return checker.Run(problem);
}
