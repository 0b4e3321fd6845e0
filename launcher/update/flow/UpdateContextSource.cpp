#include "launcher/update/flow/UpdateContextSource.h"

#include "launcher/app/LauncherApp.h"
#include "launcher/install/GameConfig.h"
#include "launcher/install/ProductSettings.h"
#include "launcher/launch/SkuFiles.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/text/StringManager.h"
#include "launcher/update/list/UpdatePaths.h"
#include "launcher/update/store/UpdateStore.h"

namespace {

// The lowest version a product can have: what is reported when no definition file names one.
constexpr wchar_t kFirstVersion[] = L"1.0";

}  // namespace

UpdateContext MakeUpdateContext() {
    UpdateContext context;
    context.installation = FullFolderPath(TheGameConfig().InstallPath());
    ProductSettings& settings = TheProductSettings();
    const std::wstring language = settings.GetLanguage();
    // Start-up made the launcher's folder current; its definition files say what the launcher runs.
    context.product = {ToNarrow(settings.GetSku()), ToNarrow(language),
                       ToNarrow(FindHighestSkuVersion(kFirstVersion, language.c_str()))};
    context.base = TheApp().GetUpdateBaseUrl();
    context.storedFiles = UpdateStore::OfInstallation(context.installation).Folder();
    context.key = std::make_shared<PublisherKey>();
    context.key->LoadInstalled(TheGameConfig().InstallPath());
    context.texts = &TheStringManager();
    return context;
}

std::string InstalledVersionIn(const UpdateContext& context) {
    const std::wstring language = ToWide(context.product.language);
    return ToNarrow(FindHighestSkuVersionIn(context.installation, kFirstVersion, language.c_str()));
}
