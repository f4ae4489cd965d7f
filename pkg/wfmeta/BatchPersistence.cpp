// The batch operations of ElementPersitence.
#include "pkg/rdb/Odbc.h"
#include "pkg/wfmeta/ElementPersitence.h"
#include "pkg/wfmeta/RowValues.h"

#include <functional>
#include <iterator>
#include <type_traits>

namespace wfmeta {

namespace {

// Rows per statement; for example 250 records run as three statements of 100, 100 and 50 rows.
constexpr size_t kBatchSize = 100;
// Log tag for a refused statement and for a batch shape whose statement could not be found.
const char* const kExecFailure = "persitence.conner.ExecContext";

// How the rows of one batch make its statement: open + head + rows separated by
// separator + tail + close.
struct BatchShape {
    // For inserts, rows follow the head, separated by "," on other databases and by nothing on
    // Oracle, which then ends with "select 1 from dual". For updates and deletes, rows are joined
    // by ";", and on Oracle the whole text is wrapped as "begin " ... "; end;".
    std::string open, head, row, separator, tail, close;
};

// Executes one batch statement; a refused one is logged with its whole text.
Error ExecBatch(rdb::Conner& conner, logging::Logger& log, const std::string& statement, const rdb::Args& args)
{
    // The statement is logged before the error, so the failing SQL text is visible. The error is
    // returned as it is, not wrapped by fail.
    if (auto r = conner.ExecContext(statement, args); r.err) {
        log.Info(statement);
        log.ErrErr(kExecFailure, r.err);
        return r.err;
    }
    return {};
}

// Runs the records in batches of kBatchSize rows, each one statement with the
// values of its rows in order. A row whose values cannot be made stops the run
// before its batch is executed.
template <class Records, class Values>
Error RunBatches(rdb::Conner& conner, logging::Logger& log, const Records& records, const BatchShape& shape,
                 Values values)
{
    // Each batch restarts from the head; open, tail and close are added only when the batch is
    // executed.
    std::string text = shape.head;
    rdb::Args args;
    size_t rows = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        // Records are dereferenced before their values are made, so the lists hold pointer-like
        // entries.
        Result<rdb::Args> row = values(*records[i]);
        // Batches already executed before this row are not undone here.
        if (row.err) {
            log.ErrErr("er.MarshalContent() err %s", row.err);
            return row.err;
        }
        // The separator goes only between rows, never before the first one.
        if (rows > 0) text += shape.separator;
        text += shape.row;
        // Values are appended in row order, so the placeholders of row n match the n-th group of
        // arguments.
        args.insert(args.end(), std::make_move_iterator(row.value.begin()), std::make_move_iterator(row.value.end()));
        // A batch is executed when it reaches kBatchSize rows or at the last record. With 101
        // records it runs at i=99, when rows becomes 100, and again at i=100 for the single
        // remaining row.
        if (++rows < kBatchSize && i + 1 < records.size()) continue;
        if (Error err = ExecBatch(conner, log, shape.open + text + shape.tail + shape.close, args)) return err;
        // The text, arguments and row count are reset, so the next batch starts empty.
        text = shape.head;
        args.clear();
        rows = 0;
    }
    return {};
}

// The shape of an insert batch; on failure the error of the missing statement.
Result<BatchShape> InsertShape(const StatementTable& head, const StatementTable& row)
{
    // Both the head and the row statement must exist; the first missing one's error is returned.
    auto h = StatementFor(head);
    if (h.err) return h.err;
    auto r = StatementFor(row);
    if (r.err) return r.err;
    if (IsOracle()) return BatchShape{"", h.value, r.value, "", "select 1 from dual", ""};
    return BatchShape{"", h.value, r.value, ",", "", ""};
}

// Update and delete batches have no head: the statement of each row is repeated.
Result<BatchShape> UpdateOrDeleteShape(const StatementTable& row)
{
    auto r = StatementFor(row);
    if (r.err) return r.err;
    if (IsOracle()) return BatchShape{"begin ", "", r.value, ";", "", "; end;"};
    return BatchShape{"", "", r.value, ";", "", ""};
}

// Element recorders give their values through PersistenceColumns, and the other recorders through
// PersistenceLinks; the choice is made at compile time with is_base_of.
template <class Recorder>
Result<rdb::Args> Inserted(const Recorder& record)
{
    RowJson json = WriteRowJson(record);
    if (json.err) return json.err;
    if constexpr (std::is_base_of_v<ElementRecorder, Recorder>) {
        return InsertValues(record.PersistenceColumns(), json);
    } else {
        return InsertValues(record.PersistenceLinks(), json);
    }
}

// Link rows pass true as the third argument of UpdateValues, as UpdateLink does, while
// UpdateTransition passes false.
template <class Recorder>
Result<rdb::Args> Updated(const Recorder& record)
{
    RowJson json = WriteRowJson(record);
    if (json.err) return json.err;
    if constexpr (std::is_base_of_v<ElementRecorder, Recorder>) {
        return UpdateValues(record.PersistenceColumns(), json);
    } else {
        return UpdateValues(record.PersistenceLinks(), json, true);
    }
}

// Collects the object id of each record in list order, using the given accessor to reach its
// persistence columns.
template <class Records, class Columns>
std::vector<std::string> IdsOf(const Records& records, Columns columns)
{
    std::vector<std::string> ids;
    for (const auto& r : records) ids.push_back(columns(*r).Objid);
    return ids;
}

}  // namespace

Error ElementPersitence::BatchStore(const ElementList& records)
{
    // An empty list succeeds without looking up any statement or touching the database; the other
    // batch methods do the same.
    if (records.empty()) return {};
    auto shape = InsertShape(sql::kBatchElementInsertHead, sql::kBatchElementInsertRow);
    if (shape.err) return fail(kExecFailure, shape.err);
    return RunBatches(m_conner, *m_logger, records, shape.value, Inserted<ElementRecorder>);
}

