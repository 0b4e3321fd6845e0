#pragma once
// Bytes of the launcher's data files, written by the tests themselves.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A CSF string file: each label with one plain text record.
std::vector<uint8_t> MakeCsf(const std::vector<std::pair<std::string, std::wstring>>& labels);

// A BIG archive ("BIGF") holding the given members, names as single-byte text.
std::vector<uint8_t> MakeBig(const std::vector<std::pair<std::string, std::string>>& members);
