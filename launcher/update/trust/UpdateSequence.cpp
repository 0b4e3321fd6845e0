/*
 * Keeps the highest signed update sequence under the product's machine-wide key, and gives today's
 * UTC date as one comparable number.
 */
#include "launcher/update/trust/UpdateSequence.h"

#include <windows.h>

#include "launcher/install/RegistryKeys.h"
#include "launcher/platform/Registry.h"

uint32_t StoredUpdateSequence() {
    RegKey key;
    uint32_t sequence = 0;
    // A missing key or value reads as 0, the same as no signed update yet.
    if (!OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key) ||
        !ReadRegNumber(key.get(), kUpdateSequenceValue, sequence))
        return 0;
    return sequence;
}

void StoreUpdateSequence(uint32_t sequence) {
    // An equal or lower number returns here, so the stored value never goes down.
    if (sequence <= StoredUpdateSequence()) return;
    RegKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMainKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        key.receive(), nullptr) != ERROR_SUCCESS)
        return;
    const DWORD value = sequence;
    RegSetValueExW(key.get(), kUpdateSequenceValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

uint32_t TodayUtc() {
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    // Month and day each stay under 100, so the digits never overlap and later days always compare
    // higher.
    return now.wYear * 10000u + now.wMonth * 100u + now.wDay;
}
