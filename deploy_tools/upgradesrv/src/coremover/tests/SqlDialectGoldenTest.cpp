// Golden texts of every statement and fragment the three database dialects of
// the migration SQL layer build, run through the recording connection. One row
// per case: the operation, the answers scripted for its queries, its result and
// the statements (and bound values) it ran.
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeHDataMgr2024.h"

#include "MetaClass2024.h"

#include "kel/database.h"
#include "kel/database_recording.h"
#include "kel/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Db = CUpgradeDatabase2024;
using Conn = CUpgradeDatabase2024::ConnectionPtr;

// SQL Server as these texts show it. A 2024 table is named database.dbo.table whatever user is
// given, so "D", "anyone", "T" gives D.dbo.T. Indexes end in ON [PRIMARY], text columns are
// nvarchar, flags are bit, and fixed property texts carry the N prefix. A drawn id is "next value
// for" the sequence inside the statement, and a re-base is one ALTER SEQUENCE ... RESTART WITH.
constexpr DBType SQLServer = DBTYPE_SQLSERVER;
// Oracle as these texts show it. A 2024 table is user.table with the user's case kept, so "Old24"
// gives Old24.T. Existence tests bind the upper-cased name, text columns are nvarchar2, and ids
// are number(19,0). A drawn id is sequence.nextval, and a re-base drops the sequence and creates
// it again one past the target, with INCREMENT BY 1 NOCYCLE CACHE 3.
constexpr DBType Oracle = DBTYPE_ORACLE;
// PostgreSQL as these texts show it. The user is lower-cased, so "OLD24" gives old24.T_PART, and
// "Postgres" gives public. Existence tests bind the lower-cased name, and every middle-table fill
// is followed by ANALYZE of that table. Fixed property texts have no N prefix, sequence names
// inside fills are lower-cased (internal name "Part" draws from seq_id_part), and a re-base drops
// and recreates the sequence with CACHE 3.
constexpr DBType PG = DBTYPE_POSTGRESQL;

// One result set the recording connection hands to a query. RunGolden pushes a case's answers
// before running it, and each case lists them in the order its operation queries. For example, the
// SQL Server kept-id history class fill pushes OneRow, Max300, Max500, Next12 for its existence
// test, its two max queries and its sequence draw.
struct Scripted {
    // Column names of the result. The cases use different names for the same kind of value ("cnt",
    // "count", "m", "NEXTVAL") and each still expects its result.
    std::vector<std::string> columns;
    // Rows of variant values. An empty list stands for a query that finds nothing, as in NoRow or
    // the empty QueryFirstInternalName cases.
    std::vector<std::vector<DBVariantValue>> rows;
};

// One row of a case table: a dialect, an operation, the answers its queries get, and what it must
// return, send and bind.
struct GoldenCase {
    // Shown through SCOPED_TRACE, so a failing comparison names its case.
    std::string label;
    // Selects both the recording connection's dialect and the database object the factory builds.
    DBType type;
    // Calls the operation and turns its outcome into text. A bool, a count, an id list and a built
    // SQL fragment are then all compared the same way, and operations that return nothing give
    // None().
    std::function<std::string(Db&, const Conn&)> run;
    // Empty for every fragment row, since those build text without querying.
    std::vector<Scripted> answers;
    // Expected text from run; empty for operations whose only work is the statements they send.
    std::string result;
    // Every statement in the order sent, compared character for character. Spacing counts: the
    // PostgreSQL first-name query has two spaces before FROM.
    std::vector<std::string> statements;
    // Values bound to the ? markers, rendered as Bound renders them. The default empty list makes
    // a case assert that nothing was bound.
    std::vector<std::string> bound = {};
};

// Renders an existence test's answer for the result column.
std::string Bool(bool b)
{
    return b ? "true" : "false";
}

// Any one row makes an existence test true; the value "x" is never compared.
const Scripted OneRow{{"name"}, {{"x"}}};
// The same column with no rows makes the test false.
const Scripted NoRow{{"name"}, {}};

// Feeds six inputs through GetBoolLiteral and joins the answers with commas, so one result shows
// the whole mapping. "$true" and "$TRUE" give the dialect's true (1 on SQL Server, -1 on Oracle
// and PostgreSQL), "$false" gives 0, and "", "abc" and "1" come back unchanged.
std::string Literals(Db& db)
{
    // The order here fixes the positions in the expected texts: SQL Server's "1,0,,abc,1,1" reads
    // as $true, $false, empty, abc, 1, $TRUE.
    return db.GetBoolLiteral("$true") + "," + db.GetBoolLiteral("$false") + "," + db.GetBoolLiteral("") + "," +
           db.GetBoolLiteral("abc") + "," + db.GetBoolLiteral("1") + "," + db.GetBoolLiteral("$TRUE");
}

