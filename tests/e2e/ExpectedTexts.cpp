// Expected texts read with the launcher's own CSF reader and formatter.
#include "tests/e2e/ExpectedTexts.h"

#include "launcher/files/FileSystem.h"
#include "launcher/text/CsfTextFile.h"
#include "launcher/text/MessageFormat.h"
#include "tests/support/BuildTree.h"
#include "tests/support/FileTree.h"

std::wstring StringTablePath(const std::wstring& language) {
    return BuildPath(L"strings\\" + language + L".csf");
}

std::wstring TableText(const std::wstring& language, const char* label) {
    // The table is opened anew on each call, so a scenario sees the compiled file as it stands at
    // that moment.
    FileSystem looseFilesOnly;
    CsfTextFile table(StringTablePath(language), looseFilesOnly);
    const wchar_t* text = table.GetText(label);
    // GetText gives null for a missing label, which becomes an empty text here, so a scenario
    // compares against empty instead of failing on null.
    return text != nullptr ? text : L"";
}

std::wstring NoBaseGameText(const std::wstring& language) {
    const std::wstring format = TableText(language, "Launcher:NoBaseGame");
    return FormatText(format.c_str(), {}, 512);
}

std::wstring MissingVersionText(const std::wstring& language, const std::wstring& version) {
    const std::wstring format = TableText(language, "Launcher:CantFindVersionN_InstallPatches");
    // No length is passed here, so FormatText's default limit applies; the version fills the
    // format's single argument.
    return FormatText(format.c_str(), {version});
}

std::wstring TableTextAbout(const std::wstring& language, const char* label, const std::wstring& subject) {
    const std::wstring format = TableText(language, label);
    return FormatText(format.c_str(), {subject});
}
