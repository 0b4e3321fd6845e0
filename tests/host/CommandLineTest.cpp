// The command-line split, the switches and the game's argument list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/app/LauncherApp.h"
#include "launcher/app/RunStateLoop.h"

using enum RunState;

namespace {

// A launcher record split from its own writable copy of a command line, which must outlive the record's
// args because they point into it.
struct SplitLine {
    // SplitCommandLine writes terminators into this copy, as the pointer test below checks, so it
    // must be writable and must end with its own terminator. Nothing grows it after the split, so
    // the args that point into it stay valid for as long as the record lives.
    std::vector<wchar_t> buffer;
    LauncherApp app;

    // Entry 0 is left out because the table test expects it to be an empty string in every case.
    // The tokens are copied into owned strings, so the result can be compared and printed without
    // reaching into the buffer.
    std::vector<std::wstring> Tokens() const {  // entries 1 and up
        std::vector<std::wstring> tokens;
        for (int i = 1; i < app.argCount; ++i) tokens.emplace_back(app.args[i]);
        return tokens;
    }
};

// The record is kept on the heap and handed out by pointer, so it and the buffer its args point
// into always stay together.
std::unique_ptr<SplitLine> Split(const std::wstring& line) {
    auto split = std::make_unique<SplitLine>();
    split->buffer.assign(line.begin(), line.end());
    // SplitCommandLine receives a bare pointer, so this terminator marks where the line ends. An
    // empty line becomes a buffer that holds only this terminator.
    split->buffer.push_back(L'\0');
    // The switch tests read the parsed fields straight after Split, so this one call both cuts the
    // tokens and interprets the switches.
    split->app.SplitCommandLine(split->buffer.data());
    return split;
}

using Tokens = std::vector<std::wstring>;

// A row holds the line as typed and the tokens expected from entry 1 on, with the program token
// included.
struct SplitCase {
    const wchar_t* name;
    std::wstring line;
    Tokens tokens;
};

// The rows fix the cutting rules. Only the space separates tokens, and tabs stay inside them. A
// carriage return ends the whole line, even inside quotes. A quote opens only at the start of a
// token and closes only when a blank, a carriage return or the end follows it, and quotes stay in
// the token. For example, in prog "x"y z" the quote after x is followed by y, so the token runs on
// to the final quote, which ends the line.
const SplitCase kSplitCases[] = {
    {L"quoted program only", L"\"C:\\Games\\IVL3EP1.exe\"", {L"\"C:\\Games\\IVL3EP1.exe\""}},
    {L"quotes kept around a path with blanks",
     L"prog -replayGame \"C:\\My Replays\\a b.rep\" -x",
     {L"prog", L"-replayGame", L"\"C:\\My Replays\\a b.rep\"", L"-x"}},
    {L"quote inside a plain token is ordinary", L"a\"b c\"", {L"a\"b", L"c\""}},
    {L"quote followed by a letter does not close", L"prog \"x\"y z\"", {L"prog", L"\"x\"y z\""}},
    {L"quote followed by a blank closes", L"prog \"a\" b\"", {L"prog", L"\"a\"", L"b\""}},
    {L"quote followed by a carriage return closes", L"prog \"a b\"\rc", {L"prog", L"\"a b\""}},
    {L"unclosed quote runs to the end", L"prog \"a b  c", {L"prog", L"\"a b  c"}},
    {L"unclosed quote stops at a carriage return", L"prog \"a b\rc d", {L"prog", L"\"a b"}},
    {L"empty quoted token", L"prog \"\" x", {L"prog", L"\"\"", L"x"}},
    {L"lone quote at the end", L"prog \"", {L"prog", L"\""}},
    {L"two quotes then text stay one unclosed token", L"prog \"\"x y", {L"prog", L"\"\"x y"}},
    {L"carriage return ends the line", L"prog a\rb c", {L"prog", L"a"}},
    {L"carriage return after blanks", L"prog a  \rb", {L"prog", L"a"}},
    {L"tabs are not blanks", L"prog a\tb  \tc", {L"prog", L"a\tb", L"\tc"}},
    {L"leading, repeated and trailing blanks", L"   prog   a  b   ", {L"prog", L"a", L"b"}},
    {L"empty line", L"", {}},
    {L"only blanks", L"     ", {}},
    {L"only a carriage return", L"\r prog", {}},
};

TEST(SplitCommandLine, CutsTokensByTheTable) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.name);
        auto split = Split(c.line);
        EXPECT_EQ(split->Tokens(), c.tokens);
        // argCount also counts entry 0, so it is one more than the number of tokens: the empty
        // line gives 1, and "prog a b" gives 4.
        EXPECT_EQ(split->app.argCount, static_cast<int>(c.tokens.size()) + 1);
        // Entry 0 is not taken from the line. Even when the line has a program token, entry 0
        // stays empty and the program lands in entry 1.
        EXPECT_STREQ(split->app.args[0], L"");
    }
}

