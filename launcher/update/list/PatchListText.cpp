#include "launcher/update/list/PatchListText.h"

#include "base/AsciiCase.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "launcher/update/fetch/Protocol.h"
#include "launcher/update/list/ClaimTable.h"

namespace {

constexpr std::array<const char*, 7> kKeywords = {"run",        "run_reboot", "patch",         "copy",
                                                  "local_copy", "patch_self", "local_copy_sku"};
constexpr size_t kMaxFields = 5;
// The reader takes LF with or without CR before it; the publisher's lists have CR LF.
constexpr char kLineEnd[] = "\r\n";

// Line 1 and each mirror as the publisher typed them: the reader appends a "/" to each, which the writer
// takes off again, so that what is read writes back as the same text.
std::string AsTyped(const std::string& location) {
    if (location.empty() || location.back() != '/') return location;
    return location.substr(0, location.size() - 1);
}

// Hands out the lines of the bytes one by one: a line ends at LF, and the CRs before it are not part of it.
class LineReader {
public:
    LineReader(const uint8_t* data, size_t size) : data_(reinterpret_cast<const char*>(data)), size_(size) {}

    bool Next(std::string& line) {
        if (position_ >= size_) return false;
        const char* start = data_ + position_;
        const void* end = std::memchr(start, '\n', size_ - position_);
        size_t length = end ? static_cast<const char*>(end) - start : size_ - position_;
        position_ += length + (end ? 1 : 0);
        while (length > 0 && start[length - 1] == '\r') --length;
        line.assign(start, length);
        return true;
    }

private:
    const char* data_;
    size_t size_;
    size_t position_ = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text, bool (*trimmed)(char)) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && trimmed(text[first])) ++first;
    while (last > first && trimmed(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Fields separated by runs of '|'; separators at the ends delimit nothing. At most five are kept.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t position = 0;
    while (fields.size() < kMaxFields) {
        position = line.find_first_not_of('|', position);
        if (position == std::string::npos) break;
        size_t end = line.find('|', position);
        if (end == std::string::npos) end = line.size();
        fields.push_back(Trim(line.substr(position, end - position), IsSpaceOrTab));
        position = end;
    }
    return fields;
}

bool EqualNoCase(const std::string& text, const char* keyword) {
    if (text.size() != std::strlen(keyword)) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (AsciiLower(text[i]) != keyword[i]) return false;
    return true;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Skips leading blanks and reads the sign; returns the position after them.
size_t ReadSign(const std::string& text, bool& negative) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    return i;
}

void Trace(PatchTraceFunction trace, const std::string& text) {
    if (trace) trace(text);
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return EqualIgnoringAsciiCase(a, b);
}

// What a signed list's claims must stand for.
struct SignedListFacts {
    const InstalledProduct& request;
    uint32_t storedSequence;  // that of the last update applied with the publisher's key
    uint32_t today;           // YYYYMMDD, UTC
};

using ListClaimRule = ClaimRule<PatchListClaims, SignedListFacts>;
using EntryClaimRule = ClaimRule<PatchEntry, SignedListFacts>;

std::vector<std::string> Values(const std::string& value) {
    return value.empty() ? std::vector<std::string>{} : std::vector<std::string>{value};
}

// A claim that must name what the installation is (a SKU, a language, the installed version).
std::string NamesRequest(const std::string& claimed, const std::string& requested, const char* problem) {
    return claimed.empty() || !SameNoCase(claimed, requested) ? problem : "";
}

std::string Date(uint32_t yyyymmdd) {
    char text[16];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u", static_cast<unsigned>(yyyymmdd / 10000),
                  static_cast<unsigned>(yyyymmdd / 100 % 100), static_cast<unsigned>(yyyymmdd % 100));
    return text;
}

