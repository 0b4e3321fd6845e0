/*
 * Reads and writes the text form of a version manifest. The first line is the base location, then
 * ";@name value" claims, then one "file|path|size|sha256|whole" line per file, and finally a
 * closing "*" line. ParseManifestText checks every file line and refuses duplicate paths
 * regardless of case. ManifestText writes the same form back with CRLF line ends. The table
 * kManifestClaims drives reading, writing, logging and checking the sku, language and version
 * claims through the ClaimTable helpers.
 */
#include "launcher/update/repair/VersionManifest.h"

#include "base/AsciiCase.h"

#include <set>

#include "launcher/update/list/ClaimTable.h"
#include "launcher/update/list/PatchListText.h"
#include "patchkit/PatchFormat.h"

namespace {

const char kFileKeyword[] = "file";
// A "-" in the whole field means no whole copy is published; it is read as an empty name and
// written back as "-".
const char kNoWhole[] = "-";
constexpr char kLineEnd[] = "\r\n";
constexpr size_t kMaxWholeName = 200;
// A file of a version is far below this; the size field has at most 15 digits.
constexpr uint64_t kMaxFileSize = uint64_t(1) << 44;

// Lowers ASCII letters only; used for case-blind claim and path comparison and for manifest file
// names.
std::string Lower(std::string text) {
    return AsciiLowered(std::move(text));
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return Lower(a) == Lower(b);
}

// Keeps empty fields: "a||b" gives three fields, and a line with no bar gives one field.
std::vector<std::string> SplitAtBars(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
        fields.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// 1 to 15 decimal digits, nothing else.
bool ReadSize(const std::string& text, uint64_t& size) {
    // Fifteen digits stay below 10^15, so size * 10 cannot overflow before the limit check;
    // "17592186044416" (2^44) passes, and one more is refused.
    if (text.empty() || text.size() > 15) return false;
    size = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        size = size * 10 + uint64_t(c - '0');
    }
    return size <= kMaxFileSize;
}

// Strips blanks and tabs at both ends: "  ab \t" gives "ab", and an all-blank string gives "".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// What a manifest's claims must name: the installed version it is to stand for.
struct InstalledFacts {
    // These are references: the facts are built inside ManifestClaimProblem and live only for its
    // one ClaimsProblem call.
    const std::string& sku;
    const std::string& language;
    const std::string& version;
};

using ManifestClaimRule = ClaimRule<VersionManifest, InstalledFacts>;

// The manifest's claims, in the order they are written; each must name the installed version. A
// publisher always writes all three.
constexpr ManifestClaimRule kManifestClaims[] = {
    {"sku", [](VersionManifest& m, const std::string& v) { m.sku = v; },
     [](const VersionManifest& m) { return std::vector<std::string>{m.sku}; },
     [](const VersionManifest& m, const InstalledFacts& f) -> std::string {
         // Claims are compared without ASCII case, so a manifest saying "EN" matches an installed
         // "en".
         return SameNoCase(m.sku, f.sku) ? "" : "the manifest is for another product";
     },
     [](const VersionManifest& m) { return QuotedClaim("sku", m.sku); }},
    {"language", [](VersionManifest& m, const std::string& v) { m.language = v; },
     [](const VersionManifest& m) { return std::vector<std::string>{m.language}; },
     [](const VersionManifest& m, const InstalledFacts& f) -> std::string {
         return SameNoCase(m.language, f.language) ? "" : "the manifest is for another language";
     },
     [](const VersionManifest& m) { return QuotedClaim("language", m.language); }},
    {"version", [](VersionManifest& m, const std::string& v) { m.version = v; },
     [](const VersionManifest& m) { return std::vector<std::string>{m.version}; },
     [](const VersionManifest& m, const InstalledFacts& f) -> std::string {
         return SameNoCase(m.version, f.version) ? "" : "the manifest is for another version";
     },
     [](const VersionManifest& m) { return QuotedClaim("version", m.version); }},
};

// ";@name value": the claims of the table; others are comments. Unlike the patch list's, a claim here
// needs a blank and a value after its name.
void ReadManifestClaim(const std::string& comment, VersionManifest& manifest) {
    const std::string text = Trimmed(comment);
    // After trimming, a comment that does not start with '@' is an ordinary comment and is
    // ignored.
    if (text.empty() || text[0] != '@') return;
    const size_t blank = text.find_first_of(" \t");
    // A bare "@sku" with no blank and value is silently ignored, not an error.
    if (blank == std::string::npos) return;
    // Example: ";@version 1.2 " arrives as "@version 1.2 ", which gives the name "version" and the
    // value "1.2".
    ReadClaim(kManifestClaims, text.substr(1, blank - 1), Trimmed(text.substr(blank)), manifest);
}

bool ReadFileLine(const std::string& line, ManifestFile& file, std::string& problem) {
    const std::vector<std::string> fields = SplitAtBars(line);
    // Exactly five fields are needed; a leading blank before "file" or a stray '|' in a field
    // makes the line unreadable.
    if (fields.size() != 5 || fields[0] != kFileKeyword) {
        problem = "not a file line";
        return false;
    }
    file.path = fields[1];
    if (!IsSafePatchPath(file.path)) {
        problem = "path not allowed";
        return false;
    }
    if (!ReadSize(fields[2], file.size)) {
        problem = "size not readable";
        return false;
    }
    file.sha256 = ReadSha256Claim(fields[3]);
    // The field is accepted only when ReadSha256Claim returns it non-empty and unchanged.
    if (file.sha256.empty() || file.sha256 != fields[3]) {
        problem = "SHA-256 not 64 lower-case hexadecimal digits";
        return false;
    }
    // Only a name other than "-" is checked by IsSafeWholeName.
    file.whole = fields[4] == kNoWhole ? std::string() : fields[4];
    if (fields[4] != kNoWhole && !IsSafeWholeName(file.whole)) {
        problem = "whole-file name not allowed";
        return false;
    }
    return true;
}

}  // namespace

