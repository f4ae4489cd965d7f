/*
 * Builds and runs the SQL that copies a 2024 document family into three middle tables: one for
 * documents, one for revisions and one for iterations. Each comes in a current form and a snapshot
 * (history) form. Every public insert first creates its middle table if it is missing, qualifies
 * the five family tables with the database name and user, and hands them to InsertDocuments,
 * InsertRevisions or InsertIterations. A null snapshot-table pointer selects current mode; a
 * non-null one adds snapshot columns, snapshot pairing in every join and a join to the snapshot
 * mapping table. Each private insert first probes the link tables for documents or revisions with
 * more than one current link. It then assembles a FROM chain from the join helpers, optionally
 * logs how many rows fall back to a default, and runs one INSERT ... SELECT. Boolean literals,
 * qualified names, index creation and column type words come from the general layer, so the SQL
 * follows that layer's dialect.
 */
#include "UpgradeDatabaseDocument2024.h"

#include "UpgradeDatabase2024.h"

#include "kel/database.h"
#include "kel/log.h"
#include "kel/sqlidentifier.h"

#include <utility>
#include <vector>

namespace {

using Db = CUpgradeDatabase2024;

// The 2024 document states.
const char* const kDesign = "'000000000001000000003289'";
const char* const kRelease = "'000000000002000000003289'";
const char* const kArchive = "'000000000003000000003289'";
const char* const kLock = "'000000000005000000003289'";

std::string Quoted(const std::string& text)
{
    return Db::TextLiteral("'", text);
}

// The internal name of a revision's document class: the revision class's
// name less "_revision" (nine characters), or all of it when shorter.
std::string MasterName(const std::string& toClass)
{
    // For example, "drawing_revision" has 16 characters; dropping the last 9 leaves "drawing".
    return toClass.size() < 9 ? toClass : toClass.substr(0, toClass.size() - 9);
}

// The snapshot pairing of two aliases, written before their own join
// conditions; nothing for current rows.
std::string SameSnapshot(bool snapshot, const char* a, const char* b)
{
    // For aliases doc and dr this yields "doc.snapshot_id=dr.snapshot_id AND
    // doc.snapshot_class_id=dr.snapshot_class_id AND ". The trailing AND lets the caller's own
    // conditions follow directly.
    if (!snapshot) return std::string();
    return std::string(a) + ".snapshot_id=" + b + ".snapshot_id AND " + a + ".snapshot_class_id=" + b +
           ".snapshot_class_id AND ";
}

const char* PartitionPrefix(bool snapshot)
{
    // The trailing comma lets this prefix sit in front of the roleA columns. Snapshot rows are
    // therefore numbered separately within each snapshot.
    return snapshot ? "snapshot_id,snapshot_class_id," : "";
}

// The document-to-revision link as alias dr. With currentOnly only the link
// to the current revision (the lowest revision id among several flagged);
// otherwise every link, numbered per document and flag when some document
// has two current ones.
std::string DocToRevisionJoin(const std::string& table, bool snapshot, bool duplicates, bool currentOnly,
                              const std::string& trueValue)
{
    // This links the document alias doc to the link rows whose A side is that document.
    const std::string on = " dr ON " + SameSnapshot(snapshot, "doc", "dr") +
                           "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id";
    const std::string partition = std::string(PartitionPrefix(snapshot)) + "roleA_id,roleA_class_id";
    if (currentOnly) {
        // Without duplicates, filtering on the current flag leaves at most one link per document,
        // because the duplicate probe found no document with two.
        if (!duplicates) return " INNER JOIN " + table + on + " AND dr.current_revision= " + trueValue;
        // The subquery numbers only the current links of each document, lowest roleB_id first, and
        // the join keeps row 1. For example, a document with current links to revisions 7 and 9
        // numbers them 1 and 2, and only revision 7 joins.
        return " INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY " + partition +
               " ORDER BY roleB_id) AS rowNumber, docMasCmp.* FROM " + table +
               " docMasCmp where docMasCmp.CURRENT_REVISION =" + trueValue + ")" + on + " AND dr.rowNumber = 1";
    }
    // Without duplicates every link joins as it is and no rowNumber column exists, so callers must
    // not read dr.rowNumber in this case.
    if (!duplicates) return " INNER JOIN " + table + on + " ";
    // Adding CURRENT_REVISION to the partition numbers current and non-current links separately.
    // Row 1 with the current flag set therefore marks exactly one current link per document, which
    // is what the latest flag at 577 relies on.
    return " INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY " + partition +
           ",CURRENT_REVISION ORDER BY roleB_id) AS rowNumber, docMasCmp.* FROM " + table + " docMasCmp )" + on + " ";
}

std::string RevisionJoin(const std::string& table, bool snapshot)
{
    // Follows the link's B side to the revision row, aliased rev.
    return " INNER JOIN " + table + " rev ON " + SameSnapshot(snapshot, "dr", "rev") +
           "dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id ";
}

// The revision-to-iteration link as alias ri, as DocToRevisionJoin.
std::string RevToIterationJoin(const std::string& table, bool snapshot, bool duplicates, bool currentOnly,
                               const std::string& trueValue)
{
    const std::string on = " ri ON " + SameSnapshot(snapshot, "rev", "ri") +
                           "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id";
    const std::string partition = std::string(PartitionPrefix(snapshot)) + "roleA_id,roleA_class_id";
    if (currentOnly) {
        // Without duplicates, filtering on the current flag gives each revision at most one
        // iteration.
        if (!duplicates) return " INNER JOIN " + table + on + " AND ri.current_iteration=" + trueValue;
        // With duplicates, only the current iteration links are numbered per revision, and the one
        // with the lowest roleb_id is kept.
        return " INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY " + partition +
               " ORDER BY roleb_id) AS rowNumber, docRevCmp.* FROM " + table +
               " docRevCmp where docRevCmp.current_iteration =" + trueValue + ")" + on + " AND ri.rowNumber = 1";
    }
    if (!duplicates) return " INNER JOIN " + table + on + " ";
    // As at 339, the partition includes CURRENT_ITERATION, so row 1 among the current links is
    // unique per revision.
    return " INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY " + partition +
           ",CURRENT_ITERATION ORDER BY roleB_id) AS rowNumber, docRevCmp.* FROM " + table + " docRevCmp )" + on + " ";
}

std::string IterationJoin(const std::string& table, bool snapshot)
{
    // Follows the revision-to-iteration link's B side to the iteration row, aliased itr.
    return " INNER JOIN " + table + " itr ON " + SameSnapshot(snapshot, "ri", "itr") +
           "ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id ";
}

// Rows of snapshots that the snapshot class's middle table maps; nothing for
// current rows.
std::string SnapshotJoin(const std::string* snapshotMiddleTable)
{
    // In snapshot mode this inner join drops every row whose snapshot the mapping table does not
    // list. It also supplies u.object_id for the snapshot_object_id column.
    if (!snapshotMiddleTable) return std::string();
    return " INNER JOIN " + CSqlIdentifier::Check(*snapshotMiddleTable) +
           " u ON doc.snapshot_id=u.source_object_id AND doc.snapshot_class_id=u.source_class_id";
}

// The leading columns of every middle row, and what the select list gives
// them from the 2024 row of `alias`.
std::string IdentityColumns(bool snapshot)
{
    // These names must keep the same order as the values from IdentityValues, because the INSERT
    // pairs columns with select items by position. Both strings end in ", " so the caller can
    // append its own columns.
    return snapshot ? "source_class_id, source_object_id, source_snapshot_class_id, source_snapshot_object_id, "
                      "internal_name, object_id, snapshot_object_id, "
                    : "source_class_id, source_object_id, internal_name, object_id, ";
}

std::string IdentityValues(const char* alias, const std::string& toClass, bool snapshot)
{
    const std::string a(alias);
    // object_id receives the same old obj_id as source_object_id; only internal_name changes to
    // the new class.
    std::string values = a + ".class_id AS source_class_id, " + a + ".obj_id AS source_object_id, ";
    if (snapshot)
        values += a + ".snapshot_class_id AS source_snapshot_class_id, " + a +
                  ".snapshot_id AS source_snapshot_object_id, ";
    values += Quoted(toClass) + " AS internal_name, " + a + ".obj_id AS object_id, ";
    // snapshot_object_id is the new id of the snapshot, taken from the mapping table u joined by
    // SnapshotJoin.
    if (snapshot) values += "u.object_id AS snapshot_object_id, ";
    return values;
}

// A released document: in the release or the archive state.
std::string ReleasedOr(const std::string& trueValue, const std::string& column)
{
    // The CASE is left open: the caller appends its own ELSE and END, as the valid flag at 581
    // does. Both WHEN branches give true, so any other state, or a column that is not true, falls
    // to the caller's ELSE.
    return "CASE  WHEN doc.state=" + std::string(kRelease) + " AND " + column + "= " + trueValue + " THEN " +
           trueValue + " WHEN doc.state=" + kArchive + " AND " + column + "= " + trueValue + " THEN " + trueValue;
}

// Column kinds of the middle tables.
enum class Kind { OldId, NewId, Text, Flag, Time };
// One middle-table column: its type kind, a length used only by text columns, whether NULL is
// allowed, and an optional DEFAULT expression.
struct Column {
    const char* name;
    Kind kind;
    int length;          // text columns
    bool nullable;
    const char* value;   // default, or nullptr
};

// layout 0 picks the document columns, 1 the revision columns, and any other value the iteration
// columns. They are always placed after the old and new identity columns.
std::vector<Column> Columns(int layout, bool snapshot)
{
    // The leading columns follow the order of the primary keys built at 838, but their order here
    // is independent of the INSERT column lists, which name columns explicitly.
    std::vector<Column> columns = {{"source_object_id", Kind::OldId, 0, false, nullptr},
                                   {"source_class_id", Kind::OldId, 0, false, nullptr}};
    if (snapshot) {
        columns.push_back({"source_snapshot_object_id", Kind::OldId, 0, false, nullptr});
        columns.push_back({"source_snapshot_class_id", Kind::OldId, 0, false, nullptr});
    }
    columns.push_back({"internal_name", Kind::Text, 56, false, nullptr});
    columns.push_back({"object_id", Kind::NewId, 0, false, nullptr});
    if (snapshot) columns.push_back({"snapshot_object_id", Kind::NewId, 0, false, nullptr});
    // The class-specific lists are static and built once; each call copies the chosen one onto its
    // own vector.
    static const std::vector<Column> document = {{"current_revision_number", Kind::Text, 32, false, nullptr},
                                                 {"file_size", Kind::NewId, 0, false, nullptr}};
    static const std::vector<Column> revision = {
        {"latest_flag", Kind::Flag, 0, false, nullptr},
        {"valid_flag", Kind::Flag, 0, false, nullptr},
        {"source_revision_internal_name", Kind::Text, 64, false, nullptr},
        {"master_internal_name", Kind::Text, 64, false, nullptr},
        {"master_object_id", Kind::NewId, 0, false, nullptr},
        {"security_level", Kind::Text, 64, true, nullptr},
        {"file_size", Kind::NewId, 0, false, nullptr},
        {"release_datetime", Kind::Time, 0, true, nullptr},
        {"release_description", Kind::Text, 256, true, nullptr},
        {"releaser_internal_name", Kind::Text, 64, true, "'person'"},
        {"releaser_object_id", Kind::NewId, 0, true, nullptr},
        {"lifecycle_state", Kind::Text, 64, false, nullptr},
        {"checkout_flag", Kind::Flag, 0, false, nullptr}};
    static const std::vector<Column> iteration = {{"latest_flag", Kind::Flag, 0, false, nullptr},
                                                  {"valid_flag", Kind::Flag, 0, false, nullptr},
                                                  {"security_level", Kind::Text, 64, true, nullptr},
                                                  {"reason", Kind::Text, 512, true, nullptr}};
    const std::vector<Column>& own = layout == 0 ? document : layout == 1 ? revision : iteration;
    columns.insert(columns.end(), own.begin(), own.end());
    // Only current middle tables get from_history_flag. It is nullable with default 0, and no
    // insert here writes it, so every row takes the default.
    if (!snapshot) columns.push_back({"from_history_flag", Kind::Flag, 0, true, "0"});
    return columns;
}

}  // namespace

