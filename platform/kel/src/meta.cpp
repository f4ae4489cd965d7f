#include "kel/meta.h"

#include "kel/database.h"
#include "kel/log.h"
#include "kel/string.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

using nlohmann::json;

std::string Lower(std::string s)
{
    CStringHelper::ToLower(s);
    return s;
}

// A member found by its exact name or, failing that, without regard to ASCII case.
const json* Member(const json& obj, const char* key)
{
    if (!obj.is_object()) return nullptr;
    if (auto it = obj.find(key); it != obj.end()) return &*it;
    const std::string want = Lower(key);
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (Lower(it.key()) == want) return &*it;
    return nullptr;
}

std::string Text(const json& obj, const char* key)
{
    const json* v = Member(obj, key);
    if (v == nullptr || v->is_null()) return {};
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number_integer()) return std::to_string(v->get<int64_t>());
    return v->dump();
}

int64_t Int(const json& obj, const char* key)
{
    const json* v = Member(obj, key);
    if (v != nullptr && v->is_number_integer()) return v->get<int64_t>();
    return 0;
}

bool Bool(const json& obj, const char* key)
{
    const json* v = Member(obj, key);
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

std::vector<std::string> Texts(const json& obj, const char* key)
{
    std::vector<std::string> out;
    const json* v = Member(obj, key);
    if (v == nullptr || !v->is_array()) return out;
    for (const auto& e : *v)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

const json& Objects(const json& obj, const char* key)
{
    static const json empty = json::array();
    const json* v = Member(obj, key);
    return (v != nullptr && v->is_array()) ? *v : empty;
}

MetaElementKind KindOf(const std::string& metaType)
{
    static const std::map<std::string, MetaElementKind> kinds = {
        {"class", MetaKindClass},       {"link", MetaKindLink},       {"property", MetaKindProperty},
        {"property_set", MetaKindPropertySet}, {"lookup", MetaKindLookup}, {"behavior", MetaKindBehavior},
        {"method", MetaKindMethod},     {"concept", MetaKindConcept}, {"domain", MetaKindDomain}};
    auto it = kinds.find(metaType);
    return it == kinds.end() ? MetaKindUnknown : it->second;
}

}  // namespace

// Everything one load produced; replaced whole, so readers never see half a load.
struct CMetaDictionary::Content {
    // (kind, lower-case name) -> element; the lookup order of QueryElement is by kind.
    std::map<std::pair<int32_t, std::string>, std::shared_ptr<CMetaElement>> elements;
    std::unordered_map<std::string, std::shared_ptr<CMetaClass>> classes;  // classes and links
    std::unordered_map<std::string, std::vector<std::string>> lookupItems;
};

std::shared_ptr<CMetaProperty> CMetaClass::FindProperty(const std::string& name) const
{
    auto it = m_byName.find(Lower(name));
    return it == m_byName.end() ? nullptr : it->second;
}

CMetaDictionary::CMetaDictionary() : m_content(std::make_shared<Content>()) {}
CMetaDictionary::~CMetaDictionary() = default;

std::shared_ptr<const CMetaDictionary::Content> CMetaDictionary::Snapshot() const
{
    std::shared_lock lock(m_mutex);
    return m_content;
}

void CMetaDictionary::LoadRows(const std::vector<Row>& rows)
{
    // 1. The winning row of every element: the largest owner type, the first of equal ones.
    struct Parsed {
        const Row* row;
        json doc;
    };
    std::map<std::pair<int32_t, std::string>, Parsed> winners;
    for (const Row& row : rows) {
        MetaElementKind kind = KindOf(row.metaType);
        if (kind == MetaKindUnknown) continue;
        auto key = std::make_pair(static_cast<int32_t>(kind), Lower(row.internalName));
        auto it = winners.find(key);
        if (it != winners.end() && it->second.row->ownerType >= row.ownerType) continue;
        json doc = json::parse(row.document, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            std::string text = "metadata element document is not a JSON object. meta_type=" + row.metaType +
                               " internal_name=" + row.internalName;
            KEL_LOG_ERROR("CMetaDictionary::LoadRows", text, KELCode::MetaCorrupt);
            throw CKELException(KELCode::MetaCorrupt, text + KELHrText(KELCode::MetaCorrupt));
        }
        winners[key] = Parsed{&row, std::move(doc)};
    }

    auto content = std::make_shared<Content>();
    auto docOf = [&](MetaElementKind kind, const std::string& name) -> const json* {
        auto it = winners.find(std::make_pair(static_cast<int32_t>(kind), Lower(name)));
        return it == winners.end() ? nullptr : &it->second.doc;
    };
    auto makeProperty = [](const json& p) {
        auto prop = std::make_shared<CMetaProperty>();
        prop->m_internalName = Text(p, "internal_name");
        prop->m_field = Text(p, "field");
        if (prop->m_field.empty()) prop->m_field = prop->m_internalName;
        prop->m_dataType = Text(p, "data_type");
        prop->m_defaultValue = Text(p, "default_val");
        prop->m_refLookup = Text(p, "ref_lookup");
        prop->m_length = Int(p, "length");
        prop->m_isSystem = Bool(p, "is_system");
        return prop;
    };
    // The properties a property set contributes: its details, or else its listed
    // names resolved through the stored property elements.
    auto propertiesOfSet = [&](const std::string& setName, std::vector<std::shared_ptr<CMetaProperty>>& out) {
        const json* set = docOf(MetaKindPropertySet, setName);
        if (set == nullptr) return;
        const json& details = Objects(*set, "property_details");
        if (!details.empty()) {
            for (const auto& p : details) out.push_back(makeProperty(p));
            return;
        }
        for (const auto& name : Texts(*set, "properties"))
            if (const json* p = docOf(MetaKindProperty, name)) out.push_back(makeProperty(*p));
    };

    for (auto& [key, parsed] : winners) {
        const json& doc = parsed.doc;
        auto element = std::make_shared<CMetaElement>();
        element->kind = static_cast<MetaElementKind>(key.first);
        element->metaType = parsed.row->metaType;
        element->internalName = parsed.row->internalName;
        element->visibility = Text(doc, "visibility");
        element->ownerType = parsed.row->ownerType;
        if (const json* dn = Member(doc, "display_name"); dn != nullptr && dn->is_object())
            for (auto it = dn->begin(); it != dn->end(); ++it)
                if (it->is_string()) element->displayName[it.key()] = it->get<std::string>();
        content->elements[key] = element;

        if (element->kind == MetaKindLookup) {
            std::vector<std::string> items;
            for (const auto& item : Objects(doc, "items")) items.push_back(Text(item, "internal_name"));
            content->lookupItems[key.second] = std::move(items);
            continue;
        }
        if (element->kind != MetaKindClass && element->kind != MetaKindLink) continue;

        std::shared_ptr<CMetaClass> cls;
        if (element->kind == MetaKindLink) {
            auto link = std::make_shared<CMetaLink>();
            link->m_roleA = Text(doc, "rolea");
            link->m_roleB = Text(doc, "roleb");
            link->m_roleAName = Text(doc, "rolea_name");
            link->m_roleBName = Text(doc, "roleb_name");
            cls = link;
        } else {
            cls = std::make_shared<CMetaClass>();
        }
        cls->m_element = *element;
        cls->m_tableName = Text(doc, "table_name");
        cls->m_historyTableName = Text(doc, "history_table_name");
        cls->m_propertySets = Texts(doc, "property_sets");
        cls->m_concepts = Texts(doc, "concepts");
        cls->m_behaviors = Texts(doc, "behaviors");

        std::vector<std::shared_ptr<CMetaProperty>> all;
        for (const auto& conceptName : cls->m_concepts) {
            const json* c = docOf(MetaKindConcept, conceptName);
            if (c == nullptr) continue;
            for (const auto& setName : Texts(*c, "property_sets")) propertiesOfSet(setName, all);
            for (const auto& p : Objects(*c, "properties")) all.push_back(makeProperty(p));
            for (const auto& b : Texts(*c, "behaviors")) cls->m_behaviors.push_back(b);
        }
        for (const auto& setName : cls->m_propertySets) propertiesOfSet(setName, all);
        for (const auto& p : Objects(doc, "properties")) all.push_back(makeProperty(p));
        for (auto& prop : all) {
            std::string lower = Lower(prop->m_internalName);
            if (lower.empty() || cls->m_byName.count(lower)) continue;
            cls->m_byName[lower] = prop;
            cls->m_properties.push_back(prop);
        }
        // A class and a link of one name: the class answers.
        content->classes.emplace(key.second, cls);
    }

    std::unique_lock lock(m_mutex);
    m_content = std::move(content);
}

void CMetaDictionary::Load(const std::shared_ptr<CDBConnection>& configConnection)
{
    if (!configConnection)
        throw CKELException(KELCode::NotInitialized, "no connection to the configuration database");
    CDatabaseWrapper db(configConnection);
    db.InitializeSQL("select meta_type, internal_name, owner_type, meta from meta_element where State = ?");
    db.AddParameter("@STATE", std::string("release"));
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(rs.GetRecordCount()));
    for (; !rs.IsEof(); rs.MoveNext()) {
        // NUL characters that a stored document may carry are not part of it.
        std::string document = rs.GetStringField("meta");
        document.erase(std::remove(document.begin(), document.end(), '\0'), document.end());
        rows.push_back(Row{rs.GetStringField("meta_type"), rs.GetStringField("internal_name"),
                           rs.GetInt64Field("owner_type"), std::move(document)});
    }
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
    Load(connection);
    CLog::Print(__FILE__, __LINE__, "CMetaDictionary::SyncMeta", "infomsg", KELLogLevel::Info,
                "metadata dictionary reloaded. sync=" + syncId + " elements=" + std::to_string(GetElementCount()));
}

