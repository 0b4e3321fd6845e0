#pragma once
// The manifest of the installed version from the update base (Windows): "<base>/<sku>_<language>_<version>
// .manifest", and with the publisher's key its signature beside it.
#include <string>

#include "launcher/update/context/UpdateContext.h"
#include "launcher/update/repair/VersionManifest.h"

enum class ManifestFetch {
    Fetched,
    NotPublished,      // the base has no manifest for this version
    ConnectionFailed,  // the base could not be reached or the transfer broke off
    Refused,           // unreadable, unsigned or wrongly signed with the key installed, or for another version
};
// The manifest of the product's version (of the context's product, or another version of it) from the
// context's base, checked with the context's key.
ManifestFetch FetchVersionManifest(const UpdateContext& context, const InstalledProduct& installed,
                                   VersionManifest& manifest);

// Where a manifest's whole copy of a file is fetched from.
std::string WholeFileLocation(const VersionManifest& manifest, const ManifestFile& file);