// The layer and connection are shared with the factory's caller; the database name and user are
// kept to qualify every table name this class uses.
CUpgradeDatabaseDocument2024::CUpgradeDatabaseDocument2024(LayerPtr layer, ConnectionPtr connection,
                                                           std::string dbName, std::string dbUser)
    : m_layer(std::move(layer)), m_connection(std::move(connection)), m_dbName(std::move(dbName)),
      m_dbUser(std::move(dbUser))
{
}

CUpgradeDatabaseDocument2024::~CUpgradeDatabaseDocument2024() = default;

void CUpgradeDatabaseDocument2024::InsertDocumentMiddleTable(const std::string& middleTable, const std::string& toClass,
                                                             const std::string& documentTable,
                                                             const std::string& docToRevTable,
                                                             const std::string& revisionTable,
                                                             const std::string& revToItrTable,
                                                             const std::string& iterationTable)
{
    // The table is created only when missing. An existing table is reused and rows are appended,
    // so a row whose source_object_id is already present collides with the primary key.
    if (!m_layer->ExistTable(m_connection, middleTable)) CreateDocumentMiddleTable(middleTable);
    // Passing nullptr selects current mode throughout InsertDocuments.
    InsertDocuments(middleTable, toClass,
                    Qualify(documentTable, docToRevTable, revisionTable, revToItrTable, iterationTable), nullptr,
                    "CUpgradeDatabaseDocument2024::InsertDocumentMiddleTable");
}

