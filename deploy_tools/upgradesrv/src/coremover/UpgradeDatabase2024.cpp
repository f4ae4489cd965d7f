/*
 * Builds and runs the SQL of the 2024 data migration inside the new database. Middle tables map
 * each 2024 object (and, for history, each object per snapshot) to its new id and internal name.
 * Set-based fills load them from the 2024 tables, reached through a database name and user. INSERT
 * ... SELECT copies then join the 2024 rows to their middle table, taking identity columns from it
 * and converting each property with an expression built from its completed item. A fill must come
 * before its copy, and a link fill needs its role classes' middle tables filled first. When ids
 * are kept, the current-data fills reset the new sequence to the highest 2024 obj_id.
 */
#include "UpgradeDatabase2024.h"

#include "ClassIdSql.h"
#include "LoggedFailure.h"
#include "MigrationSql.h"

#include "kel/sqlidentifier.h"

#include "MetaClass2024.h"

#include "kel/database.h"
#include "kel/exception.h"
#include "kel/json.h"
#include "kel/string.h"

#include <initializer_list>

namespace {

// The code BuildPropertySQL fails with when an item's conversion_method matches none of the
// methods it handles.
constexpr int32_t kUnsupportedConversionMethod = static_cast<int32_t>(0xA4C00002);

}  // namespace

// Columns of the IDX_ index a middle table gets, whether it is created here or keyed after a fill.
// The source pair is what copies and history fills join on to find a 2024 object's row.
const char* const CUpgradeDatabase2024::kMiddleIndexColumns = "source_object_id, source_class_id";

// The name is not checked here: a 2024 class Part gives U_Part, and callers that put it into SQL
// check it themselves, as HistoryOwnerMiddleTable does.
std::string CUpgradeDatabase2024::GetMiddleTableName(const std::string& name)
{
    return "U_" + name;
}

// History counterpart of GetMiddleTableName: Part gives UH_Part.
std::string CUpgradeDatabase2024::GetMiddleHTableName(const std::string& name)
{
    return "UH_" + name;
}

// The sequence of a new class or link, e.g. part gives seq_id_part; every fill in this file passes
// the result through CSqlIdentifier::Check before it draws on it or resets it.
std::string CUpgradeDatabase2024::GetSequenceName(const std::string& name)
{
    return "seq_id_" + name;
}

// Uses the same U_ naming as the fills, so it tells whether a 2024 element already has a middle
// table on that connection.
bool CUpgradeDatabase2024::ExistMiddleTableByName(const ConnectionPtr& connection, const std::string& name)
{
    return ExistTable(connection, GetMiddleTableName(name));
}

// The type tests delegate to CMigrationSql. BuildPropertySQL applies them to the
// from_property_type and to_property_type written into an item when it was completed.
bool CUpgradeDatabase2024::IsBoolProperty(const ConnectionPtr& connection, const std::string& typeName)
{
    return CMigrationSql::IsBoolProperty(connection, typeName);
}

bool CUpgradeDatabase2024::IsNumericProperty(const ConnectionPtr& connection, const std::string& typeName)
{
    return CMigrationSql::IsNumericProperty(connection, typeName);
}

bool CUpgradeDatabase2024::IsStringProperty(const ConnectionPtr& connection, const std::string& typeName)
{
    return CMigrationSql::IsStringProperty(connection, typeName);
}

int64_t CUpgradeDatabase2024::QueryCount(const ConnectionPtr& connection, const std::string& table)
{
    return CMigrationSql::QueryCount(connection, table);
}

// whereSql is appended as given after the checked table name, so it must carry its own keyword: a
// table T with "WHERE class_id=5" counts SELECT count(*) from T WHERE class_id=5. An empty
// whereSql counts every row.
int64_t CUpgradeDatabase2024::QueryCountByWhereSql(const ConnectionPtr& connection, const std::string& table,
                                                   const std::string& whereSql)
{
    std::string sql = "SELECT count(*) from " + CSqlIdentifier::CheckQualified(table);
    if (!whereSql.empty()) sql += " " + whereSql;
    return CMigrationSql::QueryFirstInt64(connection, sql);
}

// Only the column and table are checked. RebaseKeptIds and RebaseHistoryIds use the result as the
// highest 2024 obj_id when they reset a sequence.
int64_t CUpgradeDatabase2024::QueryFieldMaxValue(const ConnectionPtr& connection, const std::string& table,
                                                 const std::string& column)
{
    return CMigrationSql::QueryFirstInt64(connection, "SELECT max(" + CSqlIdentifier::Check(column) + ") from " +
                                           CSqlIdentifier::CheckQualified(table));
}

// Primary key of a middle table by kind. Current-data tables are keyed by source_object_id alone,
// so each 2024 object has at most one row. History tables key an object together with its snapshot
// pair, so the same object may have one row per snapshot that holds it.
const char* CUpgradeDatabase2024::MiddleTableKey(MiddleTableKind kind)
{
    switch (kind) {
    case MiddleTableKind::HClass:
    case MiddleTableKind::HFileClass:
    case MiddleTableKind::HLink:
        return "source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id";
    default:
        return "source_object_id";
    }
}

// Writes the CREATE TABLE statement of a middle table from the column set of its kind. The column
// types come from t, so the types stay with the caller. Each identity column is NOT NULL. The
// location columns, compressflag and from_history_flag accept NULL, since fills only sometimes set
// them. withKey puts the primary key into the statement itself.
std::string CUpgradeDatabase2024::BuildCreateMiddleTableSql(const std::string& table, MiddleTableKind kind,
                                                            const ColumnTypes& t, bool withKey)
{
    struct Column {
        const char* name;
        const char* type;
        bool nullable;
    };
    // Definitions shared by all kinds. Each case below picks its subset and its order, and that
    // order is the order of the CREATE statement.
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
    // History kinds add the source snapshot pair and snapshot_object_id, and have no
    // from_history_flag. File kinds add the vault location and file columns. Link kinds add each
    // role's source pair and its new id and name. The fills name their columns explicitly, so they
    // do not depend on the order chosen here.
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
        break;
    case MiddleTableKind::HFileClass:
        columns = {sourceObject, sourceClass, snapObject, snapClass, internalName, objectId, snapshotObject,
                   compress,     fileType,    vault,      path,      virtualDisk,  fileName};
        break;
    case MiddleTableKind::HLink:
        columns = {sourceObject, sourceClass, snapObject, snapClass,   roleA,     roleAClass,  roleB,
                   roleBClass,   internalName, objectId,  roleAName,   roleAObject, roleBName, roleBObject,
                   snapshotObject};
        break;
    }

    // Only the table name is checked. Names and types come from this function or from t and are
    // appended as they are. For example, Class with a key gives CREATE TABLE
    // U_Part(source_object_id <sourceId> NOT NULL, ..., from_history_flag <historyFlag> NULL,
    // primary key(source_object_id)).
    std::string sql = "CREATE TABLE " + CSqlIdentifier::Check(table) + "(";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += columns[i].name;
        sql += " ";
        sql += columns[i].type;
        sql += columns[i].nullable ? " NULL" : " NOT NULL";
    }
    if (withKey) {
        sql += ", primary key(";
        sql += MiddleTableKey(kind);
        sql += ")";
    }
    return sql + ")";
}

// Called without withKey, so the key comes from the declaration's default. CreateIndex runs only
// once the CREATE statement has returned, and it builds the IDX_ index named after the table on
// the source pair.
void CUpgradeDatabase2024::CreateMiddleTable(const ConnectionPtr& connection, const std::string& table,
                                             MiddleTableKind kind, const ColumnTypes& types)
{
    ExecuteInTurn(connection, {BuildCreateMiddleTableSql(table, kind, types)});
    CreateIndex(connection, table, "IDX_" + table, kMiddleIndexColumns);
}

