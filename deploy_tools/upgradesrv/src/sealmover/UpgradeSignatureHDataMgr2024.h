#pragma once
// The history (snapshot) data of the signature area, run right after the
// current data of the same mapping file: the signatures, whose history rows
// are bound to activities as their current rows are, and the links between
// document revisions and signatures. Other class and link files take the
// history migrator's inherited UpgradeHClass and UpgradeHLink.
//
// Typical use:
//   CUpgradeSignatureHDataMgr2024 mgr(handlerContext, migrationState);
//   mgr.UpgradeHSignature(version + "/signature/class/signature.json");
//   mgr.UpgradeHDocumentSignature(version + "/signature/link/DocumentSignature.json");
//
// A file is one transaction: the objects or links only the 2024 history
// holds are added to the current middle table, the history rows of the
// snapshots of the 2024 classes "BOM" and then "Snapshot" are mapped in
// "UH_" + 2024 name (each one row per history row; a snapshot class without
// a middle table is passed over), and the mapped rows are copied into the
// new history table. Nothing is done for an element with "DisableSnapshot",
// without history rows, or whose "UH_" table holds rows ("infomsg" when the
// counts differ). The signature and document-signature middle tables are
// never created here: the version's database scripts make them.
//
// Failures are CKELException; an unknown 2024 class (the snapshot classes
// too) is 0xA4C00050 of the 2024 model. A failed file keeps nothing.
#include "UpgradeHDataMgr2024.h"

class CUpgradeSignatureHDataMgr2024 : public CUpgradeHDataMgr2024 {
public:
    CUpgradeSignatureHDataMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeSignatureHDataMgr2024(const CUpgradeSignatureHDataMgr2024& other);
    ~CUpgradeSignatureHDataMgr2024() override;

    // The history of the signature class, bound through
    // U_WORKFLOW_META_TEMPLATE_ACTIVITY as the current signatures left it.
    void UpgradeHSignature(const std::string& configFile);
    // The history of the document-signature link, per document class with
    // the middle tables of its objects and revisions ("U_" + class + "Rev")
    // and per signature class with a middle table.
    void UpgradeHDocumentSignature(const std::string& configFile);

protected:
    // The history migrator's loaders, named as this manager's in the records.
    // The filter text is not used.
    void LoadHPropertiesByConfig(const std::string& configFile, const std::string& filter, bool& needUpgrade,
                                 std::string& middleTable, std::string& hMiddleTable, PropertyList& properties,
                                 bool& updateCreator, bool& keepId, bool& ignoreSameId, std::string& dbName,
                                 std::string& dbUser, std::string& personTable, std::string& fromClass,
                                 std::string& fromTable, std::string& fromHTable, uint32_t& classId,
                                 std::string& toClass, std::string& toTable, std::string& toHTable);
    void LoadHPropertiesByLinkConfig(const std::string& configFile, const std::string& filter, bool& needUpgrade,
                                     std::string& middleTable, std::string& hMiddleTable, PropertyList& properties,
                                     bool& updateCreator, bool& keepId, bool& roleReverse,
                                     std::vector<std::string>& roleAClasses, std::vector<std::string>& roleBClasses,
                                     std::string& dbName, std::string& dbUser, std::string& personTable,
                                     std::string& fromLink, std::string& fromTable, std::string& fromHTable,
                                     std::string& toLink, std::string& toTable, std::string& toHTable);
};
