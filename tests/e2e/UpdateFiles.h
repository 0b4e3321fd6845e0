#pragma once
// The files the update scenarios work on, relative to the launcher folder: version 1.0 as installed and
// 1.1 as the update leaves it, and the checks of an installation against them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "patchkit/PatchFormat.h"
#include "tests/e2e/FixtureInstallation.h"
#include "tests/e2e/UpdateSource.h"
#include "tests/servers/LocalServer.h"

// A complete English 1.0 installation that can update: the launcher with its patch library and update
// helper, and the files of InstalledFiles10.
void InstallUpdatable(FixtureInstallation& fixture);
// The folder that a scenario's server (or local base) serves.
std::wstring ServedFolder(const FixtureInstallation& fixture);
// The update from 1.0 to 1.1 as one patch file.
UpdateSource Update10To11();
// The bytes a launcher downloads for the update's list with that base, as the launcher counts them.
uint64_t DownloadBytesOf(const UpdateSource& update, const std::string& base);
// The update question's text for an update that names no version, in English.
std::wstring UnversionedOfferText(uint64_t downloadBytes);
// The update from 1.1 to 1.2 as one patch file, the list naming 1.2 ("@to").
UpdateSource Update11To12();

// An updatable installation (InstallUpdatable) and nginx on 127.0.0.1 serving its ServedFolder: what most
// update scenarios start from. Serve publishes an update there and points the installation's base at it.
class HttpServedUpdate {
public:
    explicit HttpServedUpdate(FixtureInstallation& fixture);
    HttpServedUpdate(const HttpServedUpdate&) = delete;
    HttpServedUpdate& operator=(const HttpServedUpdate&) = delete;

    bool Ready() const { return folderMade_ && server_.Running(); }
    ::testing::AssertionResult Serve(const UpdateSource& update);
    const std::wstring& Folder() const { return folder_; }
    LocalServer& Server() { return server_; }

private:
    FixtureInstallation& fixture_;
    std::wstring folder_;
    bool folderMade_;
    LocalServer server_;
};

std::wstring WideAscii(const std::string& text);
std::string NarrowAscii(const std::wstring& text);

// The update scenarios' files, relative to the launcher folder: 1.0 patches a text and a binary file and
// deletes one; 1.1 also brings the 1.1 SKU file and its game program.
std::vector<TreeFile> InstalledFiles10();
std::vector<TreeFile> UpdatedFiles11();
// 1.2 changes the units again and brings its own SKU file and game program beside those of 1.1.
std::vector<TreeFile> UpdatedFiles12();
// Bytes that look like game data: the same for the same seed.
std::vector<uint8_t> GameData(size_t size, uint32_t seed);

void WriteFiles(const FixtureInstallation& fixture, const std::vector<TreeFile>& files);
// Every file has exactly these bytes in the launcher folder.
::testing::AssertionResult HasFiles(const FixtureInstallation& fixture, const std::vector<TreeFile>& files);
// The installation as 1.0 left it: the old files unchanged, nothing of 1.1 there.
::testing::AssertionResult IsUnchanged10(const FixtureInstallation& fixture);
// The installation as 1.1: the new files there, the deleted one gone.
::testing::AssertionResult IsUpdated11(const FixtureInstallation& fixture);
// The installation as 1.2.
::testing::AssertionResult IsUpdated12(const FixtureInstallation& fixture);