// Keys a middle table that already holds rows, as FillClassMiddleTable does after its insert when
// addKeys is set. A fill that left two rows with the same key makes the database refuse this
// ALTER, and then the index is not attempted.
void CUpgradeDatabase2024::AddMiddleTableKeys(const ConnectionPtr& connection, const std::string& table,
                                              MiddleTableKind kind)
{
    ExecuteInTurn(connection,
                  {"ALTER TABLE " + CSqlIdentifier::Check(table) + " ADD primary key(" + MiddleTableKey(kind) + ")"});
    CreateIndex(connection, table, "IDX_" + table, kMiddleIndexColumns);
}

// Turns the placeholders $true and $false, in any letter case, into the number the database type
// stores for that boolean. Any other text is returned unchanged. For example, "$TRUE" gives
// std::to_string(GetStoredBool(type, true)), and "1" stays "1".
std::string CUpgradeDatabase2024::BoolLiteral(const std::string& text, DBType type)
{
    if (CStringHelper::StringCompare(text, "$true", false) == 0) return std::to_string(CDatabaseMgr::GetStoredBool(type, true));
    if (CStringHelper::StringCompare(text, "$false", false) == 0) return std::to_string(CDatabaseMgr::GetStoredBool(type, false));
    return text;
}

// The index name and table are checked, and the column text is checked as a comma list. suffix is
// appended after the closing parenthesis without any check, so callers pass fixed text only.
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
    CMigrationSql::ExecuteInTurn(connection, statements);
}

bool CUpgradeDatabase2024::QueryHasRows(const ConnectionPtr& connection, const std::string& sql,
                                        const std::string& label, const std::string& name)
{
    return CMigrationSql::QueryHasRows(connection, sql, label, name);
}

// Returns the first column of the first row as text. A query with no rows gives an empty string,
// so a caller cannot tell no row from an empty value.
std::string CUpgradeDatabase2024::QueryFirstText(const ConnectionPtr& connection, const std::string& sql)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL(sql);
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    if (rs.IsEof()) return std::string();
    return rs.GetStringFieldByIndex(0);
}

// nextValueQuery must return the sequence's next value in its first column. The rebase statements
// run only when value is at least that next value, in order, on the same wrapper. For example,
// with next 100, value 99 leaves the sequence as it is, and 100 or 150 runs every statement. The
// recordset is closed in its own scope before the wrapper is reused.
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

// Turns one completed property item into the select expression for its new value, reading
// from_field through alias. conversion_method is matched without regard to case against none,
// lookup, map, fixed_value, class_mapping and middletable. Any other method fails with
// kUnsupportedConversionMethod. Text literals are opened with form.textPrefix.
std::string CUpgradeDatabase2024::BuildPropertySQL(const ConnectionPtr& connection, const std::string& alias,
                                                   const std::shared_ptr<CJsonObject>& property,
                                                   const PropertySqlForm& form)
{
    // A null item fails, logged under form.function, before any key is read.
    if (!property) FailLogged(form.function, "no property item", KELCode::GeneralFailure);
    const CJsonObject& item = *property;
    const std::string method = item.GetStringValue("conversion_method");
    const std::string toType = item.GetStringValue("to_property_type");

    auto quote = [&](const std::string& v) { return TextLiteral(form.textPrefix, v); };
    // Joins the checked alias and the checked from_field; alias f with from_field CODE gives
    // f.CODE (as CSqlIdentifier::Check renders each name).
    auto column = [&]() { return CSqlIdentifier::Check(alias) + "." + CSqlIdentifier::Check(item.GetStringValue("from_field")); };
    auto is = [&](const char* keyword) { return CStringHelper::StringCompare(keyword, method, false) == 0; };

    // none copies the column. With form.castNone it casts only between text and numeric types: a
    // text source into a numeric target gives CAST(f.col AS numeric), and the reverse casts to
    // VARCHAR. Equal types and all other pairs copy the column unchanged.
    if (is("none")) {
        const std::string c = column();
        if (!form.castNone) return c;
        const std::string fromType = item.GetStringValue("from_property_type");
        if (fromType == toType) return c;
        if (IsStringProperty(connection, fromType) && IsNumericProperty(connection, toType))
            return "CAST(" + c + " AS numeric)";
        if (IsNumericProperty(connection, fromType) && IsStringProperty(connection, toType))
            return "CAST(" + c + " AS VARCHAR)";
        return c;
    }
    // lookup builds a CASE from lookup_map. With lookup_class_id, each compared key is from_value
    // followed by the class id, each part passed through LookupKeyPart, and the key is always
    // quoted as text. Without a class id, from_value is quoted only when the source type is text;
    // otherwise it goes through UnquotedValue.
    if (is("lookup")) {
        const std::string c = column();
        const auto entries = GetJsonObjectList(item, "lookup_map");
        const auto [hasClassId, classId] = item.GetPropertyInt32Value("lookup_class_id");
        std::string sql = "CASE ";
        if (hasClassId) {
            const std::string k = std::to_string(classId);
            for (const auto& entry : entries) {
                const std::string v = entry->GetStringValue("from_value");
                const std::string key = CMigrationSql::LookupKeyPart(form.function, v) + CMigrationSql::LookupKeyPart(form.function, k);
                sql += " WHEN " + c + "=" + quote(key) + " THEN " + quote(entry->GetStringValue("to_value"));
            }
        } else {
            const bool textual = IsStringProperty(connection, item.GetStringValue("from_property_type"));
            for (const auto& entry : entries) {
                const std::string v = entry->GetStringValue("from_value");
                sql += " WHEN " + c + "=" + (textual ? quote(v) : CMigrationSql::UnquotedValue(form.function, v)) + " THEN " +
                       quote(entry->GetStringValue("to_value"));
            }
        }
        // With default_value, every unmatched value takes the default, NULL included, because NULL
        // never satisfies an equality. Without one, NULL stays NULL and any other unmatched value
        // becomes the empty text literal.
        const auto [hasDefault, defaultValue] = item.GetPropertyStringValue("default_value");
        if (hasDefault)
            sql += " ELSE " + quote(defaultValue);
        else
            sql += " WHEN " + c + " is NULL THEN NULL ELSE " + quote("");
        return sql + " END";
    }
    // map translates each value_map pair. A from_value first passes through GetBoolLiteral, so
    // $true and $false become the stored boolean, and it is then quoted when the source type is
    // text or checked by UnquotedValue otherwise. A to_value is quoted when the target type is
    // text.
    if (is("map")) {
        const std::string c = column();
        const bool fromText = IsStringProperty(connection, item.GetStringValue("from_property_type"));
        const bool toText = IsStringProperty(connection, toType);
        std::string sql = "CASE ";
        for (const auto& entry : GetJsonObjectList(item, "value_map")) {
            std::string oldValue = GetBoolLiteral(entry->GetStringValue("from_value"));
            oldValue = fromText ? quote(oldValue) : CMigrationSql::UnquotedValue(form.function, oldValue);
            const std::string w = entry->GetStringValue("to_value");
            std::string newValue = GetBoolLiteral(toText ? quote(w) : w);
            if (!toText) CMigrationSql::UnquotedValue(form.function, newValue);
            sql += " WHEN " + c + "=" + oldValue + " THEN " + newValue;
        }
        const auto [hasDefault, defaultValue] = item.GetPropertyStringValue("default_value");
        // An empty or missing default_value leaves unmatched values NULL. A text target quotes the
        // default. A boolean target converts it to a variant boolean and writes the stored $true
        // or $false. Any other target takes it unquoted through UnquotedValue.
        if (hasDefault && !defaultValue.empty()) {
            if (toText) {
                sql += " ELSE " + quote(defaultValue);
            } else if (IsBoolProperty(connection, toType)) {
                DBVariantValue value;
                CDBVariantHelper::StringToVariant(defaultValue, DBVT_BOOL, value);
                sql += " ELSE " + GetBoolLiteral(CDBVariantHelper::VariantToBool(value) ? "$true" : "$false");
            } else {
                sql += " ELSE " + CMigrationSql::UnquotedValue(form.function, defaultValue);
            }
        } else {
            sql += " WHEN " + c + " is NULL THEN NULL ELSE NULL";
        }
        return sql + " END";
    }
    // fixed_value ignores the source column. A text target gets the quoted constant and any other
    // target the unquoted one; both pass through GetBoolLiteral, so $true and $false become stored
    // booleans.
    if (is("fixed_value")) {
        const std::string v = item.GetStringValue("fixed_value");
        if (IsStringProperty(connection, toType)) return GetBoolLiteral(quote(v));
        return CMigrationSql::UnquotedValue(form.function, GetBoolLiteral(v));
    }
    // Replaces a 2024 class id with the new internal name that U_CLASS_MAPPING records for it.
    // Under SQL rules, a second row for one source_class_id makes this scalar subquery fail, and
    // an id with no row gives NULL.
    if (is("class_mapping"))
        return "(SELECT internal_name FROM U_CLASS_MAPPING ucm WHERE ucm.source_class_id=" + column() + ")";
    // Reads from_property as a column of the middle table, which every copy statement in this file
    // aliases as m.
    if (is("middletable")) return "m." + CSqlIdentifier::Check(item.GetStringValue("from_property"));

    // The failure message carries the method text as the item gave it.
    FailLogged(form.function, "Can not supoort  conversion method.conversion_method:" + method,
                 kUnsupportedConversionMethod);
}

