/*
 * Builds an in-memory metadata dictionary from meta_element rows and answers name queries against
 * it. LoadRows picks one row per kind and case-folded name, decodes every winning document, builds
 * property elements and lookups, then classes, links, property sets and the remaining kinds into a
 * fresh Content, and publishes it under a write lock. Each query copies the current Content
 * pointer under a shared lock and works on that copy, so a concurrent reload does not change what
 * a running query sees. Load reads released rows and keeps the connection for SyncMeta; the Query
 * methods throw through Fail on an unknown name, while the CKELStatus methods return a status
 * instead.
 */
#include "kel/meta.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/log.h"
#include "kel/string.h"
#include "fail.h"
#include "meta_document.h"

#include <map>
#include <mutex>
#include <set>

namespace {

// Returns a lowered copy; every case-insensitive key in this file is built with it.
std::string Lower(std::string s)
{
    CStringHelper::ToLower(s);
    return s;
}

// The match is exact: a metaType of "Class" yields MetaKindUnknown, and LoadRows skips that row.
MetaElementKind KindOf(const std::string& metaType)
{
    static const std::map<std::string, MetaElementKind> kinds = {
        {"class", MetaKindClass},       {"link", MetaKindLink},       {"property", MetaKindProperty},
        {"property_set", MetaKindPropertySet}, {"lookup", MetaKindLookup}, {"behavior", MetaKindBehavior},
        {"method", MetaKindMethod},     {"concept", MetaKindConcept}, {"domain", MetaKindDomain}};
    auto it = kinds.find(metaType);
    return it == kinds.end() ? MetaKindUnknown : it->second;
}

// The language is lowered before the lookup; an empty string means no display name in that
// language.
std::string DisplayName(const std::map<std::string, std::string>& names, const std::string& language)
{
    auto it = names.find(Lower(language));
    return it == names.end() ? std::string() : it->second;
}

using kelinner::Fail;

}  // namespace

// Everything one load produced; replaced whole, so readers never see half a load.
struct CMetaDictionary::Content {
    // (kind, lower-case name) -> element; QueryElement looks through the kinds in order.
    std::map<std::pair<int32_t, std::string>, std::shared_ptr<CMetaElement>> elements;
    // Lower-case name -> class or link, in name order.
    std::map<std::string, std::shared_ptr<CMetaClass>> classes;
    // Lower-case name -> lookup: the lookup elements, then the lookups that
    // classes and property sets declare inline (an element of the name wins).
    std::map<std::string, std::shared_ptr<CMetaLookup>> lookups;
    // Lower-case name -> the stored property elements.
    std::map<std::string, std::shared_ptr<CMetaProperty>> propertyElements;
    // The properties of the property sets, sets in name order.
    std::vector<std::shared_ptr<CMetaProperty>> setProperties;
};

CMetaElement::~CMetaElement() = default;

std::string CMetaElement::GetDisplayName(const std::string& language) const
{
    return DisplayName(m_displayName, language);
}

bool CMetaProperty::IsLookupProperty() const
{
    return CStringHelper::StringCompare(m_dataType, "lookup", false) == 0;
}

std::string CMetaProperty::GetDisplayName(const std::string& language) const
{
    return DisplayName(m_displayName, language);
}

// Falls back to the raw value when the value is unknown or has no name in the language. Example:
// values {"a"} with names {en: "Alpha"}: ("en", "a") gives "Alpha", ("fr", "a") gives "a".
std::string CMetaLookup::GetLookupValue(const std::string& language, const std::string& value) const
{
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (m_values[i] != value) continue;
        std::string text = DisplayName(m_valueDisplayNames[i], language);
        return text.empty() ? value : text;
    }
    return value;
}

// Display names are tried first, then exact internal names; an empty result means no match. An
// empty text skips the first loop, so a value without a display name never matches it.
std::string CMetaLookup::GetLookupValueInternalName(const std::string& language, const std::string& text) const
{
    for (size_t i = 0; i < m_values.size(); ++i)
        if (!text.empty() && DisplayName(m_valueDisplayNames[i], language) == text) return m_values[i];
    for (const std::string& value : m_values)
        if (value == text) return value;
    return std::string();
}

