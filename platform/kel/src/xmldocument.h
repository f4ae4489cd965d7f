#pragma once
// The parsed document shared by CXmlReader and the nodes taken from it.
#include "kel/xml.h"

#include <pugixml.hpp>

#include <string>

struct CXmlDocument {
    pugi::xml_document doc;
};

namespace kelxml {

// ASCII letter case folded, byte-wise otherwise.
bool EqualsNoCase(const char* a, const char* b);

// Converts `bytes` (the whole file) to UTF-8 by the encoding its XML declaration
// names, or by its byte-order mark. Sets `reason` and returns false when the
// encoding is unknown or the bytes are not valid in it. `passThrough` becomes
// true when the bytes should go to the parser as they are (UTF-16/UTF-32 with
// a byte-order mark or recognisable first bytes), which detects them itself.
bool DecodeToUtf8(const std::string& bytes, std::string& utf8, bool& passThrough, std::string& reason);

}  // namespace kelxml
