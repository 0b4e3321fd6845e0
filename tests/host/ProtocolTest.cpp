// Which protocol reads a location, and the schemes a mirror may name.
#include <gtest/gtest.h>

#include "launcher/update/fetch/Protocol.h"

namespace {

TEST(Protocol, EachLocationHasTheProtocolThatReadsIt) {
    struct Case {
        const char* location;
        Protocol protocol;
    };
    const Case cases[] = {
        {"http://host/list", Protocol::Http},
        {"HTTPS://host/list", Protocol::Http},
        {"ftp://127.0.0.1/list", Protocol::Ftp},
        {"FtP://127.0.0.1/list", Protocol::Ftp},
        {"ftp:/host", Protocol::Http},  // a URL of no scheme we know: WinINet is asked as for HTTP
        {"abcd:", Protocol::Http},
        {"C:\\updates\\list", Protocol::LocalFolder},
        {"\\\\server\\share\\x", Protocol::LocalFolder},
        {"https:/host", Protocol::LocalFolder},
        {"", Protocol::LocalFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(ProtocolOf(c.location), c.protocol);
        EXPECT_EQ(IsUrlLocation(c.location), c.protocol != Protocol::LocalFolder);
    }
}

TEST(Protocol, AMirrorNamesAKnownSchemeAndMore) {
    struct Case {
        const char* text;
        bool allowed;
    };
    const Case cases[] = {
        {"http://a", true},
        {"HTTPS://cdn.example/x", true},
        {"ftp://files.example", true},
        {"http://", false},
        {"ftp:/files.example", false},
        {"file://c/x", false},
        {"C:\\mirror", false},
        {"", false},
        {"gopher://a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsMirrorScheme(c.text), c.allowed);
    }
}

TEST(Protocol, OnlyUrlsOfHttpCarryTheSuffixThatAvoidsCaches) {
    EXPECT_EQ(UncachedRequest("http://h/a.patchinfo", 0x10u), "http://h/a.patchinfo?value=10");
    EXPECT_EQ(UncachedRequest("ftp://h/a.patchinfo", 0x10u), "ftp://h/a.patchinfo");
    EXPECT_EQ(UncachedRequest("C:\\base\\a.patchinfo", 0x10u), "C:\\base\\a.patchinfo");
}

}  // namespace