// Middle-table fills and copies of classes, file classes and links. Each is a
// set-based statement run inside the new database; no 2024 row passes through
// the process.

void CUpgradeDatabase2024::AppendProperties(const ConnectionPtr& connection, const PropertyList& properties,
                                            std::string& columns, std::string& selectList)
{
    // Each item adds one target column and one converted expression, each with a leading comma, so
    // both strings must already hold the identity columns. The source row is always read through
    // alias f. A null item fails before anything is appended.
    for (const auto& property : properties) {
        if (!property) FailLogged("CUpgradeDatabase2024::AppendProperties", "no property item", KELCode::GeneralFailure);
        columns += "," + CSqlIdentifier::Check(property->GetStringValue("to_field"));
        selectList += "," + GeneratePropertySQL(connection, "f", property);
    }
}

namespace {

// The identity columns a class or file-class copy takes from the middle table.
const std::initializer_list<const char*> kClassIdentity = {"object_id", "internal_name"};

// The opening of a link middle-table column list, left open so that LinkRoleColumns and, in the
// history fill, from_history_flag can follow before the closing parenthesis.
const char* const kLinkSourceColumns =
    "(source_object_id,source_class_id,source_rolea_id,source_rolea_class_id,source_roleb_id,source_roleb_class_id,"
    "internal_name,object_id";

// The new role columns in the order the select lists give them: the 2024 role
// A's new identity first. Reversed, it lands in the role-B columns.
const char* LinkRoleColumns(bool roleReverse)
{
    // For example, with roleReverse the select list's a.object_id fills roleb_object_id, and
    // b.object_id fills rolea_object_id.
    return roleReverse ? ",roleb_object_id,roleb_internal_name,rolea_object_id,rolea_internal_name"
                       : ",rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name";
}

std::string RoleAJoin(const std::string& roleAMiddleTable)
{
    // Through this inner join, a link is kept only when its role-A object is recorded in that
    // middle table by both id and class. A role-A object that was never migrated therefore drops
    // its links.
    return " INNER JOIN " + CSqlIdentifier::Check(roleAMiddleTable) +
           " a ON l.rolea_id=a.source_object_id and l.rolea_class_Id = a.source_class_id";
}

std::string RoleBJoin(const std::string& roleBMiddleTable)
{
    // The same for role B. Every link fill uses this join, the zero role-A form included.
    return " INNER JOIN " + CSqlIdentifier::Check(roleBMiddleTable) +
           " b ON l.roleb_id=b.source_object_id and l.roleb_class_Id = b.source_class_id";
}

// A 2024 link reached through two pairs of role middle tables (a parent's and
// a sub-class's that both record the same object) would make a second
// middle-table row for its object id and refuse the whole link: only the
// first fill records it.
std::string NotRecordedYet(const std::string& linkMiddleTable)
{
    // The test is by source object id only, against the rows earlier fills put into the same
    // middle table. linkMiddleTable must already be checked, as FillLinkMiddleTable's middle is.
    return "NOT EXISTS (SELECT 1 FROM " + linkMiddleTable + " d WHERE d.source_object_id=l.obj_id)";
}

}  // namespace

// prefix opens the literal. The calls in this file pass N' for the class name of class fills and a
// plain quote for the others.
std::string CUpgradeDatabase2024::TextLiteral(const char* prefix, const std::string& text)
{
    return CMigrationSql::TextLiteral(prefix, text);
}

void CUpgradeDatabase2024::RefreshMiddleTableStatistics(const ConnectionPtr&, const std::string&)
{
}

// With kept ids the new objects take their 2024 obj_id, so the sequence is reset to the source
// table's highest obj_id and later draws do not reuse it. With new ids the fill drew from the
// sequence itself, and nothing is reset.
void CUpgradeDatabase2024::RebaseKeptIds(const ConnectionPtr& connection, bool keepId, const std::string& source,
                                         const std::string& sequence)
{
    if (!keepId) return;
    ResetSequence(connection, sequence, QueryFieldMaxValue(connection, source, "obj_id"));
}

// Records each 2024 row that whereSql selects, or every row when it is null, as one middle-table
// row: the source id and class, the new class name and the new id. For example, with keepId,
// obj_id 42 maps to object_id 42; without it, obj_id 42 maps to the next value of
// seq_id_<toClass>. addKeys keys the table after the insert. Statistics are refreshed and the
// sequence rebased last.
void CUpgradeDatabase2024::FillClassMiddleTable(const ConnectionPtr& connection, bool keepId,
                                                const std::string& dbName, const std::string& dbUser,
                                                const std::string& fromTable, const std::string& toClass,
                                                const std::string& middleTable, const std::string* whereSql,
                                                bool addKeys)
{
    const std::string source = GetQualifiedTableName(dbName, dbUser, fromTable);
    const std::string sequence = CSqlIdentifier::Check(GetSequenceName(toClass));
    const std::string objectId = keepId ? std::string("obj_id") : GetSequenceNextValueSql(sequence);
    std::string sql = "INSERT INTO " + CSqlIdentifier::Check(middleTable) +
                      " (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id," +
                      TextLiteral("N'", toClass) + ", " + objectId + " FROM " + source;
    if (whereSql) sql += " " + *whereSql;
    ExecuteInTurn(connection, {sql});
    if (addKeys) AddMiddleTableKeys(connection, middleTable, MiddleTableKind::Class);
    RefreshMiddleTableStatistics(connection, middleTable);
    RebaseKeptIds(connection, keepId, source, sequence);
}

void CUpgradeDatabase2024::InsertClassMiddleTable(const ConnectionPtr& connection, bool keepId,
                                                  const std::string& dbName, const std::string& dbUser,
                                                  const std::string& fromTable, const std::string& toClass,
                                                  const std::string& middleTable)
{
    FillClassMiddleTable(connection, keepId, dbName, dbUser, fromTable, toClass, middleTable, nullptr);
}

