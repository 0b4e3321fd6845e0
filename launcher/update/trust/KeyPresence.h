#pragma once
// Whether an installation runs without the publisher's key (the unsigned legacy mode) or with it. Signed
// mode fails closed: no error in finding the key file can turn it off. Platform-free.

// The system's error numbers used here.
constexpr unsigned long kKeyErrorFileNotFound = 2;

struct KeyLookup {
    bool installationKnown = false;   // InstallPath is set
    bool installationExists = false;  // and names a folder that exists
    unsigned long openError = 0;      // what opening "<installation>\publisher.key" answered; 0 when it opened
    bool signaturesRequired = false;  // the machine says so (see PublisherKey::LoadInstalled)
};

// True when updates must carry valid signatures. The key counts as absent only when the file is reported
// missing (ERROR_FILE_NOT_FOUND, not "path not found" or any other error) inside an installation folder
// that exists, and the machine does not require signatures. An unknown or missing installation, a path
// too long to open, a folder that cannot be read, or a key that is there but cannot be read all count as
// present: every signature check then fails and nothing is applied.
bool KeyCountsAsPresent(const KeyLookup& lookup);
