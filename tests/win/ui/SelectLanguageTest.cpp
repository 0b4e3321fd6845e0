// The language dialog created in-process from the program's dialog 116, over real string files of two
// languages, the process's language list and the user's registry value of the test prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launcher/install/RegistryKeys.h"
#include "launcher/text/LanguageList.h"
#include "launcher/text/StringManager.h"
#include "launcher/ui/SelectLanguage.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"
#include "tests/win/ui/ModalDialogScript.h"

namespace {

// Names of our own, so that languages other tests of this program add never clash with these.
constexpr wchar_t kEnglish[] = L"dlgtest_english";
constexpr wchar_t kGerman[] = L"dlgtest_german";
constexpr wchar_t kGermanCopy[] = L"dlgtest_german_copy";  // a second language named like german

// The English string table gives each of the three languages its own display name. "GERMAN"
// differs from "German" only in case, so a case-insensitive comparison takes the two for one name.
// The greeting key appears in both tables with different text.
std::vector<uint8_t> EnglishCsf() {
    return MakeCsf({{"LanguageName:dlgtest_english", L"English"},
                    {"LanguageName:dlgtest_german", L"German"},
                    {"LanguageName:dlgtest_german_copy", L"GERMAN"},
                    {"LAUNCHER:SELECTLANGUAGETEXT", L"Choose a language:"},
                    {"LAUNCHER:SelectLanguage", L"Language"},
                    {"Launcher:OK", L"Accept"},
                    {"Launcher:Cancel", L"Back"},
                    {"DlgTest:Greeting", L"Hello"}});
}

// It has the same keys as the English table. kGerman and kGermanCopy both read this one file, so
// with german current their names are "Deutsch" and "DEUTSCH", and these sort before "Englisch".
std::vector<uint8_t> GermanCsf() {
    return MakeCsf({{"LanguageName:dlgtest_english", L"Englisch"},
                    {"LanguageName:dlgtest_german", L"Deutsch"},
                    {"LanguageName:dlgtest_german_copy", L"DEUTSCH"},
                    {"LAUNCHER:SELECTLANGUAGETEXT", L"Sprache w\u00e4hlen:"},
                    {"LAUNCHER:SelectLanguage", L"Sprache"},
                    {"Launcher:OK", L"Annehmen"},
                    {"Launcher:Cancel", L"Zur\u00fcck"},
                    {"DlgTest:Greeting", L"Hallo"}});
}

// Linear search by internal name, giving nullptr when the name was never added. Setup uses it to
// avoid adding a language twice. The tests use it to get the entry pointer that the combo stores
// as each item's data.
const LanguageEntry* Language(const wchar_t* name) {
    LanguageList& languages = TheLanguageList();
    for (int i = 0; i < languages.Count(); ++i)
        if (languages.At(i)->name == name) return languages.At(i);
    return nullptr;
}

// The greeting text differs between the two files, so its value shows which language's table the
// string manager is answering from.
std::wstring Greeting() {
    return TheStringManager().Get("DlgTest:Greeting");
}

class SelectLanguageTest : public CleanRegistryTest {
protected:
    // Both suites of this file share the languages: their files stay until the program ends, because the
    // process's language list keeps their paths.
    static void SetUpTestSuite() {
        // These statics are built once, so the second suite's call of this setup
        // (SelectLanguageCancel inherits it) neither writes the files again nor creates a second
        // folder.
        static TempFolder files;
        static bool written = files.WriteFile(L"launcher\\dlgtest_english.csf", EnglishCsf()) &&
                              files.WriteFile(L"launcher\\dlgtest_german.csf", GermanCsf());
        ASSERT_TRUE(written);
        LanguageList& languages = TheLanguageList();
        // The first suite's teardown puts this language back, so the second suite records the same
        // entry here.
        before_ = languages.Current();
        // Each guard keeps a repeated setup from adding the same language twice.
        if (!Language(kEnglish)) languages.Add(kEnglish, files.PathOf(L"launcher\\dlgtest_english.csf"));
        if (!Language(kGerman)) languages.Add(kGerman, files.PathOf(L"launcher\\dlgtest_german.csf"));
        // This adds a second entry on the german file, whose display name matches german's when
        // case is ignored.
        if (!Language(kGermanCopy)) languages.Add(kGermanCopy, files.PathOf(L"launcher\\dlgtest_german.csf"));
    }
    static void TearDownTestSuite() {
        if (before_) TheLanguageList().Select(before_);  // the rest of the program keeps its language
    }