void CUpgradeDatabaseDocument2024::InsertRevisionMiddleTable(const std::string& middleTable, const std::string& toClass,
                                                             const std::string& documentTable,
                                                             const std::string& docToRevTable,
                                                             const std::string& revisionTable,
                                                             const std::string& revToItrTable,
                                                             const std::string& iterationTable)
{
    if (!m_layer->ExistTable(m_connection, middleTable)) CreateRevisionMiddleTable(middleTable);
    InsertRevisions(middleTable, toClass,
                    Qualify(documentTable, docToRevTable, revisionTable, revToItrTable, iterationTable), nullptr,
                    "CUpgradeDatabaseDocument2024::InsertRevisionMiddleTable");
}

void CUpgradeDatabaseDocument2024::InsertIterationMiddleTable(const std::string& middleTable,
                                                              const std::string& toClass,
                                                              const std::string& documentTable,
                                                              const std::string& docToRevTable,
                                                              const std::string& revisionTable,
                                                              const std::string& revToItrTable,
                                                              const std::string& iterationTable)
{
    if (!m_layer->ExistTable(m_connection, middleTable)) CreateIterationMiddleTable(middleTable);
    // No function name is passed, because InsertIterations logs no fallback count.
    InsertIterations(middleTable, toClass,
                     Qualify(documentTable, docToRevTable, revisionTable, revToItrTable, iterationTable), nullptr);
}

