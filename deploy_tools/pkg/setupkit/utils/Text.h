#pragma once
// Small text operations of the setup kit.
#include <map>
#include <string>
#include <vector>

namespace setupkit::utils {

// The position of the first entry equal to the text when both are lower-cased, or -1.
int ContainsWithoutCase(const std::vector<std::string>& list, const std::string& text);
// Replaces %name% placeholders: the text between two "%" (with both "%") is
// lower-cased and looked up; found values are put in, unknown ones vanish, and a
// "%" left open drops the rest of the text.
std::string ReplaceBytes(const std::string& input, const std::map<std::string, std::string>& values);
std::string ToLower(std::string s);

}  // namespace setupkit::utils