// The claims of the whole list, in the order they are written (and, with the key, checked). A value that
// does not read counts as no claim; a later line of the same claim replaces an earlier one, except for the
// mirrors, which are collected in order.
constexpr ListClaimRule kListClaims[] = {
    {"sku", [](PatchListClaims& c, const std::string& v) { c.sku = v; },
     [](const PatchListClaims& c) { return Values(c.sku); },
     [](const PatchListClaims& c, const SignedListFacts& f) {
         return NamesRequest(c.sku, f.request.sku, "made for another SKU");
     },
     [](const PatchListClaims& c) { return QuotedClaim("sku", c.sku); }},
    {"language", [](PatchListClaims& c, const std::string& v) { c.language = v; },
     [](const PatchListClaims& c) { return Values(c.language); },
     [](const PatchListClaims& c, const SignedListFacts& f) {
         return NamesRequest(c.language, f.request.language, "made for another language");
     },
     [](const PatchListClaims& c) { return QuotedClaim("language", c.language); }},
    {"from", [](PatchListClaims& c, const std::string& v) { c.fromVersion = v; },
     [](const PatchListClaims& c) { return Values(c.fromVersion); },
     [](const PatchListClaims& c, const SignedListFacts& f) {
         return NamesRequest(c.fromVersion, f.request.version, "made for another installed version");
     },
     [](const PatchListClaims& c) { return QuotedClaim("from", c.fromVersion); }},
    {"sequence", [](PatchListClaims& c, const std::string& v) { c.hasSequence = ReadSequenceClaim(v, c.sequence); },
     [](const PatchListClaims& c) { return c.hasSequence ? Values(std::to_string(c.sequence)) : Values(""); },
     [](const PatchListClaims& c, const SignedListFacts& f) -> std::string {
         if (!c.hasSequence) return "no sequence number";
         return c.sequence < f.storedSequence ? "older than the last update applied" : "";
     },
     [](const PatchListClaims& c) {
         return "sequence " + (c.hasSequence ? std::to_string(c.sequence) : std::string("none"));
     }},
    {"expires", [](PatchListClaims& c, const std::string& v) { c.expires = ReadDateClaim(v); },
     [](const PatchListClaims& c) { return c.expires ? Values(Date(c.expires)) : Values(""); },
     [](const PatchListClaims& c, const SignedListFacts& f) -> std::string {
         if (c.expires == 0) return "no expiry date";
         return f.today >= c.expires ? "expired" : "";
     },
     [](const PatchListClaims& c) {
         return "expires " + (c.expires ? std::to_string(c.expires) : std::string("none"));
     }},
    // The version the list leaves: its manifest has the whole files a patch that cannot apply falls back on.
    {"to", [](PatchListClaims& c, const std::string& v) { c.toVersion = v; },
     [](const PatchListClaims& c) { return Values(c.toVersion); }, nullptr,
     [](const PatchListClaims& c) { return QuotedClaim("to", c.toVersion); }},
    // Read with "/" appended as line 1 is, and written without it.
    {"mirror",
     [](PatchListClaims& c, const std::string& v) {
         const std::string mirror = ReadMirrorClaim(v);
         if (!mirror.empty() && c.mirrors.size() < kMaxMirrors) c.mirrors.push_back(mirror);
     },
     [](const PatchListClaims& c) {
         std::vector<std::string> typed;
         for (const std::string& mirror : c.mirrors) typed.push_back(AsTyped(mirror));
         return typed;
     },
     nullptr,
     [](const PatchListClaims& c) { return std::to_string(c.mirrors.size()) + " mirrors"; }},
    // Shown to the player in the update's question; a line that does not read is left out.
    {"notes",
     [](PatchListClaims& c, const std::string& v) {
         ReleaseNoteLine line;
         if (c.notes.size() < kMaxNoteLines && ReadNotesClaim(v, line)) c.notes.push_back(line);
     },
     [](const PatchListClaims& c) {
         std::vector<std::string> written;
         for (const ReleaseNoteLine& line : c.notes)
             written.push_back(line.text.empty() ? line.language : line.language + " " + line.text);
         return written;
     },
     nullptr,
     [](const PatchListClaims& c) {
         return c.notes.empty() ? std::string() : std::to_string(c.notes.size()) + " note lines";
     }},
};

// The claims of one entry, written after its fields. The reader takes the whole comment after the fields
// as one claim, so an entry's line has room for one.
constexpr EntryClaimRule kEntryClaims[] = {
    {"sha256", [](PatchEntry& e, const std::string& v) { e.sha256 = ReadSha256Claim(v); },
     [](const PatchEntry& e) { return Values(e.sha256); },
     [](const PatchEntry& e, const SignedListFacts&) {
         return IsDownloaded(e.op) && e.sha256.empty() ? "an entry without its SHA-256: " + e.name : std::string();
     },
     [](const PatchEntry& e) { return e.sha256.empty() ? std::string() : "sha256 " + e.sha256; }},
};

