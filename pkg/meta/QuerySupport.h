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
// kRecordsOfKind, but on SQLSERVER the name-list document first.
const StatementTable& RecordsOfKindForNameList();
extern const StatementTable kStateCondition;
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

// The state and owner conditions that are asked for, in this order; their
// values are appended to args.
std::string StateAndOwnerConditions(StatementTexts& t, bool byState, const std::string& state, bool byOwnerType,
                                    int64_t ownerType, rdb::Args& args);

// A new record of the kind decoded from a row's meta column, with State and
// owner_type from theirs (the other columns keep their new values). On failure
// the error and the message to log it with.
struct RowRecord {
    std::shared_ptr<ElementRecorder> record;
    Error err;
    const char* message = nullptr;
};
RowRecord RecordOfRow(const std::string& kind, const std::vector<rdb::Rows::Cell>& row, size_t stateColumn,
                      size_t ownerColumn, size_t metaColumn);

// Creator, creation date, last modifier and last modification date from the
// row's columns at the four indexes: NULL texts read as empty, a NULL creation
// date as now, a NULL modification date as the zero date-time.
Error ReadAuditColumns(const std::vector<rdb::Rows::Cell>& row, size_t creator, size_t created, size_t modifier,
                       size_t modified, PersistenceBase& p);

// Of several records of one internal name the one of the greatest owner type
// stays (the first of equal ones), in the order the names first came.
RecordList KeepGreatestOwnerType(const RecordList& records);

}  // namespace meta
