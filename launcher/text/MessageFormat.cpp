// The checked formatter for translated texts. Each conversion takes the next supplied argument; when the
// kinds do not fit, or no argument is left, the conversion is shown exactly as the translation wrote it.
// Numbers and texts are formatted here rather than by the C library, so a format from a string file is
// never handed to printf.
#include "launcher/text/MessageFormat.h"

namespace {

// Widths and precisions beyond this are not taken as such: a translation cannot make us build a huge text.
constexpr size_t kMaxWidth = 4096;

// Length matters only when a signed argument meets u, x or X (see AsUnsigned); h, l, ll and I64
// are otherwise just stepped over.
enum class Length { Default, Short, Long, LongLong };

struct Conversion {
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool zeroPad = false;
    bool alternate = false;
    size_t width = 0;
    bool hasPrecision = false;
    size_t precision = 0;
    Length length = Length::Default;
    wchar_t type = 0;
    // FormatText resumes scanning here, whether the conversion is filled in or copied literally.
    size_t end = 0;  // index just after the conversion character
};

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// This stops at the first non-digit; no digits gives 0 and true. The check comes right after each
// digit, so the value never goes beyond 4096 * 10 + 9: "4097" fails.
bool ReadNumber(const std::wstring& format, size_t& pos, size_t& value) {
    value = 0;
    while (pos < format.size() && IsDigit(format[pos])) {
        value = value * 10 + static_cast<size_t>(format[pos] - L'0');
        if (value > kMaxWidth) return false;
        ++pos;
    }
    return true;
}

// Flags may come in any order and repeat. A leading '0' is a flag, so a width never begins with a
// zero.
void ReadFlags(const std::wstring& format, size_t& pos, Conversion& conversion) {
    for (; pos < format.size(); ++pos) {
        switch (format[pos]) {
        case L'-': conversion.leftAlign = true; break;
        case L'+': conversion.plus = true; break;
        case L' ': conversion.space = true; break;
        case L'0': conversion.zeroPad = true; break;
        case L'#': conversion.alternate = true; break;
        default: return;
        }
    }
}

void ReadLength(const std::wstring& format, size_t& pos, Conversion& conversion) {
    // "ll" is tested before "l". pos is at most size here, so compare does not throw.
    if (format.compare(pos, 2, L"ll") == 0 || format.compare(pos, 3, L"I64") == 0) {
        conversion.length = Length::LongLong;
        // The first unit is 'l' for "ll" and 'I' for "I64".
        pos += format[pos] == L'l' ? 2 : 3;
    } else if (pos < format.size() && format[pos] == L'l') {
        conversion.length = Length::Long;
        ++pos;
    } else if (pos < format.size() && format[pos] == L'h') {
        conversion.length = Length::Short;
        ++pos;
    }
}

// Parses the conversion that starts with the '%' at start. False when it is not one we understand.
bool ParseConversion(const std::wstring& format, size_t start, Conversion& conversion) {
    // The order read is flags, width, an optional precision, length and type; for example
    // "%-08.3lx".
    size_t pos = start + 1;
    ReadFlags(format, pos, conversion);
    if (!ReadNumber(format, pos, conversion.width)) return false;
    if (pos < format.size() && format[pos] == L'.') {
        ++pos;
        conversion.hasPrecision = true;
        if (!ReadNumber(format, pos, conversion.precision)) return false;
    }
    ReadLength(format, pos, conversion);
    // A '%' whose conversion runs to the end of the text is not one.
    if (pos >= format.size()) return false;
    const std::wstring known = L"sSdiuxXc";
    // Floating-point, pointer and other conversions are refused, so they stay as literal text.
    if (known.find(format[pos]) == std::wstring::npos) return false;
    conversion.type = format[pos];
    conversion.end = pos + 1;
    return true;
}

bool WantsText(wchar_t type) {
    return type == L's' || type == L'S';
}

// Padding is always spaces. A width smaller than the body adds nothing and never cuts the body.
void Pad(std::wstring& out, const std::wstring& body, const Conversion& conversion) {
    const size_t fill = conversion.width > body.size() ? conversion.width - body.size() : 0;
    if (!conversion.leftAlign) out.append(fill, L' ');
    out += body;
    if (conversion.leftAlign) out.append(fill, L' ');
}

// Digits are built from the least significant end: 255 with 'x' gives "ff". The do-while gives "0"
// for zero.
std::wstring Digits(unsigned long long value, wchar_t type) {
    const wchar_t* alphabet = type == L'X' ? L"0123456789ABCDEF" : L"0123456789abcdef";
    const unsigned base = (type == L'x' || type == L'X') ? 16 : 10;
    std::wstring digits;
    do {
        digits.insert(digits.begin(), alphabet[value % base]);
        value /= base;
    } while (value != 0);
    return digits;
}

// A negative number in an unsigned conversion shows its two's complement in the argument's width, as
// printf shows it.
unsigned long long AsUnsigned(long long value, Length length) {
    const auto bits = static_cast<unsigned long long>(value);
    switch (length) {
    case Length::Short: return bits & 0xFFFFull;
    case Length::LongLong: return bits;
    default: return bits & 0xFFFFFFFFull;
    }
}

void FormatNumber(std::wstring& out, const FormatArg& arg, const Conversion& conversion) {
    const bool isSigned = arg.kind() == FormatArg::Kind::Signed;
    if (conversion.type == L'c') {
        // 'c' shows the low 16 bits of the value as one unit, whatever the sign.
        const auto value = isSigned ? static_cast<unsigned long long>(arg.signedValue()) : arg.unsignedValue();
        Pad(out, std::wstring(1, static_cast<wchar_t>(value & 0xFFFF)), conversion);
        return;
    }
    const bool signedConversion = conversion.type == L'd' || conversion.type == L'i';
    bool negative = false;
    unsigned long long magnitude = 0;
    if (!isSigned) {
        magnitude = arg.unsignedValue();
    } else if (signedConversion) {
        negative = arg.signedValue() < 0;
        // Negating in unsigned arithmetic also gives the magnitude of the most negative value
        // without overflow.
        magnitude = negative ? 0ull - static_cast<unsigned long long>(arg.signedValue())
                             : static_cast<unsigned long long>(arg.signedValue());
    } else {
        // A signed argument in u, x or X is shown as its two's complement.
        magnitude = AsUnsigned(arg.signedValue(), conversion.length);
    }

    std::wstring digits = Digits(magnitude, conversion.type);
    // As with printf, "%.0d" with zero shows no digits.
    if (conversion.hasPrecision && conversion.precision == 0 && magnitude == 0) digits.clear();
    // The precision is a minimum digit count, filled with leading zeros.
    if (conversion.hasPrecision && digits.size() < conversion.precision)
        digits.insert(0, conversion.precision - digits.size(), L'0');

    std::wstring prefix;
    if (negative)
        prefix = L"-";
    else if (signedConversion && conversion.plus)
        prefix = L"+";
    else if (signedConversion && conversion.space)
        prefix = L" ";
    else if (conversion.alternate && magnitude != 0 && (conversion.type == L'x' || conversion.type == L'X'))
        prefix = conversion.type == L'x' ? L"0x" : L"0X";

    // Zeros go between the prefix and the digits. "%08d" with -42 gives "-0000042"; a '-' flag or
    // a precision turns this off.
    if (conversion.zeroPad && !conversion.leftAlign && !conversion.hasPrecision &&
        prefix.size() + digits.size() < conversion.width)
        digits.insert(0, conversion.width - prefix.size() - digits.size(), L'0');
    Pad(out, prefix + digits, conversion);
}

// A precision limits the text: "%.3s" with "abcdef" gives "abc".
void FormatTextArg(std::wstring& out, const FormatArg& arg, const Conversion& conversion) {
    std::wstring text = arg.text();
    if (conversion.hasPrecision && text.size() > conversion.precision) text.resize(conversion.precision);
    Pad(out, text, conversion);
}

}  // namespace

