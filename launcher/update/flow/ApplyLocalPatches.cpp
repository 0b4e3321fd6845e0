// The "-applyPatch" procedure: a patch list and its stored files that lie beside the launcher are applied
// to the installation without any download, once the installed version is at least the one the list was
// made for (with the publisher's key: exactly that version). Every outcome ends in one message.
#include <string>

#include "launcher/app/LauncherApp.h"
#include "launcher/app/Messages.h"
#include "launcher/app/RunStateLoop.h"
#include "launcher/install/Paths.h"
#include "launcher/install/ProductSettings.h"
#include "launcher/install/SkuContent.h"
#include "launcher/launch/SkuFiles.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/resources/TextLabels.h"
#include "launcher/text/MessageFormat.h"
#include "launcher/text/StringManager.h"
#include "launcher/update/apply/PatchApply.h"
#include "launcher/update/flow/ApplyLocalPatches.h"
#include "launcher/update/flow/UpdateContextSource.h"
#include "launcher/update/flow/UpdateMessages.h"
#include "launcher/update/flow/UpdateStates.h"
#include "launcher/update/list/PatchListReader.h"
#include "launcher/update/list/UpdatePaths.h"
#include "launcher/update/store/UpdateStore.h"
#include "launcher/update/trust/PublisherKey.h"

namespace {

constexpr wchar_t kNoVersion[] = L"0.0";

}  // namespace

void ApplyLocalPatches() {
    const std::wstring& argument = TheApp().applyPatch;
    std::wstring language;
    std::wstring required;
    if (!SplitLocalPatchName(argument, TheProductSettings().GetSku(), language, required)) {
        ShowUpdateUnavailable();
        return;
    }
    const std::wstring installed = FindHighestSkuVersion(kNoVersion, language.c_str());
    if (installed == kNoVersion) {
        ShowUpdateUnavailable();
        return;
    }
    if (SkuVersionLess(installed, required)) {
        ShowVersionTooOld(required);
        return;
    }
    PatchList list;
    // The list answers for the product, the language and the version that its name gives. With the
    // publisher's key it must answer for the installed version itself: a genuine bundle made for an older
    // version would otherwise take a newer installation back.
    // The bundle's stored files lie beside the launcher program, in its "patches".
    UpdateContext context = MakeUpdateContext();
    const std::wstring besideProgram = FullFolderPath(GetExeDirectory());
    context.product.language = ToNarrow(language);
    context.product.version = ToNarrow(context.key->Present() ? installed : required);
    context.storedFiles = UpdateStore(besideProgram + L"\\patches").Folder();
    const PatchListResult parsed = ParsePatchList(context, list, ToNarrow(besideProgram + L"\\" + argument));
    if (parsed != PatchesAvailable) {
        ShowListFailure(parsed, list.refusal, ListSource::LocalBundle);
        return;
    }
    if (ShowApplyResult(ApplyPatchesAndTell(context, list))) RestartWindows();
}