// Creates the middle table and then fills it with every row of the 2024 table, with no filter.
void CUpgradeDatabase2024::CreateAndFillClassMiddleTable(const ConnectionPtr& connection, bool keepId,
                                                         const std::string& dbName, const std::string& dbUser,
                                                         const std::string& fromTable, const std::string& toClass,
                                                         const std::string& middleTable)
{
    CreateClassMiddleTable(connection, middleTable);
    InsertClassMiddleTable(connection, keepId, dbName, dbUser, fromTable, toClass, middleTable);
}

// whereSql must begin with its own keyword, since it follows the source table directly.
void CUpgradeDatabase2024::InsertClassMiddleTableWithWhereSql(const ConnectionPtr& connection, bool keepId,
                                                              const std::string& dbName, const std::string& dbUser,
                                                              const std::string& fromTable,
                                                              const std::string& toClass,
                                                              const std::string& middleTable,
                                                              const std::string& whereSql)
{
    FillClassMiddleTable(connection, keepId, dbName, dbUser, fromTable, toClass, middleTable, &whereSql);
}

// Records only files that T_VAULTFILE links to a vault, through the inner join on role B. Each
// file takes the vault, virtual disk and path that U_VAULT_PATH maps for its vault and 2024 path.
// A file whose folder has no mapping keeps NULL location columns. file_type comes from
// GetFileTypeSql on the 2024 row. No key is added here, unlike the addKeys path of class fills.
void CUpgradeDatabase2024::InsertFileClassMiddleTable(const ConnectionPtr& connection, bool keepId,
                                                      const std::string& dbName, const std::string& dbUser,
                                                      const std::string& fromTable, const std::string& toClass,
                                                      const std::string& middleTable)
{
    const std::string source = GetQualifiedTableName(dbName, dbUser, fromTable);
    const std::string sequence = CSqlIdentifier::Check(GetSequenceName(toClass));
    const std::string vaultFiles = GetQualifiedTableName(dbName, dbUser, "T_VAULTFILE");
    // x.obj_id because the outer select reads the ranked subquery x, not the 2024 table.
    const std::string objectId = keepId ? std::string("x.obj_id") : GetSequenceNextValueSql(sequence);
    // A file linked to two vaults, or to a vault folder that U_VAULT_PATH
    // maps twice, would make a second middle-table row for its object id and
    // refuse the whole file class: each file keeps one location, one that
    // U_VAULT_PATH resolves when there is one, else the vault of the lowest id.
    ExecuteInTurn(connection,
                  {"INSERT INTO " + CSqlIdentifier::Check(middleTable) +
                   " (source_object_id, source_class_id, internal_name, object_id,compressflag,file_type,vault,"
                   "virtual_disk,path,file_name) SELECT x.obj_id, x.class_id," +
                   TextLiteral("N'", toClass) + ", " + objectId +
                   ",x.compressflag,x.file_type,x.vault,x.virtual_disk,x.path,x.file_name FROM (SELECT f.obj_id, "
                   "f.class_id,f.compressflag," +
                   GetFileTypeSql("f") +
                   ",vpm.vault,vpm.virtual_disk,vpm.path,f.file_name,ROW_NUMBER() OVER (PARTITION BY f.obj_id ORDER "
                   "BY CASE WHEN vpm.vault IS NULL THEN 1 ELSE 0 END,vf.roleA_id,vf.roleA_class_id,vpm.virtual_disk) "
                   "AS location_rank FROM " +
                   source + " f INNER JOIN " + vaultFiles +
                   " vf ON f.obj_id=vf.roleB_id and f.class_id=vf.roleB_class_id LEFT JOIN U_VAULT_PATH vpm ON "
                   "vf.roleA_id=vpm.source_object_id and vf.roleA_class_id=vpm.source_class_id and "
                   "f.path=vpm.source_path) x WHERE x.location_rank=1"});
    RefreshMiddleTableStatistics(connection, middleTable);
    RebaseKeptIds(connection, keepId, source, sequence);
}

// Copies the 2024 rows that have a middle-table row into the new table, taking the identity
// columns from m and the converted properties from f. The inner join on obj_id and class_id leaves
// out any 2024 row the fill did not record. For example, identity {object_id, internal_name} and
// one item with to_field code give INSERT INTO t(object_id,internal_name,code) SELECT
// m.object_id,m.internal_name,<expr> FROM ... f INNER JOIN ... m ON ....
void CUpgradeDatabase2024::CopyThroughMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                  const std::string& dbUser, const std::string& fromTable,
                                                  const std::string& toTable, const std::string& middleTable,
                                                  std::initializer_list<const char*> identity, bool ignoreSameId,
                                                  const PropertyList& properties)
{
    std::string columns;
    std::string selectList;
    for (const char* column : identity) {
        if (!columns.empty()) {
            columns += ",";
            selectList += ",";
        }
        columns += column;
        selectList += std::string("m.") + column;
    }
    AppendProperties(connection, properties, columns, selectList);
    const std::string target = CSqlIdentifier::Check(toTable);
    std::string sql = "INSERT INTO " + target + "(" + columns + ") SELECT " + selectList + " FROM " +
                      GetQualifiedTableName(dbName, dbUser, fromTable) + " f INNER JOIN " +
                      CSqlIdentifier::Check(middleTable) +
                      " m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id";
    // NOT EXISTS rather than NOT IN: the servers plan it as an anti-join,
    // where a NOT IN over a large table may be evaluated row by row.
    if (ignoreSameId) sql += " WHERE NOT EXISTS (SELECT 1 FROM " + target + " t WHERE t.object_id=m.object_id)";
    ExecuteInTurn(connection, {sql});
}

// ignoreSameId skips 2024 rows whose new object_id the target table already holds. Without it,
// such a row goes into the same INSERT as all the others.
void CUpgradeDatabase2024::UpgradeClass(const ConnectionPtr& connection, const std::string& dbName,
                                        const std::string& dbUser, const std::string& fromTable,
                                        const std::string& toTable, const std::string& middleTable,
                                        bool ignoreSameId, const PropertyList& properties)
{
    CopyThroughMiddleTable(connection, dbName, dbUser, fromTable, toTable, middleTable, kClassIdentity, ignoreSameId,
                           properties);
}

// File copies never skip existing ids. The file's location columns stay in the middle table and
// are not part of this copy.
void CUpgradeDatabase2024::UpgradeFile(const ConnectionPtr& connection, const std::string& dbName,
                                       const std::string& dbUser, const std::string& fromTable,
                                       const std::string& toTable, const std::string& middleTable,
                                       const PropertyList& properties)
{
    CopyThroughMiddleTable(connection, dbName, dbUser, fromTable, toTable, middleTable, kClassIdentity, false,
                           properties);
}

