// patchpublish run as a program on two small trees: the patch list it writes names the patch file with its
// real size and hash, and with a key openssl accepts both signatures.
#include <gtest/gtest.h>

#include <ctime>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/update/list/PatchHash.h"
#include "launcher/update/list/PatchListText.h"
#include "launcher/update/fetch/UpdateLocation.h"
#include "launcher/update/repair/VersionManifest.h"
#include "patchkit/Sha256.h"
#include "patchkit/PatchBuilder.h"
#include "patchkit/PatchFormat.h"
#include "tests/host/TextFixtures.h"

namespace {

using fixtures::Bytes;
using fixtures::TempFolder;
using fixtures::ToBytes;
namespace fs = std::filesystem;

const char kBaseUrl[] = "http://127.0.0.1:8080/Updates/ivl3";

// The date a number of days from now, UTC, as --expires takes it.
std::string DateAfterDays(int days) {
    const std::time_t then = std::time(nullptr) + static_cast<std::time_t>(days) * 24 * 60 * 60;
    std::tm parts = {};
    gmtime_r(&then, &parts);
    char text[16] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Quoted(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a program with its arguments quoted for the shell; its output goes to files of the folder.
int RunProgram(const TempFolder& folder, const std::vector<std::string>& command) {
    std::string line;
    for (const std::string& arg : command) line += Quoted(arg) + " ";
    line += ">" + Quoted(folder.Narrow("run.out")) + " 2>" + Quoted(folder.Narrow("run.err"));
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PatchPublishTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Write("old/game.dat", ToBytes(std::string(5000, 'a') + "old ending"));
        folder_.Write("old/retired.txt", ToBytes("gone in the new version"));
        folder_.Write("new/game.dat", ToBytes(std::string(5000, 'a') + "new ending, longer"));
        folder_.Write("new/Data/added.ini", ToBytes("[added]\n"));
        WriteSkuDefs({"IVL3_English_1.1"}, {"IVL3_English_1.1", "IVL3_English_1.2"});
    }

    // The trees' SkuDef files, which give their versions: only those named.
    void WriteSkuDefs(const std::vector<std::string>& oldNames, const std::vector<std::string>& newNames) {
        for (const char* tree : {"old", "new"})
            for (const auto& entry : fs::directory_iterator(folder_.Path(tree)))
                if (entry.path().extension() == ".SkuDef") fs::remove(entry.path());
        for (const std::string& name : oldNames)
            folder_.Write("old/" + name + ".SkuDef", ToBytes("set-exe old.exe\r\n"));
        for (const std::string& name : newNames)
            folder_.Write("new/" + name + ".SkuDef", ToBytes("set-exe new.exe\r\n"));
    }

    // patchpublish on the fixture's trees, the list named as the trees give it, then extra.
    int PublishTrees(const std::vector<std::string>& extra) {
        std::vector<std::string> command = {IVL3_PATCHPUBLISH,
                                            "--old",
                                            folder_.Narrow("old"),
                                            "--new",
                                            folder_.Narrow("new"),
                                            "--out",
                                            folder_.Narrow("out"),
                                            "--base-url",
                                            kBaseUrl};
        command.insert(command.end(), extra.begin(), extra.end());
        return RunProgram(folder_, command);
    }
    int Publish(std::vector<std::string> extra) {
        extra.insert(extra.begin(), {"--list", "IVL3_English_1.1"});
        return PublishTrees(extra);
    }

    // A fresh 2048-bit RSA key and its public half.
    void MakeKey() {
        ASSERT_EQ(RunProgram(folder_, {"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                                       "-out", folder_.Narrow("key.pem")}),
                  0);
        ASSERT_EQ(RunProgram(folder_, {"openssl", "pkey", "-in", folder_.Narrow("key.pem"), "-pubout", "-out",
                                       folder_.Narrow("pub.pem")}),
                  0);
    }

    bool Verifies(const std::string& file, const std::string& signature) {
        return RunProgram(folder_, {"openssl", "dgst", "-sha256", "-verify", folder_.Narrow("pub.pem"), "-signature",
                                    folder_.Narrow(signature), folder_.Narrow(file)}) == 0;
    }

    bool Exists(const std::string& name) const { return fs::exists(folder_.Path(name)); }

    TempFolder folder_;
};

TEST_F(PatchPublishTest, ListNamesThePatchWithItsSizeAndHash) {
    ASSERT_EQ(Publish({"--sequence", "42", "--expires", "2030-01-31"}), 0) << ReadText(folder_.Path("run.err"));

    const std::string patchText = ReadText(folder_.Path("out/IVL3_English_1.1.ivp"));
    const Bytes patch(patchText.begin(), patchText.end());
    Bytes built;
    std::string error;
    ASSERT_TRUE(BuildTreePatch(folder_.Narrow("old"), folder_.Narrow("new"), built, error)) << error;
    EXPECT_EQ(patch, built);

    char hash[16];
    std::snprintf(hash, sizeof(hash), "%x", PatchFileHash(patch.data(), patch.size()));
    std::string sha;
    for (uint8_t byte : Sha256Of(patch.data(), patch.size())) {
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", byte);
        sha += pair;
    }
    const std::vector<std::string> expected = {
        kBaseUrl,
        ";@sku IVL3",
        ";@language English",
        ";@from 1.1",
        ";@sequence 42",
        ";@expires 2030-01-31",
        "patch|IVL3_English_1.1.ivp|" + std::to_string(patch.size()) + "|" + hash + " ;@sha256 " + sha,
        "*"};
    // The launcher asks for the list by the lower-case name.
    EXPECT_EQ(Lines(ReadText(folder_.Path("out/ivl3_english_1.1.patchinfo"))), expected);
    EXPECT_FALSE(Exists("out/ivl3_english_1.1.patchinfo.sig"));
    EXPECT_FALSE(Exists("out/IVL3_English_1.1.ivp.sig"));
}

// Files of a few megabytes are mapped rather than read, and their pages dropped as they are read: the
// patch is the one the same trees held in memory give, and it applies.
TEST_F(PatchPublishTest, MappedFilesGiveThePatchOfTheTreesInMemory) {
    std::mt19937 random(5);
    Bytes big(3 << 20);
    for (uint8_t& b : big) b = uint8_t(random());
    Bytes edited = big;
    edited.insert(edited.begin() + 1000000, {1, 2, 3});
    edited[2500000] ^= 0xFF;
    folder_.Write("old/Data/big.dat", big);
    folder_.Write("new/Data/big.dat", edited);
    const Bytes oldSku = ToBytes("set-exe old.exe\r\n");
    const Bytes newSku = ToBytes("set-exe new.exe\r\n");
    const std::vector<TreeFile> oldTree = {{"Data\\big.dat", big},
                                           {"IVL3_English_1.1.SkuDef", oldSku},
                                           {"game.dat", ToBytes(std::string(5000, 'a') + "old ending")},
                                           {"retired.txt", ToBytes("gone in the new version")}};
    const std::vector<TreeFile> newTree = {{"Data\\added.ini", ToBytes("[added]\n")},
                                           {"Data\\big.dat", edited},
                                           {"IVL3_English_1.1.SkuDef", newSku},
                                           {"IVL3_English_1.2.SkuDef", newSku},
                                           {"game.dat", ToBytes(std::string(5000, 'a') + "new ending, longer")}};
    Bytes built;
    std::string error;
    ASSERT_TRUE(BuildTreePatch(folder_.Narrow("old"), folder_.Narrow("new"), built, error)) << error;
    EXPECT_TRUE(built == BuildPatch(oldTree, newTree));
    EXPECT_LT(built.size(), 2000u);
    std::vector<TreeFile> tree = oldTree;
    ASSERT_TRUE(ApplyPatchToTree(built.data(), built.size(), tree, error)) << error;
    std::sort(tree.begin(), tree.end(), [](const TreeFile& a, const TreeFile& b) { return a.path < b.path; });
    EXPECT_TRUE(tree == newTree);
}

TEST_F(PatchPublishTest, SelfUpdateAnnouncesItselfBeforeThePatch) {
    ASSERT_EQ(Publish({"--self"}), 0) << ReadText(folder_.Path("run.err"));

    const std::vector<std::string> lines = Lines(ReadText(folder_.Path("out/ivl3_english_1.1.patchinfo")));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], kBaseUrl);
    EXPECT_EQ(lines[6], "patch_self|launcher|0");
    EXPECT_EQ(lines[7].rfind("patch|IVL3_English_1.1.ivp|", 0), 0u);
    EXPECT_EQ(lines[8], "*");
}

// What the tool writes by default is what a launcher with the key accepts for the list's own request: a
// sequence number and an expiry date ahead of today, and the patch's SHA-256.
TEST_F(PatchPublishTest, DefaultClaimsFitTheListsOwnRequest) {
    ASSERT_EQ(Publish({}), 0) << ReadText(folder_.Path("run.err"));
    const std::string text = ReadText(folder_.Path("out/ivl3_english_1.1.patchinfo"));
    PatchList list;
    ASSERT_EQ(ParsePatchListText(list, reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr),
              PatchesAvailable);
    EXPECT_EQ(SignedListProblem(list, {"ivl3", "english", "1.1"}, 0, 20240101), "");
    EXPECT_GT(list.claims.sequence, 1700000000u);  // seconds since 1970: a later list has a higher one
    EXPECT_NE(SignedListProblem(list, {"ivl3", "english", "1.1"}, 0, 29990101), "") << "never expires";
    EXPECT_NE(SignedListProblem(list, {"ivl3", "german", "1.1"}, 0, 20240101), "");
}

// Each line of a --notes file becomes a claim of its language, read back by the launcher's reader; a line
// the reader could not take back the same is refused, naming it, and nothing is written.
TEST_F(PatchPublishTest, NotesBecomeClaimsOfTheirLanguage) {
    folder_.Write("notes-en.txt", ToBytes("Archers shoot further\r\n\r\nFaster loading\n"));
    folder_.Write("notes-de.txt", ToBytes("Bogensch\xC3\xBCtzen schie\xC3\x9F" "en weiter"));
    ASSERT_EQ(Publish({"--notes", "english", folder_.Narrow("notes-en.txt"), "--notes", "german",
                       folder_.Narrow("notes-de.txt")}),
              0)
        << ReadText(folder_.Path("run.err"));
    const std::string text = ReadText(folder_.Path("out/ivl3_english_1.1.patchinfo"));
    PatchList list;
    ASSERT_EQ(ParsePatchListText(list, reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr),
              PatchesAvailable);
    EXPECT_EQ(NotesInLanguage(list.claims, "english"), "Archers shoot further\n\nFaster loading");
    EXPECT_EQ(NotesInLanguage(list.claims, "german"), "Bogensch\xC3\xBCtzen schie\xC3\x9F" "en weiter");

    const struct {
        const char* language;
        const char* text;
        const char* named;
    } refused[] = {
        {"english", "fine\nwith\ta tab\n", "line 2"},
        {"English", "a language in capitals\n", "line 1"},
        {"english", "", nullptr},  // an empty file is no notes at all, and taken
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        folder_.Write("bad.txt", ToBytes(c.text));
        const int code = Publish({"--notes", c.language, folder_.Narrow("bad.txt"), "--out", folder_.Narrow("out2")});
        if (!c.named) {
            EXPECT_EQ(code, 0) << ReadText(folder_.Path("run.err"));
            continue;
        }
        EXPECT_EQ(code, 1);
        EXPECT_NE(ReadText(folder_.Path("run.err")).find(c.named), std::string::npos) << ReadText(folder_.Path("run.err"));
        EXPECT_FALSE(Exists("out2"));
    }
}

// Each --mirror becomes a claim line in the order given, which the launcher reads as a further base.
TEST_F(PatchPublishTest, MirrorsAreWrittenInOrder) {
    ASSERT_EQ(Publish({"--mirror", "https://cdn.example/ivl3", "--mirror", "ftp://files.example/pub"}), 0)
        << ReadText(folder_.Path("run.err"));
    const std::string text = ReadText(folder_.Path("out/ivl3_english_1.1.patchinfo"));
    EXPECT_NE(text.find(";@mirror https://cdn.example/ivl3\r\n;@mirror ftp://files.example/pub\r\n"),
              std::string::npos);
    PatchList list;
    ASSERT_EQ(ParsePatchListText(list, reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr),
              PatchesAvailable);
    ASSERT_EQ(list.claims.mirrors.size(), 2u);
    EXPECT_EQ(list.claims.mirrors[0], "https://cdn.example/ivl3/");
    EXPECT_EQ(list.claims.mirrors[1], "ftp://files.example/pub/");
}

TEST_F(PatchPublishTest, RefusesClaimsThatDoNotRead) {
    EXPECT_EQ(Publish({"--sequence", "12x"}), 2);
    EXPECT_EQ(Publish({"--expires", "2030-13-01"}), 2);
    EXPECT_EQ(Publish({"--mirror", "file:///srv/patches"}), 2);
    EXPECT_EQ(Publish({"--mirror", "http://a b"}), 2);
    EXPECT_FALSE(Exists("out/ivl3_english_1.1.patchinfo"));
}

// Mistakes that every launcher would only find once the update is live are refused before anything is
// written, each with what to do instead.
TEST_F(PatchPublishTest, RefusesMistakesPlayersWouldMeetFirst) {
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const std::vector<Case> cases = {
        {{"--expires", "2001-01-01"}, "is not after today"},
        {{"--expires", DateAfterDays(0)}, "is not after today"},
        {{"--base-url", "htps://updates.example/ivl3"}, "is neither an http://"},
        {{"--base-url", "updates.example/ivl3"}, "is neither an http://"},
        {{"--base-url", "Updates\\ivl3"}, "is neither an http://"},
    };
    for (const Case& c : cases) {
        // A later --base-url replaces the one every run is given.
        EXPECT_EQ(Publish(c.args), 2) << c.said;
        EXPECT_NE(ReadText(folder_.Path("run.err")).find(c.said), std::string::npos)
            << c.said << "\n"
            << ReadText(folder_.Path("run.err"));
        EXPECT_FALSE(Exists("out")) << c.said;
    }
    // A drive's folder and a share are places a launcher reads from.
    EXPECT_EQ(Publish({"--base-url", "C:\\Updates\\ivl3"}), 0) << ReadText(folder_.Path("run.err"));
    EXPECT_EQ(Publish({"--base-url", "\\\\server\\updates"}), 0) << ReadText(folder_.Path("run.err"));
}

TEST_F(PatchPublishTest, RefusesAWeakKeyBeforeWritingAnything) {
    ASSERT_EQ(RunProgram(folder_, {"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024",
                                   "-out", folder_.Narrow("weak.pem")}),
              0);
    EXPECT_EQ(Publish({"--key", folder_.Narrow("weak.pem")}), 1);
    EXPECT_NE(ReadText(folder_.Path("run.err")).find("the key has 1024 bits; make one of 2048 bits or more"),
              std::string::npos)
        << ReadText(folder_.Path("run.err"));
    EXPECT_FALSE(Exists("out"));
}

// A version once published is what its players have: publishing other files under the same versions into
// the same folder is refused, naming the way out, and leaves what was there; --replace writes over it.
TEST_F(PatchPublishTest, RefusesToPublishOtherFilesOverAReleasedVersion) {
    ASSERT_EQ(Publish({"--manifest", "IVL3_English_1.2"}), 0) << ReadText(folder_.Path("run.err"));
    // The same trees again: nothing changes for players, so it is taken (the list gets a new sequence
    // number when a second has passed: what the refused runs below must leave is this run's).
    ASSERT_EQ(Publish({"--manifest", "IVL3_English_1.2"}), 0) << ReadText(folder_.Path("run.err"));
    const std::string list = ReadText(folder_.Path("out/ivl3_english_1.1.patchinfo"));
    const std::string manifest = ReadText(folder_.Path("out/ivl3_english_1.2.manifest"));

    folder_.Write("new/game.dat", ToBytes("a changed 1.2"));
    EXPECT_EQ(Publish({"--manifest", "IVL3_English_1.2"}), 1);
    EXPECT_NE(ReadText(folder_.Path("run.err")).find("Publish the changed tree as a higher version, or give --replace"),
              std::string::npos)
        << ReadText(folder_.Path("run.err"));
    EXPECT_EQ(ReadText(folder_.Path("out/ivl3_english_1.2.manifest")), manifest);
    EXPECT_EQ(Publish({}), 1) << "the list alone";
    EXPECT_NE(ReadText(folder_.Path("run.err")).find("already brings"), std::string::npos)
        << ReadText(folder_.Path("run.err"));
    EXPECT_EQ(ReadText(folder_.Path("out/ivl3_english_1.1.patchinfo")), list);

    EXPECT_EQ(Publish({"--manifest", "IVL3_English_1.2", "--replace"}), 0) << ReadText(folder_.Path("run.err"));
    EXPECT_NE(ReadText(folder_.Path("out/ivl3_english_1.2.manifest")), manifest);
}

TEST_F(PatchPublishTest, SignaturesVerifyWithThePublicKey) {
    MakeKey();
    ASSERT_EQ(Publish({"--key", folder_.Narrow("key.pem")}), 0) << ReadText(folder_.Path("run.err"));

    EXPECT_TRUE(Verifies("out/ivl3_english_1.1.patchinfo", "out/ivl3_english_1.1.patchinfo.sig"));
    EXPECT_TRUE(Verifies("out/IVL3_English_1.1.ivp", "out/IVL3_English_1.1.ivp.sig"));
    // Each signature belongs to its own file only.
    EXPECT_FALSE(Verifies("out/IVL3_English_1.1.ivp", "out/ivl3_english_1.1.patchinfo.sig"));
}

TEST_F(PatchPublishTest, FailedSigningPublishesNothing) {
    MakeKey();
    ASSERT_EQ(Publish({"--key", folder_.Narrow("key.pem")}), 0);
    folder_.Write("not-a-key.pem", ToBytes("-----BEGIN PRIVATE KEY-----\nbroken\n-----END PRIVATE KEY-----\n"));

    EXPECT_NE(Publish({"--key", folder_.Narrow("not-a-key.pem")}), 0);

    // Neither the new files nor the signatures of the earlier run are left to be mistaken for this one's.
    for (const char* name : {"out/ivl3_english_1.1.patchinfo", "out/ivl3_english_1.1.patchinfo.sig",
                             "out/IVL3_English_1.1.ivp", "out/IVL3_English_1.1.ivp.sig"})
        EXPECT_FALSE(Exists(name)) << name;
}

TEST_F(PatchPublishTest, RefusesWhatTheListCannotCarry) {
    struct Case {
        std::vector<std::string> args;
        const char* why;
    };
    const std::vector<Case> cases = {
        {{"--old", "x"}, "trees and names missing"},
        {{"--old", "a", "--new", "b", "--out", "c", "--list", "a|b", "--base-url", "http://h"}, "| in the name"},
        {{"--old", "a", "--new", "b", "--out", "c", "--list", "a;b", "--base-url", "http://h"}, "; in the name"},
        {{"--old", "a", "--new", "b", "--out", "c", "--list", "n", "--base-url", "<html>"}, "base like a page"},
        {{"--old", "a", "--new", "b", "--out", "c", "--list", "n", "--base-url", "http://h", "--bogus"},
         "unknown switch"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command = {IVL3_PATCHPUBLISH};
        command.insert(command.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(RunProgram(folder_, command), 2) << c.why;
        EXPECT_NE(ReadText(folder_.Path("run.err")).find("usage:"), std::string::npos) << c.why;
    }
}

TEST_F(PatchPublishTest, HelpDescribesTheOutput) {
    ASSERT_EQ(RunProgram(folder_, {IVL3_PATCHPUBLISH, "--help"}), 0);
    const std::string help = ReadText(folder_.Path("run.out"));
    EXPECT_NE(help.find("--base-url"), std::string::npos);
    EXPECT_NE(help.find("patch_self|launcher|0"), std::string::npos);
}

TEST_F(PatchPublishTest, MissingTreeFails) {
    std::vector<std::string> command = {IVL3_PATCHPUBLISH,
                                        "--old",
                                        folder_.Narrow("absent"),
                                        "--new",
                                        folder_.Narrow("new"),
                                        "--out",
                                        folder_.Narrow("out"),
                                        "--list",
                                        "n",
                                        "--base-url",
                                        kBaseUrl};
    EXPECT_EQ(RunProgram(folder_, command), 1);
    EXPECT_FALSE(Exists("out/n.patchinfo"));
}

}  // namespace

namespace {

class ManifestPublishTest : public PatchPublishTest {};

// Every file of the new tree is in the manifest with its real size and SHA-256, and its whole copy under
// files/ holds exactly its bytes; files of the old tree alone are not listed.
TEST_F(ManifestPublishTest, ListsEveryNewFileWithAWholeCopy) {
    MakeKey();
    ASSERT_EQ(Publish({"--manifest", "IVL3_English_1.2", "--key", folder_.Narrow("key.pem")}), 0)
        << ReadText(folder_.Path("run.err"));
    const std::string text = ReadText(folder_.Path("out/ivl3_english_1.2.manifest"));
    VersionManifest manifest;
    std::string problem;
    ASSERT_TRUE(ParseManifestText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), manifest, problem))
        << problem;
    EXPECT_EQ(manifest.baseUrl, kBaseUrl);
    EXPECT_EQ(ManifestClaimProblem(manifest, "IVL3", "English", "1.2"), "");
    ASSERT_EQ(manifest.files.size(), 4u);
    EXPECT_EQ(manifest.files[0].path, "Data\\added.ini");
    EXPECT_EQ(manifest.files[1].path, "IVL3_English_1.1.SkuDef");
    EXPECT_EQ(manifest.files[2].path, "IVL3_English_1.2.SkuDef");
    EXPECT_EQ(manifest.files[3].path, "game.dat");
    for (const ManifestFile& file : manifest.files) {
        std::string source = file.path;
        std::replace(source.begin(), source.end(), '\\', '/');
        const std::string bytes = ReadText(folder_.Path("new/" + source));
        EXPECT_EQ(file.size, bytes.size()) << file.path;
        EXPECT_EQ(file.sha256, Sha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << file.path;
        EXPECT_EQ(file.whole, "files/" + file.sha256);
        EXPECT_EQ(ReadText(folder_.Path("out/" + file.whole)), bytes) << file.path;
    }
    EXPECT_TRUE(Verifies("out/ivl3_english_1.2.manifest", "out/ivl3_english_1.2.manifest.sig"));
    // The list of the same run is there as before.
    EXPECT_TRUE(Exists("out/ivl3_english_1.1.patchinfo"));
}

TEST_F(ManifestPublishTest, ManifestAloneNeedsNoOldTree) {
    ASSERT_EQ(RunProgram(folder_, {IVL3_PATCHPUBLISH, "--new", folder_.Narrow("new"), "--out", folder_.Narrow("out"),
                                   "--base-url", kBaseUrl, "--manifest", "IVL3_English_1.2"}),
              0)
        << ReadText(folder_.Path("run.err"));
    EXPECT_TRUE(Exists("out/ivl3_english_1.2.manifest"));
    EXPECT_FALSE(Exists("out/ivl3_english_1.2.manifest.sig"));
    EXPECT_FALSE(Exists("out/ivl3_english_1.1.patchinfo"));
    // A name that does not say SKU, language and version is refused.
    EXPECT_EQ(RunProgram(folder_, {IVL3_PATCHPUBLISH, "--new", folder_.Narrow("new"), "--out", folder_.Narrow("out"),
                                   "--base-url", kBaseUrl, "--manifest", "justaname"}),
              2);
}

}  // namespace

namespace {

// What no launcher could use is refused before anything is written: the message says why.
TEST_F(PatchPublishTest, RefusesAnUpdateNoLauncherWouldTakeOnce) {
    struct Case {
        std::vector<std::string> oldSkuDefs;
        std::vector<std::string> newSkuDefs;
        std::vector<std::string> args;
        const char* said;
    };
    const std::vector<Case> cases = {
        {{"IVL3_English_1.1"}, {"IVL3_English_1.1"}, {}, "not higher"},          // new SkuDef forgotten
        {{"IVL3_English_1.9"}, {"IVL3_English_1.10"}, {}, "not higher"},         // 1.10 sorts below 1.9
        {{"IVL3_English_1.2"}, {"IVL3_English_1.1"}, {}, "not higher"},          // trees swapped
        {{}, {"IVL3_English_1.2"}, {}, "no <SKU>_<language>_<version>.SkuDef"},  // old tree has none
        {{"IVL3_English_1.1"}, {"IVL3_German_1.2"}, {}, "has no IVL3_English_<version>"},
        {{"IVL3_English_1.1"}, {"IVL3_English_1.2"}, {"--list", "ivl3_english_1.0"}, "requests the list"},
        {{"IVL3_English_1.1"}, {"IVL3_English_1.2"}, {"--list", "IVL3_German_1.1"}, "requests the list"},
        {{"IVL3_English_1.1", "IVL3_German_1.1"}, {"IVL3_English_1.2", "IVL3_German_1.2"}, {}, "pick one with --list"},
        {{"IVL3_English_1.1"}, {"IVL3_English_1.2"}, {"--manifest", "IVL3_English_1.3"}, "is not the version"},
    };
    for (const Case& c : cases) {
        WriteSkuDefs(c.oldSkuDefs, c.newSkuDefs);
        EXPECT_EQ(PublishTrees(c.args), 1) << c.said;
        EXPECT_NE(ReadText(folder_.Path("run.err")).find(c.said), std::string::npos)
            << c.said << "\n"
            << ReadText(folder_.Path("run.err"));
        EXPECT_FALSE(Exists("out")) << c.said;
    }
}

// A version higher only as text (1.10 to 1.9) is published, with a warning that names the fix.
TEST_F(PatchPublishTest, WarnsWhenVersionsSortOnlyAsText) {
    struct Case {
        const char* oldVersion;
        const char* newVersion;
        bool warned;
    };
    const Case cases[] = {
        {"1.10", "1.9", true},  {"1.1", "1.2", false},     {"1.09", "1.10", false},
        {"2.0", "2.0a", false}, {"1.2.10", "1.2.9", true},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder_.Path("out"));
        WriteSkuDefs({std::string("IVL3_English_") + c.oldVersion}, {std::string("IVL3_English_") + c.newVersion});
        ASSERT_EQ(PublishTrees({}), 0) << c.newVersion << ReadText(folder_.Path("run.err"));
        const std::string err = ReadText(folder_.Path("run.err"));
        EXPECT_EQ(
            err.find(std::string(c.newVersion) + " sorts above " + c.oldVersion + " only as text") != std::string::npos,
            c.warned)
            << c.oldVersion << " -> " << c.newVersion << "\n"
            << err;
    }
}

// Without --list the name is the trees' own; a typed one is taken when a launcher requests it, in any case.
TEST_F(PatchPublishTest, ListIsNamedAsTheLauncherRequestsIt) {
    struct Case {
        std::vector<std::string> args;
        const char* list;
    };
    const std::vector<Case> cases = {
        {{}, "out/ivl3_english_1.1.patchinfo"},
        {{"--list", "ivl3_ENGLISH_1.1"}, "out/ivl3_english_1.1.patchinfo"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder_.Path("out"));
        ASSERT_EQ(PublishTrees(c.args), 0) << ReadText(folder_.Path("run.err"));
        EXPECT_TRUE(Exists(c.list)) << c.list;
        EXPECT_EQ(c.list, "out/" + PatchListFileName("IVL3", "English", "1.1"));
    }
}

TEST_F(PatchPublishTest, WarnsLoudlyWhenNothingIsSigned) {
    MakeKey();
    for (const bool withKey : {false, true}) {
        ASSERT_EQ(Publish(withKey ? std::vector<std::string>{"--key", folder_.Narrow("key.pem")}
                                  : std::vector<std::string>{}),
                  0);
        const std::string err = ReadText(folder_.Path("run.err"));
        EXPECT_EQ(err.find("WARNING: no --key") != std::string::npos, !withKey) << err;
        EXPECT_EQ(err.find("refuses this update") != std::string::npos, !withKey) << err;
    }
}

TEST_F(PatchPublishTest, SummaryNamesEveryChange) {
    ASSERT_EQ(Publish({}), 0);
    const std::string out = ReadText(folder_.Path("run.out"));
    for (const char* line : {"update IVL3 English: 1.1 -> 1.2", "  added   Data\\added.ini", "  deleted retired.txt",
                             "  patched game.dat", "  added   IVL3_English_1.2.SkuDef", "IVL3_English_1.1.ivp: "})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find(" bytes, 2 added, 1 deleted, 2 patched"), std::string::npos) << out;
}

// The examples of --help are the names a launcher really requests.
TEST_F(PatchPublishTest, HelpExamplesAreRequestedNames) {
    ASSERT_EQ(RunProgram(folder_, {IVL3_PATCHPUBLISH, "--help"}), 0);
    const std::string help = ReadText(folder_.Path("run.out"));
    EXPECT_NE(help.find(PatchListFileName("IVL3EP1", "english", "1.1")), std::string::npos);
    EXPECT_NE(help.find("IVL3EP1_english_1.1"), std::string::npos);
    EXPECT_EQ(help.find("ivl3_english"), std::string::npos);
    EXPECT_NE(help.find("--check OLD_DIR NEW_DIR OUT_DIR"), std::string::npos);
}

TEST_F(PatchPublishTest, ExportedKeyIsTheDerPublicHalf) {
    MakeKey();
    ASSERT_EQ(RunProgram(folder_, {IVL3_PATCHPUBLISH, "--key", folder_.Narrow("key.pem"), "--export-public-key",
                                   folder_.Narrow("publisher.key")}),
              0);
    ASSERT_EQ(RunProgram(folder_, {"openssl", "pkey", "-pubin", "-in", folder_.Narrow("pub.pem"), "-outform", "DER",
                                   "-out", folder_.Narrow("expected.der")}),
              0);
    const std::string exported = ReadText(folder_.Path("publisher.key"));
    EXPECT_FALSE(exported.empty());
    EXPECT_EQ(exported, ReadText(folder_.Path("expected.der")));
    EXPECT_EQ(exported.rfind("-----BEGIN", 0), std::string::npos);  // binary DER, not PEM
}

class CheckTest : public PatchPublishTest {
protected:
    int Check(std::vector<std::string> extra) {
        std::vector<std::string> command = {IVL3_PATCHPUBLISH, "--check", folder_.Narrow("old"), folder_.Narrow("new"),
                                            folder_.Narrow("out")};
        command.insert(command.end(), extra.begin(), extra.end());
        return RunProgram(folder_, command);
    }
    std::string Err() const { return ReadText(folder_.Path("run.err")); }
};

// An update checks out with the key that signed it, its public half in either form, or none when unsigned;
// a signed update cannot be checked without its key, nor with another.
TEST_F(CheckTest, SignaturesAreVerifiedWithTheKeyGiven) {
    MakeKey();
    ASSERT_EQ(RunProgram(folder_, {"openssl", "pkey", "-pubin", "-in", folder_.Narrow("pub.pem"), "-outform", "DER",
                                   "-out", folder_.Narrow("pub.der")}),
              0);
    ASSERT_EQ(RunProgram(folder_, {"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                                   "-out", folder_.Narrow("other.pem")}),
              0);
    struct Case {
        bool sign;
        std::vector<std::string> checkArgs;
        int status;
        const char* said;
    };
    const std::vector<Case> cases = {
        {false, {}, 0, ""},
        {true, {"--key", folder_.Narrow("key.pem")}, 0, ""},
        {true, {"--public-key", folder_.Narrow("pub.der")}, 0, ""},
        {true, {"--public-key", folder_.Narrow("pub.pem")}, 0, ""},
        {true, {}, 1, "no --key or --public-key"},
        {true, {"--key", folder_.Narrow("other.pem")}, 1, "does not verify"},
        {false, {"--key", folder_.Narrow("key.pem")}, 1, "not signed"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder_.Path("out"));
        ASSERT_EQ(
            Publish(c.sign ? std::vector<std::string>{"--key", folder_.Narrow("key.pem")} : std::vector<std::string>{}),
            0);
        EXPECT_EQ(Check(c.checkArgs), c.status) << c.said << "\n" << Err();
        EXPECT_NE(Err().find(c.said), std::string::npos) << c.said << "\n" << Err();
    }
}

// A list is renewed without a new patch: a higher sequence number and a later end date, the rest as it was,
// signed again so that the check (which verifies as a launcher does) passes.
TEST_F(CheckTest, ResignRenewsSequenceAndEndDate) {
    MakeKey();
    ASSERT_EQ(Publish({"--key", folder_.Narrow("key.pem"), "--sequence", "5", "--expires", DateAfterDays(3), "--mirror",
                       "https://cdn.example/ivl3"}),
              0)
        << Err();
    const std::string listFile = folder_.Narrow("out/ivl3_english_1.1.patchinfo");
    PatchList before;
    const std::string oldText = ReadText(folder_.Path("out/ivl3_english_1.1.patchinfo"));
    ASSERT_EQ(ParsePatchListText(before, reinterpret_cast<const uint8_t*>(oldText.data()), oldText.size(), nullptr),
              PatchesAvailable);

    // Three days before its end the check warns, naming the way out.
    ASSERT_EQ(Check({"--key", folder_.Narrow("key.pem")}), 0) << Err();
    EXPECT_NE(
        ReadText(folder_.Path("run.out")).find("in fewer than 30 days: renew it in time with patchpublish --resign"),
        std::string::npos)
        << ReadText(folder_.Path("run.out"));

    ASSERT_EQ(RunProgram(folder_, {IVL3_PATCHPUBLISH, "--resign", listFile, "--key", folder_.Narrow("key.pem"),
                                   "--sequence", "9", "--expires", "2099-12-31"}),
              0)
        << Err();
    PatchList after;
    const std::string newText = ReadText(folder_.Path("out/ivl3_english_1.1.patchinfo"));
    ASSERT_EQ(ParsePatchListText(after, reinterpret_cast<const uint8_t*>(newText.data()), newText.size(), nullptr),
              PatchesAvailable);
    EXPECT_EQ(after.claims.sequence, 9u);
    EXPECT_EQ(after.claims.expires, 20991231u);
    EXPECT_EQ(after.entries, before.entries);
    EXPECT_EQ(after.baseUrl, before.baseUrl);
    EXPECT_EQ(after.claims.mirrors, before.claims.mirrors);
    EXPECT_TRUE(Verifies("out/ivl3_english_1.1.patchinfo", "out/ivl3_english_1.1.patchinfo.sig"));
    EXPECT_EQ(Check({"--key", folder_.Narrow("key.pem")}), 0) << Err();
    EXPECT_EQ(ReadText(folder_.Path("run.out")).find("WARNING"), std::string::npos);

    // A sequence number that does not rise, or an end date already past, is refused and changes nothing.
    EXPECT_EQ(RunProgram(folder_, {IVL3_PATCHPUBLISH, "--resign", listFile, "--key", folder_.Narrow("key.pem"),
                                   "--sequence", "9"}),
              1);
    EXPECT_EQ(RunProgram(folder_, {IVL3_PATCHPUBLISH, "--resign", listFile, "--key", folder_.Narrow("key.pem"),
                                   "--expires", "2001-01-01"}),
              2);
    EXPECT_EQ(ReadText(folder_.Path("out/ivl3_english_1.1.patchinfo")), newText);
}

// A check without a key can only pass an unsigned update, and says so; a tree whose installations expect
// signatures gets a warning.
TEST_F(CheckTest, AnUnsignedUpdateIsReportedAsUnsigned) {
    ASSERT_EQ(Publish({}), 0) << Err();
    EXPECT_EQ(Check({}), 0) << Err();
    EXPECT_NE(ReadText(folder_.Path("run.out")).find("checks out UNSIGNED"), std::string::npos);
    EXPECT_EQ(Err().find("WARNING"), std::string::npos) << Err();

    folder_.Write("new/publisher.key", ToBytes("a key"));
    fs::remove_all(folder_.Path("out"));
    ASSERT_EQ(Publish({}), 0) << Err();
    EXPECT_EQ(Check({}), 0) << Err();
    EXPECT_NE(Err().find("WARNING: the new tree carries publisher.key"), std::string::npos) << Err();

    MakeKey();
    fs::remove_all(folder_.Path("out"));
    ASSERT_EQ(Publish({"--key", folder_.Narrow("key.pem")}), 0) << Err();
    EXPECT_EQ(Check({"--key", folder_.Narrow("key.pem")}), 0) << Err();
    EXPECT_NE(ReadText(folder_.Path("run.out")).find("checks out, signed"), std::string::npos);
}

// The check applies what was written and compares with the new tree: a patch made from another old tree
// fails naming its file, and so does a tampered patch file or a file missing from the folder.
TEST_F(CheckTest, FailsNamingTheFile) {
    struct Case {
        std::function<void()> spoil;
        const char* said;
    };
    // The update published from "other", a 1.1 tree whose game.dat is not the one players have.
    const auto fromAnotherTree = [this]() {
        fs::copy(folder_.Path("old"), folder_.Path("other"), fs::copy_options::recursive);
        folder_.Write("other/game.dat", ToBytes(std::string(5000, 'a') + "a modded ending"));
        ASSERT_EQ(
            RunProgram(folder_, {IVL3_PATCHPUBLISH, "--old", folder_.Narrow("other"), "--new", folder_.Narrow("new"),
                                 "--out", folder_.Narrow("out"), "--base-url", kBaseUrl, "--replace"}),
            0);
    };
    const std::vector<Case> cases = {
        {fromAnotherTree, "game.dat"},
        {[this]() { folder_.Write("new/late.txt", ToBytes("added after publishing")); },
         "late.txt: in the new tree, missing after the update"},
        {[this]() { fs::remove(folder_.Path("out/IVL3_English_1.1.ivp")); },
         "IVL3_English_1.1.ivp: named by the list but missing"},
        {[this]() {
             std::fstream patch(folder_.Path("out/IVL3_English_1.1.ivp"),
                                std::ios::in | std::ios::out | std::ios::binary);
             patch.seekp(50);
             patch.put('\x7f');
         },
         "IVL3_English_1.1.ivp: its size or hash differs"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder_.Path("out"));
        fs::remove_all(folder_.Path("other"));
        fs::remove(folder_.Path("new/late.txt"));
        ASSERT_EQ(Publish({}), 0);
        ASSERT_EQ(Check({}), 0) << Err();
        c.spoil();
        EXPECT_EQ(Check({}), 1) << c.said;
        EXPECT_NE(Err().find(c.said), std::string::npos) << c.said << "\n" << Err();
    }
}

// The manifest of the new version is checked with the update: its whole copies must hold the files' bytes.
TEST_F(CheckTest, ManifestAndItsWholeCopiesAreChecked) {
    MakeKey();
    ASSERT_EQ(Publish({"--key", folder_.Narrow("key.pem"), "--manifest", "IVL3_English_1.2"}), 0);
    ASSERT_EQ(Check({"--key", folder_.Narrow("key.pem")}), 0) << Err();
    EXPECT_NE(ReadText(folder_.Path("run.out")).find("ivl3_english_1.2.manifest: signed, 4 files match"),
              std::string::npos)
        << ReadText(folder_.Path("run.out"));
    const fs::path whole = fs::directory_iterator(folder_.Path("out/files"))->path();
    std::ofstream(whole, std::ios::binary | std::ios::app) << "more";
    EXPECT_EQ(Check({"--key", folder_.Narrow("key.pem")}), 1);
    EXPECT_NE(Err().find("the whole copy files/" + whole.filename().string()), std::string::npos) << Err();
}

// A folder the new version no longer has is gone after the update, and the check looks at folders too.
TEST_F(CheckTest, RemovedFoldersAreGone) {
    folder_.Write("old/Maps/Retired/one.map", ToBytes("one"));
    folder_.Write("old/Maps/two.map", ToBytes("two"));
    ASSERT_EQ(Publish({}), 0) << ReadText(folder_.Path("run.err"));
    EXPECT_EQ(Check({}), 0) << Err();
    // Folders are compared too: an empty one of the new tree is something no patch carries.
    fs::create_directories(folder_.Path("new/Saves"));
    EXPECT_EQ(Check({}), 1);
    EXPECT_NE(Err().find("folder Saves: in the new tree, missing after the update"), std::string::npos) << Err();
}

// One of the test servers of tests/servers/serve.py ("http" is nginx, "untrusted-https" nginx with a
// self-signed certificate, "ftp" pyftpdlib, "whole-http" a server that answers every request with the whole
// file) serving a folder on 127.0.0.1, stopped at the end.
class ServedFolder {
public:
    ServedFolder(const std::string& kind, const fs::path& root, const fs::path& control) : control_(control) {
        fs::create_directories(control_);
        const std::string script = IVL3_SERVE_SCRIPT, rootText = root.string(), controlText = control_.string();
        std::vector<char*> args = {const_cast<char*>("python3"),           const_cast<char*>(script.c_str()),
                                   const_cast<char*>(kind.c_str()),        const_cast<char*>(rootText.c_str()),
                                   const_cast<char*>(controlText.c_str()), nullptr};
        if (posix_spawn(&pid_, "/usr/bin/python3", nullptr, nullptr, args.data(), environ) != 0) pid_ = 0;
        // serve.py writes "port" once it listens, or "failed"; it ends by itself after 20 minutes.
        for (int i = 0; pid_ != 0 && i < 600 && port_ == 0; ++i) {
            std::ifstream(control_ / "port") >> port_;
            if (port_ == 0 && fs::exists(control_ / "failed")) break;
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        scheme_ = kind == "ftp" ? "ftp" : kind == "untrusted-https" ? "https" : "http";
    }
    ~ServedFolder() {
        if (pid_ == 0) return;
        std::ofstream(control_ / "stop") << "\n";
        int status = 0;
        for (int i = 0; i < 400; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    ServedFolder(const ServedFolder&) = delete;
    ServedFolder& operator=(const ServedFolder&) = delete;

    bool Running() const { return port_ != 0; }
    std::string Url() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_) + "/ivl3"; }

private:
    fs::path control_;
    pid_t pid_ = 0;
    int port_ = 0;
    std::string scheme_;
};

// A loopback port on which nothing listens: the port of a socket bound and closed again.
int UnusedPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(probe);
    return port;
}

// --check-url: the published folder served from "site/ivl3", checked from the server as a launcher fetches it.
class CheckUrlTest : public CheckTest {
protected:
    void SetUp() override {
        CheckTest::SetUp();
        fs::create_directories(folder_.Path("site/ivl3"));
    }
    // Publishes, signed and with the manifest, for launchers whose BaseURL is base (and the mirrors).
    void PublishFor(const std::string& base, const std::vector<std::string>& mirrors = {}) {
        fs::remove_all(folder_.Path("out"));
        std::vector<std::string> args = {
            "--key", folder_.Narrow("key.pem"), "--manifest", "IVL3_English_1.2", "--base-url", base};
        for (const std::string& mirror : mirrors) args.insert(args.end(), {"--mirror", mirror});
        ASSERT_EQ(Publish(args), 0) << Err();
    }
    // The published folder as the server's copy (at "ivl3" and at "mirror"), in place of what was there.
    void Upload() {
        for (const char* folder : {"site/ivl3", "site/mirror"}) {
            fs::remove_all(folder_.Path(folder));
            fs::copy(folder_.Path("out"), folder_.Path(folder), fs::copy_options::recursive);
        }
    }
    int CheckUrl(const std::string& base) {
        return RunProgram(folder_, {IVL3_PATCHPUBLISH, "--check-url", base, folder_.Narrow("old"),
                                    folder_.Narrow("new"), "--key", folder_.Narrow("key.pem")});
    }
    std::string Out() const { return ReadText(folder_.Path("run.out")); }
};

// What an upload to nginx, to a server that ignores Range and to an FTP server gives checks out as it was
// published; only the server that cannot resume is warned about. A file missing there is named with what
// the server answered.
TEST_F(CheckUrlTest, ServedUpdateChecksOut) {
    MakeKey();
    struct Case {
        const char* server;
        const char* rangeSaid;
        const char* missingSaid;
    };
    const std::vector<Case> cases = {
        {"http", "IVL3_English_1.1.ivp: resumes cut downloads (HTTP 206 with the right bytes",
         "IVL3_English_1.1.ivp: HTTP 404, the server has no such file"},
        {"whole-http", "IVL3_English_1.1.ivp: answers HTTP 200 and the whole file to a request for the bytes from",
         "IVL3_English_1.1.ivp: HTTP 404, the server has no such file"},
        {"ftp", "IVL3_English_1.1.ivp: resumes cut downloads (REST with the right bytes",
         "IVL3_English_1.1.ivp: FTP reply 550"},
    };
    for (const Case& c : cases) {
        const ServedFolder server(c.server, folder_.Path("site"), folder_.Path(std::string("control-") + c.server));
        ASSERT_TRUE(server.Running()) << c.server;
        PublishFor(server.Url());
        Upload();
        EXPECT_EQ(CheckUrl(server.Url()), 0) << c.server << "\n" << Out() << Err();
        EXPECT_NE(Out().find("checks out, signed"), std::string::npos) << c.server << "\n" << Out();
        EXPECT_NE(Out().find(server.Url() + "/ivl3_english_1.1.patchinfo: signed, 1 patch file(s)"), std::string::npos)
            << Out();
        EXPECT_NE(Out().find(server.Url() + "/ivl3_english_1.2.manifest: signed, 4 files match"), std::string::npos)
            << Out();
        EXPECT_NE(Out().find(c.rangeSaid), std::string::npos) << c.server << "\n" << Out();
        EXPECT_EQ(Out().find("WARNING") != std::string::npos, std::string(c.server) == "whole-http") << Out();
        fs::remove(folder_.Path("site/ivl3/IVL3_English_1.1.ivp"));
        EXPECT_EQ(CheckUrl(server.Url()), 1) << c.server;
        EXPECT_NE(Err().find(server.Url() + "/" + c.missingSaid), std::string::npos) << c.server << "\n" << Err();
    }
}

// A certificate that does not verify fails the check; it is never passed over.
TEST_F(CheckUrlTest, CertificateErrorsFail) {
    MakeKey();
    const ServedFolder server("untrusted-https", folder_.Path("site"), folder_.Path("control"));
    ASSERT_TRUE(server.Running());
    PublishFor(server.Url());
    Upload();
    EXPECT_EQ(CheckUrl(server.Url()), 1);
    EXPECT_NE(Err().find(server.Url() + "/ivl3_english_1.1.patchinfo?value="), std::string::npos) << Err();
    EXPECT_NE(Err().find("no answer: SSL certificate problem"), std::string::npos) << Err();
}

// Each problem of the server's copy fails the check, naming the URL and what the server answered.
TEST_F(CheckUrlTest, ProblemsNameTheUrl) {
    MakeKey();
    const ServedFolder server("http", folder_.Path("site"), folder_.Path("control"));
    ASSERT_TRUE(server.Running());
    const std::string base = server.Url(), mirror = base.substr(0, base.rfind('/')) + "/mirror";
    PublishFor(base, {mirror});
    const std::string list = "site/ivl3/ivl3_english_1.1.patchinfo", patch = "site/ivl3/IVL3_English_1.1.ivp";
    const auto spoil = [this](const std::string& name) {
        std::fstream file(folder_.Path(name), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(20);
        file.put('\x7f');
    };
    struct Case {
        std::function<void()> change;
        std::string url;
        std::string said;
    };
    const std::vector<Case> cases = {
        {[&] { fs::remove(folder_.Path(patch)); }, base,
         base + "/IVL3_English_1.1.ivp: HTTP 404, the server has no such file; the list names it: upload it"},
        {[&] { fs::remove(folder_.Path(patch + ".sig")); }, base,
         base + "/IVL3_English_1.1.ivp: not signed (no " + base + "/IVL3_English_1.1.ivp.sig)"},
        {[&] { spoil(patch + ".sig"); }, base,
         base + "/IVL3_English_1.1.ivp: its signature does not verify with the key given"},
        {[&] { spoil(list); }, base,
         base + "/ivl3_english_1.1.patchinfo: its signature does not verify with the key given"},
        {[&] { spoil(list + ".sig"); }, base,
         base + "/ivl3_english_1.1.patchinfo: its signature does not verify with the key given"},
        {[&] { folder_.Write(list, ToBytes("<html><body>Not here</body></html>")); }, base,
         "HTTP 200 with an HTML page where ivl3_english_1.1.patchinfo should be"},
        {[&] { fs::remove(folder_.Path(list)); }, base,
         "no list a launcher of the old tree requests is published at " + base + ":\n  " + base +
             "/ivl3_english_1.1.patchinfo?value="},
        {[] {}, base + "/elsewhere", "/elsewhere/ivl3_english_1.1.patchinfo?value="},
        {[&] { fs::remove(folder_.Path("site/mirror/IVL3_English_1.1.ivp")); }, base,
         mirror + "/IVL3_English_1.1.ivp: HTTP 404, the server has no such file; the list names it and " + mirror},
        {[&] { spoil("site/mirror/IVL3_English_1.1.ivp.sig"); }, base,
         mirror + "/IVL3_English_1.1.ivp.sig: not the file at " + base + "/IVL3_English_1.1.ivp.sig"},
        {[] {}, "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/ivl3", "no answer: "},
    };
    for (const Case& c : cases) {
        Upload();
        ASSERT_EQ(CheckUrl(base), 0) << Out() << Err();
        c.change();
        EXPECT_EQ(CheckUrl(c.url), 1) << c.said;
        EXPECT_NE(Err().find(c.said), std::string::npos) << c.said << "\n" << Err();
    }
    // A location a launcher cannot take is a wrong argument.
    EXPECT_EQ(CheckUrl(folder_.Narrow("site/ivl3")), 2);
}

}  // namespace
