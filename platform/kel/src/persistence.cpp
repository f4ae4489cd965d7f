/*
 * Writes batches of new and changed objects and links through the kelobj table maps.
 * CBatchPersistenceHelper collects (operation, entity) pairs; Execute checks every entry, draws
 * ids per class for new records that have none, and then, inside one unit of the context's
 * transaction, writes runs of consecutive inserts of one table with the same columns as multi-row
 * INSERTs. Runs of updates are joined into statement batches under the database's parameter limit.
 * On PostgreSQL an insert run goes as column arrays, with the next statement's arrays built on
 * another thread. CObjectPersistenceMgr::Store runs a one-entry batch, and CLinkFactory gives a
 * link's ends their ids.
 */
#include "kel/persistence.h"

#include "json_value.h"
#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/meta.h"
#include "kel/query.h"
#include "object_sql.h"

#include <algorithm>
#include <future>
#include <map>
#include <set>

using kelobj::Column;
using kelobj::Fail;
using kelobj::Lower;
using kelobj::TableMap;

namespace {

// The members every new link must carry before it is written.
const char* const kLinkEnds[] = {"rolea_internal_name", "rolea_object_id", "roleb_internal_name", "roleb_object_id"};

// One record as the statements write it: its columns in column order and the
// members that give their values. Column numbers past the table's properties
// stand for the snapshot columns; a column without a member takes its value
// from the snapshot.
struct Row {
    // Column indexes in ascending order; `values` runs parallel to them, and a null value means
    // the cell is filled from the snapshot.
    std::vector<size_t> columns;
    std::vector<const CJsonValue*> values;
};

// Far above any table's column index, so after sorting the snapshot columns come last in a row.
enum : size_t { kSnapshotId = 1000000, kSnapshotName = 1000001 };

std::string FieldOf(const TableMap& map, size_t column)
{
    if (column == kSnapshotId) return kelobj::kSnapshotIdColumn;
    if (column == kSnapshotName) return kelobj::kSnapshotNameColumn;
    return map.columns[column].field;
}

// `seen` has one entry per column, all 0; it is left so.
Row RowOf(const TableMap& map, const CEntity& entity, bool insert, std::vector<char>& seen)
{
    // Index ignores case, so "Name" and "name" reach the same column; the first spelling met is
    // used and the others are skipped.
    const auto& members = entity.GetValue()->members;
    std::vector<std::pair<size_t, const CJsonValue*>> cells;
    cells.reserve(members.size() + 2);
    for (const auto& [name, value] : members) {
        const long index = map.Index(name);
        if (index < 0 || seen[static_cast<size_t>(index)]) continue;  // not a property, or a second spelling
        seen[static_cast<size_t>(index)] = 1;
        cells.emplace_back(static_cast<size_t>(index), value.get());
    }
    // A history-table insert must carry the snapshot. When the table's own properties name the
    // snapshot columns, their real index is used unless the record already set it; otherwise the
    // sentinel columns are added.
    if (insert && map.snapshot) {
        // The snapshot's rows carry the snapshot, unless the record names it itself.
        const long id = map.snapshotColumnsAreProperties ? map.Index(kelobj::kSnapshotIdColumn) : -1;
        const long name = map.snapshotColumnsAreProperties ? map.Index(kelobj::kSnapshotNameColumn) : -1;
        if (id < 0) cells.emplace_back(kSnapshotId, nullptr);
        else if (!seen[static_cast<size_t>(id)]) cells.emplace_back(static_cast<size_t>(id), nullptr);
        if (name < 0) cells.emplace_back(kSnapshotName, nullptr);
        else if (!seen[static_cast<size_t>(name)]) cells.emplace_back(static_cast<size_t>(name), nullptr);
    }
    // Restores the all-zero `seen` that the caller relies on; the sentinels are past its end and
    // were never marked.
    for (const auto& cell : cells)
        if (cell.first < seen.size()) seen[cell.first] = 0;
    // Sorting by column index gives two records with the same members the same `columns` vector,
    // which is how Execute groups inserts.
    std::sort(cells.begin(), cells.end());
    Row row;
    row.columns.reserve(cells.size());
    row.values.reserve(cells.size());
    for (const auto& [column, value] : cells) {
        row.columns.push_back(column);
        row.values.push_back(value);
    }
    return row;
}

// Without a member value the cell is a snapshot column: the id column (sentinel or property) takes
// snapshotId and the other takes snapshotName.
DBVariantValue CellValue(const TableMap& map, size_t column, const CJsonValue* value, DBType type)
{
    if (value != nullptr) return kelobj::ToParameter(*value, map.columns[column], type, map.cls->GetInternalName());
    const bool id = column == kSnapshotId || (column < map.columns.size() &&
                                              map.columns[column].member == kelobj::kSnapshotIdColumn);
    return id ? DBVariantValue(map.snapshotId) : DBVariantValue(map.snapshotName);
}

// `map` points into Execute's std::map, whose nodes do not move when later classes are added.
struct Work {
    bool insert;
    const TableMap* map;
    CEntity* object;
};

// Consecutive new records of one table with the same columns: multi-row INSERTs.
void WriteInserts(CDBConnection& connection, const TableMap& map, const std::vector<Row>& rows)
{
    // The rows must be non-empty and all have the columns of the first row.
    const DBType type = connection.GetDatabaseType();
    const std::vector<size_t>& columns = rows.front().columns;
    std::vector<std::string> fields;
    for (size_t c : columns) fields.push_back(FieldOf(map, c));
    if (type == DBTYPE_POSTGRESQL) {
        std::vector<const char*> arrayTypes;
        for (size_t c : columns)
            arrayTypes.push_back(c == kSnapshotId     ? "int8[]"
                                 : c == kSnapshotName ? "text[]"
                                                      : kelobj::ArrayType(map.columns[c].kind));
        const std::string sql = kelobj::ArrayInsertText(map.table, fields, arrayTypes);
        // The arrays of one statement, from rows [start, start + n).
        auto arrays = [&](size_t start, size_t n) {
            std::vector<DBParameter> parameters;
            for (size_t c = 0; c < columns.size(); ++c) {
                // A string value of a text or JSON column is escaped straight into the array;
                // every other value goes through CellValue, so it is checked and converted like a
                // bound value.
                const bool text = columns[c] < map.columns.size() && (map.columns[columns[c]].kind == kelobj::ValueKind::Text ||
                                                                    map.columns[columns[c]].kind == kelobj::ValueKind::Json);
                std::string array = "{";
                array.reserve(n * 16);
                for (size_t r = start; r < start + n; ++r) {
                    if (r > start) array += ',';
                    const CJsonValue* value = rows[r].values[c];
                    if (text && value != nullptr && value->kind == CJsonValue::Kind::String) {
                        kelobj::AppendArrayText(array, value->text);  // the common case, without a copy
                    } else {
                        kelobj::AppendArrayValue(array, CellValue(map, columns[c], value, type));
                    }
                }
                array += '}';
                // One bound array per column, named by its field.
                parameters.push_back({fields[c], DBVariantValue(std::move(array))});
            }
            return parameters;
        };
        // The next statement's arrays are made while the database works on the
        // current one (the records are only read meanwhile).
        const size_t per = kelobj::kRowsPerArrayInsert;
        // With 25000 rows: rows 0–9999 are built here, rows 10000–19999 are built while the first
        // statement runs, and rows 20000–24999 while the second one runs.
        std::vector<DBParameter> current = arrays(0, std::min(per, rows.size()));
        for (size_t start = 0; start < rows.size(); start += per) {
            std::future<std::vector<DBParameter>> next;
            if (start + per < rows.size())
                next = std::async(std::launch::async, arrays, start + per, std::min(per, rows.size() - start - per));
            try {
                connection.Execute(sql, current, false);
            } catch (...) {
                if (next.valid()) next.wait();
                throw;
            }
            if (next.valid()) current = next.get();
        }
        return;
    }
    // Other databases bind one "?" per cell, with rows per statement limited by RowsPerInsert.
    const size_t perStatement = kelobj::RowsPerInsert(type, fields.size());
    std::string fullText;
    for (size_t start = 0; start < rows.size(); start += perStatement) {
        const size_t n = std::min(perStatement, rows.size() - start);
        std::vector<DBParameter> parameters;
        parameters.reserve(n * fields.size());
        for (size_t r = start; r < start + n; ++r)
            for (size_t c = 0; c < fields.size(); ++c)
                parameters.push_back({fields[c], CellValue(map, columns[c], rows[r].values[c], type)});
        // The full-size text is built once and reused; only a shorter last statement builds its
        // own. With 250 rows and 100 rows per statement: two statements use the cached text and
        // one builds a 50-row text.
        if (n == perStatement && fullText.empty()) fullText = kelobj::InsertText(type, map.table, fields, n);
        connection.Execute(n == perStatement ? fullText : kelobj::InsertText(type, map.table, fields, n), parameters, false);
    }
}

}  // namespace

