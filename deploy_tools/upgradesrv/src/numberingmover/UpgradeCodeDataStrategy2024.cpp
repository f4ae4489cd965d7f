// The step's run and the reading of its configuration files. The data
// operations are in the units UpgradeCodeDataStrategy2024<Area>.cpp.
#include "UpgradeCodeDataStrategy2024.h"

#include "CodeDataHelpers.h"
#include "LoggedFailure.h"
#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeCodeOracle2024.h"
#include "UpgradeCodePG2024.h"
#include "UpgradeCodeSQLServer2024.h"

#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/exception.h"
#include "kel/json.h"
#include "kel/meta.h"
#include "kel/os.h"
#include "kel/string.h"
#include "kel/xml.h"

namespace {

using codedata::Lower;

// A namespace-scope object, built during static initialisation, that pairs this class with the
// name "CUpgradeCodeDataStrategy2024" through CStrategyRegistration.
const CStrategyRegistration<CUpgradeCodeDataStrategy2024> s_registration("CUpgradeCodeDataStrategy2024");

// Error codes handed to FailLogged. The first is for an MDMgr file whose <Application>, <PropSet>
// or <Prop> structure is not as expected; the second is for a database type without an SQL layer.
constexpr int32_t kXmlNodeNotExist = static_cast<int32_t>(0xA4C0004A);
constexpr int32_t kUnsupportedDatabaseType = static_cast<int32_t>(0xA4C00110);

// Equal when CStringHelper::StringCompare, called with its flag false, returns 0; used for the
// MDMgr element names.
bool SameName(const std::string& a, const char* b)
{
    return CStringHelper::StringCompare(a, b, false) == 0;
}

// The strings of an array member; none when it is missing.
std::vector<std::string> OptionalStrings(const CJsonObject& object, const std::string& key)
{
    return object.GetPropertyStringArrayValue(key).second;
}

// The "properties" items of a mapping file (none when it has no such member).
std::vector<std::shared_ptr<CJsonObject>> MappingItems(const CJsonObject& mapping)
{
    return TryGetJsonObjectList(mapping, "properties").second;
}

// Each item's "from_property" -> "to_property" (a missing member reads as
// ""), the first pair of a name kept.
void AddPairs(const std::vector<std::shared_ptr<CJsonObject>>& items, bool lowerCase,
              CUpgradeCodeDataStrategy2024::PropertyNameMap& names)
{
    // Keys are compared after the optional lower-casing. With lowerCase true, the items
    // "Name"->"x" then "NAME"->"y" both yield key "name", and emplace keeps "name"->"x".
    for (const auto& item : items) {
        std::string from = item->GetPropertyStringValue("from_property").second;
        std::string to = item->GetPropertyStringValue("to_property").second;
        if (lowerCase) {
            CStringHelper::ToLower(from);
            CStringHelper::ToLower(to);
        }
        names.emplace(std::move(from), std::move(to));
    }
}

}  // namespace

CUpgradeCodeDataStrategy2024::~CUpgradeCodeDataStrategy2024() = default;

void CUpgradeCodeDataStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    static const char* const kFunction = "CUpgradeCodeDataStrategy2024::Invoke";
    // The control panel has just stored the custom properties and their sets.
    CNewMetaDictionary::Get()->SyncMeta(CStringHelper::CreateUUIDString());
    // Loaded from the migration state only after the SyncMeta call above has returned.
    const std::shared_ptr<CMetaDictionary2024> dictionary = CMetaMgr2024::Instance().LoadClientMeta(migrationState);

    const std::string dbName = migrationState.GetDBName();
    const std::string dbUser = migrationState.GetDBUser();
    // Every configuration path below is built on this version folder; the mapping folder is also
    // handed on to UpgradeCodeRequest.
    const std::string version = migrationState.GetVersionUpgradeCfgPath();
    const std::string mappingFolder = version + "/codemanagement/upgrade_strategy/";
    const std::string strategyFile = version + "/codemanagement/upgrade_strategy.json";
    const std::string classesFile = version + "/codemanagement/upgrade_classes.json";

    UpgradeClassSet classes;
    CodeTableConfigMap configs;
    PropertyNameMap names;
    XmlFieldSetMap xmlFields;
    // Fills the four maps in one pass; any failure raised here happens before either transaction
    // is begun.
    ParseUpgradeStrategy(migrationState, strategyFile, classesFile, classes, configs, names, xmlFields);

    // Starts empty. UpgradeCodeRule receives it by non-const reference and UpgradeCodeRequest
    // reads it afterwards, so the two calls must keep this order.
    auto classZeroCodeRule = std::make_shared<CEntity>();
    // Chosen by the handler's database type; an unsupported type fails here, still outside any
    // transaction.
    const DatabasePtr database = CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const ConnectionPtr target = handlerContext.GetDatabaseConnection();
    const ConnectionPtr legacy = migrationState.GetDatabaseConnection();

    {
        // The braces end this first transaction object before the second is made, so the added
        // columns are committed whether or not the data moves below succeed.
        CTransaction transaction(handlerContext.GetTransaction());
        CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
        UpdateCodeTable(target, legacy, database, classes);
        CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
    }

    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    // Filled by UpgradeCodeTableData and read by UpgradeCodeRule, which is why the rules are moved
    // after the code tables.
    ClassIdNameMap classNames;
    UpgradeCodeTableData(dictionary, target, legacy, database, dbName, dbUser, configs, xmlFields, classNames);
    UpgradeShareCodeData(handlerContext, target, legacy, database, dbName, dbUser);
    UpgradeCodeRule(handlerContext, legacy, classNames, classZeroCodeRule);
    UpgradeCodeRequest(handlerContext, target, legacy, database, dbName, dbUser, dictionary, mappingFolder, names,
                       classZeroCodeRule);
    // Only names from the mapping files reach the part sync, which returns early when this map or
    // the part map is empty.
    UpgradeItemCodeAndPartSync(handlerContext, migrationState, target, legacy, names);
    // Reached only when every move above returned normally; an exception leaves this second
    // transaction uncommitted.
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}

