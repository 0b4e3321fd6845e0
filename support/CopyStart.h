#pragma once
// How the update helper starts the launcher copy that runs the update: directly, with the helper's own
// rights, or through the elevation prompt. Platform-free, so the rule is tested natively.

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
