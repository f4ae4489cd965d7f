#include "UpgradeDatabase2024.h"

#include "kel/sqlidentifier.h"

#include "kel/database.h"
#include "kel/exception.h"
#include "kel/log.h"
#include "kel/string.h"

#include <initializer_list>

namespace {

// Built-in type names each property type test accepts, in comparison order.
const std::initializer_list<const char*> kBoolTypes = {"boolean"};
const std::initializer_list<const char*> kNumericTypes = {"int8",    "int16",   "int32",      "float32",
                                                          "float64", "int64",   "primary_key"};
const std::initializer_list<const char*> kStringTypes = {
    "string",   "lookup",     "text",   "json_object", "json_array", "classification_property",
    "cascading_property", "url", "password", "ip_address", "e-mail", "picture", "meta_internal_name",
    "reference_object_array"};

bool IsPropertyOf(const CUpgradeDatabase2024::ConnectionPtr& connection, const std::string& typeName,
                  std::initializer_list<const char*> fixed)
{
    for (const char* name : fixed)
        if (typeName == name) return true;
    std::shared_ptr<CPropertyTypeConfig> config = connection->GetPropertyTypeConfig();
    if (!config) return false;
    std::shared_ptr<PropertyTypeConfigItem> item = config->FindPropertyTypeConfig(typeName);
    if (!item) return false;
    for (const char* name : fixed)
        if (CStringHelper::StringCompare(item->base_type, name, false) == 0) return true;
    return false;
}

int64_t QueryFirstInt64(const CUpgradeDatabase2024::ConnectionPtr& connection, const std::string& sql)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL(sql);
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    return rs.GetInt64FieldByIndex(0);
}

}  // namespace

const char* const CUpgradeDatabase2024::kMiddleIndexColumns = "source_object_id, source_class_id";

std::string CUpgradeDatabase2024::GetMiddleTableName(const std::string& name)
{
    return "U_" + name;
}

std::string CUpgradeDatabase2024::GetMiddleHTableName(const std::string& name)
{
    return "UH_" + name;
}

std::string CUpgradeDatabase2024::GetSequenceName(const std::string& name)
{
    return "seq_id_" + name;
}

bool CUpgradeDatabase2024::ExistMiddleTableByName(const ConnectionPtr& connection, const std::string& name)
{
    return ExistTable(connection, GetMiddleTableName(name));
}

bool CUpgradeDatabase2024::IsBoolProperty(const ConnectionPtr& connection, const std::string& typeName)
{
    return IsPropertyOf(connection, typeName, kBoolTypes);
}

bool CUpgradeDatabase2024::IsNumericProperty(const ConnectionPtr& connection, const std::string& typeName)
{
    return IsPropertyOf(connection, typeName, kNumericTypes);
}

bool CUpgradeDatabase2024::IsStringProperty(const ConnectionPtr& connection, const std::string& typeName)
{
    return IsPropertyOf(connection, typeName, kStringTypes);
}

int64_t CUpgradeDatabase2024::QueryCount(const ConnectionPtr& connection, const std::string& table)
{
    return QueryFirstInt64(connection, "SELECT count(*) from " + CSqlIdentifier::CheckQualified(table));
}

int64_t CUpgradeDatabase2024::QueryCountByWhereSql(const ConnectionPtr& connection, const std::string& table,
                                                   const std::string& whereSql)
{
    std::string sql = "SELECT count(*) from " + CSqlIdentifier::CheckQualified(table);
    if (!whereSql.empty()) sql += " " + whereSql;
    return QueryFirstInt64(connection, sql);
}

int64_t CUpgradeDatabase2024::QueryFieldMaxValue(const ConnectionPtr& connection, const std::string& table,
                                                 const std::string& column)
{
    return QueryFirstInt64(connection, "SELECT max(" + CSqlIdentifier::Check(column) + ") from " +
                                           CSqlIdentifier::CheckQualified(table));
}

