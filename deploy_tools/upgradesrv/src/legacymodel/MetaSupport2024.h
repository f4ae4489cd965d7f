#pragma once
// Helpers shared by the 2024 metadata model and its loaders (not exported API;
// the workflow-template conversion reads its numbers with ParseInt32 too).
#include "LoggedFailure.h"
#include "MetaCodes2024.h"
#include "kel/string.h"
#include "kel/xml.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>


namespace meta2024 {

// Copy of `text` with the ASCII letters A to Z folded to lower case; every index
// key and look-up argument of the model goes through this one function.
inline std::string LowerKey(std::string text)
{
    CStringHelper::ToLower(text);
    return text;
}

// Element and attribute-value comparison of the loaders: equal without regard to
// ASCII letter case.
inline bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// Number conversions of the metadata files (and of the old workflow
// definitions): leading white space skipped, one sign, digits up to the first
// non-digit, the rest ignored. A text without a leading digit throws
// std::invalid_argument "invalid <conversion> argument"; a number outside the
// range throws std::out_of_range "<conversion> argument out of range", where
// <conversion> names the standard conversion the value stands for ("stoi",
// "stol"; "stoul" for ParseUInt32). ParseUInt32 wraps a negative number to its
// two's complement.
int32_t ParseInt32(std::string_view text, std::string_view conversion = "stoi");
uint32_t ParseUInt32(std::string_view text);

// The element files of one metadata folder: folder + "/" + subFolder + "/" +
// name + ".xml". `name` comes out of the metadata itself, so a name that is not
// a plain file name (a separator or a NUL in it) would lead outside the folder:
// refused with InvalidData, logged under `function`. When no file has exactly
// that name, the file of the element folder whose name matches without regard to
// letter case is taken (the first in name order). A file is opened at its exact
// name without a look-up first (a load reads thousands), and an element folder
// is listed, once, only when a name has no file of exactly that name.
class ElementFiles {
public:
    explicit ElementFiles(std::string folder);
    ~ElementFiles();
    ElementFiles(const ElementFiles&) = delete;
    ElementFiles& operator=(const ElementFiles&) = delete;

    // Loads the element file of `name` into `reader` and gives its path. Faults:
    // a name that is not a plain file name, and the reader's.
    std::string Load(const char* file, int line, const char* function, const char* subFolder,
                     const std::string& name, CXmlReader& reader);
    // The element at `nodePath` of that file, as FileNode gives it.
    CXmlNode Node(const char* file, int line, const char* function, const char* subFolder, const std::string& name,
                  const char* nodePath, const char* missingText);
    // The same for files that more than one name may lead to: a file whose path
    // `read` holds already is not loaded again (false); the path of a file loaded
    // is added to it.
    bool LoadOnce(const char* file, int line, const char* function, const char* subFolder, const std::string& name,
                  CXmlReader& reader, std::string& path, std::unordered_set<std::string>* read);

private:
    struct Listing {
        std::string directory;
        bool listed = false;
        std::vector<std::string> names;
    };

    std::string m_folder;
    std::map<std::string, Listing> m_listings;  // by element folder, listed on the first miss
};

// Reads attribute `name` of `node` into a fresh text (empty when absent).
std::string AttributeOrEmpty(const CXmlNode& node, const char* name);

// Attributes of one element read in a single pass (see
// CXmlNode::ReadAttributesByNoCase), by their position in the names given: views
// into the element's document, valid while the element is.
template <size_t N>
class Attributes {
public:
    Attributes(const CXmlNode& element, const char* const (&names)[N]) : Attributes(element, names, N) {}
    // The first `count` (at most N) of `names`.
    Attributes(const CXmlNode& element, const char* const* names, size_t count)
        : m_found(element.ReadAttributesByNoCase(names, count < N ? count : N, m_values.data()))
    {
    }