std::shared_ptr<CMetaClass> CMetaDictionary::QueryClass(const std::string& name) const
{
    auto content = Snapshot();
    auto it = content->classes.find(Lower(name));
    if (it == content->classes.end()) {
        std::string text = "meta class not exists. class=" + name;
        KEL_LOG_ERROR("CMetaDictionary::QueryClass", text, KELCode::MetaNotFound);
        throw CKELException(KELCode::MetaNotFound, text + KELHrText(KELCode::MetaNotFound));
    }
    return it->second;
}

std::shared_ptr<CMetaLink> CMetaDictionary::QueryLink(const std::string& name) const
{
    auto content = Snapshot();
    auto it = content->classes.find(Lower(name));
    std::shared_ptr<CMetaLink> link = it == content->classes.end() ? nullptr : std::dynamic_pointer_cast<CMetaLink>(it->second);
    if (!link) {
        std::string text = "meta link not exists. link=" + name;
        KEL_LOG_ERROR("CMetaDictionary::QueryLink", text, KELCode::MetaNotFound);
        throw CKELException(KELCode::MetaNotFound, text + KELHrText(KELCode::MetaNotFound));
    }
    return link;
}

std::vector<std::shared_ptr<CMetaClass>> CMetaDictionary::QueryClassesOfConcept(const std::string& conceptName) const
{
    auto content = Snapshot();
    const std::string want = Lower(conceptName);
    std::vector<std::shared_ptr<CMetaClass>> out;
    for (const auto& [key, element] : content->elements) {
        if (key.first != MetaKindClass && key.first != MetaKindLink) continue;
        auto cls = content->classes.at(key.second);
        if (cls->m_element.kind != key.first) continue;
        for (const auto& c : cls->GetConcepts())
            if (Lower(c) == want) {
                out.push_back(cls);
                break;
            }
    }
    return out;
}

