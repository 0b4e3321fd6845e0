#include "launcher/update/store/DeferredCopies.h"

#include <windows.h>

#include <vector>

#include "launcher/platform/FolderListing.h"
#include "launcher/platform/Registry.h"
#include "launcher/update/store/UpdateStore.h"
#include "patchkit/HeldFolders.h"

namespace {

constexpr wchar_t kRunOnceKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr wchar_t kSessionManagerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
// The system keeps the moves for its next start here; the second value is used once the first is full.
constexpr const wchar_t* kPendingRenameValues[] = {L"PendingFileRenameOperations", L"PendingFileRenameOperations2"};

// The texts of a REG_SZ value, or of each part of a REG_MULTI_SZ one.
std::vector<std::wstring> TextsOfValue(const std::vector<wchar_t>& data) {
    std::vector<std::wstring> texts;
    std::wstring text;
    for (const wchar_t unit : data) {
        if (unit != L'\0') {
            text += unit;
        } else if (!text.empty()) {
            texts.push_back(text);
            text.clear();
        }
    }
    if (!text.empty()) texts.push_back(text);
    return texts;
}

std::vector<wchar_t> ValueData(HKEY key, const wchar_t* name) {
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return {};
    std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return {};
    return data;
}

// The names of the files that a run-once value or a pending rename still names. Windows deletes a
// machine run-once value before it runs its command (one marked "!" after), and the session manager
// carries out the pending renames early in the system start and then clears the value: a copy that
// neither names any more has been used, or will never be. Every text of a pending
// rename is taken, destinations too: a name counted once too often only keeps a copy until a later start.
std::vector<std::wstring> NamesStillRegistered() {
    std::vector<std::wstring> names;
    const auto take = [&names](const std::vector<wchar_t>& data) {
        for (const std::wstring& text : TextsOfValue(data)) names.push_back(FileNameOf(RegisteredFile(text)));
    };
    RegKey runOnce;
    if (OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kRunOnceKey, runOnce)) {
        for (DWORD index = 0;; ++index) {
            wchar_t name[256] = {};
            DWORD nameChars = 256;
            const LONG status =
                RegEnumValueW(runOnce.get(), index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_NO_MORE_ITEMS) break;
            if (status == ERROR_SUCCESS) take(ValueData(runOnce.get(), name));
        }
    }
    RegKey sessionManager;
    if (OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kSessionManagerKey, sessionManager)) {
        for (const wchar_t* value : kPendingRenameValues) take(ValueData(sessionManager.get(), value));
    }
    return names;
}

bool Contains(const std::vector<std::wstring>& names, const std::wstring& name) {
    for (const std::wstring& other : names)
        if (_wcsicmp(other.c_str(), name.c_str()) == 0) return true;
    return false;
}

}  // namespace

void RemoveUsedDeferredCopies(const std::wstring& installation) {
    if (installation.empty()) return;
    const std::wstring folder = UpdateStore::OfInstallation(installation).DeferredFolder();
    // Held from the installation down before anything is listed or removed: no folder on the way can be
    // swapped for a link meanwhile. A folder that is missing holds nothing to remove.
    HeldFolders held;
    if (!held.HoldRoot(installation) || !held.HoldFoldersOf(folder + L"\\x") || IsLinkAt(folder)) return;
    // Read when the listing finds a copy, and only once.
    bool registrationsRead = false;
    std::vector<std::wstring> registered;
    WIN32_FIND_DATAW data = {};
    FolderListing listing(folder + L"\\*", data);
    if (!listing.IsOpen()) return;
    do {
        const std::wstring name = data.cFileName;
        if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            !IsDeferredCopyName(name))
            continue;
        if (!registrationsRead) {
            registered = NamesStillRegistered();
            registrationsRead = true;
        }
        // A program still running from its copy cannot be removed now; a later start does it.
        if (!Contains(registered, name)) ClearScratchName(folder + L"\\" + name);
    } while (listing.Next(data));
}
