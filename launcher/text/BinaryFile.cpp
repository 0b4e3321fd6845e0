// Binary reading by wide path. Windows opens the wide name directly; the host converts the UTF-16 units
// to the UTF-8 bytes its file names use.
#include "launcher/text/BinaryFile.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// Stands in for each lone surrogate when writing UTF-8 and for each bad UTF-8 sequence when
// decoding. It is written as the three bytes EF BF BD.
constexpr unsigned long kReplacement = 0xFFFD;

// Surrogates come in a pair of a high unit (D800–DBFF) then a low unit (DC00–DFFF). Either one
// alone is not a character.
bool IsHighSurrogate(unsigned long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Takes a code point no greater than 10FFFF and writes 1 to 4 bytes. For example, E9 becomes C3
// A9, and 20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, unsigned long point)
{
    if (point < 0x80) {
        out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

// Splits points from 10000 up into a surrogate pair. For example, 1F600 less 10000 is F600, whose
// top ten bits 3D give D83D and whose low ten bits 200 give DE00.
void AppendUtf16(std::wstring& out, unsigned long point)
{
    if (point >= 0x10000) {
        point -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (point >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (point & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(point));
    }
}

// One code point from UTF-8 at text[pos]; advances pos. Overlong forms, surrogates, values above
// U+10FFFF and cut sequences give U+FFFD and consume one byte.
unsigned long DecodeUtf8(const std::string& text, size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    int extra = 0;
    unsigned long point = 0;
    unsigned long minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, point = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, point = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, point = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // size - pos counts the lead byte too, so a full sequence needs at least extra + 1 bytes left.
    // For example, F0 followed by only two bytes is replaced.
    if (text.size() - pos <= static_cast<size_t>(extra)) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        point = (point << 6) | (next & 0x3F);
    }
    // For example, the overlong C0 80 decodes to 0, which is below 80. Only C0 is consumed, and
    // the lone 80 then fails as a lead byte, so the result is two U+FFFD.
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += static_cast<size_t>(extra) + 1;
    return point;
}

}  // namespace

std::string Utf16ToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the low 16 bits count as a unit, so the text is read as UTF-16 even where wchar_t
        // is 32 bits wide.
        const auto unit = static_cast<unsigned long>(text[i]) & 0xFFFF;
        if (IsHighSurrogate(unit) && i + 1 < text.size() &&
            IsLowSurrogate(static_cast<unsigned long>(text[i + 1]) & 0xFFFF)) {
            const auto low = static_cast<unsigned long>(text[i + 1]) & 0xFFFF;
            // For example, D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, written as F0 9F 98
            // 80.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::wstring Utf8ToUtf16(const std::string& text)
{
    std::wstring out;
    // Decoding never gives more UTF-16 units than there are UTF-8 bytes: a 4-byte sequence yields
    // 2 units. The reserve is therefore enough.
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size())
        AppendUtf16(out, DecodeUtf8(text, pos));
    return out;
}

BinaryFile::~BinaryFile()
{
    if (file_)
        std::fclose(file_);
}

// Any file already open is closed first. After a failed Open, the object holds no file and Seek,
// Size and Read fail or return 0.
bool BinaryFile::Open(const std::wstring& path)
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // A zero inside the path would silently open a different, shorter name.
    if (path.empty() || path.find(L'\0') != std::wstring::npos)
        return false;
#ifdef _WIN32
    file_ = _wfopen(path.c_str(), L"rb");
#else
    const std::string name = Utf16ToUtf8(path);
    file_ = std::fopen(name.c_str(), "rb");
    // The host C library opens folders for reading too; only regular files are files here, as on Windows.
    struct stat info {};
    // fstat works on the stream's descriptor, so the check applies to the file actually opened,
    // not to the name looked up again.
    if (file_ && (fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode))) {
        std::fclose(file_);
        file_ = nullptr;
    }
#endif
    return file_ != nullptr;
}

bool BinaryFile::Seek(uint64_t offset)
{
    // The seek functions take signed 64-bit offsets, so a larger offset would wrap to a negative
    // one. It is refused instead.
    if (!file_ || offset > static_cast<uint64_t>(INT64_MAX))
        return false;
#ifdef _WIN32
    return _fseeki64(file_, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// Finds the size by seeking to the end and back again. The read position is kept, and if it cannot
// be put back, false is returned even though the end was found.
bool BinaryFile::Size(uint64_t& size)
{
    if (!file_)
        return false;
#ifdef _WIN32
    const __int64 here = _ftelli64(file_);
    if (here < 0 || _fseeki64(file_, 0, SEEK_END) != 0)
        return false;
    const __int64 end = _ftelli64(file_);
    const bool restored = _fseeki64(file_, here, SEEK_SET) == 0;
#else
    const off_t here = ftello(file_);
    if (here < 0 || fseeko(file_, 0, SEEK_END) != 0)
        return false;
    const off_t end = ftello(file_);
    const bool restored = fseeko(file_, here, SEEK_SET) == 0;
#endif
    if (end < 0 || !restored)
        return false;
    size = static_cast<uint64_t>(end);
    return true;
}

// Returns the number of bytes read. This is less than count at end of file or on an error, and the
// two are not told apart here.
size_t BinaryFile::Read(void* buffer, size_t count)
{
    if (!file_ || count == 0)
        return 0;
    return std::fread(buffer, 1, count, file_);
}
