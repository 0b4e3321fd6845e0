#pragma once
// How the update helper starts the launcher copy that runs the update: directly, with the helper's own
// rights, or through the elevation prompt. Platform-free, so the rule is tested natively.
#include <string>

// The elevation types as the system numbers them.
enum TokenElevationKind { ElevationDefault = 1, ElevationFull = 2, ElevationLimited = 3 };

struct TokenFacts {
    unsigned systemMajor = 0;     // 5 on XP, 6 and more from Vista on
    bool elevationKnown = false;  // the token answered the elevation questions
    int elevationType = ElevationDefault;
    bool elevated = false;
};

enum class CopyStart { Direct, Elevated };

// Direct where no prompt can give more rights than the helper has: before Vista (no split tokens; an
// administrator already holds the rights, anyone else gets the launcher's own message), or with a token
// that is already elevated. Elevated for a filtered administrator token and for a standard user's token.
CopyStart ChooseCopyStart(const TokenFacts& facts);

// What the helper asks the shell for when it starts the installed helper again through the elevation
// prompt (the fields of SHELLEXECUTEINFO). The shell finds how to start a file from its type unless the
// caller names a class: "LauncherSupport.dat" has no type that starts programs, let alone one with the
// "runas" verb, so the executable class is named, which starts any file as a program.
struct ElevatedStart {
    std::wstring verb;
    std::wstring fileClass;
    std::wstring file;
    std::wstring parameters;
    std::wstring directory;
};

// installationFolder ends with a backslash; copySwitches are the checked switches for the launcher copy.
ElevatedStart ElevatedCopySideStart(const std::wstring& installationFolder, const std::wstring& copySwitches);
