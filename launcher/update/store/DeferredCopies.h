#pragma once
// The private copies of checked stored files that work left for the next system start uses: a "run_reboot"
// program registered to run once, a "copy" whose target was in use moved by the system at its start. They
// live in the store's "deferred" folder (UpdateStore.h) under names no later run reuses, and stay there until that
// start has used them: a copy that no registration for the next start names any more is removed when a launcher starts.
#include <cstddef>
#include <cstdint>
#include <string>

// "<time>-<index>.dat": the time the copy was made (its two halves as 16 lower-case hexadecimal digits,
// attempt added to the low half so that copies made in the same instant differ) and the entry's index as
// 8 decimal digits.
std::wstring DeferredCopyName(uint32_t timeHigh, uint32_t timeLow, size_t index);
// Whether a file name is one that DeferredCopyName makes: nothing else in the folder is ever removed.
bool IsDeferredCopyName(const std::wstring& name);

// The file a registration for the next start names: the program of a run-once command (in quotes, as the
// update writes it, or up to the first blank), or the source of a pending rename (after "\??\").
std::wstring RegisteredFile(const std::wstring& registration);
// The last part of a path, after its last "\" (the whole text without one).
std::wstring FileNameOf(const std::wstring& path);

// Windows only (DeferredCopiesWin.cpp). Removes the copies under the installation's "patches\deferred"
// that neither a run-once value (HKLM RunOnce, the view this program writes) nor a pending rename of the
// system names: the start they were made for has used them. Every folder from the installation down is
// held as itself first (HeldFolders.h), and only plain files are removed, never through a link.
void RemoveUsedDeferredCopies(const std::wstring& installation);
