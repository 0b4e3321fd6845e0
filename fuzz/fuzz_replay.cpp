// Any bytes as the start of a replay file: the reader stays inside them, keeps every text to its limit, and
// a header it accepts has the magic and a player count of zero or more and reads back the same when written.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "launcher/replays/ReplayHeader.h"

namespace {

bool SameFields(const ReplayHeaderFields& a, const ReplayHeaderFields& b) {
    return a.major == b.major && a.minor == b.minor && a.title == b.title && a.description == b.description &&
           a.mapName == b.mapName && a.extraText == b.extraText && a.playerCount == b.playerCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReplayHeaderFields fields;
    const ReplayHeaderStatus status = ParseReplayHeader(data, size, fields);
    FUZZ_CHECK(fields.title.size() <= kReplayTitleUnits);
    FUZZ_CHECK(fields.description.size() <= kReplayDescriptionUnits);
    FUZZ_CHECK(fields.mapName.size() <= kReplayMapNameUnits);
    FUZZ_CHECK(fields.extraText.size() <= kReplayExtraTextUnits);
    for (const std::wstring* text : {&fields.title, &fields.description, &fields.mapName, &fields.extraText})
        FUZZ_CHECK(text->find(L'\0') == std::wstring::npos);
    if (status != ReplayHeaderStatus::Valid) return 0;
    FUZZ_CHECK(size >= kReplayFixedBytes + 1 && std::memcmp(data, kReplayMagic, kReplayMagicBytes) == 0);
    FUZZ_CHECK(fields.playerCount >= 0);
    // Nothing beyond the longest header matters.
    ReplayHeaderFields prefix;
    const size_t cut = size < kReplayHeaderMaxBytes ? size : kReplayHeaderMaxBytes;
    FUZZ_CHECK(ParseReplayHeader(data, cut, prefix) == ReplayHeaderStatus::Valid && SameFields(prefix, fields));
    // Texts short of their limits are written back so that they read the same.
    if (fields.title.size() < kReplayTitleUnits && fields.description.size() < kReplayDescriptionUnits &&
        fields.mapName.size() < kReplayMapNameUnits && fields.extraText.size() < kReplayExtraTextUnits) {
        const std::vector<uint8_t> written = WriteReplayHeader(fields);
        ReplayHeaderFields again;
        FUZZ_CHECK(ParseReplayHeader(written.data(), written.size(), again) == ReplayHeaderStatus::Valid);
        FUZZ_CHECK(SameFields(again, fields));
    }
    return 0;
}