void CUpgradeCodeDataStrategy2024::ParseUpgradeStrategy(CMigrationState& state, const std::string& strategyFile,
                                                        const std::string& classesFile, UpgradeClassSet& classes,
                                                        CodeTableConfigMap& configs, PropertyNameMap& names,
                                                        XmlFieldSetMap& xmlFields)
{
    CJsonObject classesJson;
    classesJson.CreateFromFile(classesFile);
    // Only classes listed under "code" get their mapping and MDMgr files read below;
    // "code_request" classes only join classes.
    std::set<std::string> codeClasses;
    for (const std::string& name : OptionalStrings(classesJson, "code")) {
        codeClasses.insert(name);
        classes.insert(name);
    }
    for (const std::string& name : OptionalStrings(classesJson, "code_request")) classes.insert(name);

    CJsonObject strategy;
    strategy.CreateFromFile(strategyFile);
    std::map<std::string, std::set<std::string>> jsonFiles;
    std::map<std::string, std::set<std::string>> xmlFiles;
    // For each class entry, each "file_name" entry adds its lower-cased "new_file" twice:
    // "Item_Code" gives "item_code.json" and "item_code.xml".
    for (const auto& entry : GetJsonObjectList(strategy, "upgrade_classes")) {
        const std::string className = entry->GetStringValue("class_name");
        for (const auto& file : GetJsonObjectList(*entry, "file_name")) {
            const std::string name = Lower(file->GetStringValue("new_file"));
            jsonFiles[className].insert(name + ".json");
            xmlFiles[className].insert(name + ".xml");
        }
    }
    // operator[] adds an empty set for a code class that upgrade_strategy.json does not name, so
    // such a class reads no file.
    for (const std::string& className : codeClasses) {
        for (const std::string& file : jsonFiles[className]) ParseCodeCfg(state, file, names, configs);
        for (const std::string& file : xmlFiles[className]) ParseCodeXmlFile(state, file, xmlFields);
    }
}

void CUpgradeCodeDataStrategy2024::ParseCodeCfg(CMigrationState& state, const std::string& fileName,
                                                PropertyNameMap& names, CodeTableConfigMap& configs)
{
    const std::string version = state.GetVersionUpgradeCfgPath();
    const std::string standardPath = version + "/codemanagement/upgrade_strategy/" + fileName;
    // Without its standard file a custom file is not read either.
    if (!CFilePathHelper::FilePathExists(standardPath)) return;
    auto mapping = std::make_shared<CJsonObject>();
    mapping->CreateFromFile(standardPath);
    std::vector<std::shared_ptr<CJsonObject>> items = MappingItems(*mapping);
    AddPairs(items, true, names);

    const std::string customPath = version + "/codemanagement/upgrade_custom_strategy/" + fileName;
    if (CFilePathHelper::FilePathExists(customPath)) {
        CJsonObject custom;
        custom.CreateFromFile(customPath);
        const auto customItems = MappingItems(custom);
        // Added after the standard pairs, so a custom pair whose old name the standard file
        // already maps is dropped by AddPairs. The custom items themselves are still appended to
        // the list.
        AddPairs(customItems, true, names);
        items.insert(items.end(), customItems.begin(), customItems.end());
    }
    // Replaces the mapping's "properties" with the standard items followed by the custom ones.
    SetJsonObjectList(*mapping, "properties", items);
    // The key drops the five characters of ".json", so "item_code.json" gives "item_code"; emplace
    // leaves an earlier entry of that key in place.
    configs.emplace(fileName.substr(0, fileName.size() - 5), mapping);
}

