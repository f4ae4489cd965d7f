/*
 * Gives CXmlNode and CXmlNodeList a read-only view of a parsed pugixml tree. Each node holds a
 * shared pointer to the CXmlDocument, which keeps the in-place text and the tree alive. Its raw
 * pugixml node, child-walk and attribute-cursor pointers are valid only while that document lives.
 * Child navigation skips everything but elements, while GetNodeValue gathers text and CDATA
 * children, and attribute lookups by name fold ASCII case through the kelxml helpers.
 */
#include "xmldocument.h"

namespace {

// Starts at n itself and skips every non-element sibling; returns a null node when none remains.
pugi::xml_node NextElement(pugi::xml_node n)
{
    while (n && n.type() != pugi::node_element) n = n.next_sibling();
    return n;
}

}  // namespace

CXmlNode::CXmlNode() = default;
CXmlNode::CXmlNode(const CXmlNode&) = default;
CXmlNode& CXmlNode::operator=(const CXmlNode&) = default;
CXmlNode::~CXmlNode() = default;

void CXmlNode::Assign(const std::shared_ptr<CXmlDocument>& doc, pugi::xml_node_struct* node)
{
    // Skipping the assignment when the pointer already matches avoids reference-count updates.
    if (m_doc != doc) m_doc = doc;  // a walk hands out nodes of one document
    m_node = node;
    // A new position resets both cursors, so a child walk or an attribute scan begun on the old
    // node does not carry over.
    m_walk = nullptr;
    m_attribute = nullptr;
}

std::string CXmlNode::GetNodeName() const
{
    if (!m_node) return {};
    return pugi::xml_node(m_node).name();
}

std::string_view CXmlNode::GetNodeNameView() const
{
    if (!m_node) return {};
    return pugi::xml_node(m_node).name();
}

// Joins only the direct text and CDATA children, in order; text inside child elements is left out,
// so <a>x<b>y</b>z</a> gives xz.
std::string CXmlNode::GetNodeValue() const
{
    if (!m_node) return {};
    std::string text;
    for (pugi::xml_node c = pugi::xml_node(m_node).first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
    }
    return text;
}

bool CXmlNode::ReadAttributeByNoCase(const std::string& name, std::string& value) const
{
    if (!m_node) return false;
    for (pugi::xml_attribute a = pugi::xml_node(m_node).first_attribute(); a; a = a.next_attribute()) {
        // The first attribute whose name matches, ignoring ASCII case, wins; value is left
        // untouched when none matches.
        if (kelxml::EqualsNoCase(a.name(), name.c_str())) {
            value = a.value();
            return true;
        }
    }
    return false;
}

uint64_t CXmlNode::ReadAttributesByNoCase(const char* const* names, size_t count, std::string_view* values) const
{
    if (!m_node || count == 0) return 0;
    // At most 64 names fit the result bitmask, where bit i means names[i] was found and values[i]
    // filled. With count 3, all is 0b111, and the scan stops once every name is found.
    if (count > 64) count = 64;
    // The 64 case is handled apart because shifting a 64-bit value by 64 is undefined.
    const uint64_t all = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
    uint64_t found = 0;
    for (pugi::xml_attribute a = pugi::xml_node(m_node).first_attribute(); a && found != all; a = a.next_attribute()) {
        const char* name = a.name();
        const unsigned char first = kelxml::FoldCase(static_cast<unsigned char>(*name));
        for (size_t i = 0; i < count; ++i) {
            // Most names differ from the attribute's in the first letter.
            if (((found >> i) & 1u) != 0 || kelxml::FoldCase(static_cast<unsigned char>(*names[i])) != first) continue;
            if (kelxml::EqualsNoCase(name, names[i])) {
                values[i] = a.value();
                found |= uint64_t{1} << i;
            }
        }
    }
    return found;
}

// The first call moves to the first attribute and each later call to the next. A false return
// leaves the cursor null, so the following call starts again at the first attribute.
bool CXmlNode::ReadAttributeByCase()
{
    if (!m_node) return false;
    const pugi::xml_attribute next = m_attribute ? pugi::xml_attribute(m_attribute).next_attribute()
                                                 : pugi::xml_node(m_node).first_attribute();
    m_attribute = next.internal_object();
    return m_attribute != nullptr;
}

std::string CXmlNode::GetAttributeName() const
{
    return m_attribute ? pugi::xml_attribute(m_attribute).name() : std::string();
}

std::string CXmlNode::GetAttributeValue() const
{
    return m_attribute ? pugi::xml_attribute(m_attribute).value() : std::string();
}

bool CXmlNode::GetChilds(CXmlNodeList& list) const
{
    // The list shares the document so that its raw pointers stay valid; it is cleared even when
    // this node is empty.
    list.m_doc = m_doc;
    list.m_nodes.clear();
    if (!m_node) return false;
    const pugi::xml_node first = NextElement(pugi::xml_node(m_node).first_child());
    size_t count = 0;
    // Counting first lets the vector reserve its storage once.
    for (pugi::xml_node c = first; c; c = NextElement(c.next_sibling())) ++count;
    list.m_nodes.reserve(count);
    for (pugi::xml_node c = first; c; c = NextElement(c.next_sibling())) list.m_nodes.push_back(c.internal_object());
    return true;
}

// Starts this node's child walk in m_walk, which GetNextChildNode then advances; calling this
// again restarts the walk.
bool CXmlNode::GetFirstChildNode(CXmlNode& child)
{
    if (!m_node) return false;
    const pugi::xml_node first = NextElement(pugi::xml_node(m_node).first_child());
    if (!first) {
        m_walk = nullptr;
        return false;
    }
    m_walk = first.internal_object();
    child.Assign(m_doc, first.internal_object());  // `child` may be this very node: Assign keeps the same document
    return true;
}

bool CXmlNode::GetNextChildNode(CXmlNode& child)
{
    // Returns false before GetFirstChildNode has been called, or once no element follows the last
    // one handed out.
    if (!m_node || !m_walk) return false;
    const pugi::xml_node next = NextElement(pugi::xml_node(m_walk).next_sibling());
    if (!next) return false;
    m_walk = next.internal_object();
    child.Assign(m_doc, next.internal_object());
    return true;
}

// Leaves this node's walk state alone, unlike GetFirstChildNode; siblings are then followed with
// GetNextSiblingElement on the returned node.
bool CXmlNode::GetFirstChildElement(CXmlNode& node) const
{
    if (!m_node) return false;
    const pugi::xml_node first = NextElement(pugi::xml_node(m_node).first_child());
    if (!first) return false;
    node.Assign(m_doc, first.internal_object());
    return true;
}

bool CXmlNode::GetNextSiblingElement(CXmlNode& node) const
{
    if (!m_node) return false;
    const pugi::xml_node next = NextElement(pugi::xml_node(m_node).next_sibling());
    if (!next) return false;
    node.Assign(m_doc, next.internal_object());
    return true;
}

CXmlNodeList::CXmlNodeList() = default;
CXmlNodeList::CXmlNodeList(const CXmlNodeList&) = default;
CXmlNodeList& CXmlNodeList::operator=(const CXmlNodeList&) = default;
CXmlNodeList::~CXmlNodeList() = default;

int32_t CXmlNodeList::GetLength() const { return static_cast<int32_t>(m_nodes.size()); }

bool CXmlNodeList::GetNode(int32_t index, CXmlNode& node) const
{
    // An out-of-range index, including a negative one, returns false and leaves node as it was.
    if (index < 0 || static_cast<size_t>(index) >= m_nodes.size()) return false;
    node.Assign(m_doc, m_nodes[static_cast<size_t>(index)]);
    return true;
}