// The characters of "x"y z" number 7: a quote, x and the inner quote, then y, a space, z and the
// closing quote. So the inner quote really stayed in the token.
TEST(SplitCommandLine, QuotedTokenWithInnerQuoteIsSevenCharacters) {
    auto split = Split(L"prog \"x\"y z\"");
    ASSERT_EQ(split->app.argCount, 3);
    EXPECT_EQ(std::wstring(split->app.args[2]).size(), 7u);
}

// Tokens are not copied out. Each entry must point into the buffer the line was cut in, and the
// blanks between tokens become terminators there.
TEST(SplitCommandLine, TokensPointIntoTheCutLine) {
    auto split = Split(L"prog alpha \"b c\"");
    const wchar_t* begin = split->buffer.data();
    // end lies one past the terminator that Split appended, so an entry pointing at that
    // terminator still counts as inside.
    const wchar_t* end = begin + split->buffer.size();
    for (int i = 1; i < split->app.argCount; ++i) {
        EXPECT_GE(split->app.args[i], begin);
        EXPECT_LT(split->app.args[i], end);
    }
    // The blanks after "prog" and "alpha" were overwritten with terminators.
    EXPECT_EQ(split->buffer[4], L'\0');
    // Index 10 is the blank after "alpha": p, r, o and g take 0 to 3, the blank takes 4, and alpha
    // takes 5 to 9.
    EXPECT_EQ(split->buffer[10], L'\0');
}

// The line has 26 tokens, prog and a1 to a25. argCount stops at kMaxArgs, which with entry 0
// reserved leaves 19 tokens: prog plus a1 to a18.
TEST(SplitCommandLine, KeepsNineteenTokensAndIgnoresTheRest) {
    std::wstring line = L"prog";
    for (int i = 1; i <= 25; ++i) line += L" a" + std::to_wstring(i);
    auto split = Split(line);
    ASSERT_EQ(split->app.argCount, kMaxArgs);
    EXPECT_STREQ(split->app.args[1], L"prog");
    EXPECT_STREQ(split->app.args[19], L"a18");  // the last kept token is cut off from the rest
    // extraArgs holds a1 to a18, which is 18 entries. The program token never enters it, and the
    // dropped tokens a19 to a25 never reach it.
    EXPECT_EQ(split->app.extraArgs.size(), 18u);
    EXPECT_EQ(split->app.extraArgs.back(), L"a18");
}

// With 18 a-tokens the line holds exactly 19 tokens and reaches the same argCount as the 26-token
// line, so nothing is dropped until a 20th token appears.
TEST(SplitCommandLine, ExactlyNineteenTokensAreAllKept) {
    std::wstring line = L"prog";
    for (int i = 1; i <= 18; ++i) line += L" a" + std::to_wstring(i);
    auto split = Split(line);
    ASSERT_EQ(split->app.argCount, kMaxArgs);
    EXPECT_STREQ(split->app.args[19], L"a18");
}

// The defaults describe a line with no switches: flags off, values empty, both argument lists
// empty and the run starting at Launch. Each row sets only what differs from that.
struct SwitchCase {
    const wchar_t* name;
    std::wstring line;
    bool getPatch = false;
    bool showUi = false;
    bool updateMode = false;
    bool verify = false;
    bool logUpdate = false;
    bool noGenerate = false;
    bool replayGame = false;
    std::wstring applyPatch{};
    std::wstring replayFile{};
    std::wstring runVersion{};
    std::string patchBase{};
    Tokens gameArgs{};
    Tokens extraArgs{};
    RunState firstState = Launch;
    // What the update hand-over passes on, given the parsed "-patchBase" as the update base; not checked
    // when null.
    const wchar_t* handOver = nullptr;
};

