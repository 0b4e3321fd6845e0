/*
 * Only the built-in language, SKU and package go into the map; Get returns empty text for a
 * missing key.
 */
#include "launcher/install/ProductSettings.h"

ProductSettings::ProductSettings(DefaultsOnly) {
    values_["Language"] = L"english";
    values_["SKU"] = L"IVL3EP1";
    values_["Package"] = L"{3F8A2D61-7C4E-4B95-A0D3-59E6C1B8F247}";
}

std::wstring ProductSettings::Get(const char* key) const {
    auto found = values_.find(key);
    return found != values_.end() ? found->second : std::wstring();
}