std::shared_ptr<CMetaElement> CMetaDictionary::QueryElement(const std::string& name) const
{
    auto content = Snapshot();
    const std::string lower = Lower(name);
    for (int32_t kind = MetaKindClass; kind <= MetaKindDomain; ++kind)
        if (auto it = content->elements.find(std::make_pair(kind, lower)); it != content->elements.end()) return it->second;
    return nullptr;
}

std::shared_ptr<CTableDescriptor> CMetaDictionary::QueryTableDescriptor(const std::string& name) const
{
    auto cls = QueryClass(name);
    auto descriptor = std::make_shared<CTableDescriptor>();
    descriptor->m_elementName = cls->GetInternalName();
    descriptor->m_tableName = cls->GetTableName();
    return descriptor;
}

CMetaFieldDict CMetaDictionary::GetTableFieldDict(const std::shared_ptr<CTableDescriptor>& descriptor) const
{
    CMetaFieldDict dict;
    if (!descriptor) return dict;
    auto cls = QueryClass(descriptor->GetElementName());
    for (const auto& prop : cls->GetProperties()) dict.emplace(Lower(prop->GetInternalName()), prop);
    return dict;
}

bool CMetaDictionary::QueryIsSupportBehaviorOfElement(const std::string& element, const std::string& behavior) const
{
    auto content = Snapshot();
    auto it = content->classes.find(Lower(element));
    if (it == content->classes.end()) return false;
    const std::string want = Lower(behavior);
    for (const auto& b : it->second->GetBehaviors())
        if (Lower(b) == want) return true;
    return false;
}

CKELStatus CMetaDictionary::QueryConceptOfElement(const std::string& element, const std::string& conceptName, bool& has) const
{
    has = false;
    auto content = Snapshot();
    auto it = content->classes.find(Lower(element));
    if (it == content->classes.end()) return CKELStatus(KELCode::MetaNotFound);
    const std::string want = Lower(conceptName);
    for (const auto& c : it->second->GetConcepts())
        if (Lower(c) == want) has = true;
    return CKELStatus::OK();
}

std::vector<std::string> CMetaDictionary::QueryLookupItems(const std::string& lookup) const
{
    auto content = Snapshot();
    auto it = content->lookupItems.find(Lower(lookup));
    return it == content->lookupItems.end() ? std::vector<std::string>{} : it->second;
}

size_t CMetaDictionary::GetElementCount() const
{
    return Snapshot()->elements.size();
}
