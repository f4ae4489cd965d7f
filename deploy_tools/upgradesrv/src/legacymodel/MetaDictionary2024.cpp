/*
 * Builds one dictionary from a metadata folder in a fixed order. First come the class hierarchy
 * and its reverse index and the four name lists, then domains, behaviours, classes with lookups,
 * and links through their loaders, and then the members that only a domain names. Only after every
 * element is in place are classes completed with their parent and behaviours, and links with their
 * behaviours, so a name can refer to an element that was loaded later. The dictionary keeps the
 * first element added under a name in any letter case. Get methods throw on a miss, while Exist
 * methods only report.
 */
#include "MetaDictionary2024.h"

#include "ClassHierarchy2024Loader.h"
#include "Meta2024Loader.h"
#include "MetaBehavior2024.h"
#include "MetaBehavior2024Loader.h"
#include "MetaClass2024.h"
#include "MetaClass2024Loader.h"
#include "MetaCodes2024.h"
#include "MetaDomain2024.h"
#include "MetaDomain2024Loader.h"
#include "MetaLink2024.h"
#include "MetaLink2024Loader.h"
#include "MetaLookup2024.h"
#include "MetaLookup2024Loader.h"
#include "MetaProperty2024.h"
#include "MetaSupport2024.h"
#include "kel/log.h"
#include "kel/xml.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

using meta2024::LowerKey;

CMetaDictionary2024::CMetaDictionary2024() = default;
CMetaDictionary2024::CMetaDictionary2024(const CMetaDictionary2024&) = default;
CMetaDictionary2024& CMetaDictionary2024::operator=(const CMetaDictionary2024&) = default;
CMetaDictionary2024::CMetaDictionary2024(CMetaDictionary2024&&) noexcept = default;
CMetaDictionary2024& CMetaDictionary2024::operator=(CMetaDictionary2024&&) noexcept = default;
CMetaDictionary2024::~CMetaDictionary2024() = default;

namespace {

// Loads the element listed as `name` unless the name (any letter case) is in
// `elements` already; the new element, or empty when it was there.
template <typename T, typename Loader>
std::shared_ptr<T> AddElement(CNameIndex2024<T>& elements, meta2024::ElementFiles& files, const std::string& name,
                              Loader load)
{
    // A name met again in any letter case, whether from a list or from a domain, is not loaded
    // twice, and the first element stays.
    if (elements.Contains(name)) return nullptr;
    // Faults from the loader are not caught, so the first one ends Load.
    std::shared_ptr<T> element = load(files, name);
    elements.Add(name, element);
    return element;
}

// The element of `name` (any letter case); a miss writes an error record under
// `function` and throws `code` with `missingText` + name.
template <typename T>
std::shared_ptr<T> FindElement(const CNameIndex2024<T>& elements, const std::string& name, const char* function,
                               const char* missingText, int32_t code)
{
    std::shared_ptr<T> element;
    // The fault text is the prefix with the name appended, e.g. "class not exist.class:Part".
    if (!elements.Find(name, element)) META2024_FAIL(function, missingText + name, code);
    return element;
}

// Writes one Info record per name, under a prefix naming the class or link; an unresolved
// behaviour does not stop the load.
void NoteUnresolved(const std::string& prefix, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        CLog::Print(__FILE__, __LINE__, "CMetaDictionary2024::Load", "infomsg", KELLogLevel::Info,
                    prefix + " behavior:" + name);
    }
}

}  // namespace

