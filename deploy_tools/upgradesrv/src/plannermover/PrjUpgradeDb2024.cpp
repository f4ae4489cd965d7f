/*
 * Shared SQL helpers of the project layers. Statements run through CDatabaseWrapper on the
 * connection they are given. Middle-table rows are looked up by source class id and source object
 * id. Table-existence checks go through the migration SQL layer in m_upgradeDatabase, which the
 * factory sets. Table names pass CSqlIdentifier::Check before they are put into SQL.
 */
#include "PrjUpgradeDb2024.h"

#include "LoggedFailure.h"
#include "UpgradeDatabase2024.h"

#include "kel/database.h"
#include "kel/entity.h"
#include "kel/log.h"
#include "kel/sqlidentifier.h"

namespace {

[[noreturn]] void FailKey(const std::string& text)
{
    // Each key-lookup failure is logged under QueryDestEntityKey's name with the general error
    // code.
    FailLogged("CPrjUpgradeDb2024::QueryDestEntityKey", text, PrjMoverCode::GeneralError);
}

}  // namespace

std::shared_ptr<CDBRecordset> CPrjUpgradeDb2024::ExecuteQuery(const ConnectionPtr& connection, const std::string& sql)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL(sql);
    return db.ExecuteSQLResult();
}

std::shared_ptr<CDBRecordset> CPrjUpgradeDb2024::QueryTable(const ConnectionPtr& connection, const std::string& table)
{
    return ExecuteQuery(connection, GetSelectAllSql(table));
}

// Needs exactly one middle row for the source pair, so none or several fail. For example, classId
// 12 and objectId 7 select the rows where source_class_id = 12 and source_object_id = 7, and the
// result is that row's internal_name and object_id.
std::pair<std::string, int64_t> CPrjUpgradeDb2024::QueryDestEntityKey(const ConnectionPtr& connection,
                                                                       int64_t classId, int64_t objectId,
                                                                       const std::string& middleTable)
{
    const std::shared_ptr<CDBRecordset> rows =
        ExecuteQuery(connection, GetMiddleRowSql(classId, objectId, middleTable));
    if (!rows) FailKey("recordset is nullptr, throw exception!");
    CRecordsetWrapper row(rows);
    if (row.GetRecordCount() <= 0) FailKey("recordsetWrapper.GetRecordCount() <= 0, throw exception!");
    if (row.GetRecordCount() > 1) FailKey("recordsetWrapper.GetRecordCount() > 1 , throw exception!");
    return {row.GetStringField("internal_name"), row.GetInt64Field("object_id")};
}

std::shared_ptr<CEntity> CPrjUpgradeDb2024::QueryDestEntity(const ConnectionPtr& connection, int64_t classId,
                                                            int64_t objectId, const std::string& middleTable)
{
    std::pair<std::string, int64_t> key;
    try {
        key = QueryDestEntityKey(connection, classId, objectId, middleTable);
    } catch (...) {
        FailLogged("CPrjUpgradeDb2024::QueryDestEntity",
                   "QueryDestEntity throw exception: srcClassId=" + std::to_string(classId) +
                       " srcId=" + std::to_string(objectId),
                   PrjMoverCode::GeneralError);
    }
    // The returned entity carries only the migrated key, without any other field.
    auto entity = std::make_shared<CEntity>();
    entity->SetInternalName(key.first);
    entity->SetObjectId(key.second);
    return entity;
}

// Returns false after logging an error when u_pmtemplate is missing, leaving callers to decide
// whether to skip their step.
bool CPrjUpgradeDb2024::TemplatesMigrated(const ConnectionPtr& connection, const char* function)
{
    const bool exists = m_upgradeDatabase->ExistTable(connection, "u_pmtemplate");
    if (!exists) KEL_LOG_ERROR(function, "u_pmtemplate not exist!", PrjMoverCode::GeneralError);
    return exists;
}

bool CPrjUpgradeDb2024::MiddleTableExists(const ConnectionPtr& connection, const std::string& middleTable,
                                          const char* function, const std::string& skipped,
                                          const std::source_location& where)
{
    if (m_upgradeDatabase->ExistTable(connection, middleTable)) return true;
    // The Info record takes its file and line from where, not from this function.
    CLog::Print(where.file_name(), static_cast<int>(where.line()), function, "infomsg", KELLogLevel::Info,
                "midTable " + middleTable + " is not exist, " + skipped);
    return false;
}

std::string CPrjUpgradeDb2024::GetSelectAllSql(const std::string& table)
{
    return "select * from " + CSqlIdentifier::Check(table);
}

std::string CPrjUpgradeDb2024::GetMiddleRowSql(int64_t classId, int64_t objectId, const std::string& table)
{
    return "select * from " + CSqlIdentifier::Check(table) + " where source_class_id = " + std::to_string(classId) +
           " and source_object_id = " + std::to_string(objectId);
}

CPrjUpgradeDb2024::WorkReportNames CPrjUpgradeDb2024::CheckWorkReportNames(const std::string& fromTable,
                                                                          const std::string& dbUser,
                                                                          const std::string& dbName,
                                                                          const std::string& targetTable,
                                                                          const std::string& middleTable)
{
    // Only the source table is qualified with database and user; the target and middle names are
    // only checked.
    return {m_upgradeDatabase->GetQualifiedTableName(dbName, dbUser, fromTable), CSqlIdentifier::Check(targetTable),
            CSqlIdentifier::Check(middleTable)};
}

// Runs a statement that returns no result set; its errors are whatever ExecuteSQL raises.
void CPrjUpgradeDb2024::Execute(const ConnectionPtr& connection, const std::string& sql)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL(sql);
    db.ExecuteSQL();
}
