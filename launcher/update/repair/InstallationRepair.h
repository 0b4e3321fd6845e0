#pragma once
// Checking the installed files against the manifest of their version, and repairing the damaged ones from
// the whole copies the manifest names (Windows). The repair is one all-or-nothing step: every whole copy is
// fetched and verified beside its target as "<name>.new~" first, then all are moved in under the patch
// library's journal, so a kill leaves each file old or new and the next start undoes a half-done commit.
#include <cstddef>
#include <string>
#include <vector>

#include "launcher/update/repair/VersionManifest.h"

class HeldFolders;
class PatchProgressDialog;

// The manifest's files that are missing below root or differ in size or SHA-256, by index. False when the
// player cancelled the check.
bool FindDamagedFiles(const std::wstring& root, const VersionManifest& manifest, PatchProgressDialog* progress,
                      std::vector<size_t>& damaged);

// Fetches the whole copies of the files (indices into the manifest) and puts them all in place, or none.
// root is the installation folder, a full path without a trailing "\\". Nothing is done while the journal of
// an interrupted commit stands there. False with the reason in failure (for the debugger's log; the
// player gets a message).
bool RepairFiles(const std::wstring& root, const VersionManifest& manifest, const std::vector<size_t>& files,
                 PatchProgressDialog* progress, std::string& failure);

// A file of the installation is written as every update write is. HoldFoldersTo: path (relative, UTF-8)
// must resolve to held.Root() + "\" + path with no device name, stream or link on the way
// (ResolveInsideInstallation), the folders on the way that exist are held in held (none can be swapped
// for a link until it is released), and no link stands at the file itself; target gets the full path.
// PrepareScratch: the missing folders on the way to target are made and held, and the scratch name
// beside it (where the new copy is written) is emptied.
bool HoldFoldersTo(HeldFolders& held, const std::string& path, std::wstring& target);
bool PrepareScratch(HeldFolders& held, const std::wstring& target, const std::wstring& scratch);

// Fetches the whole copy of one file into destination, a scratch name that PrepareScratch made ready (and
// whose folders are still held), and checks it against the manifest's size and SHA-256; a copy that
// differs is deleted.
bool FetchWholeFile(const VersionManifest& manifest, const ManifestFile& file, const std::wstring& destination,
                    PatchProgressDialog* progress, std::string& failure);

// The manifest file's full path below root.
std::wstring InstalledPath(const std::wstring& root, const ManifestFile& file);
