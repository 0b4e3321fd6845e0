#pragma once
// CSF string files: labels with bit-inverted UTF-16 texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FileSystem;

inline constexpr size_t kCsfMaxLabelBytes = 10239;
inline constexpr size_t kCsfMaxTextUnits = 20479;

struct CsfEntry {
    std::string label;
    std::wstring text;
};

struct CsfRecord {  // one label as stored, for the authoring tools
    std::string label;
    std::vector<std::wstring> texts;  // every text record, decoded, not tidied
    std::vector<std::string> extras;  // the "WRTS" extra value of each text record ("" for " RTS")
    std::vector<bool> hasExtra;

    bool operator==(const CsfRecord&) const = default;
};

// Leading spaces, spaces after a line feed or tab, runs of spaces and a space before a line feed, tab or
// the end disappear. Nothing else is touched.
void TidyWhitespace(std::wstring& text);

// ASCII case-insensitive label order.
int CompareLabels(const std::string& a, const std::string& b);

// The launcher's reading: the first text of each label, tidied, sorted by label. False (and an empty
// table) for a file that is not CSF or is malformed; never reads past size.
bool ParseCsf(const uint8_t* bytes, size_t size, std::vector<CsfEntry>& entries);
// Every record as stored, in file order, for the tools: labels with all their bytes, every text with all
// its units. False when the file is not CSF, is malformed (records emptied) or stops early at a label
// record (the records before it are kept, as the launcher keeps them); problem then says what and where.
bool ParseCsfRecords(const uint8_t* bytes, size_t size, std::vector<CsfRecord>& records,
                     std::string* problem = nullptr);
std::vector<uint8_t> WriteCsf(const std::vector<CsfRecord>& records);

class CsfTextFile {
public:
    // Reads through the process FileSystem (or the one given); never fails: a bad file has no entries.
    explicit CsfTextFile(std::wstring path);
    CsfTextFile(std::wstring path, const FileSystem& fileSystem);
    virtual ~CsfTextFile() = default;

    size_t EntryCount() const { return entries_.size(); }
    const wchar_t* GetText(const char* label) const;  // null when no entry matches
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
    std::vector<CsfEntry> entries_;
};