// m_byName is keyed by lowered names, so the lookup ignores case; null when absent.
std::shared_ptr<CMetaProperty> CMetaClass::FindProperty(const std::string& name) const
{
    auto it = m_byName.find(Lower(name));
    return it == m_byName.end() ? nullptr : it->second;
}

// Starting with an empty Content lets queries made before any load find nothing instead of
// dereferencing null.
CMetaDictionary::CMetaDictionary() : m_content(std::make_shared<Content>()) {}
CMetaDictionary::~CMetaDictionary() = default;

// The caller's copy keeps this Content alive even after a reload replaces it.
std::shared_ptr<const CMetaDictionary::Content> CMetaDictionary::Snapshot() const
{
    std::shared_lock lock(m_mutex);
    return m_content;
}

void CMetaDictionary::LoadRows(const std::vector<Row>& rows)
{
    // 1. The winning row of every element: the largest owner type, the first of equal ones.
    std::map<std::pair<int32_t, std::string>, const Row*> winners;
    for (const Row& row : rows) {
        MetaElementKind kind = KindOf(row.metaType);
        if (kind == MetaKindUnknown) continue;
        auto key = std::make_pair(static_cast<int32_t>(kind), Lower(row.internalName));
        auto it = winners.find(key);
        // Example: rows (class, "Order", owner 1) and (class, "ORDER", owner 2) share a key, and
        // the owner 2 row wins; a later row that also has owner 2 does not replace it.
        if (it != winners.end() && it->second->ownerType >= row.ownerType) continue;
        winners[key] = &row;
    }
    // 2. Every winning document decoded before anything is built: a bad one
    //    leaves the earlier content in force.
    std::map<std::pair<int32_t, std::string>, std::shared_ptr<meta::Elementer>> docs;
    for (const auto& [key, row] : winners) docs[key] = kelmeta::DecodeDocument(row->metaType, row->internalName, row->document);
    // Both helpers search the decoded documents rather than built objects, so concepts and sets
    // resolve whatever the build order. The casts depend on the document decoded for that key's
    // kind.
    auto conceptOf = [&](const std::string& name) -> const meta::Concept* {
        auto it = docs.find(std::make_pair(static_cast<int32_t>(MetaKindConcept), Lower(name)));
        return it == docs.end() ? nullptr : static_cast<const meta::Concept*>(it->second.get());
    };
    auto setOf = [&](const std::string& name) -> const meta::PropertySet* {
        auto it = docs.find(std::make_pair(static_cast<int32_t>(MetaKindPropertySet), Lower(name)));
        return it == docs.end() ? nullptr : static_cast<const meta::PropertySet*>(it->second.get());
    };

    auto content = std::make_shared<Content>();
    auto MakeProperty = [](const meta::Property& doc) {
        auto prop = std::make_shared<CMetaProperty>();
        prop->m_internalName = doc.InternalName;
        // An empty Field falls back to the internal name.
        prop->m_field = doc.Field.empty() ? doc.InternalName : doc.Field;
        prop->m_dataType = doc.DataType;
        prop->m_defaultValue = doc.DefaultVal;
        prop->m_refLookup = doc.RefLookup;
        prop->m_length = doc.Length;
        prop->m_isSystem = doc.IsSystem;
        prop->m_displayName = kelmeta::FoldDisplayNames(doc.DisplayName);
        return prop;
    };
    auto MakeLookup = [](const meta::Lookup& doc) {
        auto lookup = std::make_shared<CMetaLookup>();
        lookup->m_kind = MetaKindLookup;
        lookup->m_metaType = "lookup";
        lookup->m_internalName = doc.InternalName;
        lookup->m_visibility = doc.Visibility;
        lookup->m_displayName = kelmeta::FoldDisplayNames(doc.DisplayName);
        for (const auto& item : doc.Items) {
            lookup->m_values.push_back(item.InternalName);
            lookup->m_valueDisplayNames.push_back(kelmeta::FoldDisplayNames(item.DisplayName));
        }
        return lookup;
    };
    // The name and metaType come from the row, not from the document.
    auto fillElement = [&](CMetaElement& e, int32_t kind, const meta::Element& doc, const Row& row) {
        e.m_kind = kind;
        e.m_metaType = row.metaType;
        e.m_internalName = row.internalName;
        e.m_visibility = doc.Visibility;
        e.m_ownerType = row.ownerType;
        e.m_displayName = kelmeta::FoldDisplayNames(doc.DisplayName);
    };

    // Property elements and lookups first: classes and property sets refer to them.
    for (const auto& [key, doc] : docs) {
        // at() cannot miss: docs has exactly the keys of winners.
        const Row& row = *winners.at(key);
        if (key.first == MetaKindProperty) {
            // Kept as a CMetaProperty for set resolution and QueryRefClassOfProperty; the second
            // pass also adds a plain element under the same key.
            content->propertyElements[key.second] = MakeProperty(static_cast<const meta::Property&>(*doc));
        } else if (key.first == MetaKindLookup) {
            auto lookup = MakeLookup(static_cast<const meta::Lookup&>(*doc));
            fillElement(*lookup, key.first, doc->Common(), row);
            content->lookups[key.second] = lookup;
            content->elements[key] = lookup;
        }
    }
    auto addInlineLookups = [&](const meta::List<meta::Lookup>& lookups) {
        for (const auto& l : lookups) {
            // Every lookup element is added in the first pass, so an inline lookup never replaces
            // one; among inline lookups of one name, the first one processed stays.
            if (l.InternalName.empty() || content->lookups.count(Lower(l.InternalName))) continue;
            content->lookups[Lower(l.InternalName)] = MakeLookup(l);
        }
    };

    // The properties a property set contributes: its details, or else its listed
    // names resolved through the stored property elements.
    auto propertiesOfSet = [&](const std::string& setName, CMetaPropertyList& out) {
        const meta::PropertySet* set = setOf(setName);
        // An unknown set name contributes no properties.
        if (set == nullptr) return;
        // When any details exist, the listed names are ignored; listed names without a stored
        // property element are dropped.
        if (!set->PropertyDetails.empty()) {
            for (const auto& p : set->PropertyDetails) out.push_back(MakeProperty(p));
            return;
        }
        for (const auto& name : set->Properties)
            if (auto it = content->propertyElements.find(Lower(name)); it != content->propertyElements.end())
                out.push_back(it->second);
    };
    // One table's properties: per concept its sets then its own, then the
    // class's sets, then its own; the first of a name stays.
    auto collect = [&](const meta::ClassLists& doc, bool history, CMetaPropertyList& out) {
        // all may hold duplicates; the dedupe below folds case. Example: concept property "Name"
        // and class property "name" keep only the concept's "Name".
        CMetaPropertyList all;
        for (const auto& conceptName : doc.Concepts) {
            const meta::Concept* c = conceptOf(conceptName);
            if (c == nullptr) continue;
            // The history flag switches every list to its History counterpart.
            for (const auto& set : history ? c->HistoryPropertySets : c->PropertySets) propertiesOfSet(set, all);
            for (const auto& p : history ? c->HistoryProperties : c->Properties) all.push_back(MakeProperty(p));
        }
        for (const auto& set : history ? doc.HistoryPropertySets : doc.PropertySets) propertiesOfSet(set, all);
        for (const auto& p : history ? doc.HistoryProperties : doc.Properties) all.push_back(MakeProperty(p));
        std::set<std::string> seen;
        for (auto& p : all)
            if (seen.insert(Lower(p->m_internalName)).second) out.push_back(p);
    };

    // Map order is kind, then lowered name, which is what puts setProperties in name order.
    for (const auto& [key, doc] : docs) {
        const Row& row = *winners.at(key);
        if (key.first == MetaKindPropertySet) {
            CMetaPropertyList props;
            propertiesOfSet(row.internalName, props);
            content->setProperties.insert(content->setProperties.end(), props.begin(), props.end());
            addInlineLookups(static_cast<const meta::PropertySet&>(*doc).PropertyLookups);
        }
        // Lookups were built and stored in the first pass.
        if (key.first == MetaKindLookup) continue;
        // Every kind other than class, link and lookup, property elements and property sets
        // included, gets a plain CMetaElement.
        if (key.first != MetaKindClass && key.first != MetaKindLink) {
            auto element = std::make_shared<CMetaElement>();
            fillElement(*element, key.first, doc->Common(), row);
            content->elements[key] = element;
            continue;
        }

        std::shared_ptr<CMetaClass> cls;
        const meta::ClassLists* lists = nullptr;
        if (key.first == MetaKindLink) {
            const auto& linkDoc = static_cast<const meta::Link&>(*doc);
            auto link = std::make_shared<CMetaLink>();
            link->m_roleA = linkDoc.RoleA;
            link->m_roleB = linkDoc.RoleB;
            link->m_roleAName = linkDoc.RoleAName;
            link->m_roleBName = linkDoc.RoleBName;
            link->m_tableName = linkDoc.TableName;
            link->m_historyTableName = linkDoc.HistoryTableName;
            lists = &linkDoc;
            cls = link;
        } else {
            const auto& classDoc = static_cast<const meta::Class&>(*doc);
            cls = std::make_shared<CMetaClass>();
            cls->m_tableName = classDoc.TableName;
            cls->m_historyTableName = classDoc.HistoryTableName;
            lists = &classDoc;
        }
        fillElement(*cls, key.first, doc->Common(), row);
        // Only the class's own property sets and concepts are recorded, not the sets its concepts
        // bring in.
        cls->m_propertySets.assign(lists->PropertySets.begin(), lists->PropertySets.end());
        cls->m_concepts.assign(lists->Concepts.begin(), lists->Concepts.end());
        // Behaviours are deduplicated ignoring case: the class's own come first, then each
        // concept's, and the first spelling stays.
        std::set<std::string> behaviors;
        auto addBehavior = [&](const std::string& b) {
            if (behaviors.insert(Lower(b)).second) cls->m_behaviors.push_back(b);
        };
        for (const auto& b : lists->Behaviors) addBehavior(b);
        for (const auto& conceptName : lists->Concepts)
            if (const meta::Concept* c = conceptOf(conceptName))
                for (const auto& b : c->Behaviors) addBehavior(b);
        collect(*lists, false, cls->m_properties);
        collect(*lists, true, cls->m_historyProperties);
        // A class without history properties reuses its current properties for history.
        if (cls->m_historyProperties.empty()) cls->m_historyProperties = cls->m_properties;
        // m_properties is already free of duplicate names, so each lowered name maps to one
        // property.
        for (const auto& p : cls->m_properties) cls->m_byName.emplace(Lower(p->m_internalName), p);
        addInlineLookups(lists->Lookups);

        // A class and a link of one name: the class stays the class of that name.
        auto existing = content->classes.find(key.second);
        // Whichever of the two is processed first, a class replaces a link of the same name, but a
        // link never replaces a class.
        if (existing == content->classes.end() || key.first == MetaKindClass) content->classes[key.second] = cls;
        // Both stay in elements under their own kinds, so QueryLink still finds a link that a
        // class hides here.
        content->elements[key] = cls;
    }

    // Publishing is a single pointer swap, so readers see either the old Content or the new one.
    std::unique_lock lock(m_mutex);
    m_content = content;
}

