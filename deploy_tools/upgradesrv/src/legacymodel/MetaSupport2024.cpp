/*
 * Shared helpers of the 2024 loaders: integer parsing that throws the std::stoi and std::stoul
 * exception types, locating element files under a metadata folder, and walking XML children.
 * ElementFiles::LoadOnce builds "<folder>/<subFolder>/<name>.xml" and opens it directly. Only on a
 * miss does it list that subfolder once and retry with a name that matches in any letter case.
 * Node, FileNode and ReaderNode reduce a loaded document to one required node, failing with
 * XmlNodeNotExist otherwise. ChildElements steps through an element's children, optionally only
 * those with a given name.
 */
#include "MetaSupport2024.h"

#include "MetaCodes2024.h"
#include "kel/xml.h"

#include <dirent.h>

#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace meta2024 {

namespace {

// The same six characters that std::isspace accepts in the C locale, without depending on the
// locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Sign and magnitude of the leading number of `text`; the magnitude saturates
// above `limit` (then `overflow` is set).
void ReadNumber(std::string_view text, std::string_view conversion, bool& negative, uint64_t& magnitude, uint64_t limit,
                bool& overflow)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Empty text, blanks only, or a sign with no digit after it throws std::invalid_argument.
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        throw std::invalid_argument("invalid " + std::string(conversion) + " argument");
    magnitude = 0;
    overflow = false;
    // Reading stops at the first non-digit, so "12abc" gives 12. Digits after an overflow are
    // still consumed but no longer added.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (!overflow) {
            magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
            // Accumulation stops once the value passes `limit`, so magnitude*10 + 9 never exceeds
            // the uint64_t range for either caller's limit.
            if (magnitude > limit) overflow = true;
        }
    }
}

}  // namespace

