#pragma once
// The code-data step ("UpgradeCodeData"): moves the 2024 code-management data
// into the target database after the control panel has upgraded the
// code-management metadata (custom properties, their property sets and the
// custom mapping files).
//
// One run, in two transactions of the handler context:
//   1. the code tables "t_" + class gain the columns of their custom
//      properties that they lack (committed on its own);
//   2. the code tables' rows, the shared codes ("enum_code_segment"), the
//      coding rules with their segments and links, the code requests and
//      change requests with their items and links, and the item-code to part
//      synchronisation rule of the configuration service.
// Each part decides by its middle tables (or, for the rules, by the rules
// already stored) whether there is anything left to move, so a second run
// changes nothing. Failures end the step by exception: the open transaction
// is left uncommitted (an error in the second leaves the added columns).
//
// The configuration comes from the version folder: codemanagement/
// upgrade_classes.json ("code", "code_request" class lists),
// codemanagement/upgrade_strategy.json ("upgrade_classes": class name and its
// "file_name" entries), the mapping files below codemanagement/
// upgrade_strategy/ and upgrade_custom_strategy/ (named by the lower-cased
// "new_file"), the converted module files client/client_config/Cfg/<client
// language>/GlobalCfg/ModuleCfg/MDMgr/<new_file>.xml and data/class/part.json.
#include "UpgradeStrategy.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CDBConnection;
class CEntity;
class CJsonObject;
class CLink;
class CMetaClass2024;
class CMetaDictionary2024;
class CMetaProperty;
class CRecordsetWrapper;
class CUpgradeCodeDatabase2024;
enum DBType : int32_t;

class CUpgradeCodeDataStrategy2024 : public CUpgradeStrategy {
public:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;
    using DatabasePtr = std::shared_ptr<CUpgradeCodeDatabase2024>;
    using JsonPtr = std::shared_ptr<CJsonObject>;
    using PropertyList = std::vector<JsonPtr>;
    using FieldDict = std::unordered_map<std::string, std::shared_ptr<CMetaProperty>>;
    // Every class of "code" and "code_request".
    using UpgradeClassSet = std::set<std::string>;
    // Mapping file name (lower-cased "new_file") -> its standard mapping file,
    // the custom file's properties appended.
    using CodeTableConfigMap = std::map<std::string, JsonPtr>;
    // Lower-case old property name -> lower-case new one, the first pair of a
    // name kept (also the part map: old -> new, as written).
    using PropertyNameMap = std::map<std::string, std::string>;
    // MDMgr file name (lower-cased "new_file") -> its lower-case "field"s.
    using XmlFieldSetMap = std::map<std::string, std::set<std::string>>;
    // 2024 class id -> new class name of the code tables reached.
    using ClassIdNameMap = std::map<int32_t, std::string>;

    CUpgradeCodeDataStrategy2024() = default;
    CUpgradeCodeDataStrategy2024(const CUpgradeCodeDataStrategy2024&) = default;
    CUpgradeCodeDataStrategy2024& operator=(const CUpgradeCodeDataStrategy2024&) = default;
    ~CUpgradeCodeDataStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

    // Configuration files.
    void ParseUpgradeStrategy(CMigrationState& state, const std::string& strategyFile, const std::string& classesFile,
                              UpgradeClassSet& classes, CodeTableConfigMap& configs, PropertyNameMap& names,
                              XmlFieldSetMap& xmlFields);
    void ParseCodeCfg(CMigrationState& state, const std::string& fileName, PropertyNameMap& names,
                      CodeTableConfigMap& configs);
    void ParseCodeXmlFile(CMigrationState& state, const std::string& fileName, XmlFieldSetMap& xmlFields);
    void ParsePartMap(CMigrationState& state, PropertyNameMap& partNames);
    // The number of customised rules of the 2024 database; the other
    // arguments are not used.
    void ParseCustomizedCodeCfg(const ConnectionPtr& connection, int32_t& count, std::string& first,
                                std::string& second, std::map<std::string, std::string>& names,
                                std::map<std::string, JsonPtr>& objects);
    // The SQL layer of the database type; another type ends with an "errormsg"
    // record and CKELException 0xA4C00110.
    DatabasePtr CreateUpgradeDatabase(DBType type);

    // Code tables.
    void UpdateCodeTable(const ConnectionPtr& target, const ConnectionPtr& legacy, const DatabasePtr& database,
                         const UpgradeClassSet& classes);
    void UpgradeCodeTableData(std::shared_ptr<CMetaDictionary2024> dictionary, const ConnectionPtr& target,
                              const ConnectionPtr& legacy, const DatabasePtr& database, const std::string& dbName,
                              const std::string& dbUser, CodeTableConfigMap& configs, const XmlFieldSetMap& xmlFields,
                              ClassIdNameMap& classNames);
    // Completes property items with their 2024 and new columns and types.
    void ConvertProperties(const std::shared_ptr<CMetaDictionary2024>& dictionary,
                           const std::shared_ptr<CMetaClass2024>& fromClass, const FieldDict& fields,
                           const std::string& className, PropertyList& properties);

    // Shared codes and coding rules.
    void UpgradeShareCodeData(CHandlerContext& handlerContext, const ConnectionPtr& target,
                              const ConnectionPtr& legacy, const DatabasePtr& database, const std::string& dbName,
                              const std::string& dbUser);
    void UpgradeCodeRule(CHandlerContext& handlerContext, const ConnectionPtr& legacy,
                         const ClassIdNameMap& classNames, std::shared_ptr<CEntity>& classZeroCodeRule);
    void GenerateRuleSegObject(CHandlerContext& handlerContext, CRecordsetWrapper& row,
                               const std::shared_ptr<CEntity>& parent, std::shared_ptr<CEntity>& segment,
                               std::shared_ptr<CLink>& link);

    // Code requests and change requests with their items and links, then the
    // code fields of the items.
    void UpgradeCodeRequest(CHandlerContext& handlerContext, const ConnectionPtr& target, const ConnectionPtr& legacy,
                            const DatabasePtr& database, const std::string& dbName, const std::string& dbUser,
                            const std::shared_ptr<CMetaDictionary2024>& dictionary, const std::string& mappingFolder,
                            const PropertyNameMap& names, const std::shared_ptr<CEntity>& classZeroCodeRule);
    void UpgradeCodeField(CHandlerContext& handlerContext, const ConnectionPtr& target, const PropertyNameMap& names,
                          const std::shared_ptr<CEntity>& classZeroCodeRule, bool requestItems,
                          bool changeRequestItems);

    // The item-code to part synchronisation rule of the configuration service
    // ("code_management" / "item_code_match" / "rule").
    void UpgradeItemCodeAndPartSync(CHandlerContext& handlerContext, CMigrationState& state,
                                    const ConnectionPtr& target, const ConnectionPtr& legacy,
                                    const PropertyNameMap& names);
    // The match rule of one "code2_unique" row, or null when its part type
    // names no part source type.
    JsonPtr GenerateMathRule(CHandlerContext& handlerContext, CRecordsetWrapper& row, const PropertyNameMap& names,
                             const JsonPtr& syncMap);
    // Appends the generated rule's conditions and pairs that the existing rule
    // does not hold yet.
    void UpdateMathRule(const JsonPtr& generated, const JsonPtr& existing);

    // Extension points of the exported interface that the step does not use.
    void UpgradeCustomizedRuleCodeData(CHandlerContext& handlerContext, CMigrationState& state,
                                       const ConnectionPtr& target, const ConnectionPtr& legacy,
                                       std::map<std::string, std::string>& names);
};
