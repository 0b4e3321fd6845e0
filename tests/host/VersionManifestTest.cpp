// The version manifest's reader and writer: what a publisher writes reads back the same, and every line
// that could mislead the launcher (a path out of the installation, a hash that is not one, a whole-file
// name that leaves the update base, a path listed twice) makes the whole manifest unreadable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/update/repair/VersionManifest.h"

namespace {

// Both hashes are 64 lower-case hex characters, the only form the reader accepts. The refusal rows
// build their bad hashes by changing kHashA's case or dropping one character.
const std::string kHashA(64, 'a');
const std::string kHashB = std::string(63, '0') + "f";

// Hands the string's bytes to ParseManifestText as a pointer and length, the form a file's
// contents would take.
bool Parse(const std::string& text, VersionManifest& manifest, std::string& problem) {
    return ParseManifestText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), manifest, problem);
}

// Three entries cover a whole-file name below "files/", an empty whole name with size 0, and a
// path holding a blank and ";". The third size, 123456789012, is above 4294967295, so it reads
// back only if sizes are kept as 64-bit values.
VersionManifest Sample() {
    VersionManifest manifest;
    manifest.baseUrl = "http://127.0.0.1:8080/ivl3";
    manifest.sku = "IVL3EP1";
    manifest.language = "english";
    manifest.version = "1.2";
    manifest.files = {{"Data\\units.ini", 45, kHashA, "files/" + kHashA},
                      {"Maps\\Ashen Pass;v2.map", 0, kHashB, ""},
                      {"RetailExe\\1.2\\Ivl3Game.exe", 123456789012ull, kHashB, "files/game.exe"}};
    return manifest;
}

std::string Head() {
    return "http://x/ivl3\r\n;@sku IVL3EP1\r\n;@language english\r\n;@version 1.2\r\n";
}

}  // namespace

TEST(VersionManifest, WrittenTextReadsBackTheSame) {
    const VersionManifest written = Sample();
    VersionManifest read;
    std::string problem;
    ASSERT_TRUE(Parse(ManifestText(written), read, problem)) << problem;
    EXPECT_EQ(read.baseUrl, written.baseUrl);
    EXPECT_EQ(read.sku, "IVL3EP1");
    EXPECT_EQ(read.language, "english");
    EXPECT_EQ(read.version, "1.2");
    ASSERT_EQ(read.files.size(), written.files.size());
    for (size_t i = 0; i < read.files.size(); ++i) {
        EXPECT_EQ(read.files[i].path, written.files[i].path);
        EXPECT_EQ(read.files[i].size, written.files[i].size);
        EXPECT_EQ(read.files[i].sha256, written.files[i].sha256);
        // An empty whole name is written out and read back as empty. The star test below shows "-"
        // reads as empty.
        EXPECT_EQ(read.files[i].whole, written.files[i].whole);
    }
}

// One row per claim: a manifest that makes it, written and read back, makes the same claim.
TEST(VersionManifest, EachClaimReadsBackTheSame) {
    // Each row names a claim, the VersionManifest member that holds it, and a value different from
    // Sample()'s.
    struct Case {
        const char* claim;
        std::string VersionManifest::*field;
        const char* value;
    };
    const Case cases[] = {{"sku", &VersionManifest::sku, "IVL3EP2"},
                          {"language", &VersionManifest::language, "german"},
                          {"version", &VersionManifest::version, "1.10"}};
    std::vector<std::string> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.claim);
        covered.push_back(c.claim);
        VersionManifest written = Sample();
        written.*c.field = c.value;
        VersionManifest read;
        std::string problem;
        ASSERT_TRUE(Parse(ManifestText(written), read, problem)) << problem;
        EXPECT_EQ(read.*c.field, c.value);
        // Checked against the claims just written, ManifestClaimProblem must report no problem (an
        // empty string).
        EXPECT_EQ(ManifestClaimProblem(read, written.sku, written.language, written.version), "");
    }
    // Compared in order with ManifestClaimNames(), so a claim added to the reader without a row in
    // cases fails here.
    EXPECT_EQ(covered, ManifestClaimNames()) << "a claim without its row here";
}

// A bare "\n" ends a line. A ";" line that is not a ";@" claim is a comment, even when it holds
// "|". Blank and whitespace-only lines are skipped. "*" ends the manifest, so the line after it is
// never read, though it is no file line. A whole-file field of "-" reads as empty.
TEST(VersionManifest, ReadsCommentsBlankLinesBareLineFeedsAndStopsAtTheStar) {
    const std::string text =
        "base\n;@sku A\n; a comment | with bars\n\n  \t\nfile|a.txt|1|" + kHashA + "|-\n*\nnot read|at all\n";
    VersionManifest manifest;
    std::string problem;
    ASSERT_TRUE(Parse(text, manifest, problem)) << problem;
    EXPECT_EQ(manifest.baseUrl, "base");
    EXPECT_EQ(manifest.sku, "A");
    ASSERT_EQ(manifest.files.size(), 1u);
    EXPECT_EQ(manifest.files[0].path, "a.txt");
    EXPECT_TRUE(manifest.files[0].whole.empty());
}

struct BadManifestCase {
    const char* name;
    std::string text;
    const char* problem;  // the start of the reported problem
};

