#include "support/CopyStart.h"

CopyStart ChooseCopyStart(const TokenFacts& facts) {
    if (facts.systemMajor < 6 || !facts.elevationKnown) return CopyStart::Direct;
    if (facts.elevationType == ElevationLimited) return CopyStart::Elevated;
    return facts.elevated ? CopyStart::Direct : CopyStart::Elevated;
}