void CMetaDictionary::Load(const std::shared_ptr<CDBConnection>& configConnection)
{
    CDatabaseWrapper db(configConnection);
    // Only rows whose state is "release" are read.
    db.InitializeSQL("select meta_type, internal_name, owner_type, meta from meta_element where State = ?");
    db.AddParameter("@STATE", std::string("release"));
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(rs.GetRecordCount()));
    for (; !rs.IsEof(); rs.MoveNext())
        rows.push_back(Row{rs.GetStringField("meta_type"), rs.GetStringField("internal_name"),
                           rs.GetInt64Field("owner_type"), rs.GetStringField("meta")});
    // If LoadRows throws, the earlier content and connection both stay in force.
    LoadRows(rows);
    std::unique_lock lock(m_mutex);
    m_connection = configConnection;
}

void CMetaDictionary::SyncMeta(const std::string& syncId)
{
    std::shared_ptr<CDBConnection> connection;
    {
        std::shared_lock lock(m_mutex);
        connection = m_connection;
    }
    // Fail throws, so Load is not reached without a stored connection.
    if (!connection)
        Fail("CMetaDictionary::SyncMeta", "the metadata dictionary was never loaded from a database", KELCode::NotInitialized);
    Load(connection);
    // The count is read from a new snapshot, which may already reflect a later reload.
    CLog::Print(__FILE__, __LINE__, "CMetaDictionary::SyncMeta", "infomsg", KELLogLevel::Info,
                "metadata dictionary reloaded. sync=" + syncId + " elements=" + std::to_string(GetElementCount()));
}

