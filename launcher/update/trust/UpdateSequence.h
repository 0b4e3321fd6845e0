#pragma once
// The sequence number of the last update applied with the publisher's key, kept by the machine so that an
// older signed list (a replay of one the publisher has since replaced) is refused. Windows.
#include <cstdint>

// HKEY_LOCAL_MACHINE, the expansion's main key, REG_DWORD.
constexpr wchar_t kUpdateSequenceValue[] = L"UpdateSequence";

// 0 when no update has been applied with the key yet.
uint32_t StoredUpdateSequence();
// Keeps the higher of the stored number and this one; failures are silent (the next list is then only
// held to the older number).
void StoreUpdateSequence(uint32_t sequence);
// Today's date in UTC as YYYYMMDD, what a list's "@expires" is compared with.
uint32_t TodayUtc();
