// Golden texts of every statement of the signature SQL layer for the three
// database types, run through the recording connection: one text per
// operation, written once with the pieces that differ per type marked
// ($ + the 2024 table for its qualified name, $NEXT(sequence) for the
// next-value expression, $LEN for the text-length function). Also the
// layer's factory and the library's strategy registration.
#include "UpgradeDatabaseSignature2024.h"
#include "UpgradeDatabaseSignature2024Factory.h"
#include "UpgradeOracleSignature2024.h"
#include "UpgradePGSignature2024.h"
#include "UpgradeSQLServerSignature2024.h"
#include "UpgradeSignatureStrategy2024.h"

#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaClass2024.h"
#include "StrategyRegistry.h"

#include "testsupport/KelTest.h"
#include "testsupport/StatementGolden.h"

#include "kel/database_recording.h"
#include "kel/exception.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using coremovertest::GoldenCase;
using coremovertest::Oracle;
using coremovertest::PG;
using coremovertest::SQLServer;
using Sql = CUpgradeDatabaseSignature2024;
using Conn = std::shared_ptr<CRecordingConnection>;

// The 2024 database "PLM24", owned by "Old24".
std::string Qualified(DBType type, const std::string& table)
{
    // Expected qualified name of a 2024 table, matching the database "PLM24" and owner "Old24"
    // given to the factory below. SQL Server names the database and dbo schema, Oracle the owner
    // as given, and the default branch, used for PostgreSQL, the owner in lower case; e.g.
    // T_DOCSIGN gives old24.T_DOCSIGN.
    switch (type) {
    case DBTYPE_SQLSERVER: return "PLM24.dbo." + table;
    case DBTYPE_ORACLE: return "Old24." + table;
    default: return "old24." + table;
    }
}

std::string NextValue(DBType type, const std::string& sequence)
{
    // Expected next-value expression per type; only the default branch lower-cases the name, so
    // seq_id_Signature would become nextval('seq_id_signature') there while SQL Server and Oracle
    // keep the case.
    switch (type) {
    case DBTYPE_SQLSERVER: return "next value for " + sequence;
    case DBTYPE_ORACLE: return sequence + ".nextval";
    default: {
        std::string lower = sequence;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return "nextval('" + lower + "')";
    }
    }
}

// The text of one type from a text written with the marks.
std::string Of(DBType type, std::string text)
{
    // The word boundary keeps a longer word that starts with $LEN from being touched; $LEN( is
    // replaced by LEN( on SQL Server and LENGTH( elsewhere.
    text = std::regex_replace(text, std::regex(R"(\$LEN\b)"), type == DBTYPE_SQLSERVER ? "LEN" : "LENGTH");
    std::smatch m;
    // Each pass replaces the first remaining mark; the loop ends because the replacement holds no
    // "$NEXT(". E.g. $NEXT(seq_id_signature) becomes seq_id_signature.nextval on Oracle.
    while (std::regex_search(text, m, std::regex(R"(\$NEXT\((\w+)\))")))
        text.replace(m.position(0), m.length(0), NextValue(type, m[1]));
    // Only marks starting with T_ or H_ are qualified; e.g. $H_SIGNATURE becomes
    // PLM24.dbo.H_SIGNATURE on SQL Server and old24.H_SIGNATURE on PostgreSQL.
    while (std::regex_search(text, m, std::regex(R"(\$(T_\w+|H_\w+))")))
        text.replace(m.position(0), m.length(0), Qualified(type, m[1]));
    return text;
}

// A bare 2024 class with only name and id set. This is enough for the snapshot operations, which
// take the id for the history filter and the name for the middle table: BOM with 1400 gives
// snapshot_class_id = 1400 and U_BOM in kSnapshot.
std::shared_ptr<CMetaClass2024> Class2024(const char* name, uint32_t classId)
{
    auto metaClass = std::make_shared<CMetaClass2024>();
    metaClass->SetInternalName(name);
    metaClass->SetClassId(classId);
    return metaClass;
}

