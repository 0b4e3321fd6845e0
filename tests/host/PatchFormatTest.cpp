// Our patch format: SHA-256, round trips of the delta, trees with adds, deletes and patches, and damaged or
// hostile patches refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "patchkit/DeltaEncoder.h"
#include "patchkit/LiteralCoder.h"
#include "patchkit/LiteralModel.h"
#include "patchkit/PatchFormat.h"
#include "patchkit/Sha256.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(std::mt19937& random, size_t size) {
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Builds a one-file patch, applies it to the old bytes and gives back the result and the patch size.
Bytes RoundTrip(const Bytes& oldBytes, const Bytes& newBytes, size_t* patchSize = nullptr) {
    std::vector<TreeFile> tree = {{"data\\file.bin", oldBytes}};
    const Bytes patch = BuildPatch(tree, {{"data\\file.bin", newBytes}});
    EXPECT_FALSE(patch.empty());
    if (patchSize) *patchSize = patch.size();
    std::string error;
    EXPECT_TRUE(ApplyPatchToTree(patch.data(), patch.size(), tree, error)) << error;
    EXPECT_EQ(tree.size(), 1u);
    return tree.empty() ? Bytes{} : tree[0].bytes;
}

TEST(Sha256, PublishedVectors) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        const Bytes bytes = ToBytes(c.input);
        EXPECT_EQ(DigestHex(Sha256Of(bytes.data(), bytes.size())), c.digest) << c.input.size();
        EXPECT_EQ(DigestHex(Sha256OfPortable(bytes.data(), bytes.size())), c.digest) << c.input.size();
        EXPECT_EQ(Sha256Hex(bytes.data(), bytes.size()), c.digest) << c.input.size();
    }
}

TEST(Sha256, PiecewiseAndFastPathAgreeWithPortableRounds) {
    std::mt19937 random(7);
    for (size_t size = 0; size < 1200; size += 13) {
        const Bytes bytes = RandomBytes(random, size);
        Sha256 hash;
        for (size_t at = 0; at < size;) {
            const size_t piece = std::min<size_t>(size - at, random() % 150);
            hash.Update(bytes.data() + at, piece);
            at += piece;
        }
        EXPECT_EQ(hash.Finish(), Sha256OfPortable(bytes.data(), bytes.size())) << size;
    }
}

// Edits spread over a copy of the bytes: substitutions, insertions and deletions of a few bytes.
Bytes Edited(std::mt19937& random, Bytes bytes, int edits) {
    for (int i = 0; i < edits && !bytes.empty(); ++i) {
        const size_t at = random() % bytes.size();
        const size_t length = 1 + random() % 12;
        switch (random() % 3) {
        case 0:
            for (size_t j = at; j < std::min(bytes.size(), at + length); ++j) bytes[j] = uint8_t(random());
            break;
        case 1: {
            const Bytes inserted = RandomBytes(random, length);
            bytes.insert(bytes.begin() + at, inserted.begin(), inserted.end());
            break;
        }
        default: bytes.erase(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + length));
        }
    }
    return bytes;
}

TEST(PatchFormat, RoundTripsOfRandomPairs) {
    std::mt19937 random(11);
    const Bytes large = RandomBytes(random, 1 << 20);
    Bytes shifted = large;
    shifted.insert(shifted.begin() + 1000, 37, 0xAB);
    shifted.erase(shifted.begin() + 500000, shifted.begin() + 500100);
    const struct {
        const char* name;
        Bytes oldBytes;
        Bytes newBytes;
        size_t maxPatch;  // what a good delta stays under, for the cases where it can be judged
    } cases[] = {
        {"empty to empty", {}, {}, 200},
        {"empty to one byte", {}, {0x42}, 200},
        {"one byte to empty", {0x42}, {}, 200},
        {"one byte changed", {0x42}, {0x43}, 200},
        {"small different", RandomBytes(random, 100), RandomBytes(random, 90), 400},
        {"1 MB scattered edits", large, Edited(random, large, 40), 4000},
        {"1 MB insertion and deletion", large, shifted, 400},
        {"1 MB completely different", large, RandomBytes(random, 1 << 20), (1 << 20) + 4000},
        {"1 MB of zeros from nothing", {}, Bytes(1 << 20, 0), 600},
        {"1 MB from 1 byte", {0}, Bytes(1 << 20, 0), 600},
        {"repeated pattern",
         {},
         [] {
             Bytes b;
             for (int i = 0; i < 5000; ++i) b.push_back(uint8_t(i % 7));
             return b;
         }(),
         400},
    };
    for (const auto& c : cases) {
        size_t patchSize = 0;
        EXPECT_EQ(RoundTrip(c.oldBytes, c.newBytes, &patchSize), c.newBytes) << c.name;
        EXPECT_LE(patchSize, c.maxPatch) << c.name;
    }
}

TEST(PatchFormat, RoundTripsOfManySmallEdits) {
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round) {
        const Bytes oldBytes = RandomBytes(random, random() % 5000);
        const Bytes newBytes = Edited(random, oldBytes, 1 + round % 9);
        EXPECT_EQ(RoundTrip(oldBytes, newBytes), newBytes) << round;
    }
}

Bytes ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two of the project's own programs: real machine code that shares a lot.
TEST(PatchFormat, RoundTripOfRealPrograms) {
    const Bytes oldBytes = ReadWhole(IVL3_PATCHBUILD);
    const Bytes newBytes = ReadWhole(IVL3_PATCHPUBLISH);
    ASSERT_GT(oldBytes.size(), 10000u);
    ASSERT_GT(newBytes.size(), 10000u);
    size_t patchSize = 0;
    EXPECT_EQ(RoundTrip(oldBytes, newBytes, &patchSize), newBytes);
    std::printf("patchbuild %zu -> patchpublish %zu bytes: patch %zu bytes\n", oldBytes.size(), newBytes.size(),
                patchSize);
    EXPECT_LT(patchSize, newBytes.size());
}

