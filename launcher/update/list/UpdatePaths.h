#pragma once
// The path and text rules of applying a patch list: which paths a list may name, the "-applyPatch"
// argument, and the line exchange of "local_copy_sku". Platform-free.
#include <cstddef>
#include <string>
#include <vector>

// The longest line the SKU line exchange reads, in characters without its line end.
constexpr size_t kMaxSkuLineChars = 999;

// Whether a path that a patch list names as a copy target or local-copy source stays inside the folder it
// is taken relative to. The path is the list's 8-bit text already made wide with the code page the
// launcher opens files with: in a double-byte code page a lead byte can swallow a following "\" byte, so
// only the wide text shows the parts the system will see. Not empty, no drive (no ":" at all; a colon
// elsewhere names a data stream), no leading "\" or "/" (also no UNC name), and no ".." that climbs above
// the start. Both "\" and "/" separate. A part made only of dots and blanks other than "." and ".." is
// refused, since the system trims such names and what they would mean is not plain; so is a part that
// names a device (see IsReservedDeviceName).
bool StaysInsideInstallation(const std::wstring& path);

// Whether one part of a path opens a device instead of a file: CON, PRN, AUX, NUL, CONIN$, CONOUT$,
// COM1-9 and LPT1-9 (also with the superscript digits 1-3 that the system counts as digits), in any
// letter case, alone or followed by blanks or by an extension.
bool IsReservedDeviceName(const std::wstring& part);

// Whether fullPath lies below folder: folder (without a trailing "\") is its start in any ASCII letter
// case and a "\" follows with more after it. Both are full paths as the system resolves them.
bool IsBelowFolder(const std::wstring& fullPath, const std::wstring& folder);

// Whether a full path names a data stream: a ":" anywhere after the drive's "X:".
bool NamesDataStream(const std::wstring& fullPath);

// Windows only (UpdatePathsWin.cpp). The full path that a list's path names inside the installation
// folder (a full path without a trailing "\\", as FullFolderPath gives it), or false: the path is made
// wide with the ANSI code page, checked with StaysInsideInstallation, resolved below the installation
// folder, and must still start there, name no data stream and pass through no junction or symbolic link
// (any reparse point) from the installation folder down to the target itself. Parts that do not exist yet
// are left to the caller to create.
bool ResolveInsideInstallation(const std::wstring& installation, const std::string& path, std::wstring& fullPath);
bool ResolveInsideInstallation(const std::wstring& installation, const std::wstring& path, std::wstring& fullPath);
// A folder's full path as the system resolves it, without a trailing "\\"; empty for an empty path.
std::wstring FullFolderPath(const std::wstring& path);
// Whether path exists and is a junction, a symbolic link or another reparse point.
bool IsReparsePoint(const std::wstring& path);

// The "-applyPatch" argument is "<SKU>_<language>_<version>...": the SKU (letter case ignored, ASCII) and
// "_", the language up to the next "_", and the three characters after it as the required version. False
// when the argument does not start with the SKU and "_", has no second "_", or has fewer than three
// characters after it, or when the argument, the language or the version is not a plain name (IsPlainName):
// the argument names a file beside the launcher.
bool SplitLocalPatchName(const std::wstring& argument, const std::wstring& sku, std::wstring& language,
                         std::wstring& requiredVersion);

// The file's lines as a text-mode reader sees them: "\n" ends a line and a "\r" right before it belongs to
// the line end. False when a line is longer than kMaxSkuLineChars: the file is then not rewritten, since
// writing back only the lines before it would cut the file short.
bool ReadSkuLines(const std::string& bytes, std::vector<std::string>& lines);
// Exchanges the third and fourth lines; false (nothing changed) when there are fewer than four.
bool SwapThirdAndFourthLines(std::vector<std::string>& lines);
// Every line followed by "\r\n", as a text-mode writer puts it.
std::string JoinSkuLines(const std::vector<std::string>& lines);
