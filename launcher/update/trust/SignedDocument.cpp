#include "launcher/update/trust/SignedDocument.h"

DocumentFetch FetchDocument(PatchFetcher& fetcher, const std::string& location, uint32_t tick, size_t maxBytes,
                            std::vector<uint8_t>& bytes) {
    if (fetcher.Failed()) return DocumentFetch::Unreachable;
    switch (FetchAll(fetcher, UncachedRequest(location, tick), maxBytes, bytes)) {
    case FetchResult::Fetched: break;
    case FetchResult::OpenFailed:
        return SaysNoSuchFile(fetcher, location) ? DocumentFetch::NotThere : DocumentFetch::Unreachable;
    case FetchResult::ReadFailed: return DocumentFetch::Unreachable;
    case FetchResult::TooLarge: return DocumentFetch::TooLarge;
    }
    // A server answers a missing document with a page of its own: an error status, or HTML (no document of
    // ours starts with "<").
    if (!AnswerIsTheFile(fetcher) || (!bytes.empty() && bytes[0] == '<')) return DocumentFetch::ErrorPage;
    return DocumentFetch::Fetched;
}

DocumentSignature CheckDocumentSignature(PatchFetcher& fetcher, PublisherKey& key, const std::string& location,
                                         uint32_t tick, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> signature;
    if (FetchAll(fetcher, UncachedRequest(location + kSignatureSuffix, tick), kMaxSignatureBytes, signature) !=
        FetchResult::Fetched)
        return DocumentSignature::Missing;
    // A web server answers a missing signature with a page of its own, which is no signature at all.
    if (!AnswerIsTheFile(fetcher)) return DocumentSignature::Missing;
    return key.VerifyBytes(bytes.data(), bytes.size(), signature) ? DocumentSignature::Holds : DocumentSignature::Wrong;
}

SignatureFetch FetchSignature(PatchFetcher& fetcher, const std::string& location, std::vector<uint8_t>& signature) {
    const FetchResult fetched = FetchAll(fetcher, location + kSignatureSuffix, kMaxSignatureBytes, signature);
    if (fetched == FetchResult::OpenFailed && SaysNoSuchFile(fetcher, location)) return SignatureFetch::NotThere;
    if (AnswerSaysNoSuchFile(fetcher)) return SignatureFetch::NotThere;
    return fetched == FetchResult::Fetched ? SignatureFetch::Fetched : SignatureFetch::Failed;
}