void CUpgradeDatabaseDocument2024::InsertHDocumentMiddleTableWithSnap(
    const std::string& middleTable, const std::string& toClass, const std::string& documentTable,
    const std::string& docToRevTable, const std::string& revisionTable, const std::string& revToItrTable,
    const std::string& iterationTable, const std::string& snapshotMiddleTable)
{
    if (!m_layer->ExistTable(m_connection, middleTable)) CreateHDocumentMiddleTable(middleTable);
    // This is the address of a reference parameter. It stays valid only while this call runs,
    // which is enough because the insert runs synchronously.
    InsertDocuments(middleTable, toClass,
                    Qualify(documentTable, docToRevTable, revisionTable, revToItrTable, iterationTable),
                    &snapshotMiddleTable, "CUpgradeDatabaseDocument2024::InsertHDocumentMiddleTableWithSnap");
}

void CUpgradeDatabaseDocument2024::InsertHRevisionMiddleTableWithSnap(
    const std::string& middleTable, const std::string& toClass, const std::string& documentTable,
    const std::string& docToRevTable, const std::string& revisionTable, const std::string& revToItrTable,
    const std::string& iterationTable, const std::string& snapshotMiddleTable)
{
    if (!m_layer->ExistTable(m_connection, middleTable)) CreateHRevisionMiddleTable(middleTable);
    InsertRevisions(middleTable, toClass,
                    Qualify(documentTable, docToRevTable, revisionTable, revToItrTable, iterationTable),
                    &snapshotMiddleTable, "CUpgradeDatabaseDocument2024::InsertHRevisionMiddleTableWithSnap");
}

void CUpgradeDatabaseDocument2024::InsertHIterationMiddleTableWithSnap(
    const std::string& middleTable, const std::string& toClass, const std::string& documentTable,
    const std::string& docToRevTable, const std::string& revisionTable, const std::string& revToItrTable,
    const std::string& iterationTable, const std::string& snapshotMiddleTable)
{
    if (!m_layer->ExistTable(m_connection, middleTable)) CreateHIterationMiddleTable(middleTable);
    InsertIterations(middleTable, toClass,
                     Qualify(documentTable, docToRevTable, revisionTable, revToItrTable, iterationTable),
                     &snapshotMiddleTable);
}

void CUpgradeDatabaseDocument2024::InsertDocuments(const std::string& middleTable, const std::string& toClass,
                                                   const Family& family, const std::string* snapshotMiddleTable,
                                                   const char* function)
{
    const bool snapshot = snapshotMiddleTable != nullptr;
    const std::string trueValue = GetBoolSqlValue(true);
    // These probes decide whether the join helpers use plain joins or ROW_NUMBER subqueries that
    // keep one current link per document and per revision.
    const bool duplicateRevisions =
        snapshot ? QueryHDuplicateRevisions(family.docToRev) : QueryDuplicateRevisions(family.docToRev);
    const bool duplicateIterations =
        snapshot ? QueryHDuplicateIterations(family.revToItr) : QueryDuplicateIterations(family.revToItr);
    // The chain follows document to current revision to current iteration, all by inner joins.
    // Each document yields at most one row, and a document lacking a current revision or a current
    // iteration yields none.
    const std::string from = family.document + " doc " +
                             DocToRevisionJoin(family.docToRev, snapshot, duplicateRevisions, true, trueValue) +
                             RevisionJoin(family.revision, snapshot) +
                             RevToIterationJoin(family.revToItr, snapshot, duplicateIterations, true, trueValue) +
                             IterationJoin(family.iteration, snapshot) + SnapshotJoin(snapshotMiddleTable);
    // A current revision without a number would reject the whole class
    // (the column is NOT NULL).
    ReportFallback(function, CountRows(from, "rev.revision_no IS NULL"),
                   "documents whose current revision has no number, given an empty current_revision_number",
                   middleTable);
    // COALESCE replaces a missing revision number with the layer's empty text, which is what the
    // count above reports.
    Execute("INSERT INTO " + CSqlIdentifier::Check(middleTable) + " (" + IdentityColumns(snapshot) +
            "current_revision_number, file_size ) SELECT " + IdentityValues("doc", toClass, snapshot) +
            "COALESCE(rev.revision_no, " + GetEmptyTextSql() +
            ") AS current_revision_number, itr.file_size AS file_size FROM " + from);
}

