#include "MetaSupport2024.h"

#include "MetaCodes2024.h"
#include "kel/exception.h"
#include "kel/log.h"
#include "kel/xml.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace meta2024 {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Sign and magnitude of the leading number of `text`; the magnitude saturates
// above `limit` (then `overflow` is set).
void ReadNumber(const std::string& text, const char* invalidText, bool& negative, uint64_t& magnitude, uint64_t limit,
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

int32_t ParseInt32(const std::string& text)
{
    bool negative = false;
    bool overflow = false;
    uint64_t magnitude = 0;
    ReadNumber(text, "invalid stoi argument", negative, magnitude, 0x80000000ull, overflow);
    if (overflow || (!negative && magnitude > 0x7FFFFFFFull)) throw std::out_of_range("stoi argument out of range");
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

uint32_t ParseUInt32(const std::string& text)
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

std::string ElementFilePath(const char* file, int line, const char* function, const std::string& folder,
                            const char* subFolder, const std::string& name)
{
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        Fail(file, line, function, "element name is not a plain file name. name:" + name, MetaCode2024::InvalidData);
    }
    const std::string directory = folder + "/" + subFolder;
    const std::string path = directory + "/" + name + ".xml";
    // The metadata was written where file names ignore letter case, so a listed
    // name may differ in case from its file: take the file whose name matches
    // without regard to case (the first in name order) when the exact one is missing.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return path;
    const std::string wanted = name + ".xml";
    std::string match;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string fileName = it->path().filename().string();
        if (SameName(fileName, wanted) && (match.empty() || fileName < match)) match = fileName;
    }
    return match.empty() ? path : directory + "/" + match;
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

ChildElements::ChildElements(const CXmlNode& element, const char* name) : m_parent(element), m_name(name)
{
    m_started = m_parent.GetFirstChildNode(m_child) && (Matches() || Next());
}

bool ChildElements::Matches() const { return m_name == nullptr || SameName(m_child.GetNodeName(), m_name); }

bool ChildElements::Next()
{
    while (m_parent.GetNextChildNode(m_child)) {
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
