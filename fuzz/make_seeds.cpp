// Writes the starting corpus of every fuzz target: small valid inputs with each feature of the formats,
// made by the same writers the tools use.
//   make_seeds OUTDIR   (creates OUTDIR/csf, OUTDIR/csf_source, OUTDIR/big, OUTDIR/format, OUTDIR/cmdline,
//                        OUTDIR/sku, OUTDIR/replay, OUTDIR/patch, OUTDIR/patchlist, OUTDIR/manifest,
//                        OUTDIR/publisher_key)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/replays/ReplayHeader.h"
#include "launcher/text/CsfTextFile.h"
#include "launcher/update/list/PatchListText.h"
#include "launcher/update/repair/VersionManifest.h"
#include "patchkit/PatchFormat.h"
#include "tools/CsfSource.h"

namespace fs = std::filesystem;

namespace {

void WriteSeed(const fs::path& folder, const std::string& name, const std::string& bytes) {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string AsString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string Utf16(const std::wstring& text) {
    std::string out;
    for (wchar_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
    return out;
}

void BigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

std::string Big(const char* magic, const std::vector<std::pair<std::string, std::string>>& members) {
    uint32_t headerSize = 16;
    for (const auto& member : members) headerSize += 8 + static_cast<uint32_t>(member.first.size()) + 1;
    std::string out = magic;
    BigEndian(out, 0);
    BigEndian(out, static_cast<uint32_t>(members.size()));
    BigEndian(out, headerSize);
    uint32_t offset = headerSize;
    for (const auto& member : members) {
        BigEndian(out, offset);
        BigEndian(out, static_cast<uint32_t>(member.second.size()));
        out += member.first;
        out.push_back('\0');
        offset += static_cast<uint32_t>(member.second.size());
    }
    for (const auto& member : members) out += member.second;
    return out;
}

const char kSource[] =
    "# seed\n"
    "Launcher:Caption = \"Ironvale 3: Emberfall\"\n"
    "Launcher:NoBaseGame = \"Line one\\nLine two with a \\\"quote\\\" and a backslash \\\\\"\n"
    "Some:Label = \"  spaced   text \\r\\n \" extra \"voice.wav\"\n"
    "Some:Label += \"further \\uD800\\u0000\\uFFFF caf\xC3\xA9\"\n"
    "Empty:Label = none\n"
    "\"Quoted \\u00FF label\" = \"\"\n";

// The tree fuzz_patch applies its inputs to.
std::vector<TreeFile> PatchSeedTree() {
    std::vector<uint8_t> pattern;
    for (int i = 0; i < 300; ++i) pattern.push_back(uint8_t(i * 7));
    const std::string first = "the first file of the tree";
    return {{"a", std::vector<uint8_t>(first.begin(), first.end())},
            {"b.bin", pattern},
            {"Data\\c.txt", {'c'}},
            {"empty", {}}};
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// fuzz_patch reads a first byte 0 as "a whole patch follows" and 1 as "records follow a correct header".
void WritePatchSeeds(const fs::path& folder, const std::string& name, const std::vector<TreeFile>& newTree) {
    const std::vector<uint8_t> patch = BuildPatch(PatchSeedTree(), newTree);
    WriteSeed(folder, name + "_whole", '\0' + AsString(patch));
    WriteSeed(folder, name + "_records", '\1' + AsString(patch).substr(kPatchHeaderSize));
}

// A signed list's every claim and an entry of every operation, as patchpublish writes them.
PatchList SeedList() {
    PatchList list;
    list.baseUrl = "http://127.0.0.1/ivl3/";
    list.claims.sku = "IVL3EP1";
    list.claims.language = "english";
    list.claims.fromVersion = "1.1";
    list.claims.toVersion = "1.2";
    list.claims.hasSequence = true;
    list.claims.sequence = 1718000000;
    list.claims.expires = 20301231;
    list.claims.mirrors = {"https://mirror.example/ivl3/", "ftp://files.example/pub/"};
    const char* targets[] = {"", "", "", "Data\\new.dat", "Data\\old.bak", "", "b.SkuDef"};
    for (int op = OpRun; op <= OpLocalCopySku; ++op) {
        PatchEntry entry;
        entry.op = static_cast<PatchOp>(op);
        entry.name = "file" + std::to_string(op);
        entry.target = targets[op];
        if (IsDownloaded(entry.op)) {
            entry.size = 100 + op;
            entry.hash = 0x1f2e3d00u + static_cast<uint32_t>(op);
            entry.sha256 = std::string(63, '0') + static_cast<char>('a' + op % 6);
        }
        list.entries.push_back(entry);
    }
    return list;
}

// A version manifest with claims, a file without a whole copy and a path with a ";".
VersionManifest SeedManifest() {
    VersionManifest manifest;
    manifest.baseUrl = "http://127.0.0.1/ivl3";
    manifest.sku = "IVL3EP1";
    manifest.language = "english";
    manifest.version = "1.2";
    manifest.files = {{"Data\\units.ini", 45, std::string(64, 'a'), "files/" + std::string(64, 'a')},
                      {"Maps\\a;b.map", 0, std::string(64, '0'), ""}};
    return manifest;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds OUTDIR\n");
        return 1;
    }
    const fs::path out = argv[1];

    std::vector<CsfRecord> records;
    CsfSourceError error;
    if (!ParseCsfSource(kSource, records, error)) {
        std::fprintf(stderr, "make_seeds: seed source line %d: %s\n", error.line, error.message.c_str());
        return 1;
    }
    WriteSeed(out / "csf_source", "seed_all_features.txt", kSource);
    WriteSeed(out / "csf", "seed_all_features.csf", AsString(WriteCsf(records)));
    WriteSeed(out / "csf", "seed_one_label.csf", AsString(WriteCsf({records.front()})));
    WriteSeed(out / "csf", "seed_empty.csf", AsString(WriteCsf({})));

    WriteSeed(out / "big", "seed_bigf.big",
              Big("BIGF", {{"Data\\Launcher\\english.csf", "strings"}, {"readme.txt", ""}}));
    WriteSeed(out / "big", "seed_big4.big", Big("BIG4", {{"a", "1"}, {"A", "2"}, {"b\\c", "3"}}));

    // The first byte is the buffer size in characters (0x40 = 64), the rest the format's UTF-16 units.
    const wchar_t* formats[] = {L"File %d of %d", L"%s KB of %s KB", L"%u:%02u", L"%-5.2ls|%#x|%+I64d|%c|%%|%*d|%"};
    for (size_t i = 0; i < std::size(formats); ++i)
        WriteSeed(out / "format", "seed_" + std::to_string(i), "\x40" + Utf16(formats[i]));

    const wchar_t* lines[] = {
        L"\"C:\\Games\\Ironvale\\IVL3EP1.exe\" -ui",
        L"IVL3EP1.exe -replayGame \"C:\\My Replays\\last one.rep\" -runver 1.02 -quickstart",
        L"x -patchBase http://127.0.0.1/ -getPatch -update\r-ignored",
        L"x \"unclosed quote -win warcastef:abc%3a1.5 a b c d e f g h i j k l m n o p q r s",
    };
    for (size_t i = 0; i < std::size(lines); ++i)
        WriteSeed(out / "cmdline", "seed_" + std::to_string(i), Utf16(lines[i]));

    const char* skuFiles[] = {
        "  SET-EXE RetailExe\\1.2\\game.exe  \r\n",
        "[notes]\r\n\n\rset-exe\t\nset-exe   ..\\Base\\game.exe\t\r\nset-exe second.exe\n",
        "rem nothing\r\nset-exe\r\n",
    };
    for (size_t i = 0; i < std::size(skuFiles); ++i) WriteSeed(out / "sku", "seed_" + std::to_string(i), skuFiles[i]);

    ReplayHeaderFields replay;
    replay.major = 1;
    replay.minor = 9;
    replay.title = L"Skirmish";
    replay.mapName = L"Ashen Ford";
    replay.extraText = L"fourth";
    replay.playerCount = 4;
    WriteSeed(out / "replay", "seed_skirmish", AsString(WriteReplayHeader(replay)));
    replay.title.assign(kReplayTitleUnits, L'T');  // ends at its limit: every later field moves up
    replay.description = L"caf\u00E9";
    WriteSeed(out / "replay", "seed_title_at_limit", AsString(WriteReplayHeader(replay)));

    // Patches: edits with coded literals, copies back in the new file, an add of stored bytes, a delete.
    std::vector<TreeFile> edited = PatchSeedTree();
    edited[0].bytes = Bytes("the second file of the tree, the second file");
    edited[1].bytes.insert(edited[1].bytes.begin() + 100, {1, 2, 3, 4, 5});
    edited[1].bytes.erase(edited[1].bytes.begin() + 200, edited[1].bytes.begin() + 210);
    edited.erase(edited.begin() + 2);
    edited.push_back({"Data\\maps\\new.map", Bytes("a new map, a new map, a new map of the new version")});
    WritePatchSeeds(out / "patch", "seed_edits", edited);
    std::vector<TreeFile> added = PatchSeedTree();
    std::vector<uint8_t> noise;
    for (uint32_t i = 0, x = 1; i < 200; ++i, x = x * 1103515245u + 12345u) noise.push_back(uint8_t(x >> 24));
    added[3].bytes = noise;
    WritePatchSeeds(out / "patch", "seed_stored", added);
    // Added text files that share most of their lines: the patch carries them in its dictionary.
    std::vector<TreeFile> texts = PatchSeedTree();
    std::string shared;
    for (int i = 0; i < 30; ++i)
        shared += "#define UNIT_LIMIT_" + std::to_string(i) + " " + std::to_string(i * 40) + "\n";
    texts.push_back({"Data\\one.ini", Bytes("[one]\n" + shared)});
    texts.push_back({"Data\\two.ini", Bytes("[two]\n" + shared + "speed = 4\n")});
    WritePatchSeeds(out / "patch", "seed_dictionary", texts);

    // The patch list and the manifest, written by the writers the publisher's tools use; the manifest also
    // with a comment before its files.
    WriteSeed(out / "patchlist", "seed_signed_list", WritePatchListText(SeedList()));
    const std::string manifest = ManifestText(SeedManifest());
    WriteSeed(out / "manifest", "seed_manifest", manifest);
    WriteSeed(out / "manifest", "seed_manifest_comment",
              std::string(manifest).insert(manifest.find("file|"), "; files\r\n"));

    // A key file as PEM text with two base64 lines, and the DER sequence it holds.
    WriteSeed(out / "publisher_key", "seed_pem",
              "-----BEGIN PUBLIC KEY-----\nMBMwDQYJKoZIhvcN\nAQEBBQADAgAA\n-----END PUBLIC KEY-----\n");
    WriteSeed(out / "publisher_key", "seed_der", std::string("\x30\x03\x02\x01\x05", 5));
    return 0;
}
