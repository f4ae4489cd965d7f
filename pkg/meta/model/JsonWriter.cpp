/*
 * Turns a series of begin, end, key and value calls into JSON text appended to m_out. Every value
 * call first runs BeginValue, which writes the comma and, in the indented form, the line break and
 * tabs the value needs, except right after a Key. m_entries is a stack with one counter per open
 * object or array, so it gives both the indent depth and whether a separator or a closing line
 * break is due. Quote escapes ASCII and copies only well-formed UTF-8, recording the first bad
 * byte in m_error. Calls must pair up: each Begin has its End, and each Key is followed by exactly
 * one value.
 */
#include "pkg/meta/model/JsonWriter.h"

namespace meta {

namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF included).
size_t Utf8Length(std::string_view s, size_t i)
{
    // Bytes are read as unsigned so that the comparisons with 0x80 and above behave the same
    // whether char is signed or not.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    size_t n = 0;
    uint32_t cp = 0;
    // Lead bytes start at 0xC2 because 0xC0 and 0xC1 could only encode code points below 0x80. For
    // example, 0xC2 0x80 gives cp = (0x02 << 6) | 0x00 = 0x80, with n = 2.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        // Each continuation byte must have the form 10xxxxxx; its low six bits are shifted into
        // cp.
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Two-byte overlong forms are already excluded by the lead-byte range. Here three-byte forms
    // below 0x800 and the surrogate range, and four-byte forms below 0x10000 or above 0x10FFFF,
    // are refused.
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

}  // namespace

void JsonWriter::NewLine(size_t depth)
{
    m_out += '\n';
    m_out.append(depth, '\t');
}

void JsonWriter::BeginValue()
{
    // A value that follows a key stays on the key's line with no comma. The flag is cleared so the
    // next member is separated normally.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // A top-level value has no enclosing container, so nothing is written before it.
    if (m_entries.empty()) return;
    // The post-increment gives the first entry (counter 0) no comma and every later one a comma.
    // The stack size is the depth, so members of the outermost object get one tab.
    if (m_entries.back()++ > 0) m_out += ',';
    if (m_indent) NewLine(m_entries.size());
}

void JsonWriter::Open(char c)
{
    // The opening bracket is itself a value of the enclosing container, so it takes its separator
    // before the new counter is pushed.
    BeginValue();
    m_out += c;
    m_entries.push_back(0);
}

void JsonWriter::Close(char c)
{
    // An empty container gets no line break, which writes [] or {}. Otherwise the closing bracket
    // goes on its own line, one level shallower than its entries.
    const size_t entries = m_entries.back();
    m_entries.pop_back();
    if (m_indent && entries > 0) NewLine(m_entries.size());
    m_out += c;
}

void JsonWriter::BeginObject() { Open('{'); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray() { Open('['); }
void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::Key(std::string_view key)
{
    // A key is the object's entry, so it takes the comma and line break; m_afterKey then makes the
    // value that follows skip them.
    BeginValue();
    Quote(key);
    m_out += m_indent ? ": " : ":";
    m_afterKey = true;
}

void JsonWriter::String(std::string_view text)
{
    BeginValue();
    Quote(text);
}

void JsonWriter::Int(int64_t value)
{
    BeginValue();
    m_out += std::to_string(value);
}

void JsonWriter::Bool(bool value)
{
    BeginValue();
    m_out += value ? "true" : "false";
}

void JsonWriter::Null()
{
    BeginValue();
    m_out += "null";
}

void JsonWriter::Raw(std::string_view json)
{
    BeginValue();
    m_out.append(json);
}

void JsonWriter::Quote(std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    m_out += '"';
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            size_t n = Utf8Length(s, i);
            if (n == 0) {
                // Only the first failure is kept, and quoting stops there. Encode checks Error()
                // before Take(), so the partial text is never returned.
                if (m_error.empty()) m_error = "json: invalid UTF-8 in text at byte " + std::to_string(i);
                return;
            }
            m_out.append(s.substr(i, n));
            i += n;
            continue;
        }
        switch (c) {
        case '"': m_out += "\\\""; break;
        case '\\': m_out += "\\\\"; break;
        case '\b': m_out += "\\b"; break;
        case '\f': m_out += "\\f"; break;
        case '\n': m_out += "\\n"; break;
        case '\r': m_out += "\\r"; break;
        case '\t': m_out += "\\t"; break;
        default:
            // Control characters, and the three that must not reach a page as markup.
            if (c < 0x20 || c == '<' || c == '>' || c == '&') {
                m_out += "\\u00";
                m_out += hex[c >> 4];
                m_out += hex[c & 0xF];
            } else {
                m_out += static_cast<char>(c);
            }
        }
        ++i;
    }
    m_out += '"';
}

}  // namespace meta
