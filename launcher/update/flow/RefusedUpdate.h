#pragma once
// The loop guard of the update. An update that applied in full but left the installed version as it was
// (the newest SKU definition file still names the old version) would be offered again at every check, and
// applied again, for ever. Its list is remembered by the SHA-256 of its bytes and not offered again; a
// changed list (the publisher's repair) is offered as any other. Every such list of the installed version
// is remembered, up to kMaxRefusedLists of them, so that two refused lists served in turn cannot bring the
// loop back; the record belongs to one installed version and counts for no other.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// HKEY_LOCAL_MACHINE, the expansion's main key, REG_SZ (RefusedListsText).
constexpr wchar_t kRefusedUpdateListValue[] = L"RefusedUpdateList";
// The most lists remembered; the oldest is dropped first to make room.
constexpr size_t kMaxRefusedLists = 8;

struct RefusedLists {
    std::string version;               // the installed version they were refused at
    std::vector<std::string> digests;  // 64 lower-case hexadecimal digits each, oldest first
};

// The record's text: "<version>:<digest>,<digest>,...".
std::string RefusedListsText(const RefusedLists& lists);
// The record from its text. A bare digest, as launchers wrote before the record kept more than one, is
// taken as refused at the installed version. Nothing for a text that is neither; digests that are not 64
// lower-case hexadecimal digits are left out.
std::optional<RefusedLists> ParseRefusedLists(const std::string& text, const std::string& installedVersion);
// Whether the record refuses this list at this installed version.
bool RefusesList(const RefusedLists& lists, const std::string& digest, const std::string& installedVersion);
// The record after the list was refused at the installed version: a record of another version starts
// over; a digest already there is not added twice; beyond kMaxRefusedLists the oldest are dropped.
RefusedLists WithRefusedList(std::optional<RefusedLists> lists, const std::string& digest,
                             const std::string& installedVersion);

// Windows only (RefusedUpdateWin.cpp), on the registry value above.
// Whether the list with this digest was remembered as one that leaves the installed version unchanged.
bool IsRefusedUpdateList(const std::string& digest, const std::string& installedVersion);
// Remembers the list; failures are silent (the list is then offered once more).
void RefuseUpdateList(const std::string& digest, const std::string& installedVersion);
// Forgets every remembered list: the installed version has changed.
void ClearRefusedUpdateLists();