// ---------------------------------------------------------------- support handler

CSupportHandler::CSupportHandler(CHandlerContext& context) : m_context(context) {}
CSupportHandler::~CSupportHandler() = default;

// ---------------------------------------------------------------- batch

CBatchPersistenceHelper::CBatchPersistenceHelper(CHandlerContext& context) : m_context(context) {}
CBatchPersistenceHelper::~CBatchPersistenceHelper() = default;

// The flag is ignored; only pending entries are dropped.
void CBatchPersistenceHelper::Init(bool)
{
    m_entries.clear();
}

// The shared pointer keeps the entity alive until Execute runs.
void CBatchPersistenceHelper::AddObject(int32_t operation, const std::shared_ptr<CEntity>& object)
{
    const char* function = "CBatchPersistenceHelper::AddObject";
    if (operation != PERSIST_NEW_OBJECT && operation != PERSIST_UPDATE_OBJECT && operation != PERSIST_NEW_LINK &&
        operation != PERSIST_UPDATE_LINK)
        Fail(function, "unknown persist operation " + std::to_string(operation), KELCode::GeneralFailure);
    if (!object) Fail(function, "no object to persist", KELCode::GeneralFailure);
    m_entries.push_back({operation, object});
}

void CBatchPersistenceHelper::Execute()
{
    const char* function = "CBatchPersistenceHelper::Execute";
    // Pending entries are taken first, so a throw below leaves the helper empty and the entries
    // are not written again later.
    std::vector<Entry> entries;
    entries.swap(m_entries);
    if (entries.empty()) return;
    std::shared_ptr<CDBConnection> connection = kelobj::Connection(m_context, function);
    const DBType type = connection->GetDatabaseType();

    // 1. Every record's table and operation checked before anything is written.
    std::map<std::string, TableMap> maps;
    std::vector<Work> work;
    std::set<const CEntity*> updated;
    for (const Entry& entry : entries) {
        const std::string name = entry.object->GetInternalName();
        if (name.empty()) Fail(function, "an object to persist has no internal name", KELCode::GeneralFailure);
        auto it = maps.find(Lower(name));
        if (it == maps.end()) it = maps.emplace(Lower(name), kelobj::MapClass(m_context, name, function)).first;
        const TableMap& map = it->second;
        const bool insert = entry.operation == PERSIST_NEW_OBJECT || entry.operation == PERSIST_NEW_LINK;
        const bool linkOperation = entry.operation == PERSIST_NEW_LINK || entry.operation == PERSIST_UPDATE_LINK;
        if (map.cls->IsLink() != linkOperation)
            Fail(function,
                 "persist operation " + std::to_string(entry.operation) + " does not fit [" + name + "], which is " +
                     (map.cls->IsLink() ? "a link" : "a class"),
                 KELCode::GeneralFailure);
        if (!insert) {
            if (!entry.object->IsExist(map.Id().member))
                Fail(function, "an update of [" + name + "] without an object id", KELCode::GeneralFailure);
            // A repeated update of the same entity is written once, with its values at write time;
            // repeated inserts are not merged.
            if (!updated.insert(entry.object.get()).second) continue;  // written once, as it is now
        } else if (linkOperation) {
            for (const char* end : kLinkEnds)
                if (!entry.object->IsExist(end))
                    Fail(function, "a new link [" + name + "] without its member [" + end + "]", KELCode::GeneralFailure);
        }
        work.push_back({insert, &map, entry.object.get()});
    }

    // 2. Ids for the new records that have none, per class in one statement.
    std::vector<std::string> classOrder;
    std::map<std::string, std::vector<CEntity*>> needIds;
    for (const Work& w : work) {
        if (!w.insert || w.object->IsExist(w.map->Id().member)) continue;
        const std::string& name = w.map->cls->GetInternalName();
        if (!needIds.count(name)) classOrder.push_back(name);
        needIds[name].push_back(w.object);
    }
    for (const std::string& name : classOrder) {
        auto& objects = needIds[name];
        std::vector<int64_t> ids = kelobj::DrawIds(m_context, name, static_cast<int32_t>(objects.size()));
        // The ids of one draw go to the class's new records in the order they were added.
        for (size_t i = 0; i < objects.size(); ++i) objects[i]->SetInt64Value(maps.at(Lower(name)).Id().member, ids[i]);
    }

    // 3. The statements, as one unit of the context's transaction.
    CTransaction unit(m_context.GetTransaction());
    unit.BeginTrans();
    std::vector<char> seen;
    // `seen` is resized to the current table's column count before every record.
    auto rowOf = [&seen](const TableMap& map, const CEntity& entity, bool insert) {
        seen.assign(map.columns.size(), 0);
        return RowOf(map, entity, insert, seen);
    };
    size_t i = 0;
    while (i < work.size()) {
        const TableMap& map = *work[i].map;
        // Consecutive inserts are grouped while they hit the same map and have the same columns.
        // For example: A(id, name), A(id, name), B gives one 2-row INSERT into A and then B. A
        // record that breaks the run is built again as the next run's first row.
        if (work[i].insert) {
            std::vector<Row> rows{rowOf(map, *work[i].object, true)};
            size_t j = i + 1;
            for (; j < work.size() && work[j].insert && work[j].map == &map; ++j) {
                Row next = rowOf(map, *work[j].object, true);
                if (next.columns != rows.front().columns) break;
                rows.push_back(std::move(next));
            }
            WriteInserts(*connection, map, rows);
            i = j;
            continue;
        }
        // Updates: several statements per round trip.
        std::vector<std::string> statements;
        std::vector<DBParameter> parameters;
        for (; i < work.size() && !work[i].insert; ++i) {
            const TableMap& m = *work[i].map;
            Row row = rowOf(m, *work[i].object, false);
            std::string set;
            std::vector<DBParameter> own;
            for (size_t c = 0; c < row.columns.size(); ++c) {
                // The id column goes in the WHERE clause, not in SET.
                if (row.columns[c] == m.idColumn) continue;
                set += (set.empty() ? "" : ", ") + FieldOf(m, row.columns[c]) + " = ?";
                // Update rows carry no sentinels, because RowOf adds them only for inserts, so
                // each column here is a property.
                own.push_back({m.columns[row.columns[c]].field, CellValue(m, row.columns[c], row.values[c], type)});
            }
            // A record holding nothing but its id is skipped.
            if (set.empty()) continue;  // nothing but its identity
            std::string sql = "UPDATE " + m.table + " SET " + set + " WHERE " + m.Id().field + " = ?";
            own.push_back({m.Id().field, DBVariantValue(work[i].object->GetPropertyInt64Value(m.Id().member).second)});
            // On a history table only the row of the current snapshot is changed.
            if (m.snapshot) {
                sql += std::string(" AND ") + kelobj::kSnapshotIdColumn + " = ?";
                own.push_back({kelobj::kSnapshotIdColumn, DBVariantValue(m.snapshotId)});
            }
            // A record that would pass the limit starts the next round, where it is built again; a
            // record over the limit on its own still goes alone.
            if (!statements.empty() && parameters.size() + own.size() > kelobj::MaxParameters(type)) break;
            statements.push_back(std::move(sql));
            parameters.insert(parameters.end(), own.begin(), own.end());
        }
        if (!statements.empty()) connection->Execute(kelobj::StatementBatch(type, statements), parameters, false);
    }
    // Reached only when every statement succeeded.
    unit.CommitTrans();
}