    bool Has(size_t i) const { return ((m_found >> i) & 1u) != 0; }
    // The value; empty when absent.
    std::string_view operator[](size_t i) const { return m_values[i]; }
    // The value of an attribute that the file must carry: when it is absent,
    // FailLogged with XmlAttributeNotExist and the text `missingText()` gives (made only then).
    template <typename MissingText>
    std::string_view Required(const char* file, int line, const char* function, size_t i,
                              MissingText&& missingText) const
    {
        if (!Has(i)) FailLogged(file, line, function, missingText(), MetaCode2024::XmlAttributeNotExist);
        return m_values[i];
    }

private:
    std::array<std::string_view, N> m_values{};
    uint64_t m_found;
};

// Reads attribute `name` of `element`, which the file must carry: when it is
// absent, FailLogged with XmlAttributeNotExist and the text `missingText()` gives
// (made only then: most attributes are there).
template <typename MissingText>
std::string RequiredAttribute(const char* file, int line, const char* function, const CXmlNode& element,
                              const char* name, MissingText&& missingText)
{
    const char* const names[] = {name};
    return std::string(Attributes<1>(element, names).Required(file, line, function, 0, missingText));
}

// Loads the XML file at `path` and gives its first element at `nodePath` (see
// CXmlReader::FindSingleNode); when there is none, FailLogged with XmlNodeNotExist and
// `missingText` + path. A file that cannot be read throws the reader's error.
CXmlNode FileNode(const char* file, int line, const char* function, const std::string& path, const char* nodePath,
                  const char* missingText);
// The same on a reader that has loaded the file at `path` already.
CXmlNode ReaderNode(const char* file, int line, const char* function, const CXmlReader& reader,
                    const std::string& path, const char* nodePath, const char* missingText);

// The child elements of `element` in document order; with a name, only those
// so named (letter case ignored). A single pass over the document, for a range
// `for`: the node handed out is valid until the next step.
class ChildElements {
public:
    explicit ChildElements(const CXmlNode& element, const char* name = nullptr);

    class iterator {
    public:
        explicit iterator(ChildElements* range) : m_range(range) {}
        const CXmlNode& operator*() const { return m_range->m_child; }
        iterator& operator++()
        {
            if (!m_range->Next()) m_range = nullptr;
            return *this;
        }
        bool operator!=(const iterator& other) const { return m_range != other.m_range; }

    private:
        ChildElements* m_range;
    };
    iterator begin() { return iterator(m_started ? this : nullptr); }
    iterator end() { return iterator(nullptr); }

private:
    bool Matches() const;
    bool Next();  // the next matching child; false at the end

    CXmlNode m_child;  // holds the walk's position
    const char* m_name;
    bool m_started;
};

// Attribute `attribute` (empty when absent) of every child named `child` of
// `element`, in document order.
std::vector<std::string> ChildAttributes(const CXmlNode& element, const char* child, const char* attribute);

}  // namespace meta2024

#define META2024_FAIL(function, text, code) ::FailLogged(__FILE__, __LINE__, function, text, code)
#define META2024_ATTRIBUTE(function, element, name, missingText) \
    ::meta2024::RequiredAttribute(__FILE__, __LINE__, function, element, name, \
                                  [&]() -> std::string { return missingText; })
#define META2024_NODE(function, path, nodePath, missingText) \
    ::meta2024::FileNode(__FILE__, __LINE__, function, path, nodePath, missingText)
#define META2024_READER_NODE(function, reader, path, nodePath, missingText) \
    ::meta2024::ReaderNode(__FILE__, __LINE__, function, reader, path, nodePath, missingText)
#define META2024_ELEMENT_FILE(function, files, sub, name, reader) \
    (files).Load(__FILE__, __LINE__, function, sub, name, reader)
#define META2024_ELEMENT_NODE(function, files, sub, name, nodePath, missingText) \
    (files).Node(__FILE__, __LINE__, function, sub, name, nodePath, missingText)
#define META2024_REQUIRED(function, attributes, index, missingText) \
    (attributes).Required(__FILE__, __LINE__, function, index, [&]() -> std::string { return missingText; })