int32_t ParseInt32(std::string_view text, std::string_view conversion)
{
    bool negative = false;
    bool overflow = false;
    uint64_t magnitude = 0;
    // The limit is 2^31 so that "-2147483648" reads as magnitude 2147483648 without overflow. The
    // check below then refuses that magnitude only when it is positive.
    ReadNumber(text, conversion, negative, magnitude, 0x80000000ull, overflow);
    if (overflow || (!negative && magnitude > 0x7FFFFFFFull))
        throw std::out_of_range(std::string(conversion) + " argument out of range");
    // The negation is done in int64_t, because -2147483648 cannot be negated within int32_t.
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

uint32_t ParseUInt32(std::string_view text)
{
    bool negative = false;
    bool overflow = false;
    uint64_t magnitude = 0;
    ReadNumber(text, "stoul", negative, magnitude, 0xFFFFFFFFull, overflow);
    if (overflow) throw std::out_of_range("stoul argument out of range");
    const auto value = static_cast<uint32_t>(magnitude);
    // A minus sign wraps the result as std::stoul does: "-1" gives 0u - 1 = 4294967295.
    return negative ? static_cast<uint32_t>(0u - value) : value;
}

namespace {

// A name from the metadata that would lead outside the element folder.
void CheckPlainName(const char* file, int line, const char* function, const std::string& name)
{
    // The three-character string includes NUL, so a name with an embedded zero byte is refused
    // together with '/' and '\'.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        FailLogged(file, line, function, "element name is not a plain file name. name:" + name, MetaCode2024::InvalidData);
    }
}

// The file of `fileNames` whose name is `wanted` without regard to letter case
// (the first in name order), in `directory`; `path` when there is none. The
// metadata was written where file names ignore letter case.
std::string NoCaseMatch(const std::vector<std::string>& fileNames, const std::string& directory,
                        const std::string& wanted, const std::string& path)
{
    const std::string* match = nullptr;
    for (const std::string& fileName : fileNames) {
        // readdir order is unspecified, so among several matches the smallest name is taken to
        // make the choice repeatable.
        if (SameName(fileName, wanted) && (match == nullptr || fileName < *match)) match = &fileName;
    }
    return match == nullptr ? path : directory + "/" + *match;
}

// The names in `directory`; none when it cannot be listed.
std::vector<std::string> ListFolder(const std::string& directory)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return names;
    // Only "." and ".." are dropped; subfolders and other entries are listed too and can match.
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace

ElementFiles::ElementFiles(std::string folder) : m_folder(std::move(folder)) {}

ElementFiles::~ElementFiles() = default;

// Passes no read set, so LoadOnce never returns false here and its result is not needed.
std::string ElementFiles::Load(const char* file, int line, const char* function, const char* subFolder,
                               const std::string& name, CXmlReader& reader)
{
    std::string path;
    LoadOnce(file, line, function, subFolder, name, reader, path, nullptr);
    return path;
}

CXmlNode ElementFiles::Node(const char* file, int line, const char* function, const char* subFolder,
                            const std::string& name, const char* nodePath, const char* missingText)
{
    CXmlReader reader;
    const std::string path = Load(file, line, function, subFolder, name, reader);
    return ReaderNode(file, line, function, reader, path, nodePath, missingText);  // the node keeps the document
}

bool ElementFiles::LoadOnce(const char* file, int line, const char* function, const char* subFolder,
                            const std::string& name, CXmlReader& reader, std::string& path,
                            std::unordered_set<std::string>* read)
{
    CheckPlainName(file, line, function, name);
    // Listings are kept per subfolder for the life of this object, so the directory path is built
    // once and the folder is listed at most once.
    Listing& listing = m_listings[subFolder];
    if (listing.directory.empty()) listing.directory = m_folder + "/" + subFolder;
    const std::string& directory = listing.directory;
    path.clear();
    // The extra 5 covers the "/" separator and the ".xml" extension.
    path.reserve(directory.size() + name.size() + 5);
    path.append(directory).append("/").append(name).append(".xml");
    // Opening is the look-up: a missing file is the rare case.
    if (read != nullptr) {
        // The path is recorded before opening, so a second request for the same file returns false
        // without reading it again.
        const auto [entry, added] = read->insert(path);
        if (!added) return false;
        if (reader.LoadFileIfExists(path)) return true;
        // Removed on a miss, so the case-insensitive path found below can be recorded instead of
        // the unused exact one.
        read->erase(entry);
    } else if (reader.LoadFileIfExists(path)) {
        return true;
    }
    // The listing is taken on the first miss only; a file added to the folder later is not seen by
    // this object.
    if (!listing.listed) {
        listing.names = ListFolder(directory);
        listing.listed = true;
    }
    // The comparison covers the whole file name including ".xml". With no match the exact path is
    // kept, and LoadFile below reports that it is missing.
    path = NoCaseMatch(listing.names, directory, name + ".xml", path);
    // A file that cannot be read ends the whole load, so it may count as read.
    if (read != nullptr && !read->insert(path).second) return false;
    reader.LoadFile(path);
    return true;
}

std::string AttributeOrEmpty(const CXmlNode& node, const char* name)
{
    // Reads one attribute through the same Attributes helper the loaders use for many.
    const char* const names[] = {name};
    return std::string(Attributes<1>(node, names)[0]);
}

CXmlNode FileNode(const char* file, int line, const char* function, const std::string& path, const char* nodePath,
                  const char* missingText)
{
    CXmlReader reader;
    reader.LoadFile(path);
    return ReaderNode(file, line, function, reader, path, nodePath, missingText);  // the node keeps the document
}

CXmlNode ReaderNode(const char* file, int line, const char* function, const CXmlReader& reader,
                    const std::string& path, const char* nodePath, const char* missingText)
{
    CXmlNode node;
    if (!reader.FindSingleNode(nodePath, node)) {
        FailLogged(file, line, function, missingText + path, MetaCode2024::XmlNodeNotExist);
    }
    return node;
}

ChildElements::ChildElements(const CXmlNode& element, const char* name) : m_name(name)
{
    // The first child is used if it matches; otherwise Next advances to the first matching
    // sibling, and m_started is false when there is none.
    m_started = element.GetFirstChildElement(m_child) && (Matches() || Next());
}

// A null name makes every child element match.
bool ChildElements::Matches() const { return m_name == nullptr || SameName(m_child.GetNodeNameView(), m_name); }

bool ChildElements::Next()
{
    while (m_child.GetNextSiblingElement(m_child)) {
        if (Matches()) return true;
    }
    return false;
}

std::vector<std::string> ChildAttributes(const CXmlNode& element, const char* child, const char* attribute)
{
    std::vector<std::string> values;
    // One entry is added per matching child, in document order, including children whose attribute
    // text is empty.
    for (const CXmlNode& node : ChildElements(element, child)) values.push_back(AttributeOrEmpty(node, attribute));
    return values;
}

}  // namespace meta2024
