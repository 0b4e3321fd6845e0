#pragma once
// Small writers for the text subsystem's tests: a temporary folder removed at the end, and CSF and BIG
// files built byte by byte so every field can be set, bent or cut.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include "launcher/platform/BinaryFile.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                ("ivl3-text-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path Root() const { return root_; }
    // Names are UTF-8.
    std::filesystem::path Path(const std::string& name) const {
        return root_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
    }
    std::string Narrow(const std::string& name) const { return Path(name).string(); }
    // The launcher's wide form of a path: UTF-16 units.
    std::wstring Wide(const std::string& name) const {
#ifdef _WIN32
        return Path(name).wstring();
#else
        return Utf8ToUtf16(Narrow(name));
#endif
    }

    std::wstring Write(const std::string& name, const Bytes& bytes) const {
        const auto path = Path(name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << "cannot write " << path;
        return Wide(name);
    }

private:
    std::filesystem::path root_;
};

// CSF bytes: little-endian numbers, texts stored as inverted UTF-16 units.
class CsfWriter {
public:
    explicit CsfWriter(uint32_t labelCount, const char* magic = " FSC") {
        Put(magic);
        U32(3);
        U32(labelCount);
        U32(labelCount);
        U32(0);
        U32(0);
    }
    CsfWriter& Label(const std::string& label, int32_t textCount, const char* magic = " LBL") {
        Put(magic);
        U32(static_cast<uint32_t>(textCount));
        U32(static_cast<uint32_t>(label.size()));
        Put(label);
        return *this;
    }
    CsfWriter& Text(const std::wstring& text) { return Units(" RTS", text); }
    CsfWriter& TextWithExtra(const std::wstring& text, const std::string& extra) {
        Units("WRTS", text);
        U32(static_cast<uint32_t>(extra.size()));
        Put(extra);
        return *this;
    }
    // A text record whose units are given as stored (already inverted).
    CsfWriter& StoredText(const std::vector<uint16_t>& stored) {
        Put(" RTS");
        U32(static_cast<uint32_t>(stored.size()));
        for (uint16_t unit : stored) U16(unit);
        return *this;
    }
    CsfWriter& Units(const char* magic, const std::wstring& text) {
        Put(magic);
        U32(static_cast<uint32_t>(text.size()));
        for (wchar_t unit : text) U16(static_cast<uint16_t>(~static_cast<uint32_t>(unit)));
        return *this;
    }
    CsfWriter& Raw(const std::string& bytes) { return Put(bytes); }
    CsfWriter& U32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(value >> shift));
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    CsfWriter& Put(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    void U16(uint16_t value) {
        bytes_.push_back(static_cast<uint8_t>(value & 0xFF));
        bytes_.push_back(static_cast<uint8_t>(value >> 8));
    }
    Bytes bytes_;
};

// BIG bytes: members laid out after the directory unless an entry gives its own offset and size.
struct BigMember {
    std::string name;
    std::string content;
    bool explicitPlace = false;
    uint32_t offset = 0;
    uint32_t size = 0;
};

class BigWriter {
public:
    explicit BigWriter(const char* magic = "BIGF") : magic_(magic) {}
    BigWriter& Add(const std::string& name, const std::string& content) {
        members_.push_back({name, content});
        return *this;
    }
    BigWriter& AddPlaced(const std::string& name, uint32_t offset, uint32_t size) {
        members_.push_back({name, "", true, offset, size});
        return *this;
    }
    BigWriter& EntryCount(uint32_t count) {
        entryCount_ = count;
        hasEntryCount_ = true;
        return *this;
    }
    BigWriter& HeaderSize(uint32_t size) {
        headerSize_ = size;
        hasHeaderSize_ = true;
        return *this;
    }

    Bytes Build() const {
        uint32_t directoryEnd = 16;
        for (const BigMember& member : members_) directoryEnd += 8 + static_cast<uint32_t>(member.name.size()) + 1;
        Bytes out(magic_.begin(), magic_.end());
        BigEndian(out, 0);
        BigEndian(out, hasEntryCount_ ? entryCount_ : static_cast<uint32_t>(members_.size()));
        BigEndian(out, hasHeaderSize_ ? headerSize_ : directoryEnd);
        uint32_t offset = directoryEnd;
        for (const BigMember& member : members_) {
            BigEndian(out, member.explicitPlace ? member.offset : offset);
            BigEndian(out, member.explicitPlace ? member.size : static_cast<uint32_t>(member.content.size()));
            out.insert(out.end(), member.name.begin(), member.name.end());
            out.push_back(0);
            offset += static_cast<uint32_t>(member.content.size());
        }
        for (const BigMember& member : members_) out.insert(out.end(), member.content.begin(), member.content.end());
        return out;
    }

private:
    static void BigEndian(Bytes& out, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
    }
    std::string magic_;
    std::vector<BigMember> members_;
    uint32_t entryCount_ = 0;
    bool hasEntryCount_ = false;
    uint32_t headerSize_ = 0;
    bool hasHeaderSize_ = false;
};

inline std::string AsText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace fixtures
