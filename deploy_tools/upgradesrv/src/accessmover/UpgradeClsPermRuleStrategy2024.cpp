/*
 * Registers and carries out the upgrade step for 2024 ClassExpIndexSet rules. Invoke stops early
 * when the 2024 table is empty or the middle table already has rows. Otherwise it fills the class
 * mapping and the per-class property maps, then, inside one transaction, runs two SQL copies,
 * rewrites and names the copied rules, and persists them. The rewrite walks each rule's XML
 * expression one segment at a time: MapSegmentProperty and MappedAttribute translate property
 * names and lookup values. BuildRuleName turns the rewritten segments into a sentence. The three
 * member maps are filled before UpdateClsPermRules reads them.
 */
#include "UpgradeClsPermRuleStrategy2024.h"

#include "EmptyTable.h"
#include "ClassMappingFile.h"
#include "NewMetaDictionary.h"
#include "PersistEntityList.h"
#include "PlatformCall.h"
#include "UpgradeDataMgr2024.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "LoggedFailure.h"
#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLookup2024.h"
#include "MetaMgr2024.h"
#include "MetaProperty2024.h"
#include "MetaSupport2024.h"
#include "MigrationState.h"
#include "StrategyRegistry.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/os.h"
#include "kel/persistence.h"
#include "kel/query.h"
#include "kel/string.h"
#include "kel/xml.h"

