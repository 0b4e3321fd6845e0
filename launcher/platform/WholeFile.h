#pragma once
// A whole file read into memory or written from it in one go, for the small text files the launcher
// rewrites (definition files) and reads (Windows).
#include <cstddef>
#include <string>

// The whole file at path; false when it cannot be opened or read, or is larger than maxBytes (nothing is
// then kept in bytes).
bool ReadWholeFile(const std::wstring& path, std::string& bytes, size_t maxBytes);
// A new file at path (an old one is replaced) holding exactly bytes; false when it could not be written.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);
