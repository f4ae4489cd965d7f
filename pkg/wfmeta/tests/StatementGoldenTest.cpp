// The statements and values each operation sends, per database type, through a
// recording Conner: the texts for SQL Server, Oracle and DM, which cannot run
// here, beside PostgreSQL's.
#include "pkg/wfmeta/ElementPersitence.h"
#include "pkg/wfmeta/OdbcQuery.h"

#include "WfStoreFixture.h"

#include <gtest/gtest.h>

#include <functional>

using wfmetatest::Element;
using wfmetatest::Link;
using wfmetatest::LogCapture;
using wfmetatest::RecordingConner;

namespace {

// Every column list holds 15 columns, one for each placeholder in kFifteen.
const std::string kElementColumns =
    "workflow_meta_element(object_id, owner_object_id, owner_type, element_type, source_template_object_id, name, "
    "description, creator, creation_datetime, lastmodifier, lastmodify_datetime, content, ui_info, "
    "default_instance_flag, mark)";
const std::string kLinkColumns =
    "workflow_meta_element_link(object_id, owner_object_id, owner_type, element_type, rolea_object_id, "
    "roleb_object_id, name, description, creator, creation_datetime, lastmodifier, lastmodify_datetime, content, "
    "ui_info, mark)";
const std::string kFifteen = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Dates that were never set are sent as this zero-time literal.
const std::string kZero = "'0001-01-01 00:00:00'";
// This is the content a RelationRecord with default fields is sent as.
const std::string kRelation =
    R"('{"allow_agent":false,"must_submit":false,"must_allocate":false,"default_performer":false,"allow":false}')";
const std::string kEmptyEvent = R"('{"type":"","actual_parameters":null,"available_transition":null}')";
const std::vector<std::string> kDatabases = {"POSTGRESQL", "SQLSERVER", "ORACLE", "DM"};

// Repeat joins n copies of piece with separator between them. For example, Repeat("x", 3, ";")
// gives "x;x;x", and n = 0 gives "".
std::string Repeat(const std::string& piece, size_t n, const std::string& separator)
{
    std::string out;
    for (size_t i = 0; i < n; ++i) out += (i ? separator : "") + piece;
    return out;
}

// A recording Conner with CurrentDatabaseType set for the case.
struct Recorded {
    // The members below are built before this body runs, so the type set here applies to calls
    // made through store afterwards. The global keeps its value after the object is gone.
    explicit Recorded(const std::string& database) { wfmeta::CurrentDatabaseType = database; }
    RecordingConner conner;
    LogCapture log;
    // The store sends every statement to the recording conner and logs into log.
    wfmeta::ElementPersitence store = wfmeta::NewElementPersitenceWithConner(conner, log.logger);
};

wfmeta::ElementList Activities(size_t n)
{
    wfmeta::ElementList out;
    // The ids run "a0" to "a(n-1)", so the batch tests can check row order from each row's first
    // value.
    for (size_t i = 0; i < n; ++i) out.push_back(Element<wfmeta::ActivityRecord>("a" + std::to_string(i), "t", "activity"));
    return out;
}

wfmeta::LinkList Relations(size_t n)
{
    wfmeta::LinkList out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(Link<wfmeta::RelationRecord>("l" + std::to_string(i), "t", "activity_participant", "a", "p"));
    return out;
}

}  // namespace

