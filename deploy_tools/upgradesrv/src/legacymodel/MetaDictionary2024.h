#pragma once
// One loaded 2024 metadata model: classes, lookups, links, behaviours and domains
// of a metadata folder, indexed by lower-cased name (classes also by id), and the
// class hierarchy in both directions. Read-only once loaded.
#include "NameIndex2024.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CMetaBehavior2024;
class CMetaClass2024;
class CMetaDomain2024;
class CMetaLink2024;
class CMetaLookup2024;
namespace meta2024 {
class ElementFiles;
}

class CMetaDictionary2024 {
public:
    CMetaDictionary2024();
    CMetaDictionary2024(const CMetaDictionary2024&);
    CMetaDictionary2024& operator=(const CMetaDictionary2024&);
    CMetaDictionary2024(CMetaDictionary2024&&) noexcept;
    CMetaDictionary2024& operator=(CMetaDictionary2024&&) noexcept;
    ~CMetaDictionary2024();

    // Fills the dictionary from a metadata folder; the first fault is thrown.
    void Load(const std::string& folder);

    // Look-ups by name ignore letter case; a miss writes an error record and throws.
    std::shared_ptr<CMetaClass2024> GetClass(const std::string& name) const;       // 0xA4C00050
    std::shared_ptr<CMetaClass2024> GetClass(uint32_t classId) const;              // 0xA4C00050
    std::shared_ptr<CMetaLookup2024> GetLookup(const std::string& name) const;     // 0xA4C0004F
    std::shared_ptr<CMetaLink2024> GetLink(const std::string& name) const;         // 0xA4C00051
    std::shared_ptr<CMetaBehavior2024> GetBehavior(const std::string& name) const; // 0xA4C0010C
    std::shared_ptr<CMetaDomain2024> GetDomain(const std::string& name) const;     // 0xA4C0004F

    // Exist look-ups never fail; the out-parameter is set only when found.
    bool ExistClass(const std::string& name) const;
    bool ExistClass(const std::string& name, std::shared_ptr<CMetaClass2024>& metaClass) const;
    bool ExistClass(uint32_t classId) const;
    bool ExistLookup(const std::string& name) const;
    bool ExistLink(const std::string& name) const;
    bool ExistLink(const std::string& name, std::shared_ptr<CMetaLink2024>& link) const;
    bool ExistBehavior(const std::string& name) const;
    bool ExistBehavior(const std::string& name, std::shared_ptr<CMetaBehavior2024>& behavior) const;
    bool ExistDomain(const std::string& name) const;

    // Copies of the element lists, in the order the load added the elements.
    std::vector<std::shared_ptr<CMetaClass2024>> GetClasses() const { return m_classes.Items(); }
    std::vector<std::shared_ptr<CMetaLookup2024>> GetLookups() const { return m_lookups.Items(); }
    std::vector<std::shared_ptr<CMetaLink2024>> GetLinks() const { return m_links.Items(); }
    std::vector<std::shared_ptr<CMetaBehavior2024>> GetBehaviors() const { return m_behaviors.Items(); }
    std::vector<std::shared_ptr<CMetaDomain2024>> GetDomains() const { return m_domains.Items(); }

    // The parent's name as the hierarchy file writes it; empty for a root class.
    std::string GetParentClass(const std::string& name) const;
    // The direct sub-classes, lower-cased, ascending; empty when there are none.
    std::vector<std::string> GetSubClasses(const std::string& name) const;

private:
    // Each loads the element listed as `name` unless one of that name is there.
    void AddBehavior(meta2024::ElementFiles& files, const std::string& name);
    void AddLink(meta2024::ElementFiles& files, const std::string& name);
    // Reads the class file of `name` unless `readFiles` holds its path already
    // (then its element is in the dictionary under this name), and adds the
    // class or lookup it holds unless one of that name is there.
    void AddClassOrLookup(meta2024::ElementFiles& files, const std::string& name,
                          std::unordered_set<std::string>& readFiles);
    // Completes the classes (parent, then behaviours) and links (behaviours).
    void CompleteClasses();
    void CompleteLinks();
    // Attaches the behaviour objects of `names` to `element`, with a layer of
    // properties for each object that `layered` does not hold yet; the names
    // that name no behaviour are appended to `unresolved`.
    void AttachBehaviors(CMetaClass2024& element, const std::vector<std::string>& names,
                         std::vector<const CMetaBehavior2024*>& layered, std::vector<std::string>& unresolved) const;

    // Each kind by the name it is listed under (letter case ignored).
    CNameIndex2024<CMetaClass2024> m_classes;
    std::map<uint32_t, std::shared_ptr<CMetaClass2024>> m_classIdIndex;
    CNameIndex2024<CMetaLookup2024> m_lookups;
    CNameIndex2024<CMetaLink2024> m_links;
    CNameIndex2024<CMetaBehavior2024> m_behaviors;
    CNameIndex2024<CMetaDomain2024> m_domains;
    std::map<std::string, std::string> m_classHierarchy;
    std::map<std::string, std::vector<std::string>> m_subClassIndex;
    std::vector<std::string> m_behaviorNames;
    std::vector<std::string> m_classNames;
    std::vector<std::string> m_linkNames;
    std::vector<std::string> m_domainNames;
};