void CUpgradeDatabaseDocument2024::InsertRevisions(const std::string& middleTable, const std::string& toClass,
                                                   const Family& family, const std::string* snapshotMiddleTable,
                                                   const char* function)
{
    const bool snapshot = snapshotMiddleTable != nullptr;
    const std::string trueValue = GetBoolSqlValue(true);
    const std::string falseValue = GetBoolSqlValue(false);
    // Each call runs the probe query again.
    auto duplicateRevisions = [&] {
        return snapshot ? QueryHDuplicateRevisions(family.docToRev) : QueryDuplicateRevisions(family.docToRev);
    };

    // With duplicate current links only row 1 is latest. In the 7-and-9 example, revision 7 gets
    // latest_flag true and revision 9 false. Without duplicates the link's own flag is copied.
    const std::string latest = duplicateRevisions() ? "CASE  WHEN dr.rowNumber = 1 AND dr.current_revision= " +
                                                          trueValue + " THEN " + trueValue + " ELSE " + falseValue +
                                                          " END "
                                                    : std::string("dr.current_revision");
    // A revision is valid only when its link is current and its document is in the release or the
    // archive state; every other case gets false.
    const std::string valid = ReleasedOr(trueValue, "dr.current_revision") + " ELSE " + falseValue + " END ";
    // A document state outside the four would leave the NOT NULL lifecycle
    // state empty and reject the whole class: such a revision is in design.
    const std::string lifecycle = "CASE WHEN dr.current_revision=" + trueValue + " THEN (CASE WHEN doc.state=" +
                                  kDesign + " THEN 'design' WHEN doc.state=" + kRelease +
                                  " THEN 'release' WHEN doc.state=" + kArchive + " THEN 'archive' WHEN doc.state=" +
                                  kLock + " THEN 'lock' ELSE 'design' END) ELSE 'release' END ";
    // A non-current revision is never checked out. Snapshot tables receive a literal 0 here rather
    // than the layer's false literal.
    const std::string checkout = "CASE WHEN dr.current_revision=" + trueValue + " THEN doc.checkoutflag ELSE " +
                                 (snapshot ? std::string("0") : falseValue) + " END ";

    // The same probe runs again for the join, so the latest flag and the join see matching results
    // unless the link table changes between the two calls.
    const bool duplicateJoin = duplicateRevisions();
    const bool duplicateIterations =
        snapshot ? QueryHDuplicateIterations(family.revToItr) : QueryDuplicateIterations(family.revToItr);
    // Unlike documents, every document-to-revision link joins, so each revision of a document gets
    // a row, but only its current iteration. The left join keeps revisions whose iteration's last
    // modifier matches no person; they get a NULL releaser.
    const std::string from = family.document + " doc " +
                             DocToRevisionJoin(family.docToRev, snapshot, duplicateJoin, false, trueValue) +
                             RevisionJoin(family.revision, snapshot) +
                             RevToIterationJoin(family.revToItr, snapshot, duplicateIterations, true, trueValue) +
                             IterationJoin(family.iteration, snapshot) + " LEFT JOIN " + QualifiedPersons() +
                             " p ON itr.lastmodifier=p.name" + SnapshotJoin(snapshotMiddleTable);
    // This counts current revisions whose document state is NULL or none of the four constants;
    // these are the rows the lifecycle CASE turns into design.
    ReportFallback(function,
                   CountRows(from, "dr.current_revision=" + trueValue + " AND (doc.state IS NULL OR doc.state NOT IN (" +
                                       kDesign + "," + kRelease + "," + kArchive + "," + kLock + "))"),
                   "current revisions of a document in no known state, given the lifecycle state design", middleTable);
    // source_revision_internal_name is the new class itself, master_internal_name is that name
    // with its nine-character suffix removed, and releaser_internal_name is always 'person'.
    Execute("INSERT INTO " + CSqlIdentifier::Check(middleTable) + " (" + IdentityColumns(snapshot) +
            "latest_flag, valid_flag, source_revision_internal_name, master_internal_name, master_object_id, "
            "security_level, file_size, release_datetime, release_description, releaser_internal_name, "
            "releaser_object_id, lifecycle_state, checkout_flag ) SELECT " +
            IdentityValues("rev", toClass, snapshot) + latest + " AS latest_flag, " + valid + " AS valid_flag, " +
            Quoted(toClass) + " AS source_revision_internal_name, " + Quoted(MasterName(toClass)) +
            " AS master_internal_name, doc.obj_id AS master_object_id, doc.SecurityLevel AS security_level, "
            "itr.file_size AS file_size, " +
            GetReleaseDatetimeSql() + " AS release_datetime, " + GetReleaseDescriptionSql() +
            " AS release_description, 'person' AS releaser_internal_name, " + GetReleaserSql() + ", " + lifecycle +
            " AS lifecycle_state, " + checkout + " AS checkout_flag FROM " + from);
}

