// Signed mode fails closed: only a key file reported missing from an existing installation folder, on a
// machine that does not require signatures, lets an update run unsigned.
#include <gtest/gtest.h>

#include "launcher/update/trust/KeyPresence.h"

namespace {

TEST(KeyPresence, OnlyAMissingFileInAnExistingInstallationMeansUnsigned) {
    constexpr unsigned long kOpened = 0;
    constexpr unsigned long kPathNotFound = 3;
    constexpr unsigned long kAccessDenied = 5;
    constexpr unsigned long kFilenameTooLong = 206;
    const struct {
        const char* name;
        KeyLookup lookup;
        bool present;
    } cases[] = {
        {"file missing from the installation", {true, true, kKeyErrorFileNotFound, false}, false},
        {"file there", {true, true, kOpened, false}, true},
        {"signatures required by the machine", {true, true, kKeyErrorFileNotFound, true}, true},
        {"no installation path", {false, false, kKeyErrorFileNotFound, false}, true},
        {"installation folder missing", {true, false, kPathNotFound, false}, true},
        {"installation folder missing, file not found", {true, false, kKeyErrorFileNotFound, false}, true},
        {"path too long", {true, true, kFilenameTooLong, false}, true},
        {"path not found", {true, true, kPathNotFound, false}, true},
        {"file cannot be read", {true, true, kAccessDenied, false}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyCountsAsPresent(c.lookup), c.present);
    }
}

}  // namespace
