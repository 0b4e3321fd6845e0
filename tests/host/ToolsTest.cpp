// The authoring tools: the string-table source form, and csftool and bigtool run as programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "launcher/files/BigArchive.h"
#include "launcher/text/CsfTextFile.h"
#include "tests/host/TextFixtures.h"
#include "tools/CsfSource.h"

namespace {

using fixtures::BigWriter;
using fixtures::Bytes;
using fixtures::CsfWriter;
using fixtures::TempFolder;

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a tool with its arguments quoted for the shell; standard output and errors go to files.
RunResult RunTool(const TempFolder& folder, const char* tool, const std::vector<std::string>& args) {
    std::string command = std::string("'") + tool + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " >'" + folder.Narrow("run.out") + "' 2>'" + folder.Narrow("run.err") + "'";
    RunResult result;
    const int status = std::system(command.c_str());
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadText(folder.Root() / "run.out");
    result.err = ReadText(folder.Root() / "run.err");
    return result;
}

const char kSource[] =
    "\xEF\xBB\xBF# a comment line\n"
    "\n"
    "Launcher:Caption = \"Ironvale 3: Emberfall\"\r\n"
    "  Launcher:NoBaseGame=\"Line one\\nLine two with a \\\"quote\\\" and a backslash \\\\\"\n"
    "Some:Label = \"text of a WRTS record\" extra \"the extra 8-bit value\"\n"
    "Some:Label += \"a further text record of the same label\"\n"
    "Some:Label+=\"third\"   \n"
    "Empty:Label = none\n"
    "\"Quoted label\\u00E9\" = \"caf\xC3\xA9 \xF0\x9F\x98\x80 \\uD800\\u0000\\uFFFF\\t\\r\"\n"
    "\t# an indented comment\n";

TEST(CsfSource, ReadsTheDocumentedForm) {
    std::vector<CsfRecord> records;
    CsfSourceError error;
    ASSERT_TRUE(ParseCsfSource(kSource, records, error)) << error.line << ": " << error.message;
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].label, "Launcher:Caption");
    EXPECT_EQ(records[0].texts, std::vector<std::wstring>{L"Ironvale 3: Emberfall"});
    EXPECT_EQ(records[1].texts[0], L"Line one\nLine two with a \"quote\" and a backslash \\");
    EXPECT_EQ(records[2].label, "Some:Label");
    EXPECT_EQ(records[2].texts, (std::vector<std::wstring>{L"text of a WRTS record",
                                                           L"a further text record of the same label", L"third"}));
    EXPECT_EQ(records[2].hasExtra, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(records[2].extras[0], "the extra 8-bit value");
    EXPECT_TRUE(records[3].texts.empty());
    EXPECT_EQ(records[4].label, "Quoted label\xE9");
    const std::wstring expected = std::wstring(L"caf\u00E9 ") + wchar_t(0xD83D) + wchar_t(0xDE00) + L" " +
                                  wchar_t(0xD800) + wchar_t(0) + wchar_t(0xFFFF) + L"\t\r";
    EXPECT_EQ(records[4].texts[0], expected);
}

TEST(CsfSource, ErrorsNameTheLine) {
    struct Case {
        std::string source;
        int line;
        const char* message;
    } cases[] = {
        {"A = \"ok\"\nB = \"unclosed\n", 2, "no closing quote"},
        {"A = \"bad \\q escape\"\n", 1, "unknown escape"},
        {"A = \"bad \\u12G4\"\n", 1, "four hexadecimal digits"},
        {"A \"no operator\"\n", 1, "'=' or '+='"},
        {"A = unquoted\n", 1, "quoted text"},
        {"A = \"x\" trailing\n", 1, "unexpected text"},
        {"A = \"x\"\nB += \"y\"\n", 2, "same label"},
        {"\n# comment\nA += \"y\"\n", 3, "same label"},
        {"A = none\nA += \"y\"\n", 2, "written as none"},
        {"A = \"x\" extra \"\\u0100\"\n", 1, "8-bit"},
        {"A = \"x\" extra \"\xC3\xA9\"\n", 1, "8-bit"},
        {"Caf\xC3\xA9 = \"x\"\n", 1, "8-bit"},
        {"A = \"\xC3\x28\"\n", 1, "UTF-8"},
        {"= \"no label\"\n", 1, "label was expected"},
        {"A += none\n", 1, "quoted text"},
        {std::string(kCsfMaxLabelBytes + 1, 'L') + " = \"x\"\n", 1, "longer than 10239"},
        {"A = \"" + std::string(kCsfMaxTextUnits + 1, 'w') + "\"\n", 1, "longer than 20479"},
    };
    for (const Case& c : cases) {
        std::vector<CsfRecord> records;
        CsfSourceError error;
        EXPECT_FALSE(ParseCsfSource(c.source, records, error)) << c.source.substr(0, 40);
        EXPECT_EQ(error.line, c.line) << c.source.substr(0, 40);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
        EXPECT_TRUE(records.empty());
    }
}

