#pragma once
// The SQL of the workflow metadata store: one table per statement, from the
// database type ("POSTGRESQL", "SQLSERVER", "ORACLE", "DM") to its text, built
// once; an operation takes the text under CurrentDatabaseType when it runs.
// Statements take "?" markers bound in order.
#include "pkg/errors/Error.h"
#include "pkg/meta/Statements.h"

#include <string>

namespace wfmeta {

using meta::DatabaseType;
using meta::StatementTable;

// Set by the caller, before the first operation, to the configuration
// database's type in upper case; read without locking, so not changed while
// operations run.
extern DatabaseType CurrentDatabaseType;

// The table's text under CurrentDatabaseType; an error when it has none.
errorhandler::Result<std::string> StatementFor(const StatementTable& table);
bool IsOracle();

namespace sql {

// One-row statements.
extern const StatementTable kElementInsert;
extern const StatementTable kLinkInsert;
extern const StatementTable kElementUpdate;
extern const StatementTable kLinkUpdate;
extern const StatementTable kLinkUpdateWithoutRoleB;
extern const StatementTable kElementExists;
extern const StatementTable kLinkExists;
extern const StatementTable kElementsOfOwner;
extern const StatementTable kLinksOfOwner;
extern const StatementTable kElementDelete;
extern const StatementTable kLinkDelete;  // the link and the links on it
extern const StatementTable kLinksOfRoleAAndType;
extern const StatementTable kLinksOfRoleAByContentType;
extern const StatementTable kConstraintInsert;
extern const StatementTable kConstraintUpdate;
extern const StatementTable kConstraintDelete;
extern const StatementTable kConstraintsOfTemplate;
extern const StatementTable kElementRead;

// Pieces of the batch statements.
extern const StatementTable kBatchElementInsertHead;
extern const StatementTable kBatchLinkInsertHead;
extern const StatementTable kBatchElementInsertRow;
extern const StatementTable kBatchLinkInsertRow;
extern const StatementTable kBatchElementUpdateRow;
extern const StatementTable kBatchLinkUpdateRow;
extern const StatementTable kClearElementDeleteTable;
extern const StatementTable kFillElementDeleteTable;
extern const StatementTable kElementDeleteByTable;
extern const StatementTable kClearLinkDeleteTable;
extern const StatementTable kFillLinkDeleteTable;
extern const StatementTable kLinkDeleteByTable;

}  // namespace sql

}  // namespace wfmeta
