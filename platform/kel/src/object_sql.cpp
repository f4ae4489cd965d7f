/*
 * Builds SQL text and bound parameter values for reading and writing class objects, as described
 * by the metadata dictionary. MapClass resolves a class to a TableMap: its table, typed columns,
 * id and recycle columns, and snapshot scope. The other helpers take that map. Queries come from
 * SelectColumns and ScopeConditions. FillEntity turns result rows into JSON objects column by
 * column. ToParameter and TextToParameter turn JSON or text into typed parameters. The insert
 * helpers size and write multi-row or array inserts per database type, and DrawIds draws object
 * ids from each class's own sequence.
 */
#include "object_sql.h"

#include "json_value.h"
#include "kel/context.h"
#include "kel/date.h"
#include "kel/entity.h"
#include "kel/sqlidentifier.h"
#include "kel/string.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

namespace kelobj {

namespace {

using Kind = CJsonValue::Kind;

// Metadata names a table or column that would change the statement.
const std::string& CheckName(const std::string& name, const std::string& what, const char* function)
{
    // Table and column names are spliced into the SQL text unquoted, so each one must pass
    // CSqlIdentifier::IsPlain. The name is returned so that it can be checked inline, as in
    // MapClass's Column initializer.
    if (!CSqlIdentifier::IsPlain(name)) Fail(function, "metadata names an invalid " + what + " [" + name + "]", KELCode::MetaCorrupt);
    return name;
}

// Expects a lower-cased name. On an unknown name it returns false and leaves kind untouched, so
// KindOfType keeps its Text default. Example: "primary_key" gives Int64 and "money" gives Double.
bool BuiltInKind(const std::string& lowerType, ValueKind& kind)
{
    static const std::map<std::string, ValueKind> kinds = {
        {"int8", ValueKind::Int32},       {"int16", ValueKind::Int32},     {"int32", ValueKind::Int32},
        {"int64", ValueKind::Int64},      {"primary_key", ValueKind::Int64}, {"boolean", ValueKind::Bool},
        {"float32", ValueKind::Double},   {"float64", ValueKind::Double},  {"money", ValueKind::Double},
        {"date", ValueKind::Date},        {"datetime", ValueKind::DateTime}, {"json_object", ValueKind::Json},
        {"json_array", ValueKind::Json},
        {"string", ValueKind::Text},      {"text", ValueKind::Text},       {"lookup", ValueKind::Text},
        {"meta_internal_name", ValueKind::Text}};
    auto it = kinds.find(lowerType);
    if (it == kinds.end()) return false;
    kind = it->second;
    return true;
}

// Never returns. It reports the raw value together with the property's declared type, not its
// value kind.
[[noreturn]] void NotOfKind(const Column& column, const std::string& className, const std::string& value)
{
    Fail("CEntity::GetPropertyValue",
         "the value [" + value + "] of property [" + column.member + "] of class [" + className + "] is not of its type " +
             column.property->GetType(),
         KELCode::JsonMemberTypeMismatch);
}

// Any CKELException from the conversion helpers is turned into a type mismatch naming the
// property. Numbers are trimmed first, but booleans and dates are not.
DBVariantValue FromText(const std::string& text, const Column& column, DBType type, const std::string& className)
{
    DBVariantValue v;
    try {
        switch (column.kind) {
            case ValueKind::Int32:
            case ValueKind::Int64: {
                std::string t = text;
                CStringHelper::Trim(t);
                CDBVariantHelper::StringToVariant(t, DBVT_I8, v);
                // An Int32 column is parsed as 64-bit and then range-checked. Example:
                // "3000000000" parses but is above 2147483647, so it fails instead of wrapping.
                if (column.kind == ValueKind::Int32) {
                    if (v.intVal < std::numeric_limits<int32_t>::min() || v.intVal > std::numeric_limits<int32_t>::max())
                        NotOfKind(column, className, text);
                    return DBVariantValue(static_cast<int32_t>(v.intVal));
                }
                return v;
            }
            case ValueKind::Bool:
                CDBVariantHelper::StringToVariant(text, DBVT_BOOL, v);
                // The parsed bool is stored in the form GetStoredBool gives for this database
                // type.
                return DBVariantValue(CDatabaseMgr::GetStoredBool(type, v.boolVal));
            case ValueKind::Double: {
                std::string t = text;
                CStringHelper::Trim(t);
                CDBVariantHelper::StringToVariant(t, DBVT_R8, v);
                return v;
            }
            case ValueKind::Date:
            case ValueKind::DateTime:
                // Empty date text becomes a null parameter rather than a parse failure.
                if (text.empty()) return DBVariantValue();
                return DBVariantValue::Date(CDBVariantHelper::StringToDate(text));
            case ValueKind::Json:
            case ValueKind::Text: return DBVariantValue(text);
        }
    } catch (const CKELException&) {
        NotOfKind(column, className, text);
    }
    return DBVariantValue(text);
}

}  // namespace

// Takes its argument by value, so the caller's string is not changed.
std::string Lower(std::string text)
{
    CStringHelper::ToLower(text);
    return text;
}

// The name is first looked up case-insensitively among the built-in types. Otherwise the
// configured type's base_type is looked up; anything still unknown is Text. Example: a configured
// type whose base_type is "money" maps to Double.
ValueKind KindOfType(const std::string& dataType, const CPropertyTypeConfig* configured)
{
    ValueKind kind = ValueKind::Text;
    if (BuiltInKind(Lower(dataType), kind)) return kind;
    if (configured)
        if (auto item = configured->FindPropertyTypeConfig(dataType)) BuiltInKind(Lower(item->base_type), kind);
    return kind;
}

long TableMap::Index(const std::string& member) const
{
    // Members mostly carry the property's own spelling: no folding needed then.
    if (auto exact = byName.find(member); exact != byName.end()) return static_cast<long>(exact->second);
    auto it = byMember.find(Lower(member));
    return it == byMember.end() ? -1 : static_cast<long>(it->second);
}

const Column* TableMap::Find(const std::string& member) const
{
    long index = Index(member);
    // The pointer points into columns, so it stays valid only while the map's column vector is not
    // changed.
    return index < 0 ? nullptr : &columns[static_cast<size_t>(index)];
}

// Fails with NotInitialized instead of returning null. One overload uses the global context and
// the other the handler's own.
std::shared_ptr<CMetaDictionary> Dictionary(const char* function)
{
    std::shared_ptr<CMetaDictionary> dictionary = CGlobalContext::Instance().GetMetaDictionary();
    if (!dictionary) Fail(function, "the metadata dictionary is not loaded", KELCode::NotInitialized);
    return dictionary;
}

std::shared_ptr<CMetaDictionary> Dictionary(const CHandlerContext& context, const char* function)
{
    std::shared_ptr<CMetaDictionary> dictionary = context.GetMetaDictionary();
    if (!dictionary) Fail(function, "the metadata dictionary is not loaded", KELCode::NotInitialized);
    return dictionary;
}

std::shared_ptr<CDBConnection> Connection(const CHandlerContext& context, const char* function)
{
    // Callers get a non-null connection or a NotInitialized failure.
    std::shared_ptr<CDBConnection> connection = context.GetDatabaseConnection();
    if (!connection) Fail(function, "the handler context is not initialized", KELCode::NotInitialized);
    return connection;
}

TableMap MapClass(const CHandlerContext& context, const std::string& className, const char* function)
{
    TableMap map;
    map.cls = Dictionary(context, function)->QueryClass(className);
    const CMetaPropertyList* properties = &map.cls->GetProperties();
    map.table = map.cls->GetTableName();
    // Inside a snapshot the class is read from its history table, with the history property list.
    // The snapshot entity must carry an object id, which later scopes every query.
    if (std::shared_ptr<CEntity> snapshot = context.GetSnapshot()) {
        auto [hasId, id] = snapshot->GetPropertyInt64Value(kObjectId);
        if (!hasId) Fail(function, "the handler context's snapshot has no object id", KELCode::GeneralFailure);
        if (map.cls->GetHistoryTableName().empty())
            Fail(function, "class [" + map.cls->GetInternalName() + "] has no history table for the snapshot",
                 KELCode::MetaCorrupt);
        map.snapshot = true;
        map.snapshotId = id;
        map.snapshotName = snapshot->GetInternalName();
        map.table = map.cls->GetHistoryTableName();
        properties = &map.cls->GetHistoryProperties();
    }
    CheckName(map.table, "table", function);

    std::shared_ptr<CDBConnection> connection = context.GetDatabaseConnection();
    std::shared_ptr<CPropertyTypeConfig> configured =
        connection ? connection->GetPropertyTypeConfig() : CGlobalContext::Instance().GetDatabasMgr()->GetPropertyTypeConfig();
    bool haveId = false;
    for (const auto& p : *properties) {
        Column c{p, p->GetInternalName(), CheckName(p->GetField(), "column", function), KindOfType(p->GetType(), configured.get())};
        // Only the first property typed primary_key becomes the id column; haveId stops later
        // ones.
        if (!haveId && (Lower(p->GetType()) == "primary_key")) {
            map.idColumn = map.columns.size();
            haveId = true;
        }
        // Every column whose field matches sets recycleColumn, so the last such column is the one
        // kept. It stays -1 when there is none.
        if (Lower(c.field) == kRecycleColumn) map.recycleColumn = static_cast<int>(map.columns.size());
        // emplace does not overwrite, so when two members share a spelling or a lower-cased form,
        // the first one keeps the index.
        map.byMember.emplace(Lower(c.member), map.columns.size());
        map.byName.emplace(c.member, map.columns.size());
        map.columns.push_back(std::move(c));
    }
    if (!haveId) {
        // Without a primary_key property, the kObjectId member serves as the id. Its index comes
        // from its place in the vector.
        if (const Column* id = map.Find(kObjectId)) {
            map.idColumn = static_cast<size_t>(id - map.columns.data());
        } else {
            Fail(function, "class [" + map.cls->GetInternalName() + "] has no object id property", KELCode::MetaCorrupt);
        }
    }
    // Records whether the property list itself holds the snapshot id column.
    map.snapshotColumnsAreProperties = map.Find(kSnapshotIdColumn) != nullptr;
    return map;
}

DBVariantValue ToParameter(const CJsonValue& value, const Column& column, DBType type, const std::string& className)
{
    switch (value.kind) {
        // A JSON null becomes a null parameter for every column kind.
        case Kind::Null: return DBVariantValue();
        case Kind::String: return FromText(value.text, column, type, className);
        case Kind::Bool:
            if (column.kind == ValueKind::Bool) return DBVariantValue(CDatabaseMgr::GetStoredBool(type, value.boolean));
            if (column.kind == ValueKind::Int32) return DBVariantValue(static_cast<int32_t>(value.boolean ? 1 : 0));
            if (column.kind == ValueKind::Int64) return DBVariantValue(static_cast<int64_t>(value.boolean ? 1 : 0));
            break;
        case Kind::Int:
        case Kind::UInt:
        case Kind::Double: {
            // All JSON numbers are widened to double for the bool, double and date cases. The
            // integer cases below still use the exact integer where there is one.
            double real = value.kind == Kind::Int    ? static_cast<double>(value.integer)
                          : value.kind == Kind::UInt ? static_cast<double>(value.uinteger)
                                                     : value.real;
            switch (column.kind) {
                case ValueKind::Bool: return DBVariantValue(CDatabaseMgr::GetStoredBool(type, real != 0));
                case ValueKind::Double: return DBVariantValue(real);
                // The date number of the JSON records that keep dates as numbers.
                case ValueKind::Date:
                case ValueKind::DateTime: return DBVariantValue::Date(real);
                case ValueKind::Int32:
                case ValueKind::Int64:
                    if (value.kind == Kind::Int) {
                        if (column.kind == ValueKind::Int64) return DBVariantValue(value.integer);
                        // An Int out of int32 range for an Int32 column falls through to the
                        // mismatch. UInt values never take the integer path here.
                        if (value.integer >= std::numeric_limits<int32_t>::min() &&
                            value.integer <= std::numeric_limits<int32_t>::max())
                            return DBVariantValue(static_cast<int32_t>(value.integer));
                    } else if (value.kind == Kind::Double && std::trunc(real) == real && std::fabs(real) < 9.2e18) {
                        return FromText(std::to_string(static_cast<int64_t>(real)), column, type, className);
                    }
                    break;
                default: break;
            }
            break;
        }
        case Kind::Array:
        case Kind::Object: break;
    }
    // Any value left over, including arrays and objects, is stored as its member text in a Text or
    // Json column; any other column kind is a mismatch.
    if (column.kind == ValueKind::Text || column.kind == ValueKind::Json)
        return DBVariantValue(KELJsonInner::MemberText(value));
    NotOfKind(column, className, KELJsonInner::MemberText(value));
}

DBVariantValue TextToParameter(const std::string& text, const Column& column, DBType type, const std::string& className)
{
    // Same conversion as a JSON string, for callers that hold raw text.
    return FromText(text, column, type, className);
}

void SetFromColumn(CJsonObject& entity, const Column& column, const DBVariantValue& value)
{
    // A null column value leaves the member unset rather than writing a JSON null.
    if (value.IsNull()) return;
    const std::string& name = column.member;
    switch (column.kind) {
        case ValueKind::Int32: entity.SetInt32Value(name, static_cast<int32_t>(CDBVariantHelper::VariantToInt64(value))); return;
        case ValueKind::Int64: entity.SetInt64Value(name, CDBVariantHelper::VariantToInt64(value)); return;
        case ValueKind::Bool: entity.SetBoolValue(name, CDBVariantHelper::VariantToBool(value)); return;
        case ValueKind::Double: entity.SetDoubleValue(name, CDBVariantHelper::VariantToDouble(value)); return;
        case ValueKind::Date:
        case ValueKind::DateTime: {
            // A value already typed as a date is used as its number; any other form, such as
            // driver text, is parsed as a date.
            double date = value.vt == DBVT_DATE ? value.dblVal : CDBVariantHelper::StringToDate(CDBVariantHelper::VariantToString(value));
            if (column.kind == ValueKind::Date) entity.SetDateValue(name, date);
            else entity.SetDateTimeValue(name, date);
            return;
        }
        case ValueKind::Json: {
            // The trimmed text decides whether the value is parsed as a JSON object or array. Text
            // that fails to parse, or starts with anything else, is stored untrimmed as a string.
            std::string text = CDBVariantHelper::VariantToString(value);
            std::string trimmed = text;
            CStringHelper::Trim(trimmed);
            try {
                if (!trimmed.empty() && trimmed.front() == '{') {
                    CJsonObject object;
                    object.CreateFrom(trimmed);
                    SetJsonObject(entity, name, object);
                    return;
                }
                if (!trimmed.empty() && trimmed.front() == '[') {
                    entity.CreateArrayFrom(trimmed, name);
                    return;
                }
            } catch (const CKELException&) {
                // not JSON after all: kept as the text it is
            }
            entity.SetStringValue(name, text);
            return;
        }
        case ValueKind::Text: entity.SetStringValue(name, CDBVariantHelper::VariantToString(value)); return;
    }
}

std::string SelectColumns(const TableMap& map)
{
    // The select list follows the column order, so result column i matches map.columns[i];
    // FillEntity relies on that.
    std::string sql = "SELECT ";
    for (size_t i = 0; i < map.columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += map.columns[i].field;
    }
    return sql + " FROM " + map.table;
}

// Conditions and parameters are appended in the same order as their placeholders. The snapshot
// condition is always added for a snapshot map, but recycle conditions only when recycle is set.
// Recycle modes other than RECYCLE_EXCLUDE and RECYCLE_ONLY add nothing.
void ScopeConditions(const CHandlerContext& context, const TableMap& map, std::vector<std::string>& where,
                     std::vector<DBParameter>& parameters, bool recycle)
{
    if (map.snapshot) {
        where.push_back(std::string(kSnapshotIdColumn) + " = ?");
        parameters.push_back({"@SNAPSHOT_OBJECT_ID", DBVariantValue(map.snapshotId)});
    }
    if (!recycle) return;
    const RecycleMode mode = context.GetRecycleMode();
    if (map.recycleColumn < 0) {
        if (mode == RECYCLE_ONLY) where.push_back("1 = 0");  // nothing of this class can be in the bin
        return;
    }
    const std::string& column = map.columns[static_cast<size_t>(map.recycleColumn)].field;
    // A null recycle value counts as not recycled.
    if (mode == RECYCLE_EXCLUDE) where.push_back("(" + column + " IS NULL OR " + column + " = 0)");
    if (mode == RECYCLE_ONLY) where.push_back(column + " <> 0");
}

void FillEntity(const TableMap& map, const CDBRecordset& rs, size_t row, CJsonObject& entity)
{
    for (size_t i = 0; i < map.columns.size(); ++i) SetFromColumn(entity, map.columns[i], rs.GetValue(row, i));
    // A row without its own internal name takes the class's internal name.
    if (entity.GetStringValue(kInternalName).empty()) entity.SetStringValue(kInternalName, map.cls->GetInternalName());
}

// Fails on a negative count. Zero returns an empty vector without running any query, though after
// the connection and dictionary checks. Ids are drawn from the sequence "seq_id_" plus the class's
// internal name.
std::vector<int64_t> DrawIds(const CHandlerContext& context, const std::string& className, int32_t count)
{
    const char* function = "CHandlerContext::BatchCreateObjectId";
    CDBConnection& connection = *Connection(context, function);
    std::shared_ptr<CMetaClass> cls = Dictionary(context, function)->QueryClass(className);
    if (count < 0) Fail(function, "a negative number of object ids was asked for", KELCode::GeneralFailure);
    std::vector<int64_t> ids;
    if (count == 0) return ids;
    const std::string sequence = CheckName("seq_id_" + cls->GetInternalName(), "sequence", function);
    std::vector<DBParameter> parameters{{"@COUNT", DBVariantValue(count)}};
    switch (connection.GetDatabaseType()) {
        case DBTYPE_POSTGRESQL: {
            // Drawn alone the ids form one range: then only its ends travel. When
            // another session drew from the sequence meanwhile they do not, and
            // the ids themselves are drawn and fetched (the first ones stay unused).
            const std::string next = "nextval('" + Lower(sequence) + "')";
            auto range = connection.Execute("SELECT min(v), max(v) FROM (SELECT " + next +
                                                " AS v FROM generate_series(1, ?)) AS drawn",
                                            parameters, true);
            if (range->GetRecordCount() == 1) {
                const int64_t first = CDBVariantHelper::VariantToInt64(range->GetValue(0, 0));
                const int64_t last = CDBVariantHelper::VariantToInt64(range->GetValue(0, 1));
                // Example: count 3 with min 41 and max 43 gives 43 - 41 + 1 = 3, so 41, 42 and 43
                // are taken. With 41, 42 and 45 drawn, the span is 5, so the second query runs.
                if (last - first + 1 == count) {
                    for (int64_t id = first; id <= last; ++id) ids.push_back(id);
                    break;
                }
            }
            auto rs = connection.Execute("SELECT string_agg(" + next + "::text, ',') FROM generate_series(1, ?)", parameters, true);
            if (rs->GetRecordCount() == 1) {
                const std::string list = CDBVariantHelper::VariantToString(rs->GetValue(0, 0));
                ids.reserve(static_cast<size_t>(count));
                // Reads numbers until one fails to parse. end + 1 skips each comma, and after the
                // last number it moves past the end, which ends the loop.
                for (const char* p = list.data(); p < list.data() + list.size();) {
                    int64_t id = 0;
                    auto [end, error] = std::from_chars(p, list.data() + list.size(), id);
                    if (error != std::errc()) break;
                    ids.push_back(id);
                    p = end + 1;  // past the comma
                }
            }
            break;
        }
        case DBTYPE_ORACLE: {
            // CONNECT BY LEVEL yields count rows, each with its own nextval.
            auto rs = connection.Execute("SELECT " + sequence + ".nextval FROM dual CONNECT BY LEVEL <= ?", parameters, true);
            for (int64_t r = 0; r < rs->GetRecordCount(); ++r)
                ids.push_back(CDBVariantHelper::VariantToInt64(rs->GetValue(static_cast<size_t>(r), 0)));
            break;
        }
        case DBTYPE_SQLSERVER: {
            // One contiguous range of the sequence (its increment is 1).
            auto rs = connection.Execute("DECLARE @first sql_variant; EXEC sys.sp_sequence_get_range @sequence_name = N'" +
                                             sequence +
                                             "', @range_size = ?, @range_first_value = @first OUTPUT; "
                                             "SELECT CAST(@first AS bigint) AS first_id",
                                         parameters, true);
            if (rs->GetRecordCount() == 1) {
                const int64_t first = CDBVariantHelper::VariantToInt64(rs->GetValue(0, 0));
                // The range starts at first and runs count ids, one apart.
                for (int32_t i = 0; i < count; ++i) ids.push_back(first + i);
            }
            break;
        }
        default:
            Fail(function, "object ids cannot be drawn on the database type [" + connection.GetDatabaseTypeName() + "]",
                 KELCode::DatabaseError);
    }
    // Fails unless exactly count ids were read, whichever path the database type took.
    if (ids.size() != static_cast<size_t>(count))
        Fail(function, "the sequence [" + sequence + "] gave " + std::to_string(ids.size()) + " ids for " + std::to_string(count),
             KELCode::DatabaseError);
    // Callers get the ids in ascending order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string PageClause(DBType type, int64_t offset, int64_t count, std::vector<DBParameter>& parameters)
{
    // Parameters follow the placeholder order. Example: offset 20 and count 10 give [10, 20] on
    // PostgreSQL, and [20, 10] elsewhere.
    if (type == DBTYPE_POSTGRESQL) {
        parameters.push_back({"@COUNT", DBVariantValue(count)});
        parameters.push_back({"@OFFSET", DBVariantValue(offset)});
        return " LIMIT ? OFFSET ?";
    }
    parameters.push_back({"@OFFSET", DBVariantValue(offset)});
    parameters.push_back({"@COUNT", DBVariantValue(count)});
    return " OFFSET ? ROWS FETCH NEXT ? ROWS ONLY";
}

size_t MaxParameters(DBType type)
{
    // Caps the bound parameters per statement. SQL Server's 2000 stays below its limit.
    return type == DBTYPE_SQLSERVER ? 2000 : 30000;  // SQL Server takes at most 2100
}

size_t RowsPerInsert(DBType type, size_t columns)
{
    const size_t rowLimit = type == DBTYPE_ORACLE ? 500 : 1000;  // SQL Server: 1000 rows per VALUES
    // Example: SQL Server with 7 columns gives 2000 / 7 = 285 rows, while PostgreSQL gives
    // min(1000, 4285) = 1000. A table wide enough to give 0 still gets one row per statement, and
    // zero columns count as one.
    return std::max<size_t>(1, std::min(rowLimit, MaxParameters(type) / std::max<size_t>(1, columns)));
}

// Placeholders run row by row, one per column. Example: columns a and b with 2 rows give "INSERT
// INTO t (a, b) VALUES (?, ?), (?, ?)".
std::string InsertText(DBType type, const std::string& table, const std::vector<std::string>& columns, size_t rows)
{
    std::string list;
    std::string marks;
    for (size_t i = 0; i < columns.size(); ++i) {
        list += (i ? ", " : "") + columns[i];
        marks += i ? ", ?" : "?";
    }
    const std::string into = table + " (" + list + ")";
    std::string sql;
    // Oracle takes several rows only as INSERT ALL with one INTO per row; a single row uses the
    // plain form.
    if (type == DBTYPE_ORACLE && rows > 1) {
        sql = "INSERT ALL";
        for (size_t r = 0; r < rows; ++r) sql += " INTO " + into + " VALUES (" + marks + ")";
        return sql + " SELECT 1 FROM DUAL";
    }
    sql = "INSERT INTO " + into + " VALUES ";
    for (size_t r = 0; r < rows; ++r) sql += (r ? ", (" : "(") + marks + ")";
    return sql;
}

// Gives the PostgreSQL array type each column's values are cast to. Bool shares int4[], and
// AppendArrayValue writes DBVT_BOOL as 1 or 0.
const char* ArrayType(ValueKind kind)
{
    switch (kind) {
        case ValueKind::Int32:
        case ValueKind::Bool: return "int4[]";
        case ValueKind::Int64: return "int8[]";
        case ValueKind::Double: return "float8[]";
        case ValueKind::Date:
        case ValueKind::DateTime: return "timestamp[]";
        // json converts to a json, jsonb or text column on assignment; text to jsonb does not.
        case ValueKind::Json: return "json[]";
        case ValueKind::Text: break;
    }
    return "text[]";
}

// Each column binds one array parameter, and unnest zips the arrays into rows. arrayTypes is read
// at the same index as columns, so it needs at least as many entries. Example: "INSERT INTO t (a,
// b) SELECT * FROM unnest(?::int8[], ?::text[])".
std::string ArrayInsertText(const std::string& table, const std::vector<std::string>& columns,
                            const std::vector<const char*>& arrayTypes)
{
    std::string list;
    std::string arrays;
    for (size_t i = 0; i < columns.size(); ++i) {
        list += (i ? ", " : "") + columns[i];
        arrays += std::string(i ? ", " : "") + "?::" + arrayTypes[i];
    }
    return "INSERT INTO " + table + " (" + list + ") SELECT * FROM unnest(" + arrays + ")";
}

void AppendArrayText(std::string& out, const std::string& text)
{
    // Every value quoted, so that a text "NULL" or one with commas stays a value.
    out += '"';
    size_t from = 0;
    // Each double quote or backslash gets a backslash before it. Example: a"b becomes "a\"b".
    for (size_t at = text.find_first_of("\"\\"); at != std::string::npos; at = text.find_first_of("\"\\", from)) {
        out.append(text, from, at - from);
        out += '\\';
        out += text[at];
        from = at + 1;
    }
    out.append(text, from, std::string::npos);
    out += '"';
}

// Appends one element of an array literal. Nulls are written unquoted, numbers and dates bare,
// bools as 1 or 0, and any other type is written as quoted text from strVal.
void AppendArrayValue(std::string& out, const DBVariantValue& v)
{
    char number[32];
    switch (v.vt) {
        case DBVT_NULL:
        case DBVT_EMPTY: out += "NULL"; return;
        case DBVT_I2:
        case DBVT_I4:
        case DBVT_I8:
        case DBVT_UI4: {
            auto end = std::to_chars(number, number + sizeof(number), v.intVal).ptr;
            out.append(number, end);
            return;
        }
        case DBVT_R4:
        case DBVT_R8: {
            auto end = std::to_chars(number, number + sizeof(number), v.dblVal).ptr;  // shortest exact form
            out.append(number, end);
            return;
        }
        case DBVT_DATE: {
            KELDateParts p;
            // A date whose parts cannot be derived fails the whole batch.
            if (!KELDateToParts(v.dblVal, p)) Fail("CBatchPersistenceHelper::Execute", "a date out of range", KELCode::DatabaseError);
            // "YYYY-MM-DD HH:MM:SS.mmm", without snprintf: one per value adds up.
            char t[24] = "0000-00-00 00:00:00.000";
            auto put = [&t](int at, int value, int digits) {
                for (int i = digits - 1; i >= 0; --i, value /= 10) t[at + i] = static_cast<char>('0' + value % 10);
            };
            put(0, p.year, 4);
            put(5, p.month, 2);
            put(8, p.day, 2);
            put(11, p.hour, 2);
            put(14, p.minute, 2);
            put(17, p.second, 2);
            put(20, p.millisecond, 3);
            out.append(t, 23);
            return;
        }
        case DBVT_BOOL: out += v.boolVal ? "1" : "0"; return;
        default: AppendArrayText(out, v.strVal); return;
    }
}

std::string StatementBatch(DBType type, const std::vector<std::string>& statements)
{
    // A single statement is returned as is. Several are joined with "; ". Example: "A" and "B"
    // give "A; B", or "BEGIN A; B; END;" on Oracle, where each statement keeps its semicolon
    // inside the block.
    if (statements.size() == 1) return statements.front();
    std::string sql;
    for (const auto& s : statements) sql += s + "; ";
    if (type == DBTYPE_ORACLE) return "BEGIN " + sql + "END;";
    sql.resize(sql.size() - 2);
    return sql;
}

}  // namespace kelobj

int64_t CHandlerContext::CreateObjectId(const std::string& className)
{
    // Draws a batch of one, so front() always has the single id or DrawIds has already failed.
    return BatchCreateObjectId(className, 1).front();
}

std::vector<int64_t> CHandlerContext::BatchCreateObjectId(const std::string& className, int32_t count)
{
    // Id drawing, its checks and the per-database paths all live in DrawIds.
    return kelobj::DrawIds(*this, className, count);
}
