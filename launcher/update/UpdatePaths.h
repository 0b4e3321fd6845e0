#pragma once
// The path and text rules of applying a patch list: which paths a list may name, the "-applyPatch"
// argument, and the line exchange of "local_copy_sku". Platform-free.
#include <cstddef>
#include <string>
#include <vector>

// The longest line the SKU line exchange reads, in characters without its line end.
constexpr size_t kMaxSkuLineChars = 999;

// Whether a path that a patch list names as a copy target or local-copy source stays inside the folder it
// is taken relative to: not empty, no drive (no ":" at all; a colon elsewhere names a data stream), no
// leading "\" or "/" (also no UNC name), and no ".." that climbs above the start. Both "\" and "/"
// separate. A part made only of dots and blanks other than "." and ".." is refused, since the system
// trims such names and what they would mean is not plain.
bool StaysInsideInstallation(const std::string& path);

// The "-applyPatch" argument is "<SKU>_<language>_<version>...": the SKU (letter case ignored, ASCII) and
// "_", the language up to the next "_", and the three characters after it as the required version. False
// when the argument does not start with the SKU and "_", has no second "_", or has fewer than three
// characters after it.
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