std::string CUpgradeDatabase2024::BuildCreateMiddleTableSql(const std::string& table, MiddleTableKind kind,
                                                            const ColumnTypes& t)
{
    struct Column {
        const char* name;
        const char* type;
        bool nullable;
    };
    const Column sourceObject{"source_object_id", t.sourceId, false};
    const Column sourceClass{"source_class_id", t.sourceId, false};
    const Column snapObject{"source_snapshot_object_id", t.sourceId, false};
    const Column snapClass{"source_snapshot_class_id", t.sourceId, false};
    const Column roleA{"source_rolea_id", t.sourceId, false};
    const Column roleAClass{"source_rolea_class_id", t.sourceId, false};
    const Column roleB{"source_roleb_id", t.sourceId, false};
    const Column roleBClass{"source_roleb_class_id", t.sourceId, false};
    const Column internalName{"internal_name", t.name, false};
    const Column objectId{"object_id", t.newId, false};
    const Column roleAName{"rolea_internal_name", t.name, false};
    const Column roleAObject{"rolea_object_id", t.newId, false};
    const Column roleBName{"roleb_internal_name", t.name, false};
    const Column roleBObject{"roleb_object_id", t.newId, false};
    const Column snapshotObject{"snapshot_object_id", t.newId, false};
    const Column compress{"compressflag", t.compressFlag, true};
    const Column fileType{"file_type", t.fileType, true};
    const Column vault{"vault", t.vault, true};
    const Column path{"path", t.path, true};
    const Column virtualDisk{"virtual_disk", t.virtualDisk, true};
    const Column fileName{"file_name", t.fileName, true};
    const Column historyFlag{"from_history_flag", t.historyFlag, true};

    std::vector<Column> columns;
    const char* key = "source_object_id";
    const char* historyKey =
        "source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id";
    switch (kind) {
    case MiddleTableKind::Class:
        columns = {sourceObject, sourceClass, internalName, objectId, historyFlag};
        break;
    case MiddleTableKind::FileClass:
        columns = {sourceObject, sourceClass, internalName, objectId, compress, fileType,
                   vault,        path,        virtualDisk,  fileName, historyFlag};
        break;
    case MiddleTableKind::Link:
        columns = {sourceObject, sourceClass, roleA,     roleAClass,  roleB,     roleBClass, internalName,
                   objectId,     roleAName,   roleAObject, roleBName, roleBObject, historyFlag};
        break;
    case MiddleTableKind::HClass:
        columns = {sourceObject, sourceClass, snapObject, snapClass, internalName, objectId, snapshotObject};
        key = historyKey;
        break;
    case MiddleTableKind::HFileClass:
        columns = {sourceObject, sourceClass, snapObject, snapClass, internalName, objectId, snapshotObject,
                   compress,     fileType,    vault,      path,      virtualDisk,  fileName};
        key = historyKey;
        break;
    case MiddleTableKind::HLink:
        columns = {sourceObject, sourceClass, snapObject, snapClass,   roleA,     roleAClass,  roleB,
                   roleBClass,   internalName, objectId,  roleAName,   roleAObject, roleBName, roleBObject,
                   snapshotObject};
        key = historyKey;
        break;
    }

    std::string sql = "CREATE TABLE " + CSqlIdentifier::Check(table) + "(";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += columns[i].name;
        sql += " ";
        sql += columns[i].type;
        sql += columns[i].nullable ? " NULL" : " NOT NULL";
    }
    sql += ", primary key(";
    sql += key;
    sql += "))";
    return sql;
}

void CUpgradeDatabase2024::CreateMiddleTable(const ConnectionPtr& connection, const std::string& table,
                                             MiddleTableKind kind, const ColumnTypes& types)
{
    ExecuteInTurn(connection, {BuildCreateMiddleTableSql(table, kind, types)});
    CreateIndex(connection, table, "IDX_" + table, kMiddleIndexColumns);
}

std::string CUpgradeDatabase2024::BoolLiteral(const std::string& text, DBType type)
{
    if (CStringHelper::StringCompare(text, "$true", false) == 0) return std::to_string(CDatabaseMgr::GetStoredBool(type, true));
    if (CStringHelper::StringCompare(text, "$false", false) == 0) return std::to_string(CDatabaseMgr::GetStoredBool(type, false));
    return text;
}

void CUpgradeDatabase2024::RunCreateIndex(const ConnectionPtr& connection, const std::string& table,
                                          const std::string& indexName, const std::string& columns,
                                          const char* suffix)
{
    ExecuteInTurn(connection, {"CREATE INDEX " + CSqlIdentifier::Check(indexName) + " ON " +
                                   CSqlIdentifier::Check(table) + "(" + CSqlIdentifier::CheckList(columns) + ")" +
                                   suffix});
}

void CUpgradeDatabase2024::ExecuteInTurn(const ConnectionPtr& connection, const std::vector<std::string>& statements)
{
    CDatabaseWrapper db(connection);
    for (const std::string& sql : statements) {
        db.InitializeSQL(sql);
        db.ExecuteSQL();
    }
}

