#pragma once
// Fetching what the publisher signs, by one rule for every document: the patch list and the version manifests
// whole, with the detached signature beside them ("<location>.sig"), and the signature alone of a patch
// file that the download fetched itself. What counts as "not there" and as a failed connection is decided
// here (a server's error page in place of a document) and in Protocol.h (what each protocol's answers
// say), nowhere else (Windows).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/update/fetch/PatchFetcher.h"
#include "launcher/update/trust/PublisherKey.h"

enum class DocumentFetch {
    Fetched,
    NotThere,     // no such document: a missing local file, a server saying it has none
    ErrorPage,    // a page of the server's own in its place (an error status, or HTML): no document either
    Unreachable,  // the base could not be reached, or the transfer broke off
    TooLarge,     // more than the most a document of its kind can hold
};
// The whole document at location into bytes, at most maxBytes. A URL to an HTTP server is requested with the
// tick's suffix (UncachedRequest), so that no cache on the way answers.
DocumentFetch FetchDocument(PatchFetcher& fetcher, const std::string& location, uint32_t tick, size_t maxBytes,
                            std::vector<uint8_t>& bytes);
enum class DocumentSignature {
    Holds,
    Missing,  // no signature beside the document, or it could not be fetched: the upload may not be complete
    Wrong,    // a signature that is not the key's for these bytes
};
// Whether the signature beside location, requested as the document was, is the key's for bytes.
DocumentSignature CheckDocumentSignature(PatchFetcher& fetcher, PublisherKey& key, const std::string& location,
                                         uint32_t tick, const std::vector<uint8_t>& bytes);

enum class SignatureFetch { Fetched, NotThere, Failed };
// The signature beside a file fetched otherwise, requested as it is.
SignatureFetch FetchSignature(PatchFetcher& fetcher, const std::string& location, std::vector<uint8_t>& signature);
