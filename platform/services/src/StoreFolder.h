#pragma once
// Files of the stand-in's store. Names that come from requests become single
// file names: "_" followed by the name percent-encoded, so a name can never be
// empty, ".", ".." or hold a "/", and nothing is written outside the store. A
// name too long for a file name keeps its first part and gets "#" and its
// SHA-256 digest (no encoded name holds a "#").
#include <filesystem>
#include <string>

namespace platformservices {

std::string StoredName(const std::string& name);

// Writes the whole content through a temporary file beside `path` and a rename,
// making the missing folders; false (nothing changed) when that fails.
bool WriteWholeFile(const std::filesystem::path& path, const std::string& content);
// The whole content; false when the file cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& content);

}  // namespace platformservices
