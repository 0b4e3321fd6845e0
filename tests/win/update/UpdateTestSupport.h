#pragma once
// What the update tests share: an installation folder of their own made current, with the test's texts
// loaded and "InstallPath" pointing at it; the built programs beside the tests; message boxes read without
// the progress window (a dialog of the same class).
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "launcher/app/LauncherApp.h"
#include "launcher/install/GameConfig.h"
#include "launcher/install/RegistryKeys.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/text/StringManager.h"
#include "launcher/update/list/PatchHash.h"
#include "launcher/update/list/PatchList.h"
#include "tests/support/BuildTree.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"

namespace update_test {

// The caption of the update windows; message boxes have other captions.
inline constexpr wchar_t kWindowCaption[] = L"Update window";
inline constexpr wchar_t kErrorCaption[] = L"Launcher error";
inline constexpr wchar_t kPatchErrorCaption[] = L"Patch error";

// The programs of the build tree that the update tests load and run.
inline std::wstring PatchLibraryPath() {
    return BuildPath(L"patchkit\\patchw32.dll");
}
inline std::wstring UpdateHelperPath() {
    return BuildPath(L"support\\LauncherSupport.dat");
}

// A recording double runs on its own: its log line is complete once it ends in a line feed.
inline std::optional<std::string> WaitForLog(const std::wstring& path) {
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (GetTickCount64() < deadline) {
        const auto log = ReadFileBytes(path);
        if (log && !log->empty() && log->back() == '\n') return log;
        Sleep(20);
    }
    return std::nullopt;
}

inline PatchEntry Entry(PatchOp op, const std::string& name, const std::string& target = "") {
    PatchEntry entry;
    entry.op = op;
    entry.name = name;
    entry.target = target;
    return entry;
}

inline PatchList ListOf(std::vector<PatchEntry> entries) {
    PatchList list;
    list.baseUrl = "unused/";
    list.entries = std::move(entries);
    return list;
}

// Every message box seen, without the update windows (dialogs of the same class whose only button is
// their own Cancel button, hidden while patches are applied).
inline std::vector<SeenMessageBox> MessageBoxes(const MessageBoxWatcher& watcher) {
    std::vector<SeenMessageBox> boxes;
    for (const SeenMessageBox& box : watcher.Seen()) {
        for (int button : box.buttons) {
            if (button == IDOK || button == IDCANCEL || button == IDYES || button == IDNO) {
                boxes.push_back(box);
                break;
            }
        }
    }
    return boxes;
}

// The texts of the boxes, in order.
inline std::vector<std::wstring> BoxTexts(const MessageBoxWatcher& watcher) {
    std::vector<std::wstring> texts;
    for (const SeenMessageBox& box : MessageBoxes(watcher)) texts.push_back(box.text);
    return texts;
}

// Each label's text names the label, so a test sees which message appeared; the formats show their
// argument in brackets.
inline std::vector<std::pair<std::string, std::wstring>> UpdateTexts() {
    return {{"Launcher:Caption", kWindowCaption},
            {"Launcher:LauncherErrorCaption", kErrorCaption},
            {"PatchGet:PatchError", kPatchErrorCaption},
            {"Launcher:RunOnceError", L"RunOnceError [%s]"},
            {"Launcher:MissingFile", L"MissingFile [%s]"},
            {"Launcher:BadLibrary", L"BadLibrary"},
            {"Launcher:CantFindVersionN_InstallPatches", L"CantFindVersion [%s]"},
            {"Launcher:InternalErrorPatchUnavailable", L"InternalErrorPatchUnavailable"},
            {"PatchGet:NoPatchesAvailable", L"NoPatchesAvailable"},
            {"FtpError:CouldNotConnect", L"CouldNotConnect"},
            {"PatchGet:UpdateOffer", L"UpdateOffer [%s, %s]"},
            {"PatchGet:UpdateOfferNoVersion", L"UpdateOffer [%s]"},
            {"PatchGet:UpdateNotes", L"Notes:"},
            {"PatchGet:NotEnoughDiskSpace", L"NotEnoughDiskSpace [%s, %s]"},
            {"PatchGet:UpdateStoppedAt", L"UpdateStoppedAt [%s]"},
            {"PatchGet:AdministratorRightsRequired", L"AdministratorRightsRequired"},
            {"Launcher:PatchDownloadFailed", L"PatchDownloadFailed"},
            {"Launcher:PatchSuccessful", L"PatchSuccessful"},
            {"Launcher:SysRestart", L"SysRestart"},
            {"Launcher:MustRestart", L"MustRestart"},
            {"PatchGet:Connecting", L"Connecting to the update server..."},
            {"PatchGet:FileCaption", L"File %d of %d"},
            {"PatchGet:BytesRead", L"%s of %s"},
            {"PatchGet:TimeRemaining", L"%u:%u"},
            {"PatchGet:RetryingIn", L"Retrying in %u"},
            {"PatchGet:Speed", L"%s/s"},
            {"PatchGet:PublisherKeyNotUsable", L"PublisherKeyNotUsable"},
            {"PatchGet:UpdateNotForThisInstallation", L"UpdateNotForThisInstallation"},
            {"PatchGet:UpdateFileNotForThisInstallation", L"UpdateFileNotForThisInstallation [%s]"},
            {"PatchGet:UpdateFileMissing", L"UpdateFileMissing [%s]"},
            {"PatchGet:OldFileDiffers", L"OldFileDiffers [%s]"},
            {"PatchGet:PatchErrorDetail", L"PatchErrorDetail [%s]"},
            {"PatchGet:UpdateLeftVersion", L"UpdateLeftVersion [%s]"},
            {"PatchGet:UpdateAlreadyTried", L"UpdateAlreadyTried [%s]"},
            {"PatchGet:CopyTargetRefused", L"CopyTargetRefused [%s]"}};
}

// The installation folder of one test: current, named by "InstallPath", with the texts loaded and the
// launcher record set to an online update. All is put back at the end.
class InstallationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        current_.emplace(folder_.Path());
        DeleteInstallationKeys();
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", folder_.Path()));
        TheGameConfig() = GameConfig();  // read again with this folder
        stringsPath_ = folder_.PathOf(L"strings.csf");
        ASSERT_TRUE(folder_.WriteFile(L"strings.csf", MakeCsf(UpdateTexts())));
        ASSERT_TRUE(TheStringManager().Load(stringsPath_));
        saved_ = TheApp();
        TheApp().applyPatch.clear();
        TheApp().patchBase.clear();
        TheApp().updateMode = false;
    }
    void TearDown() override {
        TheStringManager().Unload(stringsPath_);
        DeleteInstallationKeys();
        TheGameConfig() = GameConfig();
        TheApp().applyPatch = saved_.applyPatch;
        TheApp().patchBase = saved_.patchBase;
        TheApp().updateMode = saved_.updateMode;
    }

    // A stored patch file of the online update: "patches\%08i.dat" of the installation.
    void Store(int index, const std::vector<uint8_t>& bytes) {
        wchar_t name[32] = {};
        swprintf(name, 32, L"patches\\%08d.dat", index);
        ASSERT_TRUE(folder_.WriteFile(name, bytes));
    }
    std::wstring StoredPath(int index) const {
        wchar_t name[32] = {};
        swprintf(name, 32, L"patches\\%08d.dat", index);
        return folder_.PathOf(name);
    }
    // The list with each entry's size and hash taken from the file stored for it, as the publisher wrote
    // them; the application checks every stored file against them. Entries without a stored file stay.
    PatchList Described(PatchList list) const {
        for (size_t i = 0; i < list.Count(); ++i) {
            const auto bytes = ReadFileBytes(StoredPath(static_cast<int>(i)));
            if (!bytes) continue;
            list.entries[i].size = static_cast<int32_t>(bytes->size());
            list.entries[i].hash = PatchFileHash(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
        }
        return list;
    }

    TempFolder folder_;
    std::optional<ScopedCurrentFolder> current_;
    std::wstring stringsPath_;
    LauncherApp saved_;
};

}  // namespace update_test
