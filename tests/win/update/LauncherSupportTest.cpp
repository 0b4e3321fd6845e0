// The update helper LauncherSupport.dat, run for real: it copies the installed launcher (of the folder
// that the registry's "InstallPath" names) into a new administrators-only folder under the installation,
// starts the copy with the switches that follow, in the installation folder (through the installed
// helper started with the elevation prompt when its token can gain rights), waits for it, removes it and
// opens the named program's menu with its own rights. A recording double stands in for the launcher: its
// log in the current folder shows each start's command line and elevation type.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "launcher/platform/FolderListing.h"
#include "support/CopyFolder.h"
#include "support/CopyStartWin.h"
#include "support/HelperMessage.h"
#include "support/HelperToken.h"
#include "support/InstalledFolder.h"
#include "support/InstallationRightsWin.h"
#include "tests/support/LinuxSide.h"
#include "support/SupportRequest.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/FileTree.h"
#include "tests/support/FolderLink.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/win/update/UpdateTestSupport.h"

namespace {

using namespace update_test;

constexpr char kAdministratorsSid[] = "S-1-5-32-544";
constexpr char kSystemSid[] = "S-1-5-18";
constexpr char kUsersSid[] = "S-1-5-32-545";

std::wstring RightsRecorderPath() {
    return ModuleFolder() + L"\\..\\doubles\\rightsrecorder.exe";
}

ScopedHandle OwnToken() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY, &token);
    return ScopedHandle(token);
}

// The token linked to this process's own: the filtered one when this process runs elevated, the full one
// when it runs filtered.
ScopedHandle LinkedToken() {
    ScopedHandle own = OwnToken();
    TOKEN_LINKED_TOKEN linked = {};
    DWORD size = 0;
    if (!own || !GetTokenInformation(own.get(), TokenLinkedToken, &linked, sizeof(linked), &size)) return {};
    return ScopedHandle(linked.LinkedToken);
}

// A filtered administrator's token to start a program with: what a user on Vista and later has by default.
ScopedHandle FilteredToken() {
    ScopedHandle own = OwnToken();
    ScopedHandle linked = LinkedToken();
    HANDLE source = ReadTokenFacts(own.get()).elevationType == ElevationLimited ? own.get() : linked.get();
    HANDLE primary = nullptr;
    if (source == nullptr ||
        !DuplicateTokenEx(source, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary))
        return {};
    return ScopedHandle(primary);
}

struct HelperRun {
    bool started = false;
    DWORD exitCode = 0;
    DWORD processId = 0;
};

// Runs the helper with the arguments after its quoted path, in the given folder, until it ends; with a
// token, as the user that token stands for.
HelperRun RunHelper(const std::wstring& arguments, const std::wstring& currentFolder, HANDLE token = nullptr) {
    const std::wstring helper = UpdateHelperPath();
    std::wstring commandLine = L"\"" + helper + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child = {};
    HelperRun run;
    run.started = token == nullptr
                      ? CreateProcessW(helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                       currentFolder.c_str(), &startup, &child) != FALSE
                      : CreateProcessAsUserW(token, helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                             nullptr, currentFolder.c_str(), &startup, &child) != FALSE;
    if (!run.started) return run;
    run.processId = child.dwProcessId;
    // A helper still running by then (waiting on a message box nobody answers) is ended, not left behind.
    if (WaitForSingleObject(child.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 259);
    GetExitCodeProcess(child.hProcess, &run.exitCode);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return run;
}

// The helper ran, ended with 1 after exactly one message of that text, and started nothing.
void ExpectRefusedWithMessage(const HelperRun& run, const MessageBoxWatcher& watcher, const std::wstring& text,
                              const std::wstring& installation) {
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 1u);
    const std::vector<SeenMessageBox> seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, text);
    EXPECT_FALSE(PathExists(installation + L"\\started.log")) << "something was started";
}

// The copy folders left in a folder.
std::vector<std::wstring> CopyFoldersIn(const std::wstring& parent) {
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW found = {};
    FolderListing listing(parent + L"\\" + kCopyFolderPrefix + L"*", found);
    if (!listing.IsOpen()) return folders;
    do {
        folders.push_back(parent + L"\\" + found.cFileName);
    } while (listing.Next(found));
    return folders;
}

struct Start {
    std::string commandLine;
    std::string elevationType;
};