namespace {

// A namespace-scope object, so it is constructed during static initialisation; it hands the class
// and its name to CStrategyRegistration.
const CStrategyRegistration<CUpgradeClsPermRuleStrategy2024> s_registration("CUpgradeClsPermRuleStrategy2024");

const char* const kRuleClass = "class_permission_rule";
const char* const kSourceClass = "ClassExpIndexSet";
const char* const kExpression = "permission_rule_expression";
const char* const kSecuredClass = "rbac_meta_internal_name";

const char* const kInvoke = "CUpgradeClsPermRuleStrategy2024::Invoke";
const char* const kPropertyMapping = "CUpgradeClsPermRuleStrategy2024::GetClassPropertyMappingDict";
const char* const kSetClsPermRule = "CUpgradeClsPermRuleStrategy2024::SetClsPermRule";
const char* const kSetRuleName = "CUpgradeClsPermRuleStrategy2024::SetRuleName";

constexpr int32_t kPropertyNotExist = static_cast<int32_t>(0xA4C00055);
// A built name longer than this many bytes is cut.
constexpr size_t kNameLimit = 256;

// Used for every attribute-name test in MappedAttribute, so they all use the same comparison mode.
bool Named(const std::string& attribute, const char* name)
{
    return CStringHelper::StringCompare(attribute, name, false) == 0;
}

// The child elements (segments) of the expression's root element.
CXmlNodeList Segments(const std::string& expression)
{
    // When GetRootNode finds no root, the list stays empty and callers loop zero times.
    // SetClsPermRule then writes an empty exp element, and BuildRuleName returns an empty name.
    CXmlReader reader;
    reader.LoadFromString(expression);
    CXmlNode root;
    CXmlNodeList segments;
    if (reader.GetRootNode(root)) root.GetChilds(segments);
    return segments;
}

// What a segment's property ("vr") becomes in the new model.
struct SegmentMapping {
    bool mapped = false;
    std::string toProperty;
    // Held only for a mapped lookup property: its 2024 lookup, and the 2024
    // index (decimal) -> the new value.
    std::shared_ptr<CMetaLookup2024> lookup;
    std::map<std::string, std::string> values;
};

SegmentMapping MapSegmentProperty(const std::shared_ptr<CMetaDictionary2024>& meta,
                                  const std::shared_ptr<CMetaClass2024>& fromClass,
                                  const CUpgradeClsPermRuleStrategy2024::PropertyMap& properties,
                                  const CXmlNode& segment)
{
    SegmentMapping mapping;
    std::string name;
    // A segment without "vr" leaves mapped false, so MappedAttribute copies all its attributes
    // unchanged.
    if (!segment.ReadAttributeByNoCase("vr", name)) return mapping;
    std::shared_ptr<CMetaProperty2024> property;
    // Every named property must exist on the 2024 class, even if the mapping file does not list
    // it; this check runs before the mapping lookup.
    if (!fromClass->GetProperty(name, property))
        FailLogged(kSetClsPermRule,
                   "source properyt not exist.class:" + fromClass->GetInternalName() + " property:" + name,
                   kPropertyNotExist);
    const auto item = properties.find(name);
    // A property known to the class but absent from the mapping file keeps its 2024 name and
    // values.
    if (item == properties.end()) return mapping;
    mapping.mapped = true;
    mapping.toProperty = item->second->GetStringValue("to_property");
    // Values are remapped only for properties that are both mapped and lookups; emplace keeps the
    // first to_value of a repeated from_value.
    if (property->IsLookupProperty()) {
        mapping.lookup = meta->GetLookup(property->GetLookupClass());
        for (const auto& entry : TryGetJsonObjectList(*item->second, "lookup_map").second)
            mapping.values.emplace(entry->GetStringValue("from_value"), entry->GetStringValue("to_value"));
    }
    return mapping;
}

// The value written for one attribute of a segment.
std::string MappedAttribute(const SegmentMapping& mapping, const std::string& attribute, const std::string& value)
{
    // A vr mapped from "status" to "state" is written as vr="state"; an unmapped vr keeps its
    // text.
    if (Named(attribute, "vr")) return mapping.mapped ? mapping.toProperty : value;
    // Only var1 and var2 are translated, and only when the segment has a lookup and the value is
    // non-empty; any other attribute, such as cop or lsn, is copied as is.
    if (!(Named(attribute, "var1") || Named(attribute, "var2")) || !mapping.lookup || value.empty()) return value;
    // index starts at -1, so if GetLookupIndex does not set it, the key searched is "-1".
    int32_t index = -1;
    mapping.lookup->GetLookupIndex(value, index);
    // A value at lookup index 2 with lookup_map {"2": "opened"} is written as "opened".
    const auto mapped = mapping.values.find(std::to_string(index));
    if (mapped != mapping.values.end()) return mapped->second;
    // An index with no mapped value is logged and the 2024 value kept, so the segment is still
    // written.
    CLog::Print(__FILE__, __LINE__, kSetClsPermRule, "infomsg", KELLogLevel::Info,
                "property mapping error! property is" + attribute);
    return value;
}

// A count of brackets; beyond the name's limit more add nothing that stays.
std::string Brackets(const char* bracket, const std::string& count)
{
    // A count of zero or below gives an empty string; "3" gives "(((". The loop stops once 256
    // bytes are reached, so a huge count cannot grow the string without bound.
    const int32_t n = meta2024::ParseInt32(count);
    std::string out;
    for (int32_t i = 0; i < n && out.size() < kNameLimit; ++i) out += bracket;
    return out;
}

const char* ComparisonWord(int32_t code)
{
    static const char* const words[] = {"大于", "小于", "大于等于", "小于等于", "等于",  "不等于",
                                        "介于", "包含", "不包含",   "前包含",   "后包含"};
    // Codes outside 0..10 add no word; code 6 is the one BuildRuleName follows with a var2 part.
    return code >= 0 && code < 11 ? words[code] : "";
}

// The first `limit` bytes of a UTF-8 text, without a character cut in two.
std::string CutUtf8(const std::string& text, size_t limit)
{
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// The sentence of a rule's (rewritten) expression in the language.
std::string BuildRuleName(const std::string& className, const std::string& language, const CEntity& rule)
{
    // Uses the new model's dictionary, not the 2024 metadata, because the expression has already
    // been rewritten to the new class's property names and values.
    const std::shared_ptr<CMetaDictionary> dictionary = CNewMetaDictionary::Get();
    const auto descriptor = dictionary->QueryTableDescriptor(className);
    const CXmlNodeList segments = Segments(rule.GetStringValue(kExpression));
    const int32_t count = segments.GetLength();
    std::string name;
    for (int32_t i = 0; i < count; ++i) {
        CXmlNode segment;
        segments.GetNode(i, segment);
        std::string text;
        // Each segment adds, in order: opening brackets, property display name, comparison word,
        // value or values, closing brackets, and join word.
        if (segment.ReadAttributeByNoCase("lsn", text) && !text.empty()) name += Brackets("(", text);

        std::string propertyName;
        segment.ReadAttributeByNoCase("vr", propertyName);
        std::shared_ptr<CMetaProperty> property;
        std::shared_ptr<CMetaLookup> lookup;
        // A property the class does not know adds no text.
        (void)dictionary->GetTableField(descriptor, propertyName, property);
        if (property) {
            name += property->GetDisplayName(language);
            if (property->IsLookupProperty()) {
                // A lookup property that cannot be resolved throws through FailLogged; SetRuleName
                // catches this and falls back to the default name.
                const CKELStatus status = dictionary->QueryRefClassOfProperty(property->GetInternalName(), lookup);
                if (status.Failed())
                    FailLogged(kSetRuleName,
                               "lookup failed. class=" + className + " property=" + property->GetInternalName(),
                               status.GetErrorCode());
            }
        }
        // lookup stays null for unknown or non-lookup properties, and then the raw attribute value
        // is written.
        const auto value = [&](const std::string& v) { return lookup ? lookup->GetLookupValue(language, v) : v; };

        int32_t comparison = -1;
        if (segment.ReadAttributeByNoCase("cop", text)) {
            comparison = meta2024::ParseInt32(text);
            name += ComparisonWord(comparison);
        }
        if (segment.ReadAttributeByNoCase("var1", text)) name += value(text);
        // Only comparison code 6 shows var2, wrapped in joining words; a var2 under any other code
        // is left out of the name.
        if (comparison == 6 && segment.ReadAttributeByNoCase("var2", text)) name += "和" + value(text) + "之间";
        if (segment.ReadAttributeByNoCase("rsn", text) && !text.empty()) name += Brackets(")", text);
        // An empty join (the rewrite gives a segment without one an empty
        // "lop") reads as "and", as any other value but 1 does.
        if (i + 1 < count && segment.ReadAttributeByNoCase("lop", text))
            name += !text.empty() && meta2024::ParseInt32(text) == 1 ? "或者" : "并且";
    }
    // The limit is applied once, at the end, by byte count.
    return CutUtf8(name, kNameLimit);
}

}  // namespace

CUpgradeClsPermRuleStrategy2024::~CUpgradeClsPermRuleStrategy2024() = default;

void CUpgradeClsPermRuleStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    // The 2024 table is counted through the migration state's connection, while the middle and
    // target tables use the handler context's connection.
    const std::string fromTable = meta->GetClass(kSourceClass)->GetTableName();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    // An empty 2024 table is logged and ends the step before the target database is touched.
    if (layer->QueryCount(migrationState.GetDatabaseConnection(), fromTable) == 0) {
        LogEmptyTable(kInvoke, fromTable, std::string("fromClass:") + kSourceClass);
        return;
    }