void CUpgradeCodeDataStrategy2024::ParseCodeXmlFile(CMigrationState& state, const std::string& fileName,
                                                    XmlFieldSetMap& xmlFields)
{
    static const char* const kFunction = "CUpgradeCodeDataStrategy2024::ParseCodeXmlFile";
    // The file is read from the current client language's folder of the client configuration.
    const std::string path = state.GetVersionUpgradeCfgPath() + "/client/client_config/Cfg/" + state.GetCurrentLang() +
                             "/GlobalCfg/ModuleCfg/MDMgr/" + fileName;
    CXmlReader reader;
    // A missing file adds no entry to xmlFields; an existing one must have the structure checked
    // below.
    if (!reader.LoadFileIfExists(path)) return;
    CXmlNode application;
    if (!reader.FindSingleNode("Application", application))
        FailLogged(kFunction, "<Application> node not exists. file:" + path, kXmlNodeNotExist);

    std::set<std::string> fields;
    CXmlNode propSet;
    // Each child element of <Application> must be <PropSet>, and each child of <PropSet> must be
    // <Prop>; the first other element ends the step through FailLogged.
    for (bool more = application.GetFirstChildElement(propSet); more; more = propSet.GetNextSiblingElement(propSet)) {
        if (!SameName(propSet.GetNodeName(), "PropSet"))
            FailLogged(kFunction, "<Prop> node not exists. file:" + path, kXmlNodeNotExist);
        CXmlNode prop;
        for (bool next = propSet.GetFirstChildElement(prop); next; next = prop.GetNextSiblingElement(prop)) {
            if (!SameName(prop.GetNodeName(), "Prop"))
                FailLogged(kFunction, "<Prop> node not exists. file:" + path, kXmlNodeNotExist);
            std::string field;
            prop.ReadAttributeByNoCase("field", field);
            // Fields are stored lower-cased, so "Code_Name" and "code_name" count as one.
            fields.insert(Lower(field));
        }
    }
    // The key drops ".xml", so "item_code.xml" gives "item_code"; the assignment replaces any
    // earlier set of that key.
    xmlFields[fileName.substr(0, fileName.size() - 4)] = std::move(fields);
}

void CUpgradeCodeDataStrategy2024::ParsePartMap(CMigrationState& state, PropertyNameMap& partNames)
{
    const std::string path = state.GetVersionUpgradeCfgPath() + "/data/class/part.json";
    if (!CFilePathHelper::FilePathExists(path)) return;
    CJsonObject mapping;
    mapping.CreateFromFile(path);
    // Names are kept as written here, unlike the code mappings. Without part.json, partNames stays
    // empty and UpgradeItemCodeAndPartSync stops before querying.
    AddPairs(MappingItems(mapping), false, partNames);
}

void CUpgradeCodeDataStrategy2024::ParseCustomizedCodeCfg(const ConnectionPtr& connection, int32_t& count,
                                                          std::string&, std::string&,
                                                          std::map<std::string, std::string>&,
                                                          std::map<std::string, JsonPtr>&)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL("select count(*) from code2_custom_rule");
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    // count keeps its incoming value when the query yields no row.
    if (!rs.IsEof()) count = rs.GetInt32FieldByIndex(0);
}

CUpgradeCodeDataStrategy2024::DatabasePtr CUpgradeCodeDataStrategy2024::CreateUpgradeDatabase(DBType type)
{
    // Only SQL Server, Oracle and PostgreSQL get an SQL layer; any other value reaches FailLogged
    // with its number in the message.
    switch (type) {
    case DBTYPE_SQLSERVER:
        return std::make_shared<CUpgradeCodeSQLServer2024>();
    case DBTYPE_ORACLE:
        return std::make_shared<CUpgradeCodeOracle2024>();
    case DBTYPE_POSTGRESQL:
        return std::make_shared<CUpgradeCodePG2024>();
    default:
        FailLogged("CUpgradeCodeDataStrategy2024::CreateUpgradeDatabase",
                   "Not supported database type. dbType=" + std::to_string(static_cast<int32_t>(type)),
                   kUnsupportedDatabaseType);
    }
}

void CUpgradeCodeDataStrategy2024::UpgradeCustomizedRuleCodeData(CHandlerContext&, CMigrationState&,
                                                                 const ConnectionPtr&, const ConnectionPtr&,
                                                                 std::map<std::string, std::string>&)
{
}
