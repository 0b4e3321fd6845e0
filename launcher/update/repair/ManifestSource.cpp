#include "launcher/update/repair/ManifestSource.h"

#include <windows.h>

#include <vector>

#include "launcher/update/fetch/PatchFetcher.h"
#include "launcher/update/trust/PublisherKey.h"
#include "launcher/update/fetch/UpdateLocation.h"
#include "launcher/update/progress/UpdateLog.h"

namespace {

void ManifestTrace(const std::string& text) {
    OutputDebugStringA(("manifest: " + text + "\n").c_str());
    LogUpdate("manifest: " + text);
}

std::string Requested(const std::string& location, DWORD tick) {
    return IsUrlLocation(location) ? WithRequestSuffix(location, tick) : location;
}

}  // namespace

ManifestFetch FetchVersionManifest(const UpdateContext& context, const InstalledProduct& installed,
                                   VersionManifest& manifest) {
    PublisherKey& key = *context.key;
    const std::string location =
        LocationInBase(context.base, ManifestFileName(installed.sku, installed.language, installed.version));
    const DWORD tick = GetTickCount();
    std::vector<uint8_t> bytes;
    {
        PatchFetcher fetcher(kPatchListRequest);
        if (fetcher.Failed()) return ManifestFetch::ConnectionFailed;
        switch (FetchAll(fetcher, Requested(location, tick), kMaxManifestBytes, bytes)) {
        case FetchResult::Fetched: break;
        case FetchResult::OpenFailed:
            return !IsUrlLocation(location) || fetcher.ServerRefused() ? ManifestFetch::NotPublished
                                                                       : ManifestFetch::ConnectionFailed;
        case FetchResult::ReadFailed: return ManifestFetch::ConnectionFailed;
        case FetchResult::TooLarge: ManifestTrace("too large"); return ManifestFetch::Refused;
        }
    }
    // A server's error page, as for the patch list: the base has no such file.
    if (bytes.empty() || bytes[0] == '<') return ManifestFetch::NotPublished;
    if (key.Present()) {
        PatchFetcher fetcher(kPatchListRequest);
        std::vector<uint8_t> signature;
        if (FetchAll(fetcher, Requested(location + kSignatureSuffix, tick), kMaxSignatureBytes, signature) !=
                FetchResult::Fetched ||
            !key.VerifyBytes(bytes.data(), bytes.size(), signature)) {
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

std::string WholeFileLocation(const VersionManifest& manifest, const ManifestFile& file) {
    return LocationInBase(manifest.baseUrl, file.whole);
}