std::vector<TreeFile> SortedTree(std::vector<TreeFile> tree) {
    std::sort(tree.begin(), tree.end(), [](const TreeFile& a, const TreeFile& b) { return a.path < b.path; });
    return tree;
}

TEST(PatchFormat, TreeWithAddsDeletesAndPatches) {
    std::mt19937 random(3);
    const Bytes program = RandomBytes(random, 70000);
    const std::vector<TreeFile> oldTree = {
        {"game.exe", program},
        {"Data\\maps\\one.map", ToBytes("map one, first edition")},
        {"Data\\gone.txt", ToBytes("this file goes away")},
        {"readme.txt", ToBytes("unchanged")},
        {"empty.dat", {}},
    };
    const std::vector<TreeFile> newTree = {
        {"game.exe", Edited(random, program, 5)},      {"Data\\maps\\one.map", ToBytes("map one, second edition")},
        {"Data\\maps\\two.map", ToBytes("a new map")}, {"readme.txt", ToBytes("unchanged")},
        {"empty.dat", ToBytes("no longer empty")},     {"new\\deep\\folder\\nothing.dat", {}},
    };
    const Bytes patch = BuildPatch(oldTree, newTree);
    ASSERT_FALSE(patch.empty());

    std::vector<PatchRecord> records;
    std::string error;
    ASSERT_TRUE(ReadPatch(patch.data(), patch.size(), records, error)) << error;
    std::vector<std::pair<std::string, PatchChange>> listed;
    for (const PatchRecord& record : records) listed.emplace_back(record.path, record.change);
    const std::vector<std::pair<std::string, PatchChange>> expected = {
        {"Data\\gone.txt", PatchChange::Delete},   {"Data\\maps\\one.map", PatchChange::Patch},
        {"Data\\maps\\two.map", PatchChange::Add}, {"empty.dat", PatchChange::Patch},
        {"game.exe", PatchChange::Patch},          {"new\\deep\\folder\\nothing.dat", PatchChange::Add},
    };
    EXPECT_EQ(listed, expected);  // the unchanged file is left out

    std::vector<TreeFile> tree = oldTree;
    ASSERT_TRUE(ApplyPatchToTree(patch.data(), patch.size(), tree, error)) << error;
    EXPECT_EQ(SortedTree(tree), SortedTree(newTree));

    // Applying again finds every file done; a tree with a foreign old file is left exactly as it was.
    ASSERT_TRUE(ApplyPatchToTree(patch.data(), patch.size(), tree, error)) << error;
    EXPECT_EQ(SortedTree(tree), SortedTree(newTree));
    std::vector<TreeFile> wrong = oldTree;
    wrong[1].bytes = ToBytes("map one, a modded edition");
    const std::vector<TreeFile> before = wrong;
    EXPECT_FALSE(ApplyPatchToTree(patch.data(), patch.size(), wrong, error));
    EXPECT_EQ(error, "Data\\maps\\one.map: old file differs");
    EXPECT_EQ(wrong, before);
}

TEST(PatchFormat, HalfPatchedTreeIsFinished) {
    const std::vector<TreeFile> oldTree = {
        {"a.dat", ToBytes("old a")}, {"b.dat", ToBytes("old b")}, {"c.dat", ToBytes("old c")}};
    const std::vector<TreeFile> newTree = {
        {"a.dat", ToBytes("new a")}, {"b.dat", ToBytes("new b")}, {"d.dat", ToBytes("new d")}};
    const Bytes patch = BuildPatch(oldTree, newTree);
    // As a killed run leaves it: a and d already new, c already gone, b still old.
    std::vector<TreeFile> tree = {
        {"a.dat", ToBytes("new a")}, {"b.dat", ToBytes("old b")}, {"d.dat", ToBytes("new d")}};
    std::string error;
    ASSERT_TRUE(ApplyPatchToTree(patch.data(), patch.size(), tree, error)) << error;
    EXPECT_EQ(SortedTree(tree), SortedTree(newTree));
}

TEST(PatchFormat, PathsThatLeaveTheTargetAreRefused) {
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"file.dat", true},
        {"Data\\Maps\\x.map", true},
        {"name with spaces.txt", true},
        {"caf\xC3\xA9.txt", true},
        {"..\\outside.dat", false},
        {"Data\\..\\..\\x", false},
        {"..", false},
        {"C:\\Windows\\x.dll", false},
        {"C:x.dll", false},
        {"\\\\server\\share\\x", false},
        {"\\rooted.dat", false},
        {"Data\\", false},
        {"a\\\\b", false},
        {".\\a", false},
        {"a/../../b", false},
        {"...\\x", false},
        {".. \\x", false},
        {"file.dat:stream", false},
        {"a\tb", false},
        {"", false},
        {"a?b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafePatchPath(c.path), c.safe) << c.path;

    // The builder will not write such a patch, and the reader will not accept one written by hand.
    EXPECT_TRUE(BuildPatch({}, {{"..\\evil.dll", ToBytes("x")}}).empty());
    Bytes patch = BuildPatch({}, {{"aa\\evil.dll", ToBytes("x")}});
    const auto at = std::search(patch.begin(), patch.end(), std::begin("aa\\evil"), std::end("aa\\evil") - 1);
    ASSERT_NE(at, patch.end());
    at[0] = '.';
    at[1] = '.';
    SealPatch(patch);
    std::vector<TreeFile> tree;
    std::string error;
    EXPECT_FALSE(ApplyPatchToTree(patch.data(), patch.size(), tree, error));
    EXPECT_EQ(error, "..\\evil.dll: path leaves the target folder or is not allowed");
    EXPECT_TRUE(tree.empty());
}

