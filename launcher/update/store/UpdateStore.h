#pragma once
// The stored-files folder of an update ("patches" of the installation; beside the program for an offline
// list) and every name in it: for entry i of a list, "%08i.dat" (the checked file under the name the
// application uses), "%08i.dat.sig" (its signature, with the publisher's key), "%08i.dat.part" and
// "%08i.dat.part.rec" (a file still arriving and the record that binds it to its entry), and "deferred\"
// (private copies for the next system start, DeferredCopies.h). Download and application take every path
// from here, so both follow one rule, whatever folder is current.
#include <cstddef>
#include <string>

#include "launcher/update/list/PatchList.h"

class UpdateStore {
public:
    // folder: a full path without a trailing "\"; empty means there is no store and nothing is usable.
    explicit UpdateStore(std::wstring folder) : folder_(std::move(folder)) {}
    // "<installation>\patches".
    static UpdateStore OfInstallation(const std::wstring& installation);

    const std::wstring& Folder() const { return folder_; }
    std::wstring StoredPath(size_t index) const;
    std::wstring SignaturePath(size_t index) const;
    std::wstring ArrivingPath(size_t index) const;
    std::wstring RecordPath(size_t index) const;
    std::wstring DeferredFolder() const;

    // Windows only (UpdateStoreWin.cpp).
    // Whether the folder may be used: named, and no link (any reparse point) stands in its place, which
    // would lead the stored files anywhere.
    bool Usable() const;
    // Ready for a download of list: made when missing; every file in it removed but the partial files (and
    // their records) of entries this list downloads, which the download continues when they bind to their
    // entry. False when the folder is not usable or cannot be made.
    bool PrepareFor(const PatchList& list) const;
    // Removes entry index's partial file and its record.
    void DeletePartial(size_t index) const;
    // Once every entry has been applied: each downloaded entry's stored file and signature, through held
    // folders and never through a link.
    void RemoveStoredFiles(const PatchList& list) const;

private:
    std::wstring folder_;
};

// The file name of entry index's stored file, "%08i.dat". Platform-free.
std::wstring StoredFileName(size_t index);
// Whether a name in the folder is a partial file or a record of an entry that list downloads.
bool IsKeptPartialName(const PatchList& list, const std::wstring& name);
