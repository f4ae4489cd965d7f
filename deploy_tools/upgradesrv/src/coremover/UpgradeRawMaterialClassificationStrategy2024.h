#pragma once
// Moves the classifications of the 2024 raw materials into the new model.
//
// Every 2024 classification except "原材料" and "辅材" becomes an
// "object_classification" owned by "raw_material", stored through the
// persistence service (POST
// "/api/persistence/nodes/internal_name/object_classification/func/store"),
// and the migrated raw materials, formulas and parameters of the 2024
// classification are pointed to it; formula names and parameter sources get
// their new bilingual texts on the way. Around that: man-hour classifications
// without a parent are hung under the ration classification root, and every
// auxiliary-material ration a part uses is linked to the raw materials of its
// code, all its part links marked latest.
//
// The service stores each classification at once, outside the strategy's
// transaction; the re-pointing runs in that transaction, which also records
// the marker "raw_material_classification" in "u_upgrade_info". A run that
// fails after a store keeps the classification but not its re-pointing; the
// next run takes the stored "raw_material" classification of that name in
// place of storing another, and completes. The marker makes any later run
// stop after the man-hour links.
//
// The auxiliary-material links run under a savepoint: a failure there is
// logged and undone alone, and the rest is committed. Every other failure
// (a service that cannot be found or refuses the store, a reply without
// "entity", a refused statement) ends the step, and the transaction keeps
// nothing.
#include "UpgradeStrategy.h"

#include <cstdint>
#include <memory>
#include <string>

class CEntity;
class CUpgradeDatabase2024;
enum DBType : int32_t;

class CUpgradeRawMaterialClassificationStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeRawMaterialClassificationStrategy2024() = default;
    CUpgradeRawMaterialClassificationStrategy2024(const CUpgradeRawMaterialClassificationStrategy2024&) = default;
    CUpgradeRawMaterialClassificationStrategy2024& operator=(const CUpgradeRawMaterialClassificationStrategy2024&) =
        default;
    ~CUpgradeRawMaterialClassificationStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    // Stores one classification of the name through the persistence service
    // and returns it as the service stored it. A failed discovery or store
    // is logged and thrown with the service's code; a reply without an
    // "entity" object throws 0xA4C0003E / 0xA4C00004.
    std::shared_ptr<CEntity> CreateRawMaterialClassification(const std::string& name);

    // The statements. Ids are the new classification's and the 2024 one's;
    // table arguments are the qualified 2024 tables.
    static std::string InsertManHourLinksSql(CUpgradeDatabase2024& layer);
    static std::string UpdateMaterialsSql(const std::string& newId, const std::string& oldId,
                                          const std::string& materialTable, const std::string& linkTable);
    static std::string UpdateFormulasSql(DBType type, const std::string& newId, const std::string& oldId,
                                         const std::string& formulaTable, const std::string& linkTable);
    static std::string UpdateParametersSql(DBType type, const std::string& newId, const std::string& oldId,
                                           const std::string& parameterTable, const std::string& linkTable);
    static std::string InsertAuxMaterialLinksSql(CUpgradeDatabase2024& layer);
    static std::string UpdateLatestFlagSql(CUpgradeDatabase2024& layer);
    // Opening and undoing the savepoint of the auxiliary-material links.
    static std::string SavepointSql(DBType type);
    static std::string RollbackToSavepointSql(DBType type);
};
