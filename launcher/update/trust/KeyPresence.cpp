/*
 * Each check returns present first; only a plain file-not-found inside an existing folder yields
 * absent.
 */
#include "launcher/update/trust/KeyPresence.h"

bool KeyCountsAsPresent(const KeyLookup& lookup) {
    if (lookup.signaturesRequired) return true;
    if (!lookup.installationKnown || !lookup.installationExists) return true;
    return lookup.openError != kKeyErrorFileNotFound;
}