// The operations that stand alone, held in a function-local static so the table is built once, on
// first use. ResetSequence draws one value and re-bases to target plus one when that value is not
// above the target. 500 against 500 gives 501, and -9 against -5 gives -4. 501 or 800 against 500
// sends only the draw. On Oracle and PostgreSQL the re-base is a DROP and a CREATE starting at
// 501.
const std::vector<GoldenCase>& Cases()
{
    // ExistTable always binds the name, so a name holding quotes ("x' or '1'='1") travels as a
    // value and the statement text stays the same. Each Create...MiddleTable sends the CREATE
    // TABLE and then an index on (source_object_id, source_class_id). The history kinds key on the
    // four source ids and have no from_history_flag. UpdateCreatorAndModifier on SQL Server drops
    // the a alias only when the two table names are equal as written (T_PERSON is, T_Person is
    // not), and fills only ids that are NULL. Oracle and PostgreSQL set every row whose name finds
    // a person.
    static const std::vector<GoldenCase> cases = {
    // ExistTable: the name is bound, never pasted.
    {"SQLServer ExistTable", SQLServer, [](Db& db, const Conn& c) { return Bool(db.ExistTable(c, "U_Part")); },
     {OneRow}, "true", {"select * from sysobjects where name=? and xtype='U'"}, {"U_Part"}},
    {"SQLServer ExistTable quote", SQLServer, [](Db& db, const Conn& c) { return Bool(db.ExistTable(c, "x' or '1'='1")); },
     {NoRow}, "false", {"select * from sysobjects where name=? and xtype='U'"}, {"x' or '1'='1"}},
    {"Oracle ExistTable", Oracle, [](Db& db, const Conn& c) { return Bool(db.ExistTable(c, "u_part")); },
     {OneRow}, "true", {"SELECT * FROM USER_OBJECTS WHERE UPPER(OBJECT_NAME) = ?"}, {"U_PART"}},
    {"Oracle ExistTable none", Oracle, [](Db& db, const Conn& c) { return Bool(db.ExistTable(c, "U_x'y")); },
     {NoRow}, "false", {"SELECT * FROM USER_OBJECTS WHERE UPPER(OBJECT_NAME) = ?"}, {"U_X'Y"}},
    {"PG ExistTable", PG, [](Db& db, const Conn& c) { return Bool(db.ExistTable(c, "U_Part")); },
     {OneRow}, "true",
     {"select c.relname from pg_class as c,pg_roles as o where c.relowner=o.oid and o.rolname=current_user and c.relkind='r' and c.relname = ?"},
     {"u_part"}},
    {"PG ExistTable none", PG, [](Db& db, const Conn& c) { return Bool(db.ExistTable(c, "U_Part")); },
     {NoRow}, "false",
     {"select c.relname from pg_class as c,pg_roles as o where c.relowner=o.oid and o.rolname=current_user and c.relkind='r' and c.relname = ?"},
     {"u_part"}},

    // The six middle-table kinds, each with its index.
    {"SQLServer CreateClassMiddleTable", SQLServer, [](Db& db, const Conn& c) { db.CreateClassMiddleTable(c, "U_part"); return std::string(); },
     {}, "", {"CREATE TABLE U_part(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name nvarchar(56) NOT NULL, object_id bigint NOT NULL, from_history_flag bit DEFAULT(0) NULL, primary key(source_object_id))",
         "CREATE INDEX IDX_U_part ON U_part(source_object_id, source_class_id) ON [PRIMARY]"}},
    {"SQLServer CreateFileClassMiddleTable", SQLServer, [](Db& db, const Conn& c) { db.CreateFileClassMiddleTable(c, "U_file"); return std::string(); },
     {}, "", {"CREATE TABLE U_file(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name nvarchar(56) NOT NULL, object_id bigint NOT NULL, compressflag int NULL, file_type nvarchar(20) NULL, vault nvarchar(256) NULL, path nvarchar(255) NULL, virtual_disk nvarchar(256) NULL, file_name nvarchar(128) NULL, from_history_flag bit DEFAULT(0) NULL, primary key(source_object_id))",
         "CREATE INDEX IDX_U_file ON U_file(source_object_id, source_class_id) ON [PRIMARY]"}},
    {"SQLServer CreateLinkMiddleTable", SQLServer, [](Db& db, const Conn& c) { db.CreateLinkMiddleTable(c, "U_link"); return std::string(); },
     {}, "", {"CREATE TABLE U_link(source_object_id int NOT NULL, source_class_id int NOT NULL, source_rolea_id int NOT NULL, source_rolea_class_id int NOT NULL, source_roleb_id int NOT NULL, source_roleb_class_id int NOT NULL, internal_name nvarchar(56) NOT NULL, object_id bigint NOT NULL, rolea_internal_name nvarchar(56) NOT NULL, rolea_object_id bigint NOT NULL, roleb_internal_name nvarchar(56) NOT NULL, roleb_object_id bigint NOT NULL, from_history_flag bit DEFAULT(0) NULL, primary key(source_object_id))",
         "CREATE INDEX IDX_U_link ON U_link(source_object_id, source_class_id) ON [PRIMARY]"}},
    {"SQLServer CreateHClassMiddleTable", SQLServer, [](Db& db, const Conn& c) { db.CreateHClassMiddleTable(c, "UH_part"); return std::string(); },
     {}, "", {"CREATE TABLE UH_part(source_object_id int NOT NULL, source_class_id int NOT NULL, source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, internal_name nvarchar(56) NOT NULL, object_id bigint NOT NULL, snapshot_object_id bigint NOT NULL, primary key(source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id))",
         "CREATE INDEX IDX_UH_part ON UH_part(source_object_id, source_class_id) ON [PRIMARY]"}},
    {"SQLServer CreateHFileClassMiddleTable", SQLServer, [](Db& db, const Conn& c) { db.CreateHFileClassMiddleTable(c, "UH_file"); return std::string(); },
     {}, "", {"CREATE TABLE UH_file(source_object_id int NOT NULL, source_class_id int NOT NULL, source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, internal_name nvarchar(56) NOT NULL, object_id bigint NOT NULL, snapshot_object_id bigint NOT NULL, compressflag int NULL, file_type nvarchar(20) NULL, vault nvarchar(256) NULL, path nvarchar(255) NULL, virtual_disk nvarchar(256) NULL, file_name nvarchar(128) NULL, primary key(source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id))",
         "CREATE INDEX IDX_UH_file ON UH_file(source_object_id, source_class_id) ON [PRIMARY]"}},
    {"SQLServer CreateHLinkMiddleTable", SQLServer, [](Db& db, const Conn& c) { db.CreateHLinkMiddleTable(c, "UH_link"); return std::string(); },
     {}, "", {"CREATE TABLE UH_link(source_object_id int NOT NULL, source_class_id int NOT NULL, source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, source_rolea_id int NOT NULL, source_rolea_class_id int NOT NULL, source_roleb_id int NOT NULL, source_roleb_class_id int NOT NULL, internal_name nvarchar(56) NOT NULL, object_id bigint NOT NULL, rolea_internal_name nvarchar(56) NOT NULL, rolea_object_id bigint NOT NULL, roleb_internal_name nvarchar(56) NOT NULL, roleb_object_id bigint NOT NULL, snapshot_object_id bigint NOT NULL, primary key(source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id))",
         "CREATE INDEX IDX_UH_link ON UH_link(source_object_id, source_class_id) ON [PRIMARY]"}},
    {"Oracle CreateClassMiddleTable", Oracle, [](Db& db, const Conn& c) { db.CreateClassMiddleTable(c, "U_part"); return std::string(); },
     {}, "", {"CREATE TABLE U_part(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, from_history_flag int DEFAULT 0 NULL, primary key(source_object_id))",
         "CREATE INDEX IDX_U_part ON U_part(source_object_id, source_class_id)"}},
    {"Oracle CreateFileClassMiddleTable", Oracle, [](Db& db, const Conn& c) { db.CreateFileClassMiddleTable(c, "U_file"); return std::string(); },
     {}, "", {"CREATE TABLE U_file(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, compressflag int NULL, file_type nvarchar2(20) NULL, vault nvarchar2(256) NULL, path nvarchar2(255) NULL, virtual_disk nvarchar2(256) NULL, file_name nvarchar2(128) NULL, from_history_flag int DEFAULT 0 NULL, primary key(source_object_id))",
         "CREATE INDEX IDX_U_file ON U_file(source_object_id, source_class_id)"}},
    {"Oracle CreateLinkMiddleTable", Oracle, [](Db& db, const Conn& c) { db.CreateLinkMiddleTable(c, "U_link"); return std::string(); },
     {}, "", {"CREATE TABLE U_link(source_object_id int NOT NULL, source_class_id int NOT NULL, source_rolea_id int NOT NULL, source_rolea_class_id int NOT NULL, source_roleb_id int NOT NULL, source_roleb_class_id int NOT NULL, internal_name nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, rolea_internal_name nvarchar2(56) NOT NULL, rolea_object_id number(19,0) NOT NULL, roleb_internal_name nvarchar2(56) NOT NULL, roleb_object_id number(19,0) NOT NULL, from_history_flag int DEFAULT 0 NULL, primary key(source_object_id))",
         "CREATE INDEX IDX_U_link ON U_link(source_object_id, source_class_id)"}},
    {"Oracle CreateHClassMiddleTable", Oracle, [](Db& db, const Conn& c) { db.CreateHClassMiddleTable(c, "UH_part"); return std::string(); },
     {}, "", {"CREATE TABLE UH_part(source_object_id int NOT NULL, source_class_id int NOT NULL, source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, internal_name nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, snapshot_object_id number(19,0) NOT NULL, primary key(source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id))",
         "CREATE INDEX IDX_UH_part ON UH_part(source_object_id, source_class_id)"}},
    {"Oracle CreateHFileClassMiddleTable", Oracle, [](Db& db, const Conn& c) { db.CreateHFileClassMiddleTable(c, "UH_file"); return std::string(); },
     {}, "", {"CREATE TABLE UH_file(source_object_id int NOT NULL, source_class_id int NOT NULL, source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, internal_name nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, snapshot_object_id number(19,0) NOT NULL, compressflag int NULL, file_type nvarchar2(20) NULL, vault nvarchar2(256) NULL, path nvarchar2(255) NULL, virtual_disk nvarchar2(256) NULL, file_name nvarchar2(128) NULL, primary key(source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id))",
         "CREATE INDEX IDX_UH_file ON UH_file(source_object_id, source_class_id)"}},
    {"Oracle CreateHLinkMiddleTable", Oracle, [](Db& db, const Conn& c) { db.CreateHLinkMiddleTable(c, "UH_link"); return std::string(); },
     {}, "", {"CREATE TABLE UH_link(source_object_id int NOT NULL, source_class_id int NOT NULL, source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, source_rolea_id int NOT NULL, source_rolea_class_id int NOT NULL, source_roleb_id int NOT NULL, source_roleb_class_id int NOT NULL, internal_name nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, rolea_internal_name nvarchar2(56) NOT NULL, rolea_object_id number(19,0) NOT NULL, roleb_internal_name nvarchar2(56) NOT NULL, roleb_object_id number(19,0) NOT NULL, snapshot_object_id number(19,0) NOT NULL, primary key(source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id))",
         "CREATE INDEX IDX_UH_link ON UH_link(source_object_id, source_class_id)"}},
    {"PG CreateClassMiddleTable", PG, [](Db& db, const Conn& c) { db.CreateClassMiddleTable(c, "U_part"); return std::string(); },
     {}, "", {"CREATE TABLE U_part(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, from_history_flag smallint DEFAULT 0 NULL, primary key(source_object_id))",
         "CREATE INDEX IDX_U_part ON U_part(source_object_id, source_class_id)"}},
    {"PG CreateFileClassMiddleTable", PG, [](Db& db, const Conn& c) { db.CreateFileClassMiddleTable(c, "U_file"); return std::string(); },
     {}, "", {"CREATE TABLE U_file(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, compressflag int NULL, file_type varchar(20) NULL, vault varchar(256) NULL, path varchar(255) NULL, virtual_disk varchar(256) NULL, file_name varchar(128) NULL, from_history_flag smallint DEFAULT 0 NULL, primary key(source_object_id))",
         "CREATE INDEX IDX_U_file ON U_file(source_object_id, source_class_id)"}},
    {"PG CreateLinkMiddleTable", PG, [](Db& db, const Conn& c) { db.CreateLinkMiddleTable(c, "U_link"); return std::string(); },
     {}, "", {"CREATE TABLE U_link(source_object_id int NOT NULL, source_class_id int NOT NULL, source_rolea_id int NOT NULL, source_rolea_class_id int NOT NULL, source_roleb_id int NOT NULL, source_roleb_class_id int NOT NULL, internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, rolea_internal_name varchar(56) NOT NULL, rolea_object_id bigint NOT NULL, roleb_internal_name varchar(56) NOT NULL, roleb_object_id bigint NOT NULL, from_history_flag smallint DEFAULT 0 NULL, primary key(source_object_id))",
         "CREATE INDEX IDX_U_link ON U_link(source_object_id, source_class_id)"}},
    {"PG CreateHClassMiddleTable", PG, [](Db& db, const Conn& c) { db.CreateHClassMiddleTable(c, "UH_part"); return std::string(); },
     {}, "", {"CREATE TABLE UH_part(source_object_id int NOT NULL, source_class_id int NOT NULL, source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, snapshot_object_id bigint NOT NULL, primary key(source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id))",
         "CREATE INDEX IDX_UH_part ON UH_part(source_object_id, source_class_id)"}},
    {"PG CreateHFileClassMiddleTable", PG, [](Db& db, const Conn& c) { db.CreateHFileClassMiddleTable(c, "UH_file"); return std::string(); },
     {}, "", {"CREATE TABLE UH_file(source_object_id int NOT NULL, source_class_id int NOT NULL, source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, snapshot_object_id bigint NOT NULL, compressflag int NULL, file_type varchar(20) NULL, vault varchar(256) NULL, path varchar(255) NULL, virtual_disk varchar(256) NULL, file_name varchar(128) NULL, primary key(source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id))",
         "CREATE INDEX IDX_UH_file ON UH_file(source_object_id, source_class_id)"}},
    {"PG CreateHLinkMiddleTable", PG, [](Db& db, const Conn& c) { db.CreateHLinkMiddleTable(c, "UH_link"); return std::string(); },
     {}, "", {"CREATE TABLE UH_link(source_object_id int NOT NULL, source_class_id int NOT NULL, source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, source_rolea_id int NOT NULL, source_rolea_class_id int NOT NULL, source_roleb_id int NOT NULL, source_roleb_class_id int NOT NULL, internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, rolea_internal_name varchar(56) NOT NULL, rolea_object_id bigint NOT NULL, roleb_internal_name varchar(56) NOT NULL, roleb_object_id bigint NOT NULL, snapshot_object_id bigint NOT NULL, primary key(source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id))",
         "CREATE INDEX IDX_UH_link ON UH_link(source_object_id, source_class_id)"}},

    // CreateIndex on its own.
    {"SQLServer CreateIndex", SQLServer, [](Db& db, const Conn& c) { db.CreateIndex(c, "T_A", "IDX_T_A", "NAME,CODE"); return std::string(); },
     {}, "", {"CREATE INDEX IDX_T_A ON T_A(NAME,CODE) ON [PRIMARY]"}},
    {"Oracle CreateIndex", Oracle, [](Db& db, const Conn& c) { db.CreateIndex(c, "T_A", "IDX_T_A", "NAME,CODE"); return std::string(); },
     {}, "", {"CREATE INDEX IDX_T_A ON T_A(NAME,CODE)"}},
    {"PG CreateIndex", PG, [](Db& db, const Conn& c) { db.CreateIndex(c, "T_A", "IDX_T_A", "NAME,CODE"); return std::string(); },
     {}, "", {"CREATE INDEX IDX_T_A ON T_A(NAME,CODE)"}},

    // UpdateCreatorAndModifier: creator first, then last modifier.
    {"SQLServer UpdateCreatorAndModifier", SQLServer,
     [](Db& db, const Conn& c) { db.UpdateCreatorAndModifier(c, "T_PART", "T_PERSON"); return std::string(); },
     {}, "",
     {"UPDATE T_PART SET CREATOR_OBJECT_ID=b.OBJECT_ID FROM T_PART a,T_PERSON b WHERE a.CREATOR_OBJECT_ID IS NULL AND a.CREATOR = b.NAME",
      "UPDATE T_PART SET LASTMODIFIER_OBJECT_ID=b.OBJECT_ID FROM T_PART a,T_PERSON b WHERE a.LASTMODIFIER_OBJECT_ID IS NULL AND a.LASTMODIFIER = b.NAME"}},
    {"SQLServer UpdateCreatorAndModifier on the person table", SQLServer,
     [](Db& db, const Conn& c) { db.UpdateCreatorAndModifier(c, "T_PERSON", "T_PERSON"); return std::string(); },
     {}, "",
     {"UPDATE T_PERSON SET CREATOR_OBJECT_ID=b.OBJECT_ID FROM T_PERSON b WHERE CREATOR_OBJECT_ID IS NULL AND CREATOR = b.Name",
      "UPDATE T_PERSON SET LASTMODIFIER_OBJECT_ID=b.OBJECT_ID FROM T_PERSON b WHERE LASTMODIFIER_OBJECT_ID IS NULL AND LASTMODIFIER = b.Name"}},
    {"SQLServer UpdateCreatorAndModifier case differs", SQLServer,
     [](Db& db, const Conn& c) { db.UpdateCreatorAndModifier(c, "T_Person", "T_PERSON"); return std::string(); },
     {}, "",
     {"UPDATE T_Person SET CREATOR_OBJECT_ID=b.OBJECT_ID FROM T_Person a,T_PERSON b WHERE a.CREATOR_OBJECT_ID IS NULL AND a.CREATOR = b.NAME",
      "UPDATE T_Person SET LASTMODIFIER_OBJECT_ID=b.OBJECT_ID FROM T_Person a,T_PERSON b WHERE a.LASTMODIFIER_OBJECT_ID IS NULL AND a.LASTMODIFIER = b.NAME"}},
    {"Oracle UpdateCreatorAndModifier", Oracle,
     [](Db& db, const Conn& c) { db.UpdateCreatorAndModifier(c, "T_PART", "T_PERSON"); return std::string(); },
     {}, "",
     {"UPDATE T_PART a SET CREATOR_OBJECT_ID=(SELECT b.OBJECT_ID FROM T_PERSON b WHERE b.NAME=a.CREATOR AND ROWNUM<=1) WHERE EXISTS(SELECT 1 FROM T_PERSON b WHERE a.CREATOR=b.NAME)",
      "UPDATE T_PART a SET LASTMODIFIER_OBJECT_ID=(SELECT b.OBJECT_ID FROM T_PERSON b WHERE b.NAME=a.LASTMODIFIER AND ROWNUM<=1) WHERE EXISTS(SELECT 1 FROM T_PERSON b WHERE a.LASTMODIFIER=b.NAME)"}},
    // PostgreSQL: both ids in one pass, the persons joined by name.
    {"PG UpdateCreatorAndModifier", PG,
     [](Db& db, const Conn& c) { db.UpdateCreatorAndModifier(c, "T_PART", "T_PERSON"); return std::string(); },
     {}, "",
     {"UPDATE T_PART a SET CREATOR_OBJECT_ID=CASE WHEN c.NAME IS NULL THEN a.CREATOR_OBJECT_ID ELSE c.OBJECT_ID END,"
      "LASTMODIFIER_OBJECT_ID=CASE WHEN l.NAME IS NULL THEN a.LASTMODIFIER_OBJECT_ID ELSE l.OBJECT_ID END FROM T_PART x "
      "LEFT JOIN (SELECT DISTINCT ON (NAME) NAME,OBJECT_ID FROM T_PERSON ORDER BY NAME,ctid) c ON x.CREATOR=c.NAME "
      "LEFT JOIN (SELECT DISTINCT ON (NAME) NAME,OBJECT_ID FROM T_PERSON ORDER BY NAME,ctid) l ON x.LASTMODIFIER=l.NAME "
      "WHERE a.tableoid=x.tableoid AND a.ctid=x.ctid AND (c.NAME IS NOT NULL OR l.NAME IS NOT NULL)"}},

    // ResetSequence: one value drawn; re-based only when the value reaches it.
    {"SQLServer ResetSequence at the next value", SQLServer,
     [](Db& db, const Conn& c) { db.ResetSequence(c, "seq_id_part", 500); return std::string(); },
     {{{"n"}, {{int64_t(500)}}}}, "",
     {"SELECT NEXT VALUE FOR seq_id_part", "ALTER SEQUENCE seq_id_part RESTART WITH 501"}},
    {"SQLServer ResetSequence below", SQLServer,
     [](Db& db, const Conn& c) { db.ResetSequence(c, "seq_id_part", 500); return std::string(); },
     {{{"n"}, {{int64_t(501)}}}}, "", {"SELECT NEXT VALUE FOR seq_id_part"}},
    {"SQLServer ResetSequence negative", SQLServer,
     [](Db& db, const Conn& c) { db.ResetSequence(c, "seq_id_part", -5); return std::string(); },
     {{{"n"}, {{int64_t(-9)}}}}, "", {"SELECT NEXT VALUE FOR seq_id_part", "ALTER SEQUENCE seq_id_part RESTART WITH -4"}},
    {"Oracle ResetSequence above the next value", Oracle,
     [](Db& db, const Conn& c) { db.ResetSequence(c, "seq_id_part", 500); return std::string(); },
     {{{"NEXTVAL"}, {{int64_t(12)}}}}, "",
     {"SELECT seq_id_part.nextval from dual", "DROP SEQUENCE seq_id_part",
      "CREATE SEQUENCE seq_id_part START WITH 501 INCREMENT BY 1 NOCYCLE CACHE 3"}},
    {"Oracle ResetSequence below", Oracle,
     [](Db& db, const Conn& c) { db.ResetSequence(c, "seq_id_part", 500); return std::string(); },
     {{{"NEXTVAL"}, {{int64_t(800)}}}}, "", {"SELECT seq_id_part.nextval from dual"}},
    {"PG ResetSequence at the next value", PG,
     [](Db& db, const Conn& c) { db.ResetSequence(c, "seq_id_Part", 500); return std::string(); },
     {{{"nextval"}, {{int64_t(500)}}}}, "",
     {"SELECT nextval('seq_id_Part')", "DROP SEQUENCE seq_id_Part", "CREATE SEQUENCE seq_id_Part START WITH 501 CACHE 3"}},
    {"PG ResetSequence below", PG,
     [](Db& db, const Conn& c) { db.ResetSequence(c, "seq_id_Part", 500); return std::string(); },
     {{{"nextval"}, {{int64_t(501)}}}}, "", {"SELECT nextval('seq_id_Part')"}},

    // Text fragments: nothing runs.
    {"SQLServer GetBoolLiteral", SQLServer, [](Db& db, const Conn&) { return Literals(db); }, {}, "1,0,,abc,1,1", {}},
    {"Oracle GetBoolLiteral", Oracle, [](Db& db, const Conn&) { return Literals(db); }, {}, "-1,0,,abc,1,-1", {}},
    {"PG GetBoolLiteral", PG, [](Db& db, const Conn&) { return Literals(db); }, {}, "-1,0,,abc,1,-1", {}},
    {"SQLServer GetQualifiedTableName", SQLServer, [](Db& db, const Conn&) { return db.GetQualifiedTableName("D", "anyone", "T"); },
     {}, "D.dbo.T", {}},
    {"Oracle GetQualifiedTableName", Oracle, [](Db& db, const Conn&) { return db.GetQualifiedTableName("D", "Old24", "T"); },
     {}, "Old24.T", {}},
    {"PG GetQualifiedTableName", PG, [](Db& db, const Conn&) { return db.GetQualifiedTableName("D", "OLD24", "T_PART"); },
     {}, "old24.T_PART", {}},
    {"PG GetQualifiedTableName postgres", PG, [](Db& db, const Conn&) { return db.GetQualifiedTableName("D", "Postgres", "T_PART"); },
     {}, "public.T_PART", {}},
    {"SQLServer GetSequenceNextValueSql", SQLServer, [](Db& db, const Conn&) { return db.GetSequenceNextValueSql("seq_id_Part"); },
     {}, "next value for seq_id_Part", {}},
    {"Oracle GetSequenceNextValueSql", Oracle, [](Db& db, const Conn&) { return db.GetSequenceNextValueSql("seq_id_Part"); },
     {}, "seq_id_Part.nextval", {}},
    {"PG GetSequenceNextValueSql", PG, [](Db& db, const Conn&) { return db.GetSequenceNextValueSql("seq_id_Part"); },
     {}, "nextval('seq_id_part')", {}},
    {"SQLServer GetFileTypeSql", SQLServer, [](Db& db, const Conn&) { return db.GetFileTypeSql(""); }, {},
     "CASE    WHEN CHARINDEX(N'.', name) > 0 AND CHARINDEX(N'.', REVERSE(name)) > 1 AND (CHARINDEX(N'.', REVERSE(name)) -1 <= 20) THEN REVERSE(SUBSTRING(REVERSE(name), 1, CHARINDEX(N'.', REVERSE(name)) - 1))  ELSE  N'' END AS file_type", {}},
    {"SQLServer GetFileTypeSql alias", SQLServer, [](Db& db, const Conn&) { return db.GetFileTypeSql("h"); }, {},
     "CASE    WHEN CHARINDEX(N'.', h.name) > 0 AND CHARINDEX(N'.', REVERSE(h.name)) > 1 AND (CHARINDEX(N'.', REVERSE(h.name)) -1 <= 20) THEN REVERSE(SUBSTRING(REVERSE(h.name), 1, CHARINDEX(N'.', REVERSE(h.name)) - 1))  ELSE  N'' END AS file_type", {}},
    {"Oracle GetFileTypeSql", Oracle, [](Db& db, const Conn&) { return db.GetFileTypeSql(""); }, {},
     "CASE WHEN INSTR(name, N'.', -1, 1) > 0 AND (Length(name)-INSTR(name, N'.', -1, 1) <=20) THEN SUBSTR(name, INSTR(name, N'.', -1, 1) + 1) ELSE N'' END AS file_type", {}},
    {"Oracle GetFileTypeSql alias", Oracle, [](Db& db, const Conn&) { return db.GetFileTypeSql("f"); }, {},
     "CASE WHEN INSTR(f.name, N'.', -1, 1) > 0 AND (Length(f.name)-INSTR(f.name, N'.', -1, 1) <=20) THEN SUBSTR(f.name, INSTR(f.name, N'.', -1, 1) + 1) ELSE N'' END AS file_type", {}},
    {"PG GetFileTypeSql", PG, [](Db& db, const Conn&) { return db.GetFileTypeSql(""); }, {},
     "CASE   WHEN POSITION('.' IN name) > 0 AND LENGTH(name)-POSITION('.' IN name) <=20 THEN SUBSTRING(name FROM POSITION('.' IN name) + 1) ELSE  '' END AS file_type ", {}},
    {"PG GetFileTypeSql alias", PG, [](Db& db, const Conn&) { return db.GetFileTypeSql("h"); }, {},
     "CASE   WHEN POSITION('.' IN h.name) > 0 AND LENGTH(h.name)-POSITION('.' IN h.name) <=20 THEN SUBSTRING(h.name FROM POSITION('.' IN h.name) + 1) ELSE  '' END AS file_type ", {}},

    // QueryFirstInternalName: the first row's name, or empty text.
    {"SQLServer QueryFirstInternalName", SQLServer, [](Db& db, const Conn& c) { return db.QueryFirstInternalName(c, "T_PART"); },
     {{{"INTERNAL_NAME"}, {{"part"}, {"other"}}}}, "part", {"SELECT TOP 1 INTERNAL_NAME FROM T_PART"}},
    {"SQLServer QueryFirstInternalName empty", SQLServer, [](Db& db, const Conn& c) { return db.QueryFirstInternalName(c, "T_PART"); },
     {{{"INTERNAL_NAME"}, {}}}, "", {"SELECT TOP 1 INTERNAL_NAME FROM T_PART"}},
    {"Oracle QueryFirstInternalName", Oracle, [](Db& db, const Conn& c) { return db.QueryFirstInternalName(c, "T_PART"); },
     {{{"INTERNAL_NAME"}, {{"part"}}}}, "part", {"SELECT INTERNAL_NAME FROM T_PART WHERE rownum <= 1"}},
    {"Oracle QueryFirstInternalName empty", Oracle, [](Db& db, const Conn& c) { return db.QueryFirstInternalName(c, "T_PART"); },
     {{{"INTERNAL_NAME"}, {}}}, "", {"SELECT INTERNAL_NAME FROM T_PART WHERE rownum <= 1"}},
    {"PG QueryFirstInternalName", PG, [](Db& db, const Conn& c) { return db.QueryFirstInternalName(c, "T_PART"); },
     {{{"internal_name"}, {{"part"}}}}, "part", {"SELECT INTERNAL_NAME  FROM T_PART limit 1"}},
    {"PG QueryFirstInternalName empty", PG, [](Db& db, const Conn& c) { return db.QueryFirstInternalName(c, "T_PART"); },
     {{{"internal_name"}, {}}}, "", {"SELECT INTERNAL_NAME  FROM T_PART limit 1"}},

    // Operations of the base class, the same text on every database.
    {"QueryCount", Oracle, [](Db& db, const Conn& c) { return std::to_string(db.QueryCount(c, "U_part")); },
     {{{"cnt"}, {{int64_t(42)}}}}, "42", {"SELECT count(*) from U_part"}},
    {"QueryCountByWhereSql without condition", SQLServer,
     [](Db& db, const Conn& c) { return std::to_string(db.QueryCountByWhereSql(c, "D.dbo.T_PART", "")); },
     {{{"cnt"}, {{int64_t(7)}}}}, "7", {"SELECT count(*) from D.dbo.T_PART"}},
    {"QueryCountByWhereSql with condition", PG,
     [](Db& db, const Conn& c) { return std::to_string(db.QueryCountByWhereSql(c, "old24.t_part", "WHERE class_id=3")); },
     {{{"count"}, {{int64_t(3)}}}}, "3", {"SELECT count(*) from old24.t_part WHERE class_id=3"}},
    {"QueryFieldMaxValue", SQLServer,
     [](Db& db, const Conn& c) { return std::to_string(db.QueryFieldMaxValue(c, "D.dbo.T_PART", "obj_id")); },
     {{{"m"}, {{int64_t(500)}}}}, "500", {"SELECT max(obj_id) from D.dbo.T_PART"}},
    {"ExistMiddleTableByName", PG, [](Db& db, const Conn& c) { return Bool(db.ExistMiddleTableByName(c, "Part")); },
     {OneRow}, "true",
     {"select c.relname from pg_class as c,pg_roles as o where c.relowner=o.oid and o.rolname=current_user and c.relkind='r' and c.relname = ?"},
     {"u_part"}},
    };
    // For the file type, SQL Server and Oracle cut after the last dot and PostgreSQL after the
    // first. So "a.b.txt" gives "txt" on the first two and "b.txt" on PostgreSQL. All give empty
    // text when there is no dot or more than 20 characters would follow it.
    // GetSequenceNextValueSql lower-cases the PostgreSQL name while ResetSequence keeps
    // "seq_id_Part". QueryFirstInternalName returns the first row's name even when two rows come
    // back. ExistMiddleTableByName("Part") prefixes U_ and binds "u_part". QueryCountByWhereSql
    // adds nothing when the condition is empty.
    return cases;
}