// The starts recorded in the folder once there are count of them (the helper does not wait for the last).
std::vector<Start> WaitForStarts(const std::wstring& folder, size_t count) {
    std::vector<Start> starts;
    const ULONGLONG deadline = GetTickCount64() + 20000;
    do {
        starts.clear();
        const std::string log = ReadFileBytes(folder + L"\\started.log").value_or("");
        for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = log.substr(at, end - at);
            const size_t tab = line.rfind('\t');
            starts.push_back({line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
        }
        if (starts.size() >= count) break;
        Sleep(20);
    } while (GetTickCount64() < deadline);
    return starts;
}

std::string ElevationTypeOf(HANDLE token) {
    return std::to_string(ReadTokenFacts(token).elevationType);
}

// An installation as the installer leaves it: the launcher (the recording double) and the helper in the
// folder that "InstallPath" names.
class LauncherSupportTest : public CleanRegistryTest {
protected:
    void SetUp() override {
        CleanRegistryTest::SetUp();
        ASSERT_TRUE(PathExists(UpdateHelperPath())) << "LauncherSupport.dat not built";
        ASSERT_TRUE(CopyFileW(RightsRecorderPath().c_str(), Launcher().c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(UpdateHelperPath().c_str(), installation_.PathOf(L"LauncherSupport.dat").c_str(), FALSE));
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", installation_.Path()));
    }

    std::wstring Launcher() const { return installation_.PathOf(L"IVL3EP1.exe"); }

    TempFolder installation_;
    TempFolder elsewhere_;  // a folder the user controls
};

TEST_F(LauncherSupportTest, RunsACopyUnderTheInstallationThenOpensTheMenuWithTheUsersRights) {
    const std::wstring userFolder = elsewhere_.Path();
    const struct {
        const char* name;
        bool filteredUser;
        bool signedInstallation;
        std::wstring switches;
        std::wstring copySwitches;  // what the copy is started with
    } cases[] = {
        {"the hand-over's switches", false, true, L"-update -getPatch -patchBase http://127.0.0.1:8080/updates",
         L"-update -getPatch -patchBase http://127.0.0.1:8080/updates"},
        {"a filtered administrator", true, true, L"-update  -getPatch -patchBase http://127.0.0.1:8080/updates",
         L"-update -getPatch -patchBase http://127.0.0.1:8080/updates"},
        // Unsigned, a base the user chose could make the copy run anything: it reads the registered one.
        {"a base in the user's folder, unsigned", false, false, L"-update -getPatch -patchBase " + userFolder,
         L"-update -getPatch"},
        {"the diagnostic log, unsigned", true, false, L"-update -getPatch -logUpdate", L"-update -getPatch -logUpdate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(installation_.PathOf(L"started.log").c_str());
        DeleteFileW(installation_.PathOf(L"publisher.key").c_str());
        if (c.signedInstallation) {
            ASSERT_TRUE(WriteBytes(installation_.PathOf(L"publisher.key"), std::string("any key")));
        }
        ScopedHandle user = c.filteredUser ? FilteredToken() : OwnToken();
        ASSERT_TRUE(user) << "no token to run the helper with";
        // Started from a folder of the user's: the installation is the registry's all the same.
        const HelperRun run = RunHelper(L"\"" + Launcher() + L"\" " + c.switches, elsewhere_.Path(),
                                        c.filteredUser ? user.get() : nullptr);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 0u);

        const std::vector<Start> starts = WaitForStarts(installation_.Path(), 2);
        ASSERT_EQ(starts.size(), 2u) << "the copy and then the menu were not both started";
        const std::string copyPrefix = "\"" + ToNarrow(installation_.Path()) + "\\" + ToNarrow(kCopyFolderPrefix);
        EXPECT_TRUE(starts[0].commandLine.starts_with(copyPrefix)) << starts[0].commandLine;
        EXPECT_TRUE(starts[0].commandLine.ends_with("\\IVL3EP1.exe\" " + ToNarrow(c.copySwitches)))
            << starts[0].commandLine;
        // The user can change this installation (Wine makes every folder its user's): no prompt, and the
        // copy runs with the user's own rights.
        EXPECT_EQ(starts[0].elevationType, ElevationTypeOf(user.get()));
        // The menu comes from the installed program, as the user who ran the helper.
        EXPECT_EQ(starts[1].commandLine, "\"" + ToNarrow(Launcher()) + "\" -ui");
        EXPECT_EQ(starts[1].elevationType, ElevationTypeOf(user.get()));
        EXPECT_TRUE(CopyFoldersIn(installation_.Path()).empty()) << "the copy was left behind";
        EXPECT_FALSE(PathExists(elsewhere_.PathOf(L"started.log"))) << "something ran in the user's folder";
    }
}

// The copy may run elevated: a request for anything but an update is refused on both sides, before any
// prompt and again in the elevated helper, and the player is told.
TEST_F(LauncherSupportTest, RefusesAnythingButAnUpdateAndSaysSo) {
    const std::wstring launcher = L"\"" + Launcher() + L"\" ";
    const std::wstring copySide = std::wstring(kCopySideSwitch) + L" " + launcher;
    const std::wstring requests[] = {
        launcher + L"-update -getPatch -runver a\\..\\..\\..\\Users\\Public\\x",
        launcher + L"-update -getPatch -ui",
        launcher + L"-ui",
        launcher + L"-update -getPatch -applyPatch IVL3EP1_english_1.1.patchinfo",
        launcher + L"-update -getPatch -patchBase \\\\127.0.0.1\\share",
        copySide + L"-update -getPatch -ui",
        copySide + L"-update -getPatch -runver ..\\x",
    };
    for (const std::wstring& request : requests) {
        SCOPED_TRACE(ToNarrow(request));
        MessageBoxWatcher watcher(IDOK, HelperMessageCaption(L"english"), 0);
        const HelperRun run = RunHelper(request, elsewhere_.Path());
        ExpectRefusedWithMessage(run, watcher, HelperMessageText(HelperMessage::RequestRefused, L"english"),
                                 installation_.Path());
        EXPECT_TRUE(CopyFoldersIn(installation_.Path()).empty());
    }
}

// The elevation start as the helper makes it (the executable class, the quoted path) starts the real
// helper under Wine. Wine starts any file this way, so this shows the call works, not the class: that
// Windows needs the class is documented for SHELLEXECUTEINFO and checked in the host tests. The elevated
// helper then finds an installation that its user can change (Wine makes every folder its user's), so it
// runs nothing and says why.
TEST_F(LauncherSupportTest, TheElevatedHelperRunsNothingFromAnInstallationUsersCanChange) {
    MessageBoxWatcher watcher(IDOK, HelperMessageCaption(L"english"), 0);
    ScopedHandle helper =
        StartElevated(ElevatedCopySideStart(installation_.Path() + L"\\", L"-update -getPatch -logUpdate"));
    ASSERT_TRUE(helper) << "error " << GetLastError();
    ASSERT_EQ(WaitForSingleObject(helper.get(), 30000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeProcess(helper.get(), &exitCode);
    EXPECT_EQ(exitCode, 1u);
    const std::vector<SeenMessageBox> seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 1u);
    const std::wstring text = HelperMessageText(HelperMessage::InstallationUnprotected, L"english");
    EXPECT_TRUE(seen[0].text.starts_with(text)) << ToNarrow(seen[0].text);
    // The details name the folder and who can change it.
    EXPECT_NE(seen[0].text.find(installation_.Path() + L"\\: S-1-5-"), std::wstring::npos) << ToNarrow(seen[0].text);
    EXPECT_FALSE(PathExists(installation_.PathOf(L"started.log"))) << "something was started";
    EXPECT_TRUE(CopyFoldersIn(installation_.Path()).empty());
}

// When the elevated helper cannot be started for any reason but the player's "No", the player is told
// and nothing runs (the installed helper is missing here). The installation is one the user cannot
// change, so the helper asks for elevation.
TEST_F(LauncherSupportTest, AFailedElevationStartIsReported) {
    ScopedHandle user = FilteredToken();
    ASSERT_TRUE(user) << "no filtered token";
    ASSERT_TRUE(DeleteFileW(installation_.PathOf(L"LauncherSupport.dat").c_str()));
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"german"));
    ASSERT_TRUE(SetLinuxFolderMode(installation_.Path(), L"555", user.get(), false));
    MessageBoxWatcher watcher(IDOK, HelperMessageCaption(L"german"), 0);
    const HelperRun run = RunHelper(L"\"" + Launcher() + L"\" -update -getPatch", elsewhere_.Path(), user.get());
    EXPECT_TRUE(SetLinuxFolderMode(installation_.Path(), L"755", user.get(), true));
    ExpectRefusedWithMessage(run, watcher, HelperMessageText(HelperMessage::ElevationFailed, L"german"),
                             installation_.Path());
}

// The access lists as Windows hands them over: owner and entries read from security descriptors made
// from their text form, then judged. (Wine keeps no access list on its files, so they are built here.)
TEST(LauncherSupportRights, ReadsWhoMayChangeAnObjectFromItsSecurityDescriptor) {
    const struct {
        const wchar_t* sddl;
        std::vector<std::wstring> writers;
    } cases[] = {
        // Program Files: TrustedInstaller owns it, users may read, creator owner only for new children.
        {L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:PAI(A;;FA;;;S-1-5-80-956008885-"
         L"3418522649-1831038044-1853292631-2271478464)(A;OICI;0x1301bf;;;SY)(A;OICI;0x1301bf;;;BA)"
         L"(A;OICI;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)",
         {}},
        // A folder an administrator made at C:\Games: authenticated users may modify it.
        {L"O:BAD:AI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIID;0x1301bf;;;AU)(A;OICIID;0x1200a9;;;BU)", {L"S-1-5-11"}},
        {L"O:BAD:(A;;FA;;;BA)(A;;FR;;;WD)", {}},
        {L"O:BAD:(A;;FA;;;BA)(A;;FW;;;WD)", {L"S-1-1-0"}},
        {L"O:BAD:(D;;FA;;;BU)(A;;FA;;;SY)", {}},
        {L"O:BUD:(A;;FA;;;SY)", {L"S-1-5-32-545"}},
    };
    for (const auto& c : cases) {
        PSECURITY_DESCRIPTOR raw = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &raw, nullptr))
            << ToNarrow(c.sddl);
        const ScopedLocalMemory descriptor(raw);
        ObjectSecurity security;
        ASSERT_TRUE(SecurityFromDescriptor(raw, security)) << ToNarrow(c.sddl);
        EXPECT_EQ(UntrustedWriters(security), c.writers) << ToNarrow(c.sddl);
    }
    // Windows grants every access to an object whose descriptor has a null list (SetSecurityDescriptorDacl
    // with present TRUE and no list); an empty list grants none.
    SECURITY_DESCRIPTOR open = {};
    ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
    ObjectSecurity security;
    ASSERT_TRUE(SecurityFromDescriptor(&open, security));
    EXPECT_FALSE(security.hasAccessList);
    EXPECT_EQ(UntrustedWriters(security), (std::vector<std::wstring>{L"(no owner)", L"S-1-1-0"}));
}

