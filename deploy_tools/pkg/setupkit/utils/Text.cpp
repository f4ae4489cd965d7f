/*
 * Case folding and %name% substitution for the setup kit. ToLower folds byte by byte with
 * std::tolower, so only single-byte letters change, and the other two functions compare through
 * it.
 */
#include "deploy_tools/pkg/setupkit/utils/Text.h"

#include <algorithm>
#include <cctype>

namespace setupkit::utils {

std::string ToLower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Both sides are lower-cased on each comparison and the first match wins: {"A","b"} searched for
// "B" gives 1.
int ContainsWithoutCase(const std::vector<std::string>& list, const std::string& text)
{
    std::string t = ToLower(text);
    for (size_t i = 0; i < list.size(); ++i) {
        if (ToLower(list[i]) == t) return static_cast<int>(i);
    }
    return -1;
}

// Keys must be lower case and include both percent signs: "a%Name%b" with {"%name%":"X"} collects
// "%Name%", looks up "%name%" and gives "aXb"; "%%" is looked up as "%%".
std::string ReplaceBytes(const std::string& input, const std::map<std::string, std::string>& values)
{
    std::string out;
    std::string placeholder;
    bool open = false;
    out.reserve(input.size());
    for (char c : input) {
        if (c == '%') {
            placeholder += c;
            if (open) {
                auto it = values.find(ToLower(placeholder));
                if (it != values.end()) out += it->second;
                placeholder.clear();
                open = false;
            } else {
                open = true;
            }
            continue;
        }
        // Placeholder text reaches the output only through a closing "%", so a trailing unclosed
        // placeholder is dropped.
        if (open) {
            placeholder += c;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace setupkit::utils