// The values bound to the statements' markers, as text.
std::vector<std::string> Bound(const CRecordingConnection& conn)
{
    // Gathers the parameters of every recorded statement in run order, so a case with several
    // bound statements lists the first statement's values first.
    std::vector<std::string> bound;
    // Strings come through as they are and any other value through intVal, which is how the role-A
    // class id -7 becomes "-7".
    for (const RecordedStatement& s : conn.Statements())
        for (const DBParameter& p : s.parameters)
            bound.push_back(p.value.vt == DBVT_BSTR ? p.value.strVal : std::to_string(p.value.intVal));
    return bound;
}

// Runs each case on a fresh recording connection and a fresh database object from the factory, so
// no answer or recorded text carries over between cases. It compares the result, the exact
// statements and the bound values, and checks that no transaction was begun.
void RunGolden(const std::vector<GoldenCase>& cases)
{
    for (const GoldenCase& gc : cases) {
        SCOPED_TRACE(gc.label);
        auto conn = CRecordingConnection::Create(gc.type);
        // Queued before the run, since the operation reads them while it runs.
        for (const Scripted& s : gc.answers) conn->PushResult(s.columns, s.rows);
        // The factory returns the dialect's class for the type, so the same call builds the SQL
        // Server, Oracle or PostgreSQL text.
        std::shared_ptr<Db> db = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(gc.type);
        // The operation runs here, once; its queries take the scripted answers and every statement
        // it sends is recorded.
        EXPECT_EQ(gc.run(*db, conn), gc.result);
        // The whole list is compared, so an extra, missing or reordered statement fails as surely
        // as a changed text.
        EXPECT_EQ(conn->Texts(), gc.statements);
        // Compared as text in run order, e.g. {"U_Part"} for the SQL Server existence test or
        // {"1001"} for the zero-role-A fill.
        EXPECT_EQ(Bound(*conn), gc.bound);
        // Every case expects no events, so none of these operations begins or commits a
        // transaction of its own.
        EXPECT_TRUE(conn->TransactionEvents().empty());
    }
}

// One test for the whole table; SCOPED_TRACE inside RunGolden tells which case failed.
TEST(UpgradeDatabase2024Golden, EveryDialectOperationBuildsItsText)
{
    RunGolden(Cases());
}

// Two property records of a copy: a column read as it is and a fixed text,
// whose literal is the dialect's.
Db::PropertyList Properties()
{
    // Built anew on each call. The two records set the tail of every copy that takes properties.
    // The "none" record reads f.name into NAME, and the "fixed_value" record writes its literal
    // into CODE. This gives ",NAME,CODE" after object_id,internal_name, and ",f.name,N'P-'" in the
    // SELECT, or ",f.name,'P-'" on PostgreSQL.
    Db::PropertyList list;
    // from_field is the 2024 column read through the copy's alias f. to_field is the new table's
    // column, and both property types are string.
    for (const char* json : {R"({"conversion_method": "none", "from_field": "name", "from_property_type": "string", "to_property_type": "string", "to_field": "NAME"})",
                             R"({"conversion_method": "fixed_value", "fixed_value": "P-", "to_property_type": "string", "to_field": "CODE"})"}) {
        // Each record is its own object parsed from its text, and the list holds shared pointers
        // to them.
        auto item = std::make_shared<CJsonObject>();
        item->CreateFrom(json);
        list.push_back(item);
    }
    return list;
}

// The result of operations that return nothing, matching the empty expected result of those cases.
std::string None()
{
    return std::string();
}

// The largest 2024 id is 500; the sequence's next value 12 lies below it.
const Scripted Max500{{"max"}, {{int64_t(500)}}};
// In this table's kept-id fills the max query answers 500 and the draw answers 12. 12 is not above
// 500, so the sequence is re-based to 501, which is the last statement of each such case.
const Scripted Next12{{"nextval"}, {{int64_t(12)}}};

// The first eight columns of a link middle-table insert; the parenthesis stays open for kRoles or
// kReversedRoles to close.
const std::string kLinkColumns =
    "(source_object_id,source_class_id,source_rolea_id,source_rolea_class_id,source_roleb_id,source_roleb_class_id,"
    "internal_name,object_id";
// Role A's new id and name before role B's, matching the SELECT, which always lists
// a.object_id,a.internal_name before b's.
const std::string kRoles = ",rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name)";
// With the reversed flag the same SELECT feeds the role-B columns from a. The 2024 link's role A
// becomes the new link's role B, and the other way round.
const std::string kReversedRoles = ",roleb_object_id,roleb_internal_name,rolea_object_id,rolea_internal_name)";
// The six source identity columns from the 2024 link l. Each case appends the internal-name
// literal and the object id expression.
const std::string kLinkSource = " SELECT l.obj_id,l.class_id,l.rolea_id,l.rolea_class_id,l.roleb_id,l.roleb_class_id,";
// Role A is resolved through U_Part and role B through U_product. Being inner joins, they leave
// out any link whose end has no middle-table row.
const std::string kJoins =
    " INNER JOIN U_Part a ON l.rolea_id=a.source_object_id and l.rolea_class_Id = a.source_class_id"
    " INNER JOIN U_product b ON l.roleb_id=b.source_object_id and l.roleb_class_Id = b.source_class_id";