// A link is never protected, whatever it leads to: it is reported as a part that cannot be judged.
TEST_F(LauncherSupportTest, ALinkInTheInstallationIsNeverProtected) {
    TempFolder target;
    const std::wstring link = installation_.PathOf(L"patchw32.dll");
    ASSERT_TRUE(MakeFolderLink(link, target.Path()));
    ObjectSecurity security;
    EXPECT_FALSE(ReadObjectSecurity(link, security));
    const std::vector<std::wstring> parts = UnprotectedParts(installation_.Path() + L"\\");
    EXPECT_NE(std::find(parts.begin(), parts.end(), link + L": cannot be read, or is a link"), parts.end());
    RemoveFolderLink(link);
}

// The helper's choice follows the token: of this process's token and the one linked to it, the filtered
// one is started through the prompt and the elevated one directly. Wine's default user is an elevated
// administrator (type 2) whose linked token is the filtered one (type 3).
TEST(LauncherSupportToken, TheFilteredTokenOfAPairIsElevatedTheFullOneIsNot) {
    ScopedHandle own = OwnToken();
    ScopedHandle linked = LinkedToken();
    ASSERT_TRUE(own);
    ASSERT_TRUE(linked) << "the token has no linked token";
    const TokenFacts facts[] = {ReadTokenFacts(own.get()), ReadTokenFacts(linked.get())};
    int filtered = 0;
    for (const TokenFacts& token : facts) {
        SCOPED_TRACE(token.elevationType);
        ASSERT_TRUE(token.elevationKnown);
        EXPECT_GE(token.systemMajor, 6u);
        if (token.elevationType == ElevationLimited) {
            ++filtered;
            EXPECT_FALSE(token.elevated);
            EXPECT_EQ(ChooseCopyStart(token), CopyStart::Elevated);
        } else {
            EXPECT_EQ(token.elevationType, ElevationFull);
            EXPECT_TRUE(token.elevated);
            EXPECT_EQ(ChooseCopyStart(token), CopyStart::Direct);
        }
    }
    EXPECT_EQ(filtered, 1);
}

