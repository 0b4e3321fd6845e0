#include "launcher/update/PatchListText.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

// The order must match the PatchOp values, since FindPatchOp's index is cast directly to the
// operation.
constexpr std::array<const char*, 7> kKeywords = {"run",        "run_reboot", "patch",         "copy",
                                                  "local_copy", "patch_self", "local_copy_sku"};
// Fields after the fifth are never split off, so they are ignored.
constexpr size_t kMaxFields = 5;

// Hands out the lines of the bytes one by one: a line ends at LF, and the CRs before it are not part of it.
class LineReader {
public:
    LineReader(const uint8_t* data, size_t size) : data_(reinterpret_cast<const char*>(data)), size_(size) {}

    bool Next(std::string& line) {
        // Text after the last LF is still a line, but a final LF yields no empty line after it.
        // "ab\r\r\ncd" gives "ab" and then "cd".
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

// Strips the characters that the given predicate accepts from both ends; text made only of them
// becomes empty.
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
        // Runs of separators count as one, so an empty field moves the next one into its place.
        // "|patch||a.bin|12|" gives "patch", "a.bin", "12".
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

// Only the text is lowered, so the keyword must already be lowercase.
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
    // Any value of 16 or more marks a non-hex character; callers test with "< 16".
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

// One data line: the entry, or a diagnostic and false.
bool ParseDataLine(const std::string& line, PatchList& list, PatchTraceFunction trace) {
    std::vector<std::string> fields = SplitFields(line);
    // Operation, name and size are required; the hash and the target may be left out.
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
    // A missing hash field leaves the hash at 0.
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
        // Clamping one past 2^31 keeps both limits reachable. "-2147483648" stays exactly
        // INT32_MIN, "2147483648" becomes INT32_MAX, and any longer digit string keeps 0x80000001
        // and clamps to the limit of its sign.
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
    // Overflow ignores the sign: "-100000000" also gives 0xFFFFFFFF.
    if (overflow) return 0xFFFFFFFFu;
    const uint32_t result = static_cast<uint32_t>(value);
    // Negation wraps modulo 2^32: "-1" gives 0xFFFFFFFF and "-10" gives 0xFFFFFFF0.
    return negative ? 0u - result : result;
}

int FindPatchOp(const std::string& keyword) {
    for (size_t i = 0; i < kKeywords.size(); ++i)
        if (EqualNoCase(keyword, kKeywords[i])) return static_cast<int>(i);
    return -1;
}

PatchListResult ParsePatchListText(PatchList& list, const uint8_t* data, size_t size, PatchTraceFunction trace) {
    // No data at all is not an error, only the absence of a list.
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
        const size_t comment = line.find(';');
        // A ';' anywhere cuts the rest of the line, even inside a field.
        if (comment != std::string::npos) line.erase(comment);
        line = Trim(line, IsBlank);
        if (line.empty()) continue;
        // A list that ends before any entry is refused.
        if (line == "*") return list.entries.empty() ? BadPatchList : PatchesAvailable;
        // Entries parsed before the failing line stay in the list.
        if (!ParseDataLine(line, list, trace)) return BadPatchList;
    }
}
