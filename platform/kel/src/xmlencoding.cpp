// Bringing an XML file's bytes to UTF-8 before parsing.
#include "xmldocument.h"

#include "kel/string.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace kelxml {

namespace {

// The value of encoding="..." in a leading <?xml ... ?> declaration; empty when
// there is no declaration or it names no encoding.
std::string_view DeclaredEncoding(std::string_view bytes)
{
    if (bytes.compare(0, 5, "<?xml") != 0) return {};
    const size_t end = bytes.find("?>");
    if (end == std::string_view::npos) return {};
    const std::string_view decl = bytes.substr(0, end);
    size_t pos = 5;
    while (true) {
        pos = decl.find("encoding", pos);
        if (pos == std::string_view::npos) return {};
        size_t p = pos + 8;
        // The keyword must stand on its own (preceded by white space).
        if (!std::isspace(static_cast<unsigned char>(decl[pos - 1]))) {
            pos = p;
            continue;
        }
        while (p < decl.size() && std::isspace(static_cast<unsigned char>(decl[p]))) ++p;
        if (p >= decl.size() || decl[p] != '=') {
            pos = p;
            continue;
        }
        ++p;
        while (p < decl.size() && std::isspace(static_cast<unsigned char>(decl[p]))) ++p;
        if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return {};
        const char quote = decl[p++];
        const size_t close = decl.find(quote, p);
        if (close == std::string_view::npos) return {};
        return decl.substr(p, close - p);
    }
}

bool Convert(const std::string& bytes, const std::string& encoding, std::string& out, std::string& reason)
{
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        reason = "unsupported encoding \"" + encoding + "\"";
        return false;
    }
    out.clear();
    out.reserve(bytes.size() + bytes.size() / 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[16384];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof(buffer) - outLeft);
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            reason = "bytes not valid in encoding \"" + encoding + "\" at offset " +
                     std::to_string(bytes.size() - inLeft);
            ok = false;
            break;
        }
    }
    if (ok) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, sizeof(buffer) - outLeft);
    }
    iconv_close(cd);
    return ok;
}

}  // namespace

bool DecodeToUtf8(std::string& text, bool& passThrough, std::string& reason)
{
    passThrough = false;
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // UTF-8 byte-order mark: drop it, the rest is UTF-8 whatever a declaration says.
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        text.erase(0, 3);
        return true;
    }
    // UTF-16 / UTF-32, with a byte-order mark or a leading '<' in two or four bytes:
    // the parser recognises these itself.
    if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0 && b[1] == '<') ||
                   (b[0] == '<' && b[1] == 0) || (b[0] == 0 && b[1] == 0))) {
        passThrough = true;
        return true;
    }
    const std::string declared(DeclaredEncoding(text));
    std::string upper = declared;
    CStringHelper::ToUpper(upper);
    // ASCII is a part of UTF-8, so such files are read as UTF-8.
    if (upper.empty() || upper == "UTF-8" || upper == "UTF8" || upper == "US-ASCII" || upper == "ASCII") return true;
    // Files declared GB2312 are written by Windows programs in its code page 936,
    // which is GBK: read them as GBK (a superset), so a name outside GB2312's
    // character set does not make the whole file unreadable.
    std::string utf8;
    const bool converted = (upper == "GB2312" || upper == "EUC-CN") ? Convert(text, "GBK", utf8, reason)
                                                                    : Convert(text, declared, utf8, reason);
    if (converted) text.swap(utf8);
    return converted;
}

}  // namespace kelxml