// The rows fix the matching rules. -ui, -update and -replayGame match as prefixes, while -verify
// and -logUpdate match only exactly, and all are case-sensitive. A value switch takes the next
// token whatever it is, and is dropped when it is last. Replay tokens go to gameArgs but not
// extraArgs, while other unknown tokens, -qvd_gl_nogenerate included, go to both. A warcastef:
// token sets runVersion when the version ends the token and directly follows the prefix, a colon,
// %3a or %3A. Of such a token and -runver, the later one wins.
const SwitchCase kSwitchCases[] = {
    {.name = L"program only", .line = L"\"C:\\Games\\IVL3EP1.exe\""},
    {.name = L"the program token is never a switch", .line = L"-ui"},
    {.name = L"-ui", .line = L"prog -ui", .showUi = true, .firstState = Menu},
    {.name = L"-ui with more letters", .line = L"prog -uifoo", .showUi = true, .firstState = Menu},
    {.name = L"switches are case-sensitive", .line = L"prog -UI", .gameArgs = {L"-UI"}, .extraArgs = {L"-UI"}},
    {.name = L"-getPatch", .line = L"prog -getPatch", .getPatch = true, .firstState = GetPatch},
    {.name = L"-getPatch then -ui: the menu wins",
     .line = L"prog -getPatch -ui",
     .getPatch = true,
     .showUi = true,
     .firstState = Menu},
    {.name = L"-ui then -getPatch: the menu wins",
     .line = L"prog -ui -getPatch",
     .getPatch = true,
     .showUi = true,
     .firstState = Menu},
    {.name = L"-update", .line = L"prog -update", .updateMode = true},
    {.name = L"-verify is not passed to the game", .line = L"prog -verify", .verify = true},
    {.name = L"-logUpdate is not passed to the game",
     .line = L"prog -getPatch -logUpdate",
     .getPatch = true,
     .logUpdate = true,
     .firstState = GetPatch},
    {.name = L"-update with more letters", .line = L"prog -updated", .updateMode = true},
    // The switches this launcher added match only as written; tokens that merely begin with them are the
    // game's.
    {.name = L"-verify with more letters goes to the game",
     .line = L"prog -verifyFiles",
     .gameArgs = {L"-verifyFiles"},
     .extraArgs = {L"-verifyFiles"}},
    {.name = L"-logUpdate with more letters goes to the game",
     .line = L"prog -logUpdates -win",
     .gameArgs = {L"-logUpdates", L"-win"},
     .extraArgs = {L"-logUpdates", L"-win"}},
    {.name = L"-verify in other letter case goes to the game",
     .line = L"prog -Verify",
     .gameArgs = {L"-Verify"},
     .extraArgs = {L"-Verify"}},
    {.name = L"-verify and -logUpdate as written, among game arguments",
     .line = L"prog -verify -logUpdate -logUpdate2",
     .verify = true,
     .logUpdate = true,
     .gameArgs = {L"-logUpdate2"},
     .extraArgs = {L"-logUpdate2"}},
    {.name = L"update hand-over",
     .line = L"prog -update -getPatch -patchBase http://host/x",
     .getPatch = true,
     .updateMode = true,
     .patchBase = "http://host/x",
     .firstState = GetPatch,
     .handOver = L"-patchBase http://host/x"},
    // The hand-over passes on the base and the switches marked so in the table, in the table's order.
    {.name = L"-logUpdate is passed on after the base",
     .line = L"prog -logUpdate -getPatch -patchBase http://h/u",
     .getPatch = true,
     .logUpdate = true,
     .patchBase = "http://h/u",
     .firstState = GetPatch,
     .handOver = L"-patchBase http://h/u -logUpdate"},
    {.name = L"a game argument that begins with -logUpdate is not passed on",
     .line = L"prog -patchBase http://h/u -logUpdates",
     .patchBase = "http://h/u",
     .gameArgs = {L"-logUpdates"},
     .extraArgs = {L"-logUpdates"},
     .handOver = L"-patchBase http://h/u"},
    {.name = L"switches not marked for the hand-over are not passed on",
     .line = L"prog -verify -ui -runver 1.2 -patchBase http://h/u -update",
     .showUi = true,
     .updateMode = true,
     .verify = true,
     .runVersion = L"1.2",
     .patchBase = "http://h/u",
     .firstState = Menu,
     .handOver = L"-patchBase http://h/u"},
    {.name = L"-applyPatch", .line = L"prog -applyPatch C:\\patch\\list.txt", .applyPatch = L"C:\\patch\\list.txt"},
    {.name = L"-runver", .line = L"prog -runver 1.2", .runVersion = L"1.2"},
    {.name = L"a value is taken even when it looks like a switch", .line = L"prog -runver -ui", .runVersion = L"-ui"},
    {.name = L"-applyPatch as last token is ignored",
     .line = L"prog -x -applyPatch",
     .gameArgs = {L"-x"},
     .extraArgs = {L"-x"}},
    {.name = L"-replayGame as last token is ignored", .line = L"prog -replayGame"},
    {.name = L"-patchBase as last token is ignored", .line = L"prog -patchBase"},
    {.name = L"quoted -patchBase with blanks",
     .line = L"prog -update -getPatch -patchBase \"C:\\My Updates\"",
     .getPatch = true,
     .updateMode = true,
     .patchBase = "C:\\My Updates",
     .firstState = GetPatch,
     .handOver = L"-patchBase \"C:\\My Updates\""},
    {.name = L"-runver as last token is ignored", .line = L"prog -runver"},
    {.name = L"-replayGame pair",
     .line = L"prog -win -replayGame \"C:\\My Replays\\a b.rep\" -mod",
     .replayGame = true,
     .replayFile = L"\"C:\\My Replays\\a b.rep\"",
     .gameArgs = {L"-win", L"-replayGame", L"\"C:\\My Replays\\a b.rep\"", L"-mod"},
     .extraArgs = {L"-win", L"-mod"}},
    {.name = L"-replayGame passed on as written",
     .line = L"prog -replayGameX r.rep",
     .replayGame = true,
     .replayFile = L"r.rep",
     .gameArgs = {L"-replayGameX", L"r.rep"}},
    {.name = L"-qvd_gl_nogenerate is also passed on",
     .line = L"prog -qvd_gl_nogenerate -win",
     .noGenerate = true,
     .gameArgs = {L"-qvd_gl_nogenerate", L"-win"},
     .extraArgs = {L"-qvd_gl_nogenerate", L"-win"}},
    {.name = L"cast link with a colon",
     .line = L"prog warcastef:game:1.5",
     .runVersion = L"1.5",
     .gameArgs = {L"warcastef:game:1.5"},
     .extraArgs = {L"warcastef:game:1.5"}},
    {.name = L"cast link version right after the prefix",
     .line = L"prog warcastef:1.5",
     .runVersion = L"1.5",
     .gameArgs = {L"warcastef:1.5"},
     .extraArgs = {L"warcastef:1.5"}},
    {.name = L"cast link with %3a",
     .line = L"prog warcastef:game%3a1.5",
     .runVersion = L"1.5",
     .gameArgs = {L"warcastef:game%3a1.5"},
     .extraArgs = {L"warcastef:game%3a1.5"}},
    {.name = L"cast link with %3A",
     .line = L"prog warcastef:game%3A1.5",
     .runVersion = L"1.5",
     .gameArgs = {L"warcastef:game%3A1.5"},
     .extraArgs = {L"warcastef:game%3A1.5"}},
    {.name = L"cast link with a letter before the version",
     .line = L"prog warcastef:gamex1.5",
     .gameArgs = {L"warcastef:gamex1.5"},
     .extraArgs = {L"warcastef:gamex1.5"}},
    {.name = L"cast link with a character after the version",
     .line = L"prog warcastef:game:1.5x",
     .gameArgs = {L"warcastef:game:1.5x"},
     .extraArgs = {L"warcastef:game:1.5x"}},
    {.name = L"cast link with another percent code",
     .line = L"prog warcastef:game%3b1.5",
     .gameArgs = {L"warcastef:game%3b1.5"},
     .extraArgs = {L"warcastef:game%3b1.5"}},
    {.name = L"cast link prefix is case-sensitive",
     .line = L"prog Warcastef:game:1.5",
     .gameArgs = {L"Warcastef:game:1.5"},
     .extraArgs = {L"Warcastef:game:1.5"}},
    {.name = L"-runver then cast link: the cast link wins",
     .line = L"prog -runver 1.0 warcastef:g:1.5",
     .runVersion = L"1.5",
     .gameArgs = {L"warcastef:g:1.5"},
     .extraArgs = {L"warcastef:g:1.5"}},
    {.name = L"cast link then -runver: -runver wins",
     .line = L"prog warcastef:g:1.5 -runver 1.0",
     .runVersion = L"1.0",
     .gameArgs = {L"warcastef:g:1.5"},
     .extraArgs = {L"warcastef:g:1.5"}},
};

