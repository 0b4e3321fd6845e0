/*
 * Picks how the launcher copy is started from the token's facts, and builds the shell request for
 * the elevated start.
 */
#include "support/CopyStart.h"

#include "support/SupportRequest.h"

CopyStart ChooseCopyStart(const TokenFacts& facts) {
    if (facts.systemMajor < 6 || !facts.elevationKnown) return CopyStart::Direct;
    // A filtered administrator token goes to the prompt whatever its elevated flag says.
    if (facts.elevationType == ElevationLimited) return CopyStart::Elevated;
    return facts.elevated ? CopyStart::Direct : CopyStart::Elevated;
}

ElevatedStart ElevatedCopySideStart(const std::wstring& installationFolder, const std::wstring& copySwitches) {
    ElevatedStart start;
    start.verb = L"runas";
    start.fileClass = L"exefile";
    start.file = installationFolder + L"LauncherSupport.dat";
    start.parameters = std::wstring(kCopySideSwitch) + L" \"" + installationFolder + L"IVL3EP1.exe\" " + copySwitches;
    start.directory = installationFolder;
    return start;
}
