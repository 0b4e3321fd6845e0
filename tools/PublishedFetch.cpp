#include "tools/PublishedFetch.h"

#include <algorithm>
#include <iterator>
#include <ctime>
#include <fstream>
#include <system_error>

#include "base/AsciiCase.h"
#include "launcher/update/fetch/Protocol.h"
#include "launcher/update/fetch/UpdateLocation.h"
#include "launcher/update/list/PatchListText.h"
#include "launcher/update/repair/VersionManifest.h"
#include "tools/OpenSsl.h"
#include "tools/UrlFetch.h"
#include "tools/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// The most a launcher reads of a list and of a signature; a manifest's bound is the launcher's own.
constexpr uint64_t kMaxListBytes = 4 * 1024 * 1024;
constexpr uint64_t kMaxSignatureBytes = 1024;
constexpr char kSignatureSuffix[] = ".sig";

// What to do about a file the server does not give, after what it answered.
const char kUploadFix[] = "upload it from the published folder (every file before the lists, the lists last)";
const char kReachFix[] =
    "check the base URL (scheme, host, port, folder), that the server runs and can be reached from here, and for "
    "https:// that its certificate is valid for the host name";

class Fetcher {
public:
    Fetcher(const PublishedFetch& request, FetchedFiles& fetched)
        : request_(request), fetched_(fetched), tick_(static_cast<uint32_t>(std::time(nullptr))) {}

    bool Lists(const std::vector<PlannedUpdate>& updates, std::string& problem);
    bool Manifests(const std::vector<TreeVersion>& versions, std::string& problem);

private:
    // A document (a list or a manifest) requested as the launcher requests it, with a suffix no cache has
    // seen; its signature beside it, requested the same way. False only for a problem; `there` tells
    // whether the document was published.
    bool Document(const std::string& location, const std::string& name, uint64_t maxBytes, bool& there,
                  std::string& why, std::string& problem);
    // A file the list or a manifest names, requested as it is; with its signature when `signature`.
    bool NamedFile(const std::string& location, const std::string& name, uint64_t size, const char* namedBy,
                   bool signature, std::string& problem);
    // The file at url as `name` in the folder, known by `location` (the URL without a request suffix).
    bool Keep(const std::string& url, const std::string& location, const std::string& name, uint64_t maxBytes,
              UrlReply& reply);
    bool VerifiesOrNoKey(const std::string& name) const;
    void ProbeRange(const std::string& location, const std::string& name, uint64_t size);

    const PublishedFetch& request_;
    FetchedFiles& fetched_;
    uint32_t tick_;
    bool rangeProbed_ = false;
};