void CMetaDictionary2024::Load(const std::string& folder)
{
    *this = CMetaDictionary2024();  // a second load starts from an empty dictionary
    // Keys are the lower-cased child names and values are the parent names as written, which is
    // why the look-ups below lower-case the child first.
    m_classHierarchy = CClassHierarchy2024Loader::Load(folder);
    // Walking the std::map in key order fills each parent's list in ascending order, e.g. children
    // "bolt" and "nut" of "Part" give m_subClassIndex["part"] = {"bolt", "nut"}.
    for (const auto& [child, parent] : m_classHierarchy) m_subClassIndex[LowerKey(parent)].push_back(child);

    CMeta2024Loader::LoadAll(folder, m_behaviorNames, m_classNames, m_linkNames, m_domainNames);

    // One ElementFiles serves every element load below.
    meta2024::ElementFiles files(folder);
    // Holds the paths of the class files read so far, so a class listed twice or also named by a
    // domain has its file parsed once.
    std::unordered_set<std::string> classFiles;
    classFiles.reserve(m_classNames.size());
    // Domains come first so that their member lists are there for the second pass below.
    for (const std::string& name : m_domainNames) {
        AddElement(m_domains, files, name, [](meta2024::ElementFiles& f, const std::string& n) {
            return CMetaDomain2024Loader::Load(f, n);
        });
    }
    for (const std::string& name : m_behaviorNames) AddBehavior(files, name);
    for (const std::string& name : m_classNames) AddClassOrLookup(files, name, classFiles);
    for (const std::string& name : m_linkNames) AddLink(files, name);

    // Members that only a domain names. The domain list is copied: nothing below
    // adds domains, but the walk must not depend on that.
    const auto domains = m_domains.Items();
    for (const auto& domain : domains) {
        for (const std::string& name : domain->GetBehaviors()) AddBehavior(files, name);
        for (const std::string& name : domain->GetClasses()) AddClassOrLookup(files, name, classFiles);
        for (const std::string& name : domain->GetLinks()) AddLink(files, name);
    }

    // Completion waits until every class, behaviour and link is in, so parents and behaviours
    // resolve wherever they were listed.
    CompleteClasses();
    CompleteLinks();
}

// A class takes over its parent as the parent stands at that point: all it
// gathered when it came earlier in the list, only its own file otherwise. Then
// it takes the behaviours its names resolve to, its own names first. Nothing is
// copied (see CMetaClass2024), and a completed parent's names are not walked
// again: its attached behaviours and its unresolved names stand for them, so
// the load grows with the classes, not with the depth of the hierarchy.
void CMetaDictionary2024::CompleteClasses()
{
    // Holds unresolved names only for classes that had any, so a child of a completed parent can
    // take them over without walking the parent's names again.
    std::unordered_map<const CMetaClass2024*, std::vector<std::string>> unresolvedOf;  // completed classes with any
    // Both are scratch lists reused for each class and cleared before use.
    std::vector<const CMetaBehavior2024*> layered;
    std::vector<std::string> unresolved;
    const auto& classes = m_classes.Items();
    for (size_t position = 0; position < classes.size(); ++position) {
        const std::shared_ptr<CMetaClass2024>& metaClass = classes[position];
        std::shared_ptr<CMetaClass2024> parent;
        bool parentCompleted = false;  // the classes before this one are
        const auto parentEntry = m_classHierarchy.find(LowerKey(metaClass->GetInternalName()));
        if (parentEntry != m_classHierarchy.end()) {
            const size_t parentPosition = m_classes.PositionOfKey(LowerKey(parentEntry->second));
            // A parent that is at no position goes to GetClass, which throws ClassNotExist when
            // the name is not there either, so a hierarchy entry naming an unknown class ends the
            // load.
            parent = parentPosition == m_classes.npos ? GetClass(parentEntry->second) : classes[parentPosition];
            // With classes [Part, Bolt] and Bolt's parent Part, Bolt sits at 1 and Part at 0, so
            // Part is completed; with [Bolt, Part] it is not, and Bolt walks Part's own names
            // itself.
            parentCompleted = parentPosition < position;
        }
        const std::vector<std::string>& ownNames = metaClass->GetOwnBehaviors();
        // Counts the own names, plus the parent's own names only when those are walked here: 3 own
        // names and 2 from an uncompleted parent reserve 5.
        const size_t names = ownNames.size() + (parent && !parentCompleted ? parent->GetOwnBehaviors().size() : 0);
        metaClass->ReserveCompletion(names);
        if (parent) metaClass->InheritFrom(parent);
        // Cleared for each class, so the dedupe of property layers covers only this class's own
        // names and its parent's names.
        layered.clear();
        unresolved.clear();
        // Own names go first, so their property layers come before the parent's.
        AttachBehaviors(*metaClass, ownNames, layered, unresolved);
        if (parentCompleted) {
            // Its behaviours' properties came with the parent's layer.
            metaClass->SupportBehaviorsOf(parent);
            const auto it = unresolvedOf.find(parent.get());
            // The parent's unresolved names follow the class's own names in the record.
            if (it != unresolvedOf.end()) unresolved.insert(unresolved.end(), it->second.begin(), it->second.end());
        } else if (parent) {
            // The same `layered` is passed, so a behaviour named by both the class and its parent
            // gets a single property layer.
            AttachBehaviors(*metaClass, parent->GetOwnBehaviors(), layered, unresolved);
        }
        if (!unresolved.empty()) {
            NoteUnresolved("class behavior abnormal.class:" + metaClass->GetInternalName(), unresolved);
            // Kept only when non-empty, so a miss in unresolvedOf means the parent resolved all
            // its names.
            unresolvedOf[metaClass.get()] = unresolved;
        }
    }
}

