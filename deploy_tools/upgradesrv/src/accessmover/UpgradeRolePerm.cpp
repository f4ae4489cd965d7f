/*
 * Reads the rows of a 2024 behaviour security class and turns each row into role permission
 * settings through the behaviour mappings. UpgradeRolePerms drives a run. It loads the rows and
 * returns early when there are none or when the class's middle table exists. Otherwise it fills
 * the rule, role and class mappings, then groups the rows by behaviour and method.
 * SetRolePermInfoByBehaSecuSet builds the entities for each row and pair, and skips duplicates
 * through m_emittedKeys, which keeps its keys across calls on the same object. GetRecordset and
 * SetValue copy the listed columns into JSON records, which the rest of the code reads by field
 * name.
 */
#include "UpgradeRolePerm.h"

#include "EmptyTable.h"
#include "NewMetaDictionary.h"
#include "UpgradeDatabase2024.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MetaProperty2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/crypto.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/string.h"

namespace {

// The internal name of every entity that NewRolePermSetting creates.
const char* const kSettingClass = "role_permission_setting";
// The row member that carries the new rule's object id while a row is converted.
const char* const kRuleObjectId = "permission_rule_object_id";

}  // namespace

CUpgradeRolePerm::CUpgradeRolePerm(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CUpgradeRolePerm::CUpgradeRolePerm(const CUpgradeRolePerm& other) = default;

CUpgradeRolePerm::~CUpgradeRolePerm() = default;

bool CUpgradeRolePerm::UpgradeRolePerms(const LayerPtr& layer, const std::string& className, EntityList& settings)
{
    // A null layer counts as success with nothing appended, the same as an empty class.
    if (!layer) return true;
    CMigrationState& state = GetMigrationState();
    const auto sourceClass = CMetaMgr2024::Instance().LoadClientMeta(state)->GetClass(className);
    RowList rows;
    GetRolePermissionSetting(state.GetDatabaseConnection(), layer, sourceClass, state.GetDBName(), state.GetDBUser(),
                             rows);
    if (rows.empty()) {
        LogEmptyTable("CUpgradeRolePerm::UpgradeRolePerms", sourceClass->GetTableName(), "fromClass:" + className);
        return true;
    }
    // Set before the middle-table checks, because ExistTable here, ReadMiddleTable and the
    // subclass's GetRoleMapping all use m_targetConnection.
    m_targetConnection = GetHandlerContext().GetDatabaseConnection();
    // This check comes only after the rows were read, so an empty class still logs its infomsg
    // record on a run where the step has already finished.
    if (layer->ExistTable(m_targetConnection, CUpgradeDatabase2024::GetMiddleTableName(className))) return true;

    // The rule mapping is read before the roles are checked, so a missing rule table is logged
    // even on a run that then returns false.
    std::map<std::string, int64_t> ruleMapping;
    GetPermissionRuleMapping(layer, ruleMapping);
    if (!GetRoleMapping(layer)) return false;
    GetClassMapping(layer);
    BehaviorMapping toPermission, toGlobal;
    GetBehaviorAndMethodMapping(state.GetVersionUpgradeCfgPath(), toPermission, toGlobal);

    // These field names come from the properties that GetRolePermissionSetting bound, so they are
    // valid only after the rows have been read.
    const std::string indexField = m_propertyFilterIndexProperty->GetField();
    const std::string flagField = m_flagProperty->GetField();
    const std::string classIdField = m_classIdProperty->GetField();
    // By behaviour and method as stored: the mapping keys are upper case, so
    // a row spelt otherwise matches none.
    std::map<std::string, RowList> groups;
    for (const auto& row : rows) {
        // A row with no rule number and a cleared flag gives no setting. For example, index 0 with
        // flag false is dropped, while index 3 with flag false goes on without a rule.
        if (row->GetUInt32Value(indexField) == 0 && !row->GetBoolValue(flagField)) continue;
        groups[row->GetStringValue(m_behaviorNameProperty->GetField()) + "_" +
               row->GetStringValue(m_methodNameProperty->GetField())]
            .push_back(row);
    }

    // A key found in the permission section is handled only there. The global section is consulted
    // only for keys the permission section lacks, and a key found in neither is dropped.
    for (const auto& [key, group] : groups) {
        const auto kept = toPermission.find(key);
        if (kept != toPermission.end()) {
            for (const auto& row : group) {
                const uint32_t index = row->GetUInt32Value(indexField);
                const bool flag = row->GetBoolValue(flagField);
                const uint32_t classId = row->GetUInt32Value(classIdField);
                // Every row passed to SetRolePermInfoByBehaSecuSet carries this member, which that
                // method reads as the rule id; 0 means no rule.
                row->SetUInt64Value(kRuleObjectId, 0);
                // There are three cases. A flagged row with a class and a rule number looks up its
                // rule, e.g. class 12 with rule 3 gives the key "12_3". A flagged class row with
                // number 0 gets number 1 and no rule. Any other row keeps rule 0 and its own
                // number.
                if (index != 0 && flag && classId != 0) {
                    const std::string ruleKey = std::to_string(classId) + "_" + std::to_string(index);
                    const auto rule = ruleMapping.find(ruleKey);
                    // A missing rule drops only the rule: the row still yields settings, with rule
                    // id 0.
                    if (rule != ruleMapping.end())
                        row->SetUInt64Value(kRuleObjectId, static_cast<uint64_t>(rule->second));
                    else
                        KEL_LOG_ERROR("CUpgradeRolePerm::UpgradeRolePerms",
                                      "property_filter_index not find.property_filter_index is " + ruleKey,
                                      AccessMoverCode::MiddleTableMiss);
                } else if (index == 0 && flag && classId != 0) {
                    row->SetUInt32Value(indexField, 1);
                }
                SetRolePermInfoByBehaSecuSet(row, kept->second, false, settings);
            }
            continue;
        }
        const auto global = toGlobal.find(key);
        if (global == toGlobal.end()) continue;
        // The global form does not use the rule number, so no rule is looked up for these rows.
        for (const auto& row : group) {
            row->SetUInt64Value(kRuleObjectId, 0);
            SetRolePermInfoByBehaSecuSet(row, global->second, true, settings);
        }
    }
    // The subclass's extra settings are appended after all row-derived settings, and only on a
    // pass that reached this point.
    CreateEmptyRolePermOfClass(settings);
    CreateDefaultRolePerm(settings);
    return true;
}

void CUpgradeRolePerm::SetRolePermInfoByBehaSecuSet(const std::shared_ptr<CJsonObject>& row, const MethodPairs& pairs,
                                                    bool global, EntityList& settings)
{
    const uint32_t actorClassId = row->GetUInt32Value(m_actorClassIdProperty->GetField());
    const uint64_t actorId = row->GetUInt64Value(m_actorIdProperty->GetField());
    const uint32_t index = row->GetUInt32Value(m_propertyFilterIndexProperty->GetField());
    const uint64_t ruleObjectId = row->GetUInt64Value(kRuleObjectId);
    const bool flag = row->GetBoolValue(m_flagProperty->GetField());
    std::string roleName;
    int64_t roleId = 0;
    // roleId starts at 0 and FindRoleInfo leaves it unchanged for an actor without a role, so such
    // an actor yields no setting.
    FindRoleInfo(actorClassId, actorId, roleName, roleId);
    if (roleId == 0) return;
    // The role part of the duplicate keys; e.g. role "r" with id 7 gives "r_7".
    const std::string role = roleName + "_" + std::to_string(roleId);

    if (global) {
        for (const auto& [behavior, method] : pairs) {
            // The global key holds neither a class nor a rule number. Several rows of one actor
            // that map to the same pair therefore give a single setting, which keeps the first
            // row's flag.
            if (!m_emittedKeys.insert(behavior + "_" + method + "_" + role).second) continue;
            auto setting = NewRolePermSetting(roleName, roleId);
            setting->SetUInt32Value("permission_rule_index", 0);
            setting->SetStringValue("permission_item_class_name", "");
            setting->SetStringValue("permission_item_behavior_name", behavior);
            setting->SetStringValue("permission_item_method_name", method);
            setting->SetBoolValue("enable_flag", flag);
            setting->SetStringValue("permission_item_key", GetHash("", behavior, method));
            settings.push_back(setting);
        }
        return;
    }

    // A class id of 0 gives an empty class name and a class-less setting. A nonzero id that is
    // absent from the class mapping drops every pair of the row.
    const uint32_t classId = row->GetUInt32Value(m_classIdProperty->GetField());
    std::string className;
    if (classId != 0) {
        const auto mapped = m_classMapping.find(classId);
        if (mapped == m_classMapping.end()) {
            KEL_LOG_ERROR("CUpgradeRolePerm::SetRolePermInfoByBehaSecuSet",
                          "classId midTable is not find.classId is " + std::to_string(classId), AccessMoverCode::MiddleTableMiss);
            return;
        }
        className = mapped->second;
    }
    const auto dictionary = CNewMetaDictionary::Get();
    for (const auto& [behavior, method] : pairs) {
        const std::string identity =
            className + "_" + behavior + "_" + method + "_" + role + "_" + std::to_string(index);
        // The key is checked before the behaviour test but stored only after it passes, so an
        // unsupported pair never takes a key. Class-less settings skip the behaviour test.
        if (m_emittedKeys.count(identity) != 0) continue;
        if (!className.empty() && !dictionary->QueryIsSupportBehaviorOfElement(className, behavior)) continue;
        m_emittedKeys.insert(identity);
        auto setting = NewRolePermSetting(roleName, roleId);
        setting->SetUInt32Value("permission_rule_index", index);
        setting->SetStringValue("permission_item_class_name", className);
        setting->SetStringValue("permission_item_behavior_name", behavior);
        setting->SetStringValue("permission_item_method_name", method);
        setting->SetBoolValue("enable_flag", flag);
        // The rule name and the rule id are set together, and only when a rule was found for the
        // row.
        if (ruleObjectId != 0) {
            setting->SetStringValue("permission_rule_internal_name", "class_permission_rule");
            setting->SetUInt64Value("permission_rule_object_id", ruleObjectId);
        }
        setting->SetStringValue("permission_item_key", GetHash(className, behavior, method));
        settings.push_back(setting);
    }
}

std::string CUpgradeRolePerm::GetHash(const std::string& className, const std::string& behavior,
                                      const std::string& method)
{
    // For example, class "c", behaviour "b" and method "m" hash the text "c|b|m"; without a class
    // the text is "b|m".
    const std::string input =
        className.empty() ? behavior + "|" + method : className + "|" + behavior + "|" + method;
    std::string digest;
    (void)CHashHelper::sha256(input, digest);
    return digest;
}

std::shared_ptr<CEntity> CUpgradeRolePerm::NewRolePermSetting(const std::string& roleName, int64_t roleId)
{
    auto setting = std::make_shared<CEntity>();
    setting->SetInternalName(kSettingClass);
    setting->SetStringValue("role_internal_name", roleName);
    setting->SetUInt64Value("role_object_id", static_cast<uint64_t>(roleId));
    return setting;
}

void CUpgradeRolePerm::GetRecordset(const std::shared_ptr<CDBConnection>& connection, const std::string& table,
                                    const ColumnList& columns, RowList& rows)
{
    if (!connection) return;
    CDatabaseWrapper db(connection);
    // Every column is selected, but only the listed ones are copied into the record; rows are
    // appended in the order the recordset returns them.
    db.InitializeSQL(" select * from " + table);
    for (CRecordsetWrapper row(db.ExecuteSQLResult()); !row.IsEof(); row.MoveNext()) {
        auto record = std::make_shared<CJsonObject>();
        rows.push_back(record);
        for (const auto& [column, kind] : columns) SetValue(column, kind, row, *record);
    }
}

void CUpgradeRolePerm::SetValue(const std::string& column, CFiledType kind, const CRecordsetWrapper& row,
                                CJsonObject& record)
{
    // Int64 columns are read as signed and stored as unsigned, so -1 becomes 2^64-1. A kind
    // outside the four adds no member.
    const auto value = row.GetField(column);
    switch (kind) {
        case FiledTypeText: record.SetStringValue(column, CDBVariantHelper::VariantToString(value)); break;
        case FiledTypeInt64:
            record.SetUInt64Value(column, static_cast<uint64_t>(CDBVariantHelper::VariantToInt64(value)));
            break;
        case FiledTypeUInt32: record.SetUInt32Value(column, CDBVariantHelper::VariantToUInt32(value)); break;
        case FiledTypeBool: record.SetBoolValue(column, CDBVariantHelper::VariantToBool(value)); break;
    }
}

void CUpgradeRolePerm::GetRolePermissionSetting(const std::shared_ptr<CDBConnection>& legacyConnection,
                                                const LayerPtr& layer,
                                                const std::shared_ptr<CMetaClass2024>& sourceClass,
                                                const std::string& dbName, const std::string& dbUser, RowList& rows)
{
    // The properties are bound only once: if any of the seven is unset, the subclass binds them
    // from the source class, and later calls reuse them.
    if (!m_actorClassIdProperty || !m_actorIdProperty || !m_propertyFilterIndexProperty || !m_behaviorNameProperty ||
        !m_methodNameProperty || !m_flagProperty || !m_classIdProperty)
        SetRolePermProperty(sourceClass);
    // Each column is read as the type the later code uses: ids and the rule number as UInt32, the
    // actor id as Int64, names as text and the flag as bool.
    const ColumnList columns = {
        {m_actorClassIdProperty->GetField(), FiledTypeUInt32}, {m_actorIdProperty->GetField(), FiledTypeInt64},
        {m_propertyFilterIndexProperty->GetField(), FiledTypeUInt32}, {m_behaviorNameProperty->GetField(), FiledTypeText},
        {m_methodNameProperty->GetField(), FiledTypeText},           {m_flagProperty->GetField(), FiledTypeBool},
        {m_classIdProperty->GetField(), FiledTypeUInt32},
    };
    // The 2024 table is read on the migration state's connection, qualified with its database name
    // and user, and not on m_targetConnection.
    GetRecordset(legacyConnection, layer->GetQualifiedTableName(dbName, dbUser, sourceClass->GetTableName()), columns,
                 rows);
}

void CUpgradeRolePerm::ReadMiddleTable(const LayerPtr& layer, const std::string& table, const ColumnList& columns,
                                       const char* function, const std::string& missingText, RowList& rows,
                                       const std::source_location& where)
{
    if (!layer->ExistTable(m_targetConnection, table))
        CLog::Print(where.file_name(), static_cast<int>(where.line()), function, "errormsg", KELLogLevel::Error,
                    missingText + KELHrText(AccessMoverCode::MiddleTableMiss));
    GetRecordset(m_targetConnection, table, columns, rows);
}

void CUpgradeRolePerm::GetClassMapping(const LayerPtr& layer)
{
    RowList rows;
    ReadMiddleTable(layer, CUpgradeDatabase2024::GetMiddleTableName("CLASS_MAPPING"),
                    {{"source_class_id", FiledTypeUInt32}, {"internal_name", FiledTypeText}},
                    "CUpgradeRolePerm::GetClassMapping", "CLASS_MAPPING midTable is not exist!", rows);
    // When a source class id appears twice, the first row wins, since emplace keeps an existing
    // key.
    for (const auto& row : rows)
        m_classMapping.emplace(row->GetUInt32Value("source_class_id"), row->GetStringValue("internal_name"));
}

void CUpgradeRolePerm::GetPermissionRuleMapping(const LayerPtr& layer, std::map<std::string, int64_t>& mapping)
{
    RowList rows;
    ReadMiddleTable(layer, CUpgradeDatabase2024::GetMiddleTableName("ClassExpIndexSet"),
                    {{"source_property_filter_index", FiledTypeUInt32},
                     {"source_secu_class_id", FiledTypeUInt32},
                     {"object_id", FiledTypeInt64}},
                    "CUpgradeRolePerm::GetPermissionRuleMapping", "class_permission_rule midTable is not exist!", rows);
    // The key has the form "class id_rule number", the same form UpgradeRolePerms builds. The
    // object id is read as unsigned and stored as signed, and for a duplicate key the first row
    // wins.
    for (const auto& row : rows)
        mapping.emplace(std::to_string(row->GetUInt32Value("source_secu_class_id")) + "_" +
                            std::to_string(row->GetUInt32Value("source_property_filter_index")),
                        static_cast<int64_t>(row->GetUInt64Value("object_id")));
}

void CUpgradeRolePerm::GetBehaviorAndMethodMapping(const std::string& versionPath, BehaviorMapping& toPermission,
                                                   BehaviorMapping& toGlobal)
{
    CJsonObject file;
    file.CreateFromFile(versionPath + "/behavior_mapping.json");
    // Each section is read independently, so a missing section leaves its mapping empty without
    // affecting the other.
    if (const auto section = TryGetJsonObject(file, "permission_to_permission"))
        GetBehaviorAndMethodMapping(*section, toPermission);
    if (const auto section = TryGetJsonObject(file, "object_permission_to_global_permission"))
        GetBehaviorAndMethodMapping(*section, toGlobal);
}

void CUpgradeRolePerm::GetBehaviorAndMethodMapping(const CJsonObject& section, BehaviorMapping& mapping)
{
    std::vector<std::string> behaviors;
    section.GetAllKey(behaviors);
    // The expected form is behaviour -> method -> a list of objects with behavior_internal_name
    // and internal_name. For example, "edit" -> "save" with one object gives the key "EDIT_SAVE"
    // with one pair.
    for (const std::string& behavior : behaviors) {
        const auto methods = GetSharedJsonObject(section, behavior);
        if (!methods) continue;
        std::vector<std::string> names;
        methods->GetAllKey(names);
        for (const std::string& method : names) {
            MethodPairs pairs;
            for (const auto& item : GetJsonObjectList(*methods, method))
                pairs.emplace_back(item->GetStringValue("behavior_internal_name"), item->GetStringValue("internal_name"));
            if (pairs.empty()) continue;
            std::string key = behavior + "_" + method;
            CStringHelper::ToUpper(key);
            mapping.emplace(key, std::move(pairs));
        }
    }
}
