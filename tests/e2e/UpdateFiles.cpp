// The update scenarios' files and the checks of an installation against them.
#include "tests/e2e/UpdateFiles.h"

#include <algorithm>

#include "launcher/platform/Utf8.h"
#include "launcher/text/MessageFormat.h"
#include "launcher/update/flow/UpdateOffer.h"
#include "launcher/update/list/PatchListText.h"
#include "tests/e2e/ExpectedTexts.h"
#include "tests/support/FileTree.h"

namespace {

// Widens byte by byte, so each char becomes the wchar_t of the same value; only ASCII paths and
// URLs keep their meaning.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Paths are compared exactly and case-sensitively, in the form the file lists spell them.
bool Contains(const std::vector<TreeFile>& files, const std::string& path) {
    return std::any_of(files.begin(), files.end(), [&](const TreeFile& file) { return file.path == path; });
}

// No file of `gone` that `kept` lacks is in the launcher folder.
::testing::AssertionResult LacksOthers(const FixtureInstallation& fixture, const std::vector<TreeFile>& gone,
                                       const std::vector<TreeFile>& kept) {
    // Files that also appear in `kept` are skipped, because HasFiles checks their bytes. For
    // IsUnchanged10, units.ini and terrain.big are skipped, so only the 1.1 SkuDef and
    // Game\1.1\ivl3game.exe must be absent.
    for (const TreeFile& file : gone) {
        if (!Contains(kept, file.path) && PathExists(JoinPath(fixture.LauncherDir(), Wide(file.path))))
            return ::testing::AssertionFailure() << file.path << " is there";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

std::vector<uint8_t> GameData(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    // The seed is scrambled and 1 is added, so seed 0 still starts from a nonzero state. The state
    // advances on every byte, so GameData(n, s) is a prefix of GameData(m, s) for n < m.
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // Runs of repeated values, as packed game data has them, among noise.
        bytes[i] = (i / 64) % 3 == 0 ? static_cast<uint8_t>(i / 64) : static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

std::vector<TreeFile> InstalledFiles10() {
    return {
        {"Data\\units.ini", Bytes("[Archer]\r\nrange=5\r\ncost=40\r\n[Knight]\r\nrange=1\r\ncost=90\r\n")},
        {"Data\\terrain.big", GameData(64 * 1024, 10)},
        {"Data\\retired.txt", Bytes("retired in 1.1\r\n")},
    };
}

std::vector<TreeFile> UpdatedFiles11() {
    std::vector<uint8_t> terrain = GameData(64 * 1024, 10);
    // The flips happen before the insertion, so the byte flipped at 50000 ends up at 50300. The
    // result is 65836 bytes: a patch with changed bytes and 300 inserted ones.
    for (size_t at : {100u, 20000u, 50000u}) terrain[at] ^= 0xFF;
    const std::vector<uint8_t> inserted = GameData(300, 11);
    terrain.insert(terrain.begin() + 30000, inserted.begin(), inserted.end());
    return {
        {"Data\\units.ini", Bytes("[Archer]\r\nrange=6\r\ncost=45\r\n[Knight]\r\nrange=1\r\ncost=85\r\n")},
        {"Data\\terrain.big", terrain},
        {"IVL3EP1_english_1.1.SkuDef", Bytes("; game version\r\nset-exe Game\\1.1\\ivl3game.exe\r\n")},
        {"Game\\1.1\\ivl3game.exe", Bytes("MZ game 1.1")},
    };
}

std::vector<TreeFile> UpdatedFiles12() {
    std::vector<TreeFile> files = UpdatedFiles11();
    // files[0] is units.ini because of the order UpdatedFiles11 returns. 1.1's SkuDef and game
    // program stay in 1.2.
    files[0].bytes = Bytes("[Archer]\r\nrange=6\r\ncost=50\r\n[Knight]\r\nrange=2\r\ncost=85\r\n");
    files.push_back({"IVL3EP1_english_1.2.SkuDef", Bytes("; game version\r\nset-exe Game\\1.2\\ivl3game.exe\r\n")});
    files.push_back({"Game\\1.2\\ivl3game.exe", Bytes("MZ game 1.2")});
    return files;
}

void WriteFiles(const FixtureInstallation& fixture, const std::vector<TreeFile>& files) {
    // An ASSERT failure here only returns from WriteFiles. The caller goes on unless it checks
    // HasFatalFailure.
    for (const TreeFile& file : files)
        ASSERT_TRUE(WriteBytes(JoinPath(fixture.LauncherDir(), Wide(file.path)), file.bytes)) << file.path;
}

::testing::AssertionResult HasFiles(const FixtureInstallation& fixture, const std::vector<TreeFile>& files) {
    for (const TreeFile& file : files) {
        std::string bytes;
        // The first missing or differing file ends the check, and the message names only that
        // file.
        if (!ReadBytes(JoinPath(fixture.LauncherDir(), Wide(file.path)), bytes))
            return ::testing::AssertionFailure() << file.path << " is missing";
        if (bytes != std::string(file.bytes.begin(), file.bytes.end()))
            return ::testing::AssertionFailure() << file.path << " has other bytes";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsUnchanged10(const FixtureInstallation& fixture) {
    ::testing::AssertionResult old = HasFiles(fixture, InstalledFiles10());
    // LacksOthers runs only once the 1.0 files match; otherwise the first mismatch is returned.
    return old ? LacksOthers(fixture, UpdatedFiles11(), InstalledFiles10()) : old;
}

::testing::AssertionResult IsUpdated11(const FixtureInstallation& fixture) {
    ::testing::AssertionResult updated = HasFiles(fixture, UpdatedFiles11());
    // Of the 1.0 files, only retired.txt is missing from UpdatedFiles11, so it is the one file
    // that must be gone.
    return updated ? LacksOthers(fixture, InstalledFiles10(), UpdatedFiles11()) : updated;
}

::testing::AssertionResult IsUpdated12(const FixtureInstallation& fixture) {
    ::testing::AssertionResult updated = HasFiles(fixture, UpdatedFiles12());
    return updated ? LacksOthers(fixture, InstalledFiles10(), UpdatedFiles12()) : updated;
}

void InstallUpdatable(FixtureInstallation& fixture) {
    // Order matters: the installed launcher first, then the update parts, then the 1.0 data files
    // written over it.
    fixture.InstallGood();
    fixture.InstallUpdateParts();
    WriteFiles(fixture, InstalledFiles10());
}

std::wstring ServedFolder(const FixtureInstallation& fixture) {
    return JoinPath(fixture.Root(), L"served");
}

namespace {

std::wstring UpdatableWithServedFolder(FixtureInstallation& fixture) {
    InstallUpdatable(fixture);
    return ServedFolder(fixture);
}

}  // namespace

// Members initialise in declaration order. The installation and served folder therefore exist
// before the server starts on them. A failure shows up in Ready() rather than in the constructor.
HttpServedUpdate::HttpServedUpdate(FixtureInstallation& fixture)
    : fixture_(fixture),
      folder_(UpdatableWithServedFolder(fixture)),
      folderMade_(MakeFolders(folder_)),
      server_(ServerKind::Http, folder_) {}

::testing::AssertionResult HttpServedUpdate::Serve(const UpdateSource& update) {
    // The list is written with the server's base URL inside it. The installation is then pointed
    // at that same URL.
    if (!update.Publish(folder_, server_.BaseUrl()))
        return ::testing::AssertionFailure() << "the update could not be published";
    fixture_.SetBaseUrl(WideAscii(server_.BaseUrl()));
    return ::testing::AssertionSuccess();
}

UpdateSource Update10To11() {
    UpdateSource update("IVL3EP1", "english", "1.0");
    update.AddTreePatch("update-1.1.ivp", InstalledFiles10(), UpdatedFiles11());
    return update;
}

uint64_t DownloadBytesOf(const UpdateSource& update, const std::string& base) {
    const std::string text = update.ListText(base);
    PatchList list;
    // Uses the launcher's own list parser and DownloadBytes, so the total matches the size the
    // launcher puts in its question.
    ParsePatchListText(list, reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr);
    return DownloadBytes(list);
}

std::wstring UnversionedOfferText(uint64_t downloadBytes) {
    return FormatText(TableText(L"english", "PatchGet:UpdateOfferNoVersion").c_str(),
                      {Utf8ToUtf16(SizeText(downloadBytes))});
}

UpdateSource Update11To12() {
    UpdateSource update("IVL3EP1", "english", "1.1");
    update.AddTreePatch("update-1.2.ivp", UpdatedFiles11(), UpdatedFiles12());
    // The list names 1.2, so the question can name it. Update10To11 sets no version, which is why
    // its offer uses UnversionedOfferText.
    update.SetToVersion("1.2");
    return update;
}

std::wstring WideAscii(const std::string& text) {
    return Wide(text);
}

std::string NarrowAscii(const std::wstring& text) {
    std::string narrow;
    // Keeps only the low byte of each wchar_t, the inverse of WideAscii for ASCII text.
    for (wchar_t c : text) narrow += static_cast<char>(c);
    return narrow;
}
