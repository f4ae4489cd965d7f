#pragma once
// Gives every 2024 product a quotation BOM ("cbom") and a process BOM ("pbom")
// in the new database, each linked to its product through t_product_to_bom,
// unless the product has a link to a BOM of that kind already.
//
// Per kind, in that order: the work table "u_need_create_" + kind (product id,
// new BOM id) is created when missing and filled, then the BOMs and their
// links are written from it, all in one transaction of the handler context.
// A work table that holds rows marks its kind as done; an empty one is used
// again. The process-part strategy reads u_need_create_pbom afterwards.
//
// Nothing is caught: a failed statement ends the step, the kind in progress
// keeps nothing, kinds committed before it stay.
#include "UpgradeStrategy.h"

#include <array>
#include <string>
#include <vector>

class CUpgradeDatabase2024;

class CUpgradePBOMStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradePBOMStrategy2024() = default;
    ~CUpgradePBOMStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    struct BomKind {
        const char* kind;         // "cbom", "pbom"
        const char* displayName;  // the new BOMs' name
    };
    // In the order the kinds are processed.
    static const std::vector<BomKind>& BomKinds();

    // "u_need_create_" + kind.
    static std::string WorkTableName(const std::string& kind);
    static std::string CreateWorkTableSql(const std::string& kind);
    // The kind's three statements, in the order they run: the work table's
    // fill from the products without such a BOM (productTable: the qualified
    // 2024 product table), the BOMs, and their product links.
    static std::array<std::string, 3> CreateBomSql(CUpgradeDatabase2024& layer, const BomKind& kind,
                                                   const std::string& productTable);
};
