/*
 * Builds and runs the SQL that the database dialects share in the code-data step. This covers
 * conversion expressions for mapped properties, middle tables that pair each 2024 row key with a
 * new sequence id, inserts that join a 2024 table to its middle table, request link copies, code
 * table creation and column type lookup. Each dialect passes a DialectForm holding its spellings,
 * plus its own source location, so that failure records point at the dialect. Middle tables must
 * exist before InsertThroughMiddleTable or InsertLink run, because both join on their
 * source_object_id. The only state kept between calls is the field type cache.
 */
#include "UpgradeCodeDatabase2024.h"

#include "LoggedFailure.h"
#include "MigrationSql.h"

#include "kel/database.h"
#include "kel/exception.h"
#include "kel/json.h"
#include "kel/meta.h"
#include "kel/os.h"
#include "kel/sqlidentifier.h"
#include "kel/string.h"

#include <limits>

namespace {

// The error code passed to the failure record when a property item names a conversion method that
// BuildFromTableSQL does not handle.
constexpr int32_t kUnsupportedConversionMethod = static_cast<int32_t>(0xA4C00002);

// Name equality as CStringHelper::StringCompare judges it with its flag set to false, where a
// result of 0 means equal. Every method, class and link name comparison here goes through it.
bool SameName(const std::string& a, const char* b)
{
    return CStringHelper::StringCompare(a, b, false) == 0;
}

// The classes whose 2024 tables are keyed by OBJ_ID and carry class_id.
bool IsRequestClass(const std::string& className)
{
    // Only these four class names take the request key and the class_id column in
    // BuildMiddleTable; every other class is keyed by db_id or db_shareid.
    for (const char* name : {"code_request", "code_request_item", "code_change_request", "code_change_request_item"})
        if (SameName(className, name)) return true;
    return false;
}

// Wraps text in single quotes through CMigrationSql::TextLiteral. This is the form used for class
// names, link names and quoted mapping values.
std::string Literal(const std::string& text)
{
    return CMigrationSql::TextLiteral("'", text);
}

// The failure record of a dialect's operation, at the dialect's line that
// handed over to the shared body.
[[noreturn]] void FailAt(const std::source_location& where, const char* function, const std::string& text,
                         int32_t code)
{
    // FailLogged does not return, so callers may end on FailAt without a return statement, as
    // BuildFromTableSQL does.
    FailLogged(where.file_name(), static_cast<int>(where.line()), function, text, code);
}

// Puts the separator only between parts, so an empty list gives "" and {"a","b"} with "," gives
// "a,b".
std::string Join(const std::vector<std::string>& parts, const char* separator)
{
    // Filled in order below, so the output keeps the order of the parts.
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += separator;
        joined += parts[i];
    }
    return joined;
}

}  // namespace

bool CUpgradeCodeDatabase2024::IsStringProperty(const ConnectionPtr& connection, const std::string& typeName)
{
    return CMigrationSql::IsStringProperty(connection, typeName);
}

int64_t CUpgradeCodeDatabase2024::QueryCount(const ConnectionPtr& connection, const std::string& table)
{
    return CMigrationSql::QueryCount(connection, table);
}

