// The diagnostic log never holds a location's user name or password, and one entry stays one line.
#include <gtest/gtest.h>

#include <string>

#include "launcher/update/progress/UpdateLog.h"

TEST(UpdateLog, LeavesOutUserInformationAndLineBreaks) {
    const struct {
        const char* text;
        const char* logged;
    } cases[] = {
        {"ftp://player:s3cret@127.0.0.1:2121/ivl3/a.patchinfo", "ftp://127.0.0.1:2121/ivl3/a.patchinfo"},
        {"ftp://only-name@127.0.0.1/x", "ftp://127.0.0.1/x"},
        {"https://u:p@ss@host/x?value=1", "https://host/x?value=1"},
        {"http://host/path@not-user-info", "http://host/path@not-user-info"},
        {"http://u:p@host", "http://host"},
        {"list http://a:b@one/x, mirror ftp://c:d@two/y", "list http://one/x, mirror ftp://two/y"},
        {"C:\\Updates\\a.patchinfo", "C:\\Updates\\a.patchinfo"},
        {"two\r\nlines\tand a tab", "two  lines and a tab"},
        {"://@", "://"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::string logged = LoggableText(c.text);
        EXPECT_EQ(logged, c.logged) << c.text;
        EXPECT_EQ(logged.find("s3cret"), std::string::npos);
    }
}

// Only a process elevated through the prompt (the full half of a split token) leaves the user's
// temporary folder, which that user's unelevated programs can change.
TEST(UpdateLog, AProcessElevatedThroughThePromptWritesUnderTheInstallation) {
    const struct {
        bool elevated;
        int elevationType;
        UpdateLogPlace place;
    } cases[] = {
        {true, 2, UpdateLogPlace::InstallationLogs},  // elevated through the prompt
        {false, 3, UpdateLogPlace::TemporaryFolder},  // a filtered administrator, a standard user
        {true, 1, UpdateLogPlace::TemporaryFolder},   // an administrator without the prompt: its own folder
        {false, 1, UpdateLogPlace::TemporaryFolder},  // a standard user without a split token
        {false, 2, UpdateLogPlace::TemporaryFolder},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseUpdateLogPlace(c.elevated, c.elevationType), c.place) << c.elevated << " " << c.elevationType;
}