// Only role B is looked up in the zero-role-A fill; role A is written as the literal 0 and the
// given class name.
const std::string kJoinB =
    " INNER JOIN U_product b ON l.roleb_id=b.source_object_id and l.roleb_class_Id = b.source_class_id";
// Passes over a link whose obj_id is already in the link middle table, so a repeated fill adds no
// second row. The match is on obj_id alone.
const std::string kNotRecorded = "NOT EXISTS (SELECT 1 FROM U_BOM d WHERE d.source_object_id=l.obj_id)";

// The fills that write middle tables from 2024 tables, and the copies that write new tables
// through them. Kept ids put obj_id into object_id and then re-base the sequence. Drawn ids put
// the dialect's sequence expression, seq_id_ plus the internal name, into the SELECT and send
// nothing more except PostgreSQL's ANALYZE. The link fill without a destination link always keeps
// 2024 ids, so it sends no max query or draw either.
const std::vector<GoldenCase>& CopyCases()
{
    // CreateAndFill on SQL Server and Oracle creates the table with its key and index before the
    // insert. On PostgreSQL the table has no key at creation, and the primary key and index are
    // added after the rows, before ANALYZE. In the file fill, ROW_NUMBER keeps one location per
    // file: a row with a vault match first, then the lowest roleA id, roleA class and virtual
    // disk. A file with no T_VAULTFILE row is left out by the inner join.
    static const std::vector<GoldenCase> cases = {
    // Class middle tables: kept ids re-base the sequence above the largest
    // 2024 id; drawn ids come from the sequence inside the statement. On
    // PostgreSQL every fill is followed by the middle table's statistics.
    {"SQLServer InsertClassMiddleTable kept ids", SQLServer,
     [](Db& db, const Conn& c) { db.InsertClassMiddleTable(c, true, "D", "u", "T_PART", "part", "U_Part"); return None(); },
     {Max500, Next12}, "",
     {"INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id,N'part', obj_id FROM D.dbo.T_PART",
      "SELECT max(obj_id) from D.dbo.T_PART", "SELECT NEXT VALUE FOR seq_id_part", "ALTER SEQUENCE seq_id_part RESTART WITH 501"}},
    {"Oracle InsertClassMiddleTable kept ids", Oracle,
     [](Db& db, const Conn& c) { db.InsertClassMiddleTable(c, true, "D", "u", "T_PART", "part", "U_Part"); return None(); },
     {Max500, Next12}, "",
     {"INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id,N'part', obj_id FROM u.T_PART",
      "SELECT max(obj_id) from u.T_PART", "SELECT seq_id_part.nextval from dual", "DROP SEQUENCE seq_id_part",
      "CREATE SEQUENCE seq_id_part START WITH 501 INCREMENT BY 1 NOCYCLE CACHE 3"}},
    {"PG InsertClassMiddleTable kept ids", PG,
     [](Db& db, const Conn& c) { db.InsertClassMiddleTable(c, true, "D", "u", "T_PART", "part", "U_Part"); return None(); },
     {Max500, Next12}, "",
     {"INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id,N'part', obj_id FROM u.T_PART", "ANALYZE U_Part",
      "SELECT max(obj_id) from u.T_PART", "SELECT nextval('seq_id_part')", "DROP SEQUENCE seq_id_part",
      "CREATE SEQUENCE seq_id_part START WITH 501 CACHE 3"}},
    {"SQLServer InsertClassMiddleTable drawn ids", SQLServer,
     [](Db& db, const Conn& c) { db.InsertClassMiddleTable(c, false, "D", "u", "T_PART", "part", "U_Part"); return None(); },
     {}, "",
     {"INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id,N'part', next value for seq_id_part FROM D.dbo.T_PART"}},
    {"Oracle InsertClassMiddleTable drawn ids", Oracle,
     [](Db& db, const Conn& c) { db.InsertClassMiddleTable(c, false, "D", "u", "T_PART", "part", "U_Part"); return None(); },
     {}, "",
     {"INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id,N'part', seq_id_part.nextval FROM u.T_PART"}},
    {"PG InsertClassMiddleTable drawn ids", PG,
     [](Db& db, const Conn& c) { db.InsertClassMiddleTable(c, false, "D", "u", "T_PART", "Part", "U_Part"); return None(); },
     {}, "",
     {"INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id,N'Part', nextval('seq_id_part') FROM u.T_PART", "ANALYZE U_Part"}},
    // The migrator's first fill: the table, then the fill. PostgreSQL builds
    // the key and the index after the rows, before the statistics.
    {"SQLServer CreateAndFillClassMiddleTable", SQLServer,
     [](Db& db, const Conn& c) { db.CreateAndFillClassMiddleTable(c, true, "D", "u", "T_PART", "part", "U_Part"); return None(); },
     {Max500, Next12}, "",
     {"CREATE TABLE U_Part(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name nvarchar(56) NOT NULL, object_id bigint NOT NULL, from_history_flag bit DEFAULT(0) NULL, primary key(source_object_id))",
      "CREATE INDEX IDX_U_Part ON U_Part(source_object_id, source_class_id) ON [PRIMARY]",
      "INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id,N'part', obj_id FROM D.dbo.T_PART",
      "SELECT max(obj_id) from D.dbo.T_PART", "SELECT NEXT VALUE FOR seq_id_part", "ALTER SEQUENCE seq_id_part RESTART WITH 501"}},
    {"Oracle CreateAndFillClassMiddleTable", Oracle,
     [](Db& db, const Conn& c) { db.CreateAndFillClassMiddleTable(c, false, "D", "u", "T_PART", "part", "U_Part"); return None(); },
     {}, "",
     {"CREATE TABLE U_Part(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, from_history_flag int DEFAULT 0 NULL, primary key(source_object_id))",
      "CREATE INDEX IDX_U_Part ON U_Part(source_object_id, source_class_id)",
      "INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id,N'part', seq_id_part.nextval FROM u.T_PART"}},
    {"PG CreateAndFillClassMiddleTable kept ids", PG,
     [](Db& db, const Conn& c) { db.CreateAndFillClassMiddleTable(c, true, "D", "u", "T_PART", "part", "U_Part"); return None(); },
     {Max500, Next12}, "",
     {"CREATE TABLE U_Part(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, from_history_flag smallint DEFAULT 0 NULL)",
      "INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id,N'part', obj_id FROM u.T_PART",
      "ALTER TABLE U_Part ADD primary key(source_object_id)", "CREATE INDEX IDX_U_Part ON U_Part(source_object_id, source_class_id)",
      "ANALYZE U_Part", "SELECT max(obj_id) from u.T_PART", "SELECT nextval('seq_id_part')", "DROP SEQUENCE seq_id_part",
      "CREATE SEQUENCE seq_id_part START WITH 501 CACHE 3"}},
    {"PG CreateAndFillClassMiddleTable drawn ids", PG,
     [](Db& db, const Conn& c) { db.CreateAndFillClassMiddleTable(c, false, "D", "u", "T_PART", "Part", "U_Part"); return None(); },
     {}, "",
     {"CREATE TABLE U_Part(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, from_history_flag smallint DEFAULT 0 NULL)",
      "INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id,N'Part', nextval('seq_id_part') FROM u.T_PART",
      "ALTER TABLE U_Part ADD primary key(source_object_id)", "CREATE INDEX IDX_U_Part ON U_Part(source_object_id, source_class_id)",
      "ANALYZE U_Part"}},
    // The condition follows the 2024 table; the re-base still reads the whole table.
    {"SQLServer InsertClassMiddleTableWithWhereSql", SQLServer,
     [](Db& db, const Conn& c) { db.InsertClassMiddleTableWithWhereSql(c, true, "D", "u", "T_PART", "part", "U_Part", "WHERE class_id=1002"); return None(); },
     {Max500, Next12}, "",
     {"INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id,N'part', obj_id FROM D.dbo.T_PART WHERE class_id=1002",
      "SELECT max(obj_id) from D.dbo.T_PART", "SELECT NEXT VALUE FOR seq_id_part", "ALTER SEQUENCE seq_id_part RESTART WITH 501"}},
    {"Oracle InsertClassMiddleTableWithWhereSql", Oracle,
     [](Db& db, const Conn& c) { db.InsertClassMiddleTableWithWhereSql(c, false, "D", "u", "T_PART", "part", "U_Part", "WHERE class_id=1002"); return None(); },
     {}, "",
     {"INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id,N'part', seq_id_part.nextval FROM u.T_PART WHERE class_id=1002"}},
    {"PG InsertClassMiddleTableWithWhereSql", PG,
     [](Db& db, const Conn& c) { db.InsertClassMiddleTableWithWhereSql(c, false, "D", "u", "T_PART", "part", "U_Part", ""); return None(); },
     {}, "",
     {"INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) SELECT obj_id, class_id,N'part', nextval('seq_id_part') FROM u.T_PART ", "ANALYZE U_Part"}},

    // File-class middle tables: one row per file, its vault location from
    // U_VAULT_PATH, the file type from the name.
    {"SQLServer InsertFileClassMiddleTable kept ids", SQLServer,
     [](Db& db, const Conn& c) { db.InsertFileClassMiddleTable(c, true, "D", "u", "T_FILE", "file_object", "U_File"); return None(); },
     {Max500, Next12}, "",
     {"INSERT INTO U_File (source_object_id, source_class_id, internal_name, object_id,compressflag,file_type,vault,virtual_disk,path,file_name) "
      "SELECT x.obj_id, x.class_id,N'file_object', x.obj_id,x.compressflag,x.file_type,x.vault,x.virtual_disk,x.path,x.file_name FROM "
      "(SELECT f.obj_id, f.class_id,f.compressflag,"
      "CASE    WHEN CHARINDEX(N'.', f.name) > 0 AND CHARINDEX(N'.', REVERSE(f.name)) > 1 AND (CHARINDEX(N'.', REVERSE(f.name)) -1 <= 20) THEN REVERSE(SUBSTRING(REVERSE(f.name), 1, CHARINDEX(N'.', REVERSE(f.name)) - 1))  ELSE  N'' END AS file_type"
      ",vpm.vault,vpm.virtual_disk,vpm.path,f.file_name,ROW_NUMBER() OVER (PARTITION BY f.obj_id ORDER BY CASE WHEN vpm.vault IS NULL THEN 1 ELSE 0 END,vf.roleA_id,vf.roleA_class_id,vpm.virtual_disk) AS location_rank "
      "FROM D.dbo.T_FILE f INNER JOIN D.dbo.T_VAULTFILE vf ON f.obj_id=vf.roleB_id and f.class_id=vf.roleB_class_id "
      "LEFT JOIN U_VAULT_PATH vpm ON vf.roleA_id=vpm.source_object_id and vf.roleA_class_id=vpm.source_class_id and f.path=vpm.source_path) x "
      "WHERE x.location_rank=1",
      "SELECT max(obj_id) from D.dbo.T_FILE", "SELECT NEXT VALUE FOR seq_id_file_object", "ALTER SEQUENCE seq_id_file_object RESTART WITH 501"}},
    {"Oracle InsertFileClassMiddleTable drawn ids", Oracle,
     [](Db& db, const Conn& c) { db.InsertFileClassMiddleTable(c, false, "D", "u", "T_FILE", "file_object", "U_File"); return None(); },
     {}, "",
     {"INSERT INTO U_File (source_object_id, source_class_id, internal_name, object_id,compressflag,file_type,vault,virtual_disk,path,file_name) "
      "SELECT x.obj_id, x.class_id,N'file_object', seq_id_file_object.nextval,x.compressflag,x.file_type,x.vault,x.virtual_disk,x.path,x.file_name FROM "
      "(SELECT f.obj_id, f.class_id,f.compressflag,"
      "CASE WHEN INSTR(f.name, N'.', -1, 1) > 0 AND (Length(f.name)-INSTR(f.name, N'.', -1, 1) <=20) THEN SUBSTR(f.name, INSTR(f.name, N'.', -1, 1) + 1) ELSE N'' END AS file_type"
      ",vpm.vault,vpm.virtual_disk,vpm.path,f.file_name,ROW_NUMBER() OVER (PARTITION BY f.obj_id ORDER BY CASE WHEN vpm.vault IS NULL THEN 1 ELSE 0 END,vf.roleA_id,vf.roleA_class_id,vpm.virtual_disk) AS location_rank "
      "FROM u.T_FILE f INNER JOIN u.T_VAULTFILE vf ON f.obj_id=vf.roleB_id and f.class_id=vf.roleB_class_id "
      "LEFT JOIN U_VAULT_PATH vpm ON vf.roleA_id=vpm.source_object_id and vf.roleA_class_id=vpm.source_class_id and f.path=vpm.source_path) x "
      "WHERE x.location_rank=1"}},
    {"PG InsertFileClassMiddleTable drawn ids", PG,
     [](Db& db, const Conn& c) { db.InsertFileClassMiddleTable(c, false, "D", "u", "T_FILE", "file_object", "U_File"); return None(); },
     {}, "",
     {"INSERT INTO U_File (source_object_id, source_class_id, internal_name, object_id,compressflag,file_type,vault,virtual_disk,path,file_name) "
      "SELECT x.obj_id, x.class_id,N'file_object', nextval('seq_id_file_object'),x.compressflag,x.file_type,x.vault,x.virtual_disk,x.path,x.file_name FROM "
      "(SELECT f.obj_id, f.class_id,f.compressflag,"
      "CASE   WHEN POSITION('.' IN f.name) > 0 AND LENGTH(f.name)-POSITION('.' IN f.name) <=20 THEN SUBSTRING(f.name FROM POSITION('.' IN f.name) + 1) ELSE  '' END AS file_type "
      ",vpm.vault,vpm.virtual_disk,vpm.path,f.file_name,ROW_NUMBER() OVER (PARTITION BY f.obj_id ORDER BY CASE WHEN vpm.vault IS NULL THEN 1 ELSE 0 END,vf.roleA_id,vf.roleA_class_id,vpm.virtual_disk) AS location_rank "
      "FROM u.T_FILE f INNER JOIN u.T_VAULTFILE vf ON f.obj_id=vf.roleB_id and f.class_id=vf.roleB_class_id "
      "LEFT JOIN U_VAULT_PATH vpm ON vf.roleA_id=vpm.source_object_id and vf.roleA_class_id=vpm.source_class_id and f.path=vpm.source_path) x "
      "WHERE x.location_rank=1", "ANALYZE U_File"}},

    // Copies: the middle table's identity, then each property expression.
    {"SQLServer UpgradeClass", SQLServer,
     [](Db& db, const Conn& c) { db.UpgradeClass(c, "D", "u", "T_PART", "T_NEWPART", "U_Part", false, Properties()); return None(); },
     {}, "",
     {"INSERT INTO T_NEWPART(object_id,internal_name,NAME,CODE) SELECT m.object_id,m.internal_name,f.name,N'P-' FROM D.dbo.T_PART f INNER JOIN U_Part m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id"}},
    {"Oracle UpgradeClass ignoring same ids", Oracle,
     [](Db& db, const Conn& c) { db.UpgradeClass(c, "D", "u", "T_PART", "T_NEWPART", "U_Part", true, Properties()); return None(); },
     {}, "",
     {"INSERT INTO T_NEWPART(object_id,internal_name,NAME,CODE) SELECT m.object_id,m.internal_name,f.name,N'P-' FROM u.T_PART f INNER JOIN U_Part m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id"
      " WHERE NOT EXISTS (SELECT 1 FROM T_NEWPART t WHERE t.object_id=m.object_id)"}},
    {"PG UpgradeClass ignoring same ids", PG,
     [](Db& db, const Conn& c) { db.UpgradeClass(c, "D", "u", "T_PART", "T_NEWPART", "U_Part", true, Properties()); return None(); },
     {}, "",
     {"INSERT INTO T_NEWPART(object_id,internal_name,NAME,CODE) SELECT m.object_id,m.internal_name,f.name,'P-' FROM u.T_PART f INNER JOIN U_Part m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id"
      " WHERE NOT EXISTS (SELECT 1 FROM T_NEWPART t WHERE t.object_id=m.object_id)"}},
    {"PG UpgradeClass without properties", PG,
     [](Db& db, const Conn& c) { db.UpgradeClass(c, "D", "u", "T_PART", "T_NEWPART", "U_Part", false, {}); return None(); },
     {}, "",
     {"INSERT INTO T_NEWPART(object_id,internal_name) SELECT m.object_id,m.internal_name FROM u.T_PART f INNER JOIN U_Part m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id"}},
    {"SQLServer UpgradeFile", SQLServer,
     [](Db& db, const Conn& c) { db.UpgradeFile(c, "D", "u", "T_FILE", "T_NEWFILE", "U_File", Properties()); return None(); },
     {}, "",
     {"INSERT INTO T_NEWFILE(object_id,internal_name,NAME,CODE) SELECT m.object_id,m.internal_name,f.name,N'P-' FROM D.dbo.T_FILE f INNER JOIN U_File m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id"}},
    {"Oracle UpgradeFile", Oracle,
     [](Db& db, const Conn& c) { db.UpgradeFile(c, "D", "u", "T_FILE", "T_NEWFILE", "U_File", {}); return None(); },
     {}, "",
     {"INSERT INTO T_NEWFILE(object_id,internal_name) SELECT m.object_id,m.internal_name FROM u.T_FILE f INNER JOIN U_File m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id"}},
    {"PG UpgradeFile", PG,
     [](Db& db, const Conn& c) { db.UpgradeFile(c, "D", "u", "T_FILE", "T_NEWFILE", "U_File", Properties()); return None(); },
     {}, "",
     {"INSERT INTO T_NEWFILE(object_id,internal_name,NAME,CODE) SELECT m.object_id,m.internal_name,f.name,'P-' FROM u.T_FILE f INNER JOIN U_File m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id"}},

    // Link middle tables: the role part of the column list decides the role
    // order; a link already recorded by an earlier fill is passed over.
    {"SQLServer InsertLinkMiddleTable kept ids", SQLServer,
     [](Db& db, const Conn& c) { db.InsertLinkMiddleTable(c, true, false, "D", "u", "T_BOM", "bom", "U_Part", "U_product", "U_BOM"); return None(); },
     {Max500, Next12}, "",
     {"INSERT INTO U_BOM" + kLinkColumns + kRoles + kLinkSource + "'bom',l.obj_id,a.object_id,a.internal_name,b.object_id,b.internal_name FROM D.dbo.T_BOM l" + kJoins + " WHERE " + kNotRecorded,
      "SELECT max(obj_id) from D.dbo.T_BOM", "SELECT NEXT VALUE FOR seq_id_bom", "ALTER SEQUENCE seq_id_bom RESTART WITH 501"}},
    {"Oracle InsertLinkMiddleTable drawn ids reversed", Oracle,
     [](Db& db, const Conn& c) { db.InsertLinkMiddleTable(c, false, true, "D", "u", "T_BOM", "bom", "U_Part", "U_product", "U_BOM"); return None(); },
     {}, "",
     {"INSERT INTO U_BOM" + kLinkColumns + kReversedRoles + kLinkSource + "'bom',seq_id_bom.nextval,a.object_id,a.internal_name,b.object_id,b.internal_name FROM u.T_BOM l" + kJoins + " WHERE " + kNotRecorded}},
    {"PG InsertLinkMiddleTable drawn ids", PG,
     [](Db& db, const Conn& c) { db.InsertLinkMiddleTable(c, false, false, "D", "u", "T_BOM", "bom", "U_Part", "U_product", "U_BOM"); return None(); },
     {}, "",
     {"INSERT INTO U_BOM" + kLinkColumns + kRoles + kLinkSource + "'bom',nextval('seq_id_bom'),a.object_id,a.internal_name,b.object_id,b.internal_name FROM u.T_BOM l" + kJoins + " WHERE " + kNotRecorded, "ANALYZE U_BOM"}},
    {"SQLServer InsertLinkMiddleTableWithWhereSql", SQLServer,
     [](Db& db, const Conn& c) { db.InsertLinkMiddleTableWithWhereSql(c, false, true, "D", "u", "T_BOM", "bom", "U_Part", "U_product", "U_BOM", "WHERE class_id=2001"); return None(); },
     {}, "",
     {"INSERT INTO U_BOM" + kLinkColumns + kReversedRoles + kLinkSource + "'bom',next value for seq_id_bom,a.object_id,a.internal_name,b.object_id,b.internal_name FROM  (SELECT * FROM D.dbo.T_BOM WHERE class_id=2001)  l" + kJoins + " WHERE " + kNotRecorded}},
    {"Oracle InsertLinkMiddleTableWithWhereSql kept ids", Oracle,
     [](Db& db, const Conn& c) { db.InsertLinkMiddleTableWithWhereSql(c, true, false, "D", "u", "T_BOM", "bom", "U_Part", "U_product", "U_BOM", "WHERE class_id=2001"); return None(); },
     {Max500, Next12}, "",
     {"INSERT INTO U_BOM" + kLinkColumns + kRoles + kLinkSource + "'bom',l.obj_id,a.object_id,a.internal_name,b.object_id,b.internal_name FROM  (SELECT * FROM u.T_BOM WHERE class_id=2001)  l" + kJoins + " WHERE " + kNotRecorded,
      "SELECT max(obj_id) from u.T_BOM", "SELECT seq_id_bom.nextval from dual", "DROP SEQUENCE seq_id_bom",
      "CREATE SEQUENCE seq_id_bom START WITH 501 INCREMENT BY 1 NOCYCLE CACHE 3"}},
    {"PG InsertLinkMiddleTableWithWhereSql", PG,
     [](Db& db, const Conn& c) { db.InsertLinkMiddleTableWithWhereSql(c, false, false, "D", "u", "T_BOM", "bom", "U_Part", "U_product", "U_BOM", "WHERE class_id=2001"); return None(); },
     {}, "",
     {"INSERT INTO U_BOM" + kLinkColumns + kRoles + kLinkSource + "'bom',nextval('seq_id_bom'),a.object_id,a.internal_name,b.object_id,b.internal_name FROM  (SELECT * FROM u.T_BOM WHERE class_id=2001)  l" + kJoins + " WHERE " + kNotRecorded, "ANALYZE U_BOM"}},
    // Zero role A: the 2024 role-A class id is bound, never pasted.
    {"SQLServer InsertLinkMiddleTableForZeroRoleA drawn ids", SQLServer,
     [](Db& db, const Conn& c) { db.InsertLinkMiddleTableForZeroRoleA(c, false, false, "D", "u", "T_BOM", "bom", "part", 1001, "U_product", "U_BOM"); return None(); },
     {}, "",
     {"INSERT INTO U_BOM" + kLinkColumns + kRoles + kLinkSource + "'bom',next value for seq_id_bom,0,'part',b.object_id,b.internal_name FROM D.dbo.T_BOM l" + kJoinB + " WHERE l.rolea_id = 0 and l.rolea_class_id=? and " + kNotRecorded},
     {"1001"}},
    {"Oracle InsertLinkMiddleTableForZeroRoleA reversed", Oracle,
     [](Db& db, const Conn& c) { db.InsertLinkMiddleTableForZeroRoleA(c, false, true, "D", "u", "T_BOM", "bom", "it's", -7, "U_product", "U_BOM"); return None(); },
     {}, "",
     {"INSERT INTO U_BOM" + kLinkColumns + kReversedRoles + kLinkSource + "'bom',seq_id_bom.nextval,0,'it''s',b.object_id,b.internal_name FROM u.T_BOM l" + kJoinB + " WHERE l.rolea_id = 0 and l.rolea_class_id=? and " + kNotRecorded},
     {"-7"}},
    {"PG InsertLinkMiddleTableForZeroRoleA kept ids", PG,
     [](Db& db, const Conn& c) { db.InsertLinkMiddleTableForZeroRoleA(c, true, false, "D", "u", "T_BOM", "bom", "part", 1001, "U_product", "U_BOM"); return None(); },
     {Max500, Next12}, "",
     {"INSERT INTO U_BOM" + kLinkColumns + kRoles + kLinkSource + "'bom',l.obj_id,0,'part',b.object_id,b.internal_name FROM u.T_BOM l" + kJoinB + " WHERE l.rolea_id = 0 and l.rolea_class_id=? and " + kNotRecorded, "ANALYZE U_BOM",
      "SELECT max(obj_id) from u.T_BOM", "SELECT nextval('seq_id_bom')", "DROP SEQUENCE seq_id_bom", "CREATE SEQUENCE seq_id_bom START WITH 501 CACHE 3"},
     {"1001"}},
    // Without a destination link: kept 2024 ids, internal name "none", no sequence.
    {"SQLServer InsertLinkMiddleTableWithoutDestLink", SQLServer,
     [](Db& db, const Conn& c) { db.InsertLinkMiddleTableWithoutDestLink(c, false, "D", "u", "T_BOM", "U_Part", "U_product", "U_BOM"); return None(); },
     {}, "",
     {"INSERT INTO U_BOM" + kLinkColumns + kRoles + kLinkSource + "'none',l.obj_id,a.object_id,a.internal_name,b.object_id,b.internal_name FROM D.dbo.T_BOM l" + kJoins + " WHERE " + kNotRecorded}},
    {"Oracle InsertLinkMiddleTableWithoutDestLink reversed", Oracle,
     [](Db& db, const Conn& c) { db.InsertLinkMiddleTableWithoutDestLink(c, true, "D", "u", "T_BOM", "U_Part", "U_product", "U_BOM"); return None(); },
     {}, "",
     {"INSERT INTO U_BOM" + kLinkColumns + kReversedRoles + kLinkSource + "'none',l.obj_id,a.object_id,a.internal_name,b.object_id,b.internal_name FROM u.T_BOM l" + kJoins + " WHERE " + kNotRecorded}},
    {"PG InsertLinkMiddleTableWithoutDestLink", PG,
     [](Db& db, const Conn& c) { db.InsertLinkMiddleTableWithoutDestLink(c, false, "D", "u", "T_BOM", "U_Part", "U_product", "U_BOM"); return None(); },
     {}, "",
     {"INSERT INTO U_BOM" + kLinkColumns + kRoles + kLinkSource + "'none',l.obj_id,a.object_id,a.internal_name,b.object_id,b.internal_name FROM u.T_BOM l" + kJoins + " WHERE " + kNotRecorded, "ANALYZE U_BOM"}},
    // The link copy: the six identity columns in the order the middle table holds them.
    {"SQLServer UpgradeLink", SQLServer,
     [](Db& db, const Conn& c) { db.UpgradeLink(c, "D", "u", "T_BOM", "T_NEWBOM", "U_BOM", Properties()); return None(); },
     {}, "",
     {"INSERT INTO T_NEWBOM(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,NAME,CODE) "
      "SELECT m.object_id,m.internal_name,m.rolea_object_id,m.rolea_internal_name,m.roleb_object_id,m.roleb_internal_name,f.name,N'P-' "
      "FROM D.dbo.T_BOM f INNER JOIN U_BOM m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id"}},
    {"Oracle UpgradeLink", Oracle,
     [](Db& db, const Conn& c) { db.UpgradeLink(c, "D", "u", "T_BOM", "T_NEWBOM", "U_BOM", Properties()); return None(); },
     {}, "",
     {"INSERT INTO T_NEWBOM(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,NAME,CODE) "
      "SELECT m.object_id,m.internal_name,m.rolea_object_id,m.rolea_internal_name,m.roleb_object_id,m.roleb_internal_name,f.name,N'P-' "
      "FROM u.T_BOM f INNER JOIN U_BOM m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id"}},
    {"PG UpgradeLink without properties", PG,
     [](Db& db, const Conn& c) { db.UpgradeLink(c, "D", "u", "T_BOM", "T_NEWBOM", "U_BOM", {}); return None(); },
     {}, "",
     {"INSERT INTO T_NEWBOM(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name) "
      "SELECT m.object_id,m.internal_name,m.rolea_object_id,m.rolea_internal_name,m.roleb_object_id,m.roleb_internal_name "
      "FROM u.T_BOM f INNER JOIN U_BOM m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id"}},
    };
    // In the copies, the ignoring-same-ids flag only adds the NOT EXISTS against the new table's
    // object_id. The zero-role-A fill binds the class id and doubles a quote in the class name, so
    // "it's" is sent as 'it''s'. The link fill with a condition wraps the 2024 table as (SELECT *
    // FROM ... WHERE ...) l, while the class fill appends the condition after the table.
    return cases;
}

