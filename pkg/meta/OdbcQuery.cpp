/*
 * Reads element documents and element records out of meta_element through an rdb::Conner, taking
 * each statement piece from a per-database text table chosen by CurrentDatabaseType. The query
 * methods gather their pieces in a StatementTexts and check its error once, after every piece is
 * fetched. They bind values in the order their markers appear, run the statement, and turn the
 * rows into elements or records. Name lists travel either as bound XML documents (POSTGRESQL,
 * SQLSERVER) or through the table meta_element_query (ORACLE, DM), which fillTempTableData fills
 * just before the statement that reads it. Every failure passes through fail, which logs it and
 * returns it.
 */
#include "pkg/meta/OdbcQuery.h"

#include "pkg/meta/Errors.h"
#include "pkg/meta/QuerySupport.h"
#include "pkg/meta/Statements.h"
#include "pkg/rdb/Odbc.h"

namespace meta {

namespace {

// Only the kind condition opens the where clause, so later conditions can all start with " and".
// POSTGRESQL casts meta to text so that the document scans as a string.
const StatementTable kElementDocumentsOfKind = {
    {kPostgreSQL, "select meta::text from meta_element where meta_type=? "},
    {kSQLServer, "select meta from meta_element where meta_type=? "},
    {kOracle, "select meta from meta_element where meta_type=? "},
    {kDM, "select meta from meta_element where meta_type=? "},
};
// There is no where clause here, because IgnoreType leaves out the kind. meta_type leads the
// columns, so State, owner_type and meta sit one column further right than in the statement for
// one kind.
const StatementTable kRecordsOfAnyKind = {
    {kPostgreSQL,
     "select meta_type,State,owner_type,meta::text,creator,creation_datetime,lastmodifier,lastmodify_datetime from "
     "meta_element "},
    {kSQLServer,
     "select meta_type,State,owner_type,meta,creator,creation_datetime,lastmodifier,lastmodify_datetime from "
     "meta_element "},
    {kOracle,
     "select meta_type,State,owner_type,meta,creator,creation_datetime,lastmodifier,lastmodify_datetime from "
     "meta_element "},
    {kDM,
     "select meta_type,State,owner_type,meta,creator,creation_datetime,lastmodifier,lastmodify_datetime from "
     "meta_element "},
};
const StatementTable kNameCondition = {{kPostgreSQL, " and internal_name=?"},
                                       {kSQLServer, " and internal_name=?"},
                                       {kOracle, " and internal_name=?"},
                                       {kDM, " and internal_name=?"}};
// On POSTGRESQL and SQLSERVER each /ROOT/I element of an XML document gives one name, taken from
// its O child. POSTGRESQL binds the document at this marker; SQLSERVER reads the variable
// @xmlDocument, which its statement must already have set. ORACLE and DM read the names from the
// list table instead.
const StatementTable kNameListCondition = {
    {kPostgreSQL,
     " and internal_name in (SELECT internal_name FROM XMLTABLE('/ROOT/I' PASSING ? COLUMNS internal_name text PATH "
     "'O')) "},
    {kSQLServer,
     " and internal_name in (SELECT t.c.value('(./O)[1]', 'VARCHAR(256)') FROM @xmlDocument.nodes('/ROOT/I') as t(c) "
     ") "},
    {kOracle, " and internal_name in (select internal_name from meta_element_query) "},
    {kDM, " and internal_name in (select internal_name from meta_element_query)"},
};
// These tables have entries only for ORACLE and DM, the databases that pass a name list through
// meta_element_query.
const StatementTable kClearListTable = {{kOracle, "delete from meta_element_query"},
                                        {kDM, "delete from meta_element_query"}};
const StatementTable kFillListTable = {{kOracle, "insert into meta_element_query  values(?)"},
                                       {kDM, "insert into meta_element_query  values(?)"}};

// The name, state and owner conditions that the filter asks for, in this order.
std::string KeyConditions(StatementTexts& t, const QueryElementFilter& filter, const ElementKey& key, rdb::Args& args)
{
    std::string sql;
    // The name condition is appended before the state and owner conditions, and its value is
    // pushed before theirs, because args must follow the marker order of the final text.
    if (filter.ByInternalName) {
        sql += t.Get(kNameCondition);
        args.emplace_back(key.InternalName);
    }
    return sql + StateAndOwnerConditions(t, filter.ByState, key.State, filter.ByOwnerType, key.OwnerType, args);
}

}  // namespace

// A null logger is replaced by a no-op logger, so fail can always log without a check.
OdbcQuery::OdbcQuery(rdb::Conner& conner, logging::LoggerPtr logger)
    : m_conner(conner), m_logger(logger ? std::move(logger) : logging::NewNopLogger())
{
}

OdbcQuery NewOdbcQueryWithConner(rdb::Conner& conner, logging::LoggerPtr logger)
{
    return OdbcQuery(conner, std::move(logger));
}

Error OdbcQuery::fail(const char* message, Error err)
{
    m_logger->ErrErr(message, err);
    return err;
}

Result<ElementList> OdbcQuery::QueryElement(const ElementKey& key, const QueryElementFilter& filter)
{
    // The kind is checked by building an empty element of it: an unknown kind fails before any
    // statement text is fetched or run.
    if (!NewElement(key.Type)) return fail("ele.Unmarshal error", UnknownKind(key.Type));
    StatementTexts t;
    std::string sql = t.Get(kElementDocumentsOfKind);
    // The kind is bound first because its marker comes first in kElementDocumentsOfKind.
    rdb::Args args{key.Type};
    sql += KeyConditions(t, filter, key, args);
    // This single check covers every Get above; a piece missing for the current database leaves
    // t.err set.
    if (t.err) return fail("odbc.conner.QueryContext error", t.err);
    auto rows = m_conner.QueryContext(sql, args);
    if (rows.err) return fail("odbc.conner.QueryContext error", rows.err);
    ElementList out;
    for (const auto& row : rows.value.MutableRows()) {
        // The document is the only selected column, so column 0 is always used.
        auto doc = TextCell(row.at(0), "meta");
        if (doc.err) return fail("Scan error", doc.err);
        auto e = NewElement(key.Type);
        // Each row gets its own element. One document that fails to parse ends the call, and the
        // elements already read are dropped.
        if (JsonError err = e->Unmarshal(doc.value)) return fail("ele.Unmarshal error", FromJson(err));
        out.push_back(std::move(e));
    }
    // No rows gives ErrNotFound, whereas the record queries answer ErrResEmpty.
    if (out.empty()) return ErrNotFound();
    return out;
}

Result<RecordList> OdbcQuery::QueryElementRecord(const ElementKey& key, const QueryElementFilter& filter)
{
    // With IgnoreType the key's kind is neither checked nor bound, since every row brings its own
    // kind.
    if (!filter.IgnoreType && !NewElementRecord(key.Type, 0)) return fail("ele.Unmarshal error", UnknownKind(key.Type));
    StatementTexts t;
    std::string sql = t.Get(filter.IgnoreType ? kRecordsOfAnyKind : kRecordsOfKind);
    rdb::Args args;
    if (!filter.IgnoreType) args.emplace_back(key.Type);
    std::string conditions = KeyConditions(t, filter, key, args);
    // Without the kind the first condition opens the where clause.
    if (filter.IgnoreType && conditions.rfind(" and", 0) == 0) conditions.replace(0, 4, " where");
    sql += conditions;
    if (t.err) return fail("odbc.conner.QueryContext error", t.err);

    auto rows = m_conner.QueryContext(sql, args);
    if (rows.err) return fail("odbc.conner.QueryContext error", rows.err);
    // Trace with IgnoreType: first is 1, so State, owner_type and meta are columns 1, 2 and 3, and
    // creator through lastmodify_datetime are 4 to 7. Without it they are 0, 1, 2 and then 3 to 6.
    const size_t first = filter.IgnoreType ? 1 : 0;  // meta_type leads when the kind comes from the row
    RecordList records;
    for (const auto& row : rows.value.MutableRows()) {
        std::string kind = key.Type;
        if (filter.IgnoreType) {
            auto type = TextCell(row.at(0), "meta_type");
            if (type.err) return fail("Scan error", type.err);
            kind = type.value;
        }
        RowRecord r = RecordOfRow(kind, row, first, first + 1, first + 2);
        if (r.err) return fail(r.message, r.err);
        if (Error err = ReadAuditColumns(row, first + 3, first + 4, first + 5, first + 6, r.record->PersistenceColumns()))
            return fail("Scan error", err);
        records.push_back(std::move(r.record));
    }
    // Rows read with IgnoreType carry their own kind into RecordOfRow. An empty result is an
    // error, not an empty list.
    if (records.empty()) return ErrResEmpty();
    // Example: one name stored with owner types 0 and 1 and the same state gives two rows, and
    // only the record of owner type 1 is kept.
    if (filter.ByInternalName && filter.ByState && !filter.ByOwnerType && records.size() > 1)
        return KeepGreatestOwnerType(records);
    return records;
}

Result<RecordList> OdbcQuery::QueryElementRecords(const ElementKeys& keys, const QueryElementFilter& filter)
{
    // Unlike QueryElementRecord, IgnoreType is not consulted here: the kind is always checked and
    // always bound.
    if (!NewElementRecord(keys.Type, 0)) return fail("ele.Unmarshal error", UnknownKind(keys.Type));
    const std::string& db = CurrentDatabaseType;
    const bool listTable = db == kOracle || db == kDM;
    // Any database outside the four known ones fails before the list table is touched.
    if (!listTable && db != kSQLServer && db != kPostgreSQL) return fail("odbc.conner.QueryContext error", UnsupportedDatabase());

    // One statement per name-list document; the list table carries the whole list
    // at once, as does a query that does not restrict the names.
    std::vector<std::string> documents;
    if (listTable) {
        // The list table receives all of the names even when ByInternalName is false. The name
        // condition is appended only under ByInternalName, so without it the table's content is
        // not read.
        if (Error err = fillTempTableData(keys.InternalNames)) return fail("odbc.fillTempTableData error", err);
        // An empty entry makes the loop run once; on ORACLE and DM no document is bound, so its
        // content does not matter.
        documents.emplace_back();
    } else if (filter.ByInternalName) {
        documents = generateXMLCondition(keys.InternalNames);
    } else {
        // SQLSERVER binds a document on every run, so a query without a name filter still runs
        // once with a document that holds no names.
        documents.emplace_back("<ROOT></ROOT>");
    }

    RecordList records;
    for (const auto& document : documents) {
        StatementTexts t;
        std::string sql = t.Get(listTable ? kRecordsOfKind : RecordsOfKindForNameList());
        rdb::Args args;
        // The SQLSERVER statement takes the document ahead of the kind, so it is bound first.
        if (db == kSQLServer) args.emplace_back(document);
        args.emplace_back(keys.Type);
        if (filter.ByInternalName) {
            sql += t.Get(kNameListCondition);
            // POSTGRESQL binds the document at the XMLTABLE marker, after the kind; SQLSERVER
            // already bound it above.
            if (db == kPostgreSQL) args.emplace_back(document);
        }
        sql += StateAndOwnerConditions(t, filter.ByState, keys.State, filter.ByOwnerType, keys.OwnerType, args);
        if (t.err) return fail("odbc.conner.QueryContext error", t.err);
        auto rows = m_conner.QueryContext(sql, args);
        if (rows.err) return fail("odbc.conner.QueryContext error", rows.err);
        for (const auto& row : rows.value.MutableRows()) {
            // Only State, owner_type and meta are read, so the audit columns of these records stay
            // unset.
            RowRecord r = RecordOfRow(keys.Type, row, 0, 1, 2);
            if (r.err) return fail(r.message, r.err);
            records.push_back(std::move(r.record));
        }
        // Every document is read: the names of a later one may be stored when
        // those of an earlier one are not.
    }
    if (records.empty()) return ErrResEmpty();
    return records;
}

Error OdbcQuery::fillTempTableData(const std::vector<std::string>& names)
{
    // The table is emptied first, so the list holds only these names. An empty names vector leaves
    // the table empty, and a name list condition then matches no row.
    auto clear = StatementFor(kClearListTable);
    if (clear.err) return fail("clear meta_element_query failed err", clear.err);
    if (auto r = m_conner.ExecContext(clear.value); r.err) return fail("clear meta_element_query failed err", r.err);
    auto fill = StatementFor(kFillListTable);
    if (fill.err) return fail("store element err ", fill.err);
    // Each name is its own insert, and a duplicate name is inserted twice. A failure partway
    // leaves the table holding the names inserted before it.
    for (const auto& name : names) {
        if (auto r = m_conner.ExecContext(fill.value, {name}); r.err) return fail("store element err ", r.err);
    }
    return {};
}

}  // namespace meta
