#pragma once
// The loop guard of the update. An update that applied in full but left the installed version as it was
// (the newest SKU definition file still names the old version) would be offered again at every check, and
// applied again, for ever. Its list is remembered by the SHA-256 of its bytes and not offered again; a
// changed list (the publisher's repair) is offered as any other. Windows.
#include <string>

// HKEY_LOCAL_MACHINE, the expansion's main key, REG_SZ: 64 lower-case hexadecimal digits.
constexpr wchar_t kRefusedUpdateListValue[] = L"RefusedUpdateList";

// Whether the list with this digest was remembered as one that leaves the version unchanged.
bool IsRefusedUpdateList(const std::string& digest);
// Remembers the list; failures are silent (the list is then offered once more).
void RefuseUpdateList(const std::string& digest);
