#include "MetaSupport2024.h"

#include "MetaCodes2024.h"
#include "kel/exception.h"
#include "kel/log.h"
#include "kel/xml.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace meta2024 {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Sign and magnitude of the leading number of `text`; the magnitude saturates
// above `limit` (then `overflow` is set).
void ReadNumber(std::string_view text, const char* invalidText, bool& negative, uint64_t& magnitude, uint64_t limit,
                bool& overflow)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9') throw std::invalid_argument(invalidText);
    magnitude = 0;
    overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (!overflow) {
            magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
            if (magnitude > limit) overflow = true;
        }
    }
}

}  // namespace

int32_t ParseInt32(std::string_view text)
{
    bool negative = false;
    bool overflow = false;
    uint64_t magnitude = 0;
    ReadNumber(text, "invalid stoi argument", negative, magnitude, 0x80000000ull, overflow);
    if (overflow || (!negative && magnitude > 0x7FFFFFFFull)) throw std::out_of_range("stoi argument out of range");
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

uint32_t ParseUInt32(std::string_view text)
{
    bool negative = false;
    bool overflow = false;
    uint64_t magnitude = 0;
    ReadNumber(text, "invalid stoul argument", negative, magnitude, 0xFFFFFFFFull, overflow);
    if (overflow) throw std::out_of_range("stoul argument out of range");
    const auto value = static_cast<uint32_t>(magnitude);
    return negative ? static_cast<uint32_t>(0u - value) : value;
}

void Fail(const char* file, int line, const char* function, const std::string& text, int32_t code)
{
    const std::string full = text + KELHrText(code);
    CLog::Print(file, line, function, "errormsg", KELLogLevel::Error, full);
    throw CKELException(code, full);
}

namespace {

// A name from the metadata that would lead outside the element folder.
void CheckPlainName(const char* file, int line, const char* function, const std::string& name)
{
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        Fail(file, line, function, "element name is not a plain file name. name:" + name, MetaCode2024::InvalidData);
    }
}

// True when a file (or anything else) is at `path`, or when that cannot be told.
bool PathTaken(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// The metadata was written where file names ignore letter case, so a listed name
// may differ in case from its file: when the exact file is missing, the file of
// the element folder whose name matches without regard to case is taken (the
// first in name order); `path` when there is none.
template <typename FileNames>
std::string NoCaseMatch(const FileNames& fileNames, const std::string& directory, std::string_view wanted,
                        const std::string& path)
{
    const std::string* match = nullptr;
    for (const auto& entry : fileNames) {
        const std::string& fileName = entry.first;
        if (SameName(fileName, wanted) && (match == nullptr || fileName < *match)) match = &fileName;
    }
    return match == nullptr ? path : directory + "/" + *match;
}

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};
// File name: whether its type needs a look-up to tell if it is a file (a link,
// or a file system that does not say).
using FolderEntries = std::unordered_map<std::string, bool, NameHash, std::equal_to<>>;

// The entries of `directory`; false when the folder cannot be listed.
bool ListFolder(const std::string& directory, FolderEntries& entries)
{
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return false;
    entries.reserve(1024);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.emplace(name, entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN);
    }
    ::closedir(dir);
    return true;
}

}  // namespace

std::string ElementFilePath(const char* file, int line, const char* function, const std::string& folder,
                            const char* subFolder, const std::string& name)
{
    CheckPlainName(file, line, function, name);
    const std::string directory = folder + "/" + subFolder;
    const std::string path = directory + "/" + name + ".xml";
    if (PathTaken(path)) return path;
    FolderEntries entries;
    ListFolder(directory, entries);
    return NoCaseMatch(entries, directory, name + ".xml", path);
}

struct ElementFiles::Listing {
    std::string directory;
    bool listed = false;
    FolderEntries entries;
};

ElementFiles::ElementFiles(std::string folder) : m_folder(std::move(folder)) {}

ElementFiles::~ElementFiles() = default;

const ElementFiles::Listing& ElementFiles::Listed(const char* subFolder)
{
    std::unique_ptr<Listing>& listing = m_listings[subFolder];
    if (!listing) {
        listing = std::make_unique<Listing>();
        listing->directory = m_folder + "/" + subFolder;
        listing->listed = ListFolder(listing->directory, listing->entries);
    }
    return *listing;
}

std::string ElementFiles::Path(const char* file, int line, const char* function, const char* subFolder,
                               const std::string& name)
{
    CheckPlainName(file, line, function, name);
    const Listing& listing = Listed(subFolder);
    if (!listing.listed) return ElementFilePath(file, line, function, m_folder, subFolder, name);
    std::string path;
    path.reserve(listing.directory.size() + name.size() + 5);
    path.append(listing.directory).append("/").append(name).append(".xml");
    const std::string_view wanted = std::string_view(path).substr(listing.directory.size() + 1);
    const auto exact = listing.entries.find(wanted);
    if (exact != listing.entries.end() && (!exact->second || PathTaken(path))) return path;
    return NoCaseMatch(listing.entries, listing.directory, wanted, path);
}

std::string AttributeOrEmpty(const CXmlNode& node, const char* name)
{
    std::string value;
    node.ReadAttributeByNoCase(name, value);
    return value;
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
        Fail(file, line, function, missingText + path, MetaCode2024::XmlNodeNotExist);
    }
    return node;
}

ChildElements::ChildElements(const CXmlNode& element, const char* name) : m_name(name)
{
    m_started = element.GetFirstChildElement(m_child) && (Matches() || Next());
}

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
    for (const CXmlNode& node : ChildElements(element, child)) values.push_back(AttributeOrEmpty(node, attribute));
    return values;
}

}  // namespace meta2024
