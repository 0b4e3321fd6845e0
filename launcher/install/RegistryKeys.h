#pragma once
// The installer's registry keys (below HKEY_LOCAL_MACHINE, and HKEY_CURRENT_USER where said).

inline constexpr wchar_t kMainKey[] = L"SOFTWARE\\Brightmoor\\Brightmoor\\Ironvale 3 Emberfall";
inline constexpr char kMainKey8[] = "SOFTWARE\\Brightmoor\\Brightmoor\\Ironvale 3 Emberfall";
inline constexpr wchar_t kSecondKey[] = L"SOFTWARE\\Brightmoor\\Ironvale 3 Emberfall";
inline constexpr wchar_t kBaseGameKey[] = L"SOFTWARE\\Brightmoor\\Brightmoor\\Ironvale 3";
