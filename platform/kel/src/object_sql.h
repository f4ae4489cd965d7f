#pragma once
// What the queries, the persistence and the id allocation share (inside the
// library only): how a class of the new model maps onto a table for a handler
// context, how member values become bound values and back, and the statement
// texts that differ between the databases.
//
// Table and column names come from the metadata and pass the plain-identifier
// check before they reach a statement; values are always bound.
#include "fail.h"
#include "kel/database.h"
#include "kel/meta.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CHandlerContext;
class CJsonObject;
struct CJsonValue;

namespace kelobj {

// The members and columns every object and link carries under these names.
constexpr const char* kObjectId = "object_id";
constexpr const char* kInternalName = "internal_name";
constexpr const char* kRecycleColumn = "recycle_bin_item_object_id";
constexpr const char* kSnapshotIdColumn = "snapshot_object_id";
constexpr const char* kSnapshotNameColumn = "snapshot_internal_name";

// The text in lower case (names of classes, members and columns compare without case).
std::string Lower(std::string text);

// How a property's values are held: the data type, or the built-in type a
// configured type is based on; anything unknown is text.
enum class ValueKind { Int32, Int64, Bool, Double, Date, DateTime, Json, Text };
ValueKind KindOfType(const std::string& dataType, const CPropertyTypeConfig* configured);

struct Column {
    std::shared_ptr<CMetaProperty> property;
    std::string member;  // the property's internal name: the entity member
    std::string field;   // the column, checked
    ValueKind kind = ValueKind::Text;
};

// One class as a handler context reaches it now: its current table, or its
// history table (on the rows of one snapshot) while a snapshot is set.
struct TableMap {
    std::shared_ptr<CMetaClass> cls;
    std::string table;
    std::vector<Column> columns;                      // every property of that table
    std::unordered_map<std::string, size_t> byMember;  // lower-case member -> column
    std::unordered_map<std::string, size_t> byName;    // member as the property spells it -> column
    size_t idColumn = 0;                              // the object id's column
    bool snapshot = false;
    int64_t snapshotId = 0;
    std::string snapshotName;
    bool snapshotColumnsAreProperties = false;  // the history table's properties name them
    int recycleColumn = -1;                     // the recycle-bin column, -1 when the table has none

    // The column of a member (no case), or null.
    const Column* Find(const std::string& member) const;
    // The same as an index, -1 when none.
    long Index(const std::string& member) const;
    const Column& Id() const { return columns[idColumn]; }
};

// The engine's dictionary, the dictionary and the connection of a handler
// context; each throws KELCode::NotInitialized when missing.
std::shared_ptr<CMetaDictionary> Dictionary(const char* function);
std::shared_ptr<CMetaDictionary> Dictionary(const CHandlerContext& context, const char* function);
std::shared_ptr<CDBConnection> Connection(const CHandlerContext& context, const char* function);

// The class's table for the context; throws for an unknown class (0xA4C00050),
// a snapshot without an id or a class without a history table, and names that
// are not plain identifiers (KELCode::MetaCorrupt).
TableMap MapClass(const CHandlerContext& context, const std::string& className, const char* function);

// The bound value of a member for a column: numbers, booleans (stored as
// CDatabaseMgr::GetStoredBool gives), dates (a "YYYY-MM-DD[ HH:MM:SS[.mmm]]" text
// or a date number, as the two JSON forms hold them), JSON (the text of an
// object or array) and texts. A value that is not of the column's kind throws
// CKELException naming the class, the member and the value.
DBVariantValue ToParameter(const CJsonValue& value, const Column& column, DBType type, const std::string& className);
// The bound value of a condition text for a column (same rules, the text read
// as the column's kind).
DBVariantValue TextToParameter(const std::string& text, const Column& column, DBType type, const std::string& className);
// Sets the member of the column from a read value; NULL sets nothing.
void SetFromColumn(CJsonObject& entity, const Column& column, const DBVariantValue& value);

// "SELECT <every column> FROM <table>" and the conditions every read of the
// table takes: the snapshot's rows, the recycle-bin mode. `where` gets the
// conditions (joined by AND by the caller), `parameters` their values.
std::string SelectColumns(const TableMap& map);
void ScopeConditions(const CHandlerContext& context, const TableMap& map, std::vector<std::string>& where,
                     std::vector<DBParameter>& parameters, bool recycle);

// An entity of the row's class filled from one row read with SelectColumns.
void FillEntity(const TableMap& map, const CDBRecordset& rs, size_t row, CJsonObject& entity);

// The ids the sequence of the class hands out, `count` of them, in one statement.
std::vector<int64_t> DrawIds(const CHandlerContext& context, const std::string& className, int32_t count);

// Dialect texts.
// "ORDER BY ... <page clause>" for rows offset+1 .. offset+count; the values
// are appended to `parameters`.
std::string PageClause(DBType type, int64_t offset, int64_t count, std::vector<DBParameter>& parameters);
// The most rows one multi-row INSERT takes for this many columns.
size_t RowsPerInsert(DBType type, size_t columns);
// One INSERT of `rows` rows into the columns, a "?" per value.
std::string InsertText(DBType type, const std::string& table, const std::vector<std::string>& columns, size_t rows);
// PostgreSQL takes many rows in one INSERT as one array per column
// ("INSERT ... SELECT * FROM unnest(?::int8[], ?::text[], ...)"): a few bound
// values per statement instead of one per cell. The array type of a column of
// the kind, the statement, and the array text of one column's values.
constexpr size_t kRowsPerArrayInsert = 10000;
const char* ArrayType(ValueKind kind);
std::string ArrayInsertText(const std::string& table, const std::vector<std::string>& columns,
                            const std::vector<const char*>& arrayTypes);
// Appends one element of an array text ("{...}") for a value / a text.
void AppendArrayValue(std::string& out, const DBVariantValue& value);
void AppendArrayText(std::string& out, const std::string& text);
// Several statements as one text.
std::string StatementBatch(DBType type, const std::vector<std::string>& statements);
// The most bound values one statement (or batch of statements) takes.
size_t MaxParameters(DBType type);

using kelinner::Fail;

}  // namespace kelobj
