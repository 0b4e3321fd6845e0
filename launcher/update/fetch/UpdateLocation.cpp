/*
 * Builds the patch list's file name and its location in an update base by plain string joining.
 */
#include "launcher/update/fetch/UpdateLocation.h"

#include "base/AsciiCase.h"

std::string PatchListFileName(const std::string& sku, const std::string& language, const std::string& version) {
    std::string name = sku + "_" + language + "_" + version + ".patchinfo";
    // "RTS", "EN", "1.2" gives "rts_en_1.2.patchinfo".
    for (char& c : name) c = AsciiLower(c);
    return name;
}

std::string PatchListLocation(const std::string& base, const std::string& sku, const std::string& language,
                              const std::string& version) {
    return LocationInBase(base, PatchListFileName(sku, language, version));
}

std::string LocationInBase(const std::string& base, const std::string& name) {
    size_t end = base.size();
    while (end > 0 && (base[end - 1] == '/' || base[end - 1] == '\\')) --end;
    return base.substr(0, end) + "/" + name;
}
