// bigtool: packs a folder into a BIG archive, lists one and extracts a member.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "launcher/files/BigArchive.h"
#include "launcher/platform/BinaryFile.h"
#include "launcher/platform/TextConversion.h"

namespace fs = std::filesystem;

namespace {

// Printed to stdout for --help and to stderr, with exit status 1, when the arguments match no
// command.
const char kUsage[] =
    "usage: bigtool pack FOLDER OUT.big [--magic BIGF|BIG4]\n"
    "       bigtool list IN.big\n"
    "       bigtool extract IN.big MEMBER OUTFILE\n"
    "       bigtool --help\n"
    "\n"
    "pack stores every file below FOLDER under its relative path with backslashes (as the game names its\n"
    "members), sorted the way the launcher searches them; the magic is BIGF unless given.\n"
    "Member names are single-byte text, each ended by one zero byte; pack accepts printable ASCII names.\n"
    "list shows offset, size and name of each member as the launcher looks it up (lower case, forward\n"
    "slashes). extract finds MEMBER the same way, ignoring letter case and the kind of slash.\n";

// The fixed header in front of the directory: the 4-byte magic, the little-endian archive size,
// the big-endian entry count and the big-endian end of the directory, which is also where member
// data starts.
constexpr size_t kHeaderSize = 16;

// Returns 1 so that callers can write return Fail(...) and hand the exit status straight back to
// main.
int Fail(const std::string& message) {
    std::fprintf(stderr, "bigtool: %s\n", message.c_str());
    return 1;
}

// Most significant byte first, so 0x00000102 becomes the bytes 00 00 01 02.
void PutBigEndian32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// Least significant byte first, so 0x00000102 becomes the bytes 02 01 00 00; only the archive-size
// field uses this order.
void PutLittleEndian32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

// One file to pack; folded decides the sort order and the duplicate check, while name is what the
// directory stores.
struct Member {
    std::string name;    // as stored: relative path with backslashes
    std::string folded;  // as the launcher compares it
    fs::path file;
};

// Round-trips through wide text so that ordering and equality come from the same FoldArchiveName
// the launcher uses for lookups.
std::string FoldNarrow(const std::string& name) {
    return ToNarrow(FoldArchiveName(ToWide(name)));
}

// Accepts only bytes 0x20 to 0x7E; a byte above 0x7F fails, whether char is signed (negative) or
// unsigned (not below 0x7F).
bool IsStorableName(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Every regular file below the folder, except the archive being written.
bool CollectMembers(const fs::path& folder, const fs::path& out, std::vector<Member>& members, std::string& problem) {
    // The error_code overloads turn filesystem failures into a problem message instead of an
    // exception.
    std::error_code error;
    // weakly_canonical works even though OUT.big may not exist yet; comparing canonical paths
    // stops a previous archive inside FOLDER from being packed into the new one.
    const fs::path outFull = fs::weakly_canonical(out, error);
    fs::recursive_directory_iterator walk(folder, error);
    if (error) {
        problem = "cannot list " + folder.string() + ": " + error.message();
        return false;
    }
    // increment(error) records a failure that is only noticed at the top of the next pass.
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (error) {
            problem = "cannot list " + folder.string() + ": " + error.message();
            return false;
        }
        if (!walk->is_regular_file(error) || fs::weakly_canonical(walk->path(), error) == outFull) continue;
        // A file FOLDER/data/ini/a.ini becomes "data/ini/a.ini" and then the stored name
        // "data\ini\a.ini".
        std::string name = walk->path().lexically_relative(folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        if (!IsStorableName(name)) {
            problem = "the file name " + name + " is not printable ASCII; member names are single-byte text";
            return false;
        }
        members.push_back({name, FoldNarrow(name), walk->path()});
    }
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return a.folded < b.folded;  // the names are ASCII: byte order is the launcher's unit order
    });
    // After the sort, equal folded names sit next to each other, so checking neighbours finds
    // every collision, such as "Art\A.tga" beside "art\a.tga" on a case-sensitive filesystem.
    for (size_t i = 1; i < members.size(); ++i) {
        if (members[i].folded == members[i - 1].folded) {
            problem = members[i - 1].name + " and " + members[i].name + " name the same member";
            return false;
        }
    }
    return true;
}

