// CSF string files: a 24-byte header, then label records each followed by its text records. Every read
// is checked against the end of the bytes; a record that would run past it counts as a wrong magic.
#include "launcher/text/CsfTextFile.h"

#include <algorithm>
#include <cstring>

#include "launcher/files/FileSystem.h"

namespace {

// ReadRecords takes only the label count at offset 8 from the header and steps over the other 20
// bytes. WriteCsf fills them as magic, version, label count, a second count and two zeros.
constexpr size_t kHeaderSize = 24;
// Each magic is compared and written as its first four characters only; the terminating zero of
// the array never reaches the file.
constexpr char kFileMagic[] = " FSC";
constexpr char kLabelMagic[] = " LBL";
constexpr char kTextMagic[] = " RTS";
constexpr char kTextExtraMagic[] = "WRTS";
// Only WriteCsf uses this; reading never looks at the version field.
constexpr uint32_t kFileVersion = 3;

// A forward-only reader over bytes it does not own. Take checks Left() before moving, so pos_
// never passes size_ and Left() cannot wrap.
class ByteCursor {
public:
    ByteCursor(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

    size_t Position() const { return pos_; }
    size_t Left() const { return size_ - pos_; }
    // Looks without moving; false whenever fewer than four bytes remain, so a cut-off magic never
    // matches.
    bool At(const char* magic) const { return Left() >= 4 && std::memcmp(bytes_ + pos_, magic, 4) == 0; }

    // On failure neither pos_ nor start changes. Comparing against Left() rather than adding count
    // to pos_ keeps a huge count from overflowing.
    bool Take(size_t count, const uint8_t*& start) {
        if (Left() < count) return false;
        start = bytes_ + pos_;
        pos_ += count;
        return true;
    }
    // Little-endian whatever the host: the bytes 03 00 00 00 give 3.
    bool ReadU32(uint32_t& value) {
        const uint8_t* p = nullptr;
        if (!Take(4, p)) return false;
        value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
                (static_cast<uint32_t>(p[3]) << 24);
        return true;
    }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t pos_ = 0;
};

// How ReadRecords stopped. Only Complete makes ParseCsfRecords succeed, and only Rejected empties
// the records.
enum class ReadEnd {
    Complete,   // every stated label record was read
    LabelStop,  // a label record was missing or cut short: the records before it stand
    Rejected,   // the file is malformed: nothing of it is used
};

struct ReadResult {
    ReadEnd end = ReadEnd::Complete;
    std::string problem;  // what stopped or rejected the reading, for the tools
};

// Suffix for problem texts: At(24) gives " at offset 24".
std::string At(size_t offset) {
    return " at offset " + std::to_string(offset);
}

// One text record at the cursor: checked, and decoded (all N units, not tidied) when wanted.
bool ReadTextRecord(ByteCursor& cursor, bool decode, CsfRecord& record, ReadResult& result) {
    // This is the offset of the record's magic, so every message points at the record and not at
    // the field that failed.
    const size_t start = cursor.Position();
    // "WRTS" is tried first; a record with it carries a length-prefixed extra value after its
    // units.
    const bool hasExtra = cursor.At(kTextExtraMagic);
    if (!hasExtra && !cursor.At(kTextMagic)) {
        // Fewer than four bytes means the file was cut short; otherwise the bytes are simply some
        // other magic.
        result.problem =
            cursor.Left() < 4 ? "the file ends inside a text record" + At(start) : "not a text record" + At(start);
        return false;
    }
    const uint8_t* skip = nullptr;
    // This cannot fail, because At has just seen four bytes.
    cursor.Take(4, skip);
    uint32_t units = 0;
    const uint8_t* stored = nullptr;
    if (!cursor.ReadU32(units)) {
        result.problem = "the file ends inside a text record" + At(start);
        return false;
    }
    // The cap is tested before the length is used, so units * 2 is at most 40958 bytes.
    if (units > kCsfMaxTextUnits) {
        result.problem = "a text longer than " + std::to_string(kCsfMaxTextUnits) + " units" + At(start);
        return false;
    }
    if (!cursor.Take(size_t{units} * 2, stored)) {
        result.problem = "the file ends inside a text record" + At(start);
        return false;
    }
    std::string extra;
    if (hasExtra) {
        uint32_t extraSize = 0;
        const uint8_t* extraBytes = nullptr;
        // The extra size is not capped, but Take refuses any size larger than the bytes left.
        if (!cursor.ReadU32(extraSize) || !cursor.Take(extraSize, extraBytes)) {
            result.problem = "the file ends inside the extra value of a text record" + At(start);
            return false;
        }
        // The extra is copied only when the text is decoded.
        if (decode) extra.assign(reinterpret_cast<const char*>(extraBytes), extraSize);
    }
    if (decode) {
        std::wstring text(units, L'\0');
        for (size_t i = 0; i < units; ++i)
            text[i] = static_cast<wchar_t>(~(stored[2 * i] | (stored[2 * i + 1] << 8)) & 0xFFFF);
        // The three vectors grow together, so index i of each describes the same decoded text
        // record.
        record.texts.push_back(std::move(text));
        record.extras.push_back(std::move(extra));
        record.hasExtra.push_back(hasExtra);
    }
    return true;
}

// One label record and its text records. False ends the reading; result.end says how.
bool ReadLabelRecord(ByteCursor& cursor, bool allTexts, CsfRecord& record, ReadResult& result) {
    // The offset of the label magic, used in every message for this record.
    const size_t start = cursor.Position();
    uint32_t count = 0;
    uint32_t length = 0;
    const uint8_t* label = nullptr;
    const uint8_t* skip = nullptr;
    // A missing label magic is only a stop: the records read before it are kept.
    if (!cursor.At(kLabelMagic)) {
        result.end = ReadEnd::LabelStop;
        result.problem =
            cursor.Left() < 4 ? "the file ends before a label record" + At(start) : "not a label record" + At(start);
        return false;
    }
    cursor.Take(4, skip);
    // After the magic come the text count and then the label's byte length.
    if (!cursor.ReadU32(count) || !cursor.ReadU32(length)) {
        result.end = ReadEnd::LabelStop;
        result.problem = "the file ends inside a label record" + At(start);
        return false;
    }
    // An over-long label rejects the whole file, while a label cut short by the file's end only
    // stops the reading.
    if (length > kCsfMaxLabelBytes) {
        result.end = ReadEnd::Rejected;
        result.problem = "a label longer than " + std::to_string(kCsfMaxLabelBytes) + " bytes" + At(start);
        return false;
    }
    // Take is what keeps the label within the bytes of the file.
    if (!cursor.Take(length, label)) {
        result.end = ReadEnd::LabelStop;
        result.problem = "the file ends inside a label record" + At(start);
        return false;
    }
    // The label bytes are kept exactly as stored, including any zero bytes; ParseCsf cuts them at
    // the first zero.
    record.label.assign(reinterpret_cast<const char*>(label), length);
    // The count is signed in the file: zero or less means the label has no text.
    const auto texts = static_cast<int32_t>(count);
    // A stored count of 0xFFFFFFFF reads as -1, so the loop does not run and the label has no
    // texts.
    for (int32_t i = 0; i < texts; ++i) {
        // The first text is always decoded and the rest only with allTexts. A bad text record
        // rejects the whole file; ReadTextRecord has already set the problem.
        if (!ReadTextRecord(cursor, allTexts || i == 0, record, result)) {
            result.end = ReadEnd::Rejected;
            return false;
        }
    }
    return true;
}

// Walks the whole file. With allTexts false only the first text of each label is decoded; the others are
// still stepped over exactly.
ReadResult ReadRecords(const uint8_t* bytes, size_t size, bool allTexts, std::vector<CsfRecord>& records) {
    // The result starts as Complete; only a failed label record changes it.
    ReadResult result;
    records.clear();
    // A null pointer, fewer than 24 bytes or a wrong file magic rejects the input before any
    // record is read.
    if (!bytes || size < kHeaderSize || std::memcmp(bytes, kFileMagic, 4) != 0) {
        result.end = ReadEnd::Rejected;
        result.problem = "not a CSF string file";
        return result;
    }
    // A separate four-byte cursor at offset 8 reads the label count; it cannot fail, since size is
    // at least 24.
    ByteCursor header(bytes + 8, 4);
    uint32_t labelCount = 0;
    header.ReadU32(labelCount);
    ByteCursor cursor(bytes, size);
    const uint8_t* skip = nullptr;
    cursor.Take(kHeaderSize, skip);
    // The label count from the file is not capped. Each label read uses at least 12 bytes, and the
    // first failure breaks out of the loop, so a huge count ends where the bytes do.
    for (uint32_t i = 0; i < labelCount; ++i) {
        CsfRecord record;
        if (!ReadLabelRecord(cursor, allTexts, record, result)) {
            // The problem gains its position, e.g. " (label record 3 of 10)".
            result.problem += " (label record " + std::to_string(i + 1) + " of " + std::to_string(labelCount) + ")";
            break;
        }
        records.push_back(std::move(record));
    }
    // A LabelStop keeps the records before it; a rejection drops all of them.
    if (result.end == ReadEnd::Rejected) records.clear();
    return result;
}

// The launcher's text: up to the first unit that is U+0000 or U+FFFF (stored as 0x0000), then tidied.
std::wstring LauncherText(const std::wstring& stored) {
    std::wstring text;
    for (wchar_t unit : stored) {
        if (unit == 0 || unit == 0xFFFF) break;
        text.push_back(unit);
    }
    // Tidying runs after the cut, so spaces just before the end unit are removed too.
    TidyWhitespace(text);
    return text;
}

// Both the sort in ParseCsf and the search in GetText use this order, so they always agree.
bool EntryLess(const CsfEntry& a, const CsfEntry& b) {
    return CompareLabels(a.label, b.label) < 0;
}

// Little-endian: the value 3 is written as 03 00 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The vector grows first and the bytes are copied into the new tail; a zero count adds nothing.
void PutBytes(std::vector<uint8_t>& out, const void* bytes, size_t count) {
    const size_t at = out.size();
    out.resize(at + count);
    if (count != 0) std::memcpy(out.data() + at, bytes, count);
}

}  // namespace

// Only U+0020 counts as a space, and only line feed and tab start a line. For example, "  a  b \n
// c " becomes "a b\nc". A carriage return is an ordinary unit, so a space before it stays.
void TidyWhitespace(std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    bool lineStart = true;
    bool previousIsSpace = false;
    for (wchar_t unit : text) {
        if (unit == L' ') {
            if (previousIsSpace || lineStart) continue;
            out.push_back(unit);
            previousIsSpace = true;
        } else if (unit == L'\n' || unit == L'\t') {
            // When the previous unit was a space, it is the last one in out, so this removes it.
            if (previousIsSpace) out.pop_back();
            out.push_back(unit);
            lineStart = true;
            previousIsSpace = false;
        } else {
            out.push_back(unit);
            lineStart = false;
            previousIsSpace = false;
        }
    }
    // A space left at the end is dropped, as before a line feed.
    if (previousIsSpace) out.pop_back();
    text = std::move(out);
}

// Bytes compare as unsigned, with only A..Z folded to lower case. "ABC" sorts before "abd", and
// "ab" sorts before "abc"; bytes above 0x7F compare by value.
int CompareLabels(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x += 0x20;
        if (y >= 'A' && y <= 'Z') y += 0x20;
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The reading result is not checked. A rejected file gives no records, while a LabelStop still
// yields the labels before it.
bool ParseCsf(const uint8_t* bytes, size_t size, std::vector<CsfEntry>& entries) {
    entries.clear();
    std::vector<CsfRecord> records;
    ReadRecords(bytes, size, false, records);
    for (const CsfRecord& record : records) {
        // A label with no text records gives no entry.
        if (record.texts.empty()) continue;
        // A zero inside the stored label ends it.
        CsfEntry entry;
        // When there is no zero, find returns npos and the whole label is kept.
        entry.label = record.label.substr(0, record.label.find('\0'));
        entry.text = LauncherText(record.texts.front());
        entries.push_back(std::move(entry));
    }
    // Stable, so that of two equal labels the first in the file answers.
    std::stable_sort(entries.begin(), entries.end(), EntryLess);
    // A well-formed file whose labels have no texts also returns false.
    return !entries.empty();
}

// problem is always overwritten: it becomes "" when reading completes.
bool ParseCsfRecords(const uint8_t* bytes, size_t size, std::vector<CsfRecord>& records, std::string* problem) {
    const ReadResult result = ReadRecords(bytes, size, true, records);
    if (problem) *problem = result.problem;
    return result.end == ReadEnd::Complete;
}

std::vector<uint8_t> WriteCsf(const std::vector<CsfRecord>& records) {
    std::vector<uint8_t> out;
    PutBytes(out, kFileMagic, 4);
    PutU32(out, kFileVersion);
    // Counts are stored as 32 bits; sizes beyond that would be cut.
    PutU32(out, static_cast<uint32_t>(records.size()));
    PutU32(out, static_cast<uint32_t>(records.size()));  // the text-record count, as writers fill it
    PutU32(out, 0);
    PutU32(out, 0);
    for (const CsfRecord& record : records) {
        PutBytes(out, kLabelMagic, 4);
        // The text count comes from texts; extras and hasExtra may be shorter, and the missing
        // entries are handled below.
        PutU32(out, static_cast<uint32_t>(record.texts.size()));
        PutU32(out, static_cast<uint32_t>(record.label.size()));
        PutBytes(out, record.label.data(), record.label.size());
        for (size_t i = 0; i < record.texts.size(); ++i) {
            // A text with no hasExtra entry is written as a plain " RTS" record.
            const bool hasExtra = i < record.hasExtra.size() && record.hasExtra[i];
            PutBytes(out, hasExtra ? kTextExtraMagic : kTextMagic, 4);
            PutU32(out, static_cast<uint32_t>(record.texts[i].size()));
            for (wchar_t unit : record.texts[i]) {
                // The inverse of the decoding in ReadTextRecord: 'A' (0x0041) becomes 0xFFBE and
                // is written as BE FF.
                const auto stored = static_cast<uint16_t>(~static_cast<uint32_t>(unit));
                out.push_back(static_cast<uint8_t>(stored & 0xFF));
                out.push_back(static_cast<uint8_t>(stored >> 8));
            }
            if (hasExtra) {
                // A missing extras entry is written as a zero-length extra value.
                const std::string& extra = i < record.extras.size() ? record.extras[i] : std::string();
                PutU32(out, static_cast<uint32_t>(extra.size()));
                PutBytes(out, extra.data(), extra.size());
            }
        }
    }
    return out;
}

// Delegates to the process-wide file system.
CsfTextFile::CsfTextFile(std::wstring path) : CsfTextFile(std::move(path), TheFileSystem()) {}

CsfTextFile::CsfTextFile(std::wstring path, const FileSystem& fileSystem) : path_(std::move(path)) {
    std::vector<uint8_t> bytes;
    // When the read fails, entries_ stays empty but path_ is still kept.
    if (fileSystem.ReadWholeFile(path_, bytes)) ParseCsf(bytes.data(), bytes.size(), entries_);
}

// A binary search over the sorted entries. The returned pointer lives as long as this object,
// since entries_ does not change after construction.
const wchar_t* CsfTextFile::GetText(const char* label) const {
    // A null label finds nothing.
    if (!label) return nullptr;
    CsfEntry key;
    key.label = label;
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), key, EntryLess);
    // lower_bound gives the first entry not less than the key, so only an equal comparison is a
    // match; "gui:ok" finds "GUI:OK".
    if (found == entries_.end() || CompareLabels(found->label, key.label) != 0) return nullptr;
    return found->text.c_str();
}
