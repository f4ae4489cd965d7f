/*
 * Reads the name lists of a metadata folder's index file Meta.xml. Each of the four sections is
 * described by a Section record: its node path, its entry element, its fault text and the name of
 * the function that reports. Every loader ends in SectionNames, which finds the section's node and
 * collects the internalName attribute of each entry. The single-list loaders read the file on
 * every call through LoadNames, while LoadAll reads it once and takes all four sections from the
 * same reader.
 */
#include "Meta2024Loader.h"

#include "MetaSupport2024.h"
#include "kel/xml.h"

struct CMeta2024Loader::Section {
    const char* path;
    const char* entry;
    const char* missingText;
    const char* function;
};

namespace {

// The function names given here are those of the public loaders, so SectionNames reports a fault
// under the name of the loader that was called.
const CMeta2024Loader::Section kBehaviors{"Meta/CommonBehaviors", "Behavior", "CommonBehaviors node not exists. file:",
                                          "CMeta2024Loader::LoadBehaviors"};
const CMeta2024Loader::Section kClasses{"Meta/CommonClasses", "Class", "CommonClasses node not exists. file:",
                                        "CMeta2024Loader::LoadClasses"};
const CMeta2024Loader::Section kLinks{"Meta/CommonRelationships", "Relationship",
                                      "CommonRelationships node not exists. file:", "CMeta2024Loader::LoadLinks"};
const CMeta2024Loader::Section kDomains{"Meta/Domains", "Domain", "Domains node not exists. file:",
                                        "CMeta2024Loader::LoadDomains"};

}  // namespace

std::vector<std::string> CMeta2024Loader::LoadClasses(const std::string& folder) { return LoadNames(folder, kClasses); }

std::vector<std::string> CMeta2024Loader::LoadLinks(const std::string& folder) { return LoadNames(folder, kLinks); }

std::vector<std::string> CMeta2024Loader::LoadBehaviors(const std::string& folder)
{
    return LoadNames(folder, kBehaviors);
}

std::vector<std::string> CMeta2024Loader::LoadDomains(const std::string& folder) { return LoadNames(folder, kDomains); }

void CMeta2024Loader::LoadAll(const std::string& folder, std::vector<std::string>& behaviors,
                              std::vector<std::string>& classes, std::vector<std::string>& links,
                              std::vector<std::string>& domains)
{
    const std::string path = folder + "/Meta.xml";
    CXmlReader reader;
    // One LoadFile serves all four sections, whereas calling the four loaders one after another
    // reads the file four times.
    reader.LoadFile(path);
    behaviors = SectionNames(reader, path, kBehaviors);
    classes = SectionNames(reader, path, kClasses);
    links = SectionNames(reader, path, kLinks);
    domains = SectionNames(reader, path, kDomains);
}

std::vector<std::string> CMeta2024Loader::LoadNames(const std::string& folder, const Section& section)
{
    // Each call reads Meta.xml again, so asking for several lists this way reads the file once per
    // list.
    const std::string path = folder + "/Meta.xml";
    CXmlReader reader;
    reader.LoadFile(path);
    return SectionNames(reader, path, section);
}

std::vector<std::string> CMeta2024Loader::SectionNames(const CXmlReader& reader, const std::string& path,
                                                       const Section& section)
{
    const CXmlNode node = META2024_READER_NODE(section.function, reader, path, section.path, section.missingText);
    return meta2024::ChildAttributes(node, section.entry, "internalName");
}