// Records each 2024 link that the optional whereSql keeps and whose ends the role middle tables
// record, with both ends' new ids and names. A null toLink names the link none, and no sequence is
// reset; its only caller, InsertLinkMiddleTableWithoutDestLink, keeps the 2024 ids. zeroRoleA
// replaces the role-A join: only links with rolea_id 0 and the given role-A class id are taken,
// with role A written as id 0 and the mapped class name.
void CUpgradeDatabase2024::FillLinkMiddleTable(const ConnectionPtr& connection, bool keepId, bool roleReverse,
                                               const std::string& dbName, const std::string& dbUser,
                                               const std::string& fromLinkTable, const std::string* toLink,
                                               const std::string& roleAMiddleTable,
                                               const std::string& roleBMiddleTable,
                                               const std::string& linkMiddleTable, const std::string* whereSql,
                                               const ZeroRoleA* zeroRoleA)
{
    const std::string source = GetQualifiedTableName(dbName, dbUser, fromLinkTable);
    const std::string sequence = toLink ? CSqlIdentifier::Check(GetSequenceName(*toLink)) : std::string();
    const std::string objectId = keepId ? std::string("l.obj_id") : GetSequenceNextValueSql(sequence);
    // whereSql goes inside a derived table so that the role joins and NOT EXISTS apply to its
    // result. It must carry its own keyword, and the derived table is aliased l like the plain
    // source.
    std::string from = whereSql ? " (SELECT * FROM " + source + " " + *whereSql + ")  l" : source + " l";
    if (!zeroRoleA) from += RoleAJoin(roleAMiddleTable);
    from += RoleBJoin(roleBMiddleTable);
    const std::string middle = CSqlIdentifier::Check(linkMiddleTable);

    CDatabaseWrapper db(connection);
    db.InitializeSQL("INSERT INTO " + middle + kLinkSourceColumns + LinkRoleColumns(roleReverse) + ")" +
                     " SELECT l.obj_id,l.class_id,l.rolea_id,l.rolea_class_id,l.roleb_id,l.roleb_class_id," +
                     TextLiteral("'", toLink ? *toLink : std::string("none")) + "," + objectId + "," +
                     (zeroRoleA ? "0," + TextLiteral("'", zeroRoleA->toClass) : std::string("a.object_id,a.internal_name")) +
                     ",b.object_id,b.internal_name FROM " + from + " WHERE " +
                     (zeroRoleA ? "l.rolea_id = 0 and l.rolea_class_id=? and " : "") + NotRecordedYet(middle));
    // The zero role-A class id is bound as a parameter and is not written into the statement text.
    if (zeroRoleA) db.AddParameter("rolea_class_id", zeroRoleA->classId);
    db.ExecuteSQL();
    RefreshMiddleTableStatistics(connection, middle);
    // Only a named link has a sequence to reset.
    if (toLink) RebaseKeptIds(connection, keepId, source, sequence);
}

void CUpgradeDatabase2024::InsertLinkMiddleTable(const ConnectionPtr& connection, bool keepId, bool roleReverse,
                                                 const std::string& dbName, const std::string& dbUser,
                                                 const std::string& fromLinkTable, const std::string& toLink,
                                                 const std::string& roleAMiddleTable,
                                                 const std::string& roleBMiddleTable,
                                                 const std::string& linkMiddleTable)
{
    FillLinkMiddleTable(connection, keepId, roleReverse, dbName, dbUser, fromLinkTable, &toLink, roleAMiddleTable,
                        roleBMiddleTable, linkMiddleTable, nullptr, nullptr);
}

void CUpgradeDatabase2024::InsertLinkMiddleTableWithWhereSql(const ConnectionPtr& connection, bool keepId,
                                                             bool roleReverse, const std::string& dbName,
                                                             const std::string& dbUser,
                                                             const std::string& fromLinkTable,
                                                             const std::string& toLink,
                                                             const std::string& roleAMiddleTable,
                                                             const std::string& roleBMiddleTable,
                                                             const std::string& linkMiddleTable,
                                                             const std::string& whereSql)
{
    FillLinkMiddleTable(connection, keepId, roleReverse, dbName, dbUser, fromLinkTable, &toLink, roleAMiddleTable,
                        roleBMiddleTable, linkMiddleTable, &whereSql, nullptr);
}

// The role-A middle table is not used here. Role A is id 0 with zeroRoleAClass as its name, and
// the links are chosen by roleAClassId.
void CUpgradeDatabase2024::InsertLinkMiddleTableForZeroRoleA(const ConnectionPtr& connection, bool keepId,
                                                             bool roleReverse, const std::string& dbName,
                                                             const std::string& dbUser,
                                                             const std::string& fromLinkTable,
                                                             const std::string& toLink,
                                                             const std::string& zeroRoleAClass, int32_t roleAClassId,
                                                             const std::string& roleBMiddleTable,
                                                             const std::string& linkMiddleTable)
{
    const ZeroRoleA zeroRoleA{zeroRoleAClass, roleAClassId};
    FillLinkMiddleTable(connection, keepId, roleReverse, dbName, dbUser, fromLinkTable, &toLink, std::string(),
                        roleBMiddleTable, linkMiddleTable, nullptr, &zeroRoleA);
}

// For a 2024 link with no new link: internal_name none, ids always kept, and no sequence touched.
void CUpgradeDatabase2024::InsertLinkMiddleTableWithoutDestLink(const ConnectionPtr& connection, bool roleReverse,
                                                                const std::string& dbName,
                                                                const std::string& dbUser,
                                                                const std::string& fromLinkTable,
                                                                const std::string& roleAMiddleTable,
                                                                const std::string& roleBMiddleTable,
                                                                const std::string& linkMiddleTable)
{
    FillLinkMiddleTable(connection, true, roleReverse, dbName, dbUser, fromLinkTable, nullptr, roleAMiddleTable,
                        roleBMiddleTable, linkMiddleTable, nullptr, nullptr);
}

// The identity includes both ends' new ids and names from the middle table; if the fill was
// reversed, these are already swapped.
void CUpgradeDatabase2024::UpgradeLink(const ConnectionPtr& connection, const std::string& dbName,
                                       const std::string& dbUser, const std::string& fromLinkTable,
                                       const std::string& toLinkTable, const std::string& linkMiddleTable,
                                       const PropertyList& properties)
{
    CopyThroughMiddleTable(connection, dbName, dbUser, fromLinkTable, toLinkTable, linkMiddleTable,
                           {"object_id", "internal_name", "rolea_object_id", "rolea_internal_name", "roleb_object_id",
                            "roleb_internal_name"},
                           false, properties);
}

// History: the objects a history table names, their mapping per snapshot
// owner, and the copy of the history rows. Each fill and copy is one
// set-based statement run inside the new database; names are checked before
// the first statement, the existence tests included.

namespace {

// Column list of a per-snapshot class mapping row. The trailing space lets the select follow
// directly in GetInsertCreateTableSql.
const char* const kHistoryClassColumns =
    "(source_object_id,source_class_id,source_snapshot_object_id,source_snapshot_class_id,internal_name,object_id,"
    "snapshot_object_id) ";

// A 2024 class an operation needs; given none, it ends before any statement.
const CMetaClass2024& RequiredClass(const CUpgradeDatabase2024::MetaClassPtr& owner, const char* function)
{
    if (!owner) FailLogged(function, "no 2024 class given", KELCode::GeneralFailure);
    return *owner;
}

}  // namespace

// For example, owner Doc gives U_Doc, checked. A null owner fails through RequiredClass under
// function before any statement.
std::string CUpgradeDatabase2024::HistoryOwnerMiddleTable(const MetaClassPtr& owner, const char* function)
{
    return CSqlIdentifier::Check(GetMiddleTableName(RequiredClass(owner, function).GetInternalName()));
}

// With kept ids, history-only objects take their 2024 ids too. The sequence is reset to the
// history maximum only when it is above the current maximum: current 500 with history 520 resets
// to 520, and history 480 leaves the sequence as it is. With new ids, nothing is reset.
void CUpgradeDatabase2024::RebaseHistoryIds(const ConnectionPtr& connection, bool keepId,
                                            const std::string& currentSource, const std::string& historySource,
                                            const std::string& sequence)
{
    if (!keepId) return;
    const int64_t current = QueryFieldMaxValue(connection, currentSource, "obj_id");
    const int64_t history = QueryFieldMaxValue(connection, historySource, "obj_id");
    // The current-data fill has moved the sequence past the current maximum.
    if (history > current) ResetSequence(connection, sequence, history);
}

// Distinct objects of one class in a history table that the middle table does not yet record. The
// NOT EXISTS is added only when the middle table exists, so a first run takes every object of the
// class.
std::string CUpgradeDatabase2024::GetDistinctClassSql(const ConnectionPtr& connection, const std::string& source,
                                                      const std::string& middleTable, uint32_t classId)
{
    CSqlIdentifier::CheckQualified(source);
    CSqlIdentifier::Check(middleTable);
    std::string sql = " SELECT distinct obj_id, class_id FROM " + source + "  A " +
                      "WHERE A.class_id=" + ClassIdSql(classId);
    if (ExistTable(connection, middleTable))
        sql += " AND NOT EXISTS( SELECT 1 FROM " + middleTable +
               " B WHERE B.source_object_id =  A.obj_id AND B.source_class_id  = A.class_id) ";
    return sql;
}