bool CUpgradeDatabase2024::QueryHasRows(const ConnectionPtr& connection, const std::string& sql,
                                        const std::string& label, const std::string& name)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL(sql);
    db.AddParameter(label, name);
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    return rs.GetRecordCount() > 0;
}

std::string CUpgradeDatabase2024::QueryFirstText(const ConnectionPtr& connection, const std::string& sql)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL(sql);
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    if (rs.IsEof()) return std::string();
    return rs.GetStringFieldByIndex(0);
}

void CUpgradeDatabase2024::RebaseSequence(const ConnectionPtr& connection, const std::string& nextValueQuery,
                                          int64_t value, const std::vector<std::string>& rebase)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL(nextValueQuery);
    int64_t next = 0;
    {
        CRecordsetWrapper rs(db.ExecuteSQLResult());
        next = rs.GetInt64FieldByIndex(0);
    }
    if (value < next) return;
    for (const std::string& sql : rebase) {
        db.InitializeSQL(sql);
        db.ExecuteSQL();
    }
}

void CUpgradeDatabase2024::NotAvailableYet(const char* operation)
{
    const std::string function = std::string("CUpgradeDatabase2024::") + operation;
    const std::string text = function + " is not available yet";
    KEL_LOG_ERROR(function.c_str(), text, KELCode::GeneralFailure);
    throw CKELException(KELCode::GeneralFailure, text);
}

// Copies and history: their statements are built by later parts of the layer.

void CUpgradeDatabase2024::InsertClassMiddleTable(const ConnectionPtr&, bool, const std::string&, const std::string&,
                                                  const std::string&, const std::string&, const std::string&)
{
    NotAvailableYet("InsertClassMiddleTable");
}

void CUpgradeDatabase2024::InsertFileClassMiddleTable(const ConnectionPtr&, bool, const std::string&,
                                                      const std::string&, const std::string&, const std::string&,
                                                      const std::string&)
{
    NotAvailableYet("InsertFileClassMiddleTable");
}

void CUpgradeDatabase2024::InsertClassMiddleTableWithWhereSql(const ConnectionPtr&, bool, const std::string&,
                                                              const std::string&, const std::string&,
                                                              const std::string&, const std::string&,
                                                              const std::string&)
{
    NotAvailableYet("InsertClassMiddleTableWithWhereSql");
}

void CUpgradeDatabase2024::UpgradeClass(const ConnectionPtr&, const std::string&, const std::string&,
                                        const std::string&, const std::string&, const std::string&, bool,
                                        const PropertyList&)
{
    NotAvailableYet("UpgradeClass");
}

void CUpgradeDatabase2024::InsertLinkMiddleTable(const ConnectionPtr&, bool, bool, const std::string&,
                                                 const std::string&, const std::string&, const std::string&,
                                                 const std::string&, const std::string&, const std::string&)
{
    NotAvailableYet("InsertLinkMiddleTable");
}

void CUpgradeDatabase2024::InsertLinkMiddleTableWithWhereSql(const ConnectionPtr&, bool, bool, const std::string&,
                                                             const std::string&, const std::string&,
                                                             const std::string&, const std::string&,
                                                             const std::string&, const std::string&,
                                                             const std::string&)
{
    NotAvailableYet("InsertLinkMiddleTableWithWhereSql");
}

void CUpgradeDatabase2024::InsertLinkMiddleTableForZeroRoleA(const ConnectionPtr&, bool, bool, const std::string&,
                                                             const std::string&, const std::string&,
                                                             const std::string&, const std::string&, int32_t,
                                                             const std::string&, const std::string&)
{
    NotAvailableYet("InsertLinkMiddleTableForZeroRoleA");
}

void CUpgradeDatabase2024::InsertLinkMiddleTableWithoutDestLink(const ConnectionPtr&, bool, const std::string&,
                                                                const std::string&, const std::string&,
                                                                const std::string&, const std::string&,
                                                                const std::string&)
{
    NotAvailableYet("InsertLinkMiddleTableWithoutDestLink");
}

void CUpgradeDatabase2024::UpgradeLink(const ConnectionPtr&, const std::string&, const std::string&,
                                       const std::string&, const std::string&, const std::string&,
                                       const PropertyList&)
{
    NotAvailableYet("UpgradeLink");
}