TEST(PatchFormat, SamePathTwiceIsRefused) {
    EXPECT_TRUE(BuildPatch({}, {{"a.dat", ToBytes("1")}, {"A.DAT", ToBytes("2")}}).empty());
    Bytes patch = BuildPatch({}, {{"a.dat", ToBytes("1")}, {"b.dat", ToBytes("2")}});
    const auto at = std::search(patch.begin(), patch.end(), std::begin("b.dat"), std::end("b.dat") - 1);
    ASSERT_NE(at, patch.end());
    at[0] = 'A';
    SealPatch(patch);
    std::vector<PatchRecord> records;
    std::string error;
    EXPECT_FALSE(ReadPatch(patch.data(), patch.size(), records, error));
    EXPECT_FALSE(error.empty());
}

// A small tree patch whose every shortened form must be refused with a reason.
Bytes SmallPatch() {
    return BuildPatch({{"x.bin", ToBytes("the old contents of x, long enough to be matched")}, {"gone", {1, 2}}},
                      {{"x.bin", ToBytes("the new contents of x, long enough to be matched!")},
                       {"y\\added.txt", ToBytes("added added added added")}});
}

TEST(PatchFormat, EveryTruncationIsRefused) {
    const Bytes patch = SmallPatch();
    for (size_t length = 0; length < patch.size(); ++length) {
        const Bytes cut(patch.begin(), patch.begin() + length);
        std::vector<PatchRecord> records;
        std::string error;
        EXPECT_FALSE(ReadPatch(cut.data(), cut.size(), records, error)) << length;
        EXPECT_FALSE(error.empty()) << length;
        EXPECT_TRUE(records.empty()) << length;
    }
}

TEST(PatchFormat, FlippedBytesAreRefused) {
    const Bytes patch = SmallPatch();
    for (size_t at = 0; at < patch.size(); ++at) {
        Bytes bent = patch;
        bent[at] ^= 0x5A;
        std::vector<PatchRecord> records;
        std::string error;
        EXPECT_FALSE(ReadPatch(bent.data(), bent.size(), records, error)) << at;
        EXPECT_FALSE(error.empty()) << at;
    }
}

// With the checksum made right again, damage inside the records must still be caught by the field checks,
// the instruction checks or the new file's SHA-256, and the tree must stay as it was. Only a changed name
// (it then adds or deletes another file) or a changed reference of a record that copies nothing from its
// reference (the new file comes out the same) can still make a consistent patch.
TEST(PatchFormat, ResealedDamageNeverChangesTheTree) {
    const std::vector<TreeFile> oldTree = {{"x.bin", ToBytes("the old contents of x, long enough to be matched")},
                                           {"gone", {1, 2}}};
    const Bytes patch = SmallPatch();
    std::vector<std::pair<size_t, size_t>> names;
    for (const std::string name : {"gone", "x.bin", "y\\added.txt"}) {
        const auto at = std::search(patch.begin(), patch.end(), name.begin(), name.end());
        ASSERT_NE(at, patch.end()) << name;
        names.emplace_back(at - patch.begin(), at - patch.begin() + name.size());
    }
    std::vector<PatchRecord> records;
    std::string readError;
    ASSERT_TRUE(ReadPatch(patch.data(), patch.size(), records, readError)) << readError;
    for (const PatchRecord& record : records) {
        if (!record.body) continue;
        // The reference is the one byte before the body's one-byte length.
        ASSERT_EQ(record.reference, 0u);
        ASSERT_LT(record.bodySize, 128u);
        const size_t at = size_t(record.body - patch.data()) - 2;
        names.emplace_back(at, at + 1);
    }
    const auto inName = [&](size_t at) {
        return std::any_of(names.begin(), names.end(),
                           [at](auto range) { return at >= range.first && at < range.second; });
    };
    for (size_t at = kPatchHeaderSize; at < patch.size(); ++at) {
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes bent = patch;
            bent[at] ^= flip;
            SealPatch(bent);
            std::vector<TreeFile> tree = oldTree;
            std::string error;
            if (ApplyPatchToTree(bent.data(), bent.size(), tree, error)) {
                EXPECT_TRUE(inName(at)) << at;
                continue;
            }
            EXPECT_FALSE(error.empty()) << at;
            EXPECT_EQ(tree, oldTree) << at;
        }
    }
}

TEST(PatchFormat, HostileSizesAreRefusedBeforeAllocating) {
    // A hand-written patch: one add record that claims 2 GB of output from a 3-byte body.
    Bytes patch = {'I', 'V', 'P', 'A', 'T', 'C', 'H', kPatchFormatVersion};
    patch.resize(kPatchHeaderSize);
    patch.push_back(0);  // no dictionary
    patch.push_back(1);  // one record
    patch.push_back(1);
    patch.push_back('a');
    patch.push_back(uint8_t(PatchChange::Add));
    patch.insert(patch.end(), 32, 0);
    for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF, 0x07})  // new size 0x7FFFFFFF
        patch.push_back(b);
    patch.push_back(0);  // no reference
    patch.push_back(3);  // body size
    patch.insert(patch.end(), {0, 0x80, 0x80});
    SealPatch(patch);
    std::vector<PatchRecord> records;
    std::string error;
    EXPECT_FALSE(ReadPatch(patch.data(), patch.size(), records, error));
    EXPECT_EQ(error, "a: patch file is corrupt (new size)");

    // A record count far above what the bytes can hold.
    Bytes many = {'I', 'V', 'P', 'A', 'T', 'C', 'H', kPatchFormatVersion};
    many.resize(kPatchHeaderSize);
    many.push_back(0);  // no dictionary
    for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}) many.push_back(b);
    SealPatch(many);
    EXPECT_FALSE(ReadPatch(many.data(), many.size(), records, error));
    EXPECT_EQ(error, "patch file is corrupt (record count)");
}