std::shared_ptr<CMetaClass> CMetaDictionary::QueryClass(const std::string& name) const
{
    auto content = Snapshot();
    // The classes map also holds links that share no name with a class, so a link name can be
    // found here too.
    auto it = content->classes.find(Lower(name));
    if (it == content->classes.end())
        Fail("CMetaDictionary::QueryClass", "meta class not exists. class=" + name, KELCode::MetaClassNotExist);
    return it->second;
}

std::shared_ptr<CMetaLink> CMetaDictionary::QueryLink(const std::string& name) const
{
    auto content = Snapshot();
    // Searches elements rather than classes, so a link hidden by a class of the same name is still
    // found.
    auto it = content->elements.find(std::make_pair(static_cast<int32_t>(MetaKindLink), Lower(name)));
    std::shared_ptr<CMetaLink> link =
        it == content->elements.end() ? nullptr : std::dynamic_pointer_cast<CMetaLink>(it->second);
    if (!link) Fail("CMetaDictionary::QueryLink", "meta link not exists. link=" + name, KELCode::MetaLinkNotExist);
    return link;
}

std::vector<std::shared_ptr<CMetaClass>> CMetaDictionary::QueryClassesOfConcept(const std::string& conceptName) const
{
    auto content = Snapshot();
    std::vector<std::shared_ptr<CMetaClass>> out;
    // Scans every class and link in name order; the break adds each at most once.
    for (const auto& [name, cls] : content->classes)
        for (const auto& c : cls->GetConcepts())
            if (CStringHelper::StringCompare(c, conceptName, false) == 0) {
                out.push_back(cls);
                break;
            }
    return out;
}