// There is no class filter here, unlike the class form, so every file object of the history table
// counts.
std::string CUpgradeDatabase2024::GetDistinctFileClassSql(const ConnectionPtr& connection, const std::string& source,
                                                          const std::string& middleTable)
{
    CSqlIdentifier::CheckQualified(source);
    CSqlIdentifier::Check(middleTable);
    // One row per file object: a file whose compression flag changed between
    // snapshots would otherwise give its object id twice and refuse the
    // whole fill. The largest flag marks it as stored compressed at some time.
    std::string sql = " SELECT obj_id, class_id, max(compressflag) AS compressflag FROM " + source + "  A ";
    if (ExistTable(connection, middleTable))
        sql += "WHERE NOT EXISTS( SELECT 1 FROM " + middleTable +
               " B WHERE B.source_object_id =  A.obj_id AND B.source_class_id  = A.class_id) ";
    return sql + "GROUP BY obj_id, class_id";
}

// A history link counts as recorded only when the middle table holds its full source key, both
// role pairs included. A link whose ends changed between snapshots gives one row per pair of ends.
std::string CUpgradeDatabase2024::GetDistinctLinkSql(const ConnectionPtr& connection, const std::string& source,
                                                     const std::string& middleTable)
{
    CSqlIdentifier::CheckQualified(source);
    CSqlIdentifier::Check(middleTable);
    std::string sql = " SELECT distinct obj_id, class_id,rolea_id,rolea_class_id,roleb_id,roleb_class_id FROM " +
                      source + "  A ";
    if (ExistTable(connection, middleTable))
        sql += "WHERE NOT EXISTS( SELECT 1 FROM " + middleTable + " B WHERE B.source_object_id =  A.obj_id " +
               " AND B.source_class_id = A.class_id " + " AND B.source_rolea_id = A.rolea_id " +
               " AND B.source_rolea_class_id = a.rolea_class_id " + " AND B.source_roleb_id = A.roleb_id " +
               " AND B.source_roleb_class_id = a.roleb_class_id " + ") ";
    return sql;
}

// Plain concatenation, so the caller builds and checks each part. For example, "(a,b)", "SELECT
// x,y" and "T" give INSERT INTO target(a,b) SELECT x,y FROM T.
std::string CUpgradeDatabase2024::GetInsertCreateTableSql(const std::string& columns, const std::string& selectSql,
                                                          const std::string& source, const std::string& targetTable)
{
    return " INSERT INTO " + targetTable + columns + " " + selectSql + " FROM " + source;
}

// Adds objects of classId that appear only in history to the class's middle table, with
// from_history_flag set to the stored true, so that the per-snapshot fills can find their new ids.
// Objects the current-data fill already recorded are left out by GetDistinctClassSql.
void CUpgradeDatabase2024::InsertHClassMiddleTable(const ConnectionPtr& connection, bool keepId,
                                                   const std::string& dbName, const std::string& dbUser,
                                                   const std::string& fromTable, const std::string& fromHTable,
                                                   uint32_t classId, const std::string& toClass,
                                                   const std::string& middleTable)
{
    const std::string current = GetQualifiedTableName(dbName, dbUser, fromTable);
    const std::string history = GetQualifiedTableName(dbName, dbUser, fromHTable);
    const std::string sequence = CSqlIdentifier::Check(GetSequenceName(toClass));
    CSqlIdentifier::Check(middleTable);
    // The sequence is drawn in a SELECT without duplicate removal, over the
    // distinct set: the servers refuse it beside a DISTINCT.
    const std::string objectId = keepId ? std::string("obj_id") : GetSequenceNextValueSql(sequence);
    const std::string source = " ( " + GetDistinctClassSql(connection, history, middleTable, classId) + " ) C";
    ExecuteInTurn(connection,
                  {GetInsertCreateTableSql("(source_object_id,source_class_id,internal_name,object_id,from_history_flag)",
                                           "SELECT obj_id AS source_object_id,class_id AS source_class_id," +
                                               TextLiteral("'", toClass) + " AS internal_name," + objectId +
                                               " AS object_id," + GetBoolLiteral("$true") + " AS from_history_flag",
                                           source, middleTable)});
    RebaseHistoryIds(connection, keepId, current, history, sequence);
}

// Maps each history row of classId that a snapshot of snapshotClass owns to the object's new id,
// from middleTable, and the snapshot's new id, from the owner's U_ table. Nothing is written when
// the owner's middle table does not exist. Rows whose object or snapshot is not recorded are
// dropped by the inner joins.
void CUpgradeDatabase2024::InsertHClassMiddleTableWithSnap(const ConnectionPtr& connection, bool,
                                                           const std::string& dbName, const std::string& dbUser,
                                                           const std::string&, const std::string& fromHTable,
                                                           uint32_t classId, const std::string& toClass,
                                                           const std::string& middleTable,
                                                           const std::string& hMiddleTable,
                                                           const MetaClassPtr& snapshotClass)
{
    const std::string history = GetQualifiedTableName(dbName, dbUser, fromHTable);
    const std::string owner =
        HistoryOwnerMiddleTable(snapshotClass, "CUpgradeDatabase2024::InsertHClassMiddleTableWithSnap");
    CSqlIdentifier::Check(middleTable);
    CSqlIdentifier::Check(hMiddleTable);
    if (!ExistTable(connection, owner)) return;
    const std::string source = " (SELECT * FROM " + history +
                               " WHERE snapshot_class_id = " + ClassIdSql(snapshotClass->GetClassId()) +
                               " AND class_id=" + ClassIdSql(classId) + ") h  " + " INNER JOIN " + middleTable +
                               " u on u.source_object_id = h.obj_id" + " INNER JOIN " + owner +
                               " usnapshot on usnapshot.source_object_id = h.snapshot_id";
    ExecuteInTurn(connection, {GetInsertCreateTableSql(kHistoryClassColumns,
                                                       "SELECT h.obj_id,h.class_id,h.snapshot_id,h.snapshot_class_id," +
                                                           TextLiteral("'", toClass) +
                                                           ",u.object_id,usnapshot.object_id",
                                                       source, hMiddleTable)});
    RefreshMiddleTableStatistics(connection, hMiddleTable);
}

// Like the class form, for file objects. It takes the largest compressflag of each object from
// GetDistinctFileClassSql and has no class filter. No vault location is recorded here; the
// per-snapshot fill adds it.
void CUpgradeDatabase2024::InsertHFileClassMiddleTable(const ConnectionPtr& connection, bool keepId,
                                                       const std::string& dbName, const std::string& dbUser,
                                                       const std::string& fromTable, const std::string& fromHTable,
                                                       const std::string& toClass, const std::string& middleTable)
{
    const std::string current = GetQualifiedTableName(dbName, dbUser, fromTable);
    const std::string history = GetQualifiedTableName(dbName, dbUser, fromHTable);
    const std::string sequence = CSqlIdentifier::Check(GetSequenceName(toClass));
    CSqlIdentifier::Check(middleTable);
    const std::string objectId = keepId ? std::string("C.obj_id") : GetSequenceNextValueSql(sequence);
    const std::string source = " ( " + GetDistinctFileClassSql(connection, history, middleTable) + " ) C ";
    ExecuteInTurn(connection,
                  {GetInsertCreateTableSql(
                      "(source_object_id,source_class_id,internal_name,object_id,compressflag,from_history_flag)",
                      "SELECT C.obj_id AS source_object_id,C.class_id AS source_class_id," + TextLiteral("'", toClass) +
                          " AS internal_name," + objectId + " AS object_id,C.compressflag AS compressflag," +
                          GetBoolLiteral("$true") + " AS from_history_flag",
                      source, middleTable)});
    RebaseHistoryIds(connection, keepId, current, history, sequence);
}