// Every field is checked in every row, so each row also proves that the switches it does not name
// leave their fields at the defaults.
TEST(ParseArguments, InterpretsSwitchesByTheTable) {
    for (const SwitchCase& c : kSwitchCases) {
        SCOPED_TRACE(c.name);
        auto split = Split(c.line);
        const LauncherApp& app = split->app;
        EXPECT_EQ(app.getPatch, c.getPatch);
        EXPECT_EQ(app.showUi, c.showUi);
        EXPECT_EQ(app.updateMode, c.updateMode);
        EXPECT_EQ(app.verify, c.verify);
        EXPECT_EQ(app.logUpdate, c.logUpdate);
        EXPECT_EQ(app.noGenerate, c.noGenerate);
        EXPECT_EQ(app.replayGame, c.replayGame);
        EXPECT_EQ(app.applyPatch, c.applyPatch);
        EXPECT_EQ(app.replayFile, c.replayFile);
        EXPECT_EQ(app.runVersion, c.runVersion);
        // patchBase is narrow text and loses the quotes around its token, as the "C:\My Updates"
        // row shows, while replayFile keeps its quotes as typed.
        EXPECT_EQ(app.patchBase, c.patchBase);
        EXPECT_EQ(app.gameArgs, c.gameArgs);
        EXPECT_EQ(app.extraArgs, c.extraArgs);
        // With -ui the run starts at Menu whether or not -getPatch is present. -getPatch alone
        // gives GetPatch, and anything else gives Launch. -update on its own does not change the
        // first state.
        EXPECT_EQ(app.FirstRunState(), c.firstState);
        if (c.handOver) {
            // The hand-over text is -patchBase followed by the given base, then -logUpdate when it
            // is set. This order holds whatever order the line had, and the base is quoted again
            // in the row whose base holds a blank. -verify, -ui, -runver and -update are never
            // passed on in these rows.
            EXPECT_EQ(app.HandOverSwitches(app.patchBase), c.handOver);
        }
    }
}