// A body as the writer lays it out: instruction length, stored instruction bytes, how the literals are
// packed, literals.
Bytes MakeBody(const Bytes& instructions, uint8_t packing, const Bytes& literals) {
    Bytes body = {uint8_t(instructions.size()), kInstructionsStored};
    body.insert(body.end(), instructions.begin(), instructions.end());
    body.push_back(packing);
    body.insert(body.end(), literals.begin(), literals.end());
    return body;
}

// The same with the instructions coded: each is a field number (0 literal length, 1 copy length, 2 copy
// source) and a value below 128. `declared` overrides the instruction length the body states.
Bytes MakeCodedBody(const std::vector<std::pair<int, uint8_t>>& instructions, const Bytes& literals,
                    int declared = -1) {
    literal_coding::InstructionModel model;
    literal_coding::Encoder encoder;
    for (const auto& [field, value] : instructions)
        encoder.Coded(model.Tree(field, 0), value, literal_coding::InstructionModel::kAdaptShift);
    const Bytes coded = encoder.Finish();
    Bytes body = {uint8_t(declared >= 0 ? declared : int(instructions.size())), kInstructionsCoded,
                  uint8_t(coded.size())};
    body.insert(body.end(), coded.begin(), coded.end());
    body.push_back(kLiteralsStored);
    body.insert(body.end(), literals.begin(), literals.end());
    return body;
}

Bytes Coded(const std::string& text) {
    literal_coding::Encoder encoder;
    uint8_t previous = 0;
    for (char c : text) {
        encoder.Byte(previous, uint8_t(c));
        previous = uint8_t(c);
    }
    return encoder.Finish();
}

TEST(PatchFormat, InstructionsOutsideTheOldFileAreRefused) {
    PatchRecord record;
    record.path = "f";
    record.change = PatchChange::Patch;
    const Bytes old = ToBytes("0123456789");
    record.oldSize = old.size();
    const Bytes codedAb = Coded("ab");
    const Bytes codedShort(codedAb.begin(), codedAb.end() - 1);
    Bytes codedLong = codedAb;
    codedLong.push_back(0);
    Bytes codedLeftOver = MakeCodedBody({{0, 1}, {1, 4}, {2, 0}}, ToBytes("x"));
    codedLeftOver.insert(codedLeftOver.begin() + 3 + codedLeftOver[2], 0);
    ++codedLeftOver[2];
    const struct {
        const char* name;
        Bytes body;
        uint64_t newSize;
        const char* error;
    } cases[] = {
        {"copy past the old end", MakeBody({0, 5, 32}, 0, {}), 5,
         "f: patch file is corrupt (copy outside the old file)"},
        {"copy before the old start", MakeBody({0, 2, 2}, 0, {}), 2,
         "f: patch file is corrupt (copy outside the old file)"},
        {"copy of the old end", MakeBody({0, 4, 12}, 0, {}), 4, nullptr},
        {"copy before the output", MakeBody({1, 3, 3}, 0, ToBytes("x")), 4,
         "f: patch file is corrupt (copy before the start)"},
        {"literal longer than its section", MakeBody({9}, 0, ToBytes("x")), 9, "f: patch file is corrupt (literal)"},
        {"literal beyond the new size", MakeBody({3}, 0, ToBytes("abc")), 2, "f: patch file is corrupt (literal)"},
        {"output short of the new size", MakeBody({1}, 0, ToBytes("a")), 5, "f: patch file is corrupt (copy)"},
        {"instructions after the end", MakeBody({1, 0}, 0, ToBytes("a")), 1, "f: patch file is corrupt (length)"},
        {"literal bytes left over", MakeBody({1}, 0, ToBytes("ab")), 1, "f: patch file is corrupt (length)"},
        {"overlong varint", MakeBody({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0, {}), 1,
         "f: patch file is corrupt (literal)"},
        {"instructions longer than the body", {5, 0, 1, 'a'}, 1, "f: patch file is corrupt (body)"},
        {"no packing byte", {1, 0, 1}, 1, "f: patch file is corrupt (body)"},
        {"unknown packing", MakeBody({1}, 3, ToBytes("a")), 1, "f: patch file is corrupt (body)"},
        {"unknown instruction packing", {1, 2, 1, 0, 'a'}, 1, "f: patch file is corrupt (body)"},
        {"coded instructions", MakeCodedBody({{0, 1}, {1, 4}, {2, 0}}, ToBytes("x")), 5, nullptr},
        {"coded instructions declared short", MakeCodedBody({{0, 1}, {1, 4}, {2, 0}}, ToBytes("x"), 2), 5,
         "f: patch file is corrupt (copy)"},
        {"coded instructions with a byte left over", codedLeftOver, 5, "f: patch file is corrupt (length)"},
        {"coded instructions expanding too far", MakeCodedBody({{0, 1}}, ToBytes("x"), 200), 1,
         "f: patch file is corrupt (body)"},
        {"coded literals", MakeBody({2}, 1, codedAb), 2, nullptr},
        {"coded literals cut short", MakeBody({2}, 1, codedShort), 2, "f: patch file is corrupt (literal)"},
        {"coded literals with a byte left over", MakeBody({2}, 1, codedLong), 2, "f: patch file is corrupt (length)"},
    };
    for (const auto& c : cases) {
        record.body = c.body.data();
        record.bodySize = c.body.size();
        record.newSize = c.newSize;
        Bytes out(c.newSize);
        std::string error;
        const bool ok = DecodeRecord(record, old.data(), old.size(), out.data(), error);
        if (c.error) {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(error, c.error) << c.name;
        } else {
            EXPECT_TRUE(ok) << c.name << ": " << error;
        }
    }
}

// Bytes of English-like text: words drawn from a small vocabulary, as comments and scripts are.
Bytes Prose(std::mt19937& random, size_t size) {
    static const char* const words[] = {"the", "patch", "file", "of",  "a",       "game", "map",    "unit", "is",
                                        "and", "to",    "new",  "old", "version", "with", "player", "data", "in"};
    std::string text;
    while (text.size() < size) {
        text += words[random() % std::size(words)];
        text += random() % 9 == 0 ? ".\n" : " ";
    }
    text.resize(size);
    return ToBytes(text);
}

TEST(LiteralCoder, RoundTripsAndUsesItsInputExactly) {
    std::mt19937 random(17);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"nothing", {}},
        {"one byte", {0xFF}},
        {"zeros", Bytes(5000, 0)},
        {"all ones", Bytes(5000, 0xFF)},
        {"random", RandomBytes(random, 20000)},
        {"prose", Prose(random, 20000)},
    };
    for (const auto& c : cases) {
        literal_coding::Encoder encoder;
        for (size_t i = 0; i < c.bytes.size(); ++i) encoder.Byte(i > 0 ? c.bytes[i - 1] : 0, c.bytes[i]);
        const Bytes coded = encoder.Finish();
        literal_coding::Decoder decoder(coded.data(), coded.size());
        Bytes decoded;
        for (size_t i = 0; i < c.bytes.size(); ++i) decoded.push_back(decoder.Byte(i > 0 ? decoded[i - 1] : 0));
        EXPECT_EQ(decoded, c.bytes) << c.name;
        EXPECT_TRUE(decoder.UsedExactly()) << c.name;
        std::printf("%s: %zu bytes coded in %zu\n", c.name, c.bytes.size(), coded.size());
        // Nineteen letters in use cost about four bits each; any bytes at all cost at most a little more
        // than their eight.
        if (std::string(c.name) == "prose") {
            EXPECT_LT(coded.size(), c.bytes.size() * 6 / 10);
        }
        EXPECT_LE(coded.size(), c.bytes.size() + c.bytes.size() / 40 + 5) << c.name;

        // Without its last byte the stream runs short, and says so, before the last literal is out.
        if (coded.empty()) continue;
        literal_coding::Decoder cut(coded.data(), coded.size() - 1);
        for (size_t i = 0; i < c.bytes.size(); ++i) cut.Byte(i > 0 ? c.bytes[i - 1] : 0);
        EXPECT_TRUE(cut.Overrun() || c.bytes.empty()) << c.name;
        EXPECT_FALSE(cut.UsedExactly()) << c.name;
    }
}

