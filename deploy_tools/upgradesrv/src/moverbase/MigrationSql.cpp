/*
 * Implements the shared statement helpers: running statements and one-row queries through one
 * database wrapper each, building literals, checking unquoted mapping values and lookup key parts,
 * and the property type tests. Failed checks go through FailLogged with the caller's function and
 * source location.
 */
#include "MigrationSql.h"

#include "LoggedFailure.h"

#include "kel/database.h"
#include "kel/exception.h"
#include "kel/sqlidentifier.h"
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

// Fixed names match exactly and are tried first. Otherwise, a missing configuration or an unknown
// type gives false. A configured type's base type is compared ignoring letter case.
bool IsPropertyOf(const CMigrationSql::ConnectionPtr& connection, const std::string& typeName,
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

// Stored lookup values and lookup class ids are padded to this width in the key.
constexpr size_t kLookupKeyWidth = 12;

}  // namespace

void CMigrationSql::ExecuteInTurn(const ConnectionPtr& connection, const std::vector<std::string>& statements)
{
    CDatabaseWrapper db(connection);
    // An exception from one statement leaves the later ones unrun.
    for (const std::string& sql : statements) {
        db.InitializeSQL(sql);
        db.ExecuteSQL();
    }
}

bool CMigrationSql::QueryHasRows(const ConnectionPtr& connection, const std::string& sql, const std::string& label,
                                 const std::string& name)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL(sql);
    // The name is bound to the single "?" rather than spliced into the SQL text.
    db.AddParameter(label, name);
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    return rs.GetRecordCount() > 0;
}

int64_t CMigrationSql::QueryFirstInt64(const ConnectionPtr& connection, const std::string& sql)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL(sql);
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    // Nothing checks for an empty result; count(*) always yields one row, which QueryCount relies
    // on.
    return rs.GetInt64FieldByIndex(0);
}

int64_t CMigrationSql::QueryCount(const ConnectionPtr& connection, const std::string& table)
{
    return QueryFirstInt64(connection, "SELECT count(*) from " + CSqlIdentifier::CheckQualified(table));
}

std::string CMigrationSql::TextLiteral(const char* prefix, const std::string& text)
{
    // Example: prefix "N'" and text O'Brien give N'O''Brien'. The prefix carries the opening
    // quote, so only the closing one is appended.
    std::string literal = prefix;
    for (char c : text) {
        literal += c;
        if (c == '\'') literal += '\'';
    }
    return literal + "'";
}

// Traced cases: "-12.5e3" passes; "", "+" and "." have no digit; "1e" has an empty exponent;
// "1.2.3" stops at the second point with characters left. Surrounding spaces also fail.
bool CMigrationSql::IsNumber(const std::string& v)
{
    size_t i = 0;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < v.size(); ++i) {
        if (v[i] >= '0' && v[i] <= '9') {
            ++digits;
        } else if (v[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
        const size_t start = i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
        if (i == start) return false;
    }
    return i == v.size();
}

const std::string& CMigrationSql::UnquotedValue(const char* function, const std::string& value,
                                                const std::source_location& where)
{
    // The value is returned by reference, so the caller's argument must outlive any use of the
    // result.
    if (!IsNumber(value) && CStringHelper::StringCompare(value, "NULL", false) != 0)
        FailLogged(function, "invalid SQL number: [" + value + "]", KELCode::GeneralFailure, where);
    return value;
}

std::string CMigrationSql::LookupKeyPart(const char* function, const std::string& text,
                                         const std::source_location& where)
{
    // The length check precedes the unsigned subtraction, which would otherwise wrap. Example:
    // "A7" gives "0000000000A7", and the empty text gives twelve zeros.
    if (text.size() > kLookupKeyWidth)
        FailLogged(function,
                   "lookup value longer than " + std::to_string(kLookupKeyWidth) + " characters:[" + text + "]",
                   KELCode::GeneralFailure, where);
    return std::string(kLookupKeyWidth - text.size(), '0') + text;
}

bool CMigrationSql::IsBoolProperty(const ConnectionPtr& connection, const std::string& typeName)
{
    return IsPropertyOf(connection, typeName, kBoolTypes);
}

bool CMigrationSql::IsNumericProperty(const ConnectionPtr& connection, const std::string& typeName)
{
    return IsPropertyOf(connection, typeName, kNumericTypes);
}

bool CMigrationSql::IsStringProperty(const ConnectionPtr& connection, const std::string& typeName)
{
    return IsPropertyOf(connection, typeName, kStringTypes);
}