    // Makes the language current, then marks the user's stored value so that any later write shows.
    void Choose(const wchar_t* name) {
        TheLanguageList().Select(Language(name));
        // The sentinel is written after selecting, so a later read that still gives kUntouched
        // proves the dialog wrote nothing.
        ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", kUntouched));
    }

    static constexpr wchar_t kUntouched[] = L"untouched";

    // The display names the dialog must offer: every installed language's, in any order.
    static std::vector<std::wstring> ExpectedNames() {
        std::vector<std::wstring> names;
        for (int i = 0; i < TheLanguageList().Count(); ++i) names.push_back(TheLanguageList().DisplayName(i));
        // Sorted so that it can be compared with a sorted copy of the combo's items, whatever
        // order the dialog shows them in.
        std::sort(names.begin(), names.end());
        return names;
    }

    static int CompareIgnoringCase(const std::wstring& a, const std::wstring& b) {
        // Gives CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, or 0 if the call fails, comparing
        // in the user's locale without regard to case.
        return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1);
    }

    // Stays null if setup never read a current language; teardown then restores nothing.
    static const LanguageEntry* before_;
};

const LanguageEntry* SelectLanguageTest::before_ = nullptr;

TEST_F(SelectLanguageTest, ListsTheDisplayNamesSortedWithTheCurrentSelected) {
    Choose(kGerman);
    SelectLanguage dialog;
    // A modeless window lets the test read the controls directly, without running a modal loop.
    HWND window = dialog.CreateModeless(GetModuleHandleW(nullptr), kSelectLanguageDialogId, nullptr);
    ASSERT_NE(window, nullptr);
    HWND combo = GetDlgItem(window, kSelectLanguageComboId);
    const std::vector<std::wstring> items = ComboItems(combo);
    std::vector<std::wstring> offered = items;
    // The sorted copy checks which names are offered; items keeps the dialog's own order for the
    // order checks below.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, ExpectedNames());
    // Neighbours may compare equal, as "Deutsch" and "DEUTSCH" do when case is ignored, but never
    // descending.
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_NE(CompareIgnoringCase(items[i - 1], items[i]), CSTR_GREATER_THAN) << items[i - 1] << " " << items[i];
    // German names are listed in the current language: "Deutsch" before "Englisch", the reverse of the
    // order in which the languages were added.
    const auto deutsch = std::find(items.begin(), items.end(), L"Deutsch");
    const auto englisch = std::find(items.begin(), items.end(), L"Englisch");
    ASSERT_NE(deutsch, items.end());
    ASSERT_NE(englisch, items.end());
    EXPECT_LT(deutsch, englisch);
    // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected, hence the check before indexing
    // items.
    const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    ASSERT_GE(selected, 0);
    // Case is ignored because the selected item may be either "Deutsch" or "DEUTSCH".
    EXPECT_EQ(CompareIgnoringCase(items[selected], L"Deutsch"), CSTR_EQUAL) << items[selected];
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, selected, 0), reinterpret_cast<LRESULT>(Language(kGerman)));
    // The iterator difference is the item's index in the combo.
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, englisch - items.begin(), 0),
              reinterpret_cast<LRESULT>(Language(kEnglish)));
}

// kGerman is added before kGermanCopy, so both same-named items must carry kGerman's entry and
// never the copy's.
TEST_F(SelectLanguageTest, EqualDisplayNamesStandForTheFirstLanguageWithThatName) {
    Choose(kGerman);
    SelectLanguage dialog;
    HWND window = dialog.CreateModeless(GetModuleHandleW(nullptr), kSelectLanguageDialogId, nullptr);
    ASSERT_NE(window, nullptr);
    HWND combo = GetDlgItem(window, kSelectLanguageComboId);
    const std::vector<std::wstring> items = ComboItems(combo);
    int named = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // The invariant locale makes the match independent of the user's locale settings.
        if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, items[i].c_str(), -1, L"deutsch", -1) != CSTR_EQUAL)
            continue;
        ++named;
        EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, i, 0), reinterpret_cast<LRESULT>(Language(kGerman))) << i;
    }
    // Exactly "Deutsch" and "DEUTSCH" match; "Englisch" does not.
    EXPECT_EQ(named, 2);
    const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, selected, 0), reinterpret_cast<LRESULT>(Language(kGerman)));
}