bool IsSafeWholeName(const std::string& name) {
    if (name.empty() || name.size() > kMaxWholeName) return false;
    size_t start = 0;
    // Each part between slashes must be non-empty, not "." or "..", and made only of letters,
    // digits, '.', '_' and '-'. "dir/file-1.bin" passes, while "../x", "a//b" and "a/" fail. The
    // loop ends once start passes the end.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        const std::string part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                               c == '_' || c == '-';
            if (!plain) return false;
        }
        start = slash + 1;
    }
    return true;
}

bool ParseManifestText(const uint8_t* data, size_t size, VersionManifest& manifest, std::string& problem) {
    // The manifest is reset first, so no file or claim of an earlier manifest remains.
    manifest = VersionManifest{};
    if (size > kMaxManifestBytes) {
        problem = "manifest too large";
        return false;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::set<std::string> paths;
    size_t at = 0;
    for (size_t number = 1; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Both LF and CRLF line ends are accepted.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = "line " + std::to_string(number) + ": ";
        if (number == 1) {
            // The first line must be the base location; an empty line or one starting with '<' or
            // ';', or a "*", is refused.
            if (line.empty() || line[0] == '<' || line[0] == ';' || line == "*") {
                problem = where + "no base location";
                return false;
            }
            manifest.baseUrl = line;
            continue;
        }
        // Parsing stops at the first "*" line, and anything after it is never read.
        if (line == "*") return true;
        // Whitespace-only lines are skipped, but a file line with leading blanks fails the keyword
        // check.
        if (Trimmed(line).empty()) continue;
        if (line[0] == ';') {
            ReadManifestClaim(line.substr(1), manifest);
            continue;
        }
        ManifestFile file;
        if (!ReadFileLine(line, file, problem)) {
            problem = where + problem;
            return false;
        }
        // Paths are compared lowered, so "Data/A.bin" and "data/a.bin" count as the same path
        // listed twice.
        if (!paths.insert(Lower(file.path)).second) {
            problem = where + "path listed twice";
            return false;
        }
        manifest.files.push_back(std::move(file));
    }
    // Reached only when the text ends without "*": empty input has no base line, while a text with
    // a base line but no "*" gets the closing-line message.
    problem = manifest.baseUrl.empty() ? "empty manifest" : "no closing \"*\" line";
    return false;
}

std::string ManifestText(const VersionManifest& manifest) {
    std::string text = manifest.baseUrl + kLineEnd + WriteClaims(kManifestClaims, manifest, ";", kLineEnd);
    for (const ManifestFile& file : manifest.files) {
        text += std::string(kFileKeyword) + "|" + file.path + "|" + std::to_string(file.size) + "|" + file.sha256 +
                "|" + (file.whole.empty() ? std::string(kNoWhole) : file.whole) + kLineEnd;
    }
    return text + "*" + kLineEnd;
}

std::vector<std::string> ManifestClaimNames() {
    std::vector<std::string> names;
    for (const ManifestClaimRule& rule : kManifestClaims) names.push_back(rule.name);
    return names;
}

std::string ManifestClaimsLog(const VersionManifest& manifest) {
    return ClaimsLog(kManifestClaims, manifest);
}

std::string ManifestFileName(const std::string& sku, const std::string& language, const std::string& version) {
    // The whole name is lowered: "SKU", "EN", "1.0" gives "sku_en_1.0.manifest".
    return Lower(sku + "_" + language + "_" + version + ".manifest");
}

std::string ManifestClaimProblem(const VersionManifest& manifest, const std::string& sku, const std::string& language,
                                 const std::string& version) {
    // An empty result means every claim matches the installed version; ManifestSource accepts the
    // manifest only then.
    return ClaimsProblem(kManifestClaims, manifest, InstalledFacts{sku, language, version});
}
