#pragma once
// The project strategies' SQL beyond the migration SQL layer: a whole 2024
// table, the new object of a 2024 object through a middle table, and the
// work hours of migrated work reports. Objects come from
// CPrjUpgradeDatabase2024Factory and carry the migration SQL layer of the same
// database type, which the strategies use through GetUpgradeDatabase.
//
//   auto prj = CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(context.GetDatabaseType());
//   std::shared_ptr<CEntity> project = prj->QueryDestEntity(target, classId, objectId, "U_PMProject");
//   prj->GetUpgradeDatabase()->ExistTable(target, "U_pmworkload");
//
// A middle table without exactly one row for the 2024 object fails with an
// "errormsg" record and CKELException 0xA4C00000 (QueryDestEntity adds a
// record of its own); refused statements throw as the database reports them.
// Table names are checked as plain identifiers before they reach a statement.
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <utility>

class CDBConnection;
class CDBRecordset;
class CEntity;
class CUpgradeDatabase2024;

namespace PrjMoverCode {
// The project strategies' general failure.
constexpr int32_t GeneralError = static_cast<int32_t>(0xA4C00000);
// A platform object that cannot be read back.
constexpr int32_t EntityNotExist = static_cast<int32_t>(0xA4C00056);
}  // namespace PrjMoverCode

class CPrjUpgradeDb2024 {
public:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;

    CPrjUpgradeDb2024(const CPrjUpgradeDb2024&) = delete;
    CPrjUpgradeDb2024& operator=(const CPrjUpgradeDb2024&) = delete;

    // The migration SQL layer of the same database type: one object for the
    // life of this one.
    std::shared_ptr<CUpgradeDatabase2024> GetUpgradeDatabase() const { return m_upgradeDatabase; }
    // Runs the query text on the connection and hands back its rows.
    std::shared_ptr<CDBRecordset> ExecuteQuery(const ConnectionPtr& connection, const std::string& sql);
    // Runs one statement on the connection.
    static void Execute(const ConnectionPtr& connection, const std::string& sql);

    // Every row of the table (GetSelectAllSql).
    virtual std::shared_ptr<CDBRecordset> QueryTable(const ConnectionPtr& connection, const std::string& table);
    // The new (internal name, object id) that the middle table records for the
    // 2024 object.
    virtual std::pair<std::string, int64_t> QueryDestEntityKey(const ConnectionPtr& connection, int64_t classId,
                                                               int64_t objectId, const std::string& middleTable);
    // A new entity carrying only that internal name and object id.
    virtual std::shared_ptr<CEntity> QueryDestEntity(const ConnectionPtr& connection, int64_t classId,
                                                     int64_t objectId, const std::string& middleTable);
    // work_hours = workloadcount * 8 for the rows of targetTable whose 2024
    // workload (through middleTable) counts in the hour unit; the other rows
    // keep theirs. The 2024 user comes before its database's name.
    virtual void UpdateWorkReportHours(const ConnectionPtr& connection, const std::string& fromTable,
                                       const std::string& dbUser, const std::string& dbName,
                                       const std::string& targetTable, const std::string& middleTable) = 0;
    // Whether the template middle table "u_pmtemplate" exists; an
    // installation without 2024 templates has none, which the "errormsg"
    // record "u_pmtemplate not exist!<hr=0xA4C00000>" under `function` notes.
    bool TemplatesMigrated(const ConnectionPtr& connection, const char* function);
    // Whether a middle table exists. The class copy of an empty 2024 table
    // makes none, so a missing one means no rows of that class: an "infomsg"
    // record under `function`, at the caller's place, says "midTable " +
    // table + " is not exist, " + skipped (what is passed over, and the 2024
    // class or link).
    bool MiddleTableExists(const ConnectionPtr& connection, const std::string& middleTable, const char* function,
                           const std::string& skipped,
                           const std::source_location& where = std::source_location::current());
    // "select * from " + table.
    virtual std::string GetSelectAllSql(const std::string& table);
    // "select * from " + table + " where source_class_id = " + classId +
    // " and source_object_id = " + objectId.
    virtual std::string GetMiddleRowSql(int64_t classId, int64_t objectId, const std::string& table);

protected:
    CPrjUpgradeDb2024() = default;
    // Objects live in the factory's shared pointers, which destroy the dialect
    // object; a bare base pointer can never delete one.
    ~CPrjUpgradeDb2024() = default;

    // The 2024 workloads' unit whose count is in days of eight hours.
    static constexpr const char* kHourUnit = "000000000001000000035413";

    // The checked names of an UpdateWorkReportHours statement: the 2024 table
    // as the target connection reaches it, the target and the middle table.
    struct WorkReportNames {
        std::string source, target, middle;
    };
    WorkReportNames CheckWorkReportNames(const std::string& fromTable, const std::string& dbUser,
                                         const std::string& dbName, const std::string& targetTable,
                                         const std::string& middleTable);

private:
    friend class CPrjUpgradeDatabase2024Factory;
    std::shared_ptr<CUpgradeDatabase2024> m_upgradeDatabase;
};
