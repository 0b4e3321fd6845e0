// Where the patch list is asked for, and which locations are URLs.
#include <gtest/gtest.h>

#include "launcher/update/fetch/FtpTransport.h"
#include "launcher/update/fetch/Protocol.h"
#include "launcher/update/fetch/UpdateLocation.h"

namespace {

TEST(UpdateLocation, FileNameIsLowerCasedAndTheBaseKeepsItsCase) {
    EXPECT_EQ(PatchListFileName("IVL3EP1", "English", "1.0"), "ivl3ep1_english_1.0.patchinfo");
    EXPECT_EQ(PatchListLocation("http://Updates.Example/Relaydex/IVL3_EP1", "IVL3EP1", "GERMAN", "1.1"),
              "http://Updates.Example/Relaydex/IVL3_EP1/ivl3ep1_german_1.1.patchinfo");
    EXPECT_EQ(PatchListLocation("C:\\Patch Folder", "Sku", "english", "1.0"),
              "C:\\Patch Folder/sku_english_1.0.patchinfo");
}

// A base typed with a trailing separator asks for the same locations as without.
TEST(UpdateLocation, TrailingSeparatorsOfTheBaseAreNotDoubled) {
    const struct {
        const char* base;
        const char* location;
    } cases[] = {
        {"http://127.0.0.1:8080/ivl3", "http://127.0.0.1:8080/ivl3/a.manifest"},
        {"http://127.0.0.1:8080/ivl3/", "http://127.0.0.1:8080/ivl3/a.manifest"},
        {"ftp://127.0.0.1/ivl3//", "ftp://127.0.0.1/ivl3/a.manifest"},
        {"C:\\Updates\\", "C:\\Updates/a.manifest"},
        {"", "/a.manifest"},
    };
    for (const auto& c : cases) EXPECT_EQ(LocationInBase(c.base, "a.manifest"), c.location) << c.base;
    EXPECT_EQ(PatchListLocation("http://127.0.0.1/u/", "IVL3EP1", "english", "1.1"),
              PatchListLocation("http://127.0.0.1/u", "IVL3EP1", "english", "1.1"));
}

TEST(UpdateLocation, OnlyAToZChangeInTheFileName) {
    EXPECT_EQ(PatchListFileName("S\xC4KU",
                                "fran\xC7"
                                "ais",
                                "1.0"),
              "s\xC4ku_fran\xC7"
              "ais_1.0.patchinfo");
}

TEST(UpdateLocation, UrlOrLocalPath) {
    struct Case {
        const char* location;
        bool url;
    };
    const Case cases[] = {
        {"ftp://127.0.0.1/list", true},
        {"http://host/list", true},
        {"HTTP://host/list", true},
        {"https://host/list", true},
        {"HTTPS://host/list", true},
        {"hTtPs://host/list", true},
        {"https:/host", false},
        {"C:\\updates\\list", false},
        {"updates\\list", false},
        {"\\\\server\\share\\x", false},
        {"abc:", true},
        {"abcd:", true},
        {"abcdef:", false},
        {"", false},
        {"htt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(IsUrlLocation(c.location), c.url);
    }
}

TEST(UpdateLocation, HttpRequestsCarryTheTickAndFtpRequestsDoNot) {
    EXPECT_EQ(WithRequestSuffix("http://h/a.patchinfo", 0x1A2Bu), "http://h/a.patchinfo?value=1a2b");
    EXPECT_EQ(WithRequestSuffix("https://h/a.patchinfo", 0), "https://h/a.patchinfo?value=0");
    EXPECT_EQ(WithRequestSuffix("http://h/a", 0xFFFFFFFFu), "http://h/a?value=ffffffff");
    EXPECT_EQ(WithRequestSuffix("ftp://h/a.patchinfo", 0x1A2Bu), "ftp://h/a.patchinfo");
    EXPECT_EQ(WithRequestSuffix("FTP://h/a.patchinfo", 7), "FTP://h/a.patchinfo");
}

TEST(UpdateLocation, FtpReplyCodeIsTheFinalLinesCode) {
    const struct {
        const char* response;
        int code;
    } cases[] = {
        {"550 No such file or directory.\r\n", 550},
        {"421 Service not available, try later.", 421},
        {"450-Busy\r\n450-still busy\r\n450 Try again later.\r\n", 450},
        {"220 Welcome\r\n550 Not found\r\n", 550},
        {"550-first line only", 0},
        {"55 short", 0},
        {"abc def", 0},
        {"", 0},
        {"530", 530},
    };
    for (const auto& c : cases) EXPECT_EQ(FtpReplyCode(c.response), c.code) << c.response;
}

}  // namespace