// istreambuf_iterator sets eof and fail at the end of the file, so only bad() counts as a read
// error.
bool ReadWhole(const fs::path& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int Pack(const std::string& folder, const std::string& outPath, const std::string& magic) {
    std::vector<Member> members;
    std::string problem;
    if (!fs::is_directory(folder)) return Fail(folder + " is not a folder");
    if (!CollectMembers(folder, outPath, members, problem)) return Fail(problem);

    // Each directory entry takes 8 bytes for offset and size, then the name and its zero byte:
    // members "a.txt" and "b\c.ini" give 16 + 14 + 16 = 46.
    uint64_t headerSize = kHeaderSize;
    for (const Member& member : members) headerSize += 8 + member.name.size() + 1;
    // Every file is read into memory first, so the total size is known before any byte is written.
    std::vector<std::string> contents(members.size());
    uint64_t total = headerSize;
    for (size_t i = 0; i < members.size(); ++i) {
        if (!ReadWhole(members[i].file, contents[i])) return Fail("cannot read " + members[i].file.string());
        total += contents[i].size();
    }
    // The sums are kept in 64 bits, so the check cannot wrap; passing it means every offset, size
    // and the total fit the 32-bit fields.
    if (total > UINT32_MAX) return Fail("the archive would be larger than 4 GiB; offsets are 32-bit");

    std::string out = magic;
    PutLittleEndian32(out, static_cast<uint32_t>(total));  // the archive's size; readers ignore it
    PutBigEndian32(out, static_cast<uint32_t>(members.size()));
    PutBigEndian32(out, static_cast<uint32_t>(headerSize));
    // Data is laid out back to back in directory order: with a 46-byte header and sizes 10 and 3,
    // the offsets are 46 and 56 and the total is 59.
    uint64_t offset = headerSize;
    for (size_t i = 0; i < members.size(); ++i) {
        PutBigEndian32(out, static_cast<uint32_t>(offset));
        PutBigEndian32(out, static_cast<uint32_t>(contents[i].size()));
        out += members[i].name;
        out.push_back('\0');
        offset += contents[i].size();
    }
    // Appended in the same order as the directory, so each stored offset matches where its bytes
    // land.
    for (const std::string& content : contents) out += content;

    // Closing before testing the stream makes a failed flush count as a write error.
    std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    if (!file) return Fail("cannot write " + outPath);
    // An empty archive is still written and the exit status stays 0; only a warning is printed.
    if (members.empty())
        std::fprintf(stderr, "bigtool: warning: %s has no members; the launcher does not mount such an archive\n",
                     outPath.c_str());
    return 0;
}

// The directory as the launcher reads it, and what is wrong with the archive, if anything.
struct Inspection {
    // Entries that parsed cleanly, possibly fewer than the header claims; fileSize lets callers
    // flag entries whose data runs past the end.
    std::vector<BigEntry> entries;
    uint64_t fileSize = 0;
    std::string problem;
};

// Each failure sets problem and returns whatever entries were already gathered, which is none
// before the directory is parsed.
Inspection Inspect(const std::string& path) {
    Inspection result;
    BinaryFile file;
    uint8_t headerBytes[kHeaderSize];
    if (!file.Open(Utf8ToUtf16(path)) || !file.Size(result.fileSize)) {
        result.problem = "cannot read " + path;
        return result;
    }
    // Passes the count actually read, so a file shorter than 16 bytes is judged by ParseBigHeader
    // from the bytes it has.
    const size_t got = file.Read(headerBytes, kHeaderSize);
    const BigHeader header = ParseBigHeader(headerBytes, got);
    if (!header.valid) {
        result.problem = path + " is not a BIG archive";
        return result;
    }
    // Needed before the unsigned subtraction below, which would otherwise wrap to a huge directory
    // size.
    if (header.headerSize < kHeaderSize) {
        result.problem = path + ": the header size is below 16, so the archive has no entries";
        return result;
    }
    if (header.headerSize > result.fileSize) {
        result.problem = path + ": the directory runs past the end of the file";
        return result;
    }
    // The directory is the bytes from offset 16 up to headerSize, read as the bytes following the
    // header.
    std::vector<uint8_t> directory(header.headerSize - kHeaderSize);
    if (file.Read(directory.data(), directory.size()) != directory.size()) {
        result.problem = "cannot read " + path;
        return result;
    }
    // A short directory keeps its parsed entries, so List still shows them before reporting the
    // problem.
    result.entries = ParseBigDirectory(directory.data(), directory.size(), header.entryCount);
    if (result.entries.size() < header.entryCount)
        result.problem = path + ": the directory ends after " + std::to_string(result.entries.size()) + " of " +
                         std::to_string(header.entryCount) + " entries";
    return result;
}

// Widened to 64 bits so that offset 0xFFFFFFF0 with size 0x20 sums to 0x100000010 instead of
// wrapping to 0x10.
bool Outside(const BigEntry& entry, uint64_t fileSize) {
    return uint64_t{entry.offset} + entry.size > fileSize;
}

// Every parsed entry is printed even when the archive has a problem; the problem then makes the
// exit status 1.
int List(const std::string& path) {
    const Inspection inspection = Inspect(path);
    for (const BigEntry& entry : inspection.entries) {
        std::printf("%10u %10u %s%s\n", static_cast<unsigned>(entry.offset), static_cast<unsigned>(entry.size),
                    ToNarrow(entry.name).c_str(), Outside(entry, inspection.fileSize) ? "  (outside the archive)" : "");
    }
    return inspection.problem.empty() ? 0 : Fail(inspection.problem);
}

// Inspect runs first to give a precise message for a damaged or empty archive; the lookup itself
// goes through BigArchive, as the launcher's does.
int Extract(const std::string& path, const std::string& member, const std::string& outPath) {
    const Inspection inspection = Inspect(path);
    if (inspection.entries.empty())
        return Fail(inspection.problem.empty() ? path + " has no members" : inspection.problem);
    const BigArchive archive(Utf8ToUtf16(path));
    std::vector<uint8_t> bytes;
    // A folded name that is present in the directory means the member exists but could not be
    // read, which is reported as lying outside the file.
    if (!archive.Read(ToWide(member), bytes)) {
        const std::wstring folded = FoldArchiveName(ToWide(member));
        const bool listed = std::any_of(archive.Entries().begin(), archive.Entries().end(),
                                        [&](const BigEntry& entry) { return entry.name == folded; });
        return Fail(listed ? member + " lies outside the archive file" : "no member " + member + " in " + path);
    }
    std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return file ? 0 : Fail("cannot write " + outPath);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The magic option is accepted only as the fourth and fifth arguments, exactly as --magic
    // followed by BIGF or BIG4.
    if ((args.size() == 3 || args.size() == 5) && args[0] == "pack") {
        std::string magic = "BIGF";
        if (args.size() == 5) {
            if (args[3] != "--magic" || (args[4] != "BIGF" && args[4] != "BIG4"))
                return Fail("the magic is given as --magic BIGF or --magic BIG4");
            magic = args[4];
        }
        return Pack(args[1], args[2], magic);
    }
    if (args.size() == 2 && args[0] == "list") return List(args[1]);
    if (args.size() == 4 && args[0] == "extract") return Extract(args[1], args[2], args[3]);
    std::fputs(kUsage, stderr);
    return 1;
}
