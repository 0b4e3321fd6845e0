// The platform-free operations of the language list: lookups by name and by the name shown to the user.
#include "launcher/text/LanguageList.h"

#include "launcher/platform/TextConversion.h"
#include "launcher/text/StringManager.h"

namespace {

// The display label is built in a 260-byte buffer: longer labels are cut there.
constexpr size_t kMaxDisplayLabelBytes = 259;

wchar_t FoldAscii(wchar_t unit) {
    return (unit >= L'A' && unit <= L'Z') ? static_cast<wchar_t>(unit + 0x20) : unit;
}

// Letter case is ignored for A..Z only: language names are file names such as "english".
bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

void LanguageList::Add(const std::wstring& name, const std::wstring& path) {
    auto entry = std::make_unique<LanguageEntry>();
    entry->name = name;
    entry->path = path;
    entries_.push_back(std::move(entry));
}

const LanguageEntry* LanguageList::At(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return entries_[static_cast<size_t>(index)].get();
}

bool LanguageList::Contains(const std::wstring& name) const {
    for (const auto& entry : entries_) {
        if (entry->name == name) return true;
    }
    return false;
}

int LanguageList::IndexOfName(const std::wstring& name) const {
    for (int i = 0; i < Count(); ++i) {
        if (EqualIgnoringCase(entries_[static_cast<size_t>(i)]->name, name)) return i;
    }
    return 0;
}

std::wstring LanguageList::DefaultName() const {
    for (const auto& entry : entries_) {
        if (EqualIgnoringCase(entry->name, L"english")) return L"english";
    }
    return entries_.empty() ? std::wstring() : entries_.front()->name;
}

const wchar_t* LanguageList::DisplayName(int index) const {
    const LanguageEntry* entry = At(index);
    if (!entry) return L"";
    std::string label = "LanguageName:" + ToNarrow(entry->name);
    if (label.size() > kMaxDisplayLabelBytes) label.resize(kMaxDisplayLabelBytes);
    return strings_.Get(label.c_str(), true);
}

const wchar_t* LanguageList::CurrentDisplayName() const {
    for (int i = 0; i < Count(); ++i) {
        if (entries_[static_cast<size_t>(i)].get() == current_) return DisplayName(i);
    }
    return L"";
}

const LanguageEntry* LanguageList::FindByDisplayName(const std::wstring& text) const {
    for (int i = 0; i < Count(); ++i) {
        const wchar_t* shown = DisplayName(i);
        if (shown && EqualIgnoringCase(shown, text)) return At(i);
    }
    return current_;
}