// The fills with their statistics and re-bases, and the copies, through the same runner.
TEST(UpgradeDatabase2024Golden, EveryFillAndCopyBuildsItsText)
{
    RunGolden(CopyCases());
}

// History. The 2024 database "D" and user "u"; Part (1001) with its history
// table H_PART, the file class's H_FILE, the link's H_BOM (middle table
// U_BOMLink); the snapshot owners BOM (1400) and Snapshot (1401).
Db::MetaClassPtr Class2024(const char* name, uint32_t classId)
{
    // Only the name and class id are set. The history cases use the owner's id as the
    // snapshot_class_id filter and its name for the owner's middle table. So BOM (1400) gives
    // snapshot_class_id = 1400 and U_BOM, the name bound in those cases' existence tests.
    auto metaClass = std::make_shared<CMetaClass2024>();
    metaClass->SetInternalName(name);
    metaClass->SetClassId(classId);
    return metaClass;
}

// Owner in the class and link snapshot fills except the Oracle class case.
const Db::MetaClassPtr kBom = Class2024("BOM", 1400);
// Owner in the file snapshot fills and the Oracle class case, giving 1401 and U_Snapshot.
const Db::MetaClassPtr kSnapshot = Class2024("Snapshot", 1401);

// SQL Server's existence test reads sysobjects for user tables (xtype 'U'), with the name bound as
// given. Every history case starts with one of these three texts.
const std::string kSqlServerExists = "select * from sysobjects where name=? and xtype='U'";
// Oracle compares upper-cased names and is given the upper-cased form, so U_BOMLink is bound as
// U_BOMLINK.
const std::string kOracleExists = "SELECT * FROM USER_OBJECTS WHERE UPPER(OBJECT_NAME) = ?";
// PostgreSQL looks only at ordinary tables (relkind 'r') owned by the current user, with the name
// bound in lower case.
const std::string kPGExists =
    "select c.relname from pg_class as c,pg_roles as o where c.relowner=o.oid and o.rolname=current_user and "
    "c.relkind='r' and c.relname = ?";
