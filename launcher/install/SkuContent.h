#pragma once
// The byte-level rules of SKU definition files: the name "<SKU>_<language>_<version>.SkuDef", the version
// a file name carries, the order of versions, and the game program that a file's content names.
// Platform-free.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The longest program value taken from a "set-exe " line, in bytes.
constexpr size_t kMaxSkuExeValueBytes = 259;

// The value of the first "set-exe " line of the content. False when the content has no such line, or when
// that line's value is longer than kMaxSkuExeValueBytes: a value cut short could name a different program,
// so an over-long one names none. A zero byte ends the content, which is read as one zero-ended text.
bool FindSetExeValue(std::string_view content, std::string& value);

// Whether a version or a language can be part of a file name as a name and nothing more: not empty, no
// path separator, drive or stream colon, wildcard, quote, angle bracket, bar or control
// character, no "..", no dot or blank at either end, and not a device name (CON, NUL, COM1 and so on, with
// or without an extension). Versions and languages come from command lines, replays, the registry and file
// names; any other text is refused where it is read.
bool IsPlainName(const std::wstring& text);

// sku + "_" + language + "_" + version + ".SkuDef"
std::wstring SkuDefFileName(const std::wstring& sku, const std::wstring& language, const std::wstring& version);
// The text a definition file name starts with: sku + "_" + language.
std::wstring SkuDefPrefix(const std::wstring& sku, const std::wstring& language);
// The listing pattern of the definition files of one prefix: prefix + "_*.SkuDef".
std::wstring SkuDefPattern(const std::wstring& prefix);

// The version carried by a file name that matched SkuDefPattern(prefix): the characters after
// prefix + "_" and before the 7-character extension. False when the name leaves no room for a version.
bool SkuVersionFromFileName(const std::wstring& fileName, const std::wstring& prefix, std::wstring& version);

// Ordinal order of UTF-16 units from the left; a text that is a beginning of the other is less.
// Textual, not numeric: "1.10" < "1.9" and "10.0" < "2.0".
bool SkuVersionLess(const std::wstring& a, const std::wstring& b);

// The greatest version among the names (matches of SkuDefPattern(prefix)), or start when none is greater.
// A name whose version is not a plain name is passed over.
std::wstring ChooseHighestSkuVersion(const std::wstring& start, const std::wstring& prefix,
                                     const std::vector<std::wstring>& fileNames);

// The game argument that tells the game its definition file: -config "<path>".
std::wstring SkuConfigArgument(const std::wstring& definitionPath);