// The wide é (U+00E9) must arrive in the narrow patchBase as the single byte 0xE9.
TEST(ParseArguments, PatchBaseBecomesEightBitText) {
    auto split = Split(L"prog -patchBase ftp://h\u00e9/p");
    EXPECT_EQ(split->app.patchBase, "ftp://h\xe9/p");
}

TEST(ParseArguments, ValueSwitchAsLastOfNineteenTokensReadsNothingBeyond) {
    // The 19th token is a value switch; the text after it is cut off and must not become its value.
    std::wstring line = L"prog";
    // prog plus a1 to a17 makes 18 tokens, so -runver is the 19th, and its value 9.9 would be the
    // 20th, beyond the limit.
    for (int i = 1; i <= 17; ++i) line += L" a" + std::to_wstring(i);
    line += L" -runver 9.9";
    auto split = Split(line);
    ASSERT_EQ(split->app.argCount, kMaxArgs);
    EXPECT_STREQ(split->app.args[19], L"-runver");
    // Because 9.9 was cut off, the switch counts as the last token and runVersion stays empty.
    EXPECT_EQ(split->app.runVersion, L"");
}

TEST(ParseArguments, ValueSwitchAsLastUsedEntryNeverReadsAStaleEntryBeyond) {
    // Entries past argCount may hold anything; a value switch in the last used entry must not take one.
    wchar_t program[] = L"prog";
    wchar_t stale[] = L"stale";
    const wchar_t* switches[] = {L"-applyPatch", L"-replayGame", L"-patchBase", L"-runver"};
    for (const wchar_t* name : switches) {
        SCOPED_TRACE(name);
        std::wstring switchText = name;
        LauncherApp app;
        // The record is filled by hand without SplitCommandLine, so entry 3 can hold a real string
        // that any read past argCount would pick up.
        app.args[1] = program;
        app.args[2] = switchText.data();
        app.args[3] = stale;
        // argCount 3 covers entries 0 to 2. Entry 0 is left as the record starts it, and the
        // switch in entry 2 is the last one used.
        app.argCount = 3;
        // This test calls the parser directly, while the other tests reach parsing through the
        // split.
        app.ParseArguments();
        EXPECT_TRUE(app.applyPatch.empty());
        EXPECT_FALSE(app.replayGame);
        EXPECT_TRUE(app.replayFile.empty());
        EXPECT_TRUE(app.patchBase.empty());
        EXPECT_TRUE(app.runVersion.empty());
        // A value switch without its value is dropped entirely and does not pass into either of
        // the game's lists.
        EXPECT_TRUE(app.gameArgs.empty());
        EXPECT_TRUE(app.extraArgs.empty());
    }
}