std::string SidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return "";
    const std::string result = ToNarrow(text);
    LocalFree(text);
    return result;
}

// The entries of an access list: each SID text with the rights granted to it. Every entry must grant.
std::map<std::string, DWORD> GrantedRights(PACL acl) {
    std::map<std::string, DWORD> granted;
    ACL_SIZE_INFORMATION size = {};
    if (!GetAclInformation(acl, &size, sizeof(size), AclSizeInformation)) return granted;
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(acl, i, &raw)) continue;
        auto* header = static_cast<ACE_HEADER*>(raw);
        EXPECT_EQ(header->AceType, ACCESS_ALLOWED_ACE_TYPE);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        granted[SidText(&allowed->SidStart)] |= allowed->Mask;
    }
    return granted;
}

// Administrators and SYSTEM full control; the users read and run, and can neither write, delete nor
// change the list; nobody else is named.
void ExpectAdministratorsOnlyList(PACL acl) {
    const std::map<std::string, DWORD> granted = GrantedRights(acl);
    ASSERT_EQ(granted.size(), 3u);
    for (const char* sid : {kAdministratorsSid, kSystemSid}) {
        ASSERT_EQ(granted.count(sid), 1u) << sid;
        EXPECT_EQ(granted.at(sid) & FILE_ALL_ACCESS, static_cast<DWORD>(FILE_ALL_ACCESS)) << sid;
    }
    ASSERT_EQ(granted.count(kUsersSid), 1u);
    const DWORD users = granted.at(kUsersSid);
    EXPECT_EQ(users & (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE),
              static_cast<DWORD>(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE));
    const DWORD changing = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                           FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    EXPECT_EQ(users & changing, 0u) << std::hex << users;
}

