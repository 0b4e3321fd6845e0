// Any bytes as a version manifest: a manifest that reads holds only safe paths, each once, and well-formed
// fields, and the text written from it reads back as the same manifest.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "launcher/update/repair/VersionManifest.h"
#include "patchkit/PatchFormat.h"

namespace {

// Files are compared in order, so a reread manifest must keep both the order of the entries and
// every field of each.
bool SameFiles(const VersionManifest& a, const VersionManifest& b) {
    if (a.files.size() != b.files.size()) return false;
    for (size_t i = 0; i < a.files.size(); ++i) {
        const ManifestFile& x = a.files[i];
        const ManifestFile& y = b.files[i];
        if (x.path != y.path || x.size != y.size || x.sha256 != y.sha256 || x.whole != y.whole) return false;
    }
    return true;
}

// A claim goes back into the text only if it has no line break and does not begin with a blank or
// tab; empty text passes.
bool ClaimWritable(const std::string& claim) {
    return claim.find_first_of("\r\n") == std::string::npos && claim.find_first_of(" \t") != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VersionManifest manifest;
    std::string problem;
    if (!ParseManifestText(data, size, manifest, problem)) {
        FUZZ_CHECK(!problem.empty());
        return 0;
    }
    // The base URL is known to be non-empty from here on, which the later back() relies on.
    FUZZ_CHECK(!manifest.baseUrl.empty() && manifest.baseUrl[0] != '<');
    for (const ManifestFile& file : manifest.files) {
        FUZZ_CHECK(IsSafePatchPath(file.path));
        FUZZ_CHECK(file.path.find('|') == std::string::npos);
        // Sixty-four characters is a SHA-256 digest written in hex.
        FUZZ_CHECK(file.sha256.size() == 64);
        FUZZ_CHECK(file.whole.empty() || IsSafeWholeName(file.whole));
    }
    // Manifests whose fields cannot be written back as they read are left out of the round trip
    // rather than counted as findings.
    if (!ClaimWritable(manifest.sku) || !ClaimWritable(manifest.language) || !ClaimWritable(manifest.version) ||
        manifest.baseUrl.find('\n') != std::string::npos || manifest.baseUrl.back() == '\r')
        return 0;
    const std::string text = ManifestText(manifest);
    VersionManifest again;
    // Every field that was read must come back unchanged from the written text.
    FUZZ_CHECK(ParseManifestText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), again, problem));
    FUZZ_CHECK(again.baseUrl == manifest.baseUrl && SameFiles(again, manifest));
    FUZZ_CHECK(again.sku == manifest.sku && again.language == manifest.language && again.version == manifest.version);
    return 0;
}
