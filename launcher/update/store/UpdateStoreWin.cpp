// The stored-files folder on disk (Windows).
#include <windows.h>

#include "launcher/platform/FolderListing.h"
#include "launcher/update/list/UpdatePaths.h"
#include "launcher/update/store/UpdateStore.h"
#include "patchkit/HeldFolders.h"

bool UpdateStore::Usable() const {
    // IsReparsePoint rejects any reparse point standing where the folder should be.
    return !folder_.empty() && !IsReparsePoint(folder_);
}

bool UpdateStore::PrepareFor(const PatchList& list) const {
    if (!Usable()) return false;
    WIN32_FIND_DATAW data = {};
    {
        // When the folder is missing the listing does not open, nothing is deleted, and it is
        // created below.
        FolderListing listing(folder_ + L"\\*.*", data);
        if (listing.IsOpen()) {
            do {
                // Only plain files go; the folder of deferred copies stays (DeferredCopies.h).
                if (data.cFileName[0] != L'.' && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    !IsKeptPartialName(list, data.cFileName))
                    DeleteFileW((folder_ + L"\\" + data.cFileName).c_str());
            } while (listing.Next(data));
        }
    }
    // A folder that already exists counts as ready.
    return CreateDirectoryW(folder_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

void UpdateStore::DeletePartial(size_t index) const {
    // The partial file and its record go together, so no record is left without its file.
    DeleteFileW(ArrivingPath(index).c_str());
    DeleteFileW(RecordPath(index).c_str());
}

void UpdateStore::RemoveStoredFiles(const PatchList& list) const {
    HeldFolders held;
    // The root held is the folder's parent. The dummy child "x" makes HoldFoldersOf hold the store
    // folder itself.
    if (folder_.empty() || !held.HoldRoot(folder_.substr(0, folder_.find_last_of(L'\\'))) ||
        !held.HoldFoldersOf(folder_ + L"\\x") || IsLinkAt(folder_))
        return;
    for (size_t i = 0; i < list.Count(); ++i) {
        if (!IsDownloaded(list.entries[i].op)) continue;
        // Only entries this list downloads have stored files; each one's data and signature names
        // are cleared through the held folders.
        ClearScratchName(StoredPath(i));
        ClearScratchName(SignaturePath(i));
    }
}
