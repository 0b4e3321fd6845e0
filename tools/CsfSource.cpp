// Reading and writing the readable form of string files. Texts are UTF-16 units, written as UTF-8 where
// that is plain to read and as \uXXXX where not; labels and extra values are bytes.
#include "tools/CsfSource.h"

#include "launcher/platform/Utf8.h"

#include <cstdio>

namespace {

// Only space and tab separate tokens; ParseCsfSource has already cut a trailing carriage return,
// so one never reaches here.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Returns -1 for anything but a hexadecimal digit of either case, which HexUnit takes as a failed
// escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A line being read left to right; every step names its failure.
class LineReader {
public:
    // Keeps a reference to the line, not a copy, so the string must outlive the reader; ParseLine
    // builds it over its own argument.
    explicit LineReader(const std::string& line) : line_(line) {}

    bool AtEnd() const { return pos_ >= line_.size(); }
    // Returning '\0' at the end lets callers test the next character without checking AtEnd first.
    char Peek() const { return AtEnd() ? '\0' : line_[pos_]; }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(line_[pos_])) ++pos_;
    }
    bool Accept(const std::string& word) {
        if (line_.compare(pos_, word.size(), word) != 0) return false;
        pos_ += word.size();
        return true;
    }
    // A keyword only counts when a blank or the end of the line follows it.
    bool AcceptWord(const std::string& word) {
        // "none" is accepted in "= none" but not in "= nonesuch", which is then read as a text and
        // fails for lacking a quote.
        const size_t after = pos_ + word.size();
        if (line_.compare(pos_, word.size(), word) != 0 || (after < line_.size() && !IsBlank(line_[after])))
            return false;
        pos_ = after;
        return true;
    }

    // Stops at a blank, '=' or '"', so a bare label can never hold those; an empty result means
    // the line starts with '=' or '"' after the blanks.
    bool BareLabel(std::string& label) {
        const size_t start = pos_;
        while (!AtEnd() && !IsBlank(line_[pos_]) && line_[pos_] != '=' && line_[pos_] != '"') ++pos_;
        // "Label+= ..." : the '+' belongs to the operator.
        if (pos_ > start && line_[pos_ - 1] == '+' && Peek() == '=') --pos_;
        label = line_.substr(start, pos_ - start);
        return !label.empty();
    }

    // \uXXXX after the backslash and 'u'.
    bool HexUnit(unsigned& value) {
        if (line_.size() - pos_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexValue(line_[pos_ + i]);
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        pos_ += 4;
        return true;
    }

    // One escape after its backslash: the unit it stands for.
    bool Escape(unsigned& value, std::string& message) {
        if (AtEnd()) {
            message = "a backslash ends the line";
            return false;
        }
        // The escape character is consumed even when unknown, so the failure message can quote it.
        const char c = line_[pos_++];
        switch (c) {
        case 'n': value = '\n'; return true;
        case 'r': value = '\r'; return true;
        case 't': value = '\t'; return true;
        case '"': value = '"'; return true;
        case '\\': value = '\\'; return true;
        case 'u':
            if (HexUnit(value)) return true;
            message = "\\u needs four hexadecimal digits";
            return false;
        default: message = std::string("unknown escape \\") + c; return false;
        }
    }

    // A quoted wide text: UTF-8 between the quotes, escapes decoded.
    bool QuotedText(std::wstring& text, std::string& message) {
        text.clear();
        if (!Accept("\"")) {
            message = "a quoted text was expected";
            return false;
        }
        while (!AtEnd()) {
            const char c = line_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            unsigned unit = 0;
            if (c == '\\') {
                ++pos_;
                if (!Escape(unit, message)) return false;
                // An escape never exceeds 0xFFFF, so it fits a wchar_t of either width.
                text.push_back(static_cast<wchar_t>(unit));
            } else if (!Utf8Character(text)) {
                message = "the text is not valid UTF-8";
                return false;
            }
        }
        message = "the text has no closing quote";
        return false;
    }

    // A quoted 8-bit value: printable ASCII as is, other bytes as escapes up to \u00FF.
    bool QuotedBytes(std::string& bytes, const char* what, std::string& message) {
        // Raw bytes above 7F are refused rather than decoded, so a byte can never be taken for
        // part of a UTF-8 character and each byte has one spelling.
        bytes.clear();
        if (!Accept("\"")) {
            message = std::string("a quoted ") + what + " was expected";
            return false;
        }
        while (!AtEnd()) {
            const char c = line_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            unsigned value = 0;
            if (c == '\\') {
                ++pos_;
                if (!Escape(value, message)) return false;
                if (value > 0xFF) {
                    message = std::string("the ") + what + " is 8-bit: an escape above \\u00FF cannot stand in it";
                    return false;
                }
                bytes.push_back(static_cast<char>(value));
            } else if (static_cast<unsigned char>(c) < 0x80) {
                bytes.push_back(c);
                ++pos_;
            } else {
                message = std::string("the ") + what + " is 8-bit: write bytes above 7F as \\u00XX";
                return false;
            }
        }
        message = std::string("the ") + what + " has no closing quote";
        return false;
    }

private:
    bool Utf8Character(std::wstring& text) {
        unsigned long point = 0;
        if (!DecodeUtf8(line_, pos_, point)) return false;
        AppendUtf16(text, point);
        return true;
    }

    const std::string& line_;
    size_t pos_ = 0;
};