std::shared_ptr<CMetaElement> CMetaDictionary::QueryElement(const std::string& name) const
{
    auto content = Snapshot();
    const std::string lower = Lower(name);
    // Kinds are tried in ascending order from MetaKindClass, so a class named X is returned before
    // any other element named X.
    for (int32_t kind = MetaKindClass; kind <= MetaKindDomain; ++kind)
        if (auto it = content->elements.find(std::make_pair(kind, lower)); it != content->elements.end()) return it->second;
    // Fail throws, so the function never falls off its end.
    Fail("CMetaDictionary::QueryElement", "meta element not exists. element=" + name, KELCode::MetaClassNotExist);
}

std::shared_ptr<CMetaLookup> CMetaDictionary::QueryLookup(const std::string& name) const
{
    auto content = Snapshot();
    // Includes the inline lookups of classes and property sets as well as lookup elements.
    auto it = content->lookups.find(Lower(name));
    if (it == content->lookups.end())
        Fail("CMetaDictionary::QueryLookup", "meta lookup not exists. lookup=" + name, KELCode::MetaClassNotExist);
    return it->second;
}

std::shared_ptr<CTableDescriptor> CMetaDictionary::QueryTableDescriptor(const std::string& name) const
{
    // Throws through QueryClass for an unknown name; the descriptor keeps the element's name as
    // the row spelled it.
    auto cls = QueryClass(name);
    auto descriptor = std::make_shared<CTableDescriptor>();
    descriptor->m_elementName = cls->GetInternalName();
    descriptor->m_tableName = cls->GetTableName();
    descriptor->m_historyTableName = cls->GetHistoryTableName();
    return descriptor;
}

CMetaFieldDict CMetaDictionary::GetTableFieldDict(const std::shared_ptr<CTableDescriptor>& descriptor) const
{
    CMetaFieldDict dict;
    if (!descriptor) return dict;
    auto cls = QueryClass(descriptor->GetElementName());
    // Keys are lowered, so callers must look names up in lower case.
    for (const auto& prop : cls->GetProperties()) dict.emplace(Lower(prop->GetInternalName()), prop);
    return dict;
}