TEST(WfStatementGolden, OneRowStatementsOfEveryDatabase)
{
    auto relation = Link<wfmeta::RelationRecord>("l1", "t1", "activity_participant", "a1", "p1");
    relation->Persistence.Name = "n";
    auto script = Element<wfmeta::ScriptRecord>("s1", "t1", "script");
    // OwnerType 4 is set, but "1" is what goes out as the third value of the store case.
    script->Persistence.OwnerType = 4;
    // This is sent as '2025-03-04 05:06:07': the fraction is dropped and the +08:00 wall-clock
    // time is kept.
    script->Persistence.CreationDate = *wfmeta::Time::ParseRFC3339("2025-03-04T05:06:07.89+08:00");
    script->Persistence.ID = "m";
    const std::string scriptJson =
        R"('{"id":"","scriptid":"","display_name":null,"description":null,"body_name":"","procedure_name":"","formal_parameters":null}')";
    // The expected values show the -42 sent as the quoted '-42', true sent as 1, and the empty
    // dates sent as the zero time.
    wfmeta::ConstraintLink constraint{"c1", "t1", "role", -42, true, "admin", "editor", {}, {}};

    struct Case {
        std::string name;
        std::function<void(wfmeta::ElementPersitence&, RecordingConner&)> run;
        std::string sql;
        std::vector<std::string> args;
        std::string othersSql = "";  // SQLSERVER's, ORACLE's and DM's when they differ from POSTGRESQL's
    };
    const std::vector<Case> cases = {
        {"store", [&](auto& s, auto&) { EXPECT_FALSE(s.Store(*script)); },
         "insert into " + kElementColumns + "  values" + kFifteen,
         {"'s1'", "'t1'", "1", "'script'", "''", "''", "''", "''", "'2025-03-04 05:06:07'", "''", kZero, scriptJson,
          "'null'", "0", "'m'"}},
        {"store link", [&](auto& s, auto&) { EXPECT_FALSE(s.StoreLink(*relation)); },
         "insert into " + kLinkColumns + "  values" + kFifteen,
         {"'l1'", "'t1'", "1", "'activity_participant'", "'a1'", "'p1'", "'n'", "''", "''", kZero, "''", kZero,
          kRelation, "'null'", "''"}},
        {"update", [&](auto& s, auto&) { EXPECT_FALSE(s.Update(*script)); },
         "update workflow_meta_element set name=?, description=?, lastmodifier=?, lastmodify_datetime=?, content=?, "
         "ui_info=? where object_id=?",
         {"''", "''", "''", kZero, scriptJson, "'null'", "'s1'"}},
        {"update link", [&](auto& s, auto&) { EXPECT_FALSE(s.UpdateLink(*relation)); },
         "update workflow_meta_element_link set roleb_object_id=?, name=?, description=?, lastmodifier=?, "
         "lastmodify_datetime=?, content=?, ui_info=? where object_id=?",
         {"'p1'", "'n'", "''", "''", kZero, kRelation, "'null'", "'l1'"}},
        {"update transition", [&](auto& s, auto&) { EXPECT_FALSE(s.UpdateTransition(*relation)); },
         "update workflow_meta_element_link set name=?, description=?, lastmodifier=?, lastmodify_datetime=?, "
         "content=?, ui_info=? where object_id=?",
         {"'n'", "''", "''", kZero, kRelation, "'null'", "'l1'"}},
        {"restore an element", [&](auto& s, auto&) { EXPECT_FALSE(s.Restore({"s1", "script"}).err); },
         "select object_id from workflow_meta_element where object_id=? ", {"'s1'"}},
        {"restore a transition", [&](auto& s, auto&) { EXPECT_FALSE(s.Restore({"l1", "transition"}).err); },
         "select object_id from workflow_meta_element_link where object_id=?", {"'l1'"}},
        {"elements of an owner", [&](auto& s, auto&) { EXPECT_FALSE(s.DeleteElementAll("t1")); },
         "delete from workflow_meta_element where owner_object_id=?", {"'t1'"}},
        {"links of an owner", [&](auto& s, auto&) { EXPECT_FALSE(s.DeleteLinkAll("t1")); },
         "delete from workflow_meta_element_link where owner_object_id=?", {"'t1'"}},
        {"one element", [&](auto& s, auto&) { EXPECT_FALSE(s.DeleteElementSingle("s1")); },
         "delete from workflow_meta_element where object_id=?", {"'s1'"}},
        {"one link", [&](auto& s, auto&) { EXPECT_FALSE(s.DeleteLinkSingle("l1")); },
         "delete from workflow_meta_element_link where object_id=? or rolea_object_id=? or roleb_object_id=?",
         {"'l1'", "'l1'", "'l1'"}},
        {"links of role A and type", [&](auto& s, auto&) { EXPECT_FALSE(s.DeleteLinkRA({"a1", "activity_event"})); },
         "delete from workflow_meta_element_link where rolea_object_id=? and element_type=?",
         {"'a1'", "'activity_event'"}},
        {"untyped links of role A", [&](auto& s, auto&) { EXPECT_FALSE(s.DeleteLinkEvent("a1")); },
         "delete from workflow_meta_element_link where rolea_object_id=? and content->>'type'=?", {"'a1'", "''"},
         "delete from workflow_meta_element_link where rolea_object_id=? and JSON_VALUE(content,'$.type')=?"},
        {"store constraint", [&](auto& s, auto&) { EXPECT_FALSE(s.StoreConstraintLink(constraint)); },
         "insert into workflow_meta_templateconstraint_link(object_id, template_object_id, constraint_internal_name, "
         "constraint_object_id, inherit_flag, creator, creation_datetime, lastmodifier, lastmodify_datetime)   "
         "values(?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {"'c1'", "'t1'", "'role'", "'-42'", "1", "'admin'", kZero, "'editor'", kZero}},
        {"update constraint", [&](auto& s, auto&) { EXPECT_FALSE(s.UpdateConstraintLink(constraint, "c9")); },
         "update workflow_meta_templateconstraint_link set template_object_id=?, constraint_internal_name=?, "
         "constraint_object_id=?, inherit_flag=?, lastmodifier=?, lastmodify_datetime=? where object_id=?",
         {"'t1'", "'role'", "'-42'", "1", "'editor'", kZero, "'c9'"}},
        {"delete constraint", [&](auto& s, auto&) { EXPECT_FALSE(s.DeleteConstraintLink("role", "t1", 7)); },
         "delete from workflow_meta_templateconstraint_link where constraint_internal_name=? and template_object_id=? "
         "and constraint_object_id=?",
         {"'role'", "'t1'", "'7'"}},
        {"constraints of a template", [&](auto& s, auto&) { EXPECT_FALSE(s.DeleteConstraintByObjid("t1")); },
         "delete from workflow_meta_templateconstraint_link where template_object_id=?", {"'t1'"}},
        {"read an element",
         [&](auto&, RecordingConner& c) {
             // A query is built on the same recording conner with no logger, so the read statement
             // is recorded like the others.
             EXPECT_FALSE(wfmeta::NewQueryWithConner(c, nullptr).QueryElementByObjid("s1").err);
         },
         "select owner_object_id, source_template_object_id, owner_type, element_type, name, description, content, "
         "ui_info, creator, creation_datetime, lastmodifier, lastmodify_datetime, default_instance_flag, mark from "
         "workflow_meta_element where object_id = ?",
         {"'s1'"}},
    };
    // Each of the 18 cases runs on each of the 4 databases, giving 72 runs. Statement texts are
    // compared character for character, including double spaces and trailing spaces.
    for (const auto& database : kDatabases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(database + ": " + c.name);
            // A fresh Recorded for each run starts with no calls and sets the database type first.
            Recorded r(database);
            c.run(r.store, r.conner);
            // Each of these operations sends exactly one statement.
            ASSERT_EQ(r.conner.calls.size(), 1u);
            // Only the untyped-links case sets othersSql: PostgreSQL reads content->>'type' and
            // the other three use JSON_VALUE. The values are the same everywhere.
            const bool other = database != "POSTGRESQL" && !c.othersSql.empty();
            EXPECT_EQ(r.conner.calls[0].sql, other ? c.othersSql : c.sql);
            EXPECT_EQ(r.conner.calls[0].args, c.args);
        }
    }
}