// A server's own page where a signature should be: a signature is bytes without form, and one that begins
// like a web page is as good as impossible.
bool LooksLikePage(const fs::path& file) {
    std::string start(9, '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(start.data(), std::streamsize(start.size()));
    start.resize(size_t(in.gcount()));
    start = AsciiLowered(start);
    return start.rfind("<html", 0) == 0 || start.rfind("<!doctype", 0) == 0;
}

// The bytes of the file from offset on.
bool ReadFrom(const fs::path& file, uint64_t offset, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in.seekg(std::streamoff(offset))) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string FailedFetch(const std::string& url, const UrlReply& reply, const std::string& whatItIs) {
    const std::string answer = DescribeReply(url, reply);
    switch (reply.answer) {
    case UrlAnswer::NotThere:
        return url + ": " + answer + ", the server has no such file; " + whatItIs + ": " + kUploadFix;
    case UrlAnswer::Refused:
        return url + ": " + answer + ", the server refuses the file; " + whatItIs +
               ": let the server read it (its permissions, the server's configuration)";
    case UrlAnswer::TooLarge:
        return url + ": larger than " + whatItIs + " can be: the server gives another file under its name; " +
               kUploadFix;
    case UrlAnswer::Unreachable:
    case UrlAnswer::Fetched: break;
    }
    return url + ": " + answer + "; " + kReachFix;
}

bool Fetcher::Keep(const std::string& url, const std::string& location, const std::string& name, uint64_t maxBytes,
                   UrlReply& reply) {
    const fs::path file = request_.into / name;
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    reply = FetchUrl(url, maxBytes, file);
    if (reply.answer == UrlAnswer::Fetched && name.ends_with(kSignatureSuffix) && LooksLikePage(file)) {
        fs::remove(file, ignored);
        reply.answer = UrlAnswer::NotThere;  // as the server's page for a signature it does not have
    }
    if (reply.answer != UrlAnswer::Fetched) return false;
    fetched_.origins[name] = location;
    return true;
}

bool Fetcher::VerifiesOrNoKey(const std::string& name) const {
    if (request_.publicKeyPem.empty()) return true;
    const fs::path file = request_.into / name;
    const fs::path signature = request_.into / (name + kSignatureSuffix);
    std::error_code error;
    return fs::exists(signature, error) && VerifyFile(request_.publicKeyPem, file.string(), signature.string());
}

bool Fetcher::Document(const std::string& location, const std::string& name, uint64_t maxBytes, bool& there,
                       std::string& why, std::string& problem) {
    there = false;
    const std::string url = WithRequestSuffix(location, tick_);
    UrlReply reply;
    if (!Keep(url, location, name, maxBytes, reply)) {
        if (reply.answer != UrlAnswer::NotThere) {
            problem = FailedFetch(url, reply, "the file " + name);
            return false;
        }
        why = url + ": " + DescribeReply(url, reply) + ", the server has no such file";
        return true;
    }
    std::string bytes;
    ReadWholeFile(request_.into / name, bytes);
    // No document of ours starts with "<": this is the server's own page for a file it does not have (or
    // for a base that is not the update's), which a launcher takes as no document.
    if (bytes.empty() || bytes[0] == '<') {
        std::error_code ignored;
        fs::remove(request_.into / name, ignored);
        fetched_.origins.erase(name);
        why = url + ": " + DescribeReply(url, reply) + " with " + (bytes.empty() ? "nothing" : "an HTML page") +
              " where " + name + " should be: the server answers a missing file with a page of its own";
        return true;
    }
    there = true;
    const std::string signatureUrl = WithRequestSuffix(location + kSignatureSuffix, tick_);
    if (!Keep(signatureUrl, location + kSignatureSuffix, name + kSignatureSuffix, kMaxSignatureBytes, reply) &&
        reply.answer != UrlAnswer::NotThere) {
        problem = FailedFetch(signatureUrl, reply, "the signature of " + name);
        return false;
    }
    return true;
}

bool Fetcher::NamedFile(const std::string& location, const std::string& name, uint64_t size, const char* namedBy,
                        bool signature, std::string& problem) {
    const auto known = fetched_.origins.find(name);
    if (known != fetched_.origins.end()) {
        if (known->second == location) return true;  // the same whole copy, named twice
        problem = location + ": " + namedBy + " names " + name + ", the name of another published file (" +
                  known->second + "); publish it again with patchpublish";
        return false;
    }
    if (!IsSafeWholeName(name)) {
        problem = location + ": " + namedBy + " names the file \"" + name +
                  "\", which no published folder holds (letters, digits, \".\", \"_\", \"-\" and \"/\" only); "
                  "publish it again with patchpublish";
        return false;
    }
    UrlReply reply;
    if (!Keep(location, location, name, size, reply)) {
        problem = FailedFetch(location, reply, std::string(namedBy) + " names it");
        return false;
    }
    if (!signature) return true;
    const std::string signatureUrl = location + kSignatureSuffix;
    if (!Keep(signatureUrl, signatureUrl, name + kSignatureSuffix, kMaxSignatureBytes, reply) &&
        reply.answer != UrlAnswer::NotThere) {
        problem = FailedFetch(signatureUrl, reply, "the signature of " + name);
        return false;
    }
    return true;
}

// A launcher continues a cut download from where it stopped only through a server that answers "Range"
// with 206 and the bytes from there on; any other server makes it start the file over.
void Fetcher::ProbeRange(const std::string& location, const std::string& name, uint64_t size) {
    if (rangeProbed_ || size < 2) return;
    rangeProbed_ = true;
    const uint64_t from = size / 2;
    const UrlReply reply = FetchUrl(location, size - from, request_.probe, from);
    std::string tail, part;
    std::error_code ignored;
    const bool read = fs::file_size(request_.into / name, ignored) == size &&
                      ReadFrom(request_.into / name, from, tail) && ReadWholeFile(request_.probe, part);
    fs::remove(request_.probe, ignored);
    const bool ftp = ProtocolOf(location) == Protocol::Ftp;
    const std::string asked = " to a request for the bytes from " + std::to_string(from) + " on";
    if (reply.answer == UrlAnswer::Fetched && (ftp || reply.status == 206) && read && tail == part) {
        fetched_.report.push_back(location + ": resumes cut downloads (" +
                                  (ftp ? std::string("REST") : std::string("HTTP 206")) + " with the right bytes" +
                                  asked + ")");
        return;
    }
    std::string answer = DescribeReply(location, reply);
    if (reply.status == 200)
        answer = "HTTP 200 and the whole file";
    else if (reply.answer == UrlAnswer::Fetched)
        answer += " with other bytes than the file's";
    fetched_.report.push_back("WARNING: " + location + ": answers " + answer + asked +
                              ": a launcher whose download is cut starts the file over; serve the files from a "
                              "server that answers Range requests (nginx, Apache, IIS, FTP servers and object "
                              "stores do; python3 -m http.server does not)");
}

bool Fetcher::Lists(const std::vector<PlannedUpdate>& updates, std::string& problem) {
    std::vector<std::string> missing;
    bool found = false;
    for (const PlannedUpdate& update : updates) {
        const std::string name = PatchListFileName(update.sku, update.language, update.fromVersion);
        const std::string location = PatchListLocation(request_.base, update.sku, update.language, update.fromVersion);
        bool there = false;
        std::string why;
        if (!Document(location, name, kMaxListBytes, there, why, problem)) return false;
        if (!there) {
            missing.push_back(why);
            continue;
        }
        found = true;
        std::string text;
        PatchList list;
        // A list that does not read, or whose signature does not verify, is left for the check to refuse
        // with its reasons; nothing it names is fetched.
        if (!ReadWholeFile(request_.into / name, text) ||
            ParsePatchListText(list, reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr) !=
                PatchesAvailable ||
            !VerifiesOrNoKey(name))
            continue;
        // The list's first line is where launchers fetch its files from, whatever base found the list.
        if (!IsUrlLocation(list.baseUrl)) {
            problem = location + ": its files lie at " + list.baseUrl +
                      ", not at a URL: a launcher that found the list on this server looks for them in that "
                      "folder; publish again with --base-url " +
                      request_.base;
            return false;
        }
        if (LocationInBase(list.baseUrl, "") != LocationInBase(request_.base, ""))
            fetched_.report.push_back(name + ": its files are fetched from " + list.baseUrl +
                                      ", as its first line says, not from " + request_.base);
        for (const PatchEntry& entry : list.entries) {
            if (entry.op != OpPatch) continue;  // the check refuses other entries, naming them
            const std::string fileLocation = list.baseUrl + entry.name;
            if (!NamedFile(fileLocation, entry.name, uint64_t(std::max(entry.size, 0)), "the list", true, problem))
                return false;
            ProbeRange(fileLocation, entry.name, uint64_t(std::max(entry.size, 0)));
            for (const std::string& mirror : list.claims.mirrors)
                fetched_.mirrored.push_back({mirror, fileLocation, entry.name, uint64_t(std::max(entry.size, 0))});
        }
    }
    if (!found) {
        problem = "no list a launcher of the old tree requests is published at " + request_.base + ":";
        for (const std::string& why : missing) problem += "\n  " + why;
        problem += "\n  upload the lists from the published folder, last, or check the base URL";
        return false;
    }
    for (const std::string& why : missing) fetched_.report.push_back("not published: " + why);
    return true;
}

bool Fetcher::Manifests(const std::vector<TreeVersion>& versions, std::string& problem) {
    for (const TreeVersion& version : versions) {
        const std::string name = ManifestFileName(version.sku, version.language, version.version);
        bool there = false;
        std::string why;
        if (!Document(LocationInBase(request_.base, name), name, kMaxManifestBytes, there, why, problem)) return false;
        if (!there) continue;  // a manifest is published only for the versions that repair from it
        std::string text, unread;
        VersionManifest manifest;
        if (!ReadWholeFile(request_.into / name, text) ||
            !ParseManifestText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), manifest, unread) ||
            !VerifiesOrNoKey(name) || !IsUrlLocation(manifest.baseUrl))
            continue;  // the check refuses it with its reasons
        for (const ManifestFile& file : manifest.files) {
            if (file.whole.empty()) continue;
            if (!NamedFile(LocationInBase(manifest.baseUrl, file.whole), file.whole, file.size, "the manifest", false,
                           problem))
                return false;
        }
    }
    return true;
}

