/*
 * Reads a token's elevation facts together with the system's major version, and the token's user
 * as SID text. Every read goes through the system, and a failed read leaves a default or empty
 * result rather than reporting an error.
 */
#include "support/HelperToken.h"

#include <sddl.h>

#include <vector>

namespace {

unsigned SystemMajorVersion() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    // A failed version query gives 0 as the major version.
    return GetVersionExW(&version) ? version.dwMajorVersion : 0;
}

}  // namespace

TokenFacts ReadTokenFacts(HANDLE token) {
    TokenFacts facts;
    facts.systemMajor = SystemMajorVersion();
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    // Elevation counts as known only when both queries succeed. Otherwise the type and the flag
    // keep their defaults.
    facts.elevationKnown = GetTokenInformation(token, TokenElevationType, &type, sizeof(type), &size) &&
                           GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size);
    if (facts.elevationKnown) {
        facts.elevationType = static_cast<int>(type);
        facts.elevated = elevation.TokenIsElevated != 0;
    }
    return facts;
}

std::wstring TokenUserSidText(HANDLE token) {
    DWORD size = 0;
    // This first call has no buffer and only reports the size TOKEN_USER needs. A size of 0 means
    // the token gave none.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
    std::wstring result = text;
    LocalFree(text);
    return result;
}