// The literal model and its range coder give back every byte they were given, read their stream to its
// last byte, and say so when it is cut short; with a dictionary, text that repeats it costs little.
TEST(LiteralModel, RoundTripsAndUsesItsInputExactly) {
    std::mt19937 random(41);
    const Bytes prose = Prose(random, 20000);
    const literal_coding::Dictionary dictionary{Bytes(prose.begin(), prose.begin() + 12000)};
    const struct {
        const char* name;
        Bytes bytes;
        const literal_coding::Dictionary* dictionary;
    } cases[] = {
        {"nothing", {}, nullptr},
        {"one byte", {0x41}, nullptr},
        {"one byte after a dictionary", {0x00}, &dictionary},
        {"all the same", Bytes(5000, 0x20), nullptr},
        {"random", RandomBytes(random, 20000), nullptr},
        {"prose", prose, nullptr},
        {"prose after a dictionary of its start", prose, &dictionary},
        {"a half byte of blocks", Bytes(4095, 'x'), nullptr},
        {"a block boundary", RandomBytes(random, 4096), nullptr},
        {"past a block boundary", RandomBytes(random, 4097), nullptr},
    };
    std::map<std::string, size_t> codedSizes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        literal_coding::ModelEncoder encoder(literal_coding::StartModel(c.bytes.size(), c.dictionary));
        for (size_t at = 0; at < c.bytes.size(); ++at) encoder.Byte(c.bytes.data(), at);
        const Bytes coded = encoder.Finish();
        codedSizes[c.name] = coded.size();
        std::printf("%s: %zu bytes modelled in %zu\n", c.name, c.bytes.size(), coded.size());
        // Any bytes at all cost at most a little more than their eight bits.
        EXPECT_LE(coded.size(), c.bytes.size() + c.bytes.size() / 40 + 5);

        struct Feed : literal_coding::ByteFeed {
            const uint8_t* data;
            size_t size;
            bool given = false;
            bool More(const uint8_t*& to, size_t& count) override {
                if (given) return false;
                given = true;
                to = data;
                count = size;
                return true;
            }
            bool Exhausted() const override { return given; }
        };
        Feed whole;
        whole.data = coded.data();
        whole.size = coded.size();
        literal_coding::ModelDecoder decoder(literal_coding::StartModel(c.bytes.size(), c.dictionary), whole);
        Bytes decoded(c.bytes.size());
        for (size_t at = 0; at < decoded.size(); ++at) decoded[at] = decoder.Byte(decoded.data(), at);
        EXPECT_EQ(decoded, c.bytes);
        EXPECT_TRUE(decoder.UsedExactly());

        if (coded.size() < 2) continue;
        Feed cut;
        cut.data = coded.data();
        cut.size = coded.size() - 2;
        literal_coding::ModelDecoder shortened(literal_coding::StartModel(c.bytes.size(), c.dictionary), cut);
        Bytes partial(c.bytes.size());
        for (size_t at = 0; at < partial.size(); ++at) partial[at] = shortened.Byte(partial.data(), at);
        EXPECT_FALSE(shortened.UsedExactly());
    }
    // Text in few words costs well under half its bytes; the same text after a dictionary of its first
    // 12000 bytes costs about what its last 8000 bytes do.
    EXPECT_LT(codedSizes["prose"], prose.size() * 4 / 10);
    EXPECT_LT(codedSizes["all the same"], 100u);
    EXPECT_LT(codedSizes["prose after a dictionary of its start"], codedSizes["prose"] * 6 / 10);
}

