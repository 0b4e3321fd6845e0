#pragma once
// The readable start of a replay file.
#include <string>

class ReplayHeader {
public:
    // path may be wrapped in double quotes; on success the fields and version are set.
    bool Read(const std::wstring& path, std::wstring& version);
    // (the header's fields: written by the replay subsystem)
};

std::wstring FileCreationText(const std::wstring& path);
