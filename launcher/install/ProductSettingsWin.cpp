#include "launcher/install/ProductSettings.h"

#include "launcher/install/RegistryKeys.h"
#include "launcher/install/SkuContent.h"
#include "launcher/platform/Registry.h"

namespace {

bool ReadSetting(HKEY root, const wchar_t* name, std::wstring& value) {
    return ReadRegText(root, kMainKey, name, value, kProductTextChars);
}

// The language names files and folders ("Launcher\<language>.csf", SKU files, update lists): a value that
// is not a plain name counts as no value, and the next source or the default is taken.
bool ReadLanguage(HKEY root, std::wstring& value) {
    return ReadSetting(root, L"Language", value) && IsPlainName(value);
}

}  // namespace

ProductSettings::ProductSettings() : ProductSettings(DefaultsOnly{}) {
    std::wstring value;
    if (ReadLanguage(HKEY_CURRENT_USER, value)) {
        values_["Language"] = value;
    } else if (ReadLanguage(HKEY_LOCAL_MACHINE, value)) {
        values_["Language"] = value;
        // The user gets a copy of the machine's choice, and with it the key that later writes need.
        WriteRegTextCreate(HKEY_CURRENT_USER, kMainKey, L"Language", value);
    }
    if (ReadSetting(HKEY_LOCAL_MACHINE, L"Package", value)) values_["Package"] = value;
}

void ProductSettings::SetLanguage(const std::wstring& name) {
    values_["Language"] = name;
    WriteRegText(HKEY_CURRENT_USER, kMainKey, L"Language", name);  // a failed write is not reported
}

bool ProductSettings::ReadMachineLanguage(std::wstring& language) const {
    return ReadLanguage(HKEY_LOCAL_MACHINE, language);
}

ProductSettings& TheProductSettings() {
    static ProductSettings settings;
    return settings;
}