void CUpgradeDatabaseDocument2024::InsertIterations(const std::string& middleTable, const std::string& toClass,
                                                    const Family& family, const std::string* snapshotMiddleTable)
{
    const bool snapshot = snapshotMiddleTable != nullptr;
    const std::string trueValue = GetBoolSqlValue(true);
    const std::string falseValue = GetBoolSqlValue(false);
    auto duplicateIterations = [&] {
        return snapshot ? QueryHDuplicateIterations(family.revToItr) : QueryDuplicateIterations(family.revToItr);
    };

    // With duplicate current iteration links, only row 1 of the current ones is latest for each
    // revision; without duplicates the link's current_iteration flag is copied.
    const std::string latest = duplicateIterations() ? "CASE  WHEN ri.rowNumber = 1 AND ri.current_iteration= " +
                                                           trueValue + " THEN " + trueValue + " ELSE " + falseValue +
                                                           " END "
                                                     : std::string("ri.current_iteration");
    // The current iteration of the current revision of a released document.
    const std::string valid = "CASE   WHEN doc.state=" + std::string(kRelease) + " AND dr.current_revision=" +
                              trueValue + " AND ri.current_iteration=" + trueValue + "  THEN " + trueValue +
                              "  WHEN doc.state=" + kArchive + " AND dr.current_revision=" + trueValue +
                              " AND ri.current_iteration=" + trueValue + "  THEN " + trueValue + "  ELSE  " +
                              falseValue + " END";
    // The probe runs again for the join, as in InsertRevisions.
    const bool duplicateJoin = duplicateIterations();
    // Both links join with currentOnly false and the document link without numbering, so every
    // iteration of every revision gets a row.
    Execute("INSERT INTO " + CSqlIdentifier::Check(middleTable) + " (" + IdentityColumns(snapshot) +
            "latest_flag, valid_flag, security_level, reason ) SELECT " + IdentityValues("itr", toClass, snapshot) +
            latest + " AS latest_flag, " + valid +
            " AS valid_flag, doc.SecurityLevel AS security_level, itr.description AS reason FROM " + family.document +
            " doc " + DocToRevisionJoin(family.docToRev, snapshot, false, false, trueValue) +
            RevisionJoin(family.revision, snapshot) +
            RevToIterationJoin(family.revToItr, snapshot, duplicateJoin, false, trueValue) +
            IterationJoin(family.iteration, snapshot) + SnapshotJoin(snapshotMiddleTable));
}

std::string CUpgradeDatabaseDocument2024::GetBoolSqlValue(bool value)
{
    // The layer turns the "$true"/"$false" token into its own boolean literal, so the flag
    // comparisons follow the target dialect.
    return m_layer->GetBoolLiteral(value ? "$true" : "$false");
}

std::string CUpgradeDatabaseDocument2024::GetReleaserSql()
{
    const std::string trueValue = GetBoolSqlValue(true);
    // This refers to the aliases dr, doc and p, so it only fits a FROM that defines all three,
    // such as the one built in InsertRevisions.
    return "CASE  WHEN dr.current_revision=" + GetBoolSqlValue(false) + " THEN p.obj_id WHEN dr.current_revision=" +
           trueValue + " AND (doc.state=" + kRelease + " OR doc.state=" + kArchive +
           ")  THEN p.obj_id ELSE p.obj_id END ";
}

std::string CUpgradeDatabaseDocument2024::ReleaseCase(const std::string& value)
{
    // A non-current revision gets the value, as does a current revision of a document in the
    // release or archive state. Any other current revision gets NULL. For example, the current
    // revision of a document in the design state has no release time.
    return "CASE  WHEN dr.current_revision=" + GetBoolSqlValue(false) + " THEN " + value +
           " WHEN dr.current_revision=" + GetBoolSqlValue(true) + " AND (doc.state=" + kRelease + " OR doc.state=" +
           kArchive + ")  THEN " + value + " ELSE NULL END ";
}

std::string CUpgradeDatabaseDocument2024::GetReleaseDatetimeSql()
{
    // The release time is the iteration's last-modify date, filtered through ReleaseCase.
    return ReleaseCase("itr.lastmodifydate");
}

std::string CUpgradeDatabaseDocument2024::GetEmptyTextSql()
{
    // This is an empty SQL text literal, used as the COALESCE fallback for a missing revision
    // number.
    return "''";
}

bool CUpgradeDatabaseDocument2024::QueryDuplicateRevisions(const std::string& linkTable)
{
    // The query returns one row for each document with more than one current revision link, so any
    // row at all means duplicates exist.
    return HasDuplicates("select roleA_id, roleA_class_id,count(*) from " + linkTable +
                         " where current_revision = " + GetBoolSqlValue(true) +
                         " group by  roleA_id, roleA_class_id having count(*) >1");
}

bool CUpgradeDatabaseDocument2024::QueryDuplicateIterations(const std::string& linkTable)
{
    return HasDuplicates("select roleA_id, roleA_class_id,count(*) from " + linkTable +
                         " where current_iteration= " + GetBoolSqlValue(true) +
                         " group by  roleA_id, roleA_class_id having count(*) >1");
}

bool CUpgradeDatabaseDocument2024::QueryHDuplicateRevisions(const std::string& linkTable)
{
    // The history variant groups by snapshot as well, so the same document holding one current
    // link in each of two snapshots is not a duplicate.
    return HasDuplicates("select roleA_id, roleA_class_id,snapshot_id, snapshot_class_id ,count(*) from " + linkTable +
                         " where current_revision = " + GetBoolSqlValue(true) +
                         " group by  roleA_id, roleA_class_id,snapshot_id, snapshot_class_id having count(*) >1");
}