TEST(WfStatementGolden, BatchInsertsOfHundredRows)
{
    // Oracle sends INSERT ALL with one into clause per row and wraps both date placeholders in
    // TO_TIMESTAMP. The other databases use one multi-row values list.
    const std::string oracleElementRow =
        "into " + kElementColumns +
        " values(?, ?, ?, ?, ?, ?, ?, ?, TO_TIMESTAMP(?, 'YYYY-MM-DD HH24:MI:SS'), ?, TO_TIMESTAMP(?, 'YYYY-MM-DD "
        "HH24:MI:SS'), ?, ?, ?, ?) ";
    const std::string oracleLinkRow =
        "into " + kLinkColumns +
        " values(?, ?, ?, ?, ?, ?, ?, ?, ?, TO_TIMESTAMP(?, 'YYYY-MM-DD HH24:MI:SS'), ?, TO_TIMESTAMP(?, "
        "'YYYY-MM-DD HH24:MI:SS'), ?, ?, ?) ";
    struct Case {
        std::string database;
        bool links;
        size_t rows;
        std::vector<std::string> statements;
    };
    // Batches split every 100 rows. DM with 250 rows sends 100, 100 and 50. Oracle with 101 links
    // sends 100 and 1, and 2 rows fit in one statement.
    const std::vector<Case> cases = {
        {"DM", false, 250,
         {"insert into " + kElementColumns + "  values" + Repeat(kFifteen, 100, ","),
          "insert into " + kElementColumns + "  values" + Repeat(kFifteen, 100, ","),
          "insert into " + kElementColumns + "  values" + Repeat(kFifteen, 50, ",")}},
        {"SQLSERVER", true, 100, {"insert into " + kLinkColumns + "  values" + Repeat(kFifteen, 100, ",")}},
        {"ORACLE", true, 101,
         {"insert all " + Repeat(oracleLinkRow, 100, "") + "select 1 from dual",
          "insert all " + oracleLinkRow + "select 1 from dual"}},
        {"ORACLE", false, 2, {"insert all " + oracleElementRow + oracleElementRow + "select 1 from dual"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database + " " + std::to_string(c.rows));
        Recorded r(c.database);
        ASSERT_FALSE(c.links ? r.store.BatchStoreLinks(Relations(c.rows)) : r.store.BatchStore(Activities(c.rows)));
        // The call counts and texts show no statement for an empty chunk: 250 rows on DM give
        // exactly 3 calls.
        ASSERT_EQ(r.conner.calls.size(), c.statements.size());
        size_t row = 0;
        for (size_t i = 0; i < c.statements.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& call = r.conner.calls[i];
            EXPECT_EQ(call.sql, c.statements[i]);
            // This is the row count of statement i. For DM with 250 rows, the third statement
            // starts at row 200 and holds min(100, 50) = 50 rows.
            const size_t rows = std::min<size_t>(100, c.rows - row);
            // Each row sends 15 values, so 50 rows send 750.
            ASSERT_EQ(call.args.size(), 15 * rows);
            // The values of each row in row order: its id leads its 15.
            const std::string prefix = c.links ? "'l" : "'a";
            // For that third DM statement, the first value is "'a200'" and the last row's id, at
            // 15 * 49 = 735, is "'a249'".
            EXPECT_EQ(call.args[0], prefix + std::to_string(row) + "'");
            EXPECT_EQ(call.args[15 * (rows - 1)], prefix + std::to_string(row + rows - 1) + "'");
            // owner_type is the third value of the first row and goes out as 1.
            EXPECT_EQ(call.args[2], "1");
            row += rows;
        }
    }
}

TEST(WfStatementGolden, BatchUpdatesAndDeletes)
{
    const std::string elementUpdate =
        "update workflow_meta_element set name=?, description=?, lastmodifier=?, lastmodify_datetime=?, content=?, "
        "ui_info=? where object_id=?";
    // Oracle wraps the lastmodify_datetime placeholder in TO_TIMESTAMP and sends its updates
    // inside "begin ...; end;". SQL Server joins the same updates with ";".
    const std::string oracleElementUpdate =
        "update workflow_meta_element set name=?, description=?, lastmodifier=?, "
        "lastmodify_datetime=TO_TIMESTAMP(?, 'YYYY-MM-DD HH24:MI:SS'), content=?, ui_info=? where object_id=?";
    const std::string oracleLinkUpdate =
        "update workflow_meta_element_link set roleb_object_id=?, name=?, description=?, lastmodifier=?, "
        "lastmodify_datetime=TO_TIMESTAMP(?, 'YYYY-MM-DD HH24:MI:SS'), content=?, ui_info=? where object_id=?";
    const std::string linkDelete =
        "delete from workflow_meta_element_link where object_id=? or rolea_object_id=? or roleb_object_id=?";

    struct Case {
        std::string name, database;
        std::function<errorhandler::Error(wfmeta::ElementPersitence&)> run;
        std::vector<std::string> statements;
        std::vector<size_t> values;  // per statement
    };
    // Element updates send 7 values per row and link updates 8, so 100 rows give 700 and 800 and
    // 50 rows give 350. Deletes send 1 value per element and 3 per link.
    const std::vector<Case> cases = {
        {"150 element updates", "ORACLE", [](auto& s) { return s.BatchUpdate(Activities(150)); },
         {"begin " + Repeat(oracleElementUpdate, 100, ";") + "; end;",
          "begin " + Repeat(oracleElementUpdate, 50, ";") + "; end;"},
         {700, 350}},
        {"150 element updates", "SQLSERVER", [](auto& s) { return s.BatchUpdate(Activities(150)); },
         {Repeat(elementUpdate, 100, ";"), Repeat(elementUpdate, 50, ";")}, {700, 350}},
        // The 101st row starts a text of its own.
        {"101 link updates", "ORACLE", [](auto& s) { return s.BatchUpdateLinks(Relations(101)); },
         {"begin " + Repeat(oracleLinkUpdate, 100, ";") + "; end;", "begin " + oracleLinkUpdate + "; end;"},
         {800, 8}},
        {"101 element deletes", "POSTGRESQL", [](auto& s) { return s.BatchDelete(Activities(101)); },
         {Repeat("delete from workflow_meta_element where object_id=?", 100, ";"),
          "delete from workflow_meta_element where object_id=?"},
         {100, 1}},
        {"3 link deletes", "DM", [](auto& s) { return s.BatchDeleteLinks(Relations(3)); },
         {Repeat(linkDelete, 3, ";")}, {9}},
        // Through the work table: cleared, one insert per id, one set-based delete.
        {"2 element deletes", "ORACLE", [](auto& s) { return s.BatchDelete(Activities(2)); },
         {"delete from workflow_meta_element_delete", "insert into workflow_meta_element_delete  values(?)",
          "insert into workflow_meta_element_delete  values(?)",
          "delete from workflow_meta_element where object_id in (select object_id from workflow_meta_element_delete)"},
         {0, 1, 1, 0}},
        {"1 link delete", "ORACLE", [](auto& s) { return s.BatchDeleteLinks(Relations(1)); },
         {"delete from workflow_meta_element_link_delete", "insert into workflow_meta_element_link_delete  values(?)",
          "delete from workflow_meta_element_link where object_id in (select object_id from "
          "workflow_meta_element_link_delete)"},
         {0, 1, 0}},
        {"empty lists", "ORACLE",
         [](auto& s) {
             // With nothing to persist, no statement is sent, even on Oracle.
             wfmeta::PersistenceElementsAndLinks none;
             return s.BatchPersistence(none);
         },
         {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database + ": " + c.name);
        Recorded r(c.database);
        ASSERT_FALSE(c.run(r.store));
        ASSERT_EQ(r.conner.calls.size(), c.statements.size());
        for (size_t i = 0; i < c.statements.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r.conner.calls[i].sql, c.statements[i]);
            EXPECT_EQ(r.conner.calls[i].args.size(), c.values[i]);
        }
    }

    // The values of an update row, and of the work-table inserts, in order.
    Recorded r("ORACLE");
    // The first row's update takes the first 8 values, so the second row's values start at 8.
    auto links = Relations(2);
    links[1]->PersistenceLinks().Name = "second";
    ASSERT_FALSE(r.store.BatchUpdateLinks(links));
    ASSERT_EQ(r.conner.calls.size(), 1u);
    EXPECT_EQ(std::vector<std::string>(r.conner.calls[0].args.begin() + 8, r.conner.calls[0].args.end()),
              (std::vector<std::string>{"'p'", "'second'", "''", "''", kZero, kRelation, "'null'", "'l1'"}));
    // The deletes go through the same conner after the one update, so calls[1] clears the work
    // table, calls[2] and calls[3] insert the ids in list order, and calls[4] deletes.
    ASSERT_FALSE(r.store.BatchDeleteLinks(links));
    EXPECT_EQ(r.conner.calls[2].args, std::vector<std::string>{"'l0'"});
    EXPECT_EQ(r.conner.calls[3].args, std::vector<std::string>{"'l1'"});
}

TEST(WfStatementGolden, ARowThatCannotBeWrittenStopsItsBatch)
{
    Recorded r("SQLSERVER");
    auto records = Activities(200);
    // Row 149 gets a FinishMode that MarshalContent refuses. Rows 0 to 99 form the first chunk,
    // which is sent, and the failing chunk is not.
    static_cast<wfmeta::ActivityRecord&>(*records[149]).Content.FinishMode = "caf\xe9";
    errorhandler::Error err = r.store.BatchStore(records);
    ASSERT_TRUE(err);
    // The first 100 rows went in; rows 101 to 150 never reach the database.
    ASSERT_EQ(r.conner.calls.size(), 1u);
    // The only statement holds 100 rows × 15 = 1500 values.
    EXPECT_EQ(r.conner.calls[0].args.size(), 1500u);
    // The message is logged as its format text, unformatted.
    EXPECT_EQ(r.log.Messages(), std::vector<std::string>{"er.MarshalContent() err %s"});
    // The logged "error" field carries the same text as the returned error.
    EXPECT_EQ(r.log.records[0]["error"], err.Text());
}

TEST(WfStatementGolden, AFailedWorkTableFillStopsTheOracleDelete)
{
    struct Case {
        std::string name;
        // The refused statement is matched by exact text. Every id's insert has the same text, so
        // the first insert is the one refused.
        std::string failing;  // the statement refused
        size_t statements;    // sent, the refused one included
        std::vector<std::string> messages;
    };
    // Three links take 5 statements in full: clear, three inserts, then the delete. A refused
    // clear stops after 1, a refused first insert after 2, and a refused delete still sends all 5.
    const std::vector<Case> cases = {
        {"clearing", "delete from workflow_meta_element_link_delete", 1,
         {"clear workflow_meta_element_link_delete failed err", "persitence.fillDeleteLinkTempTableData error"}},
        // The first insert fails: the later ids are not inserted, the final delete does not run.
        {"an insert", "insert into workflow_meta_element_link_delete  values(?)", 2,
         {"store element err ", "persitence.fillDeleteLinkTempTableData error"}},
        {"the delete", "delete from workflow_meta_element_link where object_id in (select object_id from "
                       "workflow_meta_element_link_delete)",
         5, {"delete from workflow_meta_element_link where object_id in (select object_id from "
             "workflow_meta_element_link_delete)",
             "persitence.conner.ExecContext"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded r("ORACLE");
        r.conner.fail = [&](const std::string& sql) { return sql == c.failing; };
        errorhandler::Error err = r.store.BatchDeleteLinks(Relations(3));
        // The returned error wraps the conner's own failure, so Is finds it.
        EXPECT_TRUE(err.Is(r.conner.failure));
        EXPECT_EQ(r.conner.calls.size(), c.statements);
        EXPECT_EQ(r.log.Messages(), c.messages);
    }
}

TEST(WfStatementGolden, AnUnknownDatabaseTypeRunsNothingAndSaysSo)
{
    // The type match is exact, so the empty type, an unlisted one and lowercase "postgresql" all
    // fail alike.
    for (std::string database : {"", "MYSQL", "postgresql"}) {
        SCOPED_TRACE(database);
        Recorded r(database);
        // Batch, single-row, delete and read operations all return the same error naming the type.
        std::vector<errorhandler::Error> errors = {
            r.store.BatchStore(Activities(1)),         r.store.BatchStoreLinks(Relations(1)),
            r.store.BatchUpdate(Activities(1)),        r.store.BatchUpdateLinks(Relations(1)),
            r.store.BatchDelete(Activities(1)),        r.store.BatchDeleteLinks(Relations(1)),
            r.store.Store(*Activities(1)[0]),          r.store.DeleteElementAll("t"),
            wfmeta::NewQueryWithConner(r.conner, nullptr).QueryElementByObjid("t").err,
        };
        for (const auto& err : errors) {
            ASSERT_TRUE(err);
            EXPECT_EQ(err.Text(), "wfmeta: no statement for the database type \"" + database + "\"");
        }
        // An unknown type sends no statement to the database.
        EXPECT_TRUE(r.conner.calls.empty());
        // Empty lists still touch nothing and succeed.
        EXPECT_FALSE(r.store.BatchStore({}));
    }
}
