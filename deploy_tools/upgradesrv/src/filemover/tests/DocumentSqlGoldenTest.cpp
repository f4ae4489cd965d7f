// Golden texts of the document SQL layer on SQL Server and Oracle, which
// cannot run here, through the recording connection: the middle tables, the
// inserts in both join forms (the duplicate checks' answers scripted), the
// updates and the expressions. Statements of one operation are joined by a
// line break, in the order they ran.
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeDatabaseDocument2024.h"
#include "UpgradeDatabaseDocument2024Factory.h"

#include "kel/database_recording.h"

#include "testsupport/StatementGolden.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using coremovertest::GoldenCase;
using coremovertest::Oracle;
using coremovertest::SQLServer;
using Doc = CUpgradeDatabaseDocument2024;

// The statements an operation runs; `found` answers the table-exists test and
// every duplicate check (a row, or none).
std::string Run(DBType type, bool found, const std::function<void(Doc&)>& operation)
{
    // Each run gets its own recording connection, so the texts collected below hold only the
    // statements of this one operation. The same DBType is given to both factories below, so the
    // connection, the layer and the document are all built for one database type. Mixing types
    // here would pair the answers and the recorded texts of one type with statement text generated
    // for the other.
    auto connection = CRecordingConnection::Create(type);
    // Queues four one-column answers before anything runs. With found true, each answer holds one
    // row with the value 1; with found false, each holds no rows. Four is the number of reading
    // statements in the whole document run golden below: the table test, the two duplicate checks
    // and the count. Operations that read fewer leave answers unused. Every answer is the same, so
    // the table test and the duplicate checks within one run always get the same reply. Tables and
    // duplicates cannot be set apart in a single run.
    for (int i = 0; i < 4; ++i) connection->PushResult({"x"}, found ? std::vector<std::vector<DBVariantValue>>{{1}}
                                                                     : std::vector<std::vector<DBVariantValue>>{});
    // Builds the dialect layer for the type. It is not used directly in this test; it is handed to
    // the document factory on the next line, which receives it together with the connection.
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
    // The last two arguments are the source database names. The SQL Server goldens qualify source
    // tables as PLM24.dbo.T_DRAWING and the Oracle goldens as plm24.T_DRAWING, so each type's
    // texts carry one of the two spellings. Middle tables such as U_Drawing and the U_Snapshot
    // join stay unqualified in every golden, and so do the t_ tables passed to the update methods.
    // Changing either string changes every qualified source name in the expected inserts and
    // duplicate checks.
    const auto document = CUpgradeDatabaseDocument2024Factory::CreateUpgradeDatabase(type, layer, connection,
                                                                                      "PLM24", "plm24");
    // Runs the operation exactly once against the document Run built. Statements it sends through
    // the connection are recorded and consume the scripted answers in turn. The expression getters
    // at the end of Statements also pass through here, but they write their results straight into
    // the captured map instead of returning them.
    operation(*document);
    // Starts empty. The emptiness test on the next line relies on this to leave out the separator
    // before the first text.
    std::string texts;
    // Joins the recorded texts with a single line break between neighbours and none before the
    // first or after the last. Three statements A, B and C give A, break, B, break, C. One
    // statement gives itself unchanged. No recorded statement gives an empty string. The test for
    // empty looks at the joined result, so a recorded text that is itself empty would not get a
    // separator placed before the next one.
    for (const std::string& text : connection->Texts()) texts += (texts.empty() ? "" : "\n") + text;
    // Empty when the operation recorded nothing; Insert below then returns an empty string too,
    // because substr(0) of an empty string is empty.
    return texts;
}

// The insert alone, the last statement.
std::string Insert(DBType type, bool duplicates, const std::function<void(Doc&)>& operation)
{
    // Runs the whole operation, with duplicates doubling as the answer to the table test, the
    // duplicate checks and the count. With duplicates false, the document insert also takes the
    // table-missing path seen in the whole document run golden, so the joined text holds the
    // table, the index and three queries before the insert. With duplicates true, the table test
    // finds a row and no table is created. Keeping only the last line makes both forms comparable
    // as single statements.
    const std::string texts = Run(type, duplicates, operation);
    // rfind finds the last line break, and the text after it is returned. For a run recording T
    // then I, the joined text is T, break, I; rfind gives 1 and substr(2) yields I. If no line
    // break occurs, rfind returns npos, npos + 1 wraps to 0, and the whole text comes back, which
    // covers an operation that recorded one statement. This works because no expected insert text
    // contains a line break itself.
    return texts.substr(texts.rfind('\n') + 1);
}

// Builds, for one database type, a map from case name to the recorded text or expression that
// Cases() expects under that name. The keys must match the names in Cases() character for
// character, including the ", plain" and ", row numbers" suffixes. Twenty-seven keys are filled,
// and Cases() holds an entry for each of them for both SQL Server and Oracle. Every entry is
// computed in a separate Run with its own connection, so no operation sees statements or scripted
// answers left by another.
std::map<std::string, std::string> Statements(DBType type)
{
    // Source tables of the current data, in the order the insert methods take them. The goldens
    // show each one's role through its alias: doc for T_DRAWING, dr for T_DRAWINGMASCMP, rev for
    // T_DRAWINGREV, ri for T_DRAWINGREVCMP and itr for T_DRAWINGITR. dr links a document, as
    // roleA, to revisions, as roleB; ri links a revision to iterations in the same way. Reordering
    // this list would put a different table behind each alias in the generated joins.
    const char* family[] = {"T_DRAWING", "T_DRAWINGMASCMP", "T_DRAWINGREV", "T_DRAWINGREVCMP", "T_DRAWINGITR"};
    // History counterparts of the tables above, in the same order, given to the snapshot inserts.
    // In their goldens every join also matches snapshot_id and snapshot_class_id, so a row of one
    // snapshot only joins rows of the same snapshot. Every row-number partition in those texts
    // also begins with those two columns.
    const char* history[] = {"H_DRAWING", "H_DRAWINGMASCMP", "H_DRAWINGREV", "H_DRAWINGREVCMP", "H_DRAWINGITR"};
    using Insertion = void (Doc::*)(const std::string&, const std::string&, const std::string&, const std::string&,
                                    const std::string&, const std::string&, const std::string&);
    using HInsertion = void (Doc::*)(const std::string&, const std::string&, const std::string&, const std::string&,
                                     const std::string&, const std::string&, const std::string&, const std::string&);
    // Turns a current-data insert method into an operation for Run. middle becomes the table after
    // INSERT INTO, and toClass the literal written to internal_name; for example, U_Drawing with
    // document gives 'document' AS internal_name. The five family tables follow. The member
    // pointer is called through .* on the document that Run creates, so the same helper serves all
    // three current insert methods.
    auto current = [&](Insertion insert, const char* middle, const char* toClass) {
        // Passes family[0] to family[4] in order. The Insertion type fixes exactly seven string
        // parameters, so a member function taking a different number of arguments would not
        // convert to it, and the call would not compile.
        return [=](Doc& d) { (d.*insert)(middle, toClass, family[0], family[1], family[2], family[3], family[4]); };
    };
    // Same as current, for the history inserts, which take an eighth string: the snapshot middle
    // table. Here it is U_Snapshot in every call. The goldens join it as u on
    // doc.snapshot_id=u.source_object_id and doc.snapshot_class_id=u.source_class_id, and take
    // u.object_id as snapshot_object_id. Because that join is INNER, a history row whose snapshot
    // has no U_Snapshot row is left out of the insert.
    auto snapshot = [&](HInsertion insert, const char* middle, const char* toClass) {
        // The body mirrors current with history[0] to history[4] and the extra literal. The
        // HInsertion type fixes eight string parameters for the member pointer.
        return [=](Doc& d) {
            (d.*insert)(middle, toClass, history[0], history[1], history[2], history[3], history[4], "U_Snapshot");
        };
    };

    // Result map keyed by case name. Each key below is assigned exactly once.
    std::map<std::string, std::string> s;
    // found is true, but no reading statement appears in the create goldens, so the answers go
    // unused. The SQL Server text is a CREATE TABLE ending in a semicolon, then CREATE INDEX
    // ending in ON [PRIMARY]; the Oracle text has neither suffix. Column types follow the dialect,
    // for example bigint against number(19,0), bit against int, and nvarchar(56) against
    // nvarchar2(56). The document table keys on source_object_id alone and indexes the pair
    // (source_object_id, source_class_id).
    s["create document"] = Run(type, true, [](Doc& d) { d.CreateDocumentMiddleTable("U_Drawing"); });
    // The revision middle table adds flags, master, file size, release and lifecycle columns to
    // the document layout. releaser_internal_name defaults to 'person', and release_datetime is
    // datetime on SQL Server but timestamp on Oracle. Like the document table, it carries
    // from_history_flag with default 0, a primary key on source_object_id, and the index on the
    // two source columns.
    s["create revision"] = Run(type, true, [](Doc& d) { d.CreateRevisionMiddleTable("U_DrawingRev"); });
    // The iteration middle table has the smallest current layout: the source and target ids, two
    // flags, security_level and a reason of up to 512 characters. It again has from_history_flag,
    // the single-column key and the paired index.
    s["create iteration"] = Run(type, true, [](Doc& d) { d.CreateIterationMiddleTable("U_DrawingItr"); });
    // History tables add source_snapshot_object_id, source_snapshot_class_id and
    // snapshot_object_id. They key on the two snapshot source columns plus source_object_id. In
    // the goldens they get neither from_history_flag nor a CREATE INDEX statement, so each records
    // a single statement. The Oracle text again differs only in its types and the missing
    // semicolon.
    s["create H document"] = Run(type, true, [](Doc& d) { d.CreateHDocumentMiddleTable("UH_Drawing"); });
    // The history revision table is the current revision layout with the three snapshot columns
    // inserted after the source ids, and without from_history_flag. Its three-column primary key
    // lets one source revision appear once for each snapshot pair.
    s["create H revision"] = Run(type, true, [](Doc& d) { d.CreateHRevisionMiddleTable("UH_DrawingRev"); });
    // The history iteration table follows the same pattern: the current iteration columns, the
    // three snapshot columns, the three-column key, and one recorded statement with no index.
    s["create H iteration"] = Run(type, true, [](Doc& d) { d.CreateHIterationMiddleTable("UH_DrawingItr"); });
    // Each insert is recorded twice. The duplicate checks group a link table by roleA_id and
    // roleA_class_id and keep groups with count(*) > 1. With duplicates false they return no row,
    // and the plain joins appear. With true they return a row, and the link tables are wrapped in
    // ROW_NUMBER() subqueries ordered by roleB_id. Both checks get the same answer in each run.
    for (const bool duplicates : {false, true}) {
        // Suffix completing the case name; for example, "revision" plus ", row numbers" gives the
        // key "revision, row numbers" that Cases() uses.
        const std::string form = duplicates ? ", row numbers" : ", plain";
        // Document insert. In the plain form, dr and ri are filtered to current_revision and
        // current_iteration equal to 1 on SQL Server and -1 on Oracle. In the row-number form,
        // each link table is filtered the same way, then numbered per (roleA_id, roleA_class_id)
        // ordered by roleB_id, and only rowNumber = 1 is joined. For example, a document with
        // current links to revisions 7 and 9 keeps only 7. A NULL revision_no falls back to '' on
        // SQL Server and N' ' on Oracle.
        s["document" + form] = Insert(type, duplicates, current(&Doc::InsertDocumentMiddleTable, "U_Drawing", "document"));
        // Revision insert. It joins every document-to-revision link, current or not, so each
        // linked revision gets a row; only ri stays limited to the current iteration. The plain
        // form copies dr.current_revision into latest_flag. The row-number form numbers dr per
        // (roleA_id, roleA_class_id, CURRENT_REVISION), so with current links to 7 and 9, only 7
        // gets the true value. The person join is LEFT, so an unmatched lastmodifier leaves the
        // releaser value NULL.
        s["revision" + form] =
            Insert(type, duplicates, current(&Doc::InsertRevisionMiddleTable, "U_DrawingRev", "document_revision"));
        // Iteration insert. Both link tables join without a current filter, so every iteration of
        // every linked revision gets a row. valid_flag takes the true value only when doc.state
        // equals one of two listed values and both dr.current_revision and ri.current_iteration
        // are true. The row-number form numbers ri per (roleA_id, roleA_class_id,
        // CURRENT_ITERATION) but does not cut to rowNumber 1. Every iteration still appears, and
        // only the first current one by roleB_id keeps latest_flag true.
        s["iteration" + form] =
            Insert(type, duplicates, current(&Doc::InsertIterationMiddleTable, "U_DrawingItr", "document_iteration"));
        // History document insert. It is the current document insert with snapshot_id and
        // snapshot_class_id added to every join and to both row-number partitions, plus the
        // U_Snapshot join. For example, a document kept in two snapshots is numbered separately in
        // each. Each snapshot contributes its own first current link, rather than one link winning
        // across all snapshots.
        s["H document" + form] = Insert(
            type, duplicates, snapshot(&Doc::InsertHDocumentMiddleTableWithSnap, "UH_Drawing", "document"));
        // History revision insert. It follows the current revision insert, with the snapshot
        // columns in every join and partition; the dr partition becomes (snapshot_id,
        // snapshot_class_id, roleA_id, roleA_class_id, CURRENT_REVISION). In the goldens, the
        // person LEFT JOIN precedes the U_Snapshot INNER JOIN. A revision therefore needs a
        // matching snapshot row to be inserted, but not a matching person.
        s["H revision" + form] = Insert(type, duplicates, snapshot(&Doc::InsertHRevisionMiddleTableWithSnap,
                                                                   "UH_DrawingRev", "document_revision"));
        // History iteration insert. It follows the current iteration insert, with snapshot
        // matching and the U_Snapshot join. Its row-number form again keeps every ri row and uses
        // rowNumber only for latest_flag, partitioned by the snapshot pair, the roleA pair and
        // CURRENT_ITERATION.
        s["H iteration" + form] = Insert(type, duplicates, snapshot(&Doc::InsertHIterationMiddleTableWithSnap,
                                                                    "UH_DrawingItr", "document_iteration"));
    }
    // The whole run once, the middle table missing: the table test, the
    // table, the checks, the count of documents without a number, the insert.
    s["whole document run"] = Run(type, false, current(&Doc::InsertDocumentMiddleTable, "U_Drawing", "document"));
    // Copies FILE_TYPE and FILE_TYPE_NUMBER from a document iteration onto each file linked to it.
    // The link table's ROLEB columns match the file and its ROLEA columns match the iteration,
    // each by OBJECT_ID and INTERNAL_NAME. SQL Server uses UPDATE with FROM and inner joins, so
    // unlinked files are not touched. Oracle uses a correlated subquery guarded by WHERE EXISTS,
    // which also leaves unlinked files alone. For a file linked to several iterations, KEEP
    // (DENSE_RANK FIRST ORDER BY itr.OBJECT_ID) takes the lowest OBJECT_ID's values.
    s["file type"] =
        Run(type, true, [](Doc& d) { d.UpdateFileType("t_file", "t_document_iteration", "t_document_iteration_to_file"); });
    // History form of the file type update. Every join also matches SNAPSHOT_OBJECT_ID and
    // SNAPSHOT_INTERNAL_NAME, so a file only takes the type of an iteration in its own snapshot.
    // The arguments keep the order of the current call: the file table, the iteration table, then
    // the link table.
    s["H file type"] = Run(type, true, [](Doc& d) {
        d.UpdateHFileType("t_file_h", "t_document_iteration_h", "t_document_iteration_to_file_h");
    });
    // Renames redline markup files after their document, walking from file to iteration, to
    // revision, to document through the three link tables, and sets FILE_TYPE to red. The
    // extension is stripped when doc.file_type is non-empty and the name ends in a dot plus that
    // type. For example, with plan.dwg and dwg, the last 4 characters are .dwg, so left(name,
    // 8-3-1) gives plan. The new name is then plan, a dash, the file's CREATOR and .red. An empty
    // file_type keeps the whole name plan.dwg.
    s["redline"] = Run(type, true, [](Doc& d) {
        d.UpdateRedlineFile("t_redline_markup_file", "t_document_iteration_to_file", "t_document_revision_to_iteration",
                            "t_document_to_revision", "t_document");
    });
    // History redline update. It uses the same renaming, with SNAPSHOT_OBJECT_ID and
    // SNAPSHOT_INTERNAL_NAME matched at each of the four joins, so a markup file is named after
    // the document of its own snapshot. The table arguments keep the current call's order, each
    // with the _h suffix. Oracle again uses a subquery with WHERE EXISTS, picking the lowest
    // doc.OBJECT_ID per file.
    s["H redline"] = Run(type, true, [](Doc& d) {
        d.UpdateHRedlineFile("t_redline_markup_file_h", "t_document_iteration_to_file_h",
                             "t_document_revision_to_iteration_h", "t_document_to_revision_h", "t_document_h");
    });
    // Only the strings these getters return are checked; the text Run returns is dropped. Run is
    // used here just to obtain a document built for the type, with the same factories and source
    // names as the other cases. The lambda captures s by reference, so the results land in the map
    // while the document still exists.
    Run(type, true, [&](Doc& d) {
        // SQL Server gives 1,0 and Oracle gives -1,0. The goldens use the same pair wherever a
        // flag is compared or written. Examples are current_revision= 1 against current_revision=
        // -1, and THEN 1 against THEN -1 in valid_flag, while 0 stands for false in both types.
        s["booleans"] = d.GetBoolSqlValue(true) + "," + d.GetBoolSqlValue(false);
        // The expression refers to the aliases dr, itr and doc, so it only fits inside a statement
        // that joins tables under those names, as the revision inserts do. It gives
        // itr.lastmodifydate when dr.current_revision is 0, or when current_revision holds the
        // true value and doc.state equals one of two listed values. Otherwise it gives NULL. The
        // revision goldens contain this text as their release_datetime column.
        s["release date"] = d.GetReleaseDatetimeSql();
        // Release description under the same conditions: the part of itr.description before its
        // first '[', taken only when the bracket is past the first character. For example, "Final
        // issue [x]" has '[' at position 13, so characters 1 to 12 are kept, "Final issue " with
        // its trailing space. A description starting with '[' gives position 1, and one without
        // '[' gives 0; both yield NULL. SQL Server uses CHARINDEX and SUBSTRING, and Oracle uses
        // INSTR and SUBSTR.
        s["release description"] = d.GetReleaseDescriptionSql();
        // Releaser expression, a CASE over the same conditions whose result is p.obj_id. p is the
        // person subquery that the revision inserts join on itr.lastmodifier = p.name. It keeps
        // MIN(obj_id) per name, so two persons sharing a name still give one row and no extra
        // revision rows. The revision goldens contain this text in the releaser_object_id position
        // of the column list.
        s["releaser"] = d.GetReleaserSql();
    });
    // Returned by value; the caller gets all 27 entries for the requested type.
    return s;
}