bool CUpgradeDatabaseDocument2024::QueryHDuplicateIterations(const std::string& linkTable)
{
    return HasDuplicates("select roleA_id, roleA_class_id,snapshot_id, snapshot_class_id,count(*) from " + linkTable +
                         " where current_iteration= " + GetBoolSqlValue(true) +
                         " group by roleA_id, roleA_class_id,snapshot_id, snapshot_class_id having count(*) >1");
}

bool CUpgradeDatabaseDocument2024::HasDuplicates(const std::string& sql)
{
    // Only the presence of a first row matters; the counts in the result are never read.
    CDatabaseWrapper db(m_connection);
    db.InitializeSQL(sql);
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    return !rs.IsEof();
}

CUpgradeDatabaseDocument2024::Family CUpgradeDatabaseDocument2024::Qualify(const std::string& documentTable,
                                                                           const std::string& docToRevTable,
                                                                           const std::string& revisionTable,
                                                                           const std::string& revToItrTable,
                                                                           const std::string& iterationTable)
{
    // The five names are qualified with the database name and user held by this object, in the
    // order the Family fields expect.
    return {m_layer->GetQualifiedTableName(m_dbName, m_dbUser, documentTable),
            m_layer->GetQualifiedTableName(m_dbName, m_dbUser, docToRevTable),
            m_layer->GetQualifiedTableName(m_dbName, m_dbUser, revisionTable),
            m_layer->GetQualifiedTableName(m_dbName, m_dbUser, revToItrTable),
            m_layer->GetQualifiedTableName(m_dbName, m_dbUser, iterationTable)};
}

std::string CUpgradeDatabaseDocument2024::QualifiedPersons()
{
    // One person per name, the lowest id: two persons of one name would give
    // a revision two rows, and the middle table's key rejects the class.
    return "(SELECT name, MIN(obj_id) AS obj_id FROM " + m_layer->GetQualifiedTableName(m_dbName, m_dbUser, "t_person") +
           " GROUP BY name)";
}

int64_t CUpgradeDatabaseDocument2024::CountRows(const std::string& from, const std::string& condition)
{
    CDatabaseWrapper db(m_connection);
    db.InitializeSQL("SELECT count(*) FROM " + from + " WHERE " + condition);
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    // An empty result counts as zero rather than failing.
    return rs.IsEof() ? 0 : rs.GetInt64FieldByIndex(0);
}

void CUpgradeDatabaseDocument2024::ReportFallback(const char* function, int64_t count, const std::string& what,
                                                  const std::string& middleTable)
{
    // A zero count writes nothing, so the log only lists fallbacks that actually happen.
    if (count <= 0) return;
    CLog::Print(__FILE__, __LINE__, function, "infomsg", KELLogLevel::Info,
                what + ": " + std::to_string(count) + " middleTable:" + middleTable);
}

void CUpgradeDatabaseDocument2024::Execute(const std::string& sql)
{
    // Each statement runs through a new wrapper on the shared connection; nothing here commits, so
    // transaction control stays with the caller.
    CDatabaseWrapper db(m_connection);
    db.InitializeSQL(sql);
    db.ExecuteSQL();
}

// The six Create wrappers differ only in layout and snapshot mode; each delegates to
// CreateMiddleTable.
void CUpgradeDatabaseDocument2024::CreateDocumentMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Document, false);
}

void CUpgradeDatabaseDocument2024::CreateRevisionMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Revision, false);
}

void CUpgradeDatabaseDocument2024::CreateIterationMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Iteration, false);
}

void CUpgradeDatabaseDocument2024::CreateHDocumentMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Document, true);
}

void CUpgradeDatabaseDocument2024::CreateHRevisionMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Revision, true);
}

void CUpgradeDatabaseDocument2024::CreateHIterationMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Iteration, true);
}

void CUpgradeDatabaseDocument2024::UpdateFileType(const std::string& fileTable, const std::string& iterationTable,
                                                  const std::string& itrToFileTable)
{
    // The SQL comes from FileTypeUpdateSql in current mode; UpdateHFileType makes the same call
    // with snapshot mode.
    Execute(FileTypeUpdateSql(fileTable, iterationTable, itrToFileTable, false));
}

void CUpgradeDatabaseDocument2024::UpdateHFileType(const std::string& fileTable, const std::string& iterationTable,
                                                   const std::string& itrToFileTable)
{
    Execute(FileTypeUpdateSql(fileTable, iterationTable, itrToFileTable, true));
}

void CUpgradeDatabaseDocument2024::UpdateRedlineFile(const std::string& redlineTable,
                                                     const std::string& itrToFileTable,
                                                     const std::string& revToItrTable,
                                                     const std::string& docToRevTable,
                                                     const std::string& documentTable)
{
    // The tables are passed in the same file-upward order in which RedlineUpdate hands them over.
    Execute(RedlineUpdateSql(redlineTable, itrToFileTable, revToItrTable, docToRevTable, documentTable, false));
}

