/*
 * Reads one workflow element row by object id and rebuilds its typed record and column values.
 * Cells are taken by position, so the Column enum must follow the select list of the kElementRead
 * statement. An absent row yields an empty StoredElement rather than an error.
 */
#include "pkg/wfmeta/OdbcQuery.h"

#include "pkg/meta/QuerySupport.h"
#include "pkg/rdb/Odbc.h"
#include "pkg/wfmeta/Statements.h"

namespace wfmeta {

using errorhandler::Error;
using errorhandler::Result;

namespace {

enum Column {
    kOwnerObjid,
    kSourceTemplate,
    kOwnerType,
    kElementType,
    kName,
    kDescription,
    kContent,
    kUIInfo,
    kCreator,
    kCreationDate,
    kLastmodifier,
    kLastmodifyDate,
    kDefaultInstance,
    kMark,
    kColumns
};

// A null or unparsable date becomes the zero Time instead of failing the read.
Time TimeColumn(const rdb::Rows::Cell& cell) { return Time::ParseColumn(cell.value_or("")).value_or(Time{}); }

}  // namespace

OdbcQuery::OdbcQuery(rdb::Conner& conner, logging::LoggerPtr logger) : StoreAccess(conner, std::move(logger)) {}

OdbcQuery NewQueryWithConner(rdb::Conner& conner, logging::LoggerPtr logger)
{
    return OdbcQuery(conner, std::move(logger));
}

Result<StoredElement> OdbcQuery::QueryElementByObjid(const std::string& objid)
{
    auto sql = StatementFor(sql::kElementRead);
    if (sql.err) return fail("odbc.conner.QueryContext error", sql.err);
    auto rows = m_conner.QueryContext(sql.value, {objid});
    if (rows.err) return fail("odbc.conner.QueryContext error", rows.err);
    // No row gives a null record and empty content, which callers read as "not stored".
    if (rows.value.Empty()) return StoredElement{};
    const std::vector<rdb::Rows::Cell>& row = rows.value.At(0);
    // Cells are indexed by the Column enum, so a shorter row is refused before any cell is read.
    if (row.size() < kColumns) return fail("Scan error", Error::New("sql: the element row has too few columns"));

    auto ownerType = meta::IntCell(row[kOwnerType], "owner_type");
    if (ownerType.err) return fail("Scan error", ownerType.err);
    // Null cells read as the empty text.
    auto text = [&](Column c) { return row[c].value_or(""); };
    const std::string elementType = text(kElementType);
    const std::string flag = text(kDefaultInstance);

    // The element type chooses the record class; an unknown type yields null and fails the read.
    std::shared_ptr<ElementRecorder> record = NewElementRecord(elementType);
    if (!record)
        return fail("ele.Unmarshal error",
                    Error::New("wfmeta: \"" + elementType + "\" is not the type of a workflow element"));
    const std::string content = text(kContent);
    if (JsonError err = record->UnmarshalContent(content)) return fail("ele.Unmarshal error", Error::New(err.Text()));

    PersistenceBase& p = record->PersistenceColumns();
    p.Objid = objid;
    p.OwnerObjid = text(kOwnerObjid);
    p.SourceTemplate = text(kSourceTemplate);
    p.ElementType = elementType;
    p.OwnerType = ownerType.value;
    p.Name = text(kName);
    p.Description = text(kDescription);
    p.Creator = text(kCreator);
    p.Lastmodifier = text(kLastmodifier);
    p.ID = text(kMark);
    // Any other text, null included, gives 0.
    p.DefaultInstance = (flag == "true" || flag == "1") ? 1 : 0;
    p.CreationDate = TimeColumn(row[kCreationDate]);
    p.LastmodifyDate = TimeColumn(row[kLastmodifyDate]);
    // UI information that is not a JSON object is left out, not an error.
    (void)UnmarshalAnyMap(text(kUIInfo), p.UIInfo);
    // The raw content text is returned as well, for callers that need fields the record does not
    // keep.
    return StoredElement{std::move(record), content};
}

}  // namespace wfmeta
