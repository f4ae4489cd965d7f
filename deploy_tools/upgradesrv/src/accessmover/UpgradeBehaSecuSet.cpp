/*
 * Implements the role-permission handler for the 2024 class ActorBehaSecuSet on top of
 * CUpgradeRolePerm. SetRolePermProperty binds the seven source columns, GetRoleMapping loads the
 * role middle table into m_roleMapping, and FindRoleInfo resolves a 2024 actor through that map.
 * CreateEmptyRolePermOfClass and CreateDefaultRolePerm each loop over m_roleMapping and append one
 * generated setting per role, so they append nothing while the map is empty; GetRoleMapping is
 * what fills it here. Every generated setting passes through AppendGeneratedSetting, which fills
 * the permission fields and the item key.
 */
#include "UpgradeBehaSecuSet.h"

#include "NewMetaDictionary.h"
#include "UpgradeDataMgr2024.h"
#include "UpgradeDatabase2024.h"

#include "LoggedFailure.h"
#include "MetaClass2024.h"
#include "MigrationState.h"

#include "kel/entity.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"

namespace {

// The role members of a setting are set; the rest in the order given here.
void AppendGeneratedSetting(CUpgradeRolePerm::EntityList& settings, std::shared_ptr<CEntity> setting, bool enabled,
                            const std::string* behavior, const std::string* method, const std::string& className,
                            uint32_t ruleIndex)
{
    setting->SetBoolValue("enable_flag", enabled);
    // A null behaviour or method leaves that field unset on the setting instead of writing an
    // empty string.
    if (behavior) setting->SetStringValue("permission_item_behavior_name", *behavior);
    if (method) setting->SetStringValue("permission_item_method_name", *method);
    setting->SetStringValue("permission_item_class_name", className);
    setting->SetUInt32Value("permission_rule_index", ruleIndex);
    // The key hashes class, behaviour and method, with an absent behaviour or method counted as an
    // empty string. So a disabled per-class setting for class "doc" hashes ("doc", "", ""), and a
    // global default hashes ("", behaviour, method).
    setting->SetStringValue("permission_item_key", CUpgradeRolePerm::GetHash(className, behavior ? *behavior : "",
                                                                             method ? *method : ""));
    settings.push_back(std::move(setting));
}

}  // namespace

