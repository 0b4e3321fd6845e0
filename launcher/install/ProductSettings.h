#pragma once
// The language, SKU and package that the launcher works with. Built from the registry when constructed;
// the language is written back to the user's main key when it changes (Windows).
#include <map>
#include <string>

class ProductSettings {
public:
    ProductSettings();  // reads "Language" (user, else machine, copied to the user) and "Package"
    // The built-in values only, without the registry (ProductSettings.cpp builds on every platform).
    struct DefaultsOnly {};
    explicit ProductSettings(DefaultsOnly);

    std::wstring GetLanguage() const { return Get("Language"); }
    std::wstring GetSku() const { return Get("SKU"); }
    std::wstring GetPackage() const { return Get("Package"); }
    void SetLanguage(const std::wstring& name);  // also the user's "Language" value (existing key only)

    // The machine's "Language" value; false when there is none.
    bool ReadMachineLanguage(std::wstring& language) const;

private:
    std::wstring Get(const char* key) const;
    std::map<std::string, std::wstring> values_;
};

ProductSettings& TheProductSettings();
