#pragma once
// Migrates the history rows (kept per snapshot) of the 2024 document
// references (link "DocumentExternRef") into the history table of the new
// link "documentation_related_item_to_child", which joins revisions: both
// ends become the latest revision, within the row's snapshot, of the new
// document the 2024 document became. It reads the history middle tables
// "UH_" + class (masters) and "UH_" + class + "rev" (revisions) of "document"
// and its sub-classes, which the document history migration writes.
//
// In one transaction of the handler context: one statement per ordered pair
// of document classes that have a revision middle table fills the history
// link middle table "UH_DocumentExternRef" (which the version's database
// scripts create; a row keeps its 2024 object id), then one copies those rows
// into the new link's history table with five values the 2024 link does not
// carry. Nothing is done when the 2024 link keeps no history (behaviour
// "DisableSnapshot"), when its history table is empty, or when the middle
// table holds rows already (an "infomsg" record when the counts differ).
#include <memory>
#include <string>
#include <vector>

#include "UpgradeStrategy.h"

class CDBConnection;
class CJsonObject;
class CUpgradeDatabase2024;

class CUpgradeHDocumentExternRef : public CUpgradeStrategy {
public:
    CUpgradeHDocumentExternRef() = default;
    CUpgradeHDocumentExternRef(const CUpgradeHDocumentExternRef&) = default;
    CUpgradeHDocumentExternRef& operator=(const CUpgradeHDocumentExternRef&) = default;
    ~CUpgradeHDocumentExternRef() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;
    using LayerPtr = std::shared_ptr<CUpgradeDatabase2024>;

    // Appends the property items of the five new values
    // ("documentation_related_strategy", "creator_internal_name",
    // "lastmodifier_internal_name", "bidirectional_related_flag",
    // "snapshot_internal_name").
    void CollectorOtherProperties(std::vector<std::shared_ptr<CJsonObject>>& properties);
    // Adds to the history link middle table the 2024 history rows from a
    // document of the role-A class to one of the role-B class whose two ends
    // have a latest revision in the row's snapshot and that are not recorded yet.
    void InsertHMiddleTable(const ConnectionPtr& connection, const LayerPtr& layer, const std::string& dbName,
                            const std::string& dbUser, const std::string& linkHTable,
                            const std::string& roleAMiddleTable, const std::string& roleARevisionTable,
                            const std::string& roleBMiddleTable, const std::string& roleBRevisionTable,
                            const std::string& toLink, const std::string& linkHMiddleTable);
    // Copies the recorded rows into the new link's history table.
    void UpgradeHDocumentExternRefLink(const ConnectionPtr& connection, const LayerPtr& layer,
                                       const std::string& dbName, const std::string& dbUser,
                                       const std::string& linkHTable, const std::string& toHTable,
                                       const std::string& linkHMiddleTable);
    // "UH_" + name.
    static std::string GetMiddleHTableName(const std::string& name);
};