// Added text files that share much: the patch carries them once, in its dictionary, and each record
// still builds and checks its own file. Damage to the dictionary (resealed, so the checksum passes) is
// refused or, where it changes no byte, gives the right tree; the tree is never left half changed.
TEST(PatchFormat, AddedTextSharesTheDictionary) {
    std::mt19937 random(43);
    const Bytes licence = Prose(random, 700);
    std::vector<TreeFile> newTree;
    size_t alone = 0;
    for (int i = 0; i < 8; ++i) {
        Bytes text = licence;
        const Bytes own = Prose(random, 900);
        text.insert(text.end(), own.begin(), own.end());
        newTree.push_back({"include\\part" + std::to_string(i) + ".h", text});
        alone += BuildPatch({}, {newTree.back()}).size();
    }
    const std::vector<TreeFile> oldTree = {{"old.txt", Prose(random, 500)}};
    const Bytes patch = BuildPatch(oldTree, newTree);
    std::vector<PatchRecord> records;
    std::string error;
    ASSERT_TRUE(ReadPatch(patch.data(), patch.size(), records, error)) << error;
    ASSERT_EQ(records.size(), 9u);
    ASSERT_NE(records[0].dictionary, nullptr);
    std::printf("8 added files sharing 700 bytes: patch %zu bytes, each alone %zu in all\n", patch.size(), alone);
    // Apart from the dictionary, a record is its path, hash, sizes and a copy or two.
    EXPECT_LT(patch.size(), alone * 6 / 10);

    // The old file is not in the new tree: it is deleted.
    const std::vector<TreeFile>& expected = newTree;
    std::vector<TreeFile> tree = oldTree;
    ASSERT_TRUE(ApplyPatchToTree(patch.data(), patch.size(), tree, error)) << error;
    const auto byPath = [](const TreeFile& a, const TreeFile& b) { return a.path < b.path; };
    std::sort(tree.begin(), tree.end(), byPath);
    EXPECT_EQ(tree, expected);

    // One record alone, from the patch and nothing else.
    Bytes single;
    ASSERT_TRUE(DecodeRecordToVector(records[5], {}, single, error)) << error;
    EXPECT_EQ(single, newTree[5].bytes);

    // The dictionary lies between the header and the first record's path: some forty bytes spread over
    // it and its last eight (where the coder ends its stream) are damaged in turn.
    const std::string firstPath = records[0].path;
    const size_t dictionaryEnd =
        size_t(std::search(patch.begin(), patch.end(), firstPath.begin(), firstPath.end()) - patch.begin());
    std::vector<size_t> damages;
    for (size_t at = kPatchHeaderSize; at < dictionaryEnd; at += (dictionaryEnd - kPatchHeaderSize) / 40 + 1)
        damages.push_back(at);
    for (size_t at = dictionaryEnd - 8; at < dictionaryEnd; ++at) damages.push_back(at);
    for (size_t at : damages) {
        for (uint8_t flip : {0x01, 0x80}) {
            Bytes bent = patch;
            bent[at] ^= flip;
            SealPatch(bent);
            std::vector<TreeFile> damaged = oldTree;
            std::string why;
            if (ApplyPatchToTree(bent.data(), bent.size(), damaged, why)) {
                std::sort(damaged.begin(), damaged.end(), byPath);
                EXPECT_EQ(damaged, expected) << at;
            } else {
                EXPECT_FALSE(why.empty()) << at;
                EXPECT_EQ(damaged, oldTree) << at;
            }
        }
    }
}

TEST(PatchFormat, OtherFormatVersionsAreRefusedByName) {
    Bytes patch = SmallPatch();
    patch[7] = 3;
    std::vector<PatchRecord> records;
    std::string error;
    EXPECT_FALSE(ReadPatch(patch.data(), patch.size(), records, error));
    EXPECT_EQ(error, "patch file has format version 3; this program reads version 4");
}

TEST(PatchFormat, TextIsCodedAndPackedDataStored) {
    std::mt19937 random(23);
    const Bytes prose = Prose(random, 30000);
    const Bytes packed = RandomBytes(random, 30000);
    size_t proseSize = 0, packedSize = 0;
    EXPECT_EQ(RoundTrip({}, prose, &proseSize), prose);
    EXPECT_EQ(RoundTrip({}, packed, &packedSize), packed);
    std::printf("30000 bytes of prose added: patch %zu bytes; of random bytes: %zu\n", proseSize, packedSize);
    // Prose from a vocabulary of 18 words costs little more than half its bytes; random bytes are stored as
    // they are, so the patch is no larger than they are plus the record around them.
    EXPECT_LT(proseSize, prose.size() * 6 / 10);
    EXPECT_LE(packedSize, packed.size() + 200);
}

// Old data made of a few blocks repeated in many places, as code and tables are: a small edit must not
// send the next copy to some other repeat of the block that follows it.
TEST(PatchFormat, SmallEditsAmongRepeatedBlocksStayCheap) {
    std::mt19937 random(29);
    std::vector<Bytes> blocks;
    for (int i = 0; i < 8; ++i) blocks.push_back(RandomBytes(random, 48));
    Bytes oldBytes;
    while (oldBytes.size() < (1 << 20)) {
        const Bytes& block = blocks[random() % blocks.size()];
        oldBytes.insert(oldBytes.end(), block.begin(), block.end());
        const Bytes unique = RandomBytes(random, 8);
        oldBytes.insert(oldBytes.end(), unique.begin(), unique.end());
    }
    const int edits = 60;
    const Bytes newBytes = Edited(random, oldBytes, edits);
    size_t patchSize = 0;
    EXPECT_EQ(RoundTrip(oldBytes, newBytes, &patchSize), newBytes);
    std::printf("1 MB of repeated blocks, %d edits: patch %zu bytes\n", edits, patchSize);
    // An edit costs its new bytes (6.5 on average for two kinds of three, so 4.3) and about four bytes of
    // instructions; the record adds about 110. (Taking the first repeat the index offers cost about 800.)
    EXPECT_LE(patchSize, 110u + edits * 9u);
}

