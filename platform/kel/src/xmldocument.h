#pragma once
// The parsed document shared by CXmlReader and the nodes taken from it.
#include "kel/xml.h"

#include <pugixml.hpp>

#include <cstring>
#include <string>

struct CXmlDocument {
    // The file's text, parsed in place: the document's names and values point
    // into it, so it lives (unmoved) as long as the document.
    std::string text;
    pugi::xml_document doc;
};

namespace kelxml {

inline unsigned char FoldCase(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// ASCII letter case folded, byte-wise otherwise. Inline: every attribute and
// element name a reader looks for passes through it.
inline bool EqualsNoCase(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr) return a == b;
    // Most names looked at differ at once, and most that match are spelled alike.
    if (FoldCase(static_cast<unsigned char>(*a)) != FoldCase(static_cast<unsigned char>(*b))) return false;
    if (std::strcmp(a, b) == 0) return true;
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca == cb) {
            if (ca == 0) return true;
            continue;
        }
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return false;
    }
}

// Brings `text` (the whole file) to UTF-8 in place, by the encoding its XML
// declaration names or by its byte-order mark; UTF-8 text stays as it is. Sets
// `reason` and returns false when the encoding is unknown or the bytes are not
// valid in it. `passThrough` becomes true when the bytes should go to the
// parser as they are (UTF-16/UTF-32 with a byte-order mark or recognisable
// first bytes), which detects them itself.
bool DecodeToUtf8(std::string& text, bool& passThrough, std::string& reason);

}  // namespace kelxml
