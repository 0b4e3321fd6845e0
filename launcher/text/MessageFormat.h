#pragma once
// The one formatter for string-file texts used as formats. It substitutes only the arguments the call
// site supplies: a conversion that has no argument left, or whose kind does not fit the argument, is
// shown as written; a translation can never make it read a wrong argument.
#include <cstdint>
#include <initializer_list>
#include <string>

class FormatArg {
public:
    FormatArg(const std::wstring& text) : kind_(Kind::Text), text_(text) {}
    FormatArg(const wchar_t* text) : kind_(Kind::Text), text_(text ? text : L"") {}
    FormatArg(int value) : kind_(Kind::Signed), signed_(value) {}
    FormatArg(long value) : kind_(Kind::Signed), signed_(value) {}
    FormatArg(long long value) : kind_(Kind::Signed), signed_(value) {}
    FormatArg(unsigned value) : kind_(Kind::Unsigned), unsigned_(value) {}
    FormatArg(unsigned long value) : kind_(Kind::Unsigned), unsigned_(value) {}
    FormatArg(unsigned long long value) : kind_(Kind::Unsigned), unsigned_(value) {}

    enum class Kind { Text, Signed, Unsigned };
    Kind kind() const { return kind_; }
    const std::wstring& text() const { return text_; }
    long long signedValue() const { return signed_; }
    unsigned long long unsignedValue() const { return unsigned_; }

private:
    Kind kind_;
    std::wstring text_;
    long long signed_ = 0;
    unsigned long long unsigned_ = 0;
};

// Conversions understood: %% and %[-+ 0#][width][.precision][h|l|ll|I64]{s,S,d,i,u,x,X,c}. Text
// arguments fit s and S (with or without h or l: our texts are always wide); numbers fit d, i, u, x, X
// and c. Each conversion takes the next argument; a conversion whose argument does not fit is shown as
// written and that argument is passed over; extra arguments are ignored. Anything else after a '%' (a '*'
// width, an unknown letter, a lone '%' at the end) is plain text. Widths and precisions above 4096 are
// not taken. The result is cut at maxChars - 1 characters when maxChars is not 0.
std::wstring FormatText(const wchar_t* format, std::initializer_list<FormatArg> args, size_t maxChars = 0);