std::string CUpgradeCodeDatabase2024::BuildFromTableSQL(const ConnectionPtr& connection, const std::string& alias,
                                                        const std::shared_ptr<CJsonObject>& property,
                                                        const DialectForm& form, const std::source_location& where)
{
    // A null item fails before anything is read, so no partial expression is returned.
    if (!property) FailAt(where, form.function, "no property item", KELCode::GeneralFailure);
    const CJsonObject& item = *property;
    const std::string method = item.GetStringValue("conversion_method");
    const std::string toType = item.GetStringValue("to_property_type");
    // from_property_type is optional; when it is empty, the 2024 column is treated as text below.
    const std::string fromType = item.GetPropertyStringValue("from_property_type").second;
    auto is = [&](const char* name) { return SameName(method, name); };
    // The 2024 column: its field where the caller found one (a request
    // property's column may differ from its name), else the mapped name.
    auto column = [&]() {
        std::string field = item.GetPropertyStringValue("from_field").second;
        if (field.empty()) field = item.GetStringValue("from_property");
        return CSqlIdentifier::Check(alias) + "." + CSqlIdentifier::Check(field);
    };
    // textual concerns the new column's type: it decides how mapped results are written and
    // whether an ELSE clause yields '' or NULL.
    const bool textual = IsStringProperty(connection, toType);
    // A value written into the new column: quoted for a text column; a number
    // or NULL as it stands for any other, since a text literal there is
    // refused (PostgreSQL) or converted per row.
    auto result = [&](const std::string& v) {
        return textual ? Literal(v) : CMigrationSql::UnquotedValue(form.function, v, where);
    };
    // A value the 2024 column is compared with: a number or NULL stands bare
    // only where the column is known to hold no text, since a text column
    // compared with a number is refused (PostgreSQL) or converted per row
    // (and fails on the first value that is no number); a quoted number
    // compares right with a numeric column everywhere.
    const bool textColumn = fromType.empty() || IsStringProperty(connection, fromType);
    auto compared = [&](const std::string& v, bool quote) {
        // A value stands bare only when it is a number or NULL and no quoting was asked for;
        // anything else becomes a literal.
        const bool bare = CMigrationSql::IsNumber(v) || CStringHelper::StringCompare(v, "NULL", false) == 0;
        return bare && !quote ? v : Literal(v);
    };

    // The value is copied unchanged when the target is text or the source has the same type.
    // Otherwise the dialect wraps it; for example, Oracle with int32 gives TO_NUMBER(f.col).
    if (is("none") || is("converted_value")) {
        const std::string c = column();
        if (textual || (!fromType.empty() && CStringHelper::StringCompare(fromType, toType, false) == 0)) return c;
        return GenerateConvertValueSQL(toType, c);
    }
    if (is("lookup")) {
        const std::string c = column();
        // Each lookup entry adds one WHEN arm, in file order. With no entries, only the NULL arm
        // and the ELSE arm remain.
        const auto entries = GetJsonObjectList(item, "lookup_map");
        // With a class id, the column is compared to one text literal built from the class id part
        // followed by the from_value part, both made by CMigrationSql::LookupKeyPart.
        const auto [hasClassId, classId] = item.GetPropertyInt32Value("lookup_class_id");
        std::string sql = form.caseOpening;
        for (const auto& entry : entries) {
            const std::string from = entry->GetStringValue("from_value");
            const std::string to = entry->GetStringValue("to_value");
            if (hasClassId) {
                const std::string key = CMigrationSql::LookupKeyPart(form.function, std::to_string(classId), where) +
                                        CMigrationSql::LookupKeyPart(form.function, from, where);
                sql += " WHEN " + c + "=" + Literal(key) + " THEN " + result(to);
            } else {
                // Without a class id, the comparison is quoted if either the target or the source
                // is text.
                sql += " WHEN " + c + "=" + compared(from, textual || textColumn) + " THEN " + result(to);
            }
        }
        // An empty text is no value of a numeric column.
        return sql + " WHEN " + c + " is NULL THEN NULL" + (textual ? " ELSE ''" : " ELSE NULL") + " END";
    }
    // Unlike lookup, a value missing from the map yields NULL even for a text target.
    if (is("map")) {
        const std::string c = column();
        std::string sql = form.caseOpening;
        for (const auto& entry : GetJsonObjectList(item, "value_map")) {
            std::string from = entry->GetStringValue("from_value");
            // Boolean markers become the stored numbers before comparison. "$true" compares as -1
            // and "$false" as 0, bare unless the source column is text.
            if (CStringHelper::StringCompare(from, "$true", false) == 0) from = "-1";
            else if (CStringHelper::StringCompare(from, "$false", false) == 0) from = "0";
            sql += " WHEN " + c + "=" + compared(from, textColumn) + " THEN " + result(entry->GetStringValue("to_value"));
        }
        return sql + " WHEN " + c + " is NULL THEN NULL ELSE NULL END";
    }
    // No column is read: every row gets the same value, quoted or bare according to the target
    // type.
    if (is("fixed_value")) return result(item.GetStringValue("fixed_value"));

    // Every method other than the five handled above ends the whole operation here.
    FailAt(where, form.function, "Can not supoort conversion method.conversion_method:" + method,
           kUnsupportedConversionMethod);
}

std::string CUpgradeCodeDatabase2024::NextValue(const std::string& name, const DialectForm& form)
{
    // The sequence name is checked as an identifier. For example, for "code_material" Oracle gives
    // seq_id_code_material.nextval.
    return form.nextBefore + CSqlIdentifier::Check("seq_id_" + name) + form.nextAfter;
}

