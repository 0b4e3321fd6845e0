#pragma once
// What one update of an installation tree is, read from the trees the way the launcher reads an
// installation: its version is the greatest version among the names of the "<SKU>_<language>_<version>.SkuDef"
// files in its top folder (for each SKU and language), and the list it requests is named by the SKU, the
// language and that version. Build machine only.
#include <string>
#include <vector>

// One SKU and language of a tree, with the version the launcher would take for it.
struct TreeVersion {
    std::string sku;
    std::string language;
    std::string version;
};

// The versions of the tree's top folder, one per SKU and language (compared without regard to ASCII case,
// as Windows finds file names), in name order. `start` is the version the launcher starts from: a tree
// whose files all name lower versions is taken as `start`. False with a reason when the folder cannot be
// listed.
bool ReadTreeVersions(const std::string& root, const std::string& start, std::vector<TreeVersion>& versions,
                      std::string& problem);

// One patch list to publish: the installed version it updates and the version it leaves.
struct PlannedUpdate {
    std::string sku;
    std::string language;
    std::string fromVersion;
    std::string toVersion;

    // "<SKU>_<language>_<from>": the list the launcher at fromVersion requests (in lower case).
    std::string ListName() const;
    // "<SKU>_<language>_<to>": the manifest of the version the update leaves.
    std::string ManifestName() const;
};

// The launcher asks for the list of the installed version starting from this one.
constexpr char kLowestListVersion[] = "1.0";

// One update for each SKU and language of the old tree. Refused, with the reason, when the old tree has
// no SkuDef file (no launcher could tell its version), or the new tree has none of that SKU and language
// whose version is higher (after applying the update, the launcher would still be at the old version and
// fetch the same update again).
bool PlanUpdates(const std::string& oldRoot, const std::string& newRoot, std::vector<PlannedUpdate>& updates,
                 std::string& problem);

// The planned update whose list or manifest is `name` (letters compared without regard to case); null when
// none is. `manifest` picks which name is compared.
const PlannedUpdate* FindPlannedUpdate(const std::vector<PlannedUpdate>& updates, const std::string& name,
                                       bool manifest);

// The list names of the updates, ", " between them, for messages.
std::string ListNames(const std::vector<PlannedUpdate>& updates);