bool IsPrintableLabelByte(unsigned char c) {
    // Printable ASCII without the space: 0x21 to 0x7E.
    return c > 0x20 && c < 0x7F;
}

bool IsBareLabel(const std::string& label) {
    for (char c : label) {
        if (!IsPrintableLabelByte(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// One parsed line: none is only set after '=', and extra stays empty unless hasExtra is set.
struct SourceLine {
    std::string label;
    bool adds = false;  // "+="
    bool none = false;
    std::wstring text;
    bool hasExtra = false;
    std::string extra;
};

bool ParseLine(const std::string& line, SourceLine& parsed, std::string& message) {
    LineReader reader(line);
    reader.SkipBlanks();
    // A leading quote means a quoted label, which may hold any byte; a bare label must be
    // printable ASCII, so a bare "é" fails with the advice to quote it.
    if (reader.Peek() == '"') {
        if (!reader.QuotedBytes(parsed.label, "label", message)) return false;
    } else if (!reader.BareLabel(parsed.label)) {
        message = "a label was expected";
        return false;
    } else if (!IsBareLabel(parsed.label)) {
        message = "the label is 8-bit: quote it and write bytes above 7F as \\u00XX";
        return false;
    }
    reader.SkipBlanks();
    if (reader.Accept("+="))
        parsed.adds = true;
    else if (!reader.Accept("=")) {
        message = "'=' or '+=' was expected after the label";
        return false;
    }
    reader.SkipBlanks();
    // After '+=' the word none is not looked for, so "X += none" fails as a missing quoted text.
    if (!parsed.adds && reader.AcceptWord("none")) {
        parsed.none = true;
    } else {
        if (!reader.QuotedText(parsed.text, message)) return false;
        reader.SkipBlanks();
        if (reader.AcceptWord("extra")) {
            reader.SkipBlanks();
            parsed.hasExtra = true;
            if (!reader.QuotedBytes(parsed.extra, "extra value", message)) return false;
        }
    }
    reader.SkipBlanks();
    // Anything left over, such as a second quoted text or a stray word, rejects the line.
    if (!reader.AtEnd()) {
        message = "unexpected text after the value";
        return false;
    }
    return true;
}

// Runs after parsing and before AddLine, so the error carries the line number of the over-long
// value.
bool CheckLimits(const SourceLine& parsed, std::string& message) {
    if (parsed.label.size() > kCsfMaxLabelBytes) {
        message = "the label is longer than " + std::to_string(kCsfMaxLabelBytes) +
                  " bytes; the launcher would reject the file";
        return false;
    }
    if (parsed.text.size() > kCsfMaxTextUnits) {
        message = "the text is longer than " + std::to_string(kCsfMaxTextUnits) +
                  " UTF-16 units; the launcher would reject the file";
        return false;
    }
    return true;
}

// Puts one parsed line into the records: a new label, or one more text of the label above.
bool AddLine(SourceLine& parsed, std::vector<CsfRecord>& records, std::string& message) {
    // A '+=' line must come right after a line of the same label: with A = "x", B = "y", A += "z"
    // the third line fails, since only the last record is compared.
    if (parsed.adds) {
        if (records.empty() || records.back().label != parsed.label) {
            message = "'+=' must follow a line of the same label";
            return false;
        }
        if (records.back().texts.empty()) {
            message = "'+=' cannot follow a label written as none";
            return false;
        }
    } else {
        records.emplace_back();
        records.back().label = parsed.label;
        // A none record keeps empty texts, extras and hasExtra, which is how WriteCsfSource knows
        // to write "none".
        if (parsed.none) return true;
    }
    CsfRecord& record = records.back();
    // The three vectors grow together, so index i in each belongs to the same text.
    record.texts.push_back(std::move(parsed.text));
    record.extras.push_back(std::move(parsed.extra));
    record.hasExtra.push_back(parsed.hasExtra);
    return true;
}

std::string Hex4(unsigned value) {
    // Eight bytes hold the backslash, 'u', four digits and the terminating zero.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04X", value & 0xFFFF);
    return buffer;
}

bool IsSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Units that would not show, or would be hard to tell apart, in a text editor.
bool WrittenAsEscape(unsigned unit) {
    // Covers control characters, the no-break space, the soft hyphen, Unicode space, zero-width,
    // separator and direction-control units, the byte order mark, the specials from FFF0 up and
    // every surrogate.
    return unit < 0x20 || (unit >= 0x7F && unit <= 0xA0) || unit == 0xAD || (unit >= 0x2000 && unit <= 0x200F) ||
           (unit >= 0x2028 && unit <= 0x202F) || (unit >= 0x205F && unit <= 0x206F) || unit == 0xFEFF ||
           unit >= 0xFFF0 || IsSurrogate(unit);
}

std::string QuoteText(const std::wstring& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        // Masking to 16 bits gives the same unit whether wchar_t is 16 or 32 bits wide.
        const unsigned unit = static_cast<unsigned>(text[i]) & 0xFFFF;
        const unsigned next = i + 1 < text.size() ? static_cast<unsigned>(text[i + 1]) & 0xFFFF : 0;
        if (unit == '"')
            out += "\\\"";
        else if (unit == '\\')
            out += "\\\\";
        else if (unit == '\n')
            out += "\\n";
        else if (unit == '\r')
            out += "\\r";
        else if (unit == '\t')
            out += "\\t";
        else if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            ++i;
        } else if (WrittenAsEscape(unit))
            out += Hex4(unit);
        else
            AppendUtf8(out, unit);
    }
    return out + "\"";
}

std::string QuoteBytes(const std::string& bytes) {
    std::string out = "\"";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else if (byte >= 0x20 && byte < 0x7F)
            out.push_back(c);
        else
            out += Hex4(byte);
    }
    return out + "\"";
}

bool CanStandBare(const std::string& label) {
    // Each test matches a parser rule: an empty bare label fails BareLabel, a leading '#' makes
    // the line a comment, a trailing '+' would be read as part of "+=", and IsBareLabel excludes
    // blanks and bytes outside printable ASCII.
    if (label.empty() || label.front() == '#' || label.back() == '+' || !IsBareLabel(label)) return false;
    // BareLabel stops at '"' and '=', so a label holding either must be quoted.
    return label.find_first_of("\"=") == std::string::npos;
}

}  // namespace

