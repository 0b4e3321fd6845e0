/*
 * Fetches the manifest of an installed version from the update base. When a publisher key is
 * present, it checks the manifest's signature, then parses it and refuses a manifest whose claims
 * name another sku, language or version. Every outcome is mapped onto a ManifestFetch value.
 * Refusals are written to both the debugger output and the update log. After a failed parse or
 * claim check, the manifest is reset to empty so the caller never keeps a half-read or foreign
 * one.
 */
#include "launcher/update/repair/ManifestSource.h"

#include <windows.h>

#include <vector>

#include "launcher/update/fetch/PatchFetcher.h"
#include "launcher/update/trust/PublisherKey.h"
#include "launcher/update/trust/SignedDocument.h"
#include "launcher/update/fetch/UpdateLocation.h"
#include "launcher/update/progress/UpdateLog.h"

namespace {

void ManifestTrace(const std::string& text) {
    OutputDebugStringA(("manifest: " + text + "\n").c_str());
    LogUpdate("manifest: " + text);
}

}  // namespace

ManifestFetch FetchVersionManifest(const UpdateContext& context, const InstalledProduct& installed,
                                   VersionManifest& manifest) {
    PublisherKey& key = *context.key;
    const std::string location =
        LocationInBase(context.base, ManifestFileName(installed.sku, installed.language, installed.version));
    // One tick is taken here and passed to both the document fetch and the signature check.
    const DWORD tick = GetTickCount();
    std::vector<uint8_t> bytes;
    {
        // This fetcher lives only in this block; the signature check below makes its own.
        PatchFetcher fetcher(kPatchListRequest);
        switch (FetchDocument(fetcher, location, tick, kMaxManifestBytes, bytes)) {
        case DocumentFetch::Fetched: break;
        case DocumentFetch::NotThere: return ManifestFetch::NotPublished;
        case DocumentFetch::ErrorPage:
            ManifestTrace("the server answered with a page of its own (HTTP " +
                          std::to_string(fetcher.OpenedHttpStatus()) + "), not a manifest");
            return ManifestFetch::NotPublished;
        case DocumentFetch::Unreachable: return ManifestFetch::ConnectionFailed;
        case DocumentFetch::TooLarge: ManifestTrace("too large"); return ManifestFetch::Refused;
        }
    }
    // An empty body counts as an unpublished manifest, not a refused one.
    if (bytes.empty()) return ManifestFetch::NotPublished;
    // With no key present, the signature check is skipped and the parsed document is accepted
    // unsigned.
    if (key.Present()) {
        PatchFetcher fetcher(kPatchListRequest);
        if (CheckDocumentSignature(fetcher, key, location, tick, bytes) != DocumentSignature::Holds) {
            ManifestTrace("signature missing or invalid");
            return ManifestFetch::Refused;
        }
    }
    std::string problem;
    if (!ParseManifestText(bytes.data(), bytes.size(), manifest, problem)) {
        ManifestTrace(problem);
        manifest = VersionManifest{};
        return ManifestFetch::Refused;
    }
    // A genuine manifest of another version would "repair" the installation into that version.
    problem = ManifestClaimProblem(manifest, installed.sku, installed.language, installed.version);
    if (!problem.empty()) {
        ManifestTrace(problem);
        manifest = VersionManifest{};
        return ManifestFetch::Refused;
    }
    return ManifestFetch::Fetched;
}

// The whole copy's name is resolved against the manifest's own base line, not against the
// context's base.
std::string WholeFileLocation(const VersionManifest& manifest, const ManifestFile& file) {
    return LocationInBase(manifest.baseUrl, file.whole);
}