// For each snapshot row, records the object's and the snapshot's new ids, plus the location of the
// H_VAULTFILE row for the same snapshot. Nothing is written without the owner's middle table.
void CUpgradeDatabase2024::InsertHFileClassMiddleTableWithSnap(const ConnectionPtr& connection, bool,
                                                               const std::string& dbName, const std::string& dbUser,
                                                               const std::string&, const std::string& fromHTable,
                                                               const std::string& toClass,
                                                               const std::string& middleTable,
                                                               const std::string& hMiddleTable,
                                                               const MetaClassPtr& snapshotClass)
{
    const std::string history = GetQualifiedTableName(dbName, dbUser, fromHTable);
    const std::string vaultFiles = GetQualifiedTableName(dbName, dbUser, "H_VAULTFILE");
    const std::string owner =
        HistoryOwnerMiddleTable(snapshotClass, "CUpgradeDatabase2024::InsertHFileClassMiddleTableWithSnap");
    CSqlIdentifier::Check(middleTable);
    CSqlIdentifier::Check(hMiddleTable);
    if (!ExistTable(connection, owner)) return;
    // A file a snapshot found in two vaults, or in a vault folder that
    // U_VAULT_PATH maps twice, would make a second row for its key and refuse
    // the whole file class: each file keeps one location per snapshot, one
    // that U_VAULT_PATH resolves when there is one, else the vault of the
    // lowest id.
    const std::string located =
        "SELECT h.obj_id,h.class_id,h.snapshot_id,h.snapshot_class_id,u.object_id,usnapshot.object_id AS "
        "snapshot_object_id,h.compressflag," +
        GetFileTypeSql("h") +
        ",vpm.vault,vpm.virtual_disk,vpm.path,h.file_name,ROW_NUMBER() OVER (PARTITION BY h.obj_id,h.class_id,"
        "h.snapshot_id,h.snapshot_class_id ORDER BY CASE WHEN vpm.vault IS NULL THEN 1 ELSE 0 END,vf.roleA_id,"
        "vf.roleA_class_id,vpm.virtual_disk) AS location_rank FROM (SELECT * FROM " +
        history + " WHERE snapshot_class_id = " + ClassIdSql(snapshotClass->GetClassId()) + ") h  " +
        " INNER JOIN " + middleTable + " u on u.source_object_id = h.obj_id" + " INNER JOIN " + owner +
        " usnapshot on usnapshot.source_object_id = h.snapshot_id INNER JOIN " + vaultFiles + " vf ON" +
        " h.obj_id=vf.roleB_id and h.class_id=vf.roleB_class_id and h.snapshot_id=vf.snapshot_id and "
        "h.snapshot_class_id=vf.snapshot_class_id LEFT JOIN U_VAULT_PATH vpm" +
        " ON vf.roleA_id=vpm.source_object_id and vf.roleA_class_id=vpm.source_class_id and h.path=vpm.source_path";
    // The ranked rows are read as x, and only rank 1 is inserted into hMiddleTable.
    ExecuteInTurn(connection,
                  {GetInsertCreateTableSql(
                      "(source_object_id,source_class_id,source_snapshot_object_id,source_snapshot_class_id,"
                      "internal_name,object_id,snapshot_object_id,compressflag,file_type,vault,virtual_disk,path,"
                      "file_name) ",
                      "SELECT x.obj_id,x.class_id,x.snapshot_id,x.snapshot_class_id," + TextLiteral("'", toClass) +
                          ",x.object_id,x.snapshot_object_id,x.compressflag,x.file_type,x.vault,x.virtual_disk,x.path,"
                          "x.file_name",
                      " (" + located + ") x WHERE x.location_rank=1", hMiddleTable)});
    RefreshMiddleTableStatistics(connection, hMiddleTable);
}

// Adds links that appear only in history to the link middle table, with from_history_flag true,
// when both ends are recorded in the role middle tables. A link with either end missing is dropped
// by the inner joins. roleReverse swaps the role columns as in the current-data fill.
void CUpgradeDatabase2024::InsertHLinkMiddleTable(const ConnectionPtr& connection, bool keepId, bool roleReverse,
                                                  const std::string& dbName, const std::string& dbUser,
                                                  const std::string& fromLinkTable, const std::string& fromHLinkTable,
                                                  const std::string& toLink, const std::string& roleAMiddleTable,
                                                  const std::string& roleBMiddleTable,
                                                  const std::string& linkMiddleTable)
{
    const std::string current = GetQualifiedTableName(dbName, dbUser, fromLinkTable);
    const std::string history = GetQualifiedTableName(dbName, dbUser, fromHLinkTable);
    const std::string sequence = CSqlIdentifier::Check(GetSequenceName(toLink));
    CSqlIdentifier::Check(roleAMiddleTable);
    CSqlIdentifier::Check(roleBMiddleTable);
    CSqlIdentifier::Check(linkMiddleTable);
    const std::string objectId = keepId ? std::string("obj_id") : GetSequenceNextValueSql(sequence);
    const std::string distinct = " ( " + GetDistinctLinkSql(connection, history, linkMiddleTable) + " ) C";
    const std::string source =
        " ( SELECT C.obj_id,C.class_id,C.rolea_id,C.rolea_class_id,C.roleb_id,C.roleb_class_id,"
        "ra.object_id AS rolea_object_id,ra.internal_name AS rolea_internal_name,rb.object_id AS roleb_object_id,"
        "rb.internal_name AS roleb_internal_name FROM" +
        distinct + " INNER JOIN " + roleAMiddleTable +
        " ra ON C.rolea_id = ra.source_object_id  and C.rolea_class_id = ra.source_class_id" + " INNER JOIN " +
        roleBMiddleTable + " rb ON C.roleb_id = rb.source_object_id   and C.roleb_class_id = rb.source_class_id" +
        " ) T ";
    ExecuteInTurn(connection,
                  {GetInsertCreateTableSql(
                      kLinkSourceColumns + std::string(LinkRoleColumns(roleReverse)) + ",from_history_flag)",
                      "SELECT obj_id AS source_object_id,class_id AS source_class_id,rolea_id AS source_rolea_id,"
                      "rolea_class_id AS source_rolea_class_id,roleb_id AS source_roleb_id,roleb_class_id AS "
                      "source_roleb_class_id," +
                          TextLiteral("'", toLink) + " AS internal_name," + objectId +
                          " AS object_id,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name," +
                          GetBoolLiteral("$true") + " AS from_history_flag",
                      source, linkMiddleTable)});
    RebaseHistoryIds(connection, keepId, current, history, sequence);
}

