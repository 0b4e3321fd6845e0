// Fixture installations on disk and in the registry of the test prefix.
#include "tests/e2e/FixtureInstallation.h"

#include <gtest/gtest.h>

#include "tests/e2e/ExpectedTexts.h"
#include "tests/e2e/Pictures.h"
#include "tests/support/BuildTree.h"
#include "tests/support/FileTree.h"
#include "tests/support/TestRegistry.h"

namespace {

// Everything of the game below both roots; no scenario inherits another one's values.
constexpr wchar_t kCompanyKey[] = L"SOFTWARE\\Brightmoor";
// Where the shell finds the user's documents folder. Each scenario gets one of its own inside its folder,
// so the user-data folder is there or not exactly as the scenario makes it, whatever other tests left in
// the prefix's documents folder.
constexpr wchar_t kUserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Everything of the publisher below both roots, so that no value of an earlier scenario is left.
void DeleteCompanyKeys() {
    // Called from both the constructor and the destructor, so no value is left from before the
    // scenario writes its own, and none remains after it ends.
    DeleteRegTree(HKEY_LOCAL_MACHINE, kCompanyKey);
    DeleteRegTree(HKEY_CURRENT_USER, kCompanyKey);
}

// Games still running when a scenario ends (the scenario ended their launcher) would keep their files.
constexpr DWORD kGameEndLimitMs = 30000;

// Writes the four bytes lowest first: 0x01020304 appends 04 03 02 01.
void PutLittleEndian(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Each UTF-16 unit goes out as two bytes, low then high, so L"Ab" gives 41 00 62 00. A two-byte
// zero terminator follows, so an empty text writes only that terminator.
void PutText(std::string& out, const std::wstring& text) {
    for (wchar_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>((unit >> 8) & 0xFF);
    }
    out += std::string(2, '\0');
}

// The start of a replay file up to the player count; the game's data after it is not needed.
std::string ReplayBytes(int major, int minor, bool readable) {
    // The two kinds of replay differ only in the case of this magic text; every byte after it is
    // the same.
    std::string bytes = readable ? "I&V3 REPLAY HEADER" : "I&V3 replay header";
    bytes += '\0';
    // After the magic text's zero terminator come two little-endian 32-bit fields, major first,
    // then minor.
    PutLittleEndian(bytes, static_cast<uint32_t>(major));
    PutLittleEndian(bytes, static_cast<uint32_t>(minor));
    bytes += std::string(10, '\0');
    PutText(bytes, L"Skirmish");
    PutText(bytes, L"");
    PutText(bytes, L"Ashen Pass");
    PutText(bytes, L"");
    // This one byte holds a player count of 2, and the bytes after it fill the place where the
    // game's data would begin.
    bytes += static_cast<char>(2);
    bytes += "replay data";
    return bytes;
}

// Writes the most significant byte first: 0x01020304 appends 01 02 03 04.
void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

std::string MakeBigArchive(const std::initializer_list<std::pair<std::string, std::string>>& members) {
    // The directory follows the 16-byte header, and each entry takes 4 bytes of offset, 4 of size,
    // then the name and its zero. Members named "a" and "bc" therefore make headerSize 16 + 10 +
    // 11 = 37.
    uint32_t headerSize = 16;
    for (const auto& member : members) headerSize += 8 + static_cast<uint32_t>(member.first.size()) + 1;
    std::string directory;
    std::string data;
    for (const auto& [name, bytes] : members) {
        // A member's offset is headerSize plus the bytes of all the members before it: with the
        // 37-byte header above and a first member of 5 bytes, the second starts at 42.
        PutBigEndian(directory, headerSize + static_cast<uint32_t>(data.size()));
        PutBigEndian(directory, static_cast<uint32_t>(bytes.size()));
        directory += name;
        directory += '\0';
        data += bytes;
    }
    std::string archive = "BIGF";
    // The archive's total size is the one little-endian field of the header.
    const uint32_t total = headerSize + static_cast<uint32_t>(data.size());
    for (int shift = 0; shift < 32; shift += 8) archive += static_cast<char>((total >> shift) & 0xFF);
    // The member count and headerSize, both big-endian, complete the 16 bytes together with the
    // magic and the total.
    PutBigEndian(archive, static_cast<uint32_t>(members.size()));
    PutBigEndian(archive, headerSize);
    return archive + directory + data;
}

FixtureInstallation::FixtureInstallation() : FixtureInstallation(std::wstring()) {}

// An empty parent puts the fixture in the build's e2e-fixtures folder. root_ and gameLog_ are
// built from folder_, and members are initialised in declaration order, so folder_ must be
// declared before them. The documents folder is created before the shell's Personal value is
// pointed at it.
FixtureInstallation::FixtureInstallation(const std::wstring& parent)
    : folder_(parent.empty() ? BuildPath(L"e2e-fixtures") : parent),
      root_(folder_.Path()),
      gameLog_(JoinPath(folder_.Path(), L"game.log")) {
    EXPECT_TRUE(MakeFolders(DocumentsDir())) << "cannot create the documents folder";
    DeleteCompanyKeys();
    documents_ = std::make_unique<ScopedRegText>(HKEY_CURRENT_USER, kUserShellFolders, L"Personal", DocumentsDir());
}

// Counts the starts logged so far and waits up to 30 s for as many end lines. Only then are the
// documents setting dropped and the company keys deleted, so no fake game is still running while
// they go.
FixtureInstallation::~FixtureInstallation() {
    const size_t started = gameLog_.Starts().size();
    EXPECT_TRUE(gameLog_.WaitForEnds(started, kGameEndLimitMs)) << "a fake game did not end";
    documents_.reset();
    DeleteCompanyKeys();
}

std::wstring FixtureInstallation::LauncherDir() const {
    return JoinPath(root_, L"Ironvale 3 Emberfall");
}
std::wstring FixtureInstallation::LauncherExe() const {
    return JoinPath(LauncherDir(), L"IVL3EP1.exe");
}
std::wstring FixtureInstallation::BaseGameDir() const {
    return JoinPath(root_, L"Ironvale 3");
}
std::wstring FixtureInstallation::DocumentsDir() const {
    return JoinPath(root_, L"Documents");
}
std::wstring FixtureInstallation::UserDataDir() const {
    return JoinPath(DocumentsDir(), L"Ironvale 3 Emberfall");
}
std::wstring FixtureInstallation::ReplayDir() const {
    return JoinPath(UserDataDir(), L"Replays");
}

// ASSERT_TRUE in a void method returns only from this method; the calling test keeps running
// unless it checks for a fatal failure.
void FixtureInstallation::CopyLauncher() {
    const std::wstring built = BuildPath(L"launcher\\IVL3EP1.exe");
    ASSERT_TRUE(CopyInto(built, LauncherExe())) << "the launcher is not built: IVL3EP1.exe";
}

// Copies the compiled table into the launcher's Launcher folder under the language's name:
// "english" becomes Launcher\english.csf.
void FixtureInstallation::AddLanguage(const std::wstring& language) {
    const std::wstring table = StringTablePath(language);
    const std::wstring target = JoinPath(LauncherDir(), L"Launcher\\" + language + L".csf");
    ASSERT_TRUE(CopyInto(table, target)) << "the string table is not built: " << table;
}

void FixtureInstallation::AddLanguagePack(const std::wstring& language, const std::string& bytes) {
    ASSERT_TRUE(WriteBytes(JoinPath(LauncherDir(), L"lang\\" + language + L".big"), bytes));
}

// Writes three files under the base game folder: a program whose bytes begin with MZ, a data file
// and a one-member BIG archive.
void FixtureInstallation::AddBaseGameFiles() {
    const std::wstring base = BaseGameDir();
    ASSERT_TRUE(WriteBytes(JoinPath(base, L"ivl3.exe"), std::string("MZ base game")));
    ASSERT_TRUE(WriteBytes(JoinPath(base, L"RetailExe\\1.0\\ivl3game.dat"), std::string("game data")));
    ASSERT_TRUE(WriteBytes(JoinPath(base, L"Core\\1.0\\Shaders.big"), MakeBigArchive({{"shaders\\a.fx", "fx"}})));
}

// The install path names the launcher's folder. An empty machine language writes no Language
// value, so a scenario can run without one.
void FixtureInstallation::RegisterExpansion(const std::wstring& machineLanguage) {
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", LauncherDir()));
    // Where the base game's installer (a 32-bit program too) keeps it: below WOW6432Node on 64-bit Windows.
    EXPECT_TRUE(StoredInTheProgramsView(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath"));
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Package", kDefaultPackage));
    if (!machineLanguage.empty()) SetMachineLanguage(machineLanguage);
}

void FixtureInstallation::RegisterBaseGame(HKEY root) {
    ASSERT_TRUE(SetRegText(root, kBaseGameKey, L"InstallPath", BaseGameDir()));
}

void FixtureInstallation::SetUserLanguage(const std::wstring& language) {
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", language));
}

void FixtureInstallation::SetMachineLanguage(const std::wstring& language) {
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", language));
}

std::wstring FixtureInstallation::GameProgram(const std::wstring& version) const {
    return JoinPath(LauncherDir(), L"Game\\" + version + L"\\ivl3game.exe");
}

// Version 1.0 with english gives IVL3EP1_english_1.0.SkuDef beside the launcher.
std::wstring FixtureInstallation::SkuFile(const std::wstring& version, const std::wstring& language) const {
    return JoinPath(LauncherDir(), L"IVL3EP1_" + language + L"_" + version + L".SkuDef");
}

void FixtureInstallation::AddGameVersion(const std::wstring& version, const std::wstring& language) {
    // The fake game is copied once for each version folder. A second language for the same version
    // therefore only writes another SkuDef that points at the same program.
    if (!PathExists(GameProgram(version))) {
        ASSERT_TRUE(CopyInto(BuildPath(L"tests\\doubles\\fakegame.exe"), GameProgram(version)))
            << "the fake game is not built";
    }
    std::string line = "set-exe Game\\";
    // Each UTF-16 unit is cut to its low byte, which keeps an ASCII version such as 1.0 intact and
    // gives the line "set-exe Game\1.0\ivl3game.exe".
    for (wchar_t c : version) line += static_cast<char>(c);
    line += "\\ivl3game.exe\r\n";
    ASSERT_TRUE(WriteBytes(SkuFile(version, language), "; game version\r\n" + line));
}

// Returns the path even when the write fails; that failure shows only as a non-fatal test error.
std::wstring FixtureInstallation::AddReplay(const std::wstring& name, int major, int minor, bool readable) {
    const std::wstring path = JoinPath(ReplayDir(), name);
    EXPECT_TRUE(WriteBytes(path, ReplayBytes(major, minor, readable)));
    return path;
}

void FixtureInstallation::AddPicture(const std::wstring& relativePath, int width, int height, COLORREF colour) {
    ASSERT_TRUE(WriteBytes(JoinPath(LauncherDir(), relativePath), FlatBitmapFile(width, height, colour)));
}

// Builds a complete English installation: the launcher with its table and pack, the base game
// files, both registrations on the machine root, and version 1.0 with its SkuDef.
void FixtureInstallation::InstallGood() {
    CopyLauncher();
    AddLanguage(L"english");
    AddLanguagePack(L"english", MakeBigArchive({{"data\\readme.txt", "pack"}}));
    AddBaseGameFiles();
    RegisterExpansion(L"english");
    RegisterBaseGame(HKEY_LOCAL_MACHINE);
    AddGameVersion(L"1.0");
}

// Each copy failure names the build product that is missing: the patch library or the update
// helper.
void FixtureInstallation::InstallUpdateParts() {
    ASSERT_TRUE(CopyInto(BuildPath(L"patchkit\\patchw32.dll"), JoinPath(LauncherDir(), L"patchw32.dll")))
        << "the patch library is not built";
    ASSERT_TRUE(CopyInto(BuildPath(L"support\\LauncherSupport.dat"), JoinPath(LauncherDir(), L"LauncherSupport.dat")))
        << "the update helper is not built";
}

void FixtureInstallation::SetBaseUrl(const std::wstring& base) {
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"BaseURL", base));
}

void FixtureInstallation::InstallPublisherKey(const std::vector<uint8_t>& der) {
    // An empty key is refused before anything is written, so an empty publisher.key never appears.
    ASSERT_FALSE(der.empty()) << "no public key to install";
    ASSERT_TRUE(WriteBytes(JoinPath(LauncherDir(), L"publisher.key"), der));
}

std::wstring FixtureInstallation::TempDir() const {
    return JoinPath(root_, L"Temp");
}

ProgramStart FixtureInstallation::LauncherStart(const std::wstring& arguments) const {
    ProgramStart start;
    start.program = LauncherExe();
    start.arguments = arguments;
    start.currentFolder = root_;
    // The launcher starts in the fixture root and passes this environment on to its children.
    // Every fake game it starts then logs to this fixture's game.log and restarts through this
    // fixture's launcher.
    start.environment = {{L"IVL3_GAME_LOG", gameLog_.Path()}, {L"IVL3_GAME_LAUNCHER", LauncherExe()}};
    return start;
}

ProgramOutcome FixtureInstallation::RunLauncher(const std::wstring& arguments) const {
    return RunProgram(LauncherStart(arguments));
}
