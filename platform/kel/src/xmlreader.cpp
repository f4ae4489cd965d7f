/*
 * Loads XML from a file or a string into a shared CXmlDocument, which holds the text buffer
 * together with the pugixml tree built from it. It then answers three lookups on that tree: every
 * element with a given tag, the first element along a slash-separated path, and the root element.
 * Every load first drops the current document, so after any failed load the reader holds none and
 * each lookup returns false. Node lists and nodes are handed the shared document along with raw
 * pugixml node pointers into its tree.
 */
#include "kel/exception.h"
#include "fail.h"
#include "xmldocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Every file-load failure is reported under one function name with code FileError, and the message
// carries both the path and the reason.
[[noreturn]] void LoadFailed(const std::string& path, const std::string& reason)
{
    kelinner::Fail("CXmlReader::LoadFile", "xml file load failed. file:" + path + " reason:" + reason, KELCode::FileError);
}

// Counts only element children, so comments, processing instructions and whitespace at the top
// level do not count toward the single-root rule.
size_t ElementCount(const pugi::xml_node& parent)
{
    size_t n = 0;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) ++n;
    return n;
}

// The message holds the parser's description and the byte offset where parsing stopped, for
// example "not well-formed XML: ... at offset 17".
std::string ParseFailure(const pugi::xml_parse_result& result)
{
    return std::string("not well-formed XML: ") + result.description() + " at offset " + std::to_string(result.offset);
}

// `path` without the separators it starts with.
std::string_view SkipSeparators(std::string_view path)
{
    // Example: "//a/b" becomes "a/b", and "///" becomes an empty view, which callers treat as no
    // path at all.
    const size_t start = path.find_first_not_of('/');
    return start == std::string_view::npos ? std::string_view() : path.substr(start);
}

// Folds both sides one character at a time and stops at the first difference or when `a` runs out.
// The final check makes "abc" against "ab" fail, just as "ab" against "abc" does. The unsigned
// char cast keeps bytes above 0x7F from turning negative before FoldCase.
bool EqualsNoCase(const char* a, std::string_view b)
{
    using kelxml::FoldCase;
    for (const char c : b) {
        if (*a == '\0' || FoldCase(static_cast<unsigned char>(*a)) != FoldCase(static_cast<unsigned char>(c))) {
            return false;
        }
        ++a;
    }
    return *a == '\0';
}

// First element in document order below `parent` whose chain of names matches
// `path` (names joined by "/", empty ones skipped; not empty itself).
pugi::xml_node FindPath(const pugi::xml_node& parent, std::string_view path)
{
    // For "a//b/c" the name is "a" and the rest is "b/c", because the doubled slash is skipped.
    // Without a slash the rest is empty and the matching child itself is the answer.
    const size_t end = path.find('/');
    const std::string_view name = path.substr(0, end);
    const std::string_view rest = end == std::string_view::npos ? std::string_view() : SkipSeparators(path.substr(end));
    // The search is depth-first: each matching child's subtree is searched for the rest before the
    // next sibling is tried. So with two <a> siblings where only the second holds <b>, "a/b" still
    // finds that <b>.
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || !EqualsNoCase(c.name(), name)) continue;
        if (rest.empty()) return c;
        if (pugi::xml_node found = FindPath(c, rest)) return found;
    }
    return {};
}

}  // namespace

CXmlReader::CXmlReader() = default;
CXmlReader::~CXmlReader() = default;

// A missing file throws here, like every other failure.
void CXmlReader::LoadFile(const std::string& path) { Load(path, false); }

// Returns false only when open fails with ENOENT or ENOTDIR; every other failure still throws.
bool CXmlReader::LoadFileIfExists(const std::string& path) { return Load(path, true); }

