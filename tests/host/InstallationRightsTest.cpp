// Whether an installation may run elevated: who other than the administrators may change each part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/InstallationRights.h"

namespace {

// `UntrustedWriters` reports writers as these same SID strings, so the expected lists are built
// from these constants.
constexpr wchar_t kAdministrators[] = L"S-1-5-32-544";
constexpr wchar_t kSystem[] = L"S-1-5-18";
constexpr wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr wchar_t kUsers[] = L"S-1-5-32-545";
constexpr wchar_t kAuthenticatedUsers[] = L"S-1-5-11";
constexpr wchar_t kCreatorOwner[] = L"S-1-3-0";
constexpr wchar_t kSomeone[] = L"S-1-5-21-1-2-3-1001";

// These are the usual Windows masks for full control, modify, and read and execute. Read and
// execute holds none of the write or delete bits, so an entry carrying only that mask never makes
// a writer.
constexpr uint32_t kFullControl = 0x001f01ff;
constexpr uint32_t kModify = 0x001301bf;
constexpr uint32_t kReadAndExecute = 0x001200a9;

// The fields are: allow or deny, the SID, the mask, and inherit-only. An inherit-only entry
// applies only to children created later.
AccessEntry Allow(const wchar_t* sid, uint32_t mask, bool inheritOnly = false) {
    return {true, sid, mask, inheritOnly};
}

// The Program Files layout gives write rights only to TrustedInstaller, System and Administrators.
// Creator Owner's 0x10000000 (generic all) sits on an inherit-only entry, so no one is reported.
TEST(InstallationRights, OnlyAdministratorsSystemAndTrustedInstallerMayChangeAnything) {
    const std::vector<AccessEntry> programFiles = {
        Allow(kTrustedInstaller, kFullControl), Allow(kSystem, kModify), Allow(kAdministrators, kModify),
        Allow(kUsers, kReadAndExecute), Allow(kCreatorOwner, 0x10000000, true)};
    // Any single write, delete, list-changing or ownership bit is enough to count a SID as a
    // writer. An owner outside the trusted three counts even with no entry, a missing owner is
    // reported as `(no owner)`, and a null access list is reported as Everyone, `S-1-1-0`.
    const struct {
        const char* what;
        ObjectSecurity security;
        std::vector<std::wstring> writers;
    } cases[] = {
        {"a folder under Program Files", {kTrustedInstaller, true, programFiles}, {}},
        {"owned by Administrators, users may read", {kAdministrators, true, {Allow(kUsers, kReadAndExecute)}}, {}},
        // What a folder an administrator made at C:\Games inherits from the drive's root.
        {"authenticated users may modify",
         {kAdministrators, true, {Allow(kAdministrators, kFullControl), Allow(kAuthenticatedUsers, kModify)}},
         {kAuthenticatedUsers}},
        {"users may add files only", {kAdministrators, true, {Allow(kUsers, 0x00000002)}}, {kUsers}},
        {"users may add folders only", {kAdministrators, true, {Allow(kUsers, 0x00000004)}}, {kUsers}},
        {"users may delete what it holds", {kAdministrators, true, {Allow(kUsers, 0x00000040)}}, {kUsers}},
        {"someone may delete it", {kAdministrators, true, {Allow(kSomeone, 0x00010000)}}, {kSomeone}},
        {"someone may change its list", {kAdministrators, true, {Allow(kSomeone, 0x00040000)}}, {kSomeone}},
        {"someone may take it", {kAdministrators, true, {Allow(kSomeone, 0x00080000)}}, {kSomeone}},
        {"someone may write by the generic right", {kAdministrators, true, {Allow(kSomeone, 0x40000000)}}, {kSomeone}},
        {"owned by a user, who may always change the list", {kSomeone, true, {Allow(kSystem, kFullControl)}}, {kSomeone}},
        {"no owner", {L"", true, {}}, {L"(no owner)"}},
        {"a null access list lets everyone in", {kAdministrators, false, {}}, {L"S-1-1-0"}},
        // Entries passed on to children only grant nothing on the object itself.
        {"users' rights only for new children", {kAdministrators, true, {Allow(kUsers, kModify, true)}}, {}},
        {"creator owner on the object itself", {kAdministrators, true, {Allow(kCreatorOwner, kFullControl)}}, {}},
        {"a denial takes away, it grants nothing",
         {kAdministrators, true, {AccessEntry{false, kUsers, kFullControl, false}}},
         {}},
        {"each writer once", {kSomeone, true, {Allow(kSomeone, kModify), Allow(kUsers, kModify), Allow(kUsers, 2)}},
         {kSomeone, kUsers}},
    };
    // The result is compared as an ordered list, so each SID must appear once and in the expected
    // order.
    for (const auto& c : cases) EXPECT_EQ(UntrustedWriters(c.security), c.writers) << c.what;
}

}  // namespace