bool IsProtected(PSECURITY_DESCRIPTOR descriptor) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    return GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED);
}

// The access list the copy folder is made with: Administrators and SYSTEM with full control, the users
// read and run, nothing inherited from the installation folder.
TEST(LauncherSupportCopyFolder, IsMadeForAdministratorsAndSystemOnly) {
    const ScopedLocalMemory security = CopyFolderSecurity();
    ASSERT_TRUE(security);
    EXPECT_TRUE(IsProtected(security.get())) << "the parent's entries would be inherited";
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(security.get(), &present, &acl, &defaulted));
    ASSERT_TRUE(present && acl != nullptr);
    ExpectAdministratorsOnlyList(acl);
}

bool IsProtectedOnDisk(const std::wstring& path) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &raw) != ERROR_SUCCESS)
        return false;
    const ScopedLocalMemory descriptor(raw);
    return IsProtected(raw);
}

// Whether folders made here keep the access list they are made with: a scratch folder made with a
// protected list, read back.
bool FileSystemKeepsAccessLists(const TempFolder& parent) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)",
                                                              SDDL_REVISION_1, &raw, nullptr))
        return false;
    const ScopedLocalMemory security(raw);
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), raw, FALSE};
    const std::wstring scratch = parent.PathOf(L"scratch");
    if (!CreateDirectoryW(scratch.c_str(), &attributes)) return false;
    const bool kept = IsProtectedOnDisk(scratch);
    RemoveDirectoryW(scratch.c_str());
    return kept;
}

// The same list read back from a folder made by the helper's code, where the file system keeps access
// lists. Wine 8 accepts them but keeps none (it reports one made from the Unix mode bits).
TEST(LauncherSupportCopyFolder, TheFileSystemKeepsTheList) {
    TempFolder parent;
    if (!FileSystemKeepsAccessLists(parent)) GTEST_SKIP() << "this file system keeps no access lists";
    std::wstring folder;
    ASSERT_TRUE(CreateCopyFolder(parent.Path() + L"\\", folder));
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                    nullptr, &raw),
              static_cast<DWORD>(ERROR_SUCCESS));
    const ScopedLocalMemory descriptor(raw);
    EXPECT_TRUE(IsProtected(raw)) << "the installation folder's entries are inherited";
    ExpectAdministratorsOnlyList(acl);
    EXPECT_TRUE(RemoveCopyFolder(folder));
}

