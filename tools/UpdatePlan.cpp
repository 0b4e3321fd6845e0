/*
 * Gives each tree one version per SKU and language, taken from the names of the
 * "<SKU>_<language>_<version>.SkuDef" files in its top folder. The names are grouped without
 * regard to ASCII case, and ChooseHighestSkuVersion picks the version of each group. PlanUpdates
 * reads both trees this way and pairs each old group with the new group of the same SKU and
 * language, making one update per pair. It refuses the whole plan at the first pair whose new
 * version is not higher. FindPlannedUpdate and ListNames then look up and name the planned
 * updates.
 */
#include "tools/UpdatePlan.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "launcher/install/SkuContent.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSkuDefExtension[] = ".skudef";

// The launcher compares versions as UTF-16 text; SkuDef names here are 8-bit, one unit per byte.
std::wstring Widen(const std::string& text) {
    std::wstring wide;
    for (char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += static_cast<char>(c);
    return narrow;
}

// "<SKU>_<language>_<version>.SkuDef": SKU and language end at the first two underscores.
bool SplitSkuDefName(const std::string& name, TreeVersion& found) {
    // This wraps around when the name is shorter than the extension, but the length test that
    // comes first rejects such names before substr uses it.
    const size_t extension = name.size() - (sizeof(kSkuDefExtension) - 1);
    if (name.size() <= sizeof(kSkuDefExtension) - 1 || AsciiLowered(name.substr(extension)) != kSkuDefExtension)
        return false;
    const size_t first = name.find('_');
    const size_t second = first == std::string::npos ? first : name.find('_', first + 1);
    // Rejects an empty SKU, language or version. For "a_b_1.0.SkuDef", first is 1, second is 3 and
    // extension is 7, so the version is substr(4, 3), "1.0". Further underscores stay in the
    // version: "a_b_1_2.SkuDef" gives "1_2".
    if (first == 0 || second == std::string::npos || second == first + 1 || second + 1 >= extension) return false;
    found.sku = name.substr(0, first);
    found.language = name.substr(first + 1, second - first - 1);
    found.version = name.substr(second + 1, extension - second - 1);
    return true;
}

}  // namespace

bool ReadTreeVersions(const std::string& root, const std::string& start, std::vector<TreeVersion>& versions,
                      std::string& problem) {
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        problem = root + ": not a folder";
        return false;
    }
    // Per SKU and language in lower case: the names as the first file wrote them, and every file name,
    // which the launcher's own rule then picks the version from.
    std::map<std::string, std::pair<TreeVersion, std::vector<std::wstring>>> groups;
    // The loop stops at the first listing error, which is reported after it.
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        TreeVersion found;
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file() || !SplitSkuDefName(name, found)) continue;
        auto& group = groups[AsciiLowered(found.sku + "_" + found.language)];
        // The first file seen in a group fixes how its SKU and language are spelled; later names
        // that differ only in case add just their file name.
        if (group.second.empty()) group.first = found;
        group.second.push_back(Widen(name));
    }
    if (error) {
        problem = "cannot list " + root + ": " + error.message();
        return false;
    }
    versions.clear();
    // The map is keyed by the lowered names, so the versions come out in that order.
    for (auto& [key, group] : groups) {
        TreeVersion version = group.first;
        // The prefix as the launcher's pattern matched it: the case of these very names.
        const std::wstring prefix = Widen(version.sku + "_" + version.language);
        version.version = Narrow(ChooseHighestSkuVersion(Widen(start), prefix, group.second));
        versions.push_back(version);
    }
    return true;
}

std::string PlannedUpdate::ListName() const {
    return sku + "_" + language + "_" + fromVersion;
}

std::string PlannedUpdate::ManifestName() const {
    return sku + "_" + language + "_" + toVersion;
}

bool PlanUpdates(const std::string& oldRoot, const std::string& newRoot, std::vector<PlannedUpdate>& updates,
                 std::string& problem) {
    std::vector<TreeVersion> oldVersions, newVersions;
    // The old tree starts from the lowest list version, the new one from an empty start.
    if (!ReadTreeVersions(oldRoot, kLowestListVersion, oldVersions, problem) ||
        !ReadTreeVersions(newRoot, "", newVersions, problem))
        return false;
    // Without this test, an old tree with no SkuDef file would yield an empty plan and success.
    if (oldVersions.empty()) {
        problem = oldRoot + " has no <SKU>_<language>_<version>.SkuDef file: no launcher could tell its version";
        return false;
    }
    updates.clear();
    for (const TreeVersion& old : oldVersions) {
        const auto same = [&](const TreeVersion& v) {
            return EqualIgnoringAsciiCase(v.sku, old.sku) && EqualIgnoringAsciiCase(v.language, old.language);
        };
        const auto found = std::find_if(newVersions.begin(), newVersions.end(), same);
        const std::string what = old.sku + "_" + old.language;
        if (found == newVersions.end()) {
            problem = newRoot + " has no " + what + "_<version>.SkuDef file: the launcher would stay at " +
                      old.version + " and fetch this update again after every check";
            return false;
        }
        // Equal versions are refused as well.
        if (!SkuVersionLess(Widen(old.version), Widen(found->version))) {
            problem = "the version of " + newRoot + " (" + found->version + ", from its newest " + what +
                      "_<version>.SkuDef file) is not higher than that of " + oldRoot + " (" + old.version +
                      "): the launcher would stay at " + old.version +
                      " and fetch this update again after every check (versions compare as text: 1.10 is below 1.9)";
            return false;
        }
        updates.push_back({old.sku, old.language, old.version, found->version});
    }
    return true;
}

const PlannedUpdate* FindPlannedUpdate(const std::vector<PlannedUpdate>& updates, const std::string& name,
                                       bool manifest) {
    for (const PlannedUpdate& update : updates)
        if (EqualIgnoringAsciiCase(manifest ? update.ManifestName() : update.ListName(), name)) return &update;
    return nullptr;
}

std::string ListNames(const std::vector<PlannedUpdate>& updates) {
    std::string names;
    // Two updates give, for example, "A_en_1.0, A_de_1.0".
    for (const PlannedUpdate& update : updates) names += (names.empty() ? "" : ", ") + update.ListName();
    return names;
}
