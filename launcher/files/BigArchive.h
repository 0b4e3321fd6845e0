#pragma once
// BIG archives: a big-endian directory of member names with offsets and sizes ("BIGF" or "BIG4").
// Member names are stored as single-byte text, each ended by one zero byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BigEntry {
    std::wstring name;  // folded
    uint32_t size = 0;
    uint32_t offset = 0;
};

// Backslashes become slashes, A..Z become a..z; every other unit is kept.
std::wstring FoldArchiveName(std::wstring name);

// Parses the 16 header bytes and the directory bytes that follow them (header size - 16 bytes). Stops at
// an entry that would run past the directory bytes and keeps the entries read before it. The result is
// sorted by folded name (ordinal over 16-bit units).
struct BigHeader {
    bool valid = false;
    uint32_t entryCount = 0;
    uint32_t headerSize = 0;
};
BigHeader ParseBigHeader(const uint8_t* bytes, size_t size);
std::vector<BigEntry> ParseBigDirectory(const uint8_t* bytes, size_t size, uint32_t entryCount);

class BigArchive {
public:
    explicit BigArchive(std::wstring path);  // never fails: a bad archive has no entries
    size_t EntryCount() const { return entries_.size(); }
    const std::wstring& Path() const { return path_; }
    const std::vector<BigEntry>& Entries() const { return entries_; }
    // The member's bytes; false when the archive has no such member or it cannot be read in full.
    bool Read(const std::wstring& name, std::vector<uint8_t>& bytes) const;

private:
    std::wstring path_;
    std::vector<BigEntry> entries_;
};
