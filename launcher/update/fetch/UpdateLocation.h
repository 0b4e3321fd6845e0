#pragma once
// Where a patch list lives and how its location is read. Platform-free; all texts are 8-bit. Which protocol
// reads a location, and the rules that depend on it, are Protocol.h's.
#include <cstdint>
#include <string>

// "<sku>_<language>_<version>.patchinfo", lower-cased (only A to Z change).
std::string PatchListFileName(const std::string& sku, const std::string& language, const std::string& version);
// A file in the update base: the base without its trailing "/" or "\" (a base typed with one asks for
// the same locations as without), "/", and the name. The base keeps its case.
std::string LocationInBase(const std::string& base, const std::string& name);
// The list's location in the update base (LocationInBase).
std::string PatchListLocation(const std::string& base, const std::string& sku, const std::string& language,
                              const std::string& version);