// New files that resemble each other, too large for the patch's dictionary: each after the first copies
// from an earlier one (its reference) rather than carrying the shared text again, and a half-patched tree
// is still finished.
TEST(PatchFormat, NewFilesCopyFromEarlierNewFiles) {
    std::mt19937 random(31);
    const Bytes shared = Prose(random, 70000);
    const auto variant = [&](const char* head) {
        Bytes bytes = ToBytes(head);
        bytes.insert(bytes.end(), shared.begin(), shared.end());
        const Bytes tail = Prose(random, 300);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    const Bytes oldUnit = Prose(random, 3000);
    const std::vector<TreeFile> oldTree = {{"units\\a.txt", oldUnit}};
    const std::vector<TreeFile> newTree = {{"maps\\one.txt", variant("one\n")},
                                           {"maps\\two.txt", variant("second\n")},
                                           {"units\\a.txt", Edited(random, variant("unit\n"), 3)}};
    const Bytes patch = BuildPatch(oldTree, newTree);
    std::vector<PatchRecord> records;
    std::string error;
    ASSERT_TRUE(ReadPatch(patch.data(), patch.size(), records, error)) << error;
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].reference, 0u);
    EXPECT_EQ(records[1].reference, 1u);
    EXPECT_NE(records[2].reference, 0u);
    EXPECT_EQ(records[1].referenceHash, records[0].newHash);
    EXPECT_EQ(records[1].referenceSize, records[0].newSize);
    // The shared text is paid for once: the patch holds one coded copy of it and little more.
    const size_t alone = BuildPatch({}, {newTree[0]}).size();
    std::printf("three files sharing 70000 bytes: patch %zu bytes, the first alone %zu\n", patch.size(), alone);
    EXPECT_LT(patch.size(), alone + 1200);

    std::vector<TreeFile> tree = oldTree;
    ASSERT_TRUE(ApplyPatchToTree(patch.data(), patch.size(), tree, error)) << error;
    std::sort(tree.begin(), tree.end(), [](const TreeFile& a, const TreeFile& b) { return a.path < b.path; });
    EXPECT_EQ(tree, newTree);

    // Stopped after the first file was put in place: its new bytes are found there.
    std::vector<TreeFile> half = {newTree[0], oldTree[0]};
    ASSERT_TRUE(ApplyPatchToTree(patch.data(), patch.size(), half, error)) << error;
    std::sort(half.begin(), half.end(), [](const TreeFile& a, const TreeFile& b) { return a.path < b.path; });
    EXPECT_EQ(half, newTree);

    // A reference that is not the one the record names is refused.
    Bytes out;
    const Bytes wrong = variant("one\n");
    EXPECT_FALSE(DecodeRecordToVector(records[1], {}, out, error, 1 << 20, &wrong));
    EXPECT_EQ(error, "maps\\two.txt: reference file differs");
    EXPECT_FALSE(DecodeRecord(records[1], nullptr, 0, out.data(), error));
    EXPECT_EQ(error, "maps\\two.txt: reference file differs");
}

// A hand-written patch of a delete and an add; the add's reference is given.
Bytes PatchWithReference(uint8_t reference) {
    Bytes patch = {'I', 'V', 'P', 'A', 'T', 'C', 'H', kPatchFormatVersion};
    patch.resize(kPatchHeaderSize);
    patch.push_back(0);  // no dictionary
    patch.push_back(2);  // two records
    for (const char* path : {"a", "b"}) {
        patch.push_back(1);
        patch.push_back(uint8_t(path[0]));
        const bool add = path[0] == 'b';
        patch.push_back(uint8_t(add ? PatchChange::Add : PatchChange::Delete));
        patch.insert(patch.end(), 32, 0);
        patch.push_back(0);  // size
        if (!add) continue;
        patch.push_back(reference);
        const Bytes body = MakeBody({}, 0, {});
        patch.push_back(uint8_t(body.size()));
        patch.insert(patch.end(), body.begin(), body.end());
    }
    SealPatch(patch);
    return patch;
}

TEST(PatchFormat, ReferencesOnlyToEarlierNewFiles) {
    const struct {
        uint8_t reference;
        bool ok;
    } cases[] = {{0, true}, {1, false}, {2, false}, {100, false}};
    for (const auto& c : cases) {
        const Bytes patch = PatchWithReference(c.reference);
        std::vector<PatchRecord> records;
        std::string error;
        EXPECT_EQ(ReadPatch(patch.data(), patch.size(), records, error), c.ok) << int(c.reference);
        if (!c.ok) {
            EXPECT_EQ(error, "b: patch file is corrupt (reference)") << int(c.reference);
        }
    }
}

TEST(PatchFormat, ProgressRunsFromZeroToTheSize) {
    std::mt19937 random(9);
    const Bytes oldBytes = RandomBytes(random, 3 << 20);
    const Bytes newBytes = Edited(random, oldBytes, 30);
    const Bytes patch = BuildPatch({{"f", oldBytes}}, {{"f", newBytes}});
    std::vector<PatchRecord> records;
    std::string error;
    ASSERT_TRUE(ReadPatch(patch.data(), patch.size(), records, error)) << error;
    std::vector<uint64_t> seen;
    Bytes out(records[0].newSize);
    ASSERT_TRUE(DecodeRecord(records[0], oldBytes.data(), oldBytes.size(), out.data(), error,
                             [&](uint64_t produced) { seen.push_back(produced); }));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), 0u);
    EXPECT_EQ(seen.back(), newBytes.size());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.size(), 40u);
    EXPECT_GE(seen.size(), 16u);
}

}  // namespace