CUpgradeBehaSecuSet::CUpgradeBehaSecuSet(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CUpgradeRolePerm(handlerContext, migrationState)
{
}

CUpgradeBehaSecuSet::CUpgradeBehaSecuSet(const CUpgradeBehaSecuSet& other) = default;

CUpgradeBehaSecuSet::~CUpgradeBehaSecuSet() = default;

void CUpgradeBehaSecuSet::SetRolePermProperty(const std::shared_ptr<CMetaClass2024>& sourceClass)
{
    // Each entry pairs a 2024 property name with the member that receives it, so the lookup loop
    // and the check loop walk the same seven names in the same order.
    const std::pair<const char*, std::shared_ptr<CMetaProperty2024>*> properties[] = {
        {"actor_class_id", &m_actorClassIdProperty}, {"actor_id", &m_actorIdProperty},
        {"property_filter_index", &m_propertyFilterIndexProperty}, {"behavior_name", &m_behaviorNameProperty},
        {"method_name", &m_methodNameProperty}, {"flag", &m_flagProperty}, {"class_id", &m_classIdProperty},
    };
    // All lookups run before any check, so every member is tried first; the first missing property
    // in table order is the one reported.
    for (const auto& [name, member] : properties) sourceClass->GetProperty(name, *member);
    // The rows cannot be read without every column.
    for (const auto& [name, member] : properties)
        if (!*member)
            FailLogged("CUpgradeBehaSecuSet::SetRolePermProperty",
                       "source properyt not exist.class:" + sourceClass->GetInternalName() + " property:" + name,
                       CoreMoverCode::PropertyNotExist);
}

void CUpgradeBehaSecuSet::FindRoleInfo(const uint32_t& actorClassId, const uint64_t& actorId, std::string& roleName,
                                       int64_t& roleId)
{
    // The key format "<class id>_<actor id>" must match the one GetRoleMapping builds from
    // source_class_id and source_object_id; class 12 and actor 345 give "12_345".
    const std::string key = std::to_string(actorClassId) + "_" + std::to_string(actorId);
    const auto role = m_roleMapping.find(key);
    if (role == m_roleMapping.end()) {
        KEL_LOG_ERROR("CUpgradeBehaSecuSet::FindRoleInfo", "actorId midTable is not find.actorId is " + key,
                      AccessMoverCode::MiddleTableMiss);
        return;
    }
    roleName = role->second.internalName;
    roleId = role->second.objectId;
}

bool CUpgradeBehaSecuSet::GetRoleMapping(const LayerPtr& layer)
{
    const std::string table = CUpgradeDatabase2024::GetMiddleTableName("role");
    // The class copy of an empty 2024 role table makes no middle table: the
    // actors have no role to be granted to.
    if (!layer->ExistTable(m_targetConnection, table)) {
        CLog::Print(__FILE__, __LINE__, "CUpgradeBehaSecuSet::GetRoleMapping", "infomsg", KELLogLevel::Info,
                    "role midTable " + table + " is not exist, the role permissions are skipped. fromClass:role");
        return false;
    }
    RowList rows;
    GetRecordset(m_targetConnection, table,
                 {{"source_class_id", FiledTypeInt64},
                  {"source_object_id", FiledTypeInt64},
                  {"object_id", FiledTypeInt64},
                  {"internal_name", FiledTypeText}},
                 rows);
    // object_id is read unsigned and cast to int64_t to fit RoleInfo's objectId.
    for (const auto& row : rows)
        m_roleMapping.emplace(std::to_string(row->GetUInt64Value("source_class_id")) + "_" +
                                  std::to_string(row->GetUInt64Value("source_object_id")),
                              RoleInfo{row->GetStringValue("internal_name"),
                                       static_cast<int64_t>(row->GetUInt64Value("object_id"))});
    // True as soon as the table exists, even when it has no rows and the map stays empty.
    return true;
}

void CUpgradeBehaSecuSet::CreateEmptyRolePermOfClass(EntityList& settings)
{
    // Every support_rbac class is crossed with every role: 3 classes and 4 roles give 12 disabled
    // settings with no behaviour or method and rule index 1.
    for (const auto& secured : CNewMetaDictionary::Get()->QueryClassesOfConcept("support_rbac"))
        for (const auto& [key, role] : m_roleMapping)
            AppendGeneratedSetting(settings, NewRolePermSetting(role.internalName, role.objectId), false, nullptr,
                                   nullptr, secured->GetInternalName(), 1);
}

void CUpgradeBehaSecuSet::CreateDefaultRolePerm(EntityList& settings)
{
    CJsonObject file;
    // The defaults file lies in the version's upgrade configuration folder; either top-level
    // section may be absent, and each section is handled on its own.
    file.CreateFromFile(GetMigrationState().GetVersionUpgradeCfgPath() + "/default_permission_setting.json");

    // Global grants carry an empty class name and rule index 0, one enabled setting per behaviour,
    // method and role.
    if (const auto global = TryGetJsonObject(file, "global_permission")) {
        std::vector<std::string> behaviors;
        global->GetAllKey(behaviors);
        for (const std::string& behavior : behaviors)
            for (const std::string& method : global->GetStringArrayValue(behavior))
                for (const auto& [key, role] : m_roleMapping)
                    AppendGeneratedSetting(settings, NewRolePermSetting(role.internalName, role.objectId), true,
                                           &behavior, &method, "", 0);
    }

    const auto object = TryGetJsonObject(file, "object_permission");
    if (!object) return;
    const auto dictionary = CNewMetaDictionary::Get();
    const auto secured = dictionary->QueryClassesOfConcept("support_rbac");
    std::vector<std::string> behaviors;
    object->GetAllKey(behaviors);
    for (const std::string& behavior : behaviors) {
        const auto entry = GetJsonObject(*object, behavior);
        const std::vector<std::string> methods = entry->GetStringArrayValue("methods");
        const std::vector<std::string> classes = entry->GetStringArrayValue("classes");
        // For behaviour "read" with methods ["open", "print"], classes ["doc"] and 2 roles, this
        // yields 4 enabled settings for class "doc", all with rule index 1.
        for (const std::string& method : methods) {
            const auto grant = [&](const std::string& className) {
                for (const auto& [key, role] : m_roleMapping)
                    AppendGeneratedSetting(settings, NewRolePermSetting(role.internalName, role.objectId), true,
                                           &behavior, &method, className, 1);
            };
            // The listed classes are taken as written.
            for (const std::string& className : classes) grant(className);
            // A non-empty class list replaces the dictionary search entirely; only an empty list
            // falls through to every support_rbac class whose metadata supports the behaviour.
            if (!classes.empty()) continue;
            for (const auto& cls : secured)
                if (dictionary->QueryIsSupportBehaviorOfElement(cls->GetInternalName(), behavior))
                    grant(cls->GetInternalName());
        }
    }
}