// Copies that earlier updates left under the installation are removed before the new one is made, through
// handles: a link with a copy folder's name is not followed, a link inside a copy folder is removed as
// the link, and what either leads to stays whole.
TEST_F(LauncherSupportTest, RemovesTheCopiesOfEarlierUpdatesButFollowsNoLink) {
    const std::wstring earlier = installation_.PathOf(std::wstring(kCopyFolderPrefix) + L"1-2-3");
    const std::wstring link = installation_.PathOf(std::wstring(kCopyFolderPrefix) + L"0-4-0");
    const std::wstring inner = earlier + L"\\inner";
    bool linked = false;
    bool innerLinked = false;
    {
        TempFolder elsewhere;
        ASSERT_TRUE(elsewhere.WriteFile(L"IVL3EP1.exe", std::string("someone else's")));
        ASSERT_TRUE(CreateDirectoryW(earlier.c_str(), nullptr));
        ASSERT_TRUE(CopyFileW(Launcher().c_str(), (earlier + L"\\IVL3EP1.exe").c_str(), FALSE));
        ASSERT_TRUE(SetFileAttributesW((earlier + L"\\IVL3EP1.exe").c_str(), FILE_ATTRIBUTE_READONLY));
        linked = MakeFolderLink(link, elsewhere.Path());
        innerLinked = MakeFolderLink(inner, elsewhere.Path());

        const HelperRun run = RunHelper(L"\"" + Launcher() + L"\" -update -getPatch", elsewhere_.Path());
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(WaitForStarts(installation_.Path(), 2).size(), 2u);

        if (linked || innerLinked) {
            EXPECT_EQ(ReadFileBytes(elsewhere.PathOf(L"IVL3EP1.exe")), "someone else's");
        }
        if (!innerLinked) {
            EXPECT_FALSE(PathExists(earlier)) << "an earlier copy stayed";
        }
        if (innerLinked) {
            EXPECT_FALSE(PathExists(earlier + L"\\IVL3EP1.exe")) << "an earlier copy stayed";
        }
        if (innerLinked && PathExists(inner)) RemoveFolderLink(inner);
        DeleteTree(earlier);
    }
    // Wine removes a Linux link only once it leads nowhere.
    if (linked) RemoveFolderLink(link);
}

// The launcher path on the command line only names the program whose menu opens afterwards: what runs the
// update is always the registry's installed launcher, copied under the installation.
TEST_F(LauncherSupportTest, TheCopyIsTheInstalledLauncherWhateverPathIsGiven) {
    const std::wstring planted = elsewhere_.PathOf(L"IVL3EP1.exe");
    ASSERT_TRUE(CopyFileW(RightsRecorderPath().c_str(), planted.c_str(), FALSE));
    const HelperRun run = RunHelper(L"\"" + planted + L"\" -update -getPatch", elsewhere_.Path());
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    const std::vector<Start> starts = WaitForStarts(installation_.Path(), 1);
    ASSERT_EQ(starts.size(), 1u);
    const std::string copyPrefix = "\"" + ToNarrow(installation_.Path()) + "\\" + ToNarrow(kCopyFolderPrefix);
    EXPECT_TRUE(starts[0].commandLine.starts_with(copyPrefix)) << starts[0].commandLine;
    // Only the menu, with the user's own rights, comes from the given path; it runs in its own folder.
    const std::vector<Start> menu = WaitForStarts(elsewhere_.Path(), 1);
    ASSERT_EQ(menu.size(), 1u) << ReadFileBytes(installation_.PathOf(L"started.log")).value_or("no log");
    EXPECT_EQ(menu[0].commandLine, "\"" + ToNarrow(planted) + "\" -ui");
}

TEST_F(LauncherSupportTest, WrongArgumentsStartNothing) {
    const std::wstring missing = elsewhere_.PathOf(L"missing.exe");
    const std::wstring unquoted = Launcher();
    const struct {
        std::wstring arguments;
        const wchar_t* installPath;  // null: as set up
    } cases[] = {
        {L"", nullptr},
        {unquoted + L" -update -getPatch", nullptr},
        {L"\"" + missing + L"\" -update -getPatch", nullptr},
        {L"\"\" -update -getPatch", nullptr},
        {L"\"" + unquoted, nullptr},
        // The installation is only ever the registry's: without it, or with a relative one, nothing runs.
        {L"\"" + unquoted + L"\" -update -getPatch", L""},
        {L"\"" + unquoted + L"\" -update -getPatch", L"."},
        {std::wstring(kCopySideSwitch) + L" \"" + unquoted + L"\" -update -getPatch", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToNarrow(c.arguments) + " in " + (c.installPath ? ToNarrow(c.installPath) : "the installation"));
        if (c.installPath != nullptr) {
            ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", c.installPath));
        }
        const HelperRun run = RunHelper(c.arguments, installation_.Path());
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 1u);
        const std::vector<std::wstring> folders = CopyFoldersIn(installation_.Path());
        for (const std::wstring& folder : folders) DeleteTree(folder);
        EXPECT_TRUE(folders.empty());
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", installation_.Path()));
    }
    EXPECT_FALSE(PathExists(installation_.PathOf(L"started.log")));
}

}  // namespace
