#pragma once
// The snapshot (history) data of the document migration, the second pass over
// the mapping files of "document/class" once all current data is done: the
// rows that the 2024 history tables of a document, revision or iteration
// class hold per snapshot, copied into the new class's history table, and the
// file-type and redline-name updates on the new model's history tables.
//
// Typical use, for every file of the folder after the current pass:
//   CUpgradeDocumentHDataMgr2024 mgr(handlerContext, migrationState);
//   mgr.UpgradeDocumentRevItrSnapshot(file);
//
// History rows belong to the snapshots of the 2024 classes "Bom" and
// "Snapshot"; a row is copied when its snapshot's class has a middle table
// ("U_" + its internal name) that maps the snapshot to its new object. A
// class is one transaction: the history middle table "UH_" + "from_class",
// filled once per snapshot class, then the rows. A class with
// "DisableSnapshot", without history rows, or whose "UH_" table holds rows is
// left as it is; while no snapshot class has a middle table it is left for a
// later run, with an "infomsg" record. The two updates run on every call.
// Failures are CKELException; nothing of the failing file is kept.
#include "UpgradeHDataMgr2024.h"

class CUpgradeDocumentHDataMgr2024 : public CUpgradeHDataMgr2024 {
public:
    CUpgradeDocumentHDataMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeDocumentHDataMgr2024(const CUpgradeDocumentHDataMgr2024& other);
    ~CUpgradeDocumentHDataMgr2024() override;

    // The snapshot rows of the mapping file's class.
    void UpgradeDocumentRevItrSnapshot(const std::string& configFile);
    // The file type of the history files under an iteration class's rows.
    void UpgradeFileProperty(const std::string& configFile);
    // The history redline files under a documentation class's rows.
    void UpgradeRedlineFileProperty(const std::string& configFile);

protected:
    // Everything the history copy of a mapping file needs. Ends early with
    // needUpgrade false when the 2024 class has "DisableSnapshot" (the class
    // must exist all the same), its history table has no row, or "UH_" +
    // "from_class" holds rows (an "infomsg" record when the counts differ).
    // The filter is not used.
    void LoadHPropertiesByConfig(const std::string& configFile, const std::string& whereSql, bool& needUpgrade,
                                 std::string& middleTable, std::string& hMiddleTable, PropertyList& properties,
                                 bool& updateCreator, bool& keepId, bool& ignoreSameId, std::string& dbName,
                                 std::string& dbUser, std::string& personTable, std::string& fromClass,
                                 std::string& fromTable, std::string& fromHTable, std::string& toClass,
                                 std::string& toTable, std::string& toHTable);
};