void CUpgradeCodeDatabase2024::BuildMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                const std::string& dbUser, const std::string& fromTable,
                                                const std::string& toClass, const std::string& middleTable,
                                                bool objectKeys, const DialectForm& form)
{
    // db_id is the key unless objectKeys is set and the class is enum_code_segment or a request
    // class.
    std::string key = "db_id";
    std::string classColumn;
    bool indexOnObjectId = false;
    if (objectKeys && SameName(toClass, "enum_code_segment")) {
        key = "db_shareid";
        // Only for enum_code_segment does the form decide whether the index is on object_id rather
        // than source_object_id.
        indexOnObjectId = form.enumIndexOnObjectId;
    } else if (objectKeys && IsRequestClass(toClass)) {
        key = form.requestKey;
        // Request middle tables keep the 2024 class_id as source_class_id; the trailing comma
        // joins it to the next item of the select list.
        classColumn = "class_id AS source_class_id,";
    }
    const std::string source = GetQualifiedTableName(dbName, dbUser, fromTable);
    // The middle-table name is checked before any statement is built; both statements then write
    // it as passed.
    CSqlIdentifier::Check(middleTable);
    // For Oracle and code_request this gives "OBJ_ID AS source_object_id, class_id AS
    // source_class_id,'code_request' as internal_name, seq_id_code_request.nextval as object_id".
    const std::string selectList = key + " AS source_object_id" + form.keySeparator + classColumn +
                                   CMigrationSql::TextLiteral(form.textPrefix, toClass) + " as internal_name, " +
                                   NextValue(toClass, form) + " as object_id";
    const std::string create = form.createTableAs
                                   ? "CREATE TABLE " + middleTable + " as SELECT " + selectList + " FROM " + source
                                   : "SELECT " + selectList + " INTO " + middleTable + " FROM " + source;
    // The index serves the joins on source_object_id made by the insert and link statements.
    const std::string index = "CREATE INDEX " + CSqlIdentifier::Check("IDX_" + middleTable) + " ON " + middleTable +
                              "(" + (indexOnObjectId ? "object_id" : "source_object_id") + ")" + form.indexSuffix;
    // The create must come before the index, which names the new table.
    CMigrationSql::ExecuteInTurn(connection, {create, index});
}

void CUpgradeCodeDatabase2024::InsertThroughMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                        const std::string& dbUser, const std::string& fromTable,
                                                        const std::string& toTable, const std::string& middleTable,
                                                        const std::string& join, const std::string& condition,
                                                        const PropertyList& properties, const DialectForm& form,
                                                        const std::source_location& where)
{
    // The 2024 table is aliased f, the alias that each property expression is built on.
    const std::string source = GetQualifiedTableName(dbName, dbUser, fromTable);
    std::string columns = "object_id,internal_name";
    std::string selectList = "m.object_id,m.internal_name";
    // Column names and select expressions are appended in the same order, so the n-th to_field
    // receives the n-th converted value. A null item fails before any statement runs.
    for (const auto& property : properties) {
        if (!property) FailAt(where, form.function, "no property item", KELCode::GeneralFailure);
        columns += "," + CSqlIdentifier::Check(property->GetStringValue("to_field"));
        selectList += "," + BuildFromTableSQL(connection, "f", property, form, where);
    }
    // condition is appended directly after the join, so it must begin with its own keyword, such
    // as " WHERE", or be empty.
    CMigrationSql::ExecuteInTurn(connection, {"INSERT INTO " + CSqlIdentifier::Check(toTable) + "(" + columns +
                                              ") SELECT " + selectList + " FROM " + source + " f INNER JOIN " +
                                              CSqlIdentifier::Check(middleTable) + " m ON " + join + condition});
}

void CUpgradeCodeDatabase2024::InsertLink(const ConnectionPtr& connection, const std::string& dbName,
                                          const std::string& dbUser, const std::string& roleAClass,
                                          const std::string& roleAMiddleTable, const std::string& roleBClass,
                                          const std::string& roleBMiddleTable, const std::string& link,
                                          const DialectForm& form, const char* idEnd, const char* roleBEnd)
{
    // Any link name other than code_request_to_item reads the change-request link table.
    const char* oldLink = SameName(link, "code_request_to_item") ? "t_mdmrequestlink" : "t_mdmchangerequestlink";
    const std::string source = GetQualifiedTableName(dbName, dbUser, oldLink);
    // A link row is inserted only when both its 2024 role ids have rows in their middle tables;
    // those rows supply the new role object ids. Name, description and audit columns are copied
    // from the 2024 link.
    CMigrationSql::ExecuteInTurn(
        connection,
        {"INSERT INTO " + CSqlIdentifier::Check("t_" + link) +
         "(OBJECT_ID,INTERNAL_NAME,ROLEA_OBJECT_ID,ROLEA_INTERNAL_NAME,ROLEB_OBJECT_ID,ROLEB_INTERNAL_NAME,NAME,"
         "DESCRIPTION,CREATOR,CREATION_DATETIME,LASTMODIFIER,LASTMODIFY_DATETIME)select " +
         NextValue(link, form) + idEnd + Literal(link) + " as internal_name, a.object_id as rolea_object_id," +
         Literal(roleAClass) + " as rolea_internal_name,b.object_id as roleb_object_id, " + Literal(roleBClass) +
         " as roleb_internal_name" + roleBEnd +
         "c.name,c.description,c.creator,c.creationdate,c.lastmodifier,c.lastmodifydate from " +
         CSqlIdentifier::Check(roleAMiddleTable) + " a inner join " + source +
         " c on a.source_object_id = c.rolea_id inner join " + CSqlIdentifier::Check(roleBMiddleTable) +
         " b on b.source_object_id = c.roleb_id "});
}

