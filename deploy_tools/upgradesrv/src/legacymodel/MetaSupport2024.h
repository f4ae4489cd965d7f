#pragma once
// Helpers shared by the 2024 metadata model and its loaders (not exported API).
#include <cstdint>
#include <string>

class CXmlNode;

namespace meta2024 {

// Copy of `text` with the ASCII letters A to Z folded to lower case; every index
// key and look-up argument of the model goes through this one function.
std::string LowerKey(std::string text);

// Element and attribute-value comparison of the loaders: equal without regard to
// ASCII letter case.
bool SameName(const std::string& a, const std::string& b);

// Number conversions of the metadata files: leading white space skipped, one
// sign, digits up to the first non-digit, the rest ignored. A text without a
// leading digit throws std::invalid_argument; a number outside the range throws
// std::out_of_range. ParseUInt32 wraps a negative number to its two's complement.
int32_t ParseInt32(const std::string& text);
uint32_t ParseUInt32(const std::string& text);

// Writes one "errormsg" record (text + "<hr=0x...>") under `function` and throws
// CKELException with `code` and the same text.
[[noreturn]] void Fail(const char* file, int line, const char* function, const std::string& text, int32_t code);

// The path of one element file: folder + "/" + subFolder + "/" + name + ".xml".
// `name` comes out of the metadata itself, so a name that is not a plain file
// name (a separator or a NUL in it) would lead outside the folder: refused with
// InvalidData, logged under `function`. When no file has exactly that name, a
// file of the element folder whose name matches without regard to letter case is
// taken.
std::string ElementFilePath(const char* file, int line, const char* function, const std::string& folder,
                            const char* subFolder, const std::string& name);

// Reads attribute `name` of `node` into a fresh text (empty when absent).
std::string AttributeOrEmpty(const CXmlNode& node, const char* name);

}  // namespace meta2024

#define META2024_FAIL(function, text, code) ::meta2024::Fail(__FILE__, __LINE__, function, text, code)
#define META2024_FILE(function, folder, sub, name) \
    ::meta2024::ElementFilePath(__FILE__, __LINE__, function, folder, sub, name)