// The smaller of the two maxima in the kept-id history cases; which query it answers decides
// whether the sequence moves.
const Scripted Max300{{"max"}, {{int64_t(300)}}};

// The distinct history-only sets, read from the history table h; `excluding`
// when the middle table exists.
std::string DistinctPart(const std::string& h, bool excluding)
{
    // From h, the distinct (obj_id, class_id) pairs of class 1001; with excluding, pairs already
    // in U_Part are dropped. The middle table's existence test picks the variant: OneRow gives the
    // excluding text and NoRow the plain one.
    return " SELECT distinct obj_id, class_id FROM " + h + "  A WHERE A.class_id=1001" +
           (excluding ? " AND NOT EXISTS( SELECT 1 FROM U_Part B WHERE B.source_object_id =  A.obj_id AND "
                        "B.source_class_id  = A.class_id) "
                      : "");
}

// One row per (obj_id, class_id) across the history versions, with compressflag reduced to its
// maximum.
std::string DistinctFile(const std::string& h, bool excluding)
{
    // Without excluding there is no WHERE at all, only the GROUP BY; the double space before the
    // alias is part of the expected text.
    return " SELECT obj_id, class_id, max(compressflag) AS compressflag FROM " + h + "  A " +
           (excluding ? "WHERE NOT EXISTS( SELECT 1 FROM U_File B WHERE B.source_object_id =  A.obj_id AND "
                        "B.source_class_id  = A.class_id) "
                      : "") +
           "GROUP BY obj_id, class_id";
}

// The distinct history links with both role ends, read from h.
std::string DistinctLink(const std::string& h, bool excluding)
{
    // A link's exclusion compares all six source columns, object, class and both roles, where the
    // class and file sets compare two.
    return " SELECT distinct obj_id, class_id,rolea_id,rolea_class_id,roleb_id,roleb_class_id FROM " + h + "  A " +
           (excluding ? "WHERE NOT EXISTS( SELECT 1 FROM U_BOMLink B WHERE B.source_object_id =  A.obj_id  AND "
                        "B.source_class_id = A.class_id  AND B.source_rolea_id = A.rolea_id  AND "
                        "B.source_rolea_class_id = a.rolea_class_id  AND B.source_roleb_id = A.roleb_id  AND "
                        "B.source_roleb_class_id = a.roleb_class_id ) "
                      : "");
}

// The plain fills: the history-only objects under their new ids, marked.
std::string HClassFill(const std::string& h, bool excluding, const std::string& objectId, const std::string& flag)
{
    // objectId is "obj_id" for kept ids, or the dialect's sequence expression for drawn ones. flag
    // is the from_history_flag value: "1" on SQL Server and "-1" on Oracle and PostgreSQL, the
    // same values GetBoolLiteral gives for "$true".
    return " INSERT INTO U_Part(source_object_id,source_class_id,internal_name,object_id,from_history_flag) SELECT "
           "obj_id AS source_object_id,class_id AS source_class_id,'part' AS internal_name," +
           objectId + " AS object_id," + flag + " AS from_history_flag FROM  ( " + DistinctPart(h, excluding) + " ) C";
}

// The file fill writes compressflag alongside the identity, taking it from the reduced history
// set.
std::string HFileFill(const std::string& h, bool excluding, const std::string& objectId, const std::string& flag)
{
    // Kept ids read "C.obj_id" here, qualified with the subquery's alias, where the class and link
    // fills read plain obj_id.
    return " INSERT INTO U_File(source_object_id,source_class_id,internal_name,object_id,compressflag,"
           "from_history_flag) SELECT C.obj_id AS source_object_id,C.class_id AS source_class_id,'file_object' AS "
           "internal_name," +
           objectId + " AS object_id,C.compressflag AS compressflag," + flag + " AS from_history_flag FROM  ( " +
           DistinctFile(h, excluding) + " ) C ";
}

// Unlike kRoles these leave the parenthesis open, because from_history_flag follows the role
// columns.
const std::string kHRoles = ",rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name";
const std::string kHReversedRoles = ",roleb_object_id,roleb_internal_name,rolea_object_id,rolea_internal_name";

// roles is kHRoles or kHReversedRoles and decides whether role A's new ids land in the role-A or
// role-B columns.
std::string HLinkFill(const std::string& h, bool excluding, const std::string& roles, const std::string& objectId,
                      const std::string& flag)
{
    // The distinct history links get their ends' new ids through U_Part (role A) and U_product
    // (role B) by inner joins. A history link with an end missing from those middle tables is
    // therefore not recorded.
    return " INSERT INTO U_BOMLink(source_object_id,source_class_id,source_rolea_id,source_rolea_class_id,"
           "source_roleb_id,source_roleb_class_id,internal_name,object_id" +
           roles +
           ",from_history_flag) SELECT obj_id AS source_object_id,class_id AS source_class_id,rolea_id AS "
           "source_rolea_id,rolea_class_id AS source_rolea_class_id,roleb_id AS source_roleb_id,roleb_class_id AS "
           "source_roleb_class_id,'bom' AS internal_name," +
           objectId + " AS object_id,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name," + flag +
           " AS from_history_flag FROM  ( SELECT C.obj_id,C.class_id,C.rolea_id,C.rolea_class_id,C.roleb_id,"
           "C.roleb_class_id,ra.object_id AS rolea_object_id,ra.internal_name AS rolea_internal_name,rb.object_id AS "
           "roleb_object_id,rb.internal_name AS roleb_internal_name FROM ( " +
           DistinctLink(h, excluding) +
           " ) C INNER JOIN U_Part ra ON C.rolea_id = ra.source_object_id  and C.rolea_class_id = ra.source_class_id "
           "INNER JOIN U_product rb ON C.roleb_id = rb.source_object_id   and C.roleb_class_id = rb.source_class_id "
           ") T ";
}

// The snapshot fills: the history rows of one owner class, under the new ids
// of the object and of its owner.
std::string HClassSnapFill(const std::string& h, const char* ownerId, const char* ownerTable)
{
    // Takes the rows of owner class ownerId and class 1001 from h. Each gets the object's new id
    // by obj_id from U_Part, and the snapshot's new id by snapshot_id from the owner's middle
    // table, e.g. U_BOM for 1400.
    return std::string(" INSERT INTO UH_Part(source_object_id,source_class_id,source_snapshot_object_id,"
                       "source_snapshot_class_id,internal_name,object_id,snapshot_object_id)  SELECT h.obj_id,"
                       "h.class_id,h.snapshot_id,h.snapshot_class_id,'part',u.object_id,usnapshot.object_id FROM  "
                       "(SELECT * FROM ") +
           h + " WHERE snapshot_class_id = " + ownerId +
           " AND class_id=1001) h   INNER JOIN U_Part u on u.source_object_id = h.obj_id INNER JOIN " + ownerTable +
           " usnapshot on usnapshot.source_object_id = h.snapshot_id";
}

// vaultFiles is the qualified history vault-file table, and fileType the dialect's expression on
// the alias h.
std::string HFileSnapFill(const std::string& h, const std::string& vaultFiles, const std::string& fileType)
{
    // Locations are ranked within object, class, snapshot and snapshot class, so each file in each
    // snapshot keeps one row. Vault files are matched on the snapshot too. The owner is fixed to
    // 1401 with U_Snapshot, as in every file case.
    return " INSERT INTO UH_File(source_object_id,source_class_id,source_snapshot_object_id,source_snapshot_class_id,"
           "internal_name,object_id,snapshot_object_id,compressflag,file_type,vault,virtual_disk,path,file_name)  "
           "SELECT x.obj_id,x.class_id,x.snapshot_id,x.snapshot_class_id,'file_object',x.object_id,"
           "x.snapshot_object_id,x.compressflag,x.file_type,x.vault,x.virtual_disk,x.path,x.file_name FROM  (SELECT "
           "h.obj_id,h.class_id,h.snapshot_id,h.snapshot_class_id,u.object_id,usnapshot.object_id AS "
           "snapshot_object_id,h.compressflag," +
           fileType +
           ",vpm.vault,vpm.virtual_disk,vpm.path,h.file_name,ROW_NUMBER() OVER (PARTITION BY h.obj_id,h.class_id,"
           "h.snapshot_id,h.snapshot_class_id ORDER BY CASE WHEN vpm.vault IS NULL THEN 1 ELSE 0 END,vf.roleA_id,"
           "vf.roleA_class_id,vpm.virtual_disk) AS location_rank FROM (SELECT * FROM " +
           h +
           " WHERE snapshot_class_id = 1401) h   INNER JOIN U_File u on u.source_object_id = h.obj_id INNER JOIN "
           "U_Snapshot usnapshot on usnapshot.source_object_id = h.snapshot_id INNER JOIN " +
           vaultFiles +
           " vf ON h.obj_id=vf.roleB_id and h.class_id=vf.roleB_class_id and h.snapshot_id=vf.snapshot_id and "
           "h.snapshot_class_id=vf.snapshot_class_id LEFT JOIN U_VAULT_PATH vpm ON vf.roleA_id=vpm.source_object_id "
           "and vf.roleA_class_id=vpm.source_class_id and h.path=vpm.source_path) x WHERE x.location_rank=1";
}

// The link snapshot fill, with the owner fixed to BOM (1400) through U_BOM.
std::string HLinkSnapFill(const std::string& h, const std::string& roles)
{
    // Role ends are resolved again by id and class. The NOT EXISTS on the four source ids means a
    // second fill adds no row already recorded.
    return " INSERT INTO UH_BOMLink(source_object_id,source_class_id,source_snapshot_object_id,"
           "source_snapshot_class_id,source_rolea_id,source_rolea_class_id,source_roleb_id,source_roleb_class_id,"
           "internal_name,object_id" +
           roles +
           ",snapshot_object_id)  SELECT h.obj_id,h.class_id,h.snapshot_id,h.snapshot_class_id,h.rolea_id,"
           "h.rolea_class_id,h.roleb_id,h.roleb_class_id,'bom',u.object_id,ua.object_id,ua.internal_name,ub.object_id,"
           "ub.internal_name,usnapshot.object_id FROM  (SELECT * FROM " +
           h +
           " WHERE snapshot_class_id = 1400) h   INNER JOIN U_BOMLink u on u.source_object_id = h.obj_id INNER JOIN "
           "U_BOM usnapshot on usnapshot.source_object_id = h.snapshot_id INNER JOIN U_Part ua on ua.source_object_id "
           "= h.rolea_id and ua.source_class_id = h.rolea_class_id  INNER JOIN U_product ub on ub.source_object_id = "
           "h.roleb_id and ub.source_class_id = h.roleb_class_id WHERE NOT EXISTS (SELECT 1 FROM UH_BOMLink d WHERE "
           "d.source_object_id=h.obj_id AND d.source_class_id=h.class_id AND d.source_snapshot_object_id=h.snapshot_id "
           "AND d.source_snapshot_class_id=h.snapshot_class_id)";
}

