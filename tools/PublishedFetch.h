#pragma once
// patchpublish --check-url: what launchers request from a live base, fetched from exactly where they request
// it into a folder laid out as patchpublish writes its output folder, so that the one check of a published
// folder (UpdateCheck) checks the server's copy. Build machine only.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/UpdatePlan.h"

struct PublishedFetch {
    // BaseURL as the players' launchers have it.
    std::string base;
    // The folder the files go to, below the check's own temporary folder; nothing is written elsewhere.
    std::filesystem::path into;
    // A file of the temporary folder for the range request.
    std::filesystem::path probe;
    // The public key (PEM) when the check has one: a list whose signature does not verify is kept for the
    // check to refuse, but nothing it names is fetched.
    std::string publicKeyPem;
};

// A patch file the list also names at one of its mirrors.
struct MirroredFile {
    std::string mirror;   // as the list names it, "/" appended
    std::string primary;  // the file's URL at the list's base
    std::string name;
    uint64_t size = 0;
};

struct FetchedFiles {
    // Each file written, by its name in the folder, with the URL it came from (for messages).
    std::map<std::string, std::string> origins;
    // A line for each list not published and the range request's outcome; warnings start with "WARNING".
    std::vector<std::string> report;
    // What the mirrors must serve as well, compared once the files from the base have checked out.
    std::vector<MirroredFile> mirrored;
};

// Fetches the list each update's launcher requests with its signature, the patch files the list names with
// theirs, and the manifests of the versions with their signatures and whole copies. False with the URL, what
// the server answered and what to do, when a file cannot be fetched or no list is published at all; a list
// or manifest that is simply not published is left out, as in a folder.
bool FetchPublished(const PublishedFetch& request, const std::vector<PlannedUpdate>& updates,
                    const std::vector<TreeVersion>& versions, FetchedFiles& fetched, std::string& problem);

// Whether each mirror serves the patch files and their signatures byte for byte as fetched from the base:
// a launcher whose base fails takes them from there. False with the URL and what to do at the first that
// does not.
bool SameOnMirrors(const PublishedFetch& request, const FetchedFiles& fetched, std::string& problem);