    const auto target = handlerContext.GetDatabaseConnection();
    const std::string middleTable = CUpgradeDatabase2024::GetMiddleTableName(kSourceClass);
    // Rows in the middle table mark the step as done, so a rerun after a committed run does
    // nothing; this check comes before any transaction starts.
    if (layer->QueryCount(target, middleTable) != 0) return;

    const std::string dbName = migrationState.GetDBName();
    const std::string dbUser = migrationState.GetDBUser();
    const std::string toTable = CNewMetaDictionary::Get()->QueryClass(kRuleClass)->GetTableName();
    // Both dictionaries are filled before the transaction because UpdateClsPermRules reads them.
    GetClassMappingDict(migrationState);
    GetClassPropertyMappingDict(handlerContext, migrationState);

    CObjectPersistenceMgr persistence(handlerContext);
    CTransaction transaction(handlerContext.GetTransaction());
    EntityList rules;
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kInvoke);
    // Order matters: the rule copy joins with the middle table, and UpdateClsPermRules selects by
    // its object_id values, so the middle table must be filled first.
    InsertMiddleTable(target, layer, dbName, dbUser, fromTable, kRuleClass, middleTable);
    UpgradeClsPermRule(target, layer, dbName, dbUser, fromTable, toTable, middleTable);
    UpdateClsPermRules(handlerContext, migrationState, rules);
    // Only entities collected in rules are persisted: rewritten rules of mapped classes, and rules
    // of other classes that had no name and just got a default one.
    UpdateEntityList(persistence, rules);
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kInvoke);
}

