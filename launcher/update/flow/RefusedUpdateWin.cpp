#include "launcher/update/flow/RefusedUpdate.h"

#include <windows.h>

#include <optional>

#include "launcher/config/Registry.h"
#include "launcher/config/RegistryKeys.h"
#include "launcher/config/TextConversion.h"

bool IsRefusedUpdateList(const std::string& digest) {
    if (digest.empty()) return false;
    RegKey key;
    if (!OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key)) return false;
    const std::optional<std::wstring> stored = ReadRegTextAnyLength(key.get(), kRefusedUpdateListValue);
    return stored && *stored == ToWide(digest);
}

void RefuseUpdateList(const std::string& digest) {
    if (digest.empty()) return;
    WriteRegTextCreate(HKEY_LOCAL_MACHINE, kMainKey, kRefusedUpdateListValue, ToWide(digest));
}