// The statements each operation runs on one type, joined by a line break;
// queries answer as scripted.
std::map<std::string, std::string> Statements(DBType type)
{
    std::map<std::string, std::string> out;
    auto run = [&](const std::string& label, const std::vector<std::vector<std::vector<DBVariantValue>>>& answers,
                   const std::function<void(Sql&, const Conn&)>& op) {
        // A fresh recording connection per operation, so each label's text holds only its own
        // statements.
        auto conn = CRecordingConnection::Create(type);
        // Each entry of answers becomes one scripted result with one column, handed to the layer's
        // queries in order; e.g. "links kept" answers its max query with 1000 and its sequence
        // draw with 5.
        for (const auto& rows : answers) conn->PushResult({"value"}, rows);
        auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
        // The signature layer is built over the general layer of the same type, which runs shared
        // work such as the sequence restarts in Restart.
        auto sql = CUpgradeDatabaseSignature2024Factory::CreateUpgradeDatabase(type, layer, conn, "PLM24", "Old24");
        op(*sql, conn);
        std::string text;
        // Statements are joined with line breaks, the same way the expected texts in Cases are.
        for (const std::string& t : conn->Texts()) text += (text.empty() ? "" : "\n") + t;
        // The layer must neither begin nor end a transaction; the per-file transaction of the
        // handler context frames it.
        EXPECT_TRUE(conn->TransactionEvents().empty()) << label;
        out[label] = text;
    };
    const auto bom = Class2024("BOM", 1400);
    const std::vector<std::vector<DBVariantValue>> exists = {{std::string("x")}};
    const std::vector<std::vector<DBVariantValue>> none = {};
    const std::vector<std::vector<DBVariantValue>> max1000 = {{int64_t(1000)}};
    // next5 is a drawn value below max1000, which is what makes the kept-id operations restart the
    // sequence. exists and none answer the table-existence query with one row or with none.
    const std::vector<std::vector<DBVariantValue>> next5 = {{int64_t(5)}};

    // Rebuild receives the same recording connection explicitly, so its statements are recorded
    // with the others.
    run("rebuild", {}, [](Sql& s, const Conn& c) { s.RebuildTemplateActivityTable(c); });
    run("bound", {}, [](Sql& s, const Conn&) {
        s.InsertClassMiddleTableWithActivity("T_SIGNATURE", "U_Signature", "signature",
                                             "U_WORKFLOW_META_TEMPLATE_ACTIVITY", "DocWfState");
    });
    run("ranked", {}, [](Sql& s, const Conn&) {
        s.InsertClassMiddleTableWithRankedActivity("T_SIGLOCCFG", "U_SignatureLocationCfg", "signature_location",
                                                   "U_WORKFLOW_META_ACTIVITY", "WfTemplate", "WfState");
    });
    run("from history", {}, [](Sql& s, const Conn&) {
        s.InsertClassMiddleTableWithActivityFromHistory("H_SIGNATURE", "U_Signature", "signature",
                                                        "U_WORKFLOW_META_TEMPLATE_ACTIVITY", "WfTemplate",
                                                        "DocWfState");
    });
    // With exists, the existence query finds the snapshot middle table and the insert follows. The
    // next label answers none and records only the query.
    run("snapshot", {exists}, [&](Sql& s, const Conn&) {
        s.InsertHClassMiddleTableWithSnapAndActivity("H_SIGNATURE", "signature", "U_Signature", "UH_Signature", bom);
    });
    run("snapshot without its middle table", {none}, [&](Sql& s, const Conn&) {
        s.InsertHClassMiddleTableWithSnapAndActivity("H_SIGNATURE", "signature", "U_Signature", "UH_Signature", bom);
    });
    // Drawing's class id is 3000000000, stored as a signed 32-bit number.
    run("links kept", {max1000, next5}, [](Sql& s, const Conn&) {
        // 3000000000 does not fit a signed 32-bit number, so the texts carry 3000000000 −
        // 4294967296 = −1294967296.
        s.InsertDocumentSignatureLinkMiddleTable(true, "T_DOCSIGN", 3000000000u, "U_Drawingrev",
                                                 "U_DocumentSignature");
    });
    run("links drawn", {}, [](Sql& s, const Conn&) {
        s.InsertDocumentSignatureLinkMiddleTable(false, "T_DOCSIGN", 1003, "U_Documentrev", "U_DocumentSignature");
    });
    // Three answers: the current table's max 1000, the history's max 1200, then a drawn 1001. The
    // larger max wins and 1001 lies below it, so the sequence restarts with 1201.
    run("history links kept", {max1000, {{int64_t(1200)}}, {{int64_t(1001)}}}, [](Sql& s, const Conn&) {
        s.InsertDocumentSignatureLinkMiddleTableFromHistory(true, false, "T_DOCSIGN", "H_DOCSIGN",
                                                            "signable_object_to_signature", 1003, "U_DocumentRev",
                                                            "U_Signature", "U_DocumentSignature");
    });
    // Drawn ids with reversed roles need no answers: no max query runs and the sequence is not
    // moved.
    run("history links drawn reversed", {}, [](Sql& s, const Conn&) {
        s.InsertDocumentSignatureLinkMiddleTableFromHistory(false, true, "T_DOCSIGN", "H_DOCSIGN",
                                                            "signable_object_to_signature", 3000000000u,
                                                            "U_DrawingRev", "U_Signature", "U_DocumentSignature");
    });
    // The snapshot class Snapshot with id 1401 gives the filter snapshot_class_id = 1401 and the
    // middle table U_Snapshot.
    run("history link snapshot", {exists}, [&](Sql& s, const Conn&) {
        s.InsertHDocumentSignatureLinkMiddleTableWithSnap("H_DOCSIGN", "signable_object_to_signature", 3000000000u,
                                                          "U_DrawingRev", "U_Signature", "U_DocumentSignature",
                                                          "UH_DocumentSignature", Class2024("Snapshot", 1401));
    });
    return out;
}

