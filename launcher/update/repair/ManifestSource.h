#pragma once
// The manifest of the installed version from the update base (Windows): "<base>/<sku>_<language>_<version>
// .manifest", and with the publisher's key its signature beside it.
#include <string>

#include "launcher/update/repair/VersionManifest.h"

// The product, language and installed version the launcher asks the update service about.
struct InstalledVersion {
    std::string sku;
    std::string language;
    std::string version;
};
InstalledVersion CurrentInstalledVersion();

enum class ManifestFetch {
    Fetched,
    NotPublished,      // the base has no manifest for this version
    ConnectionFailed,  // the base could not be reached or the transfer broke off
    Refused,           // unreadable, unsigned or wrongly signed with the key installed, or for another version
};
ManifestFetch FetchVersionManifest(const InstalledVersion& installed, VersionManifest& manifest);

// Where a manifest's whole copy of a file is fetched from.
std::string WholeFileLocation(const VersionManifest& manifest, const ManifestFile& file);
