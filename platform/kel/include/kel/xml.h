#pragma once
// Reading XML documents: a reader that loads a file, nodes (elements) and node lists.
//
// Texts are narrow UTF-8 strings. A document that declares another encoding
// (GB18030, GBK, GB2312, Big5, ...) is converted to UTF-8 when it is loaded.
// Nodes and lists share the loaded document, so a node stays valid after the
// walk that produced it has moved on and even after the reader is closed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

class CXmlNodeList;
struct CXmlDocument;  // the parsed document, shared by the reader and its nodes

// One element of a loaded document. A default-constructed node is empty: it has
// no name, no text, no attribute and no child.
class CXmlNode {
public:
    CXmlNode();
    CXmlNode(const CXmlNode&);
    CXmlNode& operator=(const CXmlNode&);
    virtual ~CXmlNode();

    // The element's name as written; empty for an empty node.
    std::string GetNodeName() const;
    // The element's own text: its direct text and CDATA children joined in
    // document order, white space kept as written.
    std::string GetNodeValue() const;
    // The value of the first attribute whose name equals `name` without regard to
    // ASCII letter case. When there is none, returns false and leaves `value` as it was.
    bool ReadAttributeByNoCase(const std::string& name, std::string& value) const;

    // The child elements in document order (text, comments and processing
    // instructions are not children here). Returns false for an empty node.
    bool GetChilds(CXmlNodeList& list) const;

    // Cursor walk over the child elements; this node keeps the position, so the
    // node passed in may be a fresh object on every call.
    // GetFirstChildNode starts the walk: `child` becomes the first child element.
    // GetNextChildNode gives the element after the one the walk gave last; false
    // at the end, and false when no walk was started. `child` is left unchanged
    // whenever the result is false.
    bool GetFirstChildNode(CXmlNode& child);
    bool GetNextChildNode(CXmlNode& child);

private:
    friend class CXmlReader;
    friend class CXmlNodeList;
    void Assign(const std::shared_ptr<CXmlDocument>& doc, pugi::xml_node_struct* node);

    std::shared_ptr<CXmlDocument> m_doc;
    pugi::xml_node_struct* m_node = nullptr;
    pugi::xml_node_struct* m_walk = nullptr;  // the child the cursor walk gave last
};

// A list of nodes, as filled by CXmlNode::GetChilds.
class CXmlNodeList {
public:
    CXmlNodeList();
    CXmlNodeList(const CXmlNodeList&);
    CXmlNodeList& operator=(const CXmlNodeList&);
    virtual ~CXmlNodeList();

    // Number of nodes.
    int32_t GetLength() const;
    // The node at `index` (from 0). Out of range: false, `node` unchanged.
    bool GetNode(int32_t index, CXmlNode& node) const;

private:
    friend class CXmlNode;
    std::shared_ptr<CXmlDocument> m_doc;
    std::vector<pugi::xml_node_struct*> m_nodes;
};

// Loads one XML file.
class CXmlReader {
public:
    CXmlReader();
    CXmlReader(const CXmlReader&) = delete;
    CXmlReader& operator=(const CXmlReader&) = delete;
    virtual ~CXmlReader();

    // Reads and parses the file, replacing what was loaded before. The document's
    // declared encoding decides how its bytes are read; without a declaration (or
    // with a byte-order mark) UTF-8/UTF-16/UTF-32 are recognised.
    // Throws CKELException (KELCode::FileError) with the path and the reason when
    // the file is missing or unreadable, is not well-formed XML, or declares an
    // encoding that cannot be converted; the reader is then empty.
    void LoadFile(const std::string& path);

    // The first element, in document order, at `path`: element names joined by
    // "/" from the document root, the first being the root element itself
    // ("Meta/CommonClasses"). Names are compared without regard to ASCII letter
    // case. False when nothing matches or nothing is loaded; `node` is then unchanged.
    bool FindSingleNode(const std::string& path, CXmlNode& node) const;

    // The document (root) element; false when nothing is loaded.
    bool GetRootNode(CXmlNode& node) const;

    // Releases the document. Nodes taken from it before stay usable.
    void Close();

private:
    std::shared_ptr<CXmlDocument> m_doc;
};