// Texts the existence tests run, by type.
std::string ExistsQuery(DBType type)
{
    // Expected existence texts. SQL Server looks among user tables by name, Oracle among the
    // user's objects by upper-cased name, and PostgreSQL among the current user's ordinary tables.
    // The table name is always the bound parameter.
    switch (type) {
    case DBTYPE_SQLSERVER: return "select * from sysobjects where name=? and xtype='U'";
    case DBTYPE_ORACLE: return "SELECT * FROM USER_OBJECTS WHERE UPPER(OBJECT_NAME) = ?";
    default:
        return "select c.relname from pg_class as c,pg_roles as o where c.relowner=o.oid and "
               "o.rolname=current_user and c.relkind='r' and c.relname = ?";
    }
}

// What the general layer runs to move a sequence to `value` after drawing one
// value below it.
std::string Restart(DBType type, const std::string& sequence, int64_t value)
{
    // The sequence is set one past value, so the next draw yields value + 1; e.g. 1000 gives
    // RESTART WITH 1001. Oracle and PostgreSQL drop and recreate the sequence instead of altering
    // it.
    const std::string next = std::to_string(value + 1);
    switch (type) {
    case DBTYPE_SQLSERVER:
        return "SELECT NEXT VALUE FOR " + sequence + "\nALTER SEQUENCE " + sequence + " RESTART WITH " + next;
    case DBTYPE_ORACLE:
        return "SELECT " + sequence + ".nextval from dual\nDROP SEQUENCE " + sequence + "\nCREATE SEQUENCE " +
               sequence + " START WITH " + next + " INCREMENT BY 1 NOCYCLE CACHE 3";
    default:
        return "SELECT nextval('" + sequence + "')\nDROP SEQUENCE " + sequence + "\nCREATE SEQUENCE " + sequence +
               " START WITH " + next + " CACHE 3";
    }
}

// Rebuild empties the template-activity table and refills it from the U_WORKFLOW_META_ACTIVITY
// rows of source class '2463'. It keeps one row per template name, file name, activity name and
// type: the one whose id sorts first by length, then by text. For digit ids this puts "9" before
// "10", where plain text order would not.
const std::string kRebuild =
    "DELETE FROM U_WORKFLOW_META_TEMPLATE_ACTIVITY\n"
    "INSERT INTO U_WORKFLOW_META_TEMPLATE_ACTIVITY(SOURCE_CLASS_ID, SOURCE_OBJECT_ID, WORKFLOW_META_TEMPLATE_ID, "
    "WORKFLOW_META_TEMPLATE_NAME, WORKFLOW_META_ACTIVITY_ID, WORKFLOW_META_ACTIVITY_NAME, "
    "WORKFLOW_META_TEMPLATE_FILE_NAME, WORKFLOW_META_ACTIVITY_TYPE) SELECT SOURCE_CLASS_ID, SOURCE_OBJECT_ID, "
    "WORKFLOW_META_TEMPLATE_ID, WORKFLOW_META_TEMPLATE_NAME, WORKFLOW_META_ACTIVITY_ID, WORKFLOW_META_ACTIVITY_NAME, "
    "WORKFLOW_META_TEMPLATE_FILE_NAME , WORKFLOW_META_ACTIVITY_TYPE FROM( SELECT  ROW_NUMBER() OVER( PARTITION BY "
    "WORKFLOW_META_TEMPLATE_NAME, WORKFLOW_META_TEMPLATE_FILE_NAME, WORKFLOW_META_ACTIVITY_NAME, "
    "WORKFLOW_META_ACTIVITY_TYPE ORDER BY $LEN(WORKFLOW_META_ACTIVITY_ID), WORKFLOW_META_ACTIVITY_ID ) AS rn, U.* "
    "FROM U_WORKFLOW_META_ACTIVITY U WHERE U.SOURCE_CLASS_ID='2463') t WHERE rn = 1";

// The head both binding statements share; each signature takes a new id from seq_id_signature.
const std::string kBoundHead =
    "INSERT INTO U_Signature(SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, WORKFLOW_META_TEMPLATE_ID, "
    "WORKFLOW_META_TEMPLATE_NAME, WORKFLOW_META_ACTIVITY_ID, WORKFLOW_META_ACTIVITY_NAME) select T.CLASS_ID AS "
    "SOURCE_CLASS_ID, T.OBJ_ID AS SOURCE_OBJECT_ID, N'signature' AS internal_name, $NEXT(seq_id_signature), "
    "UWMA.WORKFLOW_META_TEMPLATE_ID, UWMA.WORKFLOW_META_TEMPLATE_NAME,  UWMA.WORKFLOW_META_ACTIVITY_ID, "
    "UWMA.WORKFLOW_META_ACTIVITY_NAME  FROM $T_SIGNATURE";