bool CXmlReader::Load(const std::string& path, bool missingIsNoFault)
{
    // Reset first, so a load that throws leaves no earlier document behind.
    m_doc.reset();
    // One read into the buffer that the parser then works in: no copy of the
    // text on the way (metadata folders hold thousands of files).
    auto doc = std::make_shared<CXmlDocument>();
    // The text lives inside the document because load_buffer_inplace builds the tree over this
    // very buffer, so the buffer must live as long as the tree.
    std::string& text = doc->text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file or a missing directory on the path counts as absent only when asked;
    // permission errors and the like still throw.
    if (fd < 0 && missingIsNoFault && (errno == ENOENT || errno == ENOTDIR)) return false;
    if (fd < 0) LoadFailed(path, std::string("cannot open the file: ") + std::strerror(errno));
    struct stat st {};
    bool readOk = ::fstat(fd, &st) == 0;
    if (readOk) {
        // A regular file is read to the size it had when opened; anything else
        // (a pipe, a special file) to its end.
        text.resize(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 4096);
        size_t used = 0;
        while (true) {
            if (used == text.size()) {
                if (st.st_size > 0 && S_ISREG(st.st_mode)) break;  // all of it, without asking for the end
                // Input of unknown size grows by doubling (4096, 8192, ...) until read returns 0.
                text.resize(text.size() * 2);
            }
            const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
            // A read interrupted by a signal is retried with the same arguments.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                readOk = false;
                break;
            }
            // End of input; this also ends a regular file that shrank after fstat, leaving fewer
            // bytes.
            if (got == 0) break;
            used += static_cast<size_t>(got);
        }
        // Trims the buffer to the bytes actually read.
        text.resize(used);
    }
    ::close(fd);
    // The descriptor is already closed here, so the throws below do not leave it open.
    if (!readOk) LoadFailed(path, "cannot read the file");
    if (text.empty()) LoadFailed(path, "the file is empty");

    bool passThrough = false;
    std::string reason;
    // DecodeToUtf8 may rewrite the text in place. A false return throws with its reason, and
    // passThrough decides below whether pugixml detects the encoding itself or takes the text as
    // UTF-8.
    if (!kelxml::DecodeToUtf8(text, passThrough, reason)) LoadFailed(path, reason);

    const pugi::xml_parse_result result = doc->doc.load_buffer_inplace(
        text.data(), text.size(), pugi::parse_default, passThrough ? pugi::encoding_auto : pugi::encoding_utf8);
    if (!result) LoadFailed(path, ParseFailure(result));
    // m_doc is set only after a successful parse.
    m_doc = std::move(doc);
    return true;
}

void CXmlReader::LoadFromString(const std::string& text)
{
    m_doc.reset();
    // load_buffer copies the text into pugixml's own buffer, so the caller's string need not
    // outlive the document.
    auto doc = std::make_shared<CXmlDocument>();
    const pugi::xml_parse_result result =
        doc->doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    std::string reason;
    // The three refusals are checked in order: a parse error, no element at all (only a comment or
    // whitespace), and more than one top-level element, as in "<a/><b/>".
    if (!result)
        reason = ParseFailure(result);
    else if (!doc->doc.document_element())
        reason = "the text holds no element";
    else if (ElementCount(doc->doc) > 1)
        reason = "the text holds more than one root element";
    // The code here is XmlFormatError, unlike the FileError of file loads.
    if (!reason.empty()) {
        // The text itself stays out of the record: it is stored data.
        kelinner::Fail("CXmlReader::LoadFromString", "xml text load failed. reason:" + reason, KELCode::XmlFormatError);
    }
    m_doc = std::move(doc);
}

bool CXmlReader::ReadNodeListByTagName(const std::string& tag, CXmlNodeList& list) const
{
    // The list is always given the current document and emptied, so with no document it comes back
    // empty and the result is false.
    list.m_doc = m_doc;
    list.m_nodes.clear();
    if (!m_doc) return false;
    // traverse visits every descendant in document order, nested ones included. Returning true
    // keeps the walk going, and the stored raw pointers stay valid while list.m_doc holds the
    // document.
    struct Collector : pugi::xml_tree_walker {
        const std::string* tag = nullptr;
        std::vector<pugi::xml_node_struct*>* nodes = nullptr;
        bool for_each(pugi::xml_node& node) override
        {
            if (node.type() == pugi::node_element && kelxml::EqualsNoCase(node.name(), tag->c_str()))
                nodes->push_back(node.internal_object());
            return true;
        }
    } collector;
    collector.tag = &tag;
    collector.nodes = &list.m_nodes;
    m_doc->doc.traverse(collector);
    return true;
}

bool CXmlReader::FindSingleNode(const std::string& path, CXmlNode& node) const
{
    if (!m_doc) return false;
    // "/a/b" and "a/b" behave alike. The search starts at the document node, so the first name
    // must match the root element.
    const std::string_view names = SkipSeparators(path);
    if (names.empty()) return false;
    const pugi::xml_node found = FindPath(m_doc->doc, names);
    if (!found) return false;
    node.Assign(m_doc, found.internal_object());
    return true;
}

bool CXmlReader::GetRootNode(CXmlNode& node) const
{
    if (!m_doc) return false;
    const pugi::xml_node root = m_doc->doc.document_element();
    if (!root) return false;
    node.Assign(m_doc, root.internal_object());
    return true;
}

// Drops only the reader's reference to the document.
void CXmlReader::Close() { m_doc.reset(); }
