#pragma once
// Row reading shared by the units of OdbcQuery.
#include "pkg/errors/Error.h"
#include "pkg/meta/OdbcQuery.h"
#include "pkg/meta/Statements.h"
#include "pkg/rdb/Odbc.h"

#include <string>

namespace meta {

// The statements shared by the element queries and the relation queries.
extern const StatementTable kRecordsOfKind;
extern const StatementTable kStateCondition;
extern const StatementTable kOwnerCondition;
extern const StatementTable kMembersOfDomain;

// The statement texts of one operation under CurrentDatabaseType; the first
// table without an entry for it is kept as the error.
struct StatementTexts {
    Error err;
    std::string Get(const StatementTable& table);
};

Error FromJson(const JsonError& err);
Error UnknownKind(const std::string& metaType);

// A text cell that must not be NULL; the column names the error.
Result<std::string> TextCell(const rdb::Rows::Cell& cell, const char* column);
Result<int64_t> IntCell(const rdb::Rows::Cell& cell, const char* column);

// Creator, creation date, last modifier and last modification date from the
// row's columns at the four indexes: NULL texts read as empty, a NULL creation
// date as now, a NULL modification date as the zero date-time.
Error ReadAuditColumns(const std::vector<rdb::Rows::Cell>& row, size_t creator, size_t created, size_t modifier,
                       size_t modified, PersistenceBase& p);

// Of several records of one internal name the one of the greatest owner type
// stays (the first of equal ones), in the order the names first came.
RecordList KeepGreatestOwnerType(const RecordList& records);

}  // namespace meta