// The first insert binds by template file name and keeps only signatures that meet a Task
// activity. The second binds by template name through a LEFT JOIN and takes every signature the
// first did not write, so one with no match still gets a row whose activity columns are empty.
const std::string kBound =
    kBoundHead +
    " T INNER JOIN ( SELECT  WORKFLOW_META_TEMPLATE_ID, WORKFLOW_META_TEMPLATE_NAME, WORKFLOW_META_ACTIVITY_ID, "
    "WORKFLOW_META_ACTIVITY_NAME, WORKFLOW_META_TEMPLATE_FILE_NAME, SOURCE_CLASS_ID, WORKFLOW_META_ACTIVITY_TYPE, "
    "ROW_NUMBER() OVER( PARTITION BY  WORKFLOW_META_TEMPLATE_FILE_NAME,  WORKFLOW_META_ACTIVITY_NAME  ORDER BY  "
    "$LEN(WORKFLOW_META_ACTIVITY_ID), WORKFLOW_META_ACTIVITY_ID ) AS rn FROM U_WORKFLOW_META_TEMPLATE_ACTIVITY WHERE  "
    "SOURCE_CLASS_ID = '2463' AND WORKFLOW_META_ACTIVITY_TYPE = 'Task' ) UWMA  ON "
    "UWMA.WORKFLOW_META_TEMPLATE_FILE_NAME = T.WfTemplate  AND UWMA.WORKFLOW_META_ACTIVITY_NAME = T.DocWfState AND "
    "UWMA.rn = 1\n" +
    kBoundHead +
    " T LEFT JOIN  ( SELECT  WORKFLOW_META_TEMPLATE_ID, WORKFLOW_META_TEMPLATE_NAME, WORKFLOW_META_ACTIVITY_ID, "
    "WORKFLOW_META_ACTIVITY_NAME, SOURCE_CLASS_ID, WORKFLOW_META_ACTIVITY_TYPE, ROW_NUMBER() OVER( PARTITION BY  "
    "WORKFLOW_META_TEMPLATE_NAME,  WORKFLOW_META_ACTIVITY_NAME  ORDER BY  $LEN(WORKFLOW_META_ACTIVITY_ID), "
    "WORKFLOW_META_ACTIVITY_ID ) AS rn FROM U_WORKFLOW_META_TEMPLATE_ACTIVITY WHERE  SOURCE_CLASS_ID = '2463' AND "
    "WORKFLOW_META_ACTIVITY_TYPE = 'Task' ) UWMA  ON UWMA.WORKFLOW_META_TEMPLATE_NAME = T.WfTemplate  AND "
    "UWMA.WORKFLOW_META_ACTIVITY_NAME = T.DocWfState AND UWMA.rn = 1 WHERE NOT EXISTS ( SELECT 1  FROM U_Signature s "
    "WHERE s.SOURCE_CLASS_ID = T.CLASS_ID  AND s.SOURCE_OBJECT_ID = T.OBJ_ID)";

// One row per object of `source`, its best activity of `types`.
std::string BoundOnce(const std::string& middle, const std::string& toClass, const std::string& source,
                      const std::string& activities, const std::string& templ, const std::string& state,
                      const std::string& types)
{
    // BoundOnce ranks every candidate activity per source object: a file-name match ranks 1, a
    // template-name match 2, then the shortest and smallest id. Only the first is kept, and the
    // LEFT JOIN keeps objects with no candidate. E.g. a file-name match with id 12 beats a
    // template-name match with id 5.
    return "INSERT INTO " + middle +
           "(SOURCE_CLASS_ID,SOURCE_OBJECT_ID,internal_name,object_id,WORKFLOW_META_TEMPLATE_ID,"
           "WORKFLOW_META_TEMPLATE_NAME,WORKFLOW_META_ACTIVITY_ID,WORKFLOW_META_ACTIVITY_NAME) SELECT B.CLASS_ID AS "
           "SOURCE_CLASS_ID, B.OBJ_ID AS SOURCE_OBJECT_ID, N'" +
           toClass + "' AS internal_name, $NEXT(seq_id_" + toClass +
           "), B.WORKFLOW_META_TEMPLATE_ID, B.WORKFLOW_META_TEMPLATE_NAME, B.WORKFLOW_META_ACTIVITY_ID, "
           "B.WORKFLOW_META_ACTIVITY_NAME FROM ( SELECT T.CLASS_ID, T.OBJ_ID, UWMA.WORKFLOW_META_TEMPLATE_ID, "
           "UWMA.WORKFLOW_META_TEMPLATE_NAME, UWMA.WORKFLOW_META_ACTIVITY_ID, UWMA.WORKFLOW_META_ACTIVITY_NAME, "
           "ROW_NUMBER() OVER ( PARTITION BY T.CLASS_ID, T.OBJ_ID ORDER BY CASE WHEN "
           "UWMA.WORKFLOW_META_TEMPLATE_FILE_NAME = T." +
           templ + " THEN 1 WHEN UWMA.WORKFLOW_META_TEMPLATE_NAME = T." + templ +
           " THEN 2 ELSE 3 END, $LEN(UWMA.WORKFLOW_META_ACTIVITY_ID), UWMA.WORKFLOW_META_ACTIVITY_ID ) AS "
           "object_rank FROM " +
           source + " T LEFT JOIN " + activities + " UWMA ON UWMA.SOURCE_CLASS_ID = '2463' AND " + types +
           " AND ( UWMA.WORKFLOW_META_TEMPLATE_FILE_NAME = T." + templ + " OR UWMA.WORKFLOW_META_TEMPLATE_NAME = T." +
           templ + " ) AND UWMA.WORKFLOW_META_ACTIVITY_NAME = T." + state + " ) B WHERE B.object_rank = 1";
}

