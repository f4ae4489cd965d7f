/*
 * Holds the statement tables and row readers that the element queries share. An operation fetches
 * its texts through StatementTexts, which keeps only the first missing-entry error. It then
 * appends any State and owner_type filters, with their bound values in the same order. Each result
 * row becomes a record through RecordOfRow and ReadAuditColumns. KeepGreatestOwnerType then
 * reduces the records of one internal name to a single record, and the cell readers turn NULL or
 * unparsable text into errors that name the column.
 */
#include "pkg/meta/QuerySupport.h"

#include <charconv>
#include <unordered_map>

namespace meta {

namespace {

// The owner filter is the same text for all four database types; any other type has no entry, so
// StatementFor reports UnsupportedDatabase.
const StatementTable kOwnerCondition = {{kPostgreSQL, " and owner_type=?"},
                                        {kSQLServer, " and owner_type=?"},
                                        {kOracle, " and owner_type=?"},
                                        {kDM, " and owner_type=?"}};

}  // namespace

// Column indexes for readers of this statement: State 0, owner_type 1, meta 2, creator 3,
// creation_datetime 4, lastmodifier 5, lastmodify_datetime 6. PostgreSQL casts meta to text so
// that it reads as a text cell.
const StatementTable kRecordsOfKind = {
    {kPostgreSQL,
     "select State,owner_type,meta::text,creator,creation_datetime,lastmodifier,lastmodify_datetime from meta_element "
     "where meta_type =?"},
    {kSQLServer,
     "select State,owner_type,meta,creator,creation_datetime,lastmodifier,lastmodify_datetime from meta_element where "
     "meta_type =?"},
    {kOracle,
     "select State,owner_type,meta,creator,creation_datetime,lastmodifier,lastmodify_datetime from meta_element where "
     "meta_type =?"},
    {kDM,
     "select State,owner_type,meta,creator,creation_datetime,lastmodifier,lastmodify_datetime from meta_element where "
     "meta_type =?"},
};
const StatementTable& RecordsOfKindForNameList()
{
    // The table is built once, on the first call, from a copy of kRecordsOfKind; only the SQL
    // Server entry changes.
    static const StatementTable table = [] {
        StatementTable t = kRecordsOfKind;
        // Here the first placeholder is the name-list document and the second is meta_type, and
        // only State, owner_type and meta are selected, so this text has no audit columns to read.
        t[kSQLServer] =
            "DECLARE @xmlDocument XML  \n\tSET @xmlDocument = ?\n\tselect State,owner_type,meta from meta_element where "
            "meta_type=?";
        return t;
    }();
    return table;
}

const StatementTable kStateCondition = {
    {kPostgreSQL, " and State=?"}, {kSQLServer, " and State=?"}, {kOracle, " and State=?"}, {kDM, " and State=?"}};
// Lists the role-B type and name of every link whose role A matches; the values are bound as
// internal name first, then element type.
const std::string kMembers =
    "select roleb_element_type, roleb_internal_name from meta_element_link where rolea_internal_name=? AND "
    "rolea_element_type=?";
const StatementTable kMembersOfDomain = {
    {kPostgreSQL, kMembers}, {kSQLServer, kMembers}, {kOracle, kMembers}, {kDM, kMembers}};

// On a missing entry the error is stored only if none is stored yet, so err names the first
// failing table; the returned text must not be run until err has been checked.
std::string StatementTexts::Get(const StatementTable& table)
{
    auto r = StatementFor(table);
    if (r.err && !err) err = r.err;
    return r.value;
}

Error FromJson(const JsonError& err) { return Error::New(err.Text()); }

Error UnknownKind(const std::string& metaType)
{
    return Error::New("meta: \"" + metaType + "\" is not an element kind");
}

Result<std::string> TextCell(const rdb::Rows::Cell& cell, const char* column)
{
    // NULL is an error here rather than an empty text.
    if (!cell) return Error::New(std::string("sql: NULL in column ") + column);
    return *cell;
}

Result<int64_t> IntCell(const rdb::Rows::Cell& cell, const char* column)
{
    if (!cell) return Error::New(std::string("sql: NULL in column ") + column);
    int64_t v = 0;
    const char* end = cell->data() + cell->size();
    // The whole cell must be consumed: "42" gives 42, while "42x", " 42", "" or a value beyond
    // int64_t are errors.
    auto [ptr, ec] = std::from_chars(cell->data(), end, v);
    if (ec != std::errc() || ptr != end)
        return Error::New(std::string("sql: column ") + column + " holds no integer: \"" + *cell + "\"");
    return v;
}

// Each text is appended together with its value, so the placeholders and args stay aligned; with
// both filters the result is " and State=? and owner_type=?" and args gain state, then ownerType.
std::string StateAndOwnerConditions(StatementTexts& t, bool byState, const std::string& state, bool byOwnerType,
                                    int64_t ownerType, rdb::Args& args)
{
    std::string sql;
    if (byState) {
        sql += t.Get(kStateCondition);
        args.emplace_back(state);
    }
    if (byOwnerType) {
        sql += t.Get(kOwnerCondition);
        args.emplace_back(ownerType);
    }
    return sql;
}

RowRecord RecordOfRow(const std::string& kind, const std::vector<rdb::Rows::Cell>& row, size_t stateColumn,
                      size_t ownerColumn, size_t metaColumn)
{
    auto state = TextCell(row.at(stateColumn), "State");
    auto owner = IntCell(row.at(ownerColumn), "owner_type");
    auto doc = TextCell(row.at(metaColumn), "meta");
    // All three cells are read first; the first error in State, owner_type, meta order is returned
    // as a scan error.
    for (const Error* err : {&state.err, &owner.err, &doc.err})
        if (*err) return {nullptr, *err, "Scan error"};
    auto rec = NewElementRecord(kind, 0);
    // A null record from NewElementRecord is reported as an unknown kind.
    if (!rec) return {nullptr, UnknownKind(kind), "ele.Unmarshal error"};
    if (JsonError err = rec->UnmarshalMeta(doc.value)) return {nullptr, FromJson(err), "ele.Unmarshal error"};
    // These two columns are set only after the document decodes successfully; the other
    // persistence columns keep what NewElementRecord gave them.
    rec->PersistenceColumns().OwnerType = owner.value;
    rec->PersistenceColumns().State = state.value;
    return {std::move(rec), Error(), nullptr};
}

Error ReadAuditColumns(const std::vector<rdb::Rows::Cell>& row, size_t creator, size_t created, size_t modifier,
                       size_t modified, PersistenceBase& p)
{
    // A NULL cell takes whenNull, while a non-NULL text that does not parse is an error naming the
    // column.
    auto date = [](const rdb::Rows::Cell& cell, const char* column, DateTime whenNull, DateTime& out) -> Error {
        if (!cell) {
            out = whenNull;
            return {};
        }
        auto d = DateTime::Parse(*cell);
        if (!d) return Error::New(std::string("sql: column ") + column + " holds no date-time: \"" + *cell + "\"");
        out = *d;
        return {};
    };
    p.Creator = row.at(creator).value_or("");
    // If the creation date fails, the function returns with Creator already set and the modifier
    // fields untouched, so p is left partly filled.
    if (Error err = date(row.at(created), "creation_datetime", DateTime::Now(), p.CreationDate)) return err;
    p.Lastmodifier = row.at(modifier).value_or("");
    return date(row.at(modified), "lastmodify_datetime", DateTime(), p.LastmodifyDate);
}

// Works in one pass: each name's slot is fixed when the name first appears, and a later record
// replaces it only with a strictly greater owner type. For example, A(1), B(2), A(3), A(3) gives
// [the first A(3), B(2)].
RecordList KeepGreatestOwnerType(const RecordList& records)
{
    RecordList kept;
    std::unordered_map<std::string, size_t> at;  // internal name -> index in kept
    for (const auto& rec : records) {
        const std::string& name = rec->MetaElement()->InternalName;
        auto it = at.find(name);
        if (it == at.end()) {
            at.emplace(name, kept.size());
            kept.push_back(rec);
        } else if (rec->PersistenceColumns().OwnerType > kept[it->second]->PersistenceColumns().OwnerType) {
            kept[it->second] = rec;
        }
    }
    return kept;
}

}  // namespace meta
