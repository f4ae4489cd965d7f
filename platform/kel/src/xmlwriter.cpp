/*
 * Builds an XML document one element at a time in a pugixml tree and serialises it to a compact
 * UTF-8 string. m_current is the open element: WriteStartElement appends a child to it, or the
 * root to the document when none is open. WriteAttribute sets an attribute on it, and
 * WriteEndElement moves back to its parent, so calls must nest like the tags they produce. Bad
 * names, a second root, and an attribute or end with no open element all throw XmlFormatError.
 */
#include "kel/xml.h"

#include "fail.h"
#include "kel/exception.h"

#include <pugixml.hpp>

#include <sstream>

namespace {

[[noreturn]] void Misuse(const char* function, const std::string& text)
{
    kelinner::Fail(function, text, KELCode::XmlFormatError);
}

// An XML name of ASCII letters, digits, "_", "-", "." and ":" (not starting
// with a digit, "-" or "."), or of any non-ASCII UTF-8 bytes.
bool IsXmlName(const std::string& name)
{
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Examples: "a-b" and "x1" pass, while "-a", ".a" and "1x" fail at the first byte. Bytes
        // from 0x80 up pass at any position without a check that they form valid UTF-8.
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        const bool inner = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!(i == 0 ? start : inner)) return false;
    }
    return true;
}

}  // namespace

CXmlWriter::CXmlWriter() : m_doc(std::make_unique<pugi::xml_document>()) {}
CXmlWriter::~CXmlWriter() = default;

void CXmlWriter::WriteStartElement(const std::string& name)
{
    if (!IsXmlName(name)) Misuse("CXmlWriter::WriteStartElement", "not an XML element name [" + name + "]");
    // Once the root element is closed, m_current is null again, so a further start would make a
    // second top-level element and is refused.
    if (!m_current && m_doc->document_element())
        Misuse("CXmlWriter::WriteStartElement", "the document already has its root element");
    pugi::xml_node parent = m_current ? pugi::xml_node(m_current) : static_cast<pugi::xml_node>(*m_doc);
    m_current = parent.append_child(name.c_str()).internal_object();
}

void CXmlWriter::WriteAttribute(const std::string& name, const std::string& value)
{
    if (!m_current) Misuse("CXmlWriter::WriteAttribute", "no element is open for the attribute [" + name + "]");
    if (!IsXmlName(name)) Misuse("CXmlWriter::WriteAttribute", "not an XML attribute name [" + name + "]");
    pugi::xml_node element(m_current);
    // An attribute that already exists is overwritten rather than duplicated.
    pugi::xml_attribute attribute = element.attribute(name.c_str());
    if (!attribute) attribute = element.append_attribute(name.c_str());
    attribute.set_value(value.c_str());
}

void CXmlWriter::WriteEndElement()
{
    if (!m_current) Misuse("CXmlWriter::WriteEndElement", "no element is open");
    pugi::xml_node parent = pugi::xml_node(m_current).parent();
    // The root's parent is the document node, which is not of type node_element, so closing the
    // root leaves no open element.
    m_current = parent.type() == pugi::node_element ? parent.internal_object() : nullptr;
}

std::string CXmlWriter::ToString() const
{
    std::ostringstream out;
    // format_raw writes no indentation or line breaks, and format_no_declaration leaves out the
    // <?xml ...?> line.
    m_doc->save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}