// Location configurations are ranked against the workflow activities themselves, accept Task
// activities only and are bound by WfState.
const std::string kRanked = BoundOnce("U_SignatureLocationCfg", "signature_location", "$T_SIGLOCCFG",
                                      "U_WORKFLOW_META_ACTIVITY", "WfTemplate", "WfState",
                                      "UWMA.WORKFLOW_META_ACTIVITY_TYPE = 'Task'");

// History-only signatures are the distinct history rows not yet in U_Signature. Application
// activities count here besides Task. Since the ranking partitions by object, an object whose rows
// carry two states still gets exactly one row.
const std::string kFromHistory = BoundOnce(
    "U_Signature", "signature",
    " ( SELECT DISTINCT obj_id, class_id, WfTemplate, DocWfState FROM $H_SIGNATURE A WHERE NOT EXISTS( SELECT 1 FROM "
    "U_Signature S WHERE S.source_object_id = A.obj_id AND S.source_class_id = A.class_id ) )",
    "U_WORKFLOW_META_TEMPLATE_ACTIVITY", "WfTemplate", "DocWfState",
    "( UWMA.WORKFLOW_META_ACTIVITY_TYPE = 'Task' OR UWMA.WORKFLOW_META_ACTIVITY_TYPE = 'Application' )");

// Snapshot rows of one snapshot class only (1400, BOM's id), joined to the signature middle table
// for the new object id and to U_BOM for the snapshot's new id. A row lacking either, or lacking
// an activity with the same template name and state, is left out. Among several activities the
// file-name match ranks first, then the shortest and smallest id.
const std::string kSnapshot =
    " INSERT INTO UH_Signature(source_object_id,source_class_id,source_snapshot_object_id,source_snapshot_class_id,"
    "internal_name,object_id,snapshot_object_id,WORKFLOW_META_TEMPLATE_ID,WORKFLOW_META_TEMPLATE_NAME,"
    "WORKFLOW_META_ACTIVITY_ID,WORKFLOW_META_ACTIVITY_NAME)  SELECT x.obj_id AS source_object_id, x.class_id AS "
    "source_class_id, x.snapshot_id AS source_snapshot_object_id, x.snapshot_class_id AS "
    "source_snapshot_class_id,'signature' as internal_name, x.object_id as object_id, x.snapshot_object_id as "
    "snapshot_object_id, x.WORKFLOW_META_TEMPLATE_ID as WORKFLOW_META_TEMPLATE_ID,x.WORKFLOW_META_TEMPLATE_NAME as "
    "WORKFLOW_META_TEMPLATE_NAME,x.WORKFLOW_META_ACTIVITY_ID as WORKFLOW_META_ACTIVITY_ID, "
    "x.WORKFLOW_META_ACTIVITY_NAME as WORKFLOW_META_ACTIVITY_NAME  FROM  ( SELECT h.obj_id, h.class_id, "
    "h.snapshot_id, h.snapshot_class_id, u.object_id, usnapshot.object_id AS snapshot_object_id, "
    "UWMA.WORKFLOW_META_TEMPLATE_ID, UWMA.WORKFLOW_META_TEMPLATE_NAME, UWMA.WORKFLOW_META_ACTIVITY_ID, "
    "UWMA.WORKFLOW_META_ACTIVITY_NAME, ROW_NUMBER() OVER ( PARTITION BY h.obj_id, h.class_id, h.snapshot_id, "
    "h.snapshot_class_id ORDER BY CASE WHEN UWMA.WORKFLOW_META_TEMPLATE_FILE_NAME = h.WfTemplate THEN 1 ELSE 2 END, "
    "$LEN(UWMA.WORKFLOW_META_ACTIVITY_ID), UWMA.WORKFLOW_META_ACTIVITY_ID ) AS activity_rank FROM (SELECT * FROM "
    "$H_SIGNATURE WHERE snapshot_class_id = 1400) h  INNER JOIN U_Signature u on u.source_object_id = h.obj_id "
    "INNER JOIN U_BOM usnapshot on usnapshot.source_object_id = h.snapshot_id inner join "
    "U_WORKFLOW_META_TEMPLATE_ACTIVITY UWMA  on h.WfTemplate = UWMA.WORKFLOW_META_TEMPLATE_NAME  and h.DocWfState = "
    "UWMA.WORKFLOW_META_ACTIVITY_NAME and UWMA.SOURCE_CLASS_ID='2463' ) x WHERE x.activity_rank = 1";

