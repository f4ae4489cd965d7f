#pragma once
// The data migrator of the change notices (ECN) and change requests (ECR) and
// of their links, driven by the mapping files "change/class/ecn.json" and
// "change/class/ecr.json" of the version folder.
//
// Typical use:
//   CUpgradeChangeDataMgr2024 mgr(handlerContext, migrationState);
//   mgr.UpgradeEcn(version + "/change/class/ecn.json");
//   mgr.UpgradeEcmRelatedObj("ecn", "t_ecmrelatedobj", "t_ecn_to_changeable_object");
//
// A change class is copied through its middle table "U_" + "from_class", which
// the change handler fills and fits to the new model (applicant, department,
// state, classification) before the class copy; a class whose middle table
// holds rows is left as it is. Each link kind of a change kind is written
// while no row of it exists yet. Every operation runs in one transaction of
// the handler context and, after a copy, restarts the new class's (link
// class's) id sequence above its largest object_id.
//
// Each operation returns true whenever it returns; failures are CKELException
// (an unsupported database type 0xA4C00110, the handler's and the SQL layer's
// failures) and leave the operation's transaction uncommitted.
#include "UpgradeDataMgr2024.h"

#include <memory>
#include <string>

class CChangeDatabaseHandler2024;
class CUpgradeDatabase2024;
enum DBType : int32_t;

class CUpgradeChangeDataMgr2024 : public CUpgradeDataMgr2024 {
public:
    CUpgradeChangeDataMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeChangeDataMgr2024(const CUpgradeChangeDataMgr2024& other);
    ~CUpgradeChangeDataMgr2024() override;

    bool UpgradeEcn(const std::string& configFile);
    bool UpgradeEcr(const std::string& configFile);

    // changeKind "ecn" or "ecr". The objects a change object changes (the
    // current revision of documents; BOMs, parts) and the owners of its forms
    // (products); nothing when the 2024 link table does not exist.
    bool UpgradeEcmRelatedObj(const std::string& changeKind, const std::string& fromLinkTable,
                              const std::string& linkTable);
    bool UpgradeEcmBelongedObj(const std::string& changeKind, const std::string& fromLinkTable,
                               const std::string& linkTable);
    // The signatures and the reference documents of the change objects' forms,
    // and the change requests of a notice ("ecn" only).
    bool UpgradeFMSignature(const std::string& changeKind, const std::string& linkTable);
    bool UpgradeFMRefDoc(const std::string& changeKind, const std::string& linkTable);
    bool UpgradeEcnRelatedEcr(const std::string& changeKind, const std::string& linkTable);

protected:
    using HandlerPtr = std::shared_ptr<CChangeDatabaseHandler2024>;
    using UpgradeDatabasePtr = std::shared_ptr<CUpgradeDatabase2024>;

    // The handler of the database type (1 SQL Server, 2 Oracle, 3 PostgreSQL);
    // any other type is logged and thrown as 0xA4C00110.
    static HandlerPtr GetDatabaseHandler(const UpgradeDatabasePtr& upgradeDatabase, const Meta2024Ptr& metaDictionary,
                                         const std::shared_ptr<CDBConnection>& connection, const std::string& dbName,
                                         const std::string& dbUser, DBType dbType);
    // The handler's table names (new person and department tables, the 2024
    // tables qualified by the database name and user it was made with,
    // workflow middle tables) and the version folder's
    // "change/propertyMap.json".
    void FillExtroDatabaseInfo(HandlerPtr& handler);

private:
    // What every link operation prepares before its tests.
    struct LinkRun {
        std::string dbName, dbUser;
        std::shared_ptr<CDBConnection> connection;
        UpgradeDatabasePtr layer;
        HandlerPtr handler;
        std::string middleTable;  // of the change kind
    };

    bool UpgradeChangeClass(const std::string& configFile, bool ecn);
    // The first half of the preparation, then (withHandler) the handler.
    LinkRun PrepareLinkRun(const std::string& changeKind, bool withHandler);
    void PrepareHandler(const std::string& changeKind, LinkRun& run);
    // UpgradeEcmRelatedObj and UpgradeEcmBelongedObj.
    bool UpgradeRelatedLinks(const std::string& changeKind, const std::string& fromLinkTable,
                             const std::string& linkTable, bool owners, const char* function);
    // Restarts the link class's sequence above the largest object_id of its table.
    void ResetLinkSequence(const LinkRun& run, const std::string& linkClass);
};
