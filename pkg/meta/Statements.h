#pragma once
// How the element store picks its SQL: every statement is a table from the
// database type to its text, and an operation takes the text under
// CurrentDatabaseType at the moment it runs. Lists of names reach SQL Server and
// PostgreSQL as name-list documents (XML text bound as one value).
#include "pkg/errors/Error.h"
#include "pkg/meta/model/Keys.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace meta {

inline constexpr const char* kPostgreSQL = "POSTGRESQL";
inline constexpr const char* kSQLServer = "SQLSERVER";
inline constexpr const char* kOracle = "ORACLE";
inline constexpr const char* kDM = "DM";

// Set by the callers, before their first operation, to the configuration
// database's type in upper case; read without locking, so not changed while
// operations run.
extern DatabaseType CurrentDatabaseType;

using StatementTable = std::map<std::string, std::string, std::less<>>;

// The table's text under CurrentDatabaseType; an error when it has none.
errorhandler::Result<std::string> StatementFor(const StatementTable& table);
// The error of an operation asked to run on a database type it has no way for.
errorhandler::Error UnsupportedDatabase();

// The names as name-list documents: "<ROOT>", "<I><O>" + name + "</O></I>" per
// name in order, "</ROOT>". A document is closed before an item that would
// bring its content (between the ROOT tags) to 16,371 bytes or more, so each
// stays under 16,384 bytes unless one name alone is longer. Markup characters
// of a name are escaped. No names, no document.
std::vector<std::string> generateXMLCondition(const std::vector<std::string>& names);

}  // namespace meta