// The head of both current link inserts: source ids and roles are copied as they stand, with the
// link's internal name.
const std::string kLinkColumns =
    "INSERT INTO U_DocumentSignature(source_object_id,source_class_id,source_rolea_id,source_rolea_class_id,"
    "source_roleb_id,source_roleb_class_id,internal_name,object_id,rolea_object_id,rolea_internal_name, "
    "roleb_object_id, roleb_internal_name)  select l.obj_id,l.class_id,l.rolea_id,l.rolea_class_id,l.roleb_id,"
    "l.roleb_class_id, N'signable_object_to_signature'";
// Kept ids reuse l.obj_id. Role A is the revision found by rev_id in the class's revision middle
// table, limited to the class's signed id; role B is the signature's middle row.
const std::string kLinksKept =
    kLinkColumns +
    ",l.obj_id,UR.object_id,UR.internal_name,US.object_id,US.internal_name FROM $T_DOCSIGN l INNER JOIN "
    "U_Drawingrev UR on  l.rev_id = UR.source_object_id  AND l.rolea_class_id = -1294967296 INNER JOIN U_signature "
    "US on l.roleb_class_id = US.source_class_id and l.roleb_id = US.source_object_id ";
// Drawn ids come from the link sequence inside the insert, so no max query or restart follows it.
const std::string kLinksDrawn =
    kLinkColumns +
    " ,$NEXT(seq_id_signable_object_to_signature),UR.object_id,UR.internal_name,US.object_id,US.internal_name FROM "
    "$T_DOCSIGN l INNER JOIN U_Documentrev UR on l.rev_id = UR.source_object_id  AND l.rolea_class_id = 1003 INNER "
    "JOIN U_signature US on l.roleb_class_id = US.source_class_id and l.roleb_id=US.source_object_id ";

std::string HistoryLinks(bool keepId, bool reversed, const std::string& classId, const std::string& revMiddle)
{
    const std::string roles =
        " rolea_object_id as rolea_object_id, rolea_internal_name as rolea_internal_name, roleb_object_id as "
        "roleb_object_id, roleb_internal_name as roleb_internal_name";
    // reversed swaps only the target column list, so the revision's values land in the role B
    // columns while the select list keeps its order. A history link is taken only when no middle
    // row already holds all six of its source ids.
    return " INSERT INTO U_DocumentSignature(source_object_id,source_class_id,source_rolea_id,source_rolea_class_id,"
           "source_roleb_id,source_roleb_class_id,internal_name,object_id" +
           std::string(reversed ? ",roleb_object_id,roleb_internal_name,rolea_object_id,rolea_internal_name)"
                                : ",rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name)") +
           " SELECT obj_id AS source_object_id, class_id AS source_class_id,rolea_id as source_rolea_id,"
           "rolea_class_id as source_rolea_class_id,roleb_id as source_roleb_id,roleb_class_id as "
           "source_roleb_class_id,'signable_object_to_signature'" +
           (keepId ? " as internal_name, obj_id as object_id," + roles
                   : " as internal_name,$NEXT(seq_id_signable_object_to_signature) as object_id, " + roles) +
           " FROM  ( SELECT C.obj_id,C.class_id, C.rolea_id,C.rolea_class_id, C.roleb_id,C.roleb_class_id, "
           "ra.object_id AS rolea_object_id,  ra.internal_name AS rolea_internal_name, rb.object_id AS "
           "roleb_object_id,  rb.internal_name AS roleb_internal_name FROM  ( SELECT distinct obj_id, "
           "class_id,rolea_id,rolea_class_id,roleb_id,roleb_class_id,rev_id FROM $H_DOCSIGN A WHERE NOT EXISTS( "
           "SELECT 1 FROM U_DocumentSignature B WHERE  B.source_object_id = A.obj_id  AND B.source_class_id =   "
           "A.class_id  AND B.source_rolea_id =   A.rolea_id  AND B.source_rolea_class_id = A.rolea_class_id  AND "
           "B.source_roleb_id =   A.roleb_id  AND B.source_roleb_class_id = A.roleb_class_id)  ) C INNER JOIN " +
           revMiddle + " ra ON C.rev_id = ra.source_object_id  and C.rolea_class_id = " + classId +
           " INNER JOIN U_Signature rb ON C.roleb_id = rb.source_object_id   and C.roleb_class_id = "
           "rb.source_class_id ) T ";
}

