#include "launcher/text/ProductSettings.h"

#include "launcher/config/Registry.h"
#include "launcher/config/RegistryKeys.h"

namespace {

bool ReadSetting(HKEY root, const wchar_t* name, std::wstring& value) {
    return ReadRegText(root, kMainKey, name, value, kProductTextChars);
}

}  // namespace

ProductSettings::ProductSettings() : ProductSettings(DefaultsOnly{}) {
    std::wstring value;
    if (ReadSetting(HKEY_CURRENT_USER, L"Language", value)) {
        values_["Language"] = value;
    } else if (ReadSetting(HKEY_LOCAL_MACHINE, L"Language", value)) {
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
    return ReadSetting(HKEY_LOCAL_MACHINE, L"Language", language);
}

ProductSettings& TheProductSettings() {
    static ProductSettings settings;
    return settings;
}
