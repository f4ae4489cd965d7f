#pragma once
// String helpers of the platform layer. Letter case is ASCII only: "no case"
// operations fold A-Z and a-z and compare every other byte as it is, so UTF-8
// text passes through unchanged.
#include <cstdint>
#include <string>
#include <vector>

class CStringHelper {
public:
    // Position of the first occurrence of `what` in `text`, letter case ignored;
    // all bits set (std::string::npos) when absent. An empty `what` is found at 0.
    static uint64_t FindStringNoCase(const std::string& text, const std::string& what);
    // Replaces every occurrence of `what` (letter case ignored), scanning left to
    // right without overlap; the replacement is not searched again. Returns the
    // number of replacements; an empty `what` replaces nothing.
    static uint64_t ReplaceStringNoCase(std::string& text, const std::string& what, const std::string& with);
    // A new random (version 4) UUID in lower case: "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
    static std::string CreateUUIDString();
    static void ToLower(std::string& text);
    static void ToUpper(std::string& text);
    // <0, 0, >0 as a sorts before, equal to or after b; byte-wise when
    // caseSensitive is true, letter case ignored when it is false.
    static int StringCompare(const std::string& a, const std::string& b, bool caseSensitive);
    // The pieces between the separators, in order; empty pieces are kept ("a;;b"
    // gives "a", "", "b"; "a;" gives "a", ""); an empty text gives no piece.
    static std::vector<std::string> SplitWithChar(const std::string& text, char separator);
    // Removes blanks, tabs, carriage returns, line feeds, vertical tabs and form
    // feeds at both ends, in place.
    static void Trim(std::string& text);
    // True when the text is one or more decimal digits and nothing else.
    static bool IsDigital(const std::string& text);
};
