#include "launcher/update/list/PatchListText.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::array<const char*, 7> kKeywords = {"run",        "run_reboot", "patch",         "copy",
                                                  "local_copy", "patch_self", "local_copy_sku"};
constexpr size_t kMaxFields = 5;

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

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const std::string& text, const char* keyword) {
    if (text.size() != std::strlen(keyword)) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (LowerAscii(text[i]) != keyword[i]) return false;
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

bool HasSchemeNoCase(const std::string& text, const char* scheme) {
    const size_t length = std::strlen(scheme);
    return text.size() > length && EqualNoCase(text.substr(0, length), scheme);
}

// "@name value" in a comment's text; false for a plain comment.
bool SplitClaim(const std::string& comment, std::string& name, std::string& value) {
    const std::string text = Trim(comment, IsBlank);
    if (text.size() < 2 || text[0] != '@') return false;
    const size_t end = text.find_first_of(" \t", 1);
    name = text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    value = end == std::string::npos ? std::string() : Trim(text.substr(end), IsBlank);
    return true;
}

// A claim on a line of its own speaks for the whole list.
void ReadListClaim(const std::string& comment, PatchListClaims& claims) {
    std::string name;
    std::string value;
    if (!SplitClaim(comment, name, value)) return;
    if (EqualNoCase(name, "sku"))
        claims.sku = value;
    else if (EqualNoCase(name, "language"))
        claims.language = value;
    else if (EqualNoCase(name, "from"))
        claims.fromVersion = value;
    else if (EqualNoCase(name, "to"))
        claims.toVersion = value;
    else if (EqualNoCase(name, "sequence"))
        claims.hasSequence = ReadSequenceClaim(value, claims.sequence);
    else if (EqualNoCase(name, "expires"))
        claims.expires = ReadDateClaim(value);
    else if (EqualNoCase(name, "mirror")) {
        const std::string mirror = ReadMirrorClaim(value);
        if (!mirror.empty() && claims.mirrors.size() < kMaxMirrors) claims.mirrors.push_back(mirror);
    }
}

// A claim after an entry's fields speaks for that entry.
void ReadEntryClaim(const std::string& comment, PatchEntry& entry) {
    std::string name;
    std::string value;
    if (SplitClaim(comment, name, value) && EqualNoCase(name, "sha256")) entry.sha256 = ReadSha256Claim(value);
}

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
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
        c = LowerAscii(c);
    }
    return lower;
}

std::string SignedListProblem(const PatchList& list, const InstalledProduct& request, uint32_t storedSequence,
                              uint32_t today) {
    const PatchListClaims& claims = list.claims;
    if (claims.sku.empty() || !SameNoCase(claims.sku, request.sku)) return "made for another SKU";
    if (claims.language.empty() || !SameNoCase(claims.language, request.language)) return "made for another language";
    if (claims.fromVersion.empty() || !SameNoCase(claims.fromVersion, request.version))
        return "made for another installed version";
    if (!claims.hasSequence) return "no sequence number";
    if (claims.sequence < storedSequence) return "older than the last update applied";
    if (claims.expires == 0) return "no expiry date";
    if (today >= claims.expires) return "expired";
    for (const PatchEntry& entry : list.entries)
        if (IsDownloaded(entry.op) && entry.sha256.empty()) return "an entry without its SHA-256: " + entry.name;
    return {};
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

std::string ReadMirrorClaim(const std::string& text) {
    if (!HasSchemeNoCase(text, "http://") && !HasSchemeNoCase(text, "https://") && !HasSchemeNoCase(text, "ftp://"))
        return {};
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return {};
    return text + "/";
}