TEST_F(SelectLanguageTest, TextsComeFromTheCurrentLanguage) {
    Choose(kGerman);
    SelectLanguage dialog;
    HWND window = dialog.CreateModeless(GetModuleHandleW(nullptr), kSelectLanguageDialogId, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowText(window), L"Sprache");
    EXPECT_EQ(WindowText(GetDlgItem(window, kSelectLanguagePromptId)), L"Sprache w\u00e4hlen:");
    EXPECT_EQ(WindowText(GetDlgItem(window, IDOK)), L"Annehmen");
    EXPECT_EQ(WindowText(GetDlgItem(window, IDCANCEL)), L"Zur\u00fcck");
}

TEST_F(SelectLanguageTest, OkMakesTheChosenLanguageCurrentAndStoresIt) {
    Choose(kEnglish);
    // Proves the starting language before the dialog runs, so that the later "Hallo" can only come
    // from the OK.
    ASSERT_EQ(Greeting(), L"Hello");
    SelectLanguage dialog;
    // The script receives the dialog's window while Run is blocked in its modal loop.
    ModalDialogScript script([](HWND window) {
        HWND combo = GetDlgItem(window, kSelectLanguageComboId);
        const LRESULT german =
            SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"German"));
        SendMessageW(combo, CB_SETCURSEL, german, 0);
        // Posted rather than sent, so the modal loop handles the click after the script returns.
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
    });
    EXPECT_EQ(dialog.Run(nullptr), IDOK);
    // This stops the test if the script never saw the dialog, since the checks below would then
    // mean nothing.
    ASSERT_TRUE(script.Found());
    EXPECT_TRUE(script.ClosedByScript());
    ASSERT_NE(TheLanguageList().Current(), nullptr);
    EXPECT_EQ(TheLanguageList().Current()->name, kGerman);
    EXPECT_TRUE(TheLanguageList().LanguageChanged());
    EXPECT_EQ(Greeting(), L"Hallo");  // the string manager answers in german now
    // The internal name is stored, not the display name.
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), std::wstring(kGerman));
}

TEST_F(SelectLanguageTest, OkOnTheCurrentLanguageWritesNothing) {
    // The dialog starts with the current language selected, so OK alone changes nothing.
    Choose(kGerman);
    SelectLanguage dialog;
    ModalDialogScript script([](HWND window) {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
    });
    EXPECT_EQ(dialog.Run(nullptr), IDOK);
    EXPECT_TRUE(script.ClosedByScript());
    EXPECT_EQ(TheLanguageList().Current()->name, kGerman);
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), std::wstring(kUntouched))
        << "choosing the current language stores nothing";
}

// name becomes the test's suffix; close dismisses the dialog one way.
struct CancelCase {
    const char* name;
    void (*close)(HWND dialog);
};

class SelectLanguageCancel : public SelectLanguageTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(SelectLanguageCancel, ChangesNothing) {
    Choose(kEnglish);
    SelectLanguage dialog;
    const CancelCase& c = GetParam();
    // Capturing c by reference is fine, because the parameter outlives Run.
    ModalDialogScript script([&c](HWND window) {
        HWND combo = GetDlgItem(window, kSelectLanguageComboId);
        const LRESULT german =
            SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"German"));
        SendMessageW(combo, CB_SETCURSEL, german, 0);
        // German is selected first, so a cancel that applied the selection would show in the
        // checks below.
        c.close(window);
    });
    // All three ways must end with IDCANCEL.
    EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
    EXPECT_TRUE(script.ClosedByScript());
    EXPECT_EQ(TheLanguageList().Current()->name, kEnglish);
    EXPECT_EQ(Greeting(), L"Hello");
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), std::wstring(kUntouched));
}

// The generator names each instance after its case, e.g. ChangesNothing/CancelButton.
INSTANTIATE_TEST_SUITE_P(
    Ways, SelectLanguageCancel,
    ::testing::Values(CancelCase{"CancelButton",
                                 [](HWND w) {
                                     PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                                  reinterpret_cast<LPARAM>(GetDlgItem(w, IDCANCEL)));
                                 }},
                      // The modal loop's dialog-message handling turns Escape into the cancel command.
                      CancelCase{"EscapeKey",
                                 [](HWND w) { PostMessageW(GetDlgItem(w, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); }},
                      CancelCase{"CloseBox", [](HWND w) { PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