// What kind of refusal the first failed claim makes: a claim that is there but does not fit differs from
// one that is missing.
ListRefusal RefusalOfClaim(const char* rule, const PatchListClaims& claims) {
    const std::string name = rule ? rule : "";
    if (name == "sku") return claims.sku.empty() ? ListRefusal::Incomplete : ListRefusal::OtherInstallation;
    if (name == "language") return claims.language.empty() ? ListRefusal::Incomplete : ListRefusal::OtherInstallation;
    if (name == "from") return claims.fromVersion.empty() ? ListRefusal::Incomplete : ListRefusal::OtherInstallation;
    if (name == "sequence" && claims.hasSequence) return ListRefusal::Older;
    if (name == "expires" && claims.expires != 0) return ListRefusal::Expired;
    return ListRefusal::Incomplete;
}

// A claim on a line of its own speaks for the whole list.
void ReadListClaim(const std::string& comment, PatchListClaims& claims) {
    std::string name;
    std::string value;
    if (SplitClaim(comment, name, value)) ReadClaim(kListClaims, name, value, claims);
}

// A claim after an entry's fields speaks for that entry.
void ReadEntryClaim(const std::string& comment, PatchEntry& entry) {
    std::string name;
    std::string value;
    if (SplitClaim(comment, name, value)) ReadClaim(kEntryClaims, name, value, entry);
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%x", static_cast<unsigned>(value));
    return text;
}

// The fields and claims of one entry. The hash is left out when it is 0 and no target follows it, as it
// reads back the same.
std::string EntryLine(const PatchEntry& entry) {
    std::string line = std::string(kKeywords[entry.op]) + "|" + entry.name + "|" + std::to_string(entry.size);
    if (entry.hash != 0 || !entry.target.empty()) line.append("|").append(Hex(entry.hash));
    if (!entry.target.empty()) line.append("|").append(entry.target);
    return line + WriteClaims(kEntryClaims, entry, " ;", "");
}

// One data line: the entry, or a diagnostic and false.
bool ParseDataLine(const std::string& line, PatchList& list, PatchTraceFunction trace) {
    std::vector<std::string> fields = SplitFields(line);
    if (fields.size() < 3) {
        Trace(trace, "Not enough fields in line: " + line);
        return false;
    }
    const int op = FindPatchOp(fields[0]);
    if (op < 0) {
        Trace(trace, "Unknown OP: " + fields[0]);
        return false;
    }
    PatchEntry entry;
    entry.op = static_cast<PatchOp>(op);
    entry.name = fields[1];
    entry.size = ReadSizeField(fields[2]);
    entry.hash = fields.size() > 3 ? ReadHashField(fields[3]) : 0;
    if (fields.size() > 4) entry.target = fields[4];
    list.entries.push_back(entry);
    return true;
}

}  // namespace

int32_t ReadSizeField(const std::string& text) {
    bool negative = false;
    size_t i = ReadSign(text, negative);
    // Accumulated as a magnitude that stops growing past the limit, so no overflow can happen.
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > 0x80000000LL) magnitude = 0x80000001LL;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t ReadHashField(const std::string& text) {
    bool negative = false;
    size_t i = ReadSign(text, negative);
    // "0x" counts as a prefix only when a hex digit follows; else the 0 is the number.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        DigitValue(text[i + 2]) < 16)
        i += 2;
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && DigitValue(text[i]) < 16; ++i) {
        value = value * 16 + DigitValue(text[i]);
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    if (overflow) return 0xFFFFFFFFu;
    const uint32_t result = static_cast<uint32_t>(value);
    return negative ? 0u - result : result;
}

bool ReadSequenceClaim(const std::string& text, uint32_t& sequence) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 0xFFFFFFFFull) return false;
    sequence = static_cast<uint32_t>(value);
    return true;
}