// History link rows of the snapshot class 1401 only, each needing its current middle row, its
// snapshot in U_Snapshot, its revision and its signature. The NOT EXISTS keeps an
// object-and-snapshot pair from being inserted twice.
const std::string kHistoryLinkSnapshot =
    " INSERT INTO UH_DocumentSignature(source_object_id,source_class_id,source_snapshot_object_id,"
    "source_snapshot_class_id,source_rolea_id,source_rolea_class_id,source_roleb_id,source_roleb_class_id,"
    "internal_name,object_id,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,"
    "snapshot_object_id)  SELECT h.obj_id AS source_object_id, h.class_id AS source_class_id, h.snapshot_id AS "
    "source_snapshot_object_id, h.snapshot_class_id AS source_snapshot_class_id,h.rolea_id AS "
    "source_rolea_id,h.rolea_class_id AS source_rolea_class_id,h.roleb_id AS source_roleb_id,h.roleb_class_id AS "
    "source_roleb_class_id,'signable_object_to_signature' as internal_name, u.object_id as object_id,  ua.object_id "
    "AS rolea_object_id,ua.internal_name AS rolea_internal_name,ub.object_id AS roleb_object_id,ub.internal_name AS "
    "roleb_internal_name,usnapshot.object_id as snapshot_object_id  FROM  (SELECT * FROM $H_DOCSIGN WHERE "
    "snapshot_class_id = 1401) h   INNER JOIN U_DocumentSignature u on u.source_object_id = h.obj_id  and "
    "u.source_class_id = h.class_id  INNER JOIN U_Snapshot usnapshot on usnapshot.source_object_id = h.snapshot_id "
    "INNER JOIN U_DrawingRev ua on ua.source_object_id = h.rev_id   and h.rolea_class_id = -1294967296 INNER JOIN "
    "U_Signature ub on ub.source_object_id = h.roleb_id and ub.source_class_id = h.roleb_class_id  WHERE NOT EXISTS "
    "(SELECT 1 FROM UH_DocumentSignature d WHERE d.source_object_id=h.obj_id AND d.source_class_id=h.class_id AND "
    "d.source_snapshot_object_id=h.snapshot_id AND d.source_snapshot_class_id=h.snapshot_class_id)";

std::vector<GoldenCase> Cases()
{
    std::vector<GoldenCase> cases;
    for (DBType type : {SQLServer, Oracle, PG}) {
        // The expected texts resolve the marks per type; the labels must match those recorded by
        // Statements.
        auto add = [&](const std::string& label, const std::string& text) { cases.push_back({type, label, Of(type, text)}); };
        add("rebuild", kRebuild);
        add("bound", kBound);
        add("ranked", kRanked);
        add("from history", kFromHistory);
        // Each snapshot operation first checks that its middle table exists; when the answer is
        // none, the text stops after that query.
        add("snapshot", ExistsQuery(type) + "\n" + kSnapshot);
        add("snapshot without its middle table", ExistsQuery(type));
        // The kept ids move the sequence above the largest 2024 link id.
        add("links kept", kLinksKept + "\nSELECT max(obj_id) from $T_DOCSIGN\n" +
                              Restart(type, "seq_id_signable_object_to_signature", 1000));
        add("links drawn", kLinksDrawn);
        // The history's 1200 lies above the current 1000.
        add("history links kept", HistoryLinks(true, false, "1003", "U_DocumentRev") +
                                      "\nSELECT max(obj_id) from $T_DOCSIGN\nSELECT max(obj_id) from $H_DOCSIGN\n" +
                                      Restart(type, "seq_id_signable_object_to_signature", 1200));
        // Drawing's signed class id goes in as text here, and with drawn ids no max query or
        // restart is expected.
        add("history links drawn reversed", HistoryLinks(false, true, "-1294967296", "U_DrawingRev"));
        add("history link snapshot", ExistsQuery(type) + "\n" + kHistoryLinkSnapshot);
    }
    return cases;
}

TEST(UpgradeDatabaseSignature2024Golden, EveryStatementOfTheLayerBuildsItsTextOnEachDatabase)
{
    // The recorded text for each type and label is compared with the expected one.
    coremovertest::ExpectStatements(Statements, Cases());
    // Oracle's client refuses a statement that ends with ";".
    for (const auto& [label, text] : Statements(Oracle)) {
        SCOPED_TRACE(label);
        EXPECT_EQ(text.find(';'), std::string::npos);
    }
}