TEST(CsfSource, WritingThenReadingKeepsEveryDetail) {
    std::vector<CsfRecord> records(6);
    records[0] = {"Launcher:Caption", {L"  spaces kept  "}, {""}, {false}};
    records[1] = {std::string("Odd \"label\" = with\0zero+", 25), {L"a"}, {""}, {false}};
    records[2] = {"", {L"empty label"}, {""}, {false}};
    records[3] = {"#hash", {}, {}, {}};
    std::wstring everyKind = L"\"\\\n\r\t\u00A0\u00E9\u200B\uFEFF\uFFFE";
    everyKind += {wchar_t(0), wchar_t(0xFFFF), wchar_t(0xDC00), wchar_t(0xD800),
                  L'x',       wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0xD83D)};
    records[4] = {"Units:All", {everyKind, L""}, {std::string("\0\x7F\xFF\"\\", 5), "plain"}, {true, true}};
    records[5] = {"Plus+", {L"p"}, {""}, {false}};
    const std::string source = WriteCsfSource(records);
    std::vector<CsfRecord> read;
    CsfSourceError error;
    ASSERT_TRUE(ParseCsfSource(source, read, error)) << error.line << ": " << error.message << "\n" << source;
    EXPECT_TRUE(read == records) << source;
    EXPECT_EQ(WriteCsf(read), WriteCsf(records));
    EXPECT_EQ(source.find('\0'), std::string::npos);
    EXPECT_NE(source.find("Launcher:Caption = \"  spaces kept  \"\n"), std::string::npos) << source;
    EXPECT_NE(source.find("\"#hash\" = none\n"), std::string::npos) << source;
}

TEST(Csftool, CompileDecompileCompileGivesTheSameBytes) {
    TempFolder folder;
    std::ofstream(folder.Root() / "english.txt", std::ios::binary) << kSource;
    ASSERT_EQ(
        RunTool(folder, IVL3_CSFTOOL, {"compile", folder.Narrow("english.txt"), folder.Narrow("english.csf")}).exitCode,
        0);
    // The launcher reads what was written.
    const CsfTextFile file(folder.Wide("english.csf"));
    EXPECT_EQ(file.EntryCount(), 4u);
    EXPECT_STREQ(file.GetText("LAUNCHER:CAPTION"), L"Ironvale 3: Emberfall");
    EXPECT_STREQ(file.GetText("Some:Label"), L"text of a WRTS record");

    const RunResult toFile =
        RunTool(folder, IVL3_CSFTOOL, {"decompile", folder.Narrow("english.csf"), folder.Narrow("again.txt")});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    ASSERT_EQ(
        RunTool(folder, IVL3_CSFTOOL, {"compile", folder.Narrow("again.txt"), folder.Narrow("again.csf")}).exitCode, 0);
    EXPECT_EQ(ReadText(folder.Root() / "again.csf"), ReadText(folder.Root() / "english.csf"));

    const RunResult toStdout = RunTool(folder, IVL3_CSFTOOL, {"decompile", folder.Narrow("english.csf"), "-"});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, ReadText(folder.Root() / "again.txt"));
}

TEST(Csftool, ReportsBadInputWithoutCrashing) {
    TempFolder folder;
    const Bytes valid =
        CsfWriter(2).Label("A:One", 1).Text(L"one").Label("B:Two", 1).TextWithExtra(L"two", "x").bytes();
    folder.Write("cut.csf", Bytes(valid.begin(), valid.end() - 3));
    folder.Write("foreign.csf", fixtures::ToBytes("PK\3\4 a zip file, say"));
    folder.Write("bad.txt", fixtures::ToBytes("A = \"fine\"\nB = \"\\x\"\n"));
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"decompile", folder.Narrow("cut.csf"), "-"}, "ends inside"},
        {{"decompile", folder.Narrow("foreign.csf"), "-"}, "not a CSF string file"},
        {{"decompile", folder.Narrow("absent.csf"), "-"}, "cannot read"},
        {{"compile", folder.Narrow("bad.txt"), folder.Narrow("bad.csf")}, "bad.txt:2: unknown escape"},
        {{"compile", folder.Narrow("absent.txt"), folder.Narrow("x.csf")}, "cannot read"},
        {{"frobnicate"}, "usage"},
        {{}, "usage"},
    };
    for (const Case& c : cases) {
        const RunResult result = RunTool(folder, IVL3_CSFTOOL, c.args);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Root() / "bad.csf"));
    const RunResult help = RunTool(folder, IVL3_CSFTOOL, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("decompile"), std::string::npos);
}

