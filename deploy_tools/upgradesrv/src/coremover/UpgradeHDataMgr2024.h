#pragma once
// The history data migrator: the rows of a 2024 class's, file class's or
// link's history table (its objects as snapshots captured them) copied into
// the new element's history table, driven by the same mapping file as the
// current data (CUpgradeDataMgr2024) and with the same property list.
//
// Typical use, after the current data of the same mapping files has run:
//   CUpgradeHDataMgr2024 mgr(handlerContext, migrationState);
//   mgr.UpgradeHClass(version + "/data/class/part.json");
//   mgr.UpdateSnapshot("BOM");
//
// An element is one transaction of the handler context: the objects only its
// history names are added to "U_" + 2024 name, the history rows of the
// snapshots of the 2024 classes "BOM" and "Snapshot" (in that order) are mapped
// in "UH_" + 2024 name, and the mapped rows are copied. An element whose
// "UH_" table holds rows is left as it is; one with "DisableSnapshot" (a file
// class excepted) or without history rows writes nothing.
//
// Failures are CKELException as for the current data; an unknown snapshot-owner
// class is 0xA4C00050 of the 2024 model. Nothing of a failed element is kept.
#include "UpgradeDataMgr2024.h"

class CUpgradeHDataMgr2024 : public CUpgradeDataMgr2024 {
public:
    CUpgradeHDataMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeHDataMgr2024(const CUpgradeHDataMgr2024& other);
    ~CUpgradeHDataMgr2024() override;

    // The history of the class of a class mapping file.
    void UpgradeHClass(const std::string& configFile);
    // The history of a file class: each file row of a snapshot with the vault
    // location its H_VAULTFILE row names.
    void UpgradeHFile(const std::string& configFile);
    // The history of a link, per pair of role classes (each role's 2024 class,
    // then its sub-classes) whose middle tables exist. A link whose mapping
    // reverses its roles has its history rows reversed as its current rows.
    void UpgradeHLink(const std::string& configFile);
    // Fills the owner (owner_object_id) of the new snapshot objects of a 2024
    // snapshot class whose owner is still NULL: the new object of the 2024
    // object its row targets (TARGET_CLASS_ID, TARGET_ID). A target class
    // without a middle table is passed over with an "errormsg" record.
    void UpdateSnapshot(const std::string& snapshotClass);

protected:
    // The tables of one element's history.
    struct HistoryPlan {
        std::string fromHTable;    // the 2024 history table
        std::string hMiddleTable;  // "UH_" + 2024 name
        std::string toHTable;      // the new element's history table
        bool middleTableExists = false;
        bool hMiddleTableExists = false;
    };

    // The statement that fills the owner of the new snapshot objects of the
    // 2024 snapshot class (table `snapshotTable`) whose row targets an object
    // of the 2024 class `targetClassId`, through that class's middle table.
    static std::string UpdateSnapshotOwnerSql(CUpgradeDatabase2024& layer, const std::string& dbName,
                                              const std::string& dbUser, const std::string& snapshotTable,
                                              const std::string& snapshotClass, const std::string& targetMiddleTable,
                                              uint32_t targetClassId);

    // Whether an element's history has work to do: false when its 2024
    // history table (counted on the 2024 connection) has no row or its "UH_"
    // table holds rows already. Sets the middle tables, the database name and
    // user, and whether each middle table exists.
    bool NeedsHistoryMigration(CUpgradeDatabase2024& layer, ElementPlan& plan, HistoryPlan& history,
                               const std::string& label, const char* historyCountName, const char* function);

    // For a manager with inserts of its own: whether a class file's history
    // is to be copied (needUpgrade), and what the copy needs, with `function`
    // named in the records. The middle-table names are set once the 2024
    // history table holds rows; the 2024 tables and class id unless the class
    // has "DisableSnapshot" (the class must exist all the same); the rest on
    // the copy path.
    void LoadHPropertiesByConfig(const std::string& configFile, bool& needUpgrade, std::string& middleTable,
                                 std::string& hMiddleTable, PropertyList& properties, bool& updateCreator,
                                 bool& keepId, bool& ignoreSameId, std::string& dbName, std::string& dbUser,
                                 std::string& personTable, std::string& fromClass, std::string& fromTable,
                                 std::string& fromHTable, uint32_t& classId, std::string& toClass,
                                 std::string& toTable, std::string& toHTable, const char* function);
    // The same for a link file, with the role classes (each role's 2024
    // class, then its sub-classes).
    void LoadHPropertiesByLinkConfig(const std::string& configFile, bool& needUpgrade, std::string& middleTable,
                                     std::string& hMiddleTable, PropertyList& properties, bool& updateCreator,
                                     bool& keepId, bool& roleReverse, std::vector<std::string>& roleAClasses,
                                     std::vector<std::string>& roleBClasses, std::string& dbName,
                                     std::string& dbUser, std::string& personTable, std::string& fromLink,
                                     std::string& fromTable, std::string& fromHTable, std::string& toLink,
                                     std::string& toTable, std::string& toHTable, const char* function);

private:
    // UpgradeHClass, or UpgradeHFile with fileClass.
    void MigrateHClass(const std::string& configFile, bool fileClass);
    // Whether the history of the plan's element (history table fromHTable) is
    // to be copied; the middle tables are named once that table holds rows.
    bool HistoryToCopy(ElementPlan& plan, const std::string& fromHTable, const char* label,
                       const char* historyCountName, const char* function, std::string& middleTable,
                       std::string& hMiddleTable);
};