TEST(UpgradeDatabaseSignature2024Golden, NamesThatCannotStandInAStatementAreRefusedBeforeAnyStatement)
{
    // Each case passes one name that is not a plain identifier (a semicolon, a space, an operator
    // or a parenthesis), or passes no snapshot class.
    struct Case {
        const char* label;
        std::function<void(Sql&)> op;
    };
    const std::vector<Case> cases = {
        {"middle table", [](Sql& s) { s.InsertClassMiddleTableWithActivity("T_SIGNATURE", "U_x; drop table t", "signature", "U_WORKFLOW_META_ACTIVITY", "DocWfState"); }},
        {"state column", [](Sql& s) { s.InsertClassMiddleTableWithActivity("T_SIGNATURE", "U_Signature", "signature", "U_WORKFLOW_META_ACTIVITY", "DocWfState OR 1=1"); }},
        {"template column", [](Sql& s) { s.InsertClassMiddleTableWithActivityFromHistory("H_SIGNATURE", "U_Signature", "signature", "U_WORKFLOW_META_ACTIVITY", "WfTemplate)", "DocWfState"); }},
        {"new link", [](Sql& s) { s.InsertDocumentSignatureLinkMiddleTableFromHistory(false, false, "T_DOCSIGN", "H_DOCSIGN", "bad link", 1003, "U_DocumentRev", "U_Signature", "U_DocumentSignature"); }},
        {"no snapshot class", [](Sql& s) { s.InsertHClassMiddleTableWithSnapAndActivity("H_SIGNATURE", "signature", "U_Signature", "UH_Signature", nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto conn = CRecordingConnection::Create(PG);
        auto sql = CUpgradeDatabaseSignature2024Factory::CreateUpgradeDatabase(
            PG, CUpgradeDatabase2024Factory::CreateUpgradeDatabase(PG), conn, "PLM24", "Old24");
        try {
            c.op(*sql);
            ADD_FAILURE() << "not refused";
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), KELCode::GeneralFailure);
        }
        // An empty record shows the refusal comes before any statement, existence queries
        // included, rather than from a failing one.
        EXPECT_TRUE(conn->Texts().empty());
    }
}

TEST(UpgradeDatabaseSignature2024Factory, EachSupportedTypeGetsItsLayerAndAnyOtherIsRefused)
{
    auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(PG);
    auto conn = CRecordingConnection::Create(PG);
    // The int is cast so numbers outside the supported types reach the factory; 1, 2 and 3 must
    // give the SQL Server, Oracle and PostgreSQL layers.
    auto make = [&](int type) {
        return CUpgradeDatabaseSignature2024Factory::CreateUpgradeDatabase(static_cast<DBType>(type), layer, conn,
                                                                           "PLM24", "Old24");
    };
    EXPECT_NE(dynamic_cast<CUpgradeSQLServerSignature2024*>(make(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<CUpgradeOracleSignature2024*>(make(2).get()), nullptr);
    EXPECT_NE(dynamic_cast<CUpgradePGSignature2024*>(make(3).get()), nullptr);
    // 0, 4 and -1 must each throw and log the type number they received.
    for (int type : {0, 4, -1}) {
        SCOPED_TRACE(type);
        testsupport::LogCapture log;
        try {
            make(type);
            ADD_FAILURE() << "not refused";
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), static_cast<int32_t>(0xA4C00110));
        }
        EXPECT_TRUE(log.Has("CUpgradeDatabaseSignature2024Factory::CreateUpgradeDatabase",
                            "Not supported database type. dbType=" + std::to_string(type) + "<hr=0xA4C00110>"));
    }
}

// The library hands out its one strategy by name in any letter case, and
// none of the classes of the libraries it links.
TEST(SignatureStrategyRegistration, TheExportCreatesOnlyTheSignatureStrategy)
{
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so strategies are reached
    // only through the export looked up below.
    void* library = dlopen((std::string(UPGRADE_BINARY_DIR) + "/bin/libsealmover.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // A missing export fails the test before any create call.
    auto create = reinterpret_cast<CreateReflectionClassObjectFunc>(dlsym(library, kCreateReflectionClassObjectExport));
    ASSERT_NE(create, nullptr);
    for (const char* name : {"CUpgradeSignatureStrategy2024", "cupgradesignaturestrategy2024",
                             "CUPGRADESIGNATURESTRATEGY2024"}) {
        SCOPED_TRACE(name);
        // The letter case of the name must not matter; unique_ptr deletes each strategy before the
        // next pass.
        std::unique_ptr<CUpgradeStrategy> strategy(create(name));
        EXPECT_NE(dynamic_cast<CUpgradeSignatureStrategy2024*>(strategy.get()), nullptr);
    }
    // A strategy of a linked library, the manager class and the empty name must all give null.
    for (const char* name : {"CUpgradeDataStrategy2024", "CUpgradeSignatureMgr2024", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::unique_ptr<CUpgradeStrategy>(create(name)), nullptr);
    }
    // Closed only after every strategy object is destroyed, since their code lives in the library.
    dlclose(library);
}

}  // namespace
