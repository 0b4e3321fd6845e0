// Labels resolve through the loaded string files, newest first. Unknown labels get a visible placeholder,
// made once per label so that a window asking again gets the same pointer.
#include "launcher/text/StringManager.h"

#include <algorithm>

#include "launcher/platform/TextConversion.h"

namespace {

constexpr size_t kMaxPlaceholderChars = 255;

}  // namespace

bool StringManager::Load(const std::wstring& path) {
    auto file = std::make_unique<CsfTextFile>(path);
    if (file->EntryCount() == 0) return false;
    files_.insert(files_.begin(), file.get());
    owned_.push_back(std::move(file));
    return true;
}

bool StringManager::Unload(const std::wstring& path) {
    const auto found =
        std::find_if(files_.begin(), files_.end(), [&](const CsfTextFile* file) { return file->Path() == path; });
    if (found == files_.end()) return false;
    // Only taken out of the search order: texts already handed out stay valid.
    files_.erase(found);
    return true;
}

const wchar_t* StringManager::Get(const char* label, bool reportMissing) {
    if (files_.empty()) return kStringManagerFatalText;
    if (!label) label = "";
    for (const CsfTextFile* file : files_) {
        if (const wchar_t* text = file->GetText(label)) return text;
    }
    if (!reportMissing) return nullptr;

    std::wstring placeholder = L"MISSING: '" + ToWide(label) + L"'";
    if (placeholder.size() > kMaxPlaceholderChars) placeholder.resize(kMaxPlaceholderChars);
    const auto known = std::find(missingTexts_.begin(), missingTexts_.end(), placeholder);
    if (known != missingTexts_.end()) return known->c_str();
    missingTexts_.push_front(std::move(placeholder));
    return missingTexts_.front().c_str();
}

StringManager& TheStringManager() {
    static StringManager strings;
    return strings;
}
