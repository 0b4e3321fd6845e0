#pragma once
// patchpublish --check: what a launcher at the old version would get from a published update folder,
// done on a copy of the old tree with our own patch engine, compared with the new tree. Build machine only.
#include <string>
#include <vector>

struct UpdateCheckOptions {
    std::string oldDir;
    std::string newDir;
    std::string outDir;
    // Instead of outDir: the live base players' launchers have (BaseURL), whose files are fetched from where
    // launchers request them into a temporary folder laid out as outDir, and checked the same way.
    std::string baseUrl;
    // The key that signed the update (its public half is used) or the public key the launcher installs
    // (DER or PEM); neither for an unsigned update.
    std::string privateKey;
    std::string publicKey;
};

// Checks every list in outDir that a launcher at the old tree's versions requests: its signature and
// claims when signed (a signed update needs a key to check it), each patch file's size, hashes and
// signature, then applies the patches to a copy of the old tree and compares the result with the new
// tree, file by file and folder by folder. `report` gets a line for each list checked; false with the
// reason (naming the file, or with baseUrl its URL) at the first problem.
bool CheckPublishedUpdate(const UpdateCheckOptions& options, std::vector<std::string>& report, std::string& problem);