void CMetaDictionary2024::CompleteLinks()
{
    // Links have no parent, so only their own names are walked, with a fresh `layered` for each
    // link.
    for (const auto& link : m_links.Items()) {
        CMetaClass2024& element = *link;
        std::vector<const CMetaBehavior2024*> layered;
        std::vector<std::string> unresolved;
        AttachBehaviors(element, element.GetOwnBehaviors(), layered, unresolved);
        if (!unresolved.empty()) NoteUnresolved("link behavior abnormal.link:" + link->GetInternalName(), unresolved);
    }
}

void CMetaDictionary2024::AttachBehaviors(CMetaClass2024& element, const std::vector<std::string>& names,
                                          std::vector<const CMetaBehavior2024*>& layered,
                                          std::vector<std::string>& unresolved) const
{
    for (const std::string& name : names) {
        std::shared_ptr<CMetaBehavior2024> behavior;
        // A name with no behaviour is noted and skipped rather than failing the load.
        if (!m_behaviors.Find(name, behavior)) {
            unresolved.push_back(name);
            continue;
        }
        // Every resolved name attaches its object, repeats included; only the property layer is
        // guarded by `layered`.
        element.AddBehavior(behavior);
        if (std::find(layered.begin(), layered.end(), behavior.get()) == layered.end()) {
            layered.push_back(behavior.get());
            element.AddBehaviorProperties(behavior);
        }
    }
}

void CMetaDictionary2024::AddClassOrLookup(meta2024::ElementFiles& files, const std::string& name,
                                           std::unordered_set<std::string>& readFiles)
{
    CXmlNode element;
    bool lookup = false;
    // False means the file was read under an earlier name, whose element is already in the
    // dictionary.
    if (!CMetaClass2024Loader::ReadClassFileOnce(files, name, readFiles, element, lookup)) return;
    if (lookup) {
        // A lookup goes only into m_lookups, never into the class indexes.
        if (!m_lookups.Contains(name)) m_lookups.Add(name, CMetaLookup2024Loader::LoadElement(element));
    } else if (!m_classes.Contains(name)) {
        auto metaClass = CMetaClass2024Loader::LoadElement(element);
        m_classes.Add(name, metaClass);
        // emplace does not overwrite, so when two classes share an id, GetClass(classId) gives the
        // first one added.
        m_classIdIndex.emplace(metaClass->GetClassId(), metaClass);
    }
}

void CMetaDictionary2024::AddBehavior(meta2024::ElementFiles& files, const std::string& name)
{
    AddElement(m_behaviors, files, name, [](meta2024::ElementFiles& f, const std::string& n) {
        return CMetaBehavior2024Loader::Load(f, n);
    });
}

