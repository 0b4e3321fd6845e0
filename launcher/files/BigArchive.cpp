// The BIG directory: a 16-byte big-endian header, then entries of offset, size and a zero-terminated
// single-byte name. Members are read by reopening the archive file each time.
#include "launcher/files/BigArchive.h"

#include <algorithm>
#include <cstring>

#include "launcher/platform/BinaryFile.h"

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kEntryFixedSize = 8;  // offset and size, before the name

uint32_t ReadBigEndian32(const uint8_t* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

// Ordinal order over 16-bit units; a name that is a prefix of another sorts first.
bool NameLess(const std::wstring& a, const std::wstring& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return static_cast<uint16_t>(x) < static_cast<uint16_t>(y);
    });
}

bool EntryLess(const BigEntry& a, const BigEntry& b) {
    return NameLess(a.name, b.name);
}

}  // namespace

std::wstring FoldArchiveName(std::wstring name) {
    for (wchar_t& unit : name) {
        if (unit == L'\\')
            unit = L'/';
        else if (unit >= L'A' && unit <= L'Z')
            unit = static_cast<wchar_t>(unit + 0x20);
    }
    return name;
}

BigHeader ParseBigHeader(const uint8_t* bytes, size_t size) {
    BigHeader header;
    if (!bytes || size < kHeaderSize) return header;
    if (std::memcmp(bytes, "BIGF", 4) != 0 && std::memcmp(bytes, "BIG4", 4) != 0) return header;
    header.valid = true;
    header.entryCount = ReadBigEndian32(bytes + 8);
    header.headerSize = ReadBigEndian32(bytes + 12);
    return header;
}

std::vector<BigEntry> ParseBigDirectory(const uint8_t* bytes, size_t size, uint32_t entryCount) {
    std::vector<BigEntry> entries;
    size_t pos = 0;
    // The count comes from the file: it is never trusted for an allocation, only as a limit.
    for (uint32_t i = 0; i < entryCount && bytes; ++i) {
        if (size - pos < kEntryFixedSize) break;
        const uint8_t* nameStart = bytes + pos + kEntryFixedSize;
        const size_t room = size - pos - kEntryFixedSize;
        const auto* terminator = static_cast<const uint8_t*>(std::memchr(nameStart, 0, room));
        if (!terminator) break;
        BigEntry entry;
        entry.offset = ReadBigEndian32(bytes + pos);
        entry.size = ReadBigEndian32(bytes + pos + 4);
        // Each name byte becomes one unit: the names are plain ASCII in practice.
        entry.name.assign(nameStart, terminator);
        entry.name = FoldArchiveName(std::move(entry.name));
        entries.push_back(std::move(entry));
        pos = static_cast<size_t>(terminator - bytes) + 1;
    }
    // Stable, so that of two equal names the first in the file answers.
    std::stable_sort(entries.begin(), entries.end(), EntryLess);
    return entries;
}

BigArchive::BigArchive(std::wstring path) : path_(std::move(path)) {
    BinaryFile file;
    uint64_t fileSize = 0;
    if (!file.Open(path_) || !file.Size(fileSize)) return;
    uint8_t headerBytes[kHeaderSize];
    if (file.Read(headerBytes, kHeaderSize) != kHeaderSize) return;
    const BigHeader header = ParseBigHeader(headerBytes, kHeaderSize);
    if (!header.valid || header.headerSize < kHeaderSize) return;
    // A directory longer than the file cannot be read in full; checking first avoids a huge allocation.
    const uint64_t directorySize = header.headerSize - kHeaderSize;
    if (directorySize > fileSize - kHeaderSize) return;
    std::vector<uint8_t> directory(static_cast<size_t>(directorySize));
    if (file.Read(directory.data(), directory.size()) != directory.size()) return;
    entries_ = ParseBigDirectory(directory.data(), directory.size(), header.entryCount);
}

bool BigArchive::Read(const std::wstring& name, std::vector<uint8_t>& bytes) const {
    BigEntry key;
    key.name = FoldArchiveName(name);
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), key, EntryLess);
    if (found == entries_.end() || found->name != key.name) return false;

    BinaryFile file;
    uint64_t fileSize = 0;
    if (!file.Open(path_) || !file.Size(fileSize)) return false;
    // A member that lies outside the file could never be read in full; refuse it before allocating.
    if (static_cast<uint64_t>(found->offset) + found->size > fileSize || !file.Seek(found->offset)) return false;
    std::vector<uint8_t> member(found->size);
    if (file.Read(member.data(), member.size()) != member.size()) return false;
    bytes = std::move(member);
    return true;
}
