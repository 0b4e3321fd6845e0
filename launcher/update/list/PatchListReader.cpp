// Reading the patch list from an update server or a local folder.
#include <windows.h>

#include "launcher/update/list/PatchListReader.h"
#include "launcher/update/fetch/PatchFetcher.h"
#include "launcher/update/list/PatchListText.h"
#include "launcher/update/progress/PatchProgressDialog.h"
#include "launcher/update/trust/PublisherKey.h"
#include "launcher/update/trust/SignedDocument.h"
#include "launcher/update/fetch/UpdateLocation.h"
#include "launcher/update/progress/UpdateLog.h"
#include "launcher/update/trust/UpdateSequence.h"
#include "patchkit/Sha256.h"

namespace {

// A list has at most 1001 lines; a source far bigger than any real list is refused before it fills memory.
constexpr size_t kMaxListBytes = 4 * 1024 * 1024;

// Diagnostics of the reading go to the debugger's log and the update's diagnostic log; the user sees the
// caller's message.
void PatchTrace(const std::string& text) {
    OutputDebugStringA(("patchinfo: " + text + "\n").c_str());
    LogUpdate("patch list: " + text);
}

const char* KeyState(const PublisherKey& key) {
    if (!key.Present()) return "none (unsigned updates are taken)";
    return key.NotPublicKey() ? "publisher.key is not a public key" : "publisher.key installed";
}

// What the list says it is, for the diagnostic log.
void LogClaims(const PatchList& list) {
    LogUpdate("patch list: base " + list.baseUrl + ", " + std::to_string(list.Count()) +
              " entries, claims: " + PatchListClaimsLog(list.claims) + ", SHA-256 " + list.digest);
    for (const PatchEntry& entry : list.entries) {
        const std::string claims = PatchEntryClaimsLog(entry);
        LogUpdate("patch list: entry op " + std::to_string(entry.op) + " '" + entry.name + "' size " +
                  std::to_string(entry.size) + (entry.target.empty() ? "" : " target '" + entry.target + "'") +
                  (claims.empty() ? "" : " " + claims));
    }
}

PatchListResult Logged(PatchListResult result, const char* why) {
    LogUpdate(std::string("patch list: result ") + std::to_string(result) + " (" + why + ")");
    return result;
}

}  // namespace

PatchListResult ParsePatchList(const UpdateContext& context, PatchList& list, const std::string& location) {
    PublisherKey& key = *context.key;
    const InstalledProduct& request = context.product;
    LogUpdate("patch list: reading " + location + " for " + DescribeProduct(request) + "; key: " + KeyState(key));
    if (key.NotPublicKey()) return Logged(PublisherKeyNotUsable, "the key file holds no usable public key");

    PatchFetcher fetcher(kPatchListRequest);
    if (fetcher.Failed()) return Logged(ConnectionFailed, "no internet session");

    const DWORD tick = GetTickCount();
    std::vector<uint8_t> bytes;
    switch (FetchDocument(fetcher, location, tick, kMaxListBytes, bytes)) {
    case DocumentFetch::Fetched: break;
    case DocumentFetch::NotThere: return Logged(NoPatchList, "the base has no such list");
    case DocumentFetch::ErrorPage:
        LogUpdate("patch list: the server answered with a page of its own (HTTP " +
                  std::to_string(fetcher.OpenedHttpStatus()) + "), not a list");
        return Logged(NoPatchList, "an error page is no list");
    case DocumentFetch::Unreachable: return Logged(ConnectionFailed, "the base could not be reached");
    case DocumentFetch::TooLarge: PatchTrace("Patch list too large"); return BadPatchList;
    }

    const PatchListResult result = ParsePatchListText(list, bytes.data(), bytes.size(), PatchTrace);
    list.digest = Sha256Hex(bytes.data(), bytes.size());
    LogClaims(list);
    if (result != PatchesAvailable || !key.Present()) return Logged(result, "read without signature checks");
    const DocumentSignature signature = CheckDocumentSignature(fetcher, key, location, tick, bytes);
    if (signature != DocumentSignature::Holds) {
        const bool missing = signature == DocumentSignature::Missing;
        PatchTrace(missing ? "Patch list signature missing" : "Patch list signature invalid");
        list = PatchList{};  // nothing of an unverified list is left for anyone to use
        list.refusal = missing ? ListRefusal::SignatureMissing : ListRefusal::SignatureWrong;
        return RefusedPatchList;
    }
    LogUpdate("patch list: signature valid");
    // A genuine list can still be the wrong one: made for another product, language or version, replayed
    // after the publisher replaced it, or kept from the player past its end date.
    ListRefusal refusal = ListRefusal::None;
    const std::string problem = SignedListProblem(list, request, StoredUpdateSequence(), TodayUtc(), &refusal);
    if (!problem.empty()) {
        PatchTrace("Signed patch list refused: " + problem);
        list = PatchList{};
        list.refusal = refusal;
        return RefusedPatchList;
    }
    list.verified = true;
    return Logged(result, "signature and claims hold");
}

PatchListResult QueryPatchList(const UpdateContext& context, PatchList& list) {
    ConnectingDialog connecting(*context.texts);
    LogUpdate("update check: base " + context.base);
    const InstalledProduct& product = context.product;
    return ParsePatchList(context, list,
                          PatchListLocation(context.base, product.sku, product.language, product.version));
}
