#pragma once
// Everything an update run works with, found once by the flow before any stage starts and passed down to
// each: no stage looks up the installation, the update base or the key itself, and none depends on the
// current folder (Windows).
#include <memory>
#include <string>

#include "launcher/update/context/InstalledProduct.h"
#include "launcher/update/trust/PublisherKey.h"

class StringManager;

struct UpdateContext {
    // The installation folder as a full path without a trailing "\" (from GameConfig "InstallPath"); empty
    // when there is none, and every stage then refuses to change anything.
    std::wstring installation;
    // The product, language and version installed when the context was made.
    InstalledProduct product;
    // The update base (URL or folder) the list and the manifests are fetched from.
    std::string base;
    // Where downloaded files are stored ("<installation>\patches"; for an offline list, beside the program).
    std::wstring storedFiles;
    // The publisher's key of the installation, loaded once: without it the unsigned mode (PublisherKey.h).
    std::shared_ptr<PublisherKey> key;
    // The launcher's texts in the player's language, for the update's windows (never null in a made context).
    StringManager* texts = nullptr;
};
