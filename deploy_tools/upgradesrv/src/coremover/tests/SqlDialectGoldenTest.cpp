// Golden texts of every statement and fragment the three database dialects of
// the migration SQL layer build, run through the recording connection. One row
// per case: the operation, the answers scripted for its queries, its result and
// the statements (and bound values) it ran.
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "kel/database.h"
#include "kel/database_recording.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Db = CUpgradeDatabase2024;
using Conn = CUpgradeDatabase2024::ConnectionPtr;

constexpr DBType SQLServer = DBTYPE_SQLSERVER;
constexpr DBType Oracle = DBTYPE_ORACLE;
constexpr DBType PG = DBTYPE_POSTGRESQL;

struct Scripted {
    std::vector<std::string> columns;
    std::vector<std::vector<DBVariantValue>> rows;
};

struct GoldenCase {
    std::string label;
    DBType type;
    std::function<std::string(Db&, const Conn&)> run;
    std::vector<Scripted> answers;
    std::string result;
    std::vector<std::string> statements;
    std::vector<std::string> bound = {};
};

std::string Bool(bool b)
{
    return b ? "true" : "false";
}

const Scripted OneRow{{"name"}, {{"x"}}};
const Scripted NoRow{{"name"}, {}};

std::string Literals(Db& db)
{
    return db.GetBoolLiteral("$true") + "," + db.GetBoolLiteral("$false") + "," + db.GetBoolLiteral("") + "," +
           db.GetBoolLiteral("abc") + "," + db.GetBoolLiteral("1") + "," + db.GetBoolLiteral("$TRUE");
}

const std::vector<GoldenCase>& Cases()
{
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
    {"PG UpdateCreatorAndModifier", PG,
     [](Db& db, const Conn& c) { db.UpdateCreatorAndModifier(c, "T_PART", "T_PERSON"); return std::string(); },
     {}, "",
     {"UPDATE T_PART a SET CREATOR_OBJECT_ID=(SELECT b.OBJECT_ID FROM T_PERSON b WHERE b.NAME=a.CREATOR LIMIT 1) WHERE EXISTS(SELECT 1 FROM T_PERSON b WHERE a.CREATOR=b.NAME)",
      "UPDATE T_PART a SET LASTMODIFIER_OBJECT_ID=(SELECT b.OBJECT_ID FROM T_PERSON b WHERE b.NAME=a.LASTMODIFIER LIMIT 1) WHERE EXISTS(SELECT 1 FROM T_PERSON b WHERE a.LASTMODIFIER=b.NAME)"}},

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
    return cases;
}

TEST(UpgradeDatabase2024Golden, EveryDialectOperationBuildsItsText)
{
    for (const GoldenCase& gc : Cases()) {
        SCOPED_TRACE(gc.label);
        auto conn = CRecordingConnection::Create(gc.type);
        for (const Scripted& s : gc.answers) conn->PushResult(s.columns, s.rows);
        std::shared_ptr<Db> db = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(gc.type);
        EXPECT_EQ(gc.run(*db, conn), gc.result);
        EXPECT_EQ(conn->Texts(), gc.statements);
        std::vector<std::string> bound;
        for (const RecordedStatement& s : conn->Statements())
            for (const DBParameter& p : s.parameters) bound.push_back(p.value.strVal);
        EXPECT_EQ(bound, gc.bound);
        EXPECT_TRUE(conn->TransactionEvents().empty());
    }
}

}  // namespace