// History copies match a middle row on four columns: object and class as in the plain copies, plus
// snapshot class and snapshot id.
const std::string kHJoin =
    " m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id AND "
    "f.snapshot_class_id=m.source_snapshot_class_id AND f.snapshot_id=m.source_snapshot_object_id";

// Opens the statement builder of the owner fill.
class CProbeHDataMgr2024 : public CUpgradeHDataMgr2024 {
public:
    using CUpgradeHDataMgr2024::UpdateSnapshotOwnerSql;
};

// Sets owner_object_id only where it is NULL. The snapshot row is matched to its owner's middle
// row in U_BOM, and its target is found in U_Part by Target_CLASS_ID and Target_ID. Only targets
// of class 1001 qualify, and the new snapshot is tied in through u.object_id.
std::string OwnerFill(const std::string& snapshots)
{
    // A snapshot with no matching target gets NULL from the subquery, so it stays without owner.
    return "UPDATE T_SNAPSHOT SET owner_object_id = (SELECT p.object_id FROM " + snapshots +
           " f INNER JOIN U_BOM u ON f.CLASS_ID = u.source_class_id AND f.OBJ_ID = u.source_object_id INNER JOIN "
           "U_Part p ON p.source_class_id = f.Target_CLASS_ID AND p.source_object_id = f.Target_ID WHERE "
           "f.Target_CLASS_ID = 1001 AND u.object_id = T_SNAPSHOT.OBJECT_ID) WHERE OWNER_OBJECT_ID IS NULL";
}

