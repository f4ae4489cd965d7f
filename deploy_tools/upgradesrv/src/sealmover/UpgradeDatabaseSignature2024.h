#pragma once
// The SQL only the signature migration runs: the middle rows of the signature
// and signature-location classes bound to the activities of the migrated
// workflow templates, the rebuild of U_WORKFLOW_META_TEMPLATE_ACTIVITY from
// U_WORKFLOW_META_ACTIVITY, and the middle rows of the document-signature
// link, current and history. Every statement is one INSERT ... SELECT (or
// DELETE) run on the target connection inside the caller's transaction; the
// 2024 tables are reached by the names the general SQL layer qualifies.
//
// Typical use, inside a transaction of the handler context:
//   auto sql = CUpgradeDatabaseSignature2024Factory::CreateUpgradeDatabase(type, layer, connection, dbName, dbUser);
//   sql->RebuildTemplateActivityTable(connection);
//   sql->InsertClassMiddleTableWithActivity("T_SIGNATURE", "U_Signature", "signature",
//                                           "U_WORKFLOW_META_TEMPLATE_ACTIVITY", "DocWfState");
//
// Activities are those of 2024 workflow templates (class 2463). Among equal
// candidates the lowest WORKFLOW_META_ACTIVITY_ID wins, ids that are numbers
// in text compared as numbers ('9' before '12'). Each 2024 object gets one
// middle row, each history row one history middle row.
//
// The operations create no table: the middle tables, the activity tables and
// the sequences must exist. Names are checked before they are pasted
// (CSqlIdentifier); a refused statement throws the driver's CKELException and
// leaves the caller's transaction to be rolled back.
#include <cstdint>
#include <memory>
#include <string>

class CDBConnection;
class CMetaClass2024;
class CUpgradeDatabase2024;

class CUpgradeDatabaseSignature2024 {
public:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;
    using MetaClassPtr = std::shared_ptr<CMetaClass2024>;

    CUpgradeDatabaseSignature2024(const std::shared_ptr<CUpgradeDatabase2024>& upgradeDatabase,
                                  const ConnectionPtr& connection, const std::string& dbName,
                                  const std::string& dbUser);
    virtual ~CUpgradeDatabaseSignature2024();

    // The rows of the 2024 table (WfTemplate: a template's file name or name;
    // stateColumn: an activity name) into the middle table with new ids drawn
    // from "seq_id_" + toClass: first bound by template file name, then the
    // rows still unmapped by template name, the rest with NULL workflow
    // columns. Only 'Task' activities bind.
    virtual void InsertClassMiddleTableWithActivity(const std::string& fromTable, const std::string& middleTable,
                                                    const std::string& toClass, const std::string& activityTable,
                                                    const std::string& stateColumn);
    // The same in one statement, a file-name match ranked before a name match.
    virtual void InsertClassMiddleTableWithRankedActivity(const std::string& fromTable,
                                                          const std::string& middleTable, const std::string& toClass,
                                                          const std::string& activityTable,
                                                          const std::string& templateColumn,
                                                          const std::string& stateColumn);
    // Empties U_WORKFLOW_META_TEMPLATE_ACTIVITY and refills it with one row per
    // template name, file name, activity name and type of the template
    // activities of U_WORKFLOW_META_ACTIVITY.
    virtual void RebuildTemplateActivityTable(const ConnectionPtr& connection);
    // The document-signature links of one role-A document class whose revision
    // (rev_id) the revision middle table and whose signature U_signature
    // records, under the new link "signable_object_to_signature". Kept ids move
    // the link's sequence above the largest 2024 link id.
    virtual void InsertDocumentSignatureLinkMiddleTable(bool keepId, const std::string& fromLinkTable,
                                                        uint32_t roleAClassId, const std::string& revMiddleTable,
                                                        const std::string& linkMiddleTable);
    // The objects only the 2024 history table holds (none of the middle
    // table's), one middle row each, bound as InsertClassMiddleTableWithRankedActivity
    // binds, to a 'Task' or an 'Application' activity.
    virtual void InsertClassMiddleTableWithActivityFromHistory(const std::string& fromHTable,
                                                               const std::string& middleTable,
                                                               const std::string& toClass,
                                                               const std::string& activityTable,
                                                               const std::string& templateColumn,
                                                               const std::string& stateColumn);
    // The history rows of one snapshot class's snapshots whose object the
    // middle table, whose snapshot U_ + the class's internal name and whose
    // template name and state an activity of U_WORKFLOW_META_TEMPLATE_ACTIVITY
    // match. Nothing while the snapshot class has no middle table.
    virtual void InsertHClassMiddleTableWithSnapAndActivity(const std::string& fromHTable, const std::string& toClass,
                                                            const std::string& middleTable,
                                                            const std::string& hMiddleTable,
                                                            const MetaClassPtr& snapshotClass);
    // The document-signature links only the 2024 history link table holds, of
    // one role-A document class, into the current link middle table. With role
    // reverse the revision lands in the role-B columns. Kept ids move the
    // sequence to the history maximum when that lies above the current one.
    virtual void InsertDocumentSignatureLinkMiddleTableFromHistory(
        bool keepId, bool roleReverse, const std::string& fromLinkTable, const std::string& fromHLinkTable,
        const std::string& toLink, uint32_t roleAClassId, const std::string& revMiddleTable,
        const std::string& signatureMiddleTable, const std::string& linkMiddleTable);

    // The history document-signature rows of one snapshot class's snapshots
    // and one role-A document class, roles as the 2024 row has them. Nothing
    // while the snapshot class has no middle table.
    void InsertHDocumentSignatureLinkMiddleTableWithSnap(const std::string& fromHLinkTable, const std::string& toLink,
                                                         uint32_t roleAClassId, const std::string& revMiddleTable,
                                                         const std::string& roleBMiddleTable,
                                                         const std::string& linkMiddleTable,
                                                         const std::string& hLinkMiddleTable,
                                                         const MetaClassPtr& snapshotClass);

protected:
    // The database's function giving the length of a text.
    virtual const char* TextLengthFunction() const;

private:
    // The order of activities among equal candidates, read through `alias`.
    std::string ActivityIdOrder(const std::string& alias) const;
    // One middle row per object of `source` (alias T), bound to its best
    // activity of the given types: file-name match, then name match, then the
    // lowest id.
    std::string BindEachObjectOnce(const std::string& source, const std::string& middleTable,
                                   const std::string& toClass, const std::string& activityTable,
                                   const std::string& templateColumn, const std::string& stateColumn,
                                   const char* types) const;
    // "U_" + the snapshot class's internal name, checked.
    static std::string SnapshotMiddleTable(const MetaClassPtr& snapshotClass, const char* function);
    void Execute(const std::string& sql) const;

    std::shared_ptr<CUpgradeDatabase2024> m_upgradeDatabase;
    ConnectionPtr m_connection;
    std::string m_dbName;
    std::string m_dbUser;
};
