/*
 * Makes and recognises the names of deferred copies and reads the file named by a registration
 * text, with no system calls. A name is 16 hexadecimal time digits, "-", 8 decimal index digits
 * and ".dat", 29 characters in all.
 */
#include "launcher/update/store/DeferredCopies.h"

#include <cwchar>

namespace {

// Two halves of 8 hexadecimal digits each.
constexpr size_t kTimeDigits = 16;
constexpr size_t kIndexDigits = 8;
constexpr wchar_t kExtension[] = L".dat";

bool AllOf(const std::wstring& text, size_t from, size_t count, const wchar_t* allowed) {
    for (size_t i = from; i < from + count; ++i)
        if (text[i] == L'\0' || std::wcschr(allowed, text[i]) == nullptr) return false;
    return true;
}

}  // namespace

std::wstring DeferredCopyName(uint32_t timeHigh, uint32_t timeLow, size_t index) {
    // Large enough for the 29-character name and its terminator.
    wchar_t name[48] = {};
    // For example, timeHigh 0x1, timeLow 0xabc and index 3 give "0000000100000abc-00000003.dat".
    std::swprintf(name, 48, L"%08lx%08lx-%08lu.dat", static_cast<unsigned long>(timeHigh),
                  static_cast<unsigned long>(timeLow), static_cast<unsigned long>(index));
    return name;
}

bool IsDeferredCopyName(const std::wstring& name) {
    // The extension starts at position 25, right after the index digits.
    const size_t extension = kTimeDigits + 1 + kIndexDigits;
    return name.size() == extension + 4 && AllOf(name, 0, kTimeDigits, L"0123456789abcdef") &&
           name[kTimeDigits] == L'-' && AllOf(name, kTimeDigits + 1, kIndexDigits, L"0123456789") &&
           name.compare(extension, std::wstring::npos, kExtension) == 0;
}

std::wstring RegisteredFile(const std::wstring& registration) {
    std::wstring text = registration;
    // "\"C:\\g\\a.dat\" /x" yields C:\g\a.dat; an unclosed quote takes the rest of the text after
    // it.
    if (!text.empty() && text.front() == L'"') {
        const size_t close = text.find(L'"', 1);
        text = text.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
    } else if (text.compare(0, 4, L"\\??\\") == 0) {
        text = text.substr(4);
    } else {
        // "C:\g\a.dat /x" yields C:\g\a.dat; text without a blank is kept whole.
        text = text.substr(0, text.find(L' '));
    }
    return text;
}

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    // "C:\g\deferred\a.dat" gives "a.dat".
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