bool ParseCsfSource(const std::string& source, std::vector<CsfRecord>& records, CsfSourceError& error) {
    records.clear();
    size_t start = source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // an editor's byte order mark
    int lineNumber = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos) end = source.size();
        std::string line = source.substr(start, end - start);
        // After the last line the start passes the size, ending the loop; a final line without
        // '\n' is still read.
        start = end + 1;
        ++lineNumber;
        // Lines ending in CRLF read the same as those ending in LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        // Blank and comment lines are skipped but still counted, so error line numbers match the
        // editor's.
        if (first == std::string::npos || line[first] == '#') continue;
        SourceLine parsed;
        std::string message;
        // The three steps run in order and stop at the first failure, which fills the message;
        // records are cleared so the caller never gets a partial list.
        if (!ParseLine(line, parsed, message) || !CheckLimits(parsed, message) || !AddLine(parsed, records, message)) {
            error.line = lineNumber;
            error.message = message;
            records.clear();
            return false;
        }
    }
    return true;
}

// Writes one line per text, so a record with three texts gives one "=" line and two "+=" lines,
// and a record with no texts gives "none".
std::string WriteCsfSource(const std::vector<CsfRecord>& records) {
    std::string out;
    for (const CsfRecord& record : records) {
        // Quoted once per record and reused, so every '+=' line spells the label exactly as the
        // first line does, which AddLine compares byte for byte.
        const std::string label = CanStandBare(record.label) ? record.label : QuoteBytes(record.label);
        if (record.texts.empty()) {
            out += label + " = none\n";
            continue;
        }
        for (size_t i = 0; i < record.texts.size(); ++i) {
            out += label + (i == 0 ? " = " : " += ") + QuoteText(record.texts[i]);
            // The size checks allow extras and hasExtra shorter than texts; a missing flag writes
            // no extra and a missing value writes an empty one.
            if (i < record.hasExtra.size() && record.hasExtra[i])
                out += " extra " + QuoteBytes(i < record.extras.size() ? record.extras[i] : std::string());
            out += "\n";
        }
    }
    return out;
}