namespace {

// Bytes in memory that note how the decoder asks for them.
class WatchedInput final : public ByteInput {
public:
    explicit WatchedInput(const Bytes& bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(uint64_t offset, uint8_t* to, size_t count) override {
        largest = std::max(largest, count);
        if (!offsets.empty() && offset + kApplyWindow < offsets.back()) ++jumpsBack;
        offsets.push_back(offset);
        return MemoryInput(bytes_.data(), bytes_.size()).ReadAt(offset, to, count);
    }

    size_t largest = 0;
    int jumpsBack = 0;  // reads more than the apply window before the one before
    std::vector<uint64_t> offsets;

private:
    const Bytes& bytes_;
};

// A new file that grows as it is written and notes what is read back.
class WatchedOutput final : public ByteOutput {
public:
    bool Write(const uint8_t* data, size_t count) override {
        largestWrite = std::max(largestWrite, count);
        bytes.insert(bytes.end(), data, data + count);
        return true;
    }
    bool ReadBack(uint64_t offset, uint8_t* to, size_t count) override {
        EXPECT_LE(offset + count, bytes.size()) << "read back before it was written";
        farthestBack = std::max<uint64_t>(farthestBack, bytes.size() - offset);
        std::memcpy(to, bytes.data() + offset, count);
        return true;
    }

    Bytes bytes;
    size_t largestWrite = 0;
    uint64_t farthestBack = 0;  // how far behind the written end a read back reached
};

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

Bytes Slice(const Bytes& bytes, size_t from, size_t count) {
    return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

}  // namespace

// A file a few times larger than the apply window, which copies from the far end of its old file, then from
// its start, and repeats its own bytes from more than a window back: it is built through the window, its
// far copies read back what was written, and no read or write is larger than the window.
TEST(PatchFormat, FileLargerThanTheApplyWindowIsBuiltThroughIt) {
    std::mt19937 random(41);
    const Bytes old = RandomBytes(random, 3 * kApplyWindow + 4321);
    const Bytes fresh = RandomBytes(random, 300000);
    const Bytes made =
        Joined({Slice(old, old.size() - kApplyWindow, kApplyWindow), fresh,
                Edited(random, Slice(old, 0, 2 * kApplyWindow), 40), fresh, Slice(old, kApplyWindow / 2, 100000)});
    ASSERT_GT(made.size(), 3 * kApplyWindow);
    const Bytes patch = BuildPatch({{"big.dat", old}}, {{"big.dat", made}});
    std::printf("%zu bytes from %zu old: patch %zu bytes\n", made.size(), old.size(), patch.size());
    // Only the fresh bytes, once, and the edits are paid for.
    EXPECT_LT(patch.size(), fresh.size() + 20000);

    WatchedInput patchInput(patch);
    std::vector<PatchRecord> records;
    std::string error;
    ASSERT_TRUE(ReadPatch(patchInput, records, error)) << error;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].body, nullptr);
    WatchedInput oldInput(old);
    WatchedOutput out;
    Sha256Digest hash{};
    ASSERT_TRUE(DecodeRecord(records[0], patchInput, &oldInput, nullptr, out, hash, error)) << error;
    EXPECT_TRUE(out.bytes == made);
    EXPECT_EQ(hash, records[0].newHash);
    EXPECT_GT(out.farthestBack, kApplyWindow);
    EXPECT_LE(out.largestWrite, kApplyWindow);
    EXPECT_GE(oldInput.jumpsBack, 1);
    EXPECT_LE(oldInput.largest, kSourceWindow);
    EXPECT_LE(patchInput.largest, kSourceWindow);

    // The tree in memory takes the same way.
    std::vector<TreeFile> tree = {{"big.dat", old}};
    ASSERT_TRUE(ApplyPatchToTree(patch.data(), patch.size(), tree, error)) << error;
    EXPECT_TRUE(tree[0].bytes == made);
}

// The decoder stops where the disk does, with the file's own message.
TEST(PatchFormat, FailedReadsAndWritesAreReported) {
    std::mt19937 random(43);
    const Bytes old = RandomBytes(random, 2 * kApplyWindow);
    const Bytes patch = BuildPatch({{"f", old}}, {{"f", Edited(random, old, 10)}});
    std::vector<PatchRecord> records;
    std::string error;
    ASSERT_TRUE(ReadPatch(patch.data(), patch.size(), records, error)) << error;

    class FailingInput final : public ByteInput {
    public:
        explicit FailingInput(const Bytes& bytes) : bytes_(bytes) {}
        uint64_t Size() const override { return bytes_.size(); }
        bool ReadAt(uint64_t offset, uint8_t* to, size_t count) override {
            return offset < kSourceWindow && MemoryInput(bytes_.data(), bytes_.size()).ReadAt(offset, to, count);
        }

    private:
        const Bytes& bytes_;
    };
    class FullDisk final : public ByteOutput {
    public:
        bool Write(const uint8_t*, size_t) override { return false; }
        bool ReadBack(uint64_t, uint8_t*, size_t) override { return false; }
    };
    MemoryInput patchInput(patch.data(), patch.size());
    MemoryInput oldInput(old.data(), old.size());
    FailingInput failingOld(old);
    WatchedOutput out;
    FullDisk full;
    Sha256Digest hash{};
    EXPECT_FALSE(DecodeRecord(records[0], patchInput, &failingOld, nullptr, out, hash, error));
    EXPECT_EQ(error, "f: old file cannot be read");
    EXPECT_FALSE(DecodeRecord(records[0], patchInput, &oldInput, nullptr, full, hash, error));
    EXPECT_EQ(error, "f: new file cannot be written");
}