// ---------------------------------------------------------------- object persistence

CObjectPersistenceMgr::CObjectPersistenceMgr(CHandlerContext& context) : CSupportHandler(context) {}

// The empty-owner aliasing pointer never deletes `object`; it is valid only because the batch ends
// before this call returns.
void CObjectPersistenceMgr::Store(CEntity& object)
{
    // Not owned: the batch runs within this call.
    Store(std::shared_ptr<CEntity>(std::shared_ptr<CEntity>(), &object));
}

void CObjectPersistenceMgr::Store(const std::shared_ptr<CEntity>& object)
{
    if (!object) Fail("CObjectPersistenceMgr::Store", "no object to store", KELCode::GeneralFailure);
    std::shared_ptr<CMetaClass> cls = kelobj::Dictionary(GetHandlerContext(), "CObjectPersistenceMgr::Store")->QueryClass(object->GetInternalName());
    CBatchPersistenceHelper batch(GetHandlerContext());
    batch.Init(false);
    // Store always inserts: a link gets PERSIST_NEW_LINK and anything else PERSIST_NEW_OBJECT.
    batch.AddObject(cls->IsLink() ? PERSIST_NEW_LINK : PERSIST_NEW_OBJECT, object);
    batch.Execute();
}

bool CObjectPersistenceMgr::Restore(CEntity& object)
{
    return CSimpleQuery(GetHandlerContext()).Restore(object);
}

// ---------------------------------------------------------------- link factory

CLinkFactory::CLinkFactory(CHandlerContext& context) : m_context(context) {}

bool CLinkFactory::RawCreate(const std::string& linkName, const std::shared_ptr<CEntity>& roleA,
                             const std::shared_ptr<CEntity>& roleB, bool, std::shared_ptr<CLink>& link)
{
    // Cleared first, so a false return leaves no link.
    link.reset();
    kelobj::Dictionary(m_context, "CLinkFactory::RawCreate")->QueryLink(linkName);
    if (!roleA || !roleB) return false;
    // An end without an object id gets a new one from the context for its own class before the
    // link refers to it.
    for (const auto& end : {roleA, roleB})
        if (!end->IsExist("object_id")) end->SetObjectId(m_context.CreateObjectId(end->GetInternalName()));
    auto created = std::make_shared<CLink>();
    created->RawCreate(linkName, roleA, roleB);
    link = std::move(created);
    return true;
}