void CUpgradeClsPermRuleStrategy2024::GetClassMappingDict(CMigrationState& migrationState)
{
    for (const ClassMappingEntry& entry : ReadClassMappingFile(migrationState))
        m_classMappingDict.emplace(entry.fromClass, entry.toClass);
}

void CUpgradeClsPermRuleStrategy2024::GetClassPropertyMappingDict(CHandlerContext& handlerContext,
                                                                  CMigrationState& migrationState)
{
    const std::string version = migrationState.GetVersionUpgradeCfgPath();
    std::vector<std::string> folders;
    // Each subfolder of the version folder is searched, preferring its "class" subfolder when one
    // exists; all .json files found go into one list.
    CPlatformCall::Check(CFileHelper::GetSubDir(version, folders), "CFileHelper::GetSubDir. path:" + version,
                         kPropertyMapping);
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        const std::string classFolder = CFilePathHelper::AppendPath(folder, "class");
        const std::string listed = CFilePathHelper::FilePathExists(classFolder) ? classFolder : folder;
        CPlatformCall::Check(CFileHelper::GetFilesOfDir(listed, ".json", false, files),
                             "CFileHelper::GetFilesOfDir path:" + listed, kPropertyMapping);
    }

    std::map<std::string, std::string> fileOfClass;  // "to_class" -> the first file naming it
    for (const std::string& file : files) {
        CJsonObject config;
        config.CreateFromFile(file);
        const std::string fromClass = config.GetPropertyStringValue("from_class").second;
        const std::string toClass = config.GetPropertyStringValue("to_class").second;
        // Files missing either name are ignored.
        if (!fromClass.empty() && !toClass.empty()) fileOfClass.emplace(toClass, file);
    }

    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    CUpgradeDataMgr2024 mgr(handlerContext, migrationState);
    // Only support_rbac classes with a mapping file get a property map; the rest are later given
    // default names only.
    for (const auto& secured : CNewMetaDictionary::Get()->QueryClassesOfConcept("support_rbac")) {
        const std::string toClass = secured->GetInternalName();
        const auto file = fileOfClass.find(toClass);
        if (file == fileOfClass.end()) continue;
        CJsonObject config;
        config.CreateFromFile(file->second);
        const std::string fromClass = config.GetStringValue("from_class");
        CUpgradeDataMgr2024::PropertyList items = TryGetJsonObjectList(config, "properties").second;
        // The file's items are passed to mgr, which may add parent-class and behaviour properties;
        // the map below keeps the first item of each from_property in list order.
        mgr.GetParentClassProperties(meta, fromClass, items);
        mgr.GetClassBehaviorsProperties(meta, fromClass, toClass, items);
        PropertyMap properties;
        for (const auto& item : items) properties.emplace(item->GetStringValue("from_property"), item);
        // m_mappedFromClass is set only when the property map was newly inserted, keeping the two
        // maps in step.
        if (m_classPropertyMappingDict.emplace(toClass, std::move(properties)).second)
            m_mappedFromClass.emplace(toClass, fromClass);
    }
}

