/*
 * Keeps the refused-list record in one text value under the main key in HKEY_LOCAL_MACHINE. The
 * text is read back through ParseRefusedLists, and the record that WithRefusedList returns is
 * written.
 */
#include "launcher/update/flow/RefusedUpdate.h"

#include <windows.h>

#include "launcher/install/RegistryKeys.h"
#include "launcher/platform/Registry.h"
#include "launcher/platform/TextConversion.h"

namespace {

// Gives nothing when the key or value cannot be read, or when the text parses as neither form, so
// a damaged record counts as none.
std::optional<RefusedLists> StoredRecord(const std::string& installedVersion) {
    RegKey key;
    if (!OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key)) return std::nullopt;
    const std::optional<std::wstring> stored = ReadRegTextAnyLength(key.get(), kRefusedUpdateListValue);
    if (!stored) return std::nullopt;
    return ParseRefusedLists(ToNarrow(*stored), installedVersion);
}

}  // namespace

bool IsRefusedUpdateList(const std::string& digest, const std::string& installedVersion) {
    const std::optional<RefusedLists> lists = StoredRecord(installedVersion);
    return lists && RefusesList(*lists, digest, installedVersion);
}

void RefuseUpdateList(const std::string& digest, const std::string& installedVersion) {
    if (digest.empty()) return;
    const RefusedLists lists = WithRefusedList(StoredRecord(installedVersion), digest, installedVersion);
    WriteRegTextCreate(HKEY_LOCAL_MACHINE, kMainKey, kRefusedUpdateListValue, ToWide(RefusedListsText(lists)));
}

void ClearRefusedUpdateLists() {
    RegKey key;
    // The key is opened for setting values only. A key that does not open leaves nothing to
    // delete.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMainKey, 0, KEY_SET_VALUE, key.receive()) == ERROR_SUCCESS)
        RegDeleteValueW(key.get(), kRefusedUpdateListValue);
}