void CUpgradeDatabaseDocument2024::UpdateHRedlineFile(const std::string& redlineTable,
                                                      const std::string& itrToFileTable,
                                                      const std::string& revToItrTable,
                                                      const std::string& docToRevTable,
                                                      const std::string& documentTable)
{
    Execute(RedlineUpdateSql(redlineTable, itrToFileTable, revToItrTable, docToRevTable, documentTable, true));
}

void CUpgradeDatabaseDocument2024::CreateMiddleTable(const std::string& table, Layout layout, bool snapshot)
{
    const ColumnWords& words = GetColumnWords();
    std::string sql = "CREATE TABLE " + CSqlIdentifier::Check(table) + "(";
    bool first = true;
    // The Layout value is passed as an int and mapped by Columns, so its numeric value selects the
    // column list.
    for (const Column& c : Columns(static_cast<int>(layout), snapshot)) {
        if (!first) sql += ", ";
        first = false;
        sql += c.name;
        sql += " ";
        switch (c.kind) {
        case Kind::OldId: sql += words.oldId; break;
        case Kind::NewId: sql += words.newId; break;
        // A text column takes its length from the entry: for example, internal_name becomes the
        // dialect's text word followed by "(56)".
        case Kind::Text: sql += std::string(words.text) + "(" + std::to_string(c.length) + ")"; break;
        case Kind::Flag: sql += words.flag; break;
        case Kind::Time: sql += words.time; break;
        }
        // DEFAULT is placed before the NULL or NOT NULL keyword; only releaser_internal_name and
        // from_history_flag carry one.
        if (c.value) sql += std::string(" DEFAULT ") + c.value;
        sql += c.nullable ? " NULL" : " NOT NULL";
    }
    // A current table is keyed by the old object id alone. A snapshot table is keyed by snapshot
    // object, snapshot class and old object id, so one object can appear once in each snapshot.
    sql += snapshot ? ",primary key(source_snapshot_object_id,source_snapshot_class_id,source_object_id))"
                    : ",primary key(source_object_id))";
    // The dialect's ending words go after the closing parenthesis.
    Execute(sql + words.ending);
    // Only current tables get the extra index, named "IDX_" plus the table name, over
    // source_object_id and source_class_id.
    if (!snapshot) m_layer->CreateIndex(m_connection, table, "IDX_" + table, "source_object_id, source_class_id");
}

std::string CUpgradeDatabaseDocument2024::AllOf(const std::vector<std::string>& conditions)
{
    std::string all;
    // Conditions are joined with AND in list order: {"a", "b"} gives "a AND b", and an empty list
    // gives an empty string.
    for (const std::string& condition : conditions) all += (all.empty() ? "" : " AND ") + condition;
    return all;
}

namespace {

// "a.<pa>OBJECT_ID=b.<pb>OBJECT_ID AND a.<pa>INTERNAL_NAME=b.<pb>INTERNAL_NAME",
// then, for snapshot rows, the two rows' snapshot.
std::string SameObject(const char* a, const char* roleA, const char* b, const char* roleB, bool snapshot)
{
    const std::string left(a), right(b);
    // For example, SameObject("f", "", "itrToFile", "ROLEB_", false) gives
    // "f.OBJECT_ID=itrToFile.ROLEB_OBJECT_ID AND f.INTERNAL_NAME=itrToFile.ROLEB_INTERNAL_NAME".
    std::string sql = left + "." + roleA + "OBJECT_ID=" + right + "." + roleB + "OBJECT_ID AND " + left + "." + roleA +
                      "INTERNAL_NAME=" + right + "." + roleB + "INTERNAL_NAME";
    if (snapshot)
        sql += " AND " + left + ".SNAPSHOT_OBJECT_ID=" + right + ".SNAPSHOT_OBJECT_ID AND " + left +
               ".SNAPSHOT_INTERNAL_NAME=" + right + ".SNAPSHOT_INTERNAL_NAME";
    return sql;
}

}  // namespace

std::vector<std::string> CUpgradeDatabaseDocument2024::FileTypeJoin(bool snapshot)
{
    // Two conditions: the file matches the link's B side, and the link's A side matches the
    // iteration.
    return {SameObject("f", "", "itrToFile", "ROLEB_", snapshot), SameObject("itrToFile", "ROLEA_", "itr", "", snapshot)};
}

std::vector<std::string> CUpgradeDatabaseDocument2024::RedlineFileJoin(bool snapshot)
{
    // Four conditions walk from the file up to the document. Each link's A side meets the next
    // link's B side, ending at the document alias doc.
    return {SameObject("f", "", "itrToFile", "ROLEB_", snapshot),
            SameObject("itrToFile", "ROLEA_", "revToItr", "ROLEB_", snapshot),
            SameObject("revToItr", "ROLEA_", "docToRev", "ROLEB_", snapshot),
            SameObject("docToRev", "ROLEA_", "doc", "", snapshot)};
}