// A launcher turns to the list's mirrors when its base fails, and takes from a mirror what the base would
// have given: the same file and the same signature, byte for byte.
bool SameOnMirror(const PublishedFetch& request, const MirroredFile& file, std::string& problem) {
    const std::string& mirror = file.mirror;
    if (!IsUrlLocation(mirror)) {
        problem = file.primary + ": the list names " + mirror + " as a mirror, which is not a URL";
        return false;
    }
    for (const std::string& suffix : {std::string(), std::string(kSignatureSuffix)}) {
        std::string published, copy;
        if (!ReadWholeFile(request.into / (file.name + suffix), published)) continue;  // not signed: checked later
        const std::string location = mirror + file.name + suffix;
        const UrlReply reply = FetchUrl(location, suffix.empty() ? file.size : kMaxSignatureBytes, request.probe);
        const bool same = reply.answer == UrlAnswer::Fetched && ReadWholeFile(request.probe, copy) && copy == published;
        std::error_code ignored;
        fs::remove(request.probe, ignored);
        if (reply.answer != UrlAnswer::Fetched) {
            problem = FailedFetch(location, reply, "the list names it and " + mirror + " as a mirror of its base");
            return false;
        }
        if (!same) {
            problem = location + ": not the file at " + file.primary + suffix +
                      ", though the list names the mirror: upload the same files to every mirror";
            return false;
        }
    }
    return true;
}

}  // namespace

bool FetchPublished(const PublishedFetch& request, const std::vector<PlannedUpdate>& updates,
                    const std::vector<TreeVersion>& versions, FetchedFiles& fetched, std::string& problem) {
    std::error_code error;
    fs::create_directories(request.into, error);
    if (error) {
        problem = "cannot make " + request.into.string() + ": " + error.message();
        return false;
    }
    Fetcher fetcher(request, fetched);
    return fetcher.Lists(updates, problem) && fetcher.Manifests(versions, problem);
}

bool SameOnMirrors(const PublishedFetch& request, const FetchedFiles& fetched, std::string& problem) {
    for (const MirroredFile& file : fetched.mirrored)
        if (!SameOnMirror(request, file, problem)) return false;
    return true;
}
