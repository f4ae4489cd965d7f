#pragma once
// Builds the new model's BOM structure from what the data step migrated
// ("product", "part" and the link "partdrawing", through their middle tables):
//  - one "cad_bom" per migrated product ("name": the message "cad_bom" of
//    <upgrade folder>/multilanguage/strings/info.json in the run's language,
//    "description": "product is " + the product's name) and its link
//    "product_to_bom";
//  - every part without a master (0 or null) becomes its own master, valid;
//  - the 2024 links "productpartlink" and "partpartlink" become new links
//    through their mapping files "bom/link/<link>.json" of the version folder
//    ({"to_link": "cad_bom_to_bom_item" or "cad_bom_item_to_child",
//    "properties": [{"from_property", "to_property"}, ...]}), properties
//    copied where both data types agree;
//  - every migrated part-drawing link gets the latest revision of its drawing
//    (a valid one when the drawing has several).
// Everything is stored in one batch in one transaction, which also creates the
// work table "u_need_create_cad_bom": a run that finds that table does nothing,
// and a run that ends early or fails leaves nothing, so a later one starts over.
//
// Failures: a missing mapping file 0xA4C00048, a property the 2024 link or the
// new link lacks 0xA4C00055 (both logged), a message file without "cad_bom"
// 0xA4C0003E; 2024 rows whose ends have no new object are logged and skipped.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UpgradeStrategy.h"

class CEntity;
class CJsonObject;
class CLink;
class CMultiLanguageConfig;
class CRecordsetWrapper;
class CUpgradeDatabase2024;

class CUpgradeBomStrategy2024 : public CUpgradeStrategy {
public:
    using EntityList = std::vector<std::shared_ptr<CEntity>>;
    using LinkList = std::vector<std::shared_ptr<CLink>>;
    using IdMap = std::map<int64_t, int64_t>;

    CUpgradeBomStrategy2024();
    CUpgradeBomStrategy2024(const CUpgradeBomStrategy2024& other);
    CUpgradeBomStrategy2024& operator=(const CUpgradeBomStrategy2024& other);
    ~CUpgradeBomStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    // The "product" objects recorded in the middle table.
    EntityList QueryProducts(CHandlerContext& context, const std::string& middleTable);
    // One new "cad_bom" per product (product object id -> its id into
    // cadBomMap) and the "product_to_bom" links.
    void CreateCadBomAndLinks(CHandlerContext& context, const EntityList& products, IdMap& cadBomMap,
                              EntityList& cadBoms, LinkList& links);
    // The parts without a master, made their own master and valid, and the
    // part map (2024 part id -> new part id) from "U_part".
    void UpgradePart(CHandlerContext& context, const std::shared_ptr<CUpgradeDatabase2024>& layer, IdMap& partMap,
                     EntityList& parts);
    // Document key (internal name + "_" + object id) -> its latest revision;
    // of two latest revisions a valid one.
    void BatchQueryLatestDocumentRevisions(CHandlerContext& context, EntityList documents,
                                           std::map<std::string, std::shared_ptr<CEntity>>& latest);
    // The new links of the 2024 link's rows whose role-B class id is 1019 (a
    // part) and whose two ends the maps know: role A through productBomMap
    // (2024 product id -> "cad_bom" id) for "cad_bom_to_bom_item", through
    // partMap for "cad_bom_item_to_child"; role B through partMap.
    LinkList UpgradeLink(CMigrationState& state, const std::string& linkName,
                         const std::shared_ptr<CUpgradeDatabase2024>& layer, const IdMap& productBomMap,
                         const IdMap& partMap);
    // Sets the link's members from the row, item by item, where both data types agree.
    void ConvertProperty(const std::vector<std::shared_ptr<CJsonObject>>& items, const CRecordsetWrapper& row,
                         const std::shared_ptr<CLink>& link);

private:
    std::shared_ptr<CMultiLanguageConfig> m_messages;
    std::string m_language;
};
