// ProductSettings built from real keys of the test prefix.
#include <gtest/gtest.h>

#include "launcher/install/ProductSettings.h"
#include "launcher/install/RegistryKeys.h"
#include "tests/support/TestRegistry.h"

namespace {

// The tests here assume that no installation keys exist when each one starts, so that the defaults
// and the copies can be seen.
class ProductSettingsTest : public CleanRegistryTest {};

// The package that ProductSettings reports when the machine key holds no Package value. It is
// compared as text.
constexpr wchar_t kDefaultPackage[] = L"{3F8A2D61-7C4E-4B95-A0D3-59E6C1B8F247}";

TEST_F(ProductSettingsTest, DefaultsWithoutKeys) {
    ProductSettings settings;
    EXPECT_EQ(settings.GetLanguage(), L"english");
    EXPECT_EQ(settings.GetSku(), L"IVL3EP1");
    EXPECT_EQ(settings.GetPackage(), kDefaultPackage);
    // Reading the defaults does not create the user key.
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kMainKey));
}

TEST_F(ProductSettingsTest, UsersLanguageWinsAndNothingIsWritten) {
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"german"));
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", L"french"));
    ProductSettings settings;
    EXPECT_EQ(settings.GetLanguage(), L"german");
    // The user's value stays as it is and is not overwritten with the machine's french.
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), L"german");
}

TEST_F(ProductSettingsTest, MachinesLanguageIsCopiedToTheUser) {
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", L"french"));
    ProductSettings settings;
    EXPECT_EQ(settings.GetLanguage(), L"french");
    // The copy creates the user key, which SetLanguage never does.
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kMainKey));
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), L"french");
}

// A value that does not fit the 256-character buffer counts as absent.
TEST_F(ProductSettingsTest, OverlongUserLanguageCountsAsAbsent) {
    // 256 characters plus the terminator need 257 slots, one more than the buffer has. 255 plus
    // the terminator fill it exactly.
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", std::wstring(256, L'x')));
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", std::wstring(255, L'y')));
    ProductSettings settings;
    EXPECT_EQ(settings.GetLanguage(), std::wstring(255, L'y'));
    // The machine's value both wins and is copied over the user's overlong one.
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), std::wstring(255, L'y'));
}

// The language names files ("Launcher\\<language>.csf", SKU files, update lists): a value that is no plain
// name counts as absent, wherever it is stored.
TEST_F(ProductSettingsTest, ALanguageThatIsNoPlainNameCountsAsAbsent) {
    // The forms are path separators, a drive prefix, a wildcard, a reserved device name, a stream
    // suffix, a parent reference and a leading blank.
    const wchar_t* forms[] = {L"..\\..\\Users\\Public\\x", L"a/b", L"C:x", L"eng*", L"NUL", L"english:s", L"..", L" english"};
    for (const wchar_t* form : forms) {
        // Each form starts without the keys, so that the user copy from the previous round does
        // not carry over.
        DeleteInstallationKeys();
        ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", form));
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", L"french"));
        EXPECT_EQ(ProductSettings().GetLanguage(), L"french") << form;
        ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", form));  // the copy above is undone
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Language", form));
        // With neither root holding a usable name, the built-in default is used.
        EXPECT_EQ(ProductSettings().GetLanguage(), L"english") << form;
        std::wstring machine;
        // The machine-only reader applies the same rule.
        EXPECT_FALSE(ProductSettings().ReadMachineLanguage(machine)) << form;
    }
}

TEST_F(ProductSettingsTest, PackageComesFromTheMachineOnly) {
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Package", L"{user}"));
    {
        ProductSettings settings;
        // The inner block ends the first object, so that a fresh one reads the machine values
        // written below.
        EXPECT_EQ(settings.GetPackage(), kDefaultPackage);
    }
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"Package", L"{11111111-2222-3333-4444-555555555555}"));
    ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"SKU", L"OTHER"));
    ProductSettings settings;
    EXPECT_EQ(settings.GetPackage(), L"{11111111-2222-3333-4444-555555555555}");
    // SKU is not taken from the machine key: it stays at the default even when a value is stored.
    EXPECT_EQ(settings.GetSku(), L"IVL3EP1");
}

TEST_F(ProductSettingsTest, SetLanguageWritesOnlyAnExistingUserKey) {
    ProductSettings settings;
    settings.SetLanguage(L"polish");
    // The new language is kept in the object even when it cannot be written.
    EXPECT_EQ(settings.GetLanguage(), L"polish");
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kMainKey));

    // Only once the user key exists does SetLanguage store the value.
    ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kMainKey, L"Language", L"english"));
    settings.SetLanguage(L"german");
    EXPECT_EQ(settings.GetLanguage(), L"german");
    EXPECT_EQ(GetRegText(HKEY_CURRENT_USER, kMainKey, L"Language"), L"german");
}

}  // namespace