Error ElementPersitence::BatchStoreLinks(const LinkList& records)
{
    if (records.empty()) return {};
    auto shape = InsertShape(sql::kBatchLinkInsertHead, sql::kBatchLinkInsertRow);
    if (shape.err) return fail(kExecFailure, shape.err);
    return RunBatches(m_conner, *m_logger, records, shape.value, Inserted<LinkRecorder>);
}

Error ElementPersitence::BatchUpdate(const ElementList& records)
{
    if (records.empty()) return {};
    auto shape = UpdateOrDeleteShape(sql::kBatchElementUpdateRow);
    if (shape.err) return fail(kExecFailure, shape.err);
    return RunBatches(m_conner, *m_logger, records, shape.value, Updated<ElementRecorder>);
}

Error ElementPersitence::BatchUpdateLinks(const LinkList& records)
{
    if (records.empty()) return {};
    auto shape = UpdateOrDeleteShape(sql::kBatchLinkUpdateRow);
    if (shape.err) return fail(kExecFailure, shape.err);
    return RunBatches(m_conner, *m_logger, records, shape.value, Updated<LinkRecorder>);
}

Error ElementPersitence::BatchDelete(const ElementList& records)
{
    if (records.empty()) return {};
    // On Oracle, the ids are first written into the delete table, and a single statement then
    // deletes by that table instead of deleting in batches.
    if (IsOracle()) {
        auto ids =
            IdsOf(records, [](const ElementRecorder& r) -> const PersistenceBase& { return r.PersistenceColumns(); });
        if (Error err = fillDeleteElementTempTableData(ids))
            return fail("persitence.fillDeleteElementTempTableData error", err);
        return ExecBatch(m_conner, *m_logger, StatementFor(sql::kElementDeleteByTable).value, {});
    }
    // On the other databases, one delete per row is joined into batch statements, each taking the
    // element id as its only argument.
    auto shape = UpdateOrDeleteShape(sql::kElementDelete);
    if (shape.err) return fail(kExecFailure, shape.err);
    return RunBatches(m_conner, *m_logger, records, shape.value, [](const ElementRecorder& r) {
        return Result<rdb::Args>(rdb::Args{r.PersistenceColumns().Objid});
    });
}

Error ElementPersitence::BatchDeleteLinks(const LinkList& records)
{
    if (records.empty()) return {};
    if (IsOracle()) {
        auto ids = IdsOf(records, [](const LinkRecorder& r) -> const PersistenceLink& { return r.PersistenceLinks(); });
        if (Error err = fillDeleteLinkTempTableData(ids)) return fail("persitence.fillDeleteLinkTempTableData error", err);
        return ExecBatch(m_conner, *m_logger, StatementFor(sql::kLinkDeleteByTable).value, {});
    }
    auto shape = UpdateOrDeleteShape(sql::kLinkDelete);
    if (shape.err) return fail(kExecFailure, shape.err);
    return RunBatches(m_conner, *m_logger, records, shape.value, [](const LinkRecorder& r) {
        const std::string& id = r.PersistenceLinks().Objid;
        // The link delete statement takes the id three times, as DeleteLinkSingle does.
        return Result<rdb::Args>(rdb::Args{id, id, id});
    });
}

Error ElementPersitence::fillDeleteElementTempTableData(const std::vector<std::string>& ids)
{
    return fillDeleteTable(sql::kClearElementDeleteTable, sql::kFillElementDeleteTable, ids,
                           "clear workflow_meta_element_delete failed err");
}

Error ElementPersitence::fillDeleteLinkTempTableData(const std::vector<std::string>& ids)
{
    return fillDeleteTable(sql::kClearLinkDeleteTable, sql::kFillLinkDeleteTable, ids,
                           "clear workflow_meta_element_link_delete failed err");
}

Error ElementPersitence::fillDeleteTable(const StatementTable& clear, const StatementTable& fill,
                                         const std::vector<std::string>& ids, const char* clearFailure)
{
    // The table is cleared first, so it holds only these ids. Then one insert runs per id, and the
    // first failure stops the rest.
    if (Error err = exec(clear, {}, clearFailure)) return err;
    auto insert = StatementFor(fill);
    if (insert.err) return this->fail("store element err ", insert.err);
    for (const auto& id : ids) {
        if (auto r = m_conner.ExecContext(insert.value, {id}); r.err) return this->fail("store element err ", r.err);
    }
    return {};
}

// The steps run in this order: element stores, link stores, element updates, link updates, element
// deletes, link deletes. The first failing step stops the later ones and is wrapped with its own
// tag; earlier steps are not rolled back here.
Error ElementPersitence::BatchPersistence(const PersistenceElementsAndLinks& changes)
{
    struct Step {
        const char* failure;
        std::function<Error()> run;
    };
    const Step steps[] = {
        {"persitence.BatchStore err %s", [&] { return BatchStore(changes.StoreElements); }},
        {"persitence.BatchStoreLinks err %s", [&] { return BatchStoreLinks(changes.StoreLinks); }},
        {"persitence.BatchUpdate err %s", [&] { return BatchUpdate(changes.UpdateElements); }},
        {"persitence.BatchUpdateLinks err %s", [&] { return BatchUpdateLinks(changes.UpdateLinks); }},
        {"persitence.BatchDelete err %s", [&] { return BatchDelete(changes.DeleteElements); }},
        {"persitence.BatchDeleteLinks err %s", [&] { return BatchDeleteLinks(changes.DeleteLinks); }},
    };
    for (const auto& step : steps) {
        if (Error err = step.run()) return fail(step.failure, err);
    }
    return {};
}

}  // namespace wfmeta