class VersionManifestRefuses : public ::testing::TestWithParam<BadManifestCase> {};

TEST_P(VersionManifestRefuses, TheWholeManifest) {
    const BadManifestCase& c = GetParam();
    VersionManifest manifest;
    std::string problem;
    EXPECT_FALSE(Parse(c.text, manifest, problem));
    // rfind from position 0 can only match at position 0, so this checks that the reported problem
    // starts with the row's text.
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Update, VersionManifestRefuses,
    ::testing::Values(
        BadManifestCase{"Empty", "", "empty manifest"},
        BadManifestCase{"HtmlPage", "<html>\r\n*\r\n", "line 1: no base location"},
        BadManifestCase{"NoStar", Head() + "file|a|1|" + kHashA + "|-\r\n", "no closing"},
        BadManifestCase{"PathLeavesTheInstallation", Head() + "file|..\\evil.dll|1|" + kHashA + "|-\r\n*\r\n",
                        "line 5: path not allowed"},
        BadManifestCase{"AbsolutePath", Head() + "file|C:\\Windows\\x.dll|1|" + kHashA + "|-\r\n*\r\n",
                        "line 5: path not allowed"},
        BadManifestCase{"StreamName", Head() + "file|a.txt:stream|1|" + kHashA + "|-\r\n*\r\n",
                        "line 5: path not allowed"},
        BadManifestCase{"FourFields", Head() + "file|a|1|" + kHashA + "\r\n*\r\n", "line 5: not a file line"},
        BadManifestCase{"SixFields", Head() + "file|a|1|" + kHashA + "|-|x\r\n*\r\n", "line 5: not a file line"},
        BadManifestCase{"OtherKeyword", Head() + "patch|a|1|" + kHashA + "|-\r\n*\r\n", "line 5: not a file line"},
        BadManifestCase{"SignedSize", Head() + "file|a|-1|" + kHashA + "|-\r\n*\r\n", "line 5: size not readable"},
        BadManifestCase{"SizeWithBlank", Head() + "file|a| 1|" + kHashA + "|-\r\n*\r\n", "line 5: size not"},
        BadManifestCase{"UpperCaseHash", Head() + "file|a|1|" + std::string(64, 'A') + "|-\r\n*\r\n",
                        "line 5: SHA-256"},
        BadManifestCase{"ShortHash", Head() + "file|a|1|" + std::string(63, 'a') + "|-\r\n*\r\n", "line 5: SHA-256"},
        BadManifestCase{"WholeNameClimbsOut", Head() + "file|a|1|" + kHashA + "|files/../../x\r\n*\r\n",
                        "line 5: whole-file name"},
        BadManifestCase{"WholeNameIsAUrl", Head() + "file|a|1|" + kHashA + "|http://evil/x\r\n*\r\n",
                        "line 5: whole-file name"},
        BadManifestCase{"PathTwiceInOtherCase",
                        Head() + "file|Data\\A.ini|1|" + kHashA + "|-\r\nfile|data\\a.INI|1|" + kHashA + "|-\r\n*\r\n",
                        "line 6: path listed twice"}),
    [](const ::testing::TestParamInfo<BadManifestCase>& info) { return std::string(info.param.name); });

// Accepted names are parts of letters, digits, ".", "-" and "_" joined by "/". Refused are: empty
// names, a leading "/", an empty part, a "." part, a backslash, "?", and 201 characters.
TEST(VersionManifest, WholeNamesArePlainRelativeParts) {
    EXPECT_TRUE(IsSafeWholeName("files/" + kHashA));
    EXPECT_TRUE(IsSafeWholeName("a.b-c_d"));
    EXPECT_FALSE(IsSafeWholeName(""));
    EXPECT_FALSE(IsSafeWholeName("/files/a"));
    EXPECT_FALSE(IsSafeWholeName("files//a"));
    EXPECT_FALSE(IsSafeWholeName("files/./a"));
    EXPECT_FALSE(IsSafeWholeName("files\\a"));
    EXPECT_FALSE(IsSafeWholeName("files/a?b"));
    EXPECT_FALSE(IsSafeWholeName(std::string(201, 'a')));
}

// The installed SKU and language match in any case. A different SKU, language or version, or an
// empty version claim, each gives a non-empty problem.
TEST(VersionManifest, ClaimsMustNameTheInstalledVersion) {
    const VersionManifest manifest = Sample();
    EXPECT_EQ(ManifestClaimProblem(manifest, "ivl3ep1", "ENGLISH", "1.2"), "");
    EXPECT_NE(ManifestClaimProblem(manifest, "IVL3EP2", "english", "1.2"), "");
    EXPECT_NE(ManifestClaimProblem(manifest, "IVL3EP1", "german", "1.2"), "");
    EXPECT_NE(ManifestClaimProblem(manifest, "IVL3EP1", "english", "1.1"), "");
    VersionManifest unclaimed = manifest;
    unclaimed.version.clear();
    EXPECT_NE(ManifestClaimProblem(unclaimed, "IVL3EP1", "english", "1.2"), "");
}

// All three parts are lower-cased and joined by "_", then ".manifest" is appended.
TEST(VersionManifest, FileNameIsLowerCase) {
    EXPECT_EQ(ManifestFileName("IVL3EP1", "English", "1.2"), "ivl3ep1_english_1.2.manifest");
}