// Joins class ids with commas for the result column, so {7, 1001, 1200} reads "7,1001,1200" and an
// empty list reads as empty text.
std::string Ids(const std::vector<uint32_t>& ids)
{
    std::string text;
    // The comma goes before every id but the first, tested by the text still being empty.
    for (uint32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

// File-type expressions on the history alias h, as GetFileTypeSql("h") builds them, spelled out
// because the snapshot file fills embed them.
const std::string kSqlServerHFileType =
    "CASE    WHEN CHARINDEX(N'.', h.name) > 0 AND CHARINDEX(N'.', REVERSE(h.name)) > 1 AND (CHARINDEX(N'.', "
    "REVERSE(h.name)) -1 <= 20) THEN REVERSE(SUBSTRING(REVERSE(h.name), 1, CHARINDEX(N'.', REVERSE(h.name)) - 1))  "
    "ELSE  N'' END AS file_type";
// Oracle's expression takes the text after the last dot, as in its unaliased form.
const std::string kOracleHFileType =
    "CASE WHEN INSTR(h.name, N'.', -1, 1) > 0 AND (Length(h.name)-INSTR(h.name, N'.', -1, 1) <=20) THEN "
    "SUBSTR(h.name, INSTR(h.name, N'.', -1, 1) + 1) ELSE N'' END AS file_type";
// The trailing space belongs to the PostgreSQL expression and appears before the next comma in the
// embedding statement.
const std::string kPGHFileType =
    "CASE   WHEN POSITION('.' IN h.name) > 0 AND LENGTH(h.name)-POSITION('.' IN h.name) <=20 THEN SUBSTRING(h.name "
    "FROM POSITION('.' IN h.name) + 1) ELSE  '' END AS file_type ";

// The history operations. In the kept-id fills both the 2024 table's and the history table's
// maxima are read, and the draw and re-base follow only when the history maximum is the larger.
// 300 then 500 re-bases to 501, while 500 then 300 and 500 then 500 stop after the two max
// queries.
const std::vector<GoldenCase>& HistoryCases()
{
    // The GetDistinct cases choose the excluding text from one existence test of the middle table.
    // GetInsertCreateTableSql puts its first table after FROM and its second after INSERT INTO. In
    // the snapshot fills the existence test is on the owner's middle table, not the object's, so
    // U_BOM or U_Snapshot is bound.
    static const std::vector<GoldenCase> cases = {
    // The distinct history-only sets: one existence test, then text only.
    {"SQLServer GetDistinctClassSql", SQLServer,
     [](Db& db, const Conn& c) { return db.GetDistinctClassSql(c, "D.dbo.H_PART", "U_Part", 1001); },
     {OneRow}, DistinctPart("D.dbo.H_PART", true), {kSqlServerExists}, {"U_Part"}},
    {"Oracle GetDistinctClassSql", Oracle,
     [](Db& db, const Conn& c) { return db.GetDistinctClassSql(c, "u.H_PART", "U_Part", 1001); },
     {NoRow}, DistinctPart("u.H_PART", false), {kOracleExists}, {"U_PART"}},
    {"PG GetDistinctClassSql", PG,
     [](Db& db, const Conn& c) { return db.GetDistinctClassSql(c, "u.H_PART", "U_Part", 1001); },
     {NoRow}, DistinctPart("u.H_PART", false), {kPGExists}, {"u_part"}},
    {"SQLServer GetDistinctFileClassSql", SQLServer,
     [](Db& db, const Conn& c) { return db.GetDistinctFileClassSql(c, "D.dbo.H_FILE", "U_File"); },
     {NoRow}, DistinctFile("D.dbo.H_FILE", false), {kSqlServerExists}, {"U_File"}},
    {"Oracle GetDistinctFileClassSql", Oracle,
     [](Db& db, const Conn& c) { return db.GetDistinctFileClassSql(c, "u.H_FILE", "U_File"); },
     {OneRow}, DistinctFile("u.H_FILE", true), {kOracleExists}, {"U_FILE"}},
    {"PG GetDistinctFileClassSql", PG,
     [](Db& db, const Conn& c) { return db.GetDistinctFileClassSql(c, "u.H_FILE", "U_File"); },
     {OneRow}, DistinctFile("u.H_FILE", true), {kPGExists}, {"u_file"}},
    {"SQLServer GetDistinctLinkSql", SQLServer,
     [](Db& db, const Conn& c) { return db.GetDistinctLinkSql(c, "D.dbo.H_BOM", "U_BOMLink"); },
     {OneRow}, DistinctLink("D.dbo.H_BOM", true), {kSqlServerExists}, {"U_BOMLink"}},
    {"Oracle GetDistinctLinkSql", Oracle,
     [](Db& db, const Conn& c) { return db.GetDistinctLinkSql(c, "u.H_BOM", "U_BOMLink"); },
     {NoRow}, DistinctLink("u.H_BOM", false), {kOracleExists}, {"U_BOMLINK"}},
    {"PG GetDistinctLinkSql", PG,
     [](Db& db, const Conn& c) { return db.GetDistinctLinkSql(c, "u.H_BOM", "U_BOMLink"); },
     {OneRow}, DistinctLink("u.H_BOM", true), {kPGExists}, {"u_bomlink"}},
    {"PG GetInsertCreateTableSql", PG,
     [](Db& db, const Conn&) { return db.GetInsertCreateTableSql("(a,b)", "SELECT x, y", "t0", "t1"); },
     {}, " INSERT INTO t1(a,b) SELECT x, y FROM t0", {}},

    // Plain fills. Kept ids move the sequence only past a history maximum
    // above the current table's; drawn ids come from the sequence in a SELECT
    // without duplicate removal.
    {"SQLServer InsertHClassMiddleTable kept ids", SQLServer,
     [](Db& db, const Conn& c) { db.InsertHClassMiddleTable(c, true, "D", "u", "T_PART", "H_PART", 1001, "part", "U_Part"); return None(); },
     {OneRow, Max300, Max500, Next12}, "",
     {kSqlServerExists, HClassFill("D.dbo.H_PART", true, "obj_id", "1"), "SELECT max(obj_id) from D.dbo.T_PART",
      "SELECT max(obj_id) from D.dbo.H_PART", "SELECT NEXT VALUE FOR seq_id_part", "ALTER SEQUENCE seq_id_part RESTART WITH 501"},
     {"U_Part"}},
    {"Oracle InsertHClassMiddleTable drawn ids", Oracle,
     [](Db& db, const Conn& c) { db.InsertHClassMiddleTable(c, false, "D", "u", "T_PART", "H_PART", 1001, "part", "U_Part"); return None(); },
     {NoRow}, "", {kOracleExists, HClassFill("u.H_PART", false, "seq_id_part.nextval", "-1")}, {"U_PART"}},
    {"PG InsertHClassMiddleTable kept ids below the current maximum", PG,
     [](Db& db, const Conn& c) { db.InsertHClassMiddleTable(c, true, "D", "u", "T_PART", "H_PART", 1001, "part", "U_Part"); return None(); },
     {OneRow, Max500, Max300}, "",
     {kPGExists, HClassFill("u.H_PART", true, "obj_id", "-1"), "SELECT max(obj_id) from u.T_PART", "SELECT max(obj_id) from u.H_PART"},
     {"u_part"}},
    {"PG InsertHClassMiddleTable drawn ids", PG,
     [](Db& db, const Conn& c) { db.InsertHClassMiddleTable(c, false, "D", "u", "T_PART", "H_PART", 1001, "part", "U_Part"); return None(); },
     {OneRow}, "", {kPGExists, HClassFill("u.H_PART", true, "nextval('seq_id_part')", "-1")}, {"u_part"}},
    {"SQLServer InsertHFileClassMiddleTable drawn ids", SQLServer,
     [](Db& db, const Conn& c) { db.InsertHFileClassMiddleTable(c, false, "D", "u", "T_FILE", "H_FILE", "file_object", "U_File"); return None(); },
     {OneRow}, "", {kSqlServerExists, HFileFill("D.dbo.H_FILE", true, "next value for seq_id_file_object", "1")}, {"U_File"}},
    {"Oracle InsertHFileClassMiddleTable kept ids", Oracle,
     [](Db& db, const Conn& c) { db.InsertHFileClassMiddleTable(c, true, "D", "u", "T_FILE", "H_FILE", "file_object", "U_File"); return None(); },
     {NoRow, Max300, Max500, Next12}, "",
     {kOracleExists, HFileFill("u.H_FILE", false, "C.obj_id", "-1"), "SELECT max(obj_id) from u.T_FILE",
      "SELECT max(obj_id) from u.H_FILE", "SELECT seq_id_file_object.nextval from dual", "DROP SEQUENCE seq_id_file_object",
      "CREATE SEQUENCE seq_id_file_object START WITH 501 INCREMENT BY 1 NOCYCLE CACHE 3"},
     {"U_FILE"}},
    {"PG InsertHFileClassMiddleTable drawn ids", PG,
     [](Db& db, const Conn& c) { db.InsertHFileClassMiddleTable(c, false, "D", "u", "T_FILE", "H_FILE", "file_object", "U_File"); return None(); },
     {OneRow}, "", {kPGExists, HFileFill("u.H_FILE", true, "nextval('seq_id_file_object')", "-1")}, {"u_file"}},
    {"SQLServer InsertHLinkMiddleTable kept ids", SQLServer,
     [](Db& db, const Conn& c) { db.InsertHLinkMiddleTable(c, true, false, "D", "u", "T_BOM", "H_BOM", "bom", "U_Part", "U_product", "U_BOMLink"); return None(); },
     {OneRow, Max500, Max500}, "",
     {kSqlServerExists, HLinkFill("D.dbo.H_BOM", true, kHRoles, "obj_id", "1"), "SELECT max(obj_id) from D.dbo.T_BOM",
      "SELECT max(obj_id) from D.dbo.H_BOM"},
     {"U_BOMLink"}},
    {"Oracle InsertHLinkMiddleTable drawn ids reversed", Oracle,
     [](Db& db, const Conn& c) { db.InsertHLinkMiddleTable(c, false, true, "D", "u", "T_BOM", "H_BOM", "bom", "U_Part", "U_product", "U_BOMLink"); return None(); },
     {OneRow}, "", {kOracleExists, HLinkFill("u.H_BOM", true, kHReversedRoles, "seq_id_bom.nextval", "-1")}, {"U_BOMLINK"}},
    {"PG InsertHLinkMiddleTable drawn ids reversed", PG,
     [](Db& db, const Conn& c) { db.InsertHLinkMiddleTable(c, false, true, "D", "u", "T_BOM", "H_BOM", "bom", "U_Part", "U_product", "U_BOMLink"); return None(); },
     {NoRow}, "", {kPGExists, HLinkFill("u.H_BOM", false, kHReversedRoles, "nextval('seq_id_bom')", "-1")}, {"u_bomlink"}},

    // Snapshot fills: nothing but the existence test while the owner class
    // has no middle table. On PostgreSQL the filled table gets its statistics
    // before the copy joins it.
    {"SQLServer InsertHClassMiddleTableWithSnap", SQLServer,
     [](Db& db, const Conn& c) { db.InsertHClassMiddleTableWithSnap(c, false, "D", "u", "T_PART", "H_PART", 1001, "part", "U_Part", "UH_Part", kBom); return None(); },
     {OneRow}, "", {kSqlServerExists, HClassSnapFill("D.dbo.H_PART", "1400", "U_BOM")}, {"U_BOM"}},
    {"Oracle InsertHClassMiddleTableWithSnap", Oracle,
     [](Db& db, const Conn& c) { db.InsertHClassMiddleTableWithSnap(c, false, "D", "u", "T_PART", "H_PART", 1001, "part", "U_Part", "UH_Part", kSnapshot); return None(); },
     {OneRow}, "", {kOracleExists, HClassSnapFill("u.H_PART", "1401", "U_Snapshot")}, {"U_SNAPSHOT"}},
    {"Oracle InsertHClassMiddleTableWithSnap without the owner's middle table", Oracle,
     [](Db& db, const Conn& c) { db.InsertHClassMiddleTableWithSnap(c, false, "D", "u", "T_PART", "H_PART", 1001, "part", "U_Part", "UH_Part", kBom); return None(); },
     {NoRow}, "", {kOracleExists}, {"U_BOM"}},
    {"PG InsertHClassMiddleTableWithSnap", PG,
     [](Db& db, const Conn& c) { db.InsertHClassMiddleTableWithSnap(c, false, "D", "u", "T_PART", "H_PART", 1001, "part", "U_Part", "UH_Part", kBom); return None(); },
     {OneRow}, "", {kPGExists, HClassSnapFill("u.H_PART", "1400", "U_BOM"), "ANALYZE UH_Part"}, {"u_bom"}},
    {"SQLServer InsertHFileClassMiddleTableWithSnap", SQLServer,
     [](Db& db, const Conn& c) { db.InsertHFileClassMiddleTableWithSnap(c, false, "D", "u", "T_FILE", "H_FILE", "file_object", "U_File", "UH_File", kSnapshot); return None(); },
     {OneRow}, "", {kSqlServerExists, HFileSnapFill("D.dbo.H_FILE", "D.dbo.H_VAULTFILE", kSqlServerHFileType)}, {"U_Snapshot"}},
    {"Oracle InsertHFileClassMiddleTableWithSnap", Oracle,
     [](Db& db, const Conn& c) { db.InsertHFileClassMiddleTableWithSnap(c, false, "D", "u", "T_FILE", "H_FILE", "file_object", "U_File", "UH_File", kSnapshot); return None(); },
     {OneRow}, "", {kOracleExists, HFileSnapFill("u.H_FILE", "u.H_VAULTFILE", kOracleHFileType)}, {"U_SNAPSHOT"}},
    {"PG InsertHFileClassMiddleTableWithSnap", PG,
     [](Db& db, const Conn& c) { db.InsertHFileClassMiddleTableWithSnap(c, false, "D", "u", "T_FILE", "H_FILE", "file_object", "U_File", "UH_File", kSnapshot); return None(); },
     {OneRow}, "", {kPGExists, HFileSnapFill("u.H_FILE", "u.H_VAULTFILE", kPGHFileType), "ANALYZE UH_File"}, {"u_snapshot"}},
    {"SQLServer InsertHLinkMiddleTableWithSnap reversed", SQLServer,
     [](Db& db, const Conn& c) { db.InsertHLinkMiddleTableWithSnap(c, false, true, "D", "u", "T_BOM", "H_BOM", "bom", "U_Part", "U_product", "U_BOMLink", "UH_BOMLink", kBom); return None(); },
     {OneRow}, "", {kSqlServerExists, HLinkSnapFill("D.dbo.H_BOM", kHReversedRoles)}, {"U_BOM"}},
    {"Oracle InsertHLinkMiddleTableWithSnap", Oracle,
     [](Db& db, const Conn& c) { db.InsertHLinkMiddleTableWithSnap(c, true, false, "D", "u", "T_BOM", "H_BOM", "bom", "U_Part", "U_product", "U_BOMLink", "UH_BOMLink", kBom); return None(); },
     {OneRow}, "", {kOracleExists, HLinkSnapFill("u.H_BOM", kHRoles)}, {"U_BOM"}},
    {"PG InsertHLinkMiddleTableWithSnap reversed", PG,
     [](Db& db, const Conn& c) { db.InsertHLinkMiddleTableWithSnap(c, false, true, "D", "u", "T_BOM", "H_BOM", "bom", "U_Part", "U_product", "U_BOMLink", "UH_BOMLink", kBom); return None(); },
     {OneRow}, "", {kPGExists, HLinkSnapFill("u.H_BOM", kHReversedRoles), "ANALYZE UH_BOMLink"}, {"u_bom"}},
    {"PG InsertHLinkMiddleTableWithSnap without the owner's middle table", PG,
     [](Db& db, const Conn& c) { db.InsertHLinkMiddleTableWithSnap(c, false, true, "D", "u", "T_BOM", "H_BOM", "bom", "U_Part", "U_product", "U_BOMLink", "UH_BOMLink", kSnapshot); return None(); },
     {NoRow}, "", {kPGExists}, {"u_snapshot"}},

    // Copies: the history middle table's identity and snapshot, 'snapshot'
    // whichever class owned it, then each property expression.
    {"SQLServer UpgradeHClass", SQLServer,
     [](Db& db, const Conn& c) { db.UpgradeHClass(c, "D", "u", "H_PART", "T_NEWPART_H", "UH_Part", Properties()); return None(); },
     {}, "",
     {"INSERT INTO T_NEWPART_H(object_id,internal_name,snapshot_object_id,snapshot_internal_name,NAME,CODE) SELECT "
      "m.object_id,m.internal_name,m.snapshot_object_id,'snapshot',f.name,N'P-' FROM D.dbo.H_PART f INNER JOIN UH_Part" + kHJoin}},
    {"Oracle UpgradeHClass", Oracle,
     [](Db& db, const Conn& c) { db.UpgradeHClass(c, "D", "u", "H_PART", "T_NEWPART_H", "UH_Part", Properties()); return None(); },
     {}, "",
     {"INSERT INTO T_NEWPART_H(object_id,internal_name,snapshot_object_id,snapshot_internal_name,NAME,CODE) SELECT "
      "m.object_id,m.internal_name,m.snapshot_object_id,'snapshot',f.name,N'P-' FROM u.H_PART f INNER JOIN UH_Part" + kHJoin}},
    {"PG UpgradeHClass without properties", PG,
     [](Db& db, const Conn& c) { db.UpgradeHClass(c, "D", "u", "H_PART", "T_NEWPART_H", "UH_Part", {}); return None(); },
     {}, "",
     {"INSERT INTO T_NEWPART_H(object_id,internal_name,snapshot_object_id,snapshot_internal_name) SELECT "
      "m.object_id,m.internal_name,m.snapshot_object_id,'snapshot' FROM u.H_PART f INNER JOIN UH_Part" + kHJoin}},
    {"SQLServer UpgradeHFile", SQLServer,
     [](Db& db, const Conn& c) { db.UpgradeHFile(c, "D", "u", "H_FILE", "T_NEWFILE_H", "UH_File", Properties()); return None(); },
     {}, "",
     {"INSERT INTO T_NEWFILE_H(object_id,internal_name,snapshot_object_id,snapshot_internal_name,NAME,CODE) SELECT "
      "m.object_id,m.internal_name,m.snapshot_object_id,'snapshot' ,f.name,N'P-' FROM D.dbo.H_FILE f INNER JOIN UH_File m "
      "ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id AND f.SNAPSHOT_ID = m.source_snapshot_object_id "
      "and f.SNAPSHOT_CLASS_ID = m.source_snapshot_class_id"}},
    {"Oracle UpgradeHFile", Oracle,
     [](Db& db, const Conn& c) { db.UpgradeHFile(c, "D", "u", "H_FILE", "T_NEWFILE_H", "UH_File", {}); return None(); },
     {}, "",
     {"INSERT INTO T_NEWFILE_H(object_id,internal_name,snapshot_object_id,snapshot_internal_name) SELECT "
      "m.object_id,m.internal_name,m.snapshot_object_id,'snapshot'  FROM u.H_FILE f INNER JOIN UH_File m "
      "ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id AND f.SNAPSHOT_ID = m.source_snapshot_object_id "
      "and f.SNAPSHOT_CLASS_ID = m.source_snapshot_class_id"}},
    {"PG UpgradeHFile", PG,
     [](Db& db, const Conn& c) { db.UpgradeHFile(c, "D", "u", "H_FILE", "T_NEWFILE_H", "UH_File", Properties()); return None(); },
     {}, "",
     {"INSERT INTO T_NEWFILE_H(object_id,internal_name,snapshot_object_id,snapshot_internal_name,NAME,CODE) SELECT "
      "m.object_id,m.internal_name,m.snapshot_object_id,'snapshot' ,f.name,'P-' FROM u.H_FILE f INNER JOIN UH_File m "
      "ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id AND f.SNAPSHOT_ID = m.source_snapshot_object_id "
      "and f.SNAPSHOT_CLASS_ID = m.source_snapshot_class_id"}},
    // A link's copy reads only the history links between its pair of role classes.
    {"SQLServer UpgradeHLink", SQLServer,
     [](Db& db, const Conn& c) { db.UpgradeHLink(c, "D", "u", "H_BOM", "T_NEWBOM_H", "UH_BOMLink", Class2024("Part", 1001), Class2024("Product", 1002), Properties()); return None(); },
     {}, "",
     {"INSERT INTO T_NEWBOM_H(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,"
      "roleb_internal_name,snapshot_object_id,snapshot_internal_name,NAME,CODE) SELECT m.object_id,m.internal_name,"
      "m.rolea_object_id,m.rolea_internal_name,m.roleb_object_id,m.roleb_internal_name,m.snapshot_object_id,'snapshot',"
      "f.name,N'P-' FROM  ( SELECT * FROM D.dbo.H_BOM WHERE ROLEA_CLASS_ID = 1001 AND ROLEB_CLASS_ID = 1002 )  f "
      "INNER JOIN UH_BOMLink" + kHJoin}},
    {"Oracle UpgradeHLink", Oracle,
     [](Db& db, const Conn& c) { db.UpgradeHLink(c, "D", "u", "H_BOM", "T_NEWBOM_H", "UH_BOMLink", Class2024("Part", 1001), Class2024("Part", 1001), {}); return None(); },
     {}, "",
     {"INSERT INTO T_NEWBOM_H(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,"
      "roleb_internal_name,snapshot_object_id,snapshot_internal_name) SELECT m.object_id,m.internal_name,"
      "m.rolea_object_id,m.rolea_internal_name,m.roleb_object_id,m.roleb_internal_name,m.snapshot_object_id,'snapshot' "
      "FROM  ( SELECT * FROM u.H_BOM WHERE ROLEA_CLASS_ID = 1001 AND ROLEB_CLASS_ID = 1001 )  f INNER JOIN UH_BOMLink" + kHJoin}},
    {"PG UpgradeHLink", PG,
     [](Db& db, const Conn& c) { db.UpgradeHLink(c, "D", "u", "H_BOM", "T_NEWBOM_H", "UH_BOMLink", Class2024("Product", 1002), Class2024("Part", 1001), Properties()); return None(); },
     {}, "",
     {"INSERT INTO T_NEWBOM_H(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,"
      "roleb_internal_name,snapshot_object_id,snapshot_internal_name,NAME,CODE) SELECT m.object_id,m.internal_name,"
      "m.rolea_object_id,m.rolea_internal_name,m.roleb_object_id,m.roleb_internal_name,m.snapshot_object_id,'snapshot',"
      "f.name,'P-' FROM  ( SELECT * FROM u.H_BOM WHERE ROLEA_CLASS_ID = 1002 AND ROLEB_CLASS_ID = 1001 )  f "
      "INNER JOIN UH_BOMLink" + kHJoin}},

    // The target classes of a snapshot class's rows, appended to the list;
    // and the owner fill the history migrator runs for each.
    {"SQLServer GetDistinctClassIDs", SQLServer,
     [](Db& db, const Conn& c) { std::vector<uint32_t> ids{7}; db.GetDistinctClassIDs(c, "D", "u", "T_BOMSNAP", "TARGET_CLASS_ID", ids); return Ids(ids); },
     {{{"class_id"}, {{int64_t(1001)}, {int64_t(1200)}}}}, "7,1001,1200",
     {"SELECT DISTINCT TARGET_CLASS_ID AS CLASS_ID FROM D.dbo.T_BOMSNAP"}},
    {"Oracle GetDistinctClassIDs", Oracle,
     [](Db& db, const Conn& c) { std::vector<uint32_t> ids; db.GetDistinctClassIDs(c, "D", "u", "T_BOMSNAP", "TARGET_CLASS_ID", ids); return Ids(ids); },
     {{{"CLASS_ID"}, {{int64_t(1002)}}}}, "1002", {"SELECT DISTINCT TARGET_CLASS_ID AS CLASS_ID FROM u.T_BOMSNAP"}},
    {"PG GetDistinctClassIDs of an empty table", PG,
     [](Db& db, const Conn& c) { std::vector<uint32_t> ids{7}; db.GetDistinctClassIDs(c, "D", "u", "T_BOMSNAP", "TARGET_CLASS_ID", ids); return Ids(ids); },
     {{{"class_id"}, {}}}, "7", {"SELECT DISTINCT TARGET_CLASS_ID AS CLASS_ID FROM u.T_BOMSNAP"}},
    {"SQLServer UpdateSnapshot owner fill", SQLServer,
     [](Db& db, const Conn&) { return CProbeHDataMgr2024::UpdateSnapshotOwnerSql(db, "D", "u", "T_BOMSNAP", "BOM", "U_Part", 1001); },
     {}, OwnerFill("D.dbo.T_BOMSNAP"), {}},
    {"Oracle UpdateSnapshot owner fill", Oracle,
     [](Db& db, const Conn&) { return CProbeHDataMgr2024::UpdateSnapshotOwnerSql(db, "D", "u", "T_BOMSNAP", "BOM", "U_Part", 1001); },
     {}, OwnerFill("u.T_BOMSNAP"), {}},
    {"PG UpdateSnapshot owner fill", PG,
     [](Db& db, const Conn&) { return CProbeHDataMgr2024::UpdateSnapshotOwnerSql(db, "D", "u", "T_BOMSNAP", "BOM", "U_Part", 1001); },
     {}, OwnerFill("u.T_BOMSNAP"), {}},
    };
    // The history copies write the literal 'snapshot' as snapshot_internal_name whatever the
    // owner. The link copy filters the history rows to the two role classes' ids, role A first, so
    // Product then Part gives ROLEA_CLASS_ID = 1002 AND ROLEB_CLASS_ID = 1001. GetDistinctClassIDs
    // adds to the list it is given: 7 stays first, and an empty answer leaves the list as it was.
    return cases;
}

// The history fills and copies, run like the other two tables.
TEST(UpgradeDatabase2024Golden, EveryHistoryFillAndCopyBuildsItsText)
{
    RunGolden(HistoryCases());
}

}  // namespace
