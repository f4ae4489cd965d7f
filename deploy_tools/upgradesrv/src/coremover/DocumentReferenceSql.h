#pragma once
// The statements that move the 2024 document references (link
// "DocumentExternRef") into the new link "documentation_related_item_to_child",
// which joins revisions: each end becomes the latest revision of the new
// document its 2024 document became. One form for the current rows, one for
// the history rows, where everything is matched within the row's snapshot
// (the 2024 "snapshot_class_id"/"snapshot_id", the "source_snapshot_..."
// columns of the middle tables) and a reference keeps its 2024 object id.
//
//   CDocumentReferenceSql sql(layer, true);
//   sql.InsertMiddleTable(connection, dbName, dbUser, "H_DOCEXTREF", "UH_document", "UH_documentrev", ...);
//   sql.CopyLinks(connection, dbName, dbUser, "H_DOCEXTREF", toTable, "UH_DocumentExternRef", properties);
//
// Names of tables pass the plain-identifier check (CSqlIdentifier) before they
// reach a statement.
#include <memory>
#include <string>
#include <vector>

class CDBConnection;
class CJsonObject;
class CUpgradeDatabase2024;

class CDocumentReferenceSql {
public:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;
    using PropertyList = std::vector<std::shared_ptr<CJsonObject>>;

    CDocumentReferenceSql(std::shared_ptr<CUpgradeDatabase2024> layer, bool history);

    // The property items of the values the 2024 reference does not carry:
    // "documentation_related_strategy", "creator_internal_name",
    // "lastmodifier_internal_name", "bidirectional_related_flag" and, for the
    // history, "snapshot_internal_name".
    static void AppendOtherProperties(PropertyList& properties, bool history);

    // Records in the link middle table the 2024 references of `legacyTable`
    // (a table of the 2024 database) from a document of the role-A class to
    // one of the role-B class that have a latest revision at both ends and
    // are not recorded yet. On Oracle the INSERT clause comes before the WITH
    // clause.
    void InsertMiddleTable(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                           const std::string& legacyTable, const std::string& roleAMiddleTable,
                           const std::string& roleARevisionTable, const std::string& roleBMiddleTable,
                           const std::string& roleBRevisionTable, const std::string& toLink,
                           const std::string& linkMiddleTable) const;

    // Copies the recorded references into `toTable` with the 2024 values and
    // the other properties.
    void CopyLinks(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                   const std::string& legacyTable, const std::string& toTable, const std::string& linkMiddleTable,
                   const PropertyList& properties) const;

private:
    std::shared_ptr<CUpgradeDatabase2024> m_layer;
    bool m_history;
};
