#pragma once
// Migrates the 2024 document references (link "DocumentExternRef") into the
// new link "documentation_related_item_to_child", which joins document
// revisions: each end becomes the latest revision of the new document its
// 2024 document became. It reads the class middle tables "U_" + class and
// the revision middle tables "U_" + class + "rev" of "document" and its
// sub-classes, which the document migration writes.
//
// Two kinds of statement, all in one transaction of the handler context:
// one per ordered pair of document classes that have a revision middle table
// fills the link middle table "U_DocumentExternRef" (which the version's
// database scripts create) with the links whose two ends have a latest
// revision, each 2024 link once; then one copies those links into the new
// table with four values the 2024 link does not carry. A filled link middle
// table means the references are migrated: a later run writes nothing (and
// notes it when the counts differ).
#include <memory>
#include <string>
#include <vector>

#include "UpgradeStrategy.h"

class CDBConnection;
class CJsonObject;
class CUpgradeDatabase2024;

class CUpgradeDocumentExternRef : public CUpgradeStrategy {
public:
    CUpgradeDocumentExternRef() = default;
    CUpgradeDocumentExternRef(const CUpgradeDocumentExternRef&) = default;
    CUpgradeDocumentExternRef& operator=(const CUpgradeDocumentExternRef&) = default;
    ~CUpgradeDocumentExternRef() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;
    using LayerPtr = std::shared_ptr<CUpgradeDatabase2024>;

    // Appends the property items of the four new values ("documentation_related_strategy",
    // "creator_internal_name", "lastmodifier_internal_name", "bidirectional_related_flag").
    void CollectorOtherProperties(std::vector<std::shared_ptr<CJsonObject>>& properties);
    // Adds to the link middle table the 2024 links from a document of the
    // role-A class to one of the role-B class that have a latest revision at
    // both ends and are not recorded yet.
    void ConvertExternRefLinkToMiddleTable(const ConnectionPtr& connection, const LayerPtr& layer,
                                           const std::string& dbName, const std::string& dbUser,
                                           const std::string& linkTable, const std::string& roleAMiddleTable,
                                           const std::string& roleARevisionTable, const std::string& roleBMiddleTable,
                                           const std::string& roleBRevisionTable, const std::string& toLink,
                                           const std::string& linkMiddleTable);
    // Copies the recorded 2024 links into the new link table.
    void UpgradeDocumentExternRefLink(const ConnectionPtr& connection, const LayerPtr& layer,
                                      const std::string& dbName, const std::string& dbUser,
                                      const std::string& linkTable, const std::string& toTable,
                                      const std::string& linkMiddleTable);
};