std::vector<std::string> CUpgradeCodeDatabase2024::CodeTableColumns(std::vector<std::string>& propertyNames,
                                                                    const FieldDict& fields, const char* prefix)
{
    std::vector<std::string> columns;
    // Names are taken by reference and lower-cased in place, so the caller's list is changed even
    // for names that produce no column.
    for (std::string& name : propertyNames) {
        CStringHelper::ToLower(name);
        const auto it = fields.find(name);
        // Names that are missing from the dictionary, or map to a null property, are skipped
        // without failing.
        if (it == fields.end() || !it->second) continue;
        // The column type comes from the dialect's GetFieldType, which may read the map file on
        // first use.
        columns.push_back(prefix + CSqlIdentifier::Check(name) + " " + GetFieldType(it->second->GetType()));
    }
    return columns;
}

void CUpgradeCodeDatabase2024::RunCreateCodeTable(const ConnectionPtr& connection, const std::string& className,
                                                  std::vector<std::string>& propertyNames, const FieldDict& fields,
                                                  const char* end)
{
    const std::string table = CSqlIdentifier::Check("t_" + className);
    const std::vector<std::string> columns = CodeTableColumns(propertyNames, fields, "");
    // An empty column list still issues the statement, with an empty column list in it.
    CMigrationSql::ExecuteInTurn(connection, {"CREATE TABLE " + table + "(" + Join(columns, ",") + ")" + end});
}

std::vector<std::pair<std::string, bool>> CUpgradeCodeDatabase2024::DescribedColumns(
    const std::string& table, const std::vector<std::shared_ptr<CJsonObject>>& columns, const char* function,
    const std::source_location& where)
{
    // The table name is only checked here; the dialect writes it into its statement.
    CSqlIdentifier::Check(table);
    std::vector<std::pair<std::string, bool>> texts;
    for (const auto& column : columns) {
        // A null description fails before any text is returned.
        if (!column) FailAt(where, function, "no column", KELCode::GeneralFailure);
        std::string text = CSqlIdentifier::Check(column->GetPropertyStringValue("to_class_column").second) + " " +
                           column->GetPropertyStringValue("to_class_type").second;
        const std::string defaultValue = column->GetPropertyStringValue("to_class_default").second;
        // The default text is written as given, without quoting. The boolean records whether one
        // was written.
        if (!defaultValue.empty()) text += " DEFAULT " + defaultValue;
        texts.emplace_back(std::move(text), !defaultValue.empty());
    }
    return texts;
}

std::string CUpgradeCodeDatabase2024::ConvertByTable(const std::vector<Conversion>& table,
                                                     const std::string& propertyType, const std::string& expression)
{
    // The first row whose type matches exactly wins. A type with no row, such as a string type,
    // returns the expression unchanged.
    for (const Conversion& row : table)
        if (propertyType == row.propertyType) return row.before + expression + row.after;
    return expression;
}

std::string CUpgradeCodeDatabase2024::FieldTypeFromMap(const char* fileName, const std::string& propertyType,
                                                       const char* function, const std::source_location& where)
{
    // A cached type is returned without touching the file system.
    auto it = m_fieldTypes.find(propertyType);
    if (it != m_fieldTypes.end()) return it->second;
    std::string root;
    const CKELStatus rooted = CLocalPathConfig::GetRootPath(root);
    if (rooted.Failed()) FailAt(where, function, "CLocalPathConfig::GetRootPath", rooted.GetErrorCode());
    std::string path = root;
    // Path: root/cfg/database/property_type_map/fileName.
    for (const char* part : {"cfg", "database", "property_type_map", fileName})
        path = CFilePathHelper::AppendPath(path, part);
    // A missing file adds nothing to the cache, so each later miss builds the path again and ends
    // on the varchar(128) default.
    if (CFilePathHelper::FilePathExists(path)) {
        CJsonObject map;
        map.CreateFromFile(path);
        for (const auto& entry : GetJsonObjectList(map, "property_types")) {
            const std::string fieldType = entry->GetStringValue("field_type");
            uint32_t length = entry->GetUInt32Value("field_length");
            // A length of 0 counts as 128. A length equal to the uint32 maximum means no length is
            // written; for example, varchar with 50 gives "varchar(50)".
            if (length == 0) length = 128;
            // The first entry of a type wins, over later reads too.
            m_fieldTypes.emplace(entry->GetStringValue("meta_property_type"),
                                 length == std::numeric_limits<uint32_t>::max()
                                     ? fieldType
                                     : fieldType + "(" + std::to_string(length) + ")");
        }
    }
    it = m_fieldTypes.find(propertyType);
    // A type that is neither cached nor in the file gets varchar(128).
    return it != m_fieldTypes.end() ? it->second : "varchar(128)";
}
