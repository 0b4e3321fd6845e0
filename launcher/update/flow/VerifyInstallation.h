#pragma once
// "-verify": checks every file of the installed version against its manifest, shows the damaged and
// missing ones and, when the player agrees, repairs them from the update base (Windows). Files the
// manifest does not list (mods, saves, replays) are never looked at. While an interrupted update that
// could not be undone has its journal in the installation, says so instead and changes nothing.
#include "launcher/update/context/UpdateContext.h"

void VerifyInstallation(const UpdateContext& context);

// After an update failed: when the installed version's manifest is published, asks whether to check and
// repair the installation, and does so after the player's Yes. Says nothing when no repair can be offered,
// except that an interrupted update's journal stands in the way, which it says.
void OfferRepairAfterFailedUpdate(const UpdateContext& context);