void CMetaDictionary2024::AddLink(meta2024::ElementFiles& files, const std::string& name)
{
    AddElement(m_links, files, name,
               [](meta2024::ElementFiles& f, const std::string& n) { return CMetaLink2024Loader::Load(f, n); });
}

std::shared_ptr<CMetaClass2024> CMetaDictionary2024::GetClass(const std::string& name) const
{
    return FindElement(m_classes, name, "CMetaDictionary2024::GetClass", "class not exist.class:",
                       MetaCode2024::ClassNotExist);
}

std::shared_ptr<CMetaClass2024> CMetaDictionary2024::GetClass(uint32_t classId) const
{
    // The id index holds only classes; lookups and links cannot be found by id.
    const auto it = m_classIdIndex.find(classId);
    if (it == m_classIdIndex.end()) {
        META2024_FAIL("CMetaDictionary2024::GetClass", "class not exist.class,classID=:" + std::to_string(classId),
                      MetaCode2024::ClassNotExist);
    }
    return it->second;
}

std::shared_ptr<CMetaLookup2024> CMetaDictionary2024::GetLookup(const std::string& name) const
{
    return FindElement(m_lookups, name, "CMetaDictionary2024::GetLookup", "lookup not exist.lookup:",
                       MetaCode2024::ElementNotExist);
}

std::shared_ptr<CMetaLink2024> CMetaDictionary2024::GetLink(const std::string& name) const
{
    return FindElement(m_links, name, "CMetaDictionary2024::GetLink", "link not exist.link:",
                       MetaCode2024::LinkNotExist);
}

std::shared_ptr<CMetaBehavior2024> CMetaDictionary2024::GetBehavior(const std::string& name) const
{
    return FindElement(m_behaviors, name, "CMetaDictionary2024::GetBehavior", "behavior not exist.behavior:",
                       MetaCode2024::BehaviorNotExist);
}

std::shared_ptr<CMetaDomain2024> CMetaDictionary2024::GetDomain(const std::string& name) const
{
    return FindElement(m_domains, name, "CMetaDictionary2024::GetDomain", "domain not exist.domain:",
                       MetaCode2024::ElementNotExist);
}

bool CMetaDictionary2024::ExistClass(const std::string& name) const { return m_classes.Contains(name); }

bool CMetaDictionary2024::ExistClass(const std::string& name, std::shared_ptr<CMetaClass2024>& metaClass) const
{
    return m_classes.Find(name, metaClass);
}

bool CMetaDictionary2024::ExistClass(uint32_t classId) const { return m_classIdIndex.count(classId) != 0; }

bool CMetaDictionary2024::ExistLookup(const std::string& name) const { return m_lookups.Contains(name); }

bool CMetaDictionary2024::ExistLink(const std::string& name) const { return m_links.Contains(name); }

bool CMetaDictionary2024::ExistLink(const std::string& name, std::shared_ptr<CMetaLink2024>& link) const
{
    return m_links.Find(name, link);
}

bool CMetaDictionary2024::ExistBehavior(const std::string& name) const { return m_behaviors.Contains(name); }

bool CMetaDictionary2024::ExistBehavior(const std::string& name, std::shared_ptr<CMetaBehavior2024>& behavior) const
{
    return m_behaviors.Find(name, behavior);
}

bool CMetaDictionary2024::ExistDomain(const std::string& name) const { return m_domains.Contains(name); }

std::string CMetaDictionary2024::GetParentClass(const std::string& name) const
{
    // The key is lower-cased, but the parent comes back as the hierarchy file spelled it.
    const auto it = m_classHierarchy.find(LowerKey(name));
    return it == m_classHierarchy.end() ? std::string() : it->second;
}

std::vector<std::string> CMetaDictionary2024::GetSubClasses(const std::string& name) const
{
    const auto it = m_subClassIndex.find(LowerKey(name));
    // Returns a copy of the list, so callers cannot change the index.
    return it == m_subClassIndex.end() ? std::vector<std::string>() : it->second;
}
