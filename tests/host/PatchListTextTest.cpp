// The patch list's line and field rules, from bytes in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/update/list/PatchListText.h"

namespace {

std::vector<std::string> traces;

void Record(const std::string& text) {
    traces.push_back(text);
}

struct Parsed {
    PatchListResult result;
    PatchList list;
    std::vector<std::string> traces;
};

Parsed Parse(const std::string& text) {
    traces.clear();
    Parsed parsed;
    parsed.result = ParsePatchListText(parsed.list, reinterpret_cast<const uint8_t*>(text.data()), text.size(), Record);
    parsed.traces = traces;
    return parsed;
}

// A list with the base "http://h/p", the given lines after it and the "*" line.
Parsed ParseLines(const std::string& lines) {
    return Parse("http://h/p\n" + lines + "*\n");
}

TEST(PatchListText, ThreeFieldsAreEnough) {
    const Parsed p = ParseLines("patch|a|10\n");
    ASSERT_EQ(p.result, PatchesAvailable);
    EXPECT_EQ(p.list.baseUrl, "http://h/p/");
    ASSERT_EQ(p.list.Count(), 1u);
    EXPECT_EQ(p.list.entries[0].op, OpPatch);
    EXPECT_EQ(p.list.entries[0].name, "a");
    EXPECT_EQ(p.list.entries[0].size, 10);
    EXPECT_EQ(p.list.entries[0].hash, 0u);
    EXPECT_EQ(p.list.entries[0].target, "");
    EXPECT_TRUE(p.traces.empty());
}

TEST(PatchListText, AllFiveFieldsAndEveryKeyword) {
    const Parsed p = ParseLines(
        "run|setup.exe|5|1f\n"
        "RUN_REBOOT|later.exe|6|0x20\n"
        "Patch|game.ivp|7|ABCDEF01\n"
        "copy|new.dat|8|9|data\\new.dat\n"
        "local_copy|old.ini|0|0|old.bak\n"
        "patch_self|x|0\n"
        "local_copy_sku|a.SkuDef|0|0|b.SkuDef|extra text\n");
    ASSERT_EQ(p.result, PatchesAvailable);
    ASSERT_EQ(p.list.Count(), 7u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(p.list.entries[i].op, static_cast<PatchOp>(i));
    EXPECT_EQ(p.list.entries[0].hash, 0x1Fu);
    EXPECT_EQ(p.list.entries[1].hash, 0x20u);
    EXPECT_EQ(p.list.entries[2].hash, 0xABCDEF01u);
    EXPECT_EQ(p.list.entries[3].target, "data\\new.dat");
    EXPECT_EQ(p.list.entries[6].target, "b.SkuDef");
    EXPECT_EQ(p.list.TotalSize(), 26u);
}

TEST(PatchListText, EmptyFieldsVanish) {
    const Parsed p = ParseLines("patch||a|10\n||copy| b c |\t12\t|ff|  t  ||\n");
    ASSERT_EQ(p.result, PatchesAvailable);
    ASSERT_EQ(p.list.Count(), 2u);
    EXPECT_EQ(p.list.entries[0].name, "a");
    EXPECT_EQ(p.list.entries[0].size, 10);
    EXPECT_EQ(p.list.entries[1].name, "b c");
    EXPECT_EQ(p.list.entries[1].size, 12);
    EXPECT_EQ(p.list.entries[1].hash, 0xFFu);
    EXPECT_EQ(p.list.entries[1].target, "t");
}

TEST(PatchListText, FailingLinesNameTheirCause) {
    struct Case {
        const char* line;
        const char* trace;
    };
    const Case cases[] = {
        {"patch|a", "Not enough fields in line: patch|a"},
        {"  patch | a  ; comment", "Not enough fields in line: patch | a"},
        {"|||", "Not enough fields in line: |||"},
        {"patches|a|10", "Unknown OP: patches"},
        {"pat ch|a|10", "Unknown OP: pat ch"},
        {"run_rebooT2|a|10", "Unknown OP: run_rebooT2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Parsed p = ParseLines(std::string("run|first|1\n") + c.line + "\n");
        EXPECT_EQ(p.result, BadPatchList);
        ASSERT_EQ(p.traces.size(), 1u);
        EXPECT_EQ(p.traces[0], c.trace);
        ASSERT_EQ(p.list.Count(), 1u);  // entries before the failing line stay
        EXPECT_EQ(p.list.entries[0].name, "first");
    }
}

TEST(PatchListText, CommentsAndBlankLinesAreSkipped) {
    const Parsed p = ParseLines("   ; only a note\n\n \t\v\f\n;\nrun|x.exe|5|1f ; note\n");
    ASSERT_EQ(p.result, PatchesAvailable);
    ASSERT_EQ(p.list.Count(), 1u);
    EXPECT_EQ(p.list.entries[0].name, "x.exe");
    EXPECT_EQ(p.list.entries[0].hash, 0x1Fu);
}

TEST(PatchListText, LineOneIsTakenAsItStands) {
    const Parsed p = Parse("  ftp://h/p ; not a comment \r\nrun|a|1\r\n*\r\n");
    ASSERT_EQ(p.result, PatchesAvailable);
    EXPECT_EQ(p.list.baseUrl, "  ftp://h/p ; not a comment /");
}

TEST(PatchListText, CarriageReturnsBeforeLineFeedsAreNotPartOfLines) {
    const Parsed p = Parse("C:\\patches\r\r\ncopy|a|1|2|t\r\n*\r\n");
    ASSERT_EQ(p.result, PatchesAvailable);
    EXPECT_EQ(p.list.baseUrl, "C:\\patches/");
    EXPECT_EQ(p.list.entries[0].target, "t");
}

TEST(PatchListText, StarEndsTheListAndNothingAfterItIsRead) {
    const Parsed p = Parse("b\nrun|a|1\n  *  ; end\nnonsense line\n");
    EXPECT_EQ(p.result, PatchesAvailable);
    EXPECT_EQ(p.list.Count(), 1u);
    EXPECT_EQ(Parse("b\nrun|a|1\n*").result, PatchesAvailable);  // no line feed after the "*"
}

// The "*" as the n-th line after line 1, the lines before it blank, comments and one entry.
Parsed ParseWithStarAt(int n) {
    std::string text = "base\nrun|a|1\n";
    for (int line = 2; line < n; ++line) text += (line % 2 ? "\n" : "; note\n");
    return Parse(text + "*\n");
}

TEST(PatchListText, TheThousandthLineMayBeTheStarButNotTheThousandAndFirst) {
    EXPECT_EQ(ParseWithStarAt(1000).result, PatchesAvailable);
    const Parsed p = ParseWithStarAt(1001);
    EXPECT_EQ(p.result, BadPatchList);
    ASSERT_EQ(p.traces.size(), 1u);
    EXPECT_EQ(p.traces[0], "Too many lines in patchinfo");
}

TEST(PatchListText, HtmlPageIsNoList) {
    const Parsed p = Parse("<html><body>404 Not Found</body></html>\nrun|a|1\n*\n");
    EXPECT_EQ(p.result, NoPatchList);
    EXPECT_TRUE(p.traces.empty());
    EXPECT_EQ(Parse("<").result, NoPatchList);
}

TEST(PatchListText, MissingStarOrEntries) {
    const Parsed noStar = Parse("base\nrun|a|1\n");
    EXPECT_EQ(noStar.result, BadPatchList);
    ASSERT_EQ(noStar.traces.size(), 1u);
    EXPECT_EQ(noStar.traces[0], "No terminating '*' line found");
    EXPECT_EQ(noStar.list.Count(), 1u);

    const Parsed starFirst = Parse("base\n*\nrun|a|1\n");
    EXPECT_EQ(starFirst.result, BadPatchList);
    EXPECT_TRUE(starFirst.traces.empty());
    EXPECT_EQ(starFirst.list.baseUrl, "base/");

    EXPECT_EQ(Parse("base only").result, BadPatchList);
    EXPECT_EQ(Parse("").result, NoPatchList);
}

TEST(PatchListText, SizeFieldReadsLikeADecimalLong) {
    struct Case {
        const char* text;
        int32_t size;
    };
    const Case cases[] = {{"10", 10},
                          {"-5", -5},
                          {"+7", 7},
                          {"\v 42", 42},
                          {"12abc", 12},
                          {"abc", 0},
                          {"", 0},
                          {"-", 0},
                          {"0x10", 0},
                          {"2147483647", 2147483647},
                          {"2147483648", INT32_MAX},
                          {"-2147483648", INT32_MIN},
                          {"-99999999999999999999", INT32_MIN},
                          {"99999999999999999999", INT32_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadSizeField(c.text), c.size);
    }
}

TEST(PatchListText, HashFieldReadsLikeAHexadecimalUnsignedLong) {
    struct Case {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {{"1f", 0x1F},
                          {"0x1F", 0x1F},
                          {"0X1f", 0x1F},
                          {"E5186B3A", 0xE5186B3A},
                          {"ffffffff", 0xFFFFFFFF},
                          {"100000000", 0xFFFFFFFF},
                          {"-1", 0xFFFFFFFF},
                          {"-0x10", 0xFFFFFFF0},
                          {"0x", 0},
                          {"0xg", 0},
                          {"g", 0},
                          {"", 0},
                          {" \t12z", 0x12},
                          {"+a", 0xA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadHashField(c.text), c.hash);
    }
}

TEST(PatchListText, NegativeSizeIsKept) {
    const Parsed p = ParseLines("patch|a|-1|0\n");
    ASSERT_EQ(p.result, PatchesAvailable);
    EXPECT_EQ(p.list.entries[0].size, -1);
}

TEST(PatchListText, KeywordsIgnoreCaseOnly) {
    EXPECT_EQ(FindPatchOp("PATCH"), OpPatch);
    EXPECT_EQ(FindPatchOp("Local_Copy_Sku"), OpLocalCopySku);
    EXPECT_EQ(FindPatchOp("patches"), -1);
    EXPECT_EQ(FindPatchOp(""), -1);
    EXPECT_EQ(FindPatchOp("local_copy "), -1);
}

}  // namespace

namespace {

// The claims of a list, as "@" comments that older readers skip.
TEST(PatchListClaims, AreReadFromCommentsAndLeaveTheEntriesAsTheyWere) {
    const Parsed p = ParseLines(
        ";@sku IVL3EP1\n"
        "  ;  @language   english  \n"
        ";@from 1.1\n"
        ";@sequence 4294967295\n"
        ";@expires 2027-02-28\n"
        "; plain comment\n"
        "patch|a.ivp|10|1f ;@sha256 " +
        std::string(64, 'A') +
        "\n"
        "run|b.exe|5|2 ; not a claim\n");
    ASSERT_EQ(p.result, PatchesAvailable);
    EXPECT_EQ(p.list.claims.sku, "IVL3EP1");
    EXPECT_EQ(p.list.claims.language, "english");
    EXPECT_EQ(p.list.claims.fromVersion, "1.1");
    EXPECT_TRUE(p.list.claims.hasSequence);
    EXPECT_EQ(p.list.claims.sequence, 4294967295u);
    EXPECT_EQ(p.list.claims.expires, 20270228u);
    ASSERT_EQ(p.list.Count(), 2u);
    EXPECT_EQ(p.list.entries[0].hash, 0x1Fu);
    EXPECT_EQ(p.list.entries[0].sha256, std::string(64, 'a'));
    EXPECT_EQ(p.list.entries[1].sha256, "");
    EXPECT_TRUE(p.traces.empty());
}

TEST(PatchListClaims, ValuesThatDoNotReadCountAsMissing) {
    struct Case {
        const char* text;
        uint32_t sequence;  // 0: none read
    };
    for (const Case& c : {Case{"1", 1}, Case{"0007", 7}, Case{"", 0}, Case{"-1", 0}, Case{"4294967296", 0},
                          Case{"12a", 0}, Case{"1 2", 0}, Case{"12345678901", 0}}) {
        uint32_t sequence = 0;
        EXPECT_EQ(ReadSequenceClaim(c.text, sequence), c.sequence != 0) << c.text;
        if (c.sequence != 0) {
            EXPECT_EQ(sequence, c.sequence) << c.text;
        }
    }
    EXPECT_EQ(ReadDateClaim("2026-01-31"), 20260131u);
    for (const char* date : {"2026-1-31", "2026-13-01", "2026-00-10", "2026-01-32", "2026/01/31", "20260131", ""})
        EXPECT_EQ(ReadDateClaim(date), 0u) << date;
    EXPECT_EQ(ReadSha256Claim(std::string(63, 'a')), "");
    EXPECT_EQ(ReadSha256Claim(std::string(65, 'a')), "");
    EXPECT_EQ(ReadSha256Claim(std::string(63, 'a') + "g"), "");
}

// Mirrors: further bases in the order given, each with "/" appended; other schemes and malformed ones
// are skipped, as is anything past the limit.
TEST(PatchListClaims, MirrorsAreFurtherBasesInOrder) {
    std::string lines =
        ";@mirror http://one.example/ivl3\n"
        ";@mirror FTP://two.example\n"
        ";@mirror file://c:/patches\n"
        ";@mirror \\\\server\\share\n"
        ";@mirror https://\n"
        ";@mirror https://three.example/a b\n"
        ";@mirror https://four.example/x\n";
    for (int i = 0; i < 10; ++i) lines += ";@mirror http://more" + std::to_string(i) + ".example\n";
    const Parsed p = ParseLines(lines + "patch|a.ivp|10|1f\n");
    ASSERT_EQ(p.result, PatchesAvailable);
    ASSERT_EQ(p.list.claims.mirrors.size(), kMaxMirrors);
    EXPECT_EQ(p.list.claims.mirrors[0], "http://one.example/ivl3/");
    EXPECT_EQ(p.list.claims.mirrors[1], "FTP://two.example/");
    EXPECT_EQ(p.list.claims.mirrors[2], "https://four.example/x/");
    EXPECT_EQ(p.list.claims.mirrors[3], "http://more0.example/");
    const std::vector<std::string> bases = p.list.Bases();
    ASSERT_EQ(bases.size(), kMaxMirrors + 1);
    EXPECT_EQ(bases[0], p.list.baseUrl);
    EXPECT_EQ(bases[1], "http://one.example/ivl3/");
}

// The publisher's notes: a line per claim in the list's order, a language of letters in any case taken in
// lower case, UTF-8 text as it stands; a line that does not read is left out.
TEST(PatchListClaims, NotesAreLinesInTheirLanguage) {
    std::string lines =
        ";@notes english Faster loading of saved games\n"
        ";@notes German Schnelleres Laden \xC3\xBC\n"
        ";@notes english\n"                       // a blank line of the notes
        ";@notes english   Indented\n"            // one blank separates, the rest is the line's
        ";@notes en1 digits are no language\n"
        ";@notes english tab\there\n"
        ";@notes english " + std::string(kMaxNoteLineBytes + 1, 'x') + "\n"
        ";@notes english Last line\n";
    const Parsed p = ParseLines(lines + "patch|a.ivp|10|1f\n");
    ASSERT_EQ(p.result, PatchesAvailable);
    EXPECT_EQ(NotesInLanguage(p.list.claims, "english"), "Faster loading of saved games\n\n  Indented\nLast line");
    EXPECT_EQ(NotesInLanguage(p.list.claims, "GERMAN"), "Schnelleres Laden \xC3\xBC");
    EXPECT_EQ(NotesInLanguage(p.list.claims, "french"), "");

    std::string many;
    for (size_t i = 0; i < kMaxNoteLines + 5; ++i) many += ";@notes english line\n";
    EXPECT_EQ(ParseLines(many + "patch|a.ivp|10|1f\n").list.claims.notes.size(), kMaxNoteLines);
}

// One row per reason a genuine signed list is refused.
TEST(PatchListClaims, SignedListMustAnswerForTheRequest) {
    const std::string good =
        ";@sku IVL3EP1\n;@language english\n;@from 1.1\n;@sequence 9\n;@expires 2030-06-01\n"
        "patch|a.ivp|10|1f ;@sha256 " +
        std::string(64, '0') +
        "\n"
        "local_copy|x|0|0|y\n";
    const InstalledProduct request{"ivl3ep1", "ENGLISH", "1.1"};
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        uint32_t stored;
        uint32_t today;
        ListRefusal refusal;  // None: accepted
    };
    const Case cases[] = {
        {"fits", "", "", 9, 20300531, ListRefusal::None},
        {"other sku", "IVL3EP1", "IVL3XX", 0, 20240101, ListRefusal::OtherInstallation},
        {"other language", "english", "german", 0, 20240101, ListRefusal::OtherInstallation},
        {"other version", "@from 1.1", "@from 1.0", 0, 20240101, ListRefusal::OtherInstallation},
        {"no sku", ";@sku IVL3EP1\n", "", 0, 20240101, ListRefusal::Incomplete},
        {"no version", ";@from 1.1\n", "", 0, 20240101, ListRefusal::Incomplete},
        {"older", "", "", 10, 20240101, ListRefusal::Older},
        {"no sequence", ";@sequence 9\n", "", 0, 20240101, ListRefusal::Incomplete},
        {"expired today", "", "", 0, 20300601, ListRefusal::Expired},
        {"no expiry", ";@expires 2030-06-01\n", "", 0, 20240101, ListRefusal::Incomplete},
        {"download without sha256", " ;@sha256", " ; sha256", 0, 20240101, ListRefusal::Incomplete},
    };
    for (const Case& c : cases) {
        std::string lines = good;
        if (!c.from.empty()) lines.replace(lines.find(c.from), c.from.size(), c.to);
        const Parsed p = ParseLines(lines);
        ASSERT_EQ(p.result, PatchesAvailable) << c.name;
        ListRefusal refusal = ListRefusal::SignatureWrong;  // anything the call must overwrite
        EXPECT_EQ(SignedListProblem(p.list, request, c.stored, c.today, &refusal).empty(),
                  c.refusal == ListRefusal::None)
            << c.name;
        EXPECT_EQ(refusal, c.refusal) << c.name;
    }
}

}  // namespace

namespace {

// A list as a publisher gives it to the writer: an entry of each kind of line, without claims.
PatchList Unclaimed() {
    PatchList list;
    list.baseUrl = "http://updates.example/ivl3/";
    PatchEntry patch;
    patch.op = OpPatch;
    patch.name = "IVL3EP1_english_1.1.ivp";
    patch.size = 4711;
    patch.hash = 0x1f2e3d4c;
    PatchEntry copy;
    copy.op = OpLocalCopy;
    copy.name = "old.ini";
    copy.target = "Data\\old.bak";
    PatchEntry self;
    self.op = OpPatchSelf;
    self.name = "launcher";
    list.entries = {self, patch, copy};
    return list;
}

// What the reader gives back for a written list: the same list, which writes the same text again.
void ExpectReadsBackTheSame(const PatchList& written, const PatchList& read) {
    EXPECT_EQ(read.baseUrl, written.baseUrl);
    EXPECT_TRUE(read.claims == written.claims);
    EXPECT_TRUE(read.entries == written.entries);
    EXPECT_EQ(WritePatchListText(read), WritePatchListText(written));
}

struct ClaimCase {
    const char* claim;
    void (*make)(PatchList& list);
};

// One row per claim a list or an entry can carry.
const ClaimCase kClaimCases[] = {
    {"sku", [](PatchList& l) { l.claims.sku = "IVL3EP1"; }},
    {"language", [](PatchList& l) { l.claims.language = "english"; }},
    {"from", [](PatchList& l) { l.claims.fromVersion = "1.1"; }},
    {"sequence",
     [](PatchList& l) {
         l.claims.hasSequence = true;
         l.claims.sequence = 4294967295u;
     }},
    {"expires", [](PatchList& l) { l.claims.expires = 20300131; }},
    {"to", [](PatchList& l) { l.claims.toVersion = "1.2"; }},
    {"mirror",
     [](PatchList& l) {
         l.claims.mirrors = {"https://cdn.example/ivl3/", "ftp://files.example/"};
     }},
    {"notes",
     [](PatchList& l) {
         l.claims.notes = {{"english", "Faster loading"}, {"english", ""}, {"german", "Schneller \xC3\xBC"}};
     }},
    {"sha256", [](PatchList& l) { l.entries[1].sha256 = std::string(63, '0') + "f"; }},
};

TEST(PatchListWriter, EachClaimReadsBackTheSame) {
    std::vector<std::string> covered;
    PatchList everything = Unclaimed();
    for (const ClaimCase& c : kClaimCases) {
        SCOPED_TRACE(c.claim);
        covered.push_back(c.claim);
        PatchList written = Unclaimed();
        c.make(written);
        c.make(everything);
        const Parsed read = Parse(WritePatchListText(written));
        ASSERT_EQ(read.result, PatchesAvailable);
        ExpectReadsBackTheSame(written, read.list);
    }
    EXPECT_EQ(covered, PatchListClaimNames()) << "a claim without its row here";

    // With every claim, the list is one that a launcher with the key accepts for its request.
    const Parsed read = Parse(WritePatchListText(everything));
    ASSERT_EQ(read.result, PatchesAvailable);
    ExpectReadsBackTheSame(everything, read.list);
    EXPECT_EQ(SignedListProblem(read.list, {"IVL3EP1", "english", "1.1"}, 1, 20300130), "");
    // The diagnostic log shows each claim in the table's order.
    EXPECT_EQ(PatchListClaimsLog(read.list.claims),
              "sku 'IVL3EP1' language 'english' from '1.1' sequence 4294967295 expires 20300131 to '1.2' 2 mirrors "
              "3 note lines");
    EXPECT_EQ(PatchEntryClaimsLog(read.list.entries[1]), "sha256 " + std::string(63, '0') + "f");
}

}  // namespace
