/*
 * Derives every name in the store from its folder and an entry index, and tells which partial
 * names a list's download keeps. The names build on each other. For index 7, StoredPath ends in
 * "00000007.dat", SignaturePath adds ".sig", ArrivingPath adds ".part", and RecordPath adds ".rec"
 * to that.
 */
#include "launcher/update/store/UpdateStore.h"

#include <cstdio>

namespace {

constexpr wchar_t kPartSuffix[] = L".part";
constexpr wchar_t kRecordSuffix[] = L".rec";

}  // namespace

std::wstring StoredFileName(size_t index) {
    char name[32] = {};
    // Index 12 gives "00000012.dat"; the ASCII digits are widened one character at a time.
    std::snprintf(name, sizeof name, "%08d.dat", static_cast<int>(index));
    return std::wstring(name, name + std::char_traits<char>::length(name));
}

bool IsKeptPartialName(const PatchList& list, const std::wstring& name) {
    for (size_t i = 0; i < list.Count(); ++i) {
        // Only entries this list downloads keep a partial file.
        if (!IsDownloaded(list.entries[i].op)) continue;
        const std::wstring part = StoredFileName(i) + kPartSuffix;
        // Both the arriving file and the record that binds it to its entry are kept.
        if (name == part || name == part + kRecordSuffix) return true;
    }
    return false;
}

UpdateStore UpdateStore::OfInstallation(const std::wstring& installation) {
    // An empty installation gives an empty store, which Usable refuses.
    return UpdateStore(installation.empty() ? std::wstring() : installation + L"\\patches");
}

std::wstring UpdateStore::StoredPath(size_t index) const {
    return folder_ + L"\\" + StoredFileName(index);
}

std::wstring UpdateStore::SignaturePath(size_t index) const {
    return StoredPath(index) + L".sig";
}

std::wstring UpdateStore::ArrivingPath(size_t index) const {
    return StoredPath(index) + kPartSuffix;
}

std::wstring UpdateStore::RecordPath(size_t index) const {
    return ArrivingPath(index) + kRecordSuffix;
}

std::wstring UpdateStore::DeferredFolder() const {
    return folder_ + L"\\deferred";
}