uint32_t ReadDateClaim(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return 0;
    uint32_t digits[8] = {};
    const size_t places[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (size_t i = 0; i < 8; ++i) {
        const char c = text[places[i]];
        if (c < '0' || c > '9') return 0;
        digits[i] = static_cast<uint32_t>(c - '0');
    }
    const uint32_t year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const uint32_t month = digits[4] * 10 + digits[5];
    const uint32_t day = digits[6] * 10 + digits[7];
    if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
    return year * 10000 + month * 100 + day;
}

std::string ReadSha256Claim(const std::string& text) {
    if (text.size() != 64) return {};
    std::string lower = text;
    for (char& c : lower) {
        if (DigitValue(c) >= 16) return {};
        c = AsciiLower(c);
    }
    return lower;
}

std::string SignedListProblem(const PatchList& list, const InstalledProduct& request, uint32_t storedSequence,
                              uint32_t today, ListRefusal* refusal) {
    const SignedListFacts facts{request, storedSequence, today};
    const char* failedRule = nullptr;
    std::string problem = ClaimsProblem(kListClaims, list.claims, facts, &failedRule);
    for (const PatchEntry& entry : list.entries) {
        if (!problem.empty()) break;
        problem = ClaimsProblem(kEntryClaims, entry, facts, &failedRule);
    }
    if (refusal) *refusal = problem.empty() ? ListRefusal::None : RefusalOfClaim(failedRule, list.claims);
    return problem;
}

std::string WritePatchListText(const PatchList& list) {
    std::string text = AsTyped(list.baseUrl) + kLineEnd;
    text += WriteClaims(kListClaims, list.claims, ";", kLineEnd);
    for (const PatchEntry& entry : list.entries) text += EntryLine(entry) + kLineEnd;
    return text + "*" + kLineEnd;
}

std::vector<std::string> PatchListClaimNames() {
    std::vector<std::string> names;
    for (const ListClaimRule& rule : kListClaims) names.push_back(rule.name);
    for (const EntryClaimRule& rule : kEntryClaims) names.push_back(rule.name);
    return names;
}

std::string PatchListClaimsLog(const PatchListClaims& claims) {
    return ClaimsLog(kListClaims, claims);
}

std::string PatchEntryClaimsLog(const PatchEntry& entry) {
    return ClaimsLog(kEntryClaims, entry);
}

int FindPatchOp(const std::string& keyword) {
    for (size_t i = 0; i < kKeywords.size(); ++i)
        if (EqualNoCase(keyword, kKeywords[i])) return static_cast<int>(i);
    return -1;
}

PatchListResult ParsePatchListText(PatchList& list, const uint8_t* data, size_t size, PatchTraceFunction trace) {
    if (data == nullptr || size == 0) return NoPatchList;
    LineReader reader(data, size);

    std::string line;
    if (!reader.Next(line)) {
        Trace(trace, "first line didn't contain base URL");
        return BadPatchList;
    }
    // Line 1 is taken exactly as it stands.
    list.baseUrl = line + "/";
    if (list.baseUrl[0] == '<') return NoPatchList;  // an HTML error page, not a list

    for (int count = 1;; ++count) {
        if (!reader.Next(line)) {
            Trace(trace, "No terminating '*' line found");
            return BadPatchList;
        }
        if (count > kMaxPatchListLines) {
            Trace(trace, "Too many lines in patchinfo");
            return BadPatchList;
        }
        std::string comment;
        const size_t commentStart = line.find(';');
        if (commentStart != std::string::npos) {
            comment = line.substr(commentStart + 1);
            line.erase(commentStart);
        }
        line = Trim(line, IsBlank);
        if (line.empty()) {
            ReadListClaim(comment, list.claims);
            continue;
        }
        if (line == "*") return list.entries.empty() ? BadPatchList : PatchesAvailable;
        if (!ParseDataLine(line, list, trace)) return BadPatchList;
        ReadEntryClaim(comment, list.entries.back());
    }
}

bool ReadNotesClaim(const std::string& text, ReleaseNoteLine& line) {
    const size_t blank = text.find(' ');
    const std::string language = AsciiLowered(text.substr(0, blank));
    const std::string rest = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    if (language.empty() || language.size() > 32 || rest.size() > kMaxNoteLineBytes) return false;
    for (char c : language)
        if (c < 'a' || c > 'z') return false;
    for (char c : rest)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) return false;
    line.language = language;
    line.text = rest;
    return true;
}

std::string NotesInLanguage(const PatchListClaims& claims, const std::string& language) {
    std::string notes;
    bool first = true;
    for (const ReleaseNoteLine& line : claims.notes) {
        if (!EqualIgnoringAsciiCase(line.language, language)) continue;
        if (!first) notes += '\n';
        notes += line.text;
        first = false;
    }
    return notes;
}

std::string ReadMirrorClaim(const std::string& text) {
    if (!IsMirrorScheme(text)) return {};
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return {};
    return text + "/";
}