// Expected texts, one entry per database type and case name. Adjacent string literals are joined
// at compile time, so a split inside a word, such as source_obje followed by ct_id, is not part of
// the value. The explicit line-break pieces are the only breaks, and they separate statements of
// one operation. Spacing is part of each string, including doubled spaces such as the one after
// group by, and the trailing space after the last join of several inserts and expressions.
std::vector<GoldenCase> Cases()
{
    // Twenty-seven case names appear, each twice, once for SQLServer and once for Oracle, for 54
    // entries in all, matching the 27 keys Statements fills. Only the whole document run entries
    // hold several statements beyond the create cases. They show the table test, the table, the
    // index, the two duplicate checks, the count and the insert, in that order.
    return {
        {SQLServer, "create document",
         "CREATE TABLE U_Drawing(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name "
         "nvarchar(56) NOT NULL, object_id bigint NOT NULL, current_revision_number nvarchar(32) NOT NULL, "
         "file_size bigint NOT NULL, from_history_flag bit DEFAULT 0 NULL,primary key(source_object_id));" "\n"
         "CREATE INDEX IDX_U_Drawing ON U_Drawing(source_object_id, source_class_id) ON [PRIMARY]"},
        {Oracle, "create document",
         "CREATE TABLE U_Drawing(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name "
         "nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, current_revision_number nvarchar2(32) NOT "
         "NULL, file_size number(19,0) NOT NULL, from_history_flag int DEFAULT 0 NULL,primary "
         "key(source_object_id))" "\n"
         "CREATE INDEX IDX_U_Drawing ON U_Drawing(source_object_id, source_class_id)"},
        {SQLServer, "create revision",
         "CREATE TABLE U_DrawingRev(source_object_id int NOT NULL, source_class_id int NOT NULL, "
         "internal_name nvarchar(56) NOT NULL, object_id bigint NOT NULL, latest_flag bit NOT NULL, "
         "valid_flag bit NOT NULL, source_revision_internal_name nvarchar(64) NOT NULL, master_internal_name "
         "nvarchar(64) NOT NULL, master_object_id bigint NOT NULL, security_level nvarchar(64) NULL, "
         "file_size bigint NOT NULL, release_datetime datetime NULL, release_description nvarchar(256) NULL, "
         "releaser_internal_name nvarchar(64) DEFAULT 'person' NULL, releaser_object_id bigint NULL, "
         "lifecycle_state nvarchar(64) NOT NULL, checkout_flag bit NOT NULL, from_history_flag bit DEFAULT 0 "
         "NULL,primary key(source_object_id));" "\n"
         "CREATE INDEX IDX_U_DrawingRev ON U_DrawingRev(source_object_id, source_class_id) ON [PRIMARY]"},
        {Oracle, "create revision",
         "CREATE TABLE U_DrawingRev(source_object_id int NOT NULL, source_class_id int NOT NULL, "
         "internal_name nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, latest_flag int NOT NULL, "
         "valid_flag int NOT NULL, source_revision_internal_name nvarchar2(64) NOT NULL, master_internal_name "
         "nvarchar2(64) NOT NULL, master_object_id number(19,0) NOT NULL, security_level nvarchar2(64) NULL, "
         "file_size number(19,0) NOT NULL, release_datetime timestamp NULL, release_description "
         "nvarchar2(256) NULL, releaser_internal_name nvarchar2(64) DEFAULT 'person' NULL, releaser_object_id "
         "number(19,0) NULL, lifecycle_state nvarchar2(64) NOT NULL, checkout_flag int NOT NULL, "
         "from_history_flag int DEFAULT 0 NULL,primary key(source_object_id))" "\n"
         "CREATE INDEX IDX_U_DrawingRev ON U_DrawingRev(source_object_id, source_class_id)"},
        {SQLServer, "create iteration",
         "CREATE TABLE U_DrawingItr(source_object_id int NOT NULL, source_class_id int NOT NULL, "
         "internal_name nvarchar(56) NOT NULL, object_id bigint NOT NULL, latest_flag bit NOT NULL, "
         "valid_flag bit NOT NULL, security_level nvarchar(64) NULL, reason nvarchar(512) NULL, "
         "from_history_flag bit DEFAULT 0 NULL,primary key(source_object_id));" "\n"
         "CREATE INDEX IDX_U_DrawingItr ON U_DrawingItr(source_object_id, source_class_id) ON [PRIMARY]"},
        {Oracle, "create iteration",
         "CREATE TABLE U_DrawingItr(source_object_id int NOT NULL, source_class_id int NOT NULL, "
         "internal_name nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, latest_flag int NOT NULL, "
         "valid_flag int NOT NULL, security_level nvarchar2(64) NULL, reason nvarchar2(512) NULL, "
         "from_history_flag int DEFAULT 0 NULL,primary key(source_object_id))" "\n"
         "CREATE INDEX IDX_U_DrawingItr ON U_DrawingItr(source_object_id, source_class_id)"},
        {SQLServer, "create H document",
         "CREATE TABLE UH_Drawing(source_object_id int NOT NULL, source_class_id int NOT NULL, "
         "source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, internal_name "
         "nvarchar(56) NOT NULL, object_id bigint NOT NULL, snapshot_object_id bigint NOT NULL, "
         "current_revision_number nvarchar(32) NOT NULL, file_size bigint NOT NULL,primary "
         "key(source_snapshot_object_id,source_snapshot_class_id,source_object_id));"},
        {Oracle, "create H document",
         "CREATE TABLE UH_Drawing(source_object_id int NOT NULL, source_class_id int NOT NULL, "
         "source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, internal_name "
         "nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, snapshot_object_id number(19,0) NOT NULL, "
         "current_revision_number nvarchar2(32) NOT NULL, file_size number(19,0) NOT NULL,primary "
         "key(source_snapshot_object_id,source_snapshot_class_id,source_object_id))"},
        {SQLServer, "create H revision",
         "CREATE TABLE UH_DrawingRev(source_object_id int NOT NULL, source_class_id int NOT NULL, "
         "source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, internal_name "
         "nvarchar(56) NOT NULL, object_id bigint NOT NULL, snapshot_object_id bigint NOT NULL, latest_flag "
         "bit NOT NULL, valid_flag bit NOT NULL, source_revision_internal_name nvarchar(64) NOT NULL, "
         "master_internal_name nvarchar(64) NOT NULL, master_object_id bigint NOT NULL, security_level "
         "nvarchar(64) NULL, file_size bigint NOT NULL, release_datetime datetime NULL, release_description "
         "nvarchar(256) NULL, releaser_internal_name nvarchar(64) DEFAULT 'person' NULL, releaser_object_id "
         "bigint NULL, lifecycle_state nvarchar(64) NOT NULL, checkout_flag bit NOT NULL,primary "
         "key(source_snapshot_object_id,source_snapshot_class_id,source_object_id));"},
        {Oracle, "create H revision",
         "CREATE TABLE UH_DrawingRev(source_object_id int NOT NULL, source_class_id int NOT NULL, "
         "source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, internal_name "
         "nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, snapshot_object_id number(19,0) NOT NULL, "
         "latest_flag int NOT NULL, valid_flag int NOT NULL, source_revision_internal_name nvarchar2(64) NOT "
         "NULL, master_internal_name nvarchar2(64) NOT NULL, master_object_id number(19,0) NOT NULL, "
         "security_level nvarchar2(64) NULL, file_size number(19,0) NOT NULL, release_datetime timestamp "
         "NULL, release_description nvarchar2(256) NULL, releaser_internal_name nvarchar2(64) DEFAULT "
         "'person' NULL, releaser_object_id number(19,0) NULL, lifecycle_state nvarchar2(64) NOT NULL, "
         "checkout_flag int NOT NULL,primary key(source_snapshot_object_id,source_snapshot_class_id,source_obje"
         "ct_id))"},
        {SQLServer, "create H iteration",
         "CREATE TABLE UH_DrawingItr(source_object_id int NOT NULL, source_class_id int NOT NULL, "
         "source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, internal_name "
         "nvarchar(56) NOT NULL, object_id bigint NOT NULL, snapshot_object_id bigint NOT NULL, latest_flag "
         "bit NOT NULL, valid_flag bit NOT NULL, security_level nvarchar(64) NULL, reason nvarchar(512) "
         "NULL,primary key(source_snapshot_object_id,source_snapshot_class_id,source_object_id));"},
        {Oracle, "create H iteration",
         "CREATE TABLE UH_DrawingItr(source_object_id int NOT NULL, source_class_id int NOT NULL, "
         "source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, internal_name "
         "nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, snapshot_object_id number(19,0) NOT NULL, "
         "latest_flag int NOT NULL, valid_flag int NOT NULL, security_level nvarchar2(64) NULL, reason "
         "nvarchar2(512) NULL,primary key(source_snapshot_object_id,source_snapshot_class_id,source_object_id))"
         ""},
        {SQLServer, "whole document run",
         "select * from sysobjects where name=? and xtype='U'" "\n"
         "CREATE TABLE U_Drawing(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name "
         "nvarchar(56) NOT NULL, object_id bigint NOT NULL, current_revision_number nvarchar(32) NOT NULL, "
         "file_size bigint NOT NULL, from_history_flag bit DEFAULT 0 NULL,primary key(source_object_id));" "\n"
         "CREATE INDEX IDX_U_Drawing ON U_Drawing(source_object_id, source_class_id) ON [PRIMARY]" "\n"
         "select roleA_id, roleA_class_id,count(*) from PLM24.dbo.T_DRAWINGMASCMP where current_revision = 1 "
         "group by  roleA_id, roleA_class_id having count(*) >1" "\n"
         "select roleA_id, roleA_class_id,count(*) from PLM24.dbo.T_DRAWINGREVCMP where current_iteration= 1 "
         "group by  roleA_id, roleA_class_id having count(*) >1" "\n"
         "SELECT count(*) FROM PLM24.dbo.T_DRAWING doc  INNER JOIN PLM24.dbo.T_DRAWINGMASCMP dr ON "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id AND dr.current_revision= 1 INNER JOIN "
         "PLM24.dbo.T_DRAWINGREV rev ON dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN "
         "PLM24.dbo.T_DRAWINGREVCMP ri ON rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND "
         "ri.current_iteration=1 INNER JOIN PLM24.dbo.T_DRAWINGITR itr ON ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id  WHERE rev.revision_no IS NULL" "\n"
         "INSERT INTO U_Drawing (source_class_id, source_object_id, internal_name, object_id, "
         "current_revision_number, file_size ) SELECT doc.class_id AS source_class_id, doc.obj_id AS "
         "source_object_id, 'document' AS internal_name, doc.obj_id AS object_id, COALESCE(rev.revision_no, "
         "'') AS current_revision_number, itr.file_size AS file_size FROM PLM24.dbo.T_DRAWING doc  INNER JOIN "
         "PLM24.dbo.T_DRAWINGMASCMP dr ON doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id AND "
         "dr.current_revision= 1 INNER JOIN PLM24.dbo.T_DRAWINGREV rev ON dr.roleb_id=rev.obj_id AND "
         "dr.roleb_class_id=rev.class_id  INNER JOIN PLM24.dbo.T_DRAWINGREVCMP ri ON rev.obj_id=ri.rolea_id "
         "AND rev.class_id=ri.rolea_class_id AND ri.current_iteration=1 INNER JOIN PLM24.dbo.T_DRAWINGITR itr "
         "ON ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id "},
        {Oracle, "whole document run",
         "SELECT * FROM USER_OBJECTS WHERE UPPER(OBJECT_NAME) = ?" "\n"
         "CREATE TABLE U_Drawing(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name "
         "nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, current_revision_number nvarchar2(32) NOT "
         "NULL, file_size number(19,0) NOT NULL, from_history_flag int DEFAULT 0 NULL,primary "
         "key(source_object_id))" "\n"
         "CREATE INDEX IDX_U_Drawing ON U_Drawing(source_object_id, source_class_id)" "\n"
         "select roleA_id, roleA_class_id,count(*) from plm24.T_DRAWINGMASCMP where current_revision = -1 "
         "group by  roleA_id, roleA_class_id having count(*) >1" "\n"
         "select roleA_id, roleA_class_id,count(*) from plm24.T_DRAWINGREVCMP where current_iteration= -1 "
         "group by  roleA_id, roleA_class_id having count(*) >1" "\n"
         "SELECT count(*) FROM plm24.T_DRAWING doc  INNER JOIN plm24.T_DRAWINGMASCMP dr ON "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id AND dr.current_revision= -1 INNER JOIN "
         "plm24.T_DRAWINGREV rev ON dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN "
         "plm24.T_DRAWINGREVCMP ri ON rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND "
         "ri.current_iteration=-1 INNER JOIN plm24.T_DRAWINGITR itr ON ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id  WHERE rev.revision_no IS NULL" "\n"
         "INSERT INTO U_Drawing (source_class_id, source_object_id, internal_name, object_id, "
         "current_revision_number, file_size ) SELECT doc.class_id AS source_class_id, doc.obj_id AS "
         "source_object_id, 'document' AS internal_name, doc.obj_id AS object_id, COALESCE(rev.revision_no, "
         "N' ') AS current_revision_number, itr.file_size AS file_size FROM plm24.T_DRAWING doc  INNER JOIN "
         "plm24.T_DRAWINGMASCMP dr ON doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id AND "
         "dr.current_revision= -1 INNER JOIN plm24.T_DRAWINGREV rev ON dr.roleb_id=rev.obj_id AND "
         "dr.roleb_class_id=rev.class_id  INNER JOIN plm24.T_DRAWINGREVCMP ri ON rev.obj_id=ri.rolea_id AND "
         "rev.class_id=ri.rolea_class_id AND ri.current_iteration=-1 INNER JOIN plm24.T_DRAWINGITR itr ON "
         "ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id "},
        {SQLServer, "document, plain",
         "INSERT INTO U_Drawing (source_class_id, source_object_id, internal_name, object_id, "
         "current_revision_number, file_size ) SELECT doc.class_id AS source_class_id, doc.obj_id AS "
         "source_object_id, 'document' AS internal_name, doc.obj_id AS object_id, COALESCE(rev.revision_no, "
         "'') AS current_revision_number, itr.file_size AS file_size FROM PLM24.dbo.T_DRAWING doc  INNER JOIN "
         "PLM24.dbo.T_DRAWINGMASCMP dr ON doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id AND "
         "dr.current_revision= 1 INNER JOIN PLM24.dbo.T_DRAWINGREV rev ON dr.roleb_id=rev.obj_id AND "
         "dr.roleb_class_id=rev.class_id  INNER JOIN PLM24.dbo.T_DRAWINGREVCMP ri ON rev.obj_id=ri.rolea_id "
         "AND rev.class_id=ri.rolea_class_id AND ri.current_iteration=1 INNER JOIN PLM24.dbo.T_DRAWINGITR itr "
         "ON ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id "},
        {Oracle, "document, plain",
         "INSERT INTO U_Drawing (source_class_id, source_object_id, internal_name, object_id, "
         "current_revision_number, file_size ) SELECT doc.class_id AS source_class_id, doc.obj_id AS "
         "source_object_id, 'document' AS internal_name, doc.obj_id AS object_id, COALESCE(rev.revision_no, "
         "N' ') AS current_revision_number, itr.file_size AS file_size FROM plm24.T_DRAWING doc  INNER JOIN "
         "plm24.T_DRAWINGMASCMP dr ON doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id AND "
         "dr.current_revision= -1 INNER JOIN plm24.T_DRAWINGREV rev ON dr.roleb_id=rev.obj_id AND "
         "dr.roleb_class_id=rev.class_id  INNER JOIN plm24.T_DRAWINGREVCMP ri ON rev.obj_id=ri.rolea_id AND "
         "rev.class_id=ri.rolea_class_id AND ri.current_iteration=-1 INNER JOIN plm24.T_DRAWINGITR itr ON "
         "ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id "},
        {SQLServer, "document, row numbers",
         "INSERT INTO U_Drawing (source_class_id, source_object_id, internal_name, object_id, "
         "current_revision_number, file_size ) SELECT doc.class_id AS source_class_id, doc.obj_id AS "
         "source_object_id, 'document' AS internal_name, doc.obj_id AS object_id, COALESCE(rev.revision_no, "
         "'') AS current_revision_number, itr.file_size AS file_size FROM PLM24.dbo.T_DRAWING doc  INNER JOIN "
         "(SELECT  ROW_NUMBER() OVER( PARTITION BY roleA_id,roleA_class_id ORDER BY roleB_id) AS rowNumber, "
         "docMasCmp.* FROM PLM24.dbo.T_DRAWINGMASCMP docMasCmp where docMasCmp.CURRENT_REVISION =1) dr ON "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id AND dr.rowNumber = 1 INNER JOIN "
         "PLM24.dbo.T_DRAWINGREV rev ON dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN "
         "(SELECT  ROW_NUMBER() OVER( PARTITION BY roleA_id,roleA_class_id ORDER BY roleb_id) AS rowNumber, "
         "docRevCmp.* FROM PLM24.dbo.T_DRAWINGREVCMP docRevCmp where docRevCmp.current_iteration =1) ri ON "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND ri.rowNumber = 1 INNER JOIN "
         "PLM24.dbo.T_DRAWINGITR itr ON ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id "},
        {Oracle, "document, row numbers",
         "INSERT INTO U_Drawing (source_class_id, source_object_id, internal_name, object_id, "
         "current_revision_number, file_size ) SELECT doc.class_id AS source_class_id, doc.obj_id AS "
         "source_object_id, 'document' AS internal_name, doc.obj_id AS object_id, COALESCE(rev.revision_no, "
         "N' ') AS current_revision_number, itr.file_size AS file_size FROM plm24.T_DRAWING doc  INNER JOIN "
         "(SELECT  ROW_NUMBER() OVER( PARTITION BY roleA_id,roleA_class_id ORDER BY roleB_id) AS rowNumber, "
         "docMasCmp.* FROM plm24.T_DRAWINGMASCMP docMasCmp where docMasCmp.CURRENT_REVISION =-1) dr ON "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id AND dr.rowNumber = 1 INNER JOIN "
         "plm24.T_DRAWINGREV rev ON dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN "
         "(SELECT  ROW_NUMBER() OVER( PARTITION BY roleA_id,roleA_class_id ORDER BY roleb_id) AS rowNumber, "
         "docRevCmp.* FROM plm24.T_DRAWINGREVCMP docRevCmp where docRevCmp.current_iteration =-1) ri ON "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND ri.rowNumber = 1 INNER JOIN "
         "plm24.T_DRAWINGITR itr ON ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id "},
        {SQLServer, "revision, plain",
         "INSERT INTO U_DrawingRev (source_class_id, source_object_id, internal_name, object_id, latest_flag, "
         "valid_flag, source_revision_internal_name, master_internal_name, master_object_id, security_level, "
         "file_size, release_datetime, release_description, releaser_internal_name, releaser_object_id, "
         "lifecycle_state, checkout_flag ) SELECT rev.class_id AS source_class_id, rev.obj_id AS "
         "source_object_id, 'document_revision' AS internal_name, rev.obj_id AS object_id, "
         "dr.current_revision AS latest_flag, CASE  WHEN doc.state='000000000002000000003289' AND "
         "dr.current_revision= 1 THEN 1 WHEN doc.state='000000000003000000003289' AND dr.current_revision= 1 "
         "THEN 1 ELSE 0 END  AS valid_flag, 'document_revision' AS source_revision_internal_name, 'document' "
         "AS master_internal_name, doc.obj_id AS master_object_id, doc.SecurityLevel AS security_level, "
         "itr.file_size AS file_size, CASE  WHEN dr.current_revision=0 THEN itr.lastmodifydate WHEN "
         "dr.current_revision=1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN itr.lastmodifydate ELSE NULL END  AS release_datetime, "
         "CASE  WHEN dr.current_revision=0 THEN (CASE  WHEN CHARINDEX(N'[',itr.description)>1  THEN "
         "SUBSTRING(itr.description, 1, CHARINDEX(N'[',itr.description)-1)  ELSE NULL END) WHEN "
         "dr.current_revision=1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN (CASE  WHEN CHARINDEX(N'[',itr.description)>1  THEN "
         "SUBSTRING(itr.description, 1, CHARINDEX(N'[',itr.description)-1)  ELSE NULL END) ELSE NULL END  AS "
         "release_description, 'person' AS releaser_internal_name, CASE  WHEN dr.current_revision=0 THEN "
         "p.obj_id WHEN dr.current_revision=1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN p.obj_id ELSE p.obj_id END , CASE WHEN "
         "dr.current_revision=1 THEN (CASE WHEN doc.state='000000000001000000003289' THEN 'design' WHEN "
         "doc.state='000000000002000000003289' THEN 'release' WHEN doc.state='000000000003000000003289' THEN "
         "'archive' WHEN doc.state='000000000005000000003289' THEN 'lock' ELSE 'design' END) ELSE 'release' "
         "END  AS lifecycle_state, CASE WHEN dr.current_revision=1 THEN doc.checkoutflag ELSE 0 END  AS "
         "checkout_flag FROM PLM24.dbo.T_DRAWING doc  INNER JOIN PLM24.dbo.T_DRAWINGMASCMP dr ON "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id  INNER JOIN PLM24.dbo.T_DRAWINGREV rev ON "
         "dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN PLM24.dbo.T_DRAWINGREVCMP ri "
         "ON rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND ri.current_iteration=1 INNER JOIN "
         "PLM24.dbo.T_DRAWINGITR itr ON ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id  LEFT JOIN "
         "(SELECT name, MIN(obj_id) AS obj_id FROM PLM24.dbo.t_person GROUP BY name) p ON "
         "itr.lastmodifier=p.name"},
        {Oracle, "revision, plain",
         "INSERT INTO U_DrawingRev (source_class_id, source_object_id, internal_name, object_id, latest_flag, "
         "valid_flag, source_revision_internal_name, master_internal_name, master_object_id, security_level, "
         "file_size, release_datetime, release_description, releaser_internal_name, releaser_object_id, "
         "lifecycle_state, checkout_flag ) SELECT rev.class_id AS source_class_id, rev.obj_id AS "
         "source_object_id, 'document_revision' AS internal_name, rev.obj_id AS object_id, "
         "dr.current_revision AS latest_flag, CASE  WHEN doc.state='000000000002000000003289' AND "
         "dr.current_revision= -1 THEN -1 WHEN doc.state='000000000003000000003289' AND dr.current_revision= "
         "-1 THEN -1 ELSE 0 END  AS valid_flag, 'document_revision' AS source_revision_internal_name, "
         "'document' AS master_internal_name, doc.obj_id AS master_object_id, doc.SecurityLevel AS "
         "security_level, itr.file_size AS file_size, CASE  WHEN dr.current_revision=0 THEN "
         "itr.lastmodifydate WHEN dr.current_revision=-1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN itr.lastmodifydate ELSE NULL END  AS release_datetime, "
         "CASE  WHEN dr.current_revision=0 THEN (CASE  WHEN INSTR(itr.description,N'[',1,1)>1  THEN "
         "SUBSTR(itr.description, 1, INSTR(itr.description,N'[',1,1) -1)  ELSE NULL END)  WHEN "
         "dr.current_revision=-1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN (CASE  WHEN INSTR(itr.description,N'[',1,1)>1  THEN "
         "SUBSTR(itr.description, 1, INSTR(itr.description,N'[',1,1) -1)  ELSE NULL END)  ELSE NULL END  AS "
         "release_description, 'person' AS releaser_internal_name, CASE  WHEN dr.current_revision=0 THEN "
         "p.obj_id WHEN dr.current_revision=-1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN p.obj_id ELSE p.obj_id END , CASE WHEN "
         "dr.current_revision=-1 THEN (CASE WHEN doc.state='000000000001000000003289' THEN 'design' WHEN "
         "doc.state='000000000002000000003289' THEN 'release' WHEN doc.state='000000000003000000003289' THEN "
         "'archive' WHEN doc.state='000000000005000000003289' THEN 'lock' ELSE 'design' END) ELSE 'release' "
         "END  AS lifecycle_state, CASE WHEN dr.current_revision=-1 THEN doc.checkoutflag ELSE 0 END  AS "
         "checkout_flag FROM plm24.T_DRAWING doc  INNER JOIN plm24.T_DRAWINGMASCMP dr ON "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id  INNER JOIN plm24.T_DRAWINGREV rev ON "
         "dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN plm24.T_DRAWINGREVCMP ri ON "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND ri.current_iteration=-1 INNER JOIN "
         "plm24.T_DRAWINGITR itr ON ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id  LEFT JOIN "
         "(SELECT name, MIN(obj_id) AS obj_id FROM plm24.t_person GROUP BY name) p ON itr.lastmodifier=p.name"},
        {SQLServer, "revision, row numbers",
         "INSERT INTO U_DrawingRev (source_class_id, source_object_id, internal_name, object_id, latest_flag, "
         "valid_flag, source_revision_internal_name, master_internal_name, master_object_id, security_level, "
         "file_size, release_datetime, release_description, releaser_internal_name, releaser_object_id, "
         "lifecycle_state, checkout_flag ) SELECT rev.class_id AS source_class_id, rev.obj_id AS "
         "source_object_id, 'document_revision' AS internal_name, rev.obj_id AS object_id, CASE  WHEN "
         "dr.rowNumber = 1 AND dr.current_revision= 1 THEN 1 ELSE 0 END  AS latest_flag, CASE  WHEN "
         "doc.state='000000000002000000003289' AND dr.current_revision= 1 THEN 1 WHEN "
         "doc.state='000000000003000000003289' AND dr.current_revision= 1 THEN 1 ELSE 0 END  AS valid_flag, "
         "'document_revision' AS source_revision_internal_name, 'document' AS master_internal_name, "
         "doc.obj_id AS master_object_id, doc.SecurityLevel AS security_level, itr.file_size AS file_size, "
         "CASE  WHEN dr.current_revision=0 THEN itr.lastmodifydate WHEN dr.current_revision=1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN "
         "itr.lastmodifydate ELSE NULL END  AS release_datetime, CASE  WHEN dr.current_revision=0 THEN (CASE  "
         "WHEN CHARINDEX(N'[',itr.description)>1  THEN SUBSTRING(itr.description, 1, "
         "CHARINDEX(N'[',itr.description)-1)  ELSE NULL END) WHEN dr.current_revision=1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN (CASE  WHEN "
         "CHARINDEX(N'[',itr.description)>1  THEN SUBSTRING(itr.description, 1, "
         "CHARINDEX(N'[',itr.description)-1)  ELSE NULL END) ELSE NULL END  AS release_description, 'person' "
         "AS releaser_internal_name, CASE  WHEN dr.current_revision=0 THEN p.obj_id WHEN "
         "dr.current_revision=1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN p.obj_id ELSE p.obj_id END , CASE WHEN "
         "dr.current_revision=1 THEN (CASE WHEN doc.state='000000000001000000003289' THEN 'design' WHEN "
         "doc.state='000000000002000000003289' THEN 'release' WHEN doc.state='000000000003000000003289' THEN "
         "'archive' WHEN doc.state='000000000005000000003289' THEN 'lock' ELSE 'design' END) ELSE 'release' "
         "END  AS lifecycle_state, CASE WHEN dr.current_revision=1 THEN doc.checkoutflag ELSE 0 END  AS "
         "checkout_flag FROM PLM24.dbo.T_DRAWING doc  INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY "
         "roleA_id,roleA_class_id,CURRENT_REVISION ORDER BY roleB_id) AS rowNumber, docMasCmp.* FROM "
         "PLM24.dbo.T_DRAWINGMASCMP docMasCmp ) dr ON doc.obj_id=dr.rolea_id AND "
         "doc.class_id=dr.rolea_class_id  INNER JOIN PLM24.dbo.T_DRAWINGREV rev ON dr.roleb_id=rev.obj_id AND "
         "dr.roleb_class_id=rev.class_id  INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY "
         "roleA_id,roleA_class_id ORDER BY roleb_id) AS rowNumber, docRevCmp.* FROM PLM24.dbo.T_DRAWINGREVCMP "
         "docRevCmp where docRevCmp.current_iteration =1) ri ON rev.obj_id=ri.rolea_id AND "
         "rev.class_id=ri.rolea_class_id AND ri.rowNumber = 1 INNER JOIN PLM24.dbo.T_DRAWINGITR itr ON "
         "ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id  LEFT JOIN (SELECT name, MIN(obj_id) AS "
         "obj_id FROM PLM24.dbo.t_person GROUP BY name) p ON itr.lastmodifier=p.name"},
        {Oracle, "revision, row numbers",
         "INSERT INTO U_DrawingRev (source_class_id, source_object_id, internal_name, object_id, latest_flag, "
         "valid_flag, source_revision_internal_name, master_internal_name, master_object_id, security_level, "
         "file_size, release_datetime, release_description, releaser_internal_name, releaser_object_id, "
         "lifecycle_state, checkout_flag ) SELECT rev.class_id AS source_class_id, rev.obj_id AS "
         "source_object_id, 'document_revision' AS internal_name, rev.obj_id AS object_id, CASE  WHEN "
         "dr.rowNumber = 1 AND dr.current_revision= -1 THEN -1 ELSE 0 END  AS latest_flag, CASE  WHEN "
         "doc.state='000000000002000000003289' AND dr.current_revision= -1 THEN -1 WHEN "
         "doc.state='000000000003000000003289' AND dr.current_revision= -1 THEN -1 ELSE 0 END  AS valid_flag, "
         "'document_revision' AS source_revision_internal_name, 'document' AS master_internal_name, "
         "doc.obj_id AS master_object_id, doc.SecurityLevel AS security_level, itr.file_size AS file_size, "
         "CASE  WHEN dr.current_revision=0 THEN itr.lastmodifydate WHEN dr.current_revision=-1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN "
         "itr.lastmodifydate ELSE NULL END  AS release_datetime, CASE  WHEN dr.current_revision=0 THEN (CASE  "
         "WHEN INSTR(itr.description,N'[',1,1)>1  THEN SUBSTR(itr.description, 1, "
         "INSTR(itr.description,N'[',1,1) -1)  ELSE NULL END)  WHEN dr.current_revision=-1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN (CASE  WHEN "
         "INSTR(itr.description,N'[',1,1)>1  THEN SUBSTR(itr.description, 1, INSTR(itr.description,N'[',1,1) "
         "-1)  ELSE NULL END)  ELSE NULL END  AS release_description, 'person' AS releaser_internal_name, "
         "CASE  WHEN dr.current_revision=0 THEN p.obj_id WHEN dr.current_revision=-1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN p.obj_id ELSE "
         "p.obj_id END , CASE WHEN dr.current_revision=-1 THEN (CASE WHEN "
         "doc.state='000000000001000000003289' THEN 'design' WHEN doc.state='000000000002000000003289' THEN "
         "'release' WHEN doc.state='000000000003000000003289' THEN 'archive' WHEN "
         "doc.state='000000000005000000003289' THEN 'lock' ELSE 'design' END) ELSE 'release' END  AS "
         "lifecycle_state, CASE WHEN dr.current_revision=-1 THEN doc.checkoutflag ELSE 0 END  AS "
         "checkout_flag FROM plm24.T_DRAWING doc  INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY "
         "roleA_id,roleA_class_id,CURRENT_REVISION ORDER BY roleB_id) AS rowNumber, docMasCmp.* FROM "
         "plm24.T_DRAWINGMASCMP docMasCmp ) dr ON doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id  "
         "INNER JOIN plm24.T_DRAWINGREV rev ON dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  "
         "INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY roleA_id,roleA_class_id ORDER BY roleb_id) AS "
         "rowNumber, docRevCmp.* FROM plm24.T_DRAWINGREVCMP docRevCmp where docRevCmp.current_iteration =-1) "
         "ri ON rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND ri.rowNumber = 1 INNER JOIN "
         "plm24.T_DRAWINGITR itr ON ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id  LEFT JOIN "
         "(SELECT name, MIN(obj_id) AS obj_id FROM plm24.t_person GROUP BY name) p ON itr.lastmodifier=p.name"},
        {SQLServer, "iteration, plain",
         "INSERT INTO U_DrawingItr (source_class_id, source_object_id, internal_name, object_id, latest_flag, "
         "valid_flag, security_level, reason ) SELECT itr.class_id AS source_class_id, itr.obj_id AS "
         "source_object_id, 'document_iteration' AS internal_name, itr.obj_id AS object_id, "
         "ri.current_iteration AS latest_flag, CASE   WHEN doc.state='000000000002000000003289' AND "
         "dr.current_revision=1 AND ri.current_iteration=1  THEN 1  WHEN doc.state='000000000003000000003289' "
         "AND dr.current_revision=1 AND ri.current_iteration=1  THEN 1  ELSE  0 END AS valid_flag, "
         "doc.SecurityLevel AS security_level, itr.description AS reason FROM PLM24.dbo.T_DRAWING doc  INNER "
         "JOIN PLM24.dbo.T_DRAWINGMASCMP dr ON doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id  "
         "INNER JOIN PLM24.dbo.T_DRAWINGREV rev ON dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  "
         "INNER JOIN PLM24.dbo.T_DRAWINGREVCMP ri ON rev.obj_id=ri.rolea_id AND "
         "rev.class_id=ri.rolea_class_id  INNER JOIN PLM24.dbo.T_DRAWINGITR itr ON ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id "},
        {Oracle, "iteration, plain",
         "INSERT INTO U_DrawingItr (source_class_id, source_object_id, internal_name, object_id, latest_flag, "
         "valid_flag, security_level, reason ) SELECT itr.class_id AS source_class_id, itr.obj_id AS "
         "source_object_id, 'document_iteration' AS internal_name, itr.obj_id AS object_id, "
         "ri.current_iteration AS latest_flag, CASE   WHEN doc.state='000000000002000000003289' AND "
         "dr.current_revision=-1 AND ri.current_iteration=-1  THEN -1  WHEN "
         "doc.state='000000000003000000003289' AND dr.current_revision=-1 AND ri.current_iteration=-1  THEN "
         "-1  ELSE  0 END AS valid_flag, doc.SecurityLevel AS security_level, itr.description AS reason FROM "
         "plm24.T_DRAWING doc  INNER JOIN plm24.T_DRAWINGMASCMP dr ON doc.obj_id=dr.rolea_id AND "
         "doc.class_id=dr.rolea_class_id  INNER JOIN plm24.T_DRAWINGREV rev ON dr.roleb_id=rev.obj_id AND "
         "dr.roleb_class_id=rev.class_id  INNER JOIN plm24.T_DRAWINGREVCMP ri ON rev.obj_id=ri.rolea_id AND "
         "rev.class_id=ri.rolea_class_id  INNER JOIN plm24.T_DRAWINGITR itr ON ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id "},
        {SQLServer, "iteration, row numbers",
         "INSERT INTO U_DrawingItr (source_class_id, source_object_id, internal_name, object_id, latest_flag, "
         "valid_flag, security_level, reason ) SELECT itr.class_id AS source_class_id, itr.obj_id AS "
         "source_object_id, 'document_iteration' AS internal_name, itr.obj_id AS object_id, CASE  WHEN "
         "ri.rowNumber = 1 AND ri.current_iteration= 1 THEN 1 ELSE 0 END  AS latest_flag, CASE   WHEN "
         "doc.state='000000000002000000003289' AND dr.current_revision=1 AND ri.current_iteration=1  THEN 1  "
         "WHEN doc.state='000000000003000000003289' AND dr.current_revision=1 AND ri.current_iteration=1  "
         "THEN 1  ELSE  0 END AS valid_flag, doc.SecurityLevel AS security_level, itr.description AS reason "
         "FROM PLM24.dbo.T_DRAWING doc  INNER JOIN PLM24.dbo.T_DRAWINGMASCMP dr ON doc.obj_id=dr.rolea_id AND "
         "doc.class_id=dr.rolea_class_id  INNER JOIN PLM24.dbo.T_DRAWINGREV rev ON dr.roleb_id=rev.obj_id AND "
         "dr.roleb_class_id=rev.class_id  INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY "
         "roleA_id,roleA_class_id,CURRENT_ITERATION ORDER BY roleB_id) AS rowNumber, docRevCmp.* FROM "
         "PLM24.dbo.T_DRAWINGREVCMP docRevCmp ) ri ON rev.obj_id=ri.rolea_id AND "
         "rev.class_id=ri.rolea_class_id  INNER JOIN PLM24.dbo.T_DRAWINGITR itr ON ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id "},
        {Oracle, "iteration, row numbers",
         "INSERT INTO U_DrawingItr (source_class_id, source_object_id, internal_name, object_id, latest_flag, "
         "valid_flag, security_level, reason ) SELECT itr.class_id AS source_class_id, itr.obj_id AS "
         "source_object_id, 'document_iteration' AS internal_name, itr.obj_id AS object_id, CASE  WHEN "
         "ri.rowNumber = 1 AND ri.current_iteration= -1 THEN -1 ELSE 0 END  AS latest_flag, CASE   WHEN "
         "doc.state='000000000002000000003289' AND dr.current_revision=-1 AND ri.current_iteration=-1  THEN "
         "-1  WHEN doc.state='000000000003000000003289' AND dr.current_revision=-1 AND "
         "ri.current_iteration=-1  THEN -1  ELSE  0 END AS valid_flag, doc.SecurityLevel AS security_level, "
         "itr.description AS reason FROM plm24.T_DRAWING doc  INNER JOIN plm24.T_DRAWINGMASCMP dr ON "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id  INNER JOIN plm24.T_DRAWINGREV rev ON "
         "dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN (SELECT  ROW_NUMBER() OVER( "
         "PARTITION BY roleA_id,roleA_class_id,CURRENT_ITERATION ORDER BY roleB_id) AS rowNumber, docRevCmp.* "
         "FROM plm24.T_DRAWINGREVCMP docRevCmp ) ri ON rev.obj_id=ri.rolea_id AND "
         "rev.class_id=ri.rolea_class_id  INNER JOIN plm24.T_DRAWINGITR itr ON ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id "},
        {SQLServer, "H document, plain",
         "INSERT INTO UH_Drawing (source_class_id, source_object_id, source_snapshot_class_id, "
         "source_snapshot_object_id, internal_name, object_id, snapshot_object_id, current_revision_number, "
         "file_size ) SELECT doc.class_id AS source_class_id, doc.obj_id AS source_object_id, "
         "doc.snapshot_class_id AS source_snapshot_class_id, doc.snapshot_id AS source_snapshot_object_id, "
         "'document' AS internal_name, doc.obj_id AS object_id, u.object_id AS snapshot_object_id, "
         "COALESCE(rev.revision_no, '') AS current_revision_number, itr.file_size AS file_size FROM "
         "PLM24.dbo.H_DRAWING doc  INNER JOIN PLM24.dbo.H_DRAWINGMASCMP dr ON doc.snapshot_id=dr.snapshot_id "
         "AND doc.snapshot_class_id=dr.snapshot_class_id AND doc.obj_id=dr.rolea_id AND "
         "doc.class_id=dr.rolea_class_id AND dr.current_revision= 1 INNER JOIN PLM24.dbo.H_DRAWINGREV rev ON "
         "dr.snapshot_id=rev.snapshot_id AND dr.snapshot_class_id=rev.snapshot_class_id AND "
         "dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN PLM24.dbo.H_DRAWINGREVCMP ri "
         "ON rev.snapshot_id=ri.snapshot_id AND rev.snapshot_class_id=ri.snapshot_class_id AND "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND ri.current_iteration=1 INNER JOIN "
         "PLM24.dbo.H_DRAWINGITR itr ON ri.snapshot_id=itr.snapshot_id AND "
         "ri.snapshot_class_id=itr.snapshot_class_id AND ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id  INNER JOIN U_Snapshot u ON doc.snapshot_id=u.source_object_id AND "
         "doc.snapshot_class_id=u.source_class_id"},
        {Oracle, "H document, plain",
         "INSERT INTO UH_Drawing (source_class_id, source_object_id, source_snapshot_class_id, "
         "source_snapshot_object_id, internal_name, object_id, snapshot_object_id, current_revision_number, "
         "file_size ) SELECT doc.class_id AS source_class_id, doc.obj_id AS source_object_id, "
         "doc.snapshot_class_id AS source_snapshot_class_id, doc.snapshot_id AS source_snapshot_object_id, "
         "'document' AS internal_name, doc.obj_id AS object_id, u.object_id AS snapshot_object_id, "
         "COALESCE(rev.revision_no, N' ') AS current_revision_number, itr.file_size AS file_size FROM "
         "plm24.H_DRAWING doc  INNER JOIN plm24.H_DRAWINGMASCMP dr ON doc.snapshot_id=dr.snapshot_id AND "
         "doc.snapshot_class_id=dr.snapshot_class_id AND doc.obj_id=dr.rolea_id AND "
         "doc.class_id=dr.rolea_class_id AND dr.current_revision= -1 INNER JOIN plm24.H_DRAWINGREV rev ON "
         "dr.snapshot_id=rev.snapshot_id AND dr.snapshot_class_id=rev.snapshot_class_id AND "
         "dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN plm24.H_DRAWINGREVCMP ri ON "
         "rev.snapshot_id=ri.snapshot_id AND rev.snapshot_class_id=ri.snapshot_class_id AND "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND ri.current_iteration=-1 INNER JOIN "
         "plm24.H_DRAWINGITR itr ON ri.snapshot_id=itr.snapshot_id AND "
         "ri.snapshot_class_id=itr.snapshot_class_id AND ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id  INNER JOIN U_Snapshot u ON doc.snapshot_id=u.source_object_id AND "
         "doc.snapshot_class_id=u.source_class_id"},
        {SQLServer, "H document, row numbers",
         "INSERT INTO UH_Drawing (source_class_id, source_object_id, source_snapshot_class_id, "
         "source_snapshot_object_id, internal_name, object_id, snapshot_object_id, current_revision_number, "
         "file_size ) SELECT doc.class_id AS source_class_id, doc.obj_id AS source_object_id, "
         "doc.snapshot_class_id AS source_snapshot_class_id, doc.snapshot_id AS source_snapshot_object_id, "
         "'document' AS internal_name, doc.obj_id AS object_id, u.object_id AS snapshot_object_id, "
         "COALESCE(rev.revision_no, '') AS current_revision_number, itr.file_size AS file_size FROM "
         "PLM24.dbo.H_DRAWING doc  INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY "
         "snapshot_id,snapshot_class_id,roleA_id,roleA_class_id ORDER BY roleB_id) AS rowNumber, docMasCmp.* "
         "FROM PLM24.dbo.H_DRAWINGMASCMP docMasCmp where docMasCmp.CURRENT_REVISION =1) dr ON "
         "doc.snapshot_id=dr.snapshot_id AND doc.snapshot_class_id=dr.snapshot_class_id AND "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id AND dr.rowNumber = 1 INNER JOIN "
         "PLM24.dbo.H_DRAWINGREV rev ON dr.snapshot_id=rev.snapshot_id AND "
         "dr.snapshot_class_id=rev.snapshot_class_id AND dr.roleb_id=rev.obj_id AND "
         "dr.roleb_class_id=rev.class_id  INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY "
         "snapshot_id,snapshot_class_id,roleA_id,roleA_class_id ORDER BY roleb_id) AS rowNumber, docRevCmp.* "
         "FROM PLM24.dbo.H_DRAWINGREVCMP docRevCmp where docRevCmp.current_iteration =1) ri ON "
         "rev.snapshot_id=ri.snapshot_id AND rev.snapshot_class_id=ri.snapshot_class_id AND "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND ri.rowNumber = 1 INNER JOIN "
         "PLM24.dbo.H_DRAWINGITR itr ON ri.snapshot_id=itr.snapshot_id AND "
         "ri.snapshot_class_id=itr.snapshot_class_id AND ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id  INNER JOIN U_Snapshot u ON doc.snapshot_id=u.source_object_id AND "
         "doc.snapshot_class_id=u.source_class_id"},
        {Oracle, "H document, row numbers",
         "INSERT INTO UH_Drawing (source_class_id, source_object_id, source_snapshot_class_id, "
         "source_snapshot_object_id, internal_name, object_id, snapshot_object_id, current_revision_number, "
         "file_size ) SELECT doc.class_id AS source_class_id, doc.obj_id AS source_object_id, "
         "doc.snapshot_class_id AS source_snapshot_class_id, doc.snapshot_id AS source_snapshot_object_id, "
         "'document' AS internal_name, doc.obj_id AS object_id, u.object_id AS snapshot_object_id, "
         "COALESCE(rev.revision_no, N' ') AS current_revision_number, itr.file_size AS file_size FROM "
         "plm24.H_DRAWING doc  INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY "
         "snapshot_id,snapshot_class_id,roleA_id,roleA_class_id ORDER BY roleB_id) AS rowNumber, docMasCmp.* "
         "FROM plm24.H_DRAWINGMASCMP docMasCmp where docMasCmp.CURRENT_REVISION =-1) dr ON "
         "doc.snapshot_id=dr.snapshot_id AND doc.snapshot_class_id=dr.snapshot_class_id AND "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id AND dr.rowNumber = 1 INNER JOIN "
         "plm24.H_DRAWINGREV rev ON dr.snapshot_id=rev.snapshot_id AND "
         "dr.snapshot_class_id=rev.snapshot_class_id AND dr.roleb_id=rev.obj_id AND "
         "dr.roleb_class_id=rev.class_id  INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY "
         "snapshot_id,snapshot_class_id,roleA_id,roleA_class_id ORDER BY roleb_id) AS rowNumber, docRevCmp.* "
         "FROM plm24.H_DRAWINGREVCMP docRevCmp where docRevCmp.current_iteration =-1) ri ON "
         "rev.snapshot_id=ri.snapshot_id AND rev.snapshot_class_id=ri.snapshot_class_id AND "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND ri.rowNumber = 1 INNER JOIN "
         "plm24.H_DRAWINGITR itr ON ri.snapshot_id=itr.snapshot_id AND "
         "ri.snapshot_class_id=itr.snapshot_class_id AND ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id  INNER JOIN U_Snapshot u ON doc.snapshot_id=u.source_object_id AND "
         "doc.snapshot_class_id=u.source_class_id"},
        {SQLServer, "H revision, plain",
         "INSERT INTO UH_DrawingRev (source_class_id, source_object_id, source_snapshot_class_id, "
         "source_snapshot_object_id, internal_name, object_id, snapshot_object_id, latest_flag, valid_flag, "
         "source_revision_internal_name, master_internal_name, master_object_id, security_level, file_size, "
         "release_datetime, release_description, releaser_internal_name, releaser_object_id, lifecycle_state, "
         "checkout_flag ) SELECT rev.class_id AS source_class_id, rev.obj_id AS source_object_id, "
         "rev.snapshot_class_id AS source_snapshot_class_id, rev.snapshot_id AS source_snapshot_object_id, "
         "'document_revision' AS internal_name, rev.obj_id AS object_id, u.object_id AS snapshot_object_id, "
         "dr.current_revision AS latest_flag, CASE  WHEN doc.state='000000000002000000003289' AND "
         "dr.current_revision= 1 THEN 1 WHEN doc.state='000000000003000000003289' AND dr.current_revision= 1 "
         "THEN 1 ELSE 0 END  AS valid_flag, 'document_revision' AS source_revision_internal_name, 'document' "
         "AS master_internal_name, doc.obj_id AS master_object_id, doc.SecurityLevel AS security_level, "
         "itr.file_size AS file_size, CASE  WHEN dr.current_revision=0 THEN itr.lastmodifydate WHEN "
         "dr.current_revision=1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN itr.lastmodifydate ELSE NULL END  AS release_datetime, "
         "CASE  WHEN dr.current_revision=0 THEN (CASE  WHEN CHARINDEX(N'[',itr.description)>1  THEN "
         "SUBSTRING(itr.description, 1, CHARINDEX(N'[',itr.description)-1)  ELSE NULL END) WHEN "
         "dr.current_revision=1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN (CASE  WHEN CHARINDEX(N'[',itr.description)>1  THEN "
         "SUBSTRING(itr.description, 1, CHARINDEX(N'[',itr.description)-1)  ELSE NULL END) ELSE NULL END  AS "
         "release_description, 'person' AS releaser_internal_name, CASE  WHEN dr.current_revision=0 THEN "
         "p.obj_id WHEN dr.current_revision=1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN p.obj_id ELSE p.obj_id END , CASE WHEN "
         "dr.current_revision=1 THEN (CASE WHEN doc.state='000000000001000000003289' THEN 'design' WHEN "
         "doc.state='000000000002000000003289' THEN 'release' WHEN doc.state='000000000003000000003289' THEN "
         "'archive' WHEN doc.state='000000000005000000003289' THEN 'lock' ELSE 'design' END) ELSE 'release' "
         "END  AS lifecycle_state, CASE WHEN dr.current_revision=1 THEN doc.checkoutflag ELSE 0 END  AS "
         "checkout_flag FROM PLM24.dbo.H_DRAWING doc  INNER JOIN PLM24.dbo.H_DRAWINGMASCMP dr ON "
         "doc.snapshot_id=dr.snapshot_id AND doc.snapshot_class_id=dr.snapshot_class_id AND "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id  INNER JOIN PLM24.dbo.H_DRAWINGREV rev ON "
         "dr.snapshot_id=rev.snapshot_id AND dr.snapshot_class_id=rev.snapshot_class_id AND "
         "dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN PLM24.dbo.H_DRAWINGREVCMP ri "
         "ON rev.snapshot_id=ri.snapshot_id AND rev.snapshot_class_id=ri.snapshot_class_id AND "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND ri.current_iteration=1 INNER JOIN "
         "PLM24.dbo.H_DRAWINGITR itr ON ri.snapshot_id=itr.snapshot_id AND "
         "ri.snapshot_class_id=itr.snapshot_class_id AND ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id  LEFT JOIN (SELECT name, MIN(obj_id) AS obj_id FROM "
         "PLM24.dbo.t_person GROUP BY name) p ON itr.lastmodifier=p.name INNER JOIN U_Snapshot u ON "
         "doc.snapshot_id=u.source_object_id AND doc.snapshot_class_id=u.source_class_id"},
        {Oracle, "H revision, plain",
         "INSERT INTO UH_DrawingRev (source_class_id, source_object_id, source_snapshot_class_id, "
         "source_snapshot_object_id, internal_name, object_id, snapshot_object_id, latest_flag, valid_flag, "
         "source_revision_internal_name, master_internal_name, master_object_id, security_level, file_size, "
         "release_datetime, release_description, releaser_internal_name, releaser_object_id, lifecycle_state, "
         "checkout_flag ) SELECT rev.class_id AS source_class_id, rev.obj_id AS source_object_id, "
         "rev.snapshot_class_id AS source_snapshot_class_id, rev.snapshot_id AS source_snapshot_object_id, "
         "'document_revision' AS internal_name, rev.obj_id AS object_id, u.object_id AS snapshot_object_id, "
         "dr.current_revision AS latest_flag, CASE  WHEN doc.state='000000000002000000003289' AND "
         "dr.current_revision= -1 THEN -1 WHEN doc.state='000000000003000000003289' AND dr.current_revision= "
         "-1 THEN -1 ELSE 0 END  AS valid_flag, 'document_revision' AS source_revision_internal_name, "
         "'document' AS master_internal_name, doc.obj_id AS master_object_id, doc.SecurityLevel AS "
         "security_level, itr.file_size AS file_size, CASE  WHEN dr.current_revision=0 THEN "
         "itr.lastmodifydate WHEN dr.current_revision=-1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN itr.lastmodifydate ELSE NULL END  AS release_datetime, "
         "CASE  WHEN dr.current_revision=0 THEN (CASE  WHEN INSTR(itr.description,N'[',1,1)>1  THEN "
         "SUBSTR(itr.description, 1, INSTR(itr.description,N'[',1,1) -1)  ELSE NULL END)  WHEN "
         "dr.current_revision=-1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN (CASE  WHEN INSTR(itr.description,N'[',1,1)>1  THEN "
         "SUBSTR(itr.description, 1, INSTR(itr.description,N'[',1,1) -1)  ELSE NULL END)  ELSE NULL END  AS "
         "release_description, 'person' AS releaser_internal_name, CASE  WHEN dr.current_revision=0 THEN "
         "p.obj_id WHEN dr.current_revision=-1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN p.obj_id ELSE p.obj_id END , CASE WHEN "
         "dr.current_revision=-1 THEN (CASE WHEN doc.state='000000000001000000003289' THEN 'design' WHEN "
         "doc.state='000000000002000000003289' THEN 'release' WHEN doc.state='000000000003000000003289' THEN "
         "'archive' WHEN doc.state='000000000005000000003289' THEN 'lock' ELSE 'design' END) ELSE 'release' "
         "END  AS lifecycle_state, CASE WHEN dr.current_revision=-1 THEN doc.checkoutflag ELSE 0 END  AS "
         "checkout_flag FROM plm24.H_DRAWING doc  INNER JOIN plm24.H_DRAWINGMASCMP dr ON "
         "doc.snapshot_id=dr.snapshot_id AND doc.snapshot_class_id=dr.snapshot_class_id AND "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id  INNER JOIN plm24.H_DRAWINGREV rev ON "
         "dr.snapshot_id=rev.snapshot_id AND dr.snapshot_class_id=rev.snapshot_class_id AND "
         "dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN plm24.H_DRAWINGREVCMP ri ON "
         "rev.snapshot_id=ri.snapshot_id AND rev.snapshot_class_id=ri.snapshot_class_id AND "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND ri.current_iteration=-1 INNER JOIN "
         "plm24.H_DRAWINGITR itr ON ri.snapshot_id=itr.snapshot_id AND "
         "ri.snapshot_class_id=itr.snapshot_class_id AND ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id  LEFT JOIN (SELECT name, MIN(obj_id) AS obj_id FROM plm24.t_person "
         "GROUP BY name) p ON itr.lastmodifier=p.name INNER JOIN U_Snapshot u ON "
         "doc.snapshot_id=u.source_object_id AND doc.snapshot_class_id=u.source_class_id"},
        {SQLServer, "H revision, row numbers",
         "INSERT INTO UH_DrawingRev (source_class_id, source_object_id, source_snapshot_class_id, "
         "source_snapshot_object_id, internal_name, object_id, snapshot_object_id, latest_flag, valid_flag, "
         "source_revision_internal_name, master_internal_name, master_object_id, security_level, file_size, "
         "release_datetime, release_description, releaser_internal_name, releaser_object_id, lifecycle_state, "
         "checkout_flag ) SELECT rev.class_id AS source_class_id, rev.obj_id AS source_object_id, "
         "rev.snapshot_class_id AS source_snapshot_class_id, rev.snapshot_id AS source_snapshot_object_id, "
         "'document_revision' AS internal_name, rev.obj_id AS object_id, u.object_id AS snapshot_object_id, "
         "CASE  WHEN dr.rowNumber = 1 AND dr.current_revision= 1 THEN 1 ELSE 0 END  AS latest_flag, CASE  "
         "WHEN doc.state='000000000002000000003289' AND dr.current_revision= 1 THEN 1 WHEN "
         "doc.state='000000000003000000003289' AND dr.current_revision= 1 THEN 1 ELSE 0 END  AS valid_flag, "
         "'document_revision' AS source_revision_internal_name, 'document' AS master_internal_name, "
         "doc.obj_id AS master_object_id, doc.SecurityLevel AS security_level, itr.file_size AS file_size, "
         "CASE  WHEN dr.current_revision=0 THEN itr.lastmodifydate WHEN dr.current_revision=1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN "
         "itr.lastmodifydate ELSE NULL END  AS release_datetime, CASE  WHEN dr.current_revision=0 THEN (CASE  "
         "WHEN CHARINDEX(N'[',itr.description)>1  THEN SUBSTRING(itr.description, 1, "
         "CHARINDEX(N'[',itr.description)-1)  ELSE NULL END) WHEN dr.current_revision=1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN (CASE  WHEN "
         "CHARINDEX(N'[',itr.description)>1  THEN SUBSTRING(itr.description, 1, "
         "CHARINDEX(N'[',itr.description)-1)  ELSE NULL END) ELSE NULL END  AS release_description, 'person' "
         "AS releaser_internal_name, CASE  WHEN dr.current_revision=0 THEN p.obj_id WHEN "
         "dr.current_revision=1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN p.obj_id ELSE p.obj_id END , CASE WHEN "
         "dr.current_revision=1 THEN (CASE WHEN doc.state='000000000001000000003289' THEN 'design' WHEN "
         "doc.state='000000000002000000003289' THEN 'release' WHEN doc.state='000000000003000000003289' THEN "
         "'archive' WHEN doc.state='000000000005000000003289' THEN 'lock' ELSE 'design' END) ELSE 'release' "
         "END  AS lifecycle_state, CASE WHEN dr.current_revision=1 THEN doc.checkoutflag ELSE 0 END  AS "
         "checkout_flag FROM PLM24.dbo.H_DRAWING doc  INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY "
         "snapshot_id,snapshot_class_id,roleA_id,roleA_class_id,CURRENT_REVISION ORDER BY roleB_id) AS "
         "rowNumber, docMasCmp.* FROM PLM24.dbo.H_DRAWINGMASCMP docMasCmp ) dr ON "
         "doc.snapshot_id=dr.snapshot_id AND doc.snapshot_class_id=dr.snapshot_class_id AND "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id  INNER JOIN PLM24.dbo.H_DRAWINGREV rev ON "
         "dr.snapshot_id=rev.snapshot_id AND dr.snapshot_class_id=rev.snapshot_class_id AND "
         "dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN (SELECT  ROW_NUMBER() OVER( "
         "PARTITION BY snapshot_id,snapshot_class_id,roleA_id,roleA_class_id ORDER BY roleb_id) AS rowNumber, "
         "docRevCmp.* FROM PLM24.dbo.H_DRAWINGREVCMP docRevCmp where docRevCmp.current_iteration =1) ri ON "
         "rev.snapshot_id=ri.snapshot_id AND rev.snapshot_class_id=ri.snapshot_class_id AND "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND ri.rowNumber = 1 INNER JOIN "
         "PLM24.dbo.H_DRAWINGITR itr ON ri.snapshot_id=itr.snapshot_id AND "
         "ri.snapshot_class_id=itr.snapshot_class_id AND ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id  LEFT JOIN (SELECT name, MIN(obj_id) AS obj_id FROM "
         "PLM24.dbo.t_person GROUP BY name) p ON itr.lastmodifier=p.name INNER JOIN U_Snapshot u ON "
         "doc.snapshot_id=u.source_object_id AND doc.snapshot_class_id=u.source_class_id"},
        {Oracle, "H revision, row numbers",
         "INSERT INTO UH_DrawingRev (source_class_id, source_object_id, source_snapshot_class_id, "
         "source_snapshot_object_id, internal_name, object_id, snapshot_object_id, latest_flag, valid_flag, "
         "source_revision_internal_name, master_internal_name, master_object_id, security_level, file_size, "
         "release_datetime, release_description, releaser_internal_name, releaser_object_id, lifecycle_state, "
         "checkout_flag ) SELECT rev.class_id AS source_class_id, rev.obj_id AS source_object_id, "
         "rev.snapshot_class_id AS source_snapshot_class_id, rev.snapshot_id AS source_snapshot_object_id, "
         "'document_revision' AS internal_name, rev.obj_id AS object_id, u.object_id AS snapshot_object_id, "
         "CASE  WHEN dr.rowNumber = 1 AND dr.current_revision= -1 THEN -1 ELSE 0 END  AS latest_flag, CASE  "
         "WHEN doc.state='000000000002000000003289' AND dr.current_revision= -1 THEN -1 WHEN "
         "doc.state='000000000003000000003289' AND dr.current_revision= -1 THEN -1 ELSE 0 END  AS valid_flag, "
         "'document_revision' AS source_revision_internal_name, 'document' AS master_internal_name, "
         "doc.obj_id AS master_object_id, doc.SecurityLevel AS security_level, itr.file_size AS file_size, "
         "CASE  WHEN dr.current_revision=0 THEN itr.lastmodifydate WHEN dr.current_revision=-1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN "
         "itr.lastmodifydate ELSE NULL END  AS release_datetime, CASE  WHEN dr.current_revision=0 THEN (CASE  "
         "WHEN INSTR(itr.description,N'[',1,1)>1  THEN SUBSTR(itr.description, 1, "
         "INSTR(itr.description,N'[',1,1) -1)  ELSE NULL END)  WHEN dr.current_revision=-1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN (CASE  WHEN "
         "INSTR(itr.description,N'[',1,1)>1  THEN SUBSTR(itr.description, 1, INSTR(itr.description,N'[',1,1) "
         "-1)  ELSE NULL END)  ELSE NULL END  AS release_description, 'person' AS releaser_internal_name, "
         "CASE  WHEN dr.current_revision=0 THEN p.obj_id WHEN dr.current_revision=-1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN p.obj_id ELSE "
         "p.obj_id END , CASE WHEN dr.current_revision=-1 THEN (CASE WHEN "
         "doc.state='000000000001000000003289' THEN 'design' WHEN doc.state='000000000002000000003289' THEN "
         "'release' WHEN doc.state='000000000003000000003289' THEN 'archive' WHEN "
         "doc.state='000000000005000000003289' THEN 'lock' ELSE 'design' END) ELSE 'release' END  AS "
         "lifecycle_state, CASE WHEN dr.current_revision=-1 THEN doc.checkoutflag ELSE 0 END  AS "
         "checkout_flag FROM plm24.H_DRAWING doc  INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY "
         "snapshot_id,snapshot_class_id,roleA_id,roleA_class_id,CURRENT_REVISION ORDER BY roleB_id) AS "
         "rowNumber, docMasCmp.* FROM plm24.H_DRAWINGMASCMP docMasCmp ) dr ON doc.snapshot_id=dr.snapshot_id "
         "AND doc.snapshot_class_id=dr.snapshot_class_id AND doc.obj_id=dr.rolea_id AND "
         "doc.class_id=dr.rolea_class_id  INNER JOIN plm24.H_DRAWINGREV rev ON dr.snapshot_id=rev.snapshot_id "
         "AND dr.snapshot_class_id=rev.snapshot_class_id AND dr.roleb_id=rev.obj_id AND "
         "dr.roleb_class_id=rev.class_id  INNER JOIN (SELECT  ROW_NUMBER() OVER( PARTITION BY "
         "snapshot_id,snapshot_class_id,roleA_id,roleA_class_id ORDER BY roleb_id) AS rowNumber, docRevCmp.* "
         "FROM plm24.H_DRAWINGREVCMP docRevCmp where docRevCmp.current_iteration =-1) ri ON "
         "rev.snapshot_id=ri.snapshot_id AND rev.snapshot_class_id=ri.snapshot_class_id AND "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id AND ri.rowNumber = 1 INNER JOIN "
         "plm24.H_DRAWINGITR itr ON ri.snapshot_id=itr.snapshot_id AND "
         "ri.snapshot_class_id=itr.snapshot_class_id AND ri.roleb_id=itr.obj_id AND "
         "ri.roleb_class_id=itr.class_id  LEFT JOIN (SELECT name, MIN(obj_id) AS obj_id FROM plm24.t_person "
         "GROUP BY name) p ON itr.lastmodifier=p.name INNER JOIN U_Snapshot u ON "
         "doc.snapshot_id=u.source_object_id AND doc.snapshot_class_id=u.source_class_id"},
        {SQLServer, "H iteration, plain",
         "INSERT INTO UH_DrawingItr (source_class_id, source_object_id, source_snapshot_class_id, "
         "source_snapshot_object_id, internal_name, object_id, snapshot_object_id, latest_flag, valid_flag, "
         "security_level, reason ) SELECT itr.class_id AS source_class_id, itr.obj_id AS source_object_id, "
         "itr.snapshot_class_id AS source_snapshot_class_id, itr.snapshot_id AS source_snapshot_object_id, "
         "'document_iteration' AS internal_name, itr.obj_id AS object_id, u.object_id AS snapshot_object_id, "
         "ri.current_iteration AS latest_flag, CASE   WHEN doc.state='000000000002000000003289' AND "
         "dr.current_revision=1 AND ri.current_iteration=1  THEN 1  WHEN doc.state='000000000003000000003289' "
         "AND dr.current_revision=1 AND ri.current_iteration=1  THEN 1  ELSE  0 END AS valid_flag, "
         "doc.SecurityLevel AS security_level, itr.description AS reason FROM PLM24.dbo.H_DRAWING doc  INNER "
         "JOIN PLM24.dbo.H_DRAWINGMASCMP dr ON doc.snapshot_id=dr.snapshot_id AND "
         "doc.snapshot_class_id=dr.snapshot_class_id AND doc.obj_id=dr.rolea_id AND "
         "doc.class_id=dr.rolea_class_id  INNER JOIN PLM24.dbo.H_DRAWINGREV rev ON "
         "dr.snapshot_id=rev.snapshot_id AND dr.snapshot_class_id=rev.snapshot_class_id AND "
         "dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN PLM24.dbo.H_DRAWINGREVCMP ri "
         "ON rev.snapshot_id=ri.snapshot_id AND rev.snapshot_class_id=ri.snapshot_class_id AND "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id  INNER JOIN PLM24.dbo.H_DRAWINGITR itr ON "
         "ri.snapshot_id=itr.snapshot_id AND ri.snapshot_class_id=itr.snapshot_class_id AND "
         "ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id  INNER JOIN U_Snapshot u ON "
         "doc.snapshot_id=u.source_object_id AND doc.snapshot_class_id=u.source_class_id"},
        {Oracle, "H iteration, plain",
         "INSERT INTO UH_DrawingItr (source_class_id, source_object_id, source_snapshot_class_id, "
         "source_snapshot_object_id, internal_name, object_id, snapshot_object_id, latest_flag, valid_flag, "
         "security_level, reason ) SELECT itr.class_id AS source_class_id, itr.obj_id AS source_object_id, "
         "itr.snapshot_class_id AS source_snapshot_class_id, itr.snapshot_id AS source_snapshot_object_id, "
         "'document_iteration' AS internal_name, itr.obj_id AS object_id, u.object_id AS snapshot_object_id, "
         "ri.current_iteration AS latest_flag, CASE   WHEN doc.state='000000000002000000003289' AND "
         "dr.current_revision=-1 AND ri.current_iteration=-1  THEN -1  WHEN "
         "doc.state='000000000003000000003289' AND dr.current_revision=-1 AND ri.current_iteration=-1  THEN "
         "-1  ELSE  0 END AS valid_flag, doc.SecurityLevel AS security_level, itr.description AS reason FROM "
         "plm24.H_DRAWING doc  INNER JOIN plm24.H_DRAWINGMASCMP dr ON doc.snapshot_id=dr.snapshot_id AND "
         "doc.snapshot_class_id=dr.snapshot_class_id AND doc.obj_id=dr.rolea_id AND "
         "doc.class_id=dr.rolea_class_id  INNER JOIN plm24.H_DRAWINGREV rev ON dr.snapshot_id=rev.snapshot_id "
         "AND dr.snapshot_class_id=rev.snapshot_class_id AND dr.roleb_id=rev.obj_id AND "
         "dr.roleb_class_id=rev.class_id  INNER JOIN plm24.H_DRAWINGREVCMP ri ON "
         "rev.snapshot_id=ri.snapshot_id AND rev.snapshot_class_id=ri.snapshot_class_id AND "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id  INNER JOIN plm24.H_DRAWINGITR itr ON "
         "ri.snapshot_id=itr.snapshot_id AND ri.snapshot_class_id=itr.snapshot_class_id AND "
         "ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id  INNER JOIN U_Snapshot u ON "
         "doc.snapshot_id=u.source_object_id AND doc.snapshot_class_id=u.source_class_id"},
        {SQLServer, "H iteration, row numbers",
         "INSERT INTO UH_DrawingItr (source_class_id, source_object_id, source_snapshot_class_id, "
         "source_snapshot_object_id, internal_name, object_id, snapshot_object_id, latest_flag, valid_flag, "
         "security_level, reason ) SELECT itr.class_id AS source_class_id, itr.obj_id AS source_object_id, "
         "itr.snapshot_class_id AS source_snapshot_class_id, itr.snapshot_id AS source_snapshot_object_id, "
         "'document_iteration' AS internal_name, itr.obj_id AS object_id, u.object_id AS snapshot_object_id, "
         "CASE  WHEN ri.rowNumber = 1 AND ri.current_iteration= 1 THEN 1 ELSE 0 END  AS latest_flag, CASE   "
         "WHEN doc.state='000000000002000000003289' AND dr.current_revision=1 AND ri.current_iteration=1  "
         "THEN 1  WHEN doc.state='000000000003000000003289' AND dr.current_revision=1 AND "
         "ri.current_iteration=1  THEN 1  ELSE  0 END AS valid_flag, doc.SecurityLevel AS security_level, "
         "itr.description AS reason FROM PLM24.dbo.H_DRAWING doc  INNER JOIN PLM24.dbo.H_DRAWINGMASCMP dr ON "
         "doc.snapshot_id=dr.snapshot_id AND doc.snapshot_class_id=dr.snapshot_class_id AND "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id  INNER JOIN PLM24.dbo.H_DRAWINGREV rev ON "
         "dr.snapshot_id=rev.snapshot_id AND dr.snapshot_class_id=rev.snapshot_class_id AND "
         "dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN (SELECT  ROW_NUMBER() OVER( "
         "PARTITION BY snapshot_id,snapshot_class_id,roleA_id,roleA_class_id,CURRENT_ITERATION ORDER BY "
         "roleB_id) AS rowNumber, docRevCmp.* FROM PLM24.dbo.H_DRAWINGREVCMP docRevCmp ) ri ON "
         "rev.snapshot_id=ri.snapshot_id AND rev.snapshot_class_id=ri.snapshot_class_id AND "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id  INNER JOIN PLM24.dbo.H_DRAWINGITR itr ON "
         "ri.snapshot_id=itr.snapshot_id AND ri.snapshot_class_id=itr.snapshot_class_id AND "
         "ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id  INNER JOIN U_Snapshot u ON "
         "doc.snapshot_id=u.source_object_id AND doc.snapshot_class_id=u.source_class_id"},
        {Oracle, "H iteration, row numbers",
         "INSERT INTO UH_DrawingItr (source_class_id, source_object_id, source_snapshot_class_id, "
         "source_snapshot_object_id, internal_name, object_id, snapshot_object_id, latest_flag, valid_flag, "
         "security_level, reason ) SELECT itr.class_id AS source_class_id, itr.obj_id AS source_object_id, "
         "itr.snapshot_class_id AS source_snapshot_class_id, itr.snapshot_id AS source_snapshot_object_id, "
         "'document_iteration' AS internal_name, itr.obj_id AS object_id, u.object_id AS snapshot_object_id, "
         "CASE  WHEN ri.rowNumber = 1 AND ri.current_iteration= -1 THEN -1 ELSE 0 END  AS latest_flag, CASE   "
         "WHEN doc.state='000000000002000000003289' AND dr.current_revision=-1 AND ri.current_iteration=-1  "
         "THEN -1  WHEN doc.state='000000000003000000003289' AND dr.current_revision=-1 AND "
         "ri.current_iteration=-1  THEN -1  ELSE  0 END AS valid_flag, doc.SecurityLevel AS security_level, "
         "itr.description AS reason FROM plm24.H_DRAWING doc  INNER JOIN plm24.H_DRAWINGMASCMP dr ON "
         "doc.snapshot_id=dr.snapshot_id AND doc.snapshot_class_id=dr.snapshot_class_id AND "
         "doc.obj_id=dr.rolea_id AND doc.class_id=dr.rolea_class_id  INNER JOIN plm24.H_DRAWINGREV rev ON "
         "dr.snapshot_id=rev.snapshot_id AND dr.snapshot_class_id=rev.snapshot_class_id AND "
         "dr.roleb_id=rev.obj_id AND dr.roleb_class_id=rev.class_id  INNER JOIN (SELECT  ROW_NUMBER() OVER( "
         "PARTITION BY snapshot_id,snapshot_class_id,roleA_id,roleA_class_id,CURRENT_ITERATION ORDER BY "
         "roleB_id) AS rowNumber, docRevCmp.* FROM plm24.H_DRAWINGREVCMP docRevCmp ) ri ON "
         "rev.snapshot_id=ri.snapshot_id AND rev.snapshot_class_id=ri.snapshot_class_id AND "
         "rev.obj_id=ri.rolea_id AND rev.class_id=ri.rolea_class_id  INNER JOIN plm24.H_DRAWINGITR itr ON "
         "ri.snapshot_id=itr.snapshot_id AND ri.snapshot_class_id=itr.snapshot_class_id AND "
         "ri.roleb_id=itr.obj_id AND ri.roleb_class_id=itr.class_id  INNER JOIN U_Snapshot u ON "
         "doc.snapshot_id=u.source_object_id AND doc.snapshot_class_id=u.source_class_id"},
        {SQLServer, "file type",
         "UPDATE t_file SET FILE_TYPE=itr.FILE_TYPE, FILE_TYPE_NUMBER=itr.FILE_TYPE_NUMBER FROM t_file f "
         "INNER JOIN t_document_iteration_to_file itrToFile ON f.OBJECT_ID=itrToFile.ROLEB_OBJECT_ID AND "
         "f.INTERNAL_NAME=itrToFile.ROLEB_INTERNAL_NAME INNER JOIN t_document_iteration itr ON "
         "itrToFile.ROLEA_OBJECT_ID=itr.OBJECT_ID AND itrToFile.ROLEA_INTERNAL_NAME=itr.INTERNAL_NAME"},
        {Oracle, "file type",
         "UPDATE t_file f SET (FILE_TYPE,FILE_TYPE_NUMBER) = (SELECT MIN(itr.FILE_TYPE) KEEP (DENSE_RANK "
         "FIRST ORDER BY itr.OBJECT_ID), MIN(itr.FILE_TYPE_NUMBER) KEEP (DENSE_RANK FIRST ORDER BY "
         "itr.OBJECT_ID) FROM t_document_iteration_to_file itrToFile ,t_document_iteration itr WHERE "
         "f.OBJECT_ID=itrToFile.ROLEB_OBJECT_ID AND f.INTERNAL_NAME=itrToFile.ROLEB_INTERNAL_NAME AND "
         "itrToFile.ROLEA_OBJECT_ID=itr.OBJECT_ID AND itrToFile.ROLEA_INTERNAL_NAME=itr.INTERNAL_NAME) WHERE "
         "EXISTS (SELECT 1 FROM t_document_iteration_to_file itrToFile ,t_document_iteration itr WHERE "
         "f.OBJECT_ID=itrToFile.ROLEB_OBJECT_ID AND f.INTERNAL_NAME=itrToFile.ROLEB_INTERNAL_NAME AND "
         "itrToFile.ROLEA_OBJECT_ID=itr.OBJECT_ID AND itrToFile.ROLEA_INTERNAL_NAME=itr.INTERNAL_NAME)"},
        {SQLServer, "H file type",
         "UPDATE t_file_h SET FILE_TYPE=itr.FILE_TYPE, FILE_TYPE_NUMBER=itr.FILE_TYPE_NUMBER FROM t_file_h f "
         "INNER JOIN t_document_iteration_to_file_h itrToFile ON f.OBJECT_ID=itrToFile.ROLEB_OBJECT_ID AND "
         "f.INTERNAL_NAME=itrToFile.ROLEB_INTERNAL_NAME AND f.SNAPSHOT_OBJECT_ID=itrToFile.SNAPSHOT_OBJECT_ID "
         "AND f.SNAPSHOT_INTERNAL_NAME=itrToFile.SNAPSHOT_INTERNAL_NAME INNER JOIN t_document_iteration_h itr "
         "ON itrToFile.ROLEA_OBJECT_ID=itr.OBJECT_ID AND itrToFile.ROLEA_INTERNAL_NAME=itr.INTERNAL_NAME AND "
         "itrToFile.SNAPSHOT_OBJECT_ID=itr.SNAPSHOT_OBJECT_ID AND itrToFile.SNAPSHOT_INTERNAL_NAME=itr.SNAPSHOT"
         "_INTERNAL_NAME"},
        {Oracle, "H file type",
         "UPDATE t_file_h f SET (FILE_TYPE,FILE_TYPE_NUMBER) = (SELECT MIN(itr.FILE_TYPE) KEEP (DENSE_RANK "
         "FIRST ORDER BY itr.OBJECT_ID), MIN(itr.FILE_TYPE_NUMBER) KEEP (DENSE_RANK FIRST ORDER BY "
         "itr.OBJECT_ID) FROM t_document_iteration_to_file_h itrToFile ,t_document_iteration_h itr WHERE "
         "f.OBJECT_ID=itrToFile.ROLEB_OBJECT_ID AND f.INTERNAL_NAME=itrToFile.ROLEB_INTERNAL_NAME AND "
         "f.SNAPSHOT_OBJECT_ID=itrToFile.SNAPSHOT_OBJECT_ID AND f.SNAPSHOT_INTERNAL_NAME=itrToFile.SNAPSHOT_INT"
         "ERNAL_NAME AND itrToFile.ROLEA_OBJECT_ID=itr.OBJECT_ID AND itrToFile.ROLEA_INTERNAL_NAME=itr.INTERNAL"
         "_NAME AND itrToFile.SNAPSHOT_OBJECT_ID=itr.SNAPSHOT_OBJECT_ID AND "
         "itrToFile.SNAPSHOT_INTERNAL_NAME=itr.SNAPSHOT_INTERNAL_NAME) WHERE EXISTS (SELECT 1 FROM "
         "t_document_iteration_to_file_h itrToFile ,t_document_iteration_h itr WHERE "
         "f.OBJECT_ID=itrToFile.ROLEB_OBJECT_ID AND f.INTERNAL_NAME=itrToFile.ROLEB_INTERNAL_NAME AND "
         "f.SNAPSHOT_OBJECT_ID=itrToFile.SNAPSHOT_OBJECT_ID AND f.SNAPSHOT_INTERNAL_NAME=itrToFile.SNAPSHOT_INT"
         "ERNAL_NAME AND itrToFile.ROLEA_OBJECT_ID=itr.OBJECT_ID AND itrToFile.ROLEA_INTERNAL_NAME=itr.INTERNAL"
         "_NAME AND itrToFile.SNAPSHOT_OBJECT_ID=itr.SNAPSHOT_OBJECT_ID AND "
         "itrToFile.SNAPSHOT_INTERNAL_NAME=itr.SNAPSHOT_INTERNAL_NAME)"},
        {SQLServer, "redline",
         "UPDATE t_redline_markup_file SET NAME=CASE WHEN len(doc.file_type) >0 and right(doc.name, "
         "len(doc.file_type)+1) = N'.'+doc.file_type THEN left(doc.Name, len(doc.Name)-len(doc.File_type)-1) "
         "ELSE  doc.name END + N'-'+ f.CREATOR+N'.red', FILE_TYPE=N'red' FROM t_redline_markup_file f INNER "
         "JOIN t_document_iteration_to_file itrToFile ON f.OBJECT_ID=itrToFile.ROLEB_OBJECT_ID AND "
         "f.INTERNAL_NAME=itrToFile.ROLEB_INTERNAL_NAME INNER JOIN t_document_revision_to_iteration revToItr "
         "ON itrToFile.ROLEA_OBJECT_ID=revToItr.ROLEB_OBJECT_ID AND itrToFile.ROLEA_INTERNAL_NAME=revToItr.ROLE"
         "B_INTERNAL_NAME INNER JOIN t_document_to_revision docToRev ON "
         "revToItr.ROLEA_OBJECT_ID=docToRev.ROLEB_OBJECT_ID AND revToItr.ROLEA_INTERNAL_NAME=docToRev.ROLEB_INT"
         "ERNAL_NAME INNER JOIN t_document doc ON docToRev.ROLEA_OBJECT_ID=doc.OBJECT_ID AND "
         "docToRev.ROLEA_INTERNAL_NAME=doc.INTERNAL_NAME"},
        {Oracle, "redline",
         "UPDATE t_redline_markup_file f SET (NAME,FILE_TYPE)= (SELECT MIN(CASE WHEN length(doc.file_type) >0 "
         "and SUBSTR(doc.name, -(length(doc.file_type)+1)) = N'.'||doc.file_type THEN SUBSTR(doc.Name,1, "
         "(length(doc.Name)-length(doc.File_type)-1) ) ELSE doc.name END || N'-' || f.CREATOR || N'.red') "
         "KEEP (DENSE_RANK FIRST ORDER BY doc.OBJECT_ID), N'red' FROM t_document_iteration_to_file "
         "itrToFile,t_document_revision_to_iteration revToItr,t_document_to_revision docToRev,t_document doc  "
         "WHERE f.OBJECT_ID=itrToFile.ROLEB_OBJECT_ID AND f.INTERNAL_NAME=itrToFile.ROLEB_INTERNAL_NAME AND "
         "itrToFile.ROLEA_OBJECT_ID=revToItr.ROLEB_OBJECT_ID AND itrToFile.ROLEA_INTERNAL_NAME=revToItr.ROLEB_I"
         "NTERNAL_NAME AND revToItr.ROLEA_OBJECT_ID=docToRev.ROLEB_OBJECT_ID AND "
         "revToItr.ROLEA_INTERNAL_NAME=docToRev.ROLEB_INTERNAL_NAME AND "
         "docToRev.ROLEA_OBJECT_ID=doc.OBJECT_ID AND docToRev.ROLEA_INTERNAL_NAME=doc.INTERNAL_NAME) WHERE "
         "EXISTS (SELECT 1 FROM t_document_iteration_to_file itrToFile,t_document_revision_to_iteration "
         "revToItr,t_document_to_revision docToRev,t_document doc  WHERE "
         "f.OBJECT_ID=itrToFile.ROLEB_OBJECT_ID AND f.INTERNAL_NAME=itrToFile.ROLEB_INTERNAL_NAME AND "
         "itrToFile.ROLEA_OBJECT_ID=revToItr.ROLEB_OBJECT_ID AND itrToFile.ROLEA_INTERNAL_NAME=revToItr.ROLEB_I"
         "NTERNAL_NAME AND revToItr.ROLEA_OBJECT_ID=docToRev.ROLEB_OBJECT_ID AND "
         "revToItr.ROLEA_INTERNAL_NAME=docToRev.ROLEB_INTERNAL_NAME AND "
         "docToRev.ROLEA_OBJECT_ID=doc.OBJECT_ID AND docToRev.ROLEA_INTERNAL_NAME=doc.INTERNAL_NAME)"},
        {SQLServer, "H redline",
         "UPDATE t_redline_markup_file_h SET NAME=CASE WHEN len(doc.file_type) >0 and right(doc.name, "
         "len(doc.file_type)+1) = N'.'+doc.file_type THEN left(doc.Name, len(doc.Name)-len(doc.File_type)-1) "
         "ELSE  doc.name END + N'-'+ f.CREATOR+N'.red', FILE_TYPE=N'red' FROM t_redline_markup_file_h f INNER "
         "JOIN t_document_iteration_to_file_h itrToFile ON f.OBJECT_ID=itrToFile.ROLEB_OBJECT_ID AND "
         "f.INTERNAL_NAME=itrToFile.ROLEB_INTERNAL_NAME AND f.SNAPSHOT_OBJECT_ID=itrToFile.SNAPSHOT_OBJECT_ID "
         "AND f.SNAPSHOT_INTERNAL_NAME=itrToFile.SNAPSHOT_INTERNAL_NAME INNER JOIN "
         "t_document_revision_to_iteration_h revToItr ON itrToFile.ROLEA_OBJECT_ID=revToItr.ROLEB_OBJECT_ID "
         "AND itrToFile.ROLEA_INTERNAL_NAME=revToItr.ROLEB_INTERNAL_NAME AND "
         "itrToFile.SNAPSHOT_OBJECT_ID=revToItr.SNAPSHOT_OBJECT_ID AND "
         "itrToFile.SNAPSHOT_INTERNAL_NAME=revToItr.SNAPSHOT_INTERNAL_NAME INNER JOIN "
         "t_document_to_revision_h docToRev ON revToItr.ROLEA_OBJECT_ID=docToRev.ROLEB_OBJECT_ID AND "
         "revToItr.ROLEA_INTERNAL_NAME=docToRev.ROLEB_INTERNAL_NAME AND "
         "revToItr.SNAPSHOT_OBJECT_ID=docToRev.SNAPSHOT_OBJECT_ID AND revToItr.SNAPSHOT_INTERNAL_NAME=docToRev."
         "SNAPSHOT_INTERNAL_NAME INNER JOIN t_document_h doc ON docToRev.ROLEA_OBJECT_ID=doc.OBJECT_ID AND "
         "docToRev.ROLEA_INTERNAL_NAME=doc.INTERNAL_NAME AND docToRev.SNAPSHOT_OBJECT_ID=doc.SNAPSHOT_OBJECT_ID"
         " AND docToRev.SNAPSHOT_INTERNAL_NAME=doc.SNAPSHOT_INTERNAL_NAME"},
        {Oracle, "H redline",
         "UPDATE t_redline_markup_file_h f SET (NAME,FILE_TYPE)= (SELECT MIN(CASE WHEN length(doc.file_type) "
         ">0 and SUBSTR(doc.name, -(length(doc.file_type)+1)) = N'.'||doc.file_type THEN SUBSTR(doc.Name,1, "
         "(length(doc.Name)-length(doc.File_type)-1) ) ELSE doc.name END || N'-' || f.CREATOR || N'.red') "
         "KEEP (DENSE_RANK FIRST ORDER BY doc.OBJECT_ID), N'red' FROM t_document_iteration_to_file_h "
         "itrToFile,t_document_revision_to_iteration_h revToItr,t_document_to_revision_h "
         "docToRev,t_document_h doc  WHERE f.OBJECT_ID=itrToFile.ROLEB_OBJECT_ID AND "
         "f.INTERNAL_NAME=itrToFile.ROLEB_INTERNAL_NAME AND f.SNAPSHOT_OBJECT_ID=itrToFile.SNAPSHOT_OBJECT_ID "
         "AND f.SNAPSHOT_INTERNAL_NAME=itrToFile.SNAPSHOT_INTERNAL_NAME AND "
         "itrToFile.ROLEA_OBJECT_ID=revToItr.ROLEB_OBJECT_ID AND itrToFile.ROLEA_INTERNAL_NAME=revToItr.ROLEB_I"
         "NTERNAL_NAME AND itrToFile.SNAPSHOT_OBJECT_ID=revToItr.SNAPSHOT_OBJECT_ID AND "
         "itrToFile.SNAPSHOT_INTERNAL_NAME=revToItr.SNAPSHOT_INTERNAL_NAME AND "
         "revToItr.ROLEA_OBJECT_ID=docToRev.ROLEB_OBJECT_ID AND revToItr.ROLEA_INTERNAL_NAME=docToRev.ROLEB_INT"
         "ERNAL_NAME AND revToItr.SNAPSHOT_OBJECT_ID=docToRev.SNAPSHOT_OBJECT_ID AND "
         "revToItr.SNAPSHOT_INTERNAL_NAME=docToRev.SNAPSHOT_INTERNAL_NAME AND "
         "docToRev.ROLEA_OBJECT_ID=doc.OBJECT_ID AND docToRev.ROLEA_INTERNAL_NAME=doc.INTERNAL_NAME AND "
         "docToRev.SNAPSHOT_OBJECT_ID=doc.SNAPSHOT_OBJECT_ID AND docToRev.SNAPSHOT_INTERNAL_NAME=doc.SNAPSHOT_I"
         "NTERNAL_NAME) WHERE EXISTS (SELECT 1 FROM t_document_iteration_to_file_h "
         "itrToFile,t_document_revision_to_iteration_h revToItr,t_document_to_revision_h "
         "docToRev,t_document_h doc  WHERE f.OBJECT_ID=itrToFile.ROLEB_OBJECT_ID AND "
         "f.INTERNAL_NAME=itrToFile.ROLEB_INTERNAL_NAME AND f.SNAPSHOT_OBJECT_ID=itrToFile.SNAPSHOT_OBJECT_ID "
         "AND f.SNAPSHOT_INTERNAL_NAME=itrToFile.SNAPSHOT_INTERNAL_NAME AND "
         "itrToFile.ROLEA_OBJECT_ID=revToItr.ROLEB_OBJECT_ID AND itrToFile.ROLEA_INTERNAL_NAME=revToItr.ROLEB_I"
         "NTERNAL_NAME AND itrToFile.SNAPSHOT_OBJECT_ID=revToItr.SNAPSHOT_OBJECT_ID AND "
         "itrToFile.SNAPSHOT_INTERNAL_NAME=revToItr.SNAPSHOT_INTERNAL_NAME AND "
         "revToItr.ROLEA_OBJECT_ID=docToRev.ROLEB_OBJECT_ID AND revToItr.ROLEA_INTERNAL_NAME=docToRev.ROLEB_INT"
         "ERNAL_NAME AND revToItr.SNAPSHOT_OBJECT_ID=docToRev.SNAPSHOT_OBJECT_ID AND "
         "revToItr.SNAPSHOT_INTERNAL_NAME=docToRev.SNAPSHOT_INTERNAL_NAME AND "
         "docToRev.ROLEA_OBJECT_ID=doc.OBJECT_ID AND docToRev.ROLEA_INTERNAL_NAME=doc.INTERNAL_NAME AND "
         "docToRev.SNAPSHOT_OBJECT_ID=doc.SNAPSHOT_OBJECT_ID AND docToRev.SNAPSHOT_INTERNAL_NAME=doc.SNAPSHOT_I"
         "NTERNAL_NAME)"},
        {SQLServer, "booleans",
         "1,0"},
        {Oracle, "booleans",
         "-1,0"},
        {SQLServer, "release date",
         "CASE  WHEN dr.current_revision=0 THEN itr.lastmodifydate WHEN dr.current_revision=1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN "
         "itr.lastmodifydate ELSE NULL END "},
        {Oracle, "release date",
         "CASE  WHEN dr.current_revision=0 THEN itr.lastmodifydate WHEN dr.current_revision=-1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN "
         "itr.lastmodifydate ELSE NULL END "},
        {SQLServer, "release description",
         "CASE  WHEN dr.current_revision=0 THEN (CASE  WHEN CHARINDEX(N'[',itr.description)>1  THEN "
         "SUBSTRING(itr.description, 1, CHARINDEX(N'[',itr.description)-1)  ELSE NULL END) WHEN "
         "dr.current_revision=1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN (CASE  WHEN CHARINDEX(N'[',itr.description)>1  THEN "
         "SUBSTRING(itr.description, 1, CHARINDEX(N'[',itr.description)-1)  ELSE NULL END) ELSE NULL END "},
        {Oracle, "release description",
         "CASE  WHEN dr.current_revision=0 THEN (CASE  WHEN INSTR(itr.description,N'[',1,1)>1  THEN "
         "SUBSTR(itr.description, 1, INSTR(itr.description,N'[',1,1) -1)  ELSE NULL END)  WHEN "
         "dr.current_revision=-1 AND (doc.state='000000000002000000003289' OR "
         "doc.state='000000000003000000003289')  THEN (CASE  WHEN INSTR(itr.description,N'[',1,1)>1  THEN "
         "SUBSTR(itr.description, 1, INSTR(itr.description,N'[',1,1) -1)  ELSE NULL END)  ELSE NULL END "},
        {SQLServer, "releaser",
         "CASE  WHEN dr.current_revision=0 THEN p.obj_id WHEN dr.current_revision=1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN p.obj_id ELSE "
         "p.obj_id END "},
        {Oracle, "releaser",
         "CASE  WHEN dr.current_revision=0 THEN p.obj_id WHEN dr.current_revision=-1 AND "
         "(doc.state='000000000002000000003289' OR doc.state='000000000003000000003289')  THEN p.obj_id ELSE "
         "p.obj_id END "},
    };
}

// Statements and Cases() sit in the anonymous namespace, so this test is their only caller in the
// program.
TEST(DocumentSqlGoldenTest, StatementsOfSqlServerAndOracle)
{
    // Passes Statements as a function of DBType, not a finished map, together with the 54 cases.
    // Each case names its own type, SQLServer or Oracle, next to its case name and expected text.
    coremovertest::ExpectStatements(Statements, Cases());
}

}  // namespace