std::wstring FormatText(const wchar_t* format, std::initializer_list<FormatArg> args, size_t maxChars) {
    std::wstring out;
    if (!format) return out;
    const std::wstring pattern(format);
    size_t next = 0;
    size_t pos = 0;
    while (pos < pattern.size()) {
        if (pattern[pos] != L'%') {
            out.push_back(pattern[pos++]);
            continue;
        }
        // "%%" gives one '%' and uses no argument.
        if (pos + 1 < pattern.size() && pattern[pos + 1] == L'%') {
            out.push_back(L'%');
            pos += 2;
            continue;
        }
        Conversion conversion;
        // Only the '%' is emitted here; the following units are scanned again as ordinary text.
        if (!ParseConversion(pattern, pos, conversion)) {
            out.push_back(L'%');  // not a conversion: the rest is plain text
            ++pos;
            continue;
        }
        // Each parsed conversion uses up the next argument even when the kinds do not fit. For "%d
        // %s" with a text then a number, both conversions are shown literally.
        const FormatArg* arg = next < args.size() ? args.begin() + next++ : nullptr;
        const bool argIsText = arg && arg->kind() == FormatArg::Kind::Text;
        if (arg && argIsText == WantsText(conversion.type)) {
            if (argIsText)
                FormatTextArg(out, *arg, conversion);
            else
                FormatNumber(out, *arg, conversion);
        } else {
            out.append(pattern, pos, conversion.end - pos);  // shown as the translation wrote it
        }
        pos = conversion.end;
    }
    // maxChars counts a terminating zero, so 10 keeps at most 9 units; 0 means no limit.
    if (maxChars != 0 && out.size() > maxChars - 1) out.resize(maxChars - 1);
    return out;
}