// The argument line is each entry followed by one blank, so a non-empty line always ends in a
// blank and an empty list gives an empty line.
TEST(GameArguments, LineEndsEveryEntryWithOneBlank) {
    LauncherApp app;
    EXPECT_EQ(app.GetGameArgumentLine(), L"");
    app.AddGameArgument(L"-win");
    EXPECT_EQ(app.GetGameArgumentLine(), L"-win ");
    // An entry is taken as one piece, with its blanks and quotes included; nothing splits or
    // re-quotes it.
    app.AddGameArgument(L"-config \"C:\\a b.SkuDef\"");
    EXPECT_EQ(app.GetGameArgumentLine(), L"-win -config \"C:\\a b.SkuDef\" ");
}

TEST(GameArguments, AddReplayAppendsTheSwitchAndThePath) {
    auto split = Split(L"prog -win");
    split->app.AddReplay(L"\"C:\\R\\x y.rep\"");
    // AddReplay adds the switch and the path as two entries of gameArgs, but it leaves extraArgs
    // untouched, which is the list ResetGameArguments rebuilds from.
    EXPECT_EQ(split->app.gameArgs, (Tokens{L"-win", L"-replayGame", L"\"C:\\R\\x y.rep\""}));
    EXPECT_EQ(split->app.extraArgs, (Tokens{L"-win"}));
}

// Reset rebuilds gameArgs from extraArgs. So it drops the entries added later, and also the
// -replayGame pair that came from the command line itself.
TEST(GameArguments, ResetKeepsOnlyThePassThroughTokens) {
    auto split = Split(L"prog -a -replayGame r.rep -b");
    LauncherApp& app = split->app;
    app.AddGameArgument(L"-config x.SkuDef");
    app.AddReplay(L"\"y.rep\"");
    app.ResetGameArguments();
    EXPECT_EQ(app.gameArgs, (Tokens{L"-a", L"-b"}));
    EXPECT_EQ(app.GetGameArgumentLine(), L"-a -b ");
    // The replay chosen on the command line stays recorded.
    EXPECT_TRUE(app.replayGame);
    EXPECT_EQ(app.replayFile, L"r.rep");
}

TEST(GameArguments, ResetWithoutPassThroughTokensEmptiesTheList) {
    // -ui is consumed as a switch, so extraArgs is empty and the reset leaves nothing.
    auto split = Split(L"prog -ui");
    split->app.AddGameArgument(L"-config x.SkuDef");
    split->app.ResetGameArguments();
    EXPECT_TRUE(split->app.gameArgs.empty());
    EXPECT_EQ(split->app.GetGameArgumentLine(), L"");
}

TEST(GameArguments, SetReplayFileReplacesTheCommandLineValue) {
    auto split = Split(L"prog -replayGame \"a.rep\"");
    // The new path replaces the stored one exactly as given, without quotes, even though the
    // command-line value kept its quotes.
    split->app.SetReplayFile(L"C:\\b.rep");
    EXPECT_EQ(split->app.replayFile, L"C:\\b.rep");
}

}  // namespace