void CUpgradeClsPermRuleStrategy2024::InsertMiddleTable(const std::shared_ptr<CDBConnection>& connection,
                                                        const std::shared_ptr<CUpgradeDatabase2024>& layer,
                                                        const std::string& dbName, const std::string& dbUser,
                                                        const std::string& fromTable, const std::string& toClass,
                                                        const std::string& middleTable)
{
    const std::string nextValue =
        layer->GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName(toClass));
    CDatabaseWrapper db(connection);
    // Only 2024 rules whose secu_class_id has a U_CLASS_MAPPING row get a middle-table row, with
    // b.internal_name as the secured class. Every row's internal_name column holds toClass as an
    // N'' text literal, and object_id comes from the sequence of toClass.
    db.InitializeSQL("INSERT INTO " + middleTable +
                     " (source_secu_class_id, source_property_filter_index, internal_name, object_id, "
                     "rbac_meta_internal_name) SELECT a.secu_class_id, a.property_filter_index, " +
                     CUpgradeDatabase2024::TextLiteral("N'", toClass) + ", " + nextValue + ", b.internal_name " +
                     " FROM " + layer->GetQualifiedTableName(dbName, dbUser, fromTable) +
                     " a INNER JOIN U_CLASS_MAPPING b on a.secu_class_id = b.SOURCE_CLASS_ID");
    db.ExecuteSQL();
}

void CUpgradeClsPermRuleStrategy2024::UpgradeClsPermRule(const std::shared_ptr<CDBConnection>& connection,
                                                         const std::shared_ptr<CUpgradeDatabase2024>& layer,
                                                         const std::string& dbName, const std::string& dbUser,
                                                         const std::string& fromTable, const std::string& toTable,
                                                         const std::string& middleTable)
{
    CDatabaseWrapper db(connection);
    // Joins each 2024 rule to its middle-table row on class id and filter index, so rules of
    // unmapped classes are not copied; the 2024 expression goes unchanged into
    // permission_rule_expression.
    db.InitializeSQL("INSERT INTO " + toTable +
                     "(object_id, internal_name, rbac_meta_internal_name, permission_rule_expression) SELECT "
                     "object_id, internal_name, rbac_meta_internal_name, property_filter_expression  FROM " +
                     layer->GetQualifiedTableName(dbName, dbUser, fromTable) + " f INNER JOIN " + middleTable +
                     " m ON f.secu_class_id=m.source_secu_class_id AND "
                     "f.property_filter_index=m.source_property_filter_index");
    db.ExecuteSQL();
}

void CUpgradeClsPermRuleStrategy2024::UpdateClsPermRules(CHandlerContext& handlerContext,
                                                         CMigrationState& migrationState, EntityList& rules)
{
    CSimpleQueryStrategy strategy;
    strategy.SetQueryClass(kRuleClass);
    strategy.AddOrderBy(kSecuredClass, true);
    // Only the rules this run copied: rules the installation had before are
    // not the migration's to rewrite or rename.
    const auto clause = strategy.AllocateClauseSharedPtr();
    clause->SetProperty("object_id");
    clause->SetOperator("");
    clause->SetConditionType(2);
    clause->SetCondition("in (select object_id from " + CUpgradeDatabase2024::GetMiddleTableName(kSourceClass) + ")");
    clause->SetTarget(2);
    EntityList found;
    CSimpleQuery(handlerContext).Query(strategy, found);

    std::map<std::string, EntityList> groups;  // by secured class, in query order
    // std::map orders the groups by secured class name; within a group, rules keep their query
    // order.
    for (const auto& rule : found) groups[rule->GetStringValue(kSecuredClass)].push_back(rule);

    for (auto& [className, group] : groups) {
        const auto properties = m_classPropertyMappingDict.find(className);
        // The group's 2024 class is the one its mapping file maps from.
        const auto fromClass = m_mappedFromClass.find(className);
        // A group is rewritten only when its class has a property map and a recorded 2024 class,
        // and that 2024 class is in the class mapping; otherwise its rules only get a default
        // name.
        if (properties == m_classPropertyMappingDict.end() || fromClass == m_mappedFromClass.end() ||
            m_classMappingDict.count(fromClass->second) == 0) {
            // Rules of such a group are added to rules only when they had no name, so untouched
            // rules are not persisted again.
            SetRulesDefaultName(group, rules);
            continue;
        }
        const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
        const auto metaClass = meta->GetClass(fromClass->second);
        for (auto& rule : group) {
            // Rewrite comes before naming, because SetRuleName builds the sentence from the
            // rewritten expression against the new class.
            SetClsPermRule(meta, metaClass, properties->second, rule);
            SetRuleName(className, handlerContext.GetLang(), rule);
            rules.push_back(rule);
        }
    }
}

