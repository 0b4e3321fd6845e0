#pragma once
// The one place that finds what an update run works with, from the launcher's state after start-up: the
// stages below the flow take it all from the context and look nothing up themselves (Windows).
#include <string>

#include "launcher/update/context/UpdateContext.h"

// The installation folder (GameConfig "InstallPath" as the system resolves it), the SKU and language of the
// product settings and the highest version among the launcher folder's definition files, the update base
// ("-patchBase" or the product's), the installation's store ("patches") and its publisher's key.
UpdateContext MakeUpdateContext();
// The highest version among the installation's own definition files: what an update has left installed.
std::string InstalledVersionIn(const UpdateContext& context);
