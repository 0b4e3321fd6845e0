#include "support/InstalledFolder.h"

#include <windows.h>

#include "launcher/install/RegistryKeys.h"
#include "launcher/platform/Registry.h"
#include "launcher/update/trust/KeyPresence.h"
#include "launcher/update/trust/PublisherKey.h"
#include "launcher/update/trust/UpdateSequence.h"

std::wstring RegisteredInstallPath() {
    return MainKeyText(L"InstallPath");
}

std::wstring MainKeyText(const wchar_t* name, bool currentUser) {
    // The launcher's own reader, held to text values: this side runs elevated.
    RegKey key;
    if (!OpenRegKeyForRead(currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, kMainKey, key)) return {};
    return ReadRegTextAnyLength(key.get(), name, RegTextRule::PlainTextOnly).value_or(std::wstring());
}

namespace {

// A REG_DWORD of the product's key under HKEY_LOCAL_MACHINE that is there and not 0.
bool MachineNumberSet(const wchar_t* name) {
    DWORD value = 0;
    DWORD bytes = sizeof(value);
    return RegGetValueW(HKEY_LOCAL_MACHINE, kMainKey, name, RRF_RT_REG_DWORD, nullptr, &value, &bytes) ==
               ERROR_SUCCESS &&
           value != 0;
}

}  // namespace

bool InstallationIsSigned(const std::wstring& folder) {
    KeyLookup lookup;
    lookup.installationKnown = !folder.empty();
    const DWORD attributes = lookup.installationKnown ? GetFileAttributesW(folder.c_str()) : INVALID_FILE_ATTRIBUTES;
    lookup.installationExists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    // What the launcher stores once it has applied a signed update says the same as the installer's value.
    lookup.signaturesRequired = MachineNumberSet(kRequiresSignaturesValue) || MachineNumberSet(kUpdateSequenceValue);
    if (lookup.installationExists) {
        const std::wstring key = folder + kPublisherKeyFile;
        HANDLE file = CreateFileW(key.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        lookup.openError = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    return KeyCountsAsPresent(lookup);
}