TEST(Bigtool, PackListExtract) {
    TempFolder folder;
    folder.Write("tree/Data/Launcher/English.csf", fixtures::ToBytes("strings"));
    folder.Write("tree/readme.txt", fixtures::ToBytes("read me"));
    folder.Write("tree/empty.bin", Bytes());
    const RunResult pack = RunTool(folder, IVL3_BIGTOOL,
                                   {"pack", folder.Narrow("tree"), folder.Narrow("tree/lang.big"), "--magic", "BIG4"});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    const std::string bytes = ReadText(folder.Root() / "tree" / "lang.big");
    EXPECT_EQ(bytes.substr(0, 4), "BIG4");
    EXPECT_NE(bytes.find(std::string("Data\\Launcher\\English.csf\0", 26)), std::string::npos);  // stored as given

    const BigArchive archive(folder.Wide("tree/lang.big"));
    ASSERT_EQ(archive.EntryCount(), 3u);  // the archive did not pack itself
    std::vector<uint8_t> member;
    ASSERT_TRUE(archive.Read(L"data/launcher/english.csf", member));
    EXPECT_EQ(std::string(member.begin(), member.end()), "strings");
    ASSERT_TRUE(archive.Read(L"EMPTY.BIN", member));
    EXPECT_TRUE(member.empty());

    const RunResult list = RunTool(folder, IVL3_BIGTOOL, {"list", folder.Narrow("tree/lang.big")});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("data/launcher/english.csf"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("readme.txt"), std::string::npos) << list.out;

    const RunResult extract = RunTool(
        folder, IVL3_BIGTOOL, {"extract", folder.Narrow("tree/lang.big"), "README.TXT", folder.Narrow("out.txt")});
    EXPECT_EQ(extract.exitCode, 0) << extract.err;
    EXPECT_EQ(ReadText(folder.Root() / "out.txt"), "read me");

    const RunResult magic = RunTool(folder, IVL3_BIGTOOL, {"pack", folder.Narrow("tree"), folder.Narrow("x.big")});
    EXPECT_EQ(magic.exitCode, 0);
    EXPECT_EQ(ReadText(folder.Root() / "x.big").substr(0, 4), "BIGF");
}

TEST(Bigtool, ReportsBadInputWithoutCrashing) {
    TempFolder folder;
    const Bytes good = BigWriter().Add("one", "1").Add("two", "22").Build();
    folder.Write("cut.big", BigWriter().Add("one", "1").Add("two", "22").HeaderSize(16 + 12 + 5).Build());
    folder.Write("short.big", Bytes(good.begin(), good.begin() + 20));
    folder.Write("foreign.big", fixtures::ToBytes(" FSC is a string file"));
    folder.Write("outside.big", BigWriter().AddPlaced("far.bin", 5000, 10).Build());
    folder.Write("clash/A.txt", fixtures::ToBytes("a"));
    folder.Write("clash/a.TXT", fixtures::ToBytes("b"));
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"list", folder.Narrow("cut.big")}, "ends after 1 of 2 entries"},
        {{"list", folder.Narrow("short.big")}, "runs past the end"},
        {{"list", folder.Narrow("foreign.big")}, "is not a BIG archive"},
        {{"list", folder.Narrow("absent.big")}, "cannot read"},
        {{"extract", folder.Narrow("foreign.big"), "a", folder.Narrow("o")}, "is not a BIG archive"},
        {{"extract", folder.Narrow("cut.big"), "two", folder.Narrow("o")}, "no member two"},
        {{"extract", folder.Narrow("outside.big"), "far.bin", folder.Narrow("o")}, "outside the archive"},
        {{"pack", folder.Narrow("clash"), folder.Narrow("clash.big")}, "name the same member"},
        {{"pack", folder.Narrow("absent"), folder.Narrow("x.big")}, "is not a folder"},
        {{"pack", folder.Narrow("clash"), folder.Narrow("x.big"), "--magic", "BIGX"}, "--magic"},
        {{"list"}, "usage"},
    };
    for (const Case& c : cases) {
        const RunResult result = RunTool(folder, IVL3_BIGTOOL, c.args);
        EXPECT_EQ(result.exitCode, 1) << c.args[0] << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    const RunResult help = RunTool(folder, IVL3_BIGTOOL, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("single-byte text, each ended by one zero byte"), std::string::npos) << help.out;
}

}  // namespace