CKELStatus CMetaDictionary::GetTableField(const std::shared_ptr<CTableDescriptor>& descriptor, const std::string& name,
                                          std::shared_ptr<CMetaProperty>& property) const
{
    property.reset();
    if (!descriptor) return CKELStatus(false, KELCode::MetaClassNotExist, "no table descriptor");
    // An unknown class throws through QueryClass instead of returning a status.
    property = QueryClass(descriptor->GetElementName())->FindProperty(name);
    if (!property)
        return CKELStatus(false, KELCode::MetaPropertyNotExist,
                          "meta property not exists. class=" + descriptor->GetElementName() + " property=" + name);
    return CKELStatus::OK();
}

bool CMetaDictionary::QueryIsSupportBehaviorOfElement(const std::string& element, const std::string& behavior) const
{
    auto content = Snapshot();
    auto it = content->classes.find(Lower(element));
    if (it == content->classes.end()) return false;
    for (const auto& b : it->second->GetBehaviors())
        if (CStringHelper::StringCompare(b, behavior, false) == 0) return true;
    return false;
}

CKELStatus CMetaDictionary::QueryConceptOfElement(const std::string& element, const std::string& conceptName, bool& has) const
{
    has = false;
    auto content = Snapshot();
    auto it = content->classes.find(Lower(element));
    if (it == content->classes.end())
        return CKELStatus(false, KELCode::MetaClassNotExist, "meta class not exists. class=" + element);
    for (const auto& c : it->second->GetConcepts())
        if (CStringHelper::StringCompare(c, conceptName, false) == 0) has = true;
    return CKELStatus::OK();
}

CKELStatus CMetaDictionary::QueryRefClassOfProperty(const std::string& property, std::shared_ptr<CMetaLookup>& lookup) const
{
    lookup.reset();
    auto content = Snapshot();
    const std::string lower = Lower(property);
    std::shared_ptr<CMetaProperty> found;
    if (auto it = content->propertyElements.find(lower); it != content->propertyElements.end()) found = it->second;
    // Search order is property elements, then set properties, then class properties in class name
    // order. The first match ends the search even if it names no lookup.
    for (size_t i = 0; !found && i < content->setProperties.size(); ++i)
        if (Lower(content->setProperties[i]->GetInternalName()) == lower) found = content->setProperties[i];
    for (auto it = content->classes.begin(); !found && it != content->classes.end(); ++it) found = it->second->FindProperty(property);
    if (found && !found->GetRefLookup().empty())
        if (auto it = content->lookups.find(Lower(found->GetRefLookup())); it != content->lookups.end()) {
            lookup = it->second;
            return CKELStatus::OK();
        }
    // The message tells an unknown property apart from an unknown or missing lookup.
    return CKELStatus(false, KELCode::MetaRefLookupNotExist,
                      found ? "the property refers to no known lookup. property=" + property
                            : "meta property not exists. property=" + property);
}

std::vector<std::string> CMetaDictionary::QueryLookupItems(const std::string& lookup) const
{
    auto content = Snapshot();
    auto it = content->lookups.find(Lower(lookup));
    // An unknown lookup yields an empty list rather than an error.
    return it == content->lookups.end() ? std::vector<std::string>{} : it->second->GetLookupValues();
}

size_t CMetaDictionary::GetElementCount() const
{
    // Counts only elements; inline lookups, which live only in lookups, are not included.
    return Snapshot()->elements.size();
}

std::shared_ptr<CMetaLink> CDocumentationMetaHelper::GetMetaMascmp(const std::string& documentClass) const
{
    // Example: documentClass "invoice" asks for the link "invoice_to_revision"; QueryLink throws
    // when that link does not exist.
    std::shared_ptr<CMetaDictionary> dictionary = CGlobalContext::Instance().GetMetaDictionary();
    if (!dictionary)
        Fail("CDocumentationMetaHelper::GetMetaMascmp", "the metadata dictionary is not loaded", KELCode::NotInitialized);
    return dictionary->QueryLink(documentClass + "_to_revision");
}