// Each snapshot row takes the link's new id from linkMiddleTable, the snapshot's from the owner's
// middle table, and its ends' new ids and names from the role middle tables. Nothing is written
// when the owner's middle table does not exist.
void CUpgradeDatabase2024::InsertHLinkMiddleTableWithSnap(const ConnectionPtr& connection, bool, bool roleReverse,
                                                          const std::string& dbName, const std::string& dbUser,
                                                          const std::string&, const std::string& fromHLinkTable,
                                                          const std::string& toLink,
                                                          const std::string& roleAMiddleTable,
                                                          const std::string& roleBMiddleTable,
                                                          const std::string& linkMiddleTable,
                                                          const std::string& hLinkMiddleTable,
                                                          const MetaClassPtr& snapshotClass)
{
    const std::string history = GetQualifiedTableName(dbName, dbUser, fromHLinkTable);
    const std::string owner =
        HistoryOwnerMiddleTable(snapshotClass, "CUpgradeDatabase2024::InsertHLinkMiddleTableWithSnap");
    CSqlIdentifier::Check(roleAMiddleTable);
    CSqlIdentifier::Check(roleBMiddleTable);
    CSqlIdentifier::Check(linkMiddleTable);
    CSqlIdentifier::Check(hLinkMiddleTable);
    if (!ExistTable(connection, owner)) return;
    // A role object that two role classes' middle tables record (a parent
    // class's table holds its sub-classes' rows) reaches a history link
    // through two pairs of role tables: only the first pair maps it, as the
    // current-data fill does.
    const std::string source =
        " (SELECT * FROM " + history + " WHERE snapshot_class_id = " + ClassIdSql(snapshotClass->GetClassId()) +
        ") h  " + " INNER JOIN " + linkMiddleTable + " u on u.source_object_id = h.obj_id" + " INNER JOIN " + owner +
        " usnapshot on usnapshot.source_object_id = h.snapshot_id" + " INNER JOIN " + roleAMiddleTable +
        " ua on ua.source_object_id = h.rolea_id and ua.source_class_id = h.rolea_class_id " + " INNER JOIN " +
        roleBMiddleTable + " ub on ub.source_object_id = h.roleb_id and ub.source_class_id = h.roleb_class_id " +
        "WHERE NOT EXISTS (SELECT 1 FROM " + hLinkMiddleTable +
        " d WHERE d.source_object_id=h.obj_id AND d.source_class_id=h.class_id AND "
        "d.source_snapshot_object_id=h.snapshot_id AND d.source_snapshot_class_id=h.snapshot_class_id)";
    // Reversed, the 2024 role A's new identity lands in the role-B columns,
    // as in the link's current-data rows.
    ExecuteInTurn(connection,
                  {GetInsertCreateTableSql(
                      "(source_object_id,source_class_id,source_snapshot_object_id,source_snapshot_class_id,"
                      "source_rolea_id,source_rolea_class_id,source_roleb_id,source_roleb_class_id,internal_name,"
                      "object_id" +
                          std::string(LinkRoleColumns(roleReverse)) + ",snapshot_object_id) ",
                      "SELECT h.obj_id,h.class_id,h.snapshot_id,h.snapshot_class_id,h.rolea_id,h.rolea_class_id,"
                      "h.roleb_id,h.roleb_class_id," +
                          TextLiteral("'", toLink) +
                          ",u.object_id,ua.object_id,ua.internal_name,ub.object_id,ub.internal_name,"
                          "usnapshot.object_id",
                      source, hLinkMiddleTable)});
    RefreshMiddleTableStatistics(connection, hLinkMiddleTable);
}

// source carries its own alias f, and any filter, because the property expressions read through f.
// join decides which middle-table row a history row takes. Rows without a match are not copied.
void CUpgradeDatabase2024::CopyHistoryThroughMiddleTable(const ConnectionPtr& connection, const std::string& source,
                                                         const std::string& toHTable, const std::string& hMiddleTable,
                                                         const std::string& identity, const std::string& identityValues,
                                                         const std::string& join, const PropertyList& properties)
{
    std::string columns = identity;
    std::string selectList = identityValues;
    AppendProperties(connection, properties, columns, selectList);
    ExecuteInTurn(connection, {"INSERT INTO " + CSqlIdentifier::Check(toHTable) + "(" + columns + ")" + " SELECT " +
                               selectList + " FROM " + source + " INNER JOIN " + CSqlIdentifier::Check(hMiddleTable) +
                               " m ON " + join});
}

namespace {

// snapshot_internal_name is the literal 'snapshot' for every history row, whatever class owns the
// snapshot.
const char* const kHistoryIdentity = "object_id,internal_name,snapshot_object_id,snapshot_internal_name";
const char* const kHistoryIdentityValues = "m.object_id,m.internal_name,m.snapshot_object_id,'snapshot'";
const char* const kHistoryJoin =
    "f.obj_id=m.source_object_id AND f.class_id=m.source_class_id AND f.snapshot_class_id=m.source_snapshot_class_id "
    "AND f.snapshot_id=m.source_snapshot_object_id";

}  // namespace

void CUpgradeDatabase2024::UpgradeHClass(const ConnectionPtr& connection, const std::string& dbName,
                                         const std::string& dbUser, const std::string& fromHTable,
                                         const std::string& toHTable, const std::string& hMiddleTable,
                                         const PropertyList& properties)
{
    CopyHistoryThroughMiddleTable(connection, GetQualifiedTableName(dbName, dbUser, fromHTable) + " f", toHTable,
                                  hMiddleTable, kHistoryIdentity, kHistoryIdentityValues, kHistoryJoin, properties);
}

// The join repeats kHistoryJoin's conditions in another order and letter case.
void CUpgradeDatabase2024::UpgradeHFile(const ConnectionPtr& connection, const std::string& dbName,
                                        const std::string& dbUser, const std::string& fromHTable,
                                        const std::string& toHTable, const std::string& hMiddleTable,
                                        const PropertyList& properties)
{
    CopyHistoryThroughMiddleTable(connection, GetQualifiedTableName(dbName, dbUser, fromHTable) + " f", toHTable,
                                  hMiddleTable, kHistoryIdentity, std::string(kHistoryIdentityValues) + " ",
                                  "f.obj_id=m.source_object_id AND f.class_id=m.source_class_id AND f.SNAPSHOT_ID = "
                                  "m.source_snapshot_object_id and f.SNAPSHOT_CLASS_ID = m.source_snapshot_class_id",
                                  properties);
}

void CUpgradeDatabase2024::UpgradeHLink(const ConnectionPtr& connection, const std::string& dbName,
                                        const std::string& dbUser, const std::string& fromHLinkTable,
                                        const std::string& toHLinkTable, const std::string& hLinkMiddleTable,
                                        const MetaClassPtr& roleAClass, const MetaClassPtr& roleBClass,
                                        const PropertyList& properties)
{
    // Both role classes are required; a null one fails before any statement is built.
    static const char* const kFunction = "CUpgradeDatabase2024::UpgradeHLink";
    const uint32_t roleAClassId = RequiredClass(roleAClass, kFunction).GetClassId();
    const uint32_t roleBClassId = RequiredClass(roleBClass, kFunction).GetClassId();
    // Only the history links between these two role classes: the links of
    // another pair are copied by the call for that pair.
    CopyHistoryThroughMiddleTable(
        connection,
        " ( SELECT * FROM " + GetQualifiedTableName(dbName, dbUser, fromHLinkTable) +
            " WHERE ROLEA_CLASS_ID = " + ClassIdSql(roleAClassId) +
            " AND ROLEB_CLASS_ID = " + ClassIdSql(roleBClassId) + " ) " + " f",
        toHLinkTable, hLinkMiddleTable,
        "object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,"
        "snapshot_object_id,snapshot_internal_name",
        "m.object_id,m.internal_name,m.rolea_object_id,m.rolea_internal_name,m.roleb_object_id,m.roleb_internal_name,"
        "m.snapshot_object_id,'snapshot'",
        kHistoryJoin, properties);
}

// Appends to classIds and keeps whatever it held before. Each distinct value of column is read as
// a 32-bit integer through the CLASS_ID alias and stored unsigned.
void CUpgradeDatabase2024::GetDistinctClassIDs(const ConnectionPtr& connection, const std::string& dbName,
                                               const std::string& dbUser, const std::string& fromTable,
                                               const std::string& column, std::vector<uint32_t>& classIds)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL("SELECT DISTINCT " + CSqlIdentifier::Check(column) + " AS CLASS_ID FROM " +
                     GetQualifiedTableName(dbName, dbUser, fromTable));
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    for (; !rs.IsEof(); rs.MoveNext()) classIds.push_back(static_cast<uint32_t>(rs.GetInt32Field("CLASS_ID")));
}
