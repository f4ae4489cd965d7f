#pragma once
// Statement pieces that every migration SQL layer builds the same way,
// whatever its database: statements run in turn, counts and catalogue
// questions, text literals, values that a mapping file places unquoted, and
// the property type tests.
//
//   CMigrationSql::ExecuteInTurn(connection, {"CREATE TABLE ...", "CREATE INDEX ..."});
//   int64_t rows = CMigrationSql::QueryCount(connection, "old24.T_PART");
//
// A refused statement throws the platform's CKELException with the driver's
// text; a value that may not stand unquoted writes an "errormsg" record under
// the caller's operation, file and line, and throws CKELException 0xA4C00001.
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

class CDBConnection;

class CMigrationSql {
public:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;

    // Runs the statements in turn through one statement object.
    static void ExecuteInTurn(const ConnectionPtr& connection, const std::vector<std::string>& statements);
    // Runs a query with the one name bound to its "?"; true when it gives at
    // least one row.
    static bool QueryHasRows(const ConnectionPtr& connection, const std::string& sql, const std::string& label,
                             const std::string& name);
    // Column 0 of the first row as a 64-bit integer.
    static int64_t QueryFirstInt64(const ConnectionPtr& connection, const std::string& sql);
    // "SELECT count(*) from " + table; the table may be qualified
    // (CSqlIdentifier::CheckQualified).
    static int64_t QueryCount(const ConnectionPtr& connection, const std::string& table);

    // A text literal: prefix ("N'" or "'") + the text with every quote doubled + "'".
    static std::string TextLiteral(const char* prefix, const std::string& text);
    // A decimal number as SQL reads it: an optional sign, digits with at most
    // one point, an optional exponent.
    static bool IsNumber(const std::string& value);
    // A mapping-file value that goes into a statement as it stands: a number
    // or NULL (any letter case); anything else is refused under `function`.
    static const std::string& UnquotedValue(const char* function, const std::string& value,
                                            const std::source_location& where = std::source_location::current());
    // The text brought to the width of a lookup key part (12 characters) with
    // leading "0"s; a longer text is refused under `function`, since no stored
    // key could match it.
    static std::string LookupKeyPart(const char* function, const std::string& text,
                                     const std::source_location& where = std::source_location::current());

    // Property type tests: a fixed list of built-in type names first, then the
    // installation's configured types (the connection's CPropertyTypeConfig)
    // by the built-in type they are based on.
    static bool IsBoolProperty(const ConnectionPtr& connection, const std::string& typeName);
    static bool IsNumericProperty(const ConnectionPtr& connection, const std::string& typeName);
    static bool IsStringProperty(const ConnectionPtr& connection, const std::string& typeName);
};
