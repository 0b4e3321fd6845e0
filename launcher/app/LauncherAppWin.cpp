// The parts of the launcher record that read the installation's configuration.
#include "launcher/app/LauncherApp.h"

#include "launcher/install/GameConfig.h"

// An address given with "-patchBase" (the update hand-over passes one) overrides the configured service.
std::string LauncherApp::GetUpdateBaseUrl() const {
    if (!patchBase.empty()) return patchBase;
    return TheGameConfig().BaseURL();
}
