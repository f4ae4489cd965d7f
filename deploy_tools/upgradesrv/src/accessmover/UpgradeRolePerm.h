#pragma once
// Turns the rows of a 2024 behaviour security class ("ActorBehaSecuSet": an
// actor's right to a behaviour's method, on a class or globally, possibly
// narrowed by a class permission rule) into role permission settings of the
// new platform: entities of "role_permission_setting", appended to the
// caller's list and written by the caller.
//
//   CUpgradeBehaSecuSet handler(handlerContext, migrationState);
//   handler.UpgradeRolePerms(layer, "ActorBehaSecuSet", settings);
//
// What it reads: the 2024 rows, "U_CLASS_MAPPING" (2024 class id -> new
// class), "U_ClassExpIndexSet" (2024 rule -> new rule id), the roles of the
// subclass's GetRoleMapping and the version folder's "behavior_mapping.json"
// (2024 behaviour and method -> new ones, kept with a class or made global).
// Look-ups that find nothing are logged with "<hr=0xA4520002>" and the row (or
// only its rule) is left out; nothing of that is thrown. Failures of the
// database, the 2024 model and the mapping file are CKELException.
//
// A subclass gives the source class's properties, the roles of the 2024
// actors, and two generators of further settings.
#include "SupportUpgradeHandler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

class CDBConnection;
class CEntity;
class CJsonObject;
class CMetaClass2024;
class CMetaProperty2024;
class CRecordsetWrapper;
class CUpgradeDatabase2024;

namespace AccessMoverCode {
// A middle-table entry or table that is not there: logged, never thrown.
constexpr int32_t MiddleTableMiss = static_cast<int32_t>(0xA4520002);
}  // namespace AccessMoverCode

// How a column's value is copied into a row record.
enum CFiledType : int32_t {
    FiledTypeText = 1,
    FiledTypeInt64 = 2,   // kept as an unsigned 64-bit member
    FiledTypeUInt32 = 3,
    FiledTypeBool = 4,
};

class CUpgradeRolePerm : public CSupportUpgradeHandler {
public:
    using EntityList = std::vector<std::shared_ptr<CEntity>>;
    using RowList = std::vector<std::shared_ptr<CJsonObject>>;
    using ColumnList = std::vector<std::pair<std::string, CFiledType>>;
    // (new behaviour, new method) pairs in file order.
    using MethodPairs = std::vector<std::pair<std::string, std::string>>;
    // Upper-case "2024 behaviour_2024 method" -> its pairs.
    using BehaviorMapping = std::map<std::string, MethodPairs>;
    using LayerPtr = std::shared_ptr<CUpgradeDatabase2024>;

    CUpgradeRolePerm(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeRolePerm(const CUpgradeRolePerm& other);
    ~CUpgradeRolePerm() override;

    // Appends the settings of the named 2024 class's rows, then the
    // subclass's further ones. Nothing when the class has no rows (an
    // "infomsg" record) or its middle table exists (the step has run). False
    // when the rows wait for roles that no earlier step migrated: nothing is
    // appended, and the caller marks nothing done so that a later run, after
    // the roles, moves them.
    bool UpgradeRolePerms(const LayerPtr& layer, const std::string& className, EntityList& settings);

    // The permission item key: SHA-256 (CHashHelper's text form) of
    // class|behaviour|method, or of behaviour|method without a class.
    static std::string GetHash(const std::string& className, const std::string& behavior, const std::string& method);

    // "permission_to_permission" and "object_permission_to_global_permission"
    // of the folder's "behavior_mapping.json"; a section that is missing or
    // not an object gives no entry.
    static void GetBehaviorAndMethodMapping(const std::string& versionPath, BehaviorMapping& toPermission,
                                           BehaviorMapping& toGlobal);
    // One section; the first entry of a key (letter case ignored) counts, a
    // method without pairs adds none, a behaviour whose methods are null is
    // passed over.
    static void GetBehaviorAndMethodMapping(const CJsonObject& section, BehaviorMapping& mapping);

    // What the subclass gives.
    // Binds the seven property members from the source class.
    virtual void SetRolePermProperty(const std::shared_ptr<CMetaClass2024>& sourceClass) = 0;
    // The new role of a 2024 actor; the outputs stay as they are when it has none.
    virtual void FindRoleInfo(const uint32_t& actorClassId, const uint64_t& actorId, std::string& roleName,
                              int64_t& roleId) = 0;
    // Fills m_roleMapping (m_targetConnection is set); false when there are
    // no migrated roles to map to, which the subclass logs.
    virtual bool GetRoleMapping(const LayerPtr& layer) = 0;
    virtual void CreateEmptyRolePermOfClass(EntityList& settings) = 0;
    virtual void CreateDefaultRolePerm(EntityList& settings) = 0;

protected:
    struct RoleInfo {
        std::string internalName;
        int64_t objectId = 0;
    };

    // The rows of a table (" select * from " + table), one record per row with
    // a member per listed column; nothing without a connection.
    void GetRecordset(const std::shared_ptr<CDBConnection>& connection, const std::string& table,
                      const ColumnList& columns, RowList& rows);
    // The rows of a middle table on m_targetConnection. A missing table is
    // logged under `function` (text + "<hr=0xA4520002>", at the caller's
    // place) and its read still tried: the database's refusal ends the step.
    void ReadMiddleTable(const LayerPtr& layer, const std::string& table, const ColumnList& columns,
                         const char* function, const std::string& missingText, RowList& rows,
                         const std::source_location& where = std::source_location::current());
    // A new "role_permission_setting" of the role, its role members set.
    static std::shared_ptr<CEntity> NewRolePermSetting(const std::string& roleName, int64_t roleId);

    std::shared_ptr<CMetaProperty2024> m_actorClassIdProperty;
    std::shared_ptr<CMetaProperty2024> m_actorIdProperty;
    std::shared_ptr<CMetaProperty2024> m_propertyFilterIndexProperty;
    std::shared_ptr<CMetaProperty2024> m_behaviorNameProperty;
    std::shared_ptr<CMetaProperty2024> m_methodNameProperty;
    std::shared_ptr<CMetaProperty2024> m_flagProperty;
    std::shared_ptr<CMetaProperty2024> m_classIdProperty;
    // "2024 actor class id_2024 actor id" -> the new role.
    std::map<std::string, RoleInfo> m_roleMapping;
    std::shared_ptr<CDBConnection> m_targetConnection;
    // 2024 class id -> new class.
    std::map<uint32_t, std::string> m_classMapping;
    // Identity keys of the settings built from rows so far.
    std::set<std::string> m_emittedKeys;

private:
    // The settings of one row for the pairs, in the global or the class form.
    void SetRolePermInfoByBehaSecuSet(const std::shared_ptr<CJsonObject>& row, const MethodPairs& pairs, bool global,
                                      EntityList& settings);
    void GetRolePermissionSetting(const std::shared_ptr<CDBConnection>& legacyConnection, const LayerPtr& layer,
                                  const std::shared_ptr<CMetaClass2024>& sourceClass, const std::string& dbName,
                                  const std::string& dbUser, RowList& rows);
    void GetClassMapping(const LayerPtr& layer);
    // "2024 class id_rule number" -> the new rule's object id.
    void GetPermissionRuleMapping(const LayerPtr& layer, std::map<std::string, int64_t>& mapping);
    static void SetValue(const std::string& column, CFiledType kind, const CRecordsetWrapper& row,
                         CJsonObject& record);
};