void CUpgradeClsPermRuleStrategy2024::SetClsPermRule(const std::shared_ptr<CMetaDictionary2024>& meta,
                                                     const std::shared_ptr<CMetaClass2024>& fromClass,
                                                     const PropertyMap& properties, std::shared_ptr<CEntity>& rule)
{
    const CXmlNodeList segments = Segments(rule->GetStringValue(kExpression));
    CXmlWriter writer;
    // The expression is rebuilt from scratch as exp with one seg per segment, keeping each
    // segment's attributes in the order read.
    writer.WriteStartElement("exp");
    for (int32_t i = 0; i < segments.GetLength(); ++i) {
        CXmlNode segment;
        segments.GetNode(i, segment);
        writer.WriteStartElement("seg");
        const SegmentMapping mapping = MapSegmentProperty(meta, fromClass, properties, segment);
        // Every attribute is copied under its name as written, with its value passed through
        // MappedAttribute.
        while (segment.ReadAttributeByCase()) {
            const std::string name = segment.GetAttributeName();
            writer.WriteAttribute(name, MappedAttribute(mapping, name, segment.GetAttributeValue()));
        }
        std::string join;
        // A segment without lop gets an empty one, so every rewritten segment carries a join; an
        // existing lop was already copied in the loop above.
        if (!segment.ReadAttributeByNoCase("lop", join)) writer.WriteAttribute("lop", "");
        writer.WriteEndElement();
    }
    writer.WriteEndElement();
    // Only the entity changes here; Invoke persists it through UpdateEntityList.
    rule->SetStringValue(kExpression, writer.ToString());
}

void CUpgradeClsPermRuleStrategy2024::SetRuleName(const std::string& className, const std::string& language,
                                                  std::shared_ptr<CEntity>& rule)
{
    // Any language other than zh-CN gets the default name at once, since the sentence words exist
    // only for that language.
    if (CStringHelper::StringCompare(language, "zh-CN", false) != 0) {
        SetRuleDefaultName(rule);
        return;
    }
    try {
        rule->SetStringValue("name", BuildRuleName(className, language, *rule));
    } catch (const CKELException& e) {
        CLog::Print(__FILE__, __LINE__, kSetRuleName, "errormsg", KELLogLevel::Error,
                    "SetRuleName throw a kel exception" + e.GetDescription());
        SetRuleDefaultName(rule);
    } catch (...) {
        CLog::Print(__FILE__, __LINE__, kSetRuleName, "errormsg", KELLogLevel::Error,
                    "SetRuleName throw a unknown error");
        SetRuleDefaultName(rule);
    }
}

bool CUpgradeClsPermRuleStrategy2024::SetRuleDefaultName(std::shared_ptr<CEntity>& rule)
{
    // An existing name is kept and false returned, so SetRulesDefaultName does not collect the
    // rule. Otherwise secured class "doc" gets "doc" followed by its object id string.
    if (!rule->GetStringValue("name").empty()) return false;
    rule->SetStringValue("name", rule->GetStringValue(kSecuredClass) + rule->GetObjectIdString());
    return true;
}

void CUpgradeClsPermRuleStrategy2024::SetRulesDefaultName(const EntityList& rules, EntityList& output)
{
    // rule is a copied shared_ptr, so the entity it points to is the one named and pushed to
    // output.
    for (auto rule : rules)
        if (SetRuleDefaultName(rule)) output.push_back(rule);
}