void CUpgradeDatabase2024::UpgradeFile(const ConnectionPtr&, const std::string&, const std::string&,
                                       const std::string&, const std::string&, const std::string&,
                                       const PropertyList&)
{
    NotAvailableYet("UpgradeFile");
}

void CUpgradeDatabase2024::InsertHClassMiddleTable(const ConnectionPtr&, bool, const std::string&,
                                                   const std::string&, const std::string&, const std::string&,
                                                   uint32_t, const std::string&, const std::string&)
{
    NotAvailableYet("InsertHClassMiddleTable");
}

void CUpgradeDatabase2024::InsertHFileClassMiddleTable(const ConnectionPtr&, bool, const std::string&,
                                                       const std::string&, const std::string&, const std::string&,
                                                       const std::string&, const std::string&)
{
    NotAvailableYet("InsertHFileClassMiddleTable");
}

std::string CUpgradeDatabase2024::GetInsertCreateTableSql(const std::string&, const std::string&,
                                                          const std::string&, const std::string&)
{
    NotAvailableYet("GetInsertCreateTableSql");
}

void CUpgradeDatabase2024::InsertHClassMiddleTableWithSnap(const ConnectionPtr&, bool, const std::string&,
                                                           const std::string&, const std::string&,
                                                           const std::string&, uint32_t, const std::string&,
                                                           const std::string&, const std::string&,
                                                           const MetaClassPtr&)
{
    NotAvailableYet("InsertHClassMiddleTableWithSnap");
}

void CUpgradeDatabase2024::UpgradeHClass(const ConnectionPtr&, const std::string&, const std::string&,
                                         const std::string&, const std::string&, const std::string&,
                                         const PropertyList&)
{
    NotAvailableYet("UpgradeHClass");
}

void CUpgradeDatabase2024::InsertHLinkMiddleTable(const ConnectionPtr&, bool, bool, const std::string&,
                                                  const std::string&, const std::string&, const std::string&,
                                                  const std::string&, const std::string&, const std::string&,
                                                  const std::string&)
{
    NotAvailableYet("InsertHLinkMiddleTable");
}

void CUpgradeDatabase2024::InsertHLinkMiddleTableWithSnap(const ConnectionPtr&, bool, bool, const std::string&,
                                                          const std::string&, const std::string&,
                                                          const std::string&, const std::string&,
                                                          const std::string&, const std::string&,
                                                          const std::string&, const std::string&,
                                                          const MetaClassPtr&)
{
    NotAvailableYet("InsertHLinkMiddleTableWithSnap");
}

void CUpgradeDatabase2024::UpgradeHLink(const ConnectionPtr&, const std::string&, const std::string&,
                                        const std::string&, const std::string&, const std::string&,
                                        const MetaClassPtr&, const MetaClassPtr&, const PropertyList&)
{
    NotAvailableYet("UpgradeHLink");
}

void CUpgradeDatabase2024::UpgradeHFile(const ConnectionPtr&, const std::string&, const std::string&,
                                        const std::string&, const std::string&, const std::string&,
                                        const PropertyList&)
{
    NotAvailableYet("UpgradeHFile");
}

std::string CUpgradeDatabase2024::GetDistinctClassSql(const ConnectionPtr&, const std::string&, const std::string&,
                                                      uint32_t)
{
    NotAvailableYet("GetDistinctClassSql");
}

std::string CUpgradeDatabase2024::GetDistinctFileClassSql(const ConnectionPtr&, const std::string&,
                                                          const std::string&)
{
    NotAvailableYet("GetDistinctFileClassSql");
}

std::string CUpgradeDatabase2024::GetDistinctLinkSql(const ConnectionPtr&, const std::string&, const std::string&)
{
    NotAvailableYet("GetDistinctLinkSql");
}

void CUpgradeDatabase2024::GetDistinctClassIDs(const ConnectionPtr&, const std::string&, const std::string&,
                                               const std::string&, const std::string&, std::vector<uint32_t>&)
{
    NotAvailableYet("GetDistinctClassIDs");
}

void CUpgradeDatabase2024::InsertHFileClassMiddleTableWithSnap(const ConnectionPtr&, bool, const std::string&,
                                                               const std::string&, const std::string&,
                                                               const std::string&, const std::string&,
                                                               const std::string&, const std::string&,
                                                               const MetaClassPtr&)
{
    NotAvailableYet("InsertHFileClassMiddleTableWithSnap");
}
