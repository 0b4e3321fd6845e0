#pragma once
// The answer a resumed HTTP download accepts: "Content-Range: bytes <start>-<size - 1>/<size>", exactly the
// rest that was asked for, of a file of the listed size. Platform-free.
#include <cstdint>
#include <string>

bool ContentRangeMatches(const std::string& header, uint64_t start, uint64_t size);
// The request header that asks for the bytes from start on.
std::string RangeRequestHeader(uint64_t start);
