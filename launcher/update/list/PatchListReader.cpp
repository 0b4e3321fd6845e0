// Reading the patch list from an update server or a local folder.
#include <windows.h>

#include "launcher/launch/SkuFiles.h"
#include "launcher/config/TextConversion.h"
#include "launcher/app/LauncherApp.h"
#include "launcher/text/ProductSettings.h"
#include "launcher/update/list/PatchListReader.h"
#include "launcher/update/fetch/PatchFetcher.h"
#include "launcher/update/list/PatchListText.h"
#include "launcher/update/progress/PatchProgressDialog.h"
#include "launcher/update/list/PublisherKey.h"
#include "launcher/update/fetch/UpdateLocation.h"
#include "launcher/update/list/UpdateSequence.h"
#include "patchkit/Sha256.h"

namespace {

// A list has at most 1001 lines; a source far bigger than any real list is refused before it fills memory.
constexpr size_t kMaxListBytes = 4 * 1024 * 1024;

// Diagnostics of the reading go to the debugger's log only; the user sees the caller's message.
void PatchTrace(const std::string& text) {
    OutputDebugStringA(("patchinfo: " + text + "\n").c_str());
}

// The list's request location: URLs to HTTP servers carry the tick so no cache answers them.
std::string Requested(const std::string& location, bool url, DWORD tick) {
    return url ? WithRequestSuffix(location, tick) : location;
}

// The detached signature beside the list, checked against the list's bytes.
bool ListSignatureValid(PublisherKey& key, PatchFetcher& fetcher, const std::string& location, bool url, DWORD tick,
                        const std::vector<uint8_t>& listBytes) {
    std::vector<uint8_t> signature;
    const std::string sigLocation = Requested(location + kSignatureSuffix, url, tick);
    if (FetchAll(fetcher, sigLocation, kMaxSignatureBytes, signature) != FetchResult::Fetched) return false;
    return key.VerifyBytes(listBytes.data(), listBytes.size(), signature);
}

}  // namespace

PatchListResult ParsePatchList(PatchList& list, const std::string& location, const PatchListRequest& request) {
    PublisherKey key;
    key.LoadInstalled();

    PatchFetcher fetcher(kPatchListRequest);
    if (fetcher.Failed()) return ConnectionFailed;  // no internet session

    const bool url = IsUrlLocation(location);
    const DWORD tick = GetTickCount();
    std::vector<uint8_t> bytes;
    switch (FetchAll(fetcher, Requested(location, url, tick), kMaxListBytes, bytes)) {
    case FetchResult::Fetched: break;
    case FetchResult::OpenFailed:
        // A local file that is not there, or a server that answered "no such file", means no list; a
        // server that could not be reached is a failed connection.
        return !url || fetcher.ServerRefused() ? NoPatchList : ConnectionFailed;
    case FetchResult::ReadFailed: return ConnectionFailed;
    case FetchResult::TooLarge: PatchTrace("Patch list too large"); return BadPatchList;
    }

    const PatchListResult result = ParsePatchListText(list, bytes.data(), bytes.size(), PatchTrace);
    list.digest = Sha256Hex(bytes.data(), bytes.size());
    if (result != PatchesAvailable || !key.Present()) return result;
    if (!ListSignatureValid(key, fetcher, location, url, tick, bytes)) {
        PatchTrace("Patch list signature missing or invalid");
        list = PatchList{};  // nothing of an unverified list is left for anyone to use
        return BadPatchList;
    }
    // A genuine list can still be the wrong one: made for another product, language or version, replayed
    // after the publisher replaced it, or kept from the player past its end date.
    const std::string problem = SignedListProblem(list, request, StoredUpdateSequence(), TodayUtc());
    if (!problem.empty()) {
        PatchTrace("Signed patch list refused: " + problem);
        list = PatchList{};
        return BadPatchList;
    }
    list.verified = true;
    return result;
}

PatchListResult QueryPatchList(PatchList& list) {
    ConnectingDialog connecting;

    ProductSettings& settings = TheProductSettings();
    const std::wstring language = settings.GetLanguage();
    const PatchListRequest request{ToNarrow(settings.GetSku()), ToNarrow(language),
                                   ToNarrow(FindHighestSkuVersion(L"1.0", language.c_str()))};
    const std::string location =
        PatchListLocation(TheApp().GetUpdateBaseUrl(), request.sku, request.language, request.version);
    return ParsePatchList(list, location, request);
}
