#pragma once
// XML documents: a reader that loads a file or a text, nodes (elements) and
// node lists, and a writer that builds a document element by element.
//
// Texts are narrow UTF-8 strings. A document that declares another encoding
// (GB18030, GBK, GB2312, Big5, ...) is converted to UTF-8 when it is loaded.
// Nodes and lists share the loaded document, so a node stays valid after the
// walk that produced it has moved on and even after the reader is closed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kel/exception.h"

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
class xml_document;
}  // namespace pugi

namespace KELCode {
// An XML text that is not well-formed, or a writer used out of order.
constexpr int32_t XmlFormatError = static_cast<int32_t>(0xA4C00221);
}  // namespace KELCode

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
    // The same as a view into the loaded document (valid while a node or list of it lives).
    std::string_view GetNodeNameView() const;
    // The element's own text: its direct text and CDATA children joined in
    // document order, white space kept as written.
    std::string GetNodeValue() const;
    // The value of the first attribute whose name equals `name` without regard to
    // ASCII letter case. When there is none, returns false and leaves `value` as it was.
    bool ReadAttributeByNoCase(const std::string& name, std::string& value) const;
    // Several attributes in one pass over the element, each as ReadAttributeByNoCase
    // finds it: values[i] becomes the value for names[i] (at most 64 names, none
    // null), a view into the loaded document that stays valid while a node or
    // list of it lives. Returns the names found as bits (bit i for names[i]); the
    // value of a name not found is left as it was.
    uint64_t ReadAttributesByNoCase(const char* const* names, size_t count, std::string_view* values) const;

    // Attribute walk in document order; this node keeps the position.
    // ReadAttributeByCase moves to the next attribute (the first one on the first
    // call) and returns false past the last one; the call after that starts the
    // walk again. GetAttributeName and GetAttributeValue give the attribute the
    // walk is on, as written; "" when it is on none.
    bool ReadAttributeByCase();
    std::string GetAttributeName() const;
    std::string GetAttributeValue() const;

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

    // Steps that leave every cursor alone: the first child element, and the
    // element after this one under the same parent. False when there is none;
    // `node` is then unchanged. `node` may be this very node.
    bool GetFirstChildElement(CXmlNode& node) const;
    bool GetNextSiblingElement(CXmlNode& node) const;

private:
    friend class CXmlReader;
    friend class CXmlNodeList;
    void Assign(const std::shared_ptr<CXmlDocument>& doc, pugi::xml_node_struct* node);

    std::shared_ptr<CXmlDocument> m_doc;
    pugi::xml_node_struct* m_node = nullptr;
    pugi::xml_node_struct* m_walk = nullptr;       // the child the cursor walk gave last
    pugi::xml_attribute_struct* m_attribute = nullptr;  // the attribute the attribute walk is on
};

// A list of nodes, as filled by CXmlNode::GetChilds and CXmlReader::ReadNodeListByTagName.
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
    friend class CXmlReader;
    std::shared_ptr<CXmlDocument> m_doc;
    std::vector<pugi::xml_node_struct*> m_nodes;
};

// Loads one XML document, from a file or from a text.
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
    // The same, except that a file that does not exist (nothing at `path`, or a
    // folder on the way that is missing or no folder) is no fault: then returns
    // false, writes no record and leaves the reader empty. Saves a look-up before
    // the read where a missing file has a fallback.
    bool LoadFileIfExists(const std::string& path);
    // Parses a UTF-8 text (an encoding its declaration names is not applied: the
    // text is already decoded), replacing what was loaded before. Throws
    // CKELException (KELCode::XmlFormatError) with the reason when the text is
    // not well-formed XML; the reader is then empty.
    void LoadFromString(const std::string& text);

    // The first element, in document order, at `path`: element names joined by
    // "/" from the document root, the first being the root element itself
    // ("Meta/CommonClasses"). Names are compared without regard to ASCII letter
    // case. False when nothing matches or nothing is loaded; `node` is then unchanged.
    bool FindSingleNode(const std::string& path, CXmlNode& node) const;

    // Every element named `tag` (without regard to ASCII letter case), in
    // document order, replacing the list's content; false (list emptied) when
    // nothing is loaded.
    bool ReadNodeListByTagName(const std::string& tag, CXmlNodeList& list) const;

    // The document (root) element; false when nothing is loaded.
    bool GetRootNode(CXmlNode& node) const;

    // Releases the document. Nodes taken from it before stay usable.
    void Close();

private:
    bool Load(const std::string& path, bool missingIsNoFault);

    std::shared_ptr<CXmlDocument> m_doc;
};

// Builds a document element by element and gives it as text:
//   CXmlWriter w;
//   w.WriteStartElement("exp");
//   w.WriteStartElement("seg"); w.WriteAttribute("vr", "name"); w.WriteEndElement();
//   w.WriteEndElement();
//   std::string text = w.ToString();   // <exp><seg vr="name"/></exp>
// The text has no declaration and no indentation; values are escaped. Names must
// be XML names. Misuse (an attribute or an end with no element open, a second
// root element, an invalid name) throws CKELException (KELCode::XmlFormatError).
class CXmlWriter {
public:
    CXmlWriter();
    CXmlWriter(const CXmlWriter&) = delete;
    CXmlWriter& operator=(const CXmlWriter&) = delete;
    ~CXmlWriter();

    // Opens an element inside the element open now (the root when none is).
    void WriteStartElement(const std::string& name);
    // Sets an attribute of the element open now; a second value for the same
    // name replaces the first.
    void WriteAttribute(const std::string& name, const std::string& value);
    // Closes the element open now.
    void WriteEndElement();
    // The document written so far; elements still open are written as they stand.
    std::string ToString() const;

private:
    std::unique_ptr<pugi::xml_document> m_doc;
    pugi::xml_node_struct* m_current = nullptr;  // the element open now; null before the root
};
