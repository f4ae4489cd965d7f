// What the run reads and writes around the conversions: the template
// instances the administrator's "state" filter selects, the middle-table
// maps of organisation units and roles, and the id-mapping tables of a
// converted record; on PostgreSQL, and the SQL Server and Oracle statements as
// golden texts through a recording connection.
#include "WfTemplateStepFixture.h"

#include "UpgradeDatabase2024Factory.h"
#include "UpgradeRecordHelper.h"
#include "WfTemplateUpgrader.h"
#include "kel/database_recording.h"

#include <set>

using namespace wfmetatest;
using testsupport::LogCapture;

namespace {

// The code expected wherever a helper logs a failure and raises GeneralFailure.
const int32_t kFail = KELCode::GeneralFailure;

// "name=type:value" of each bound parameter.
std::vector<std::string> Readable(const std::vector<DBParameter>& parameters)
{
    std::vector<std::string> out;
    for (const auto& p : parameters)
        out.push_back(p.name + "=" + std::to_string(p.value.vt) + ":" + CDBVariantHelper::VariantToString(p.value));
    return out;
}

// Uses the shared step fixture's database, conversions and counting helpers; SetUp calls
// Contexts() with no argument.
class WfTemplateRecordsTest : public WfTemplateStepFixture {
protected:
    void SetUp() override
    {
        WfTemplateStepFixture::SetUp();
        Contexts();
    }
};

TEST_F(WfTemplateRecordsTest, TheStateFilterSelectsInstancesByTheirProcessInstances)
{
    // 9101 runs 501 (state 1, 2024-03-01), 9102 runs 502 (state 2, 2023),
    // 9104 runs 504 (state 3, 2022); 9103 runs none and is never selected.
    struct Case {
        const char* param;
        std::set<int32_t> selected;
    };
    // Per these cases, state 0 takes every instance that has a process instance. State 2 without
    // both ends takes those whose process instance is not in state 2. State 2 with both ends takes
    // those created within the range plus every state-2 one. Any other state takes state 2 only,
    // whatever the dates.
    const std::vector<Case> cases = {
        {R"({"state": 0})", {9101, 9102, 9104}},
        {R"({"state": 2, "from": "", "to": ""})", {9101, 9104}},
        // Both ends included; old state 2 whenever created.
        {R"({"state": 2, "from": "2024-03-01 10:00:00", "to": "2024-12-31"})", {9101, 9102}},
        {R"({"state": 2, "from": "2024-03-01 10:00:01", "to": "2024-12-31"})", {9102}},
        {R"({"state": 2, "from": "2022-01-01"})", {9101, 9104}},  // one end alone: no range
        {R"({"state": 1, "from": "2000-01-01", "to": "2000-01-02"})", {9102}},
        {R"({"state": 7})", {9102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        // Each case reloads the context with its own parameter before a new upgrader is built.
        Contexts(c.param);
        CWfTemplateUpgrader upgrader(handler, state);
        // The result is a set of object ids, so order and duplicates cannot affect the comparison.
        EXPECT_EQ(upgrader.QueryInstanceIDsByState(), c.selected);
    }
    // A parameter without "state" fails with JsonMemberNotExist instead of selecting as state 0
    // does.
    Contexts(R"({"from": ""})");
    CWfTemplateUpgrader upgrader(handler, state);
    EXPECT_EQ(testsupport::CodeOf([&] { upgrader.QueryInstanceIDsByState(); }), KELCode::JsonMemberNotExist);
}

// Records one statement per database type and state form, together with its bound dates.
TEST_F(WfTemplateRecordsTest, SelectionStatementsAreGoldenForEachDatabaseAndStateForm)
{
    const std::string tail = " where roleb_id in (select a.roleA_id from ";
    struct Case {
        DBType type;
        const char* user;
        const char* param;
        std::string sql;
        size_t dates;  // bound date parameters
    };
    // The schema prefix comes from the context. SQL Server writes db_name with dbo and Oracle uses
    // db_user. PostgreSQL uses db_user in lower case ("PLMUser" becomes plmuser) and public for
    // the postgres login. Only state 2 with both ends binds the two dates.
    const std::vector<Case> cases = {
        {DBTYPE_SQLSERVER, "plmuser", R"({"state": 0})",
         "select obj_id from PLM2024.dbo.T_WFProcessTemplate where obj_id  in(select roleB_id from "
         "PLM2024.dbo.T_WFTemplateInstance where roleb_id in (select a.roleA_id from PLM2024.dbo.T_WFTemplateProcess a "
         "inner join PLM2024.dbo.T_WFProcessIns b on a.roleB_id=b.obj_id))",
         0},
        {DBTYPE_SQLSERVER, "plmuser", R"({"state": 2, "from": "2024-01-01", "to": "2024-12-31"})",
         "select obj_id from PLM2024.dbo.T_WFProcessTemplate where obj_id  in(select roleB_id from "
         "PLM2024.dbo.T_WFTemplateInstance where roleb_id in (select a.roleA_id from PLM2024.dbo.T_WFTemplateProcess a "
         "inner join PLM2024.dbo.T_WFProcessIns b on ((b.state!=2 and a.roleB_id=b.obj_id and (b.creationdate between ? "
         "and ?)) or (b.state=2 and a.roleB_id=b.obj_id))))",
         2},
        {DBTYPE_SQLSERVER, "plmuser", R"({"state": 2, "from": "2024-01-01", "to": ""})",
         "select obj_id from PLM2024.dbo.T_WFProcessTemplate where obj_id  in(select roleB_id from "
         "PLM2024.dbo.T_WFTemplateInstance where roleb_id in (select a.roleA_id from PLM2024.dbo.T_WFTemplateProcess a "
         "inner join PLM2024.dbo.T_WFProcessIns b on b.state!=2 and a.roleB_id=b.obj_id))",
         0},
        {DBTYPE_SQLSERVER, "plmuser", R"({"state": 1})",
         "select obj_id from PLM2024.dbo.T_WFProcessTemplate where obj_id  in(select roleB_id from "
         "PLM2024.dbo.T_WFTemplateInstance where roleb_id in (select a.roleA_id from PLM2024.dbo.T_WFTemplateProcess a "
         "inner join PLM2024.dbo.T_WFProcessIns b on b.state=2 and a.roleB_id=b.obj_id))",
         0},
        {DBTYPE_ORACLE, "plmuser", R"({"state": 0})",
         "select obj_id from plmuser.T_WFProcessTemplate where obj_id  in(select roleB_id from "
         "plmuser.T_WFTemplateInstance where roleb_id in (select a.roleA_id from plmuser.T_WFTemplateProcess a inner join "
         "plmuser.T_WFProcessIns b on a.roleB_id=b.obj_id))",
         0},
        {DBTYPE_ORACLE, "plmuser", R"({"state": 2, "from": "2024-01-01", "to": "2024-12-31"})",
         "select obj_id from plmuser.T_WFProcessTemplate where obj_id  in(select roleB_id from "
         "plmuser.T_WFTemplateInstance where roleb_id in (select a.roleA_id from plmuser.T_WFTemplateProcess a inner join "
         "plmuser.T_WFProcessIns b on ((b.state!=2 and a.roleB_id=b.obj_id and (b.creationdate between ? and ?)) or "
         "(b.state=2 and a.roleB_id=b.obj_id))))",
         2},
        {DBTYPE_ORACLE, "plmuser", R"({"state": 2})",
         "select obj_id from plmuser.T_WFProcessTemplate where obj_id  in(select roleB_id from "
         "plmuser.T_WFTemplateInstance where roleb_id in (select a.roleA_id from plmuser.T_WFTemplateProcess a inner join "
         "plmuser.T_WFProcessIns b on b.state!=2 and a.roleB_id=b.obj_id))",
         0},
        {DBTYPE_ORACLE, "plmuser", R"({"state": 3})",
         "select obj_id from plmuser.T_WFProcessTemplate where obj_id  in(select roleB_id from "
         "plmuser.T_WFTemplateInstance where roleb_id in (select a.roleA_id from plmuser.T_WFTemplateProcess a inner join "
         "plmuser.T_WFProcessIns b on b.state=2 and a.roleB_id=b.obj_id))",
         0},
        {DBTYPE_POSTGRESQL, "PLMUser", R"({"state": 0})",
         "select obj_id from plmuser.T_WFProcessTemplate where obj_id  in(select roleB_id from "
         "plmuser.T_WFTemplateInstance where roleb_id in (select a.roleA_id from plmuser.T_WFTemplateProcess a inner join "
         "plmuser.T_WFProcessIns b on a.roleB_id=b.obj_id))",
         0},
        // The "postgres" login keeps the 2024 tables in the public schema.
        {DBTYPE_POSTGRESQL, "postgres", R"({"state": 2, "from": "2024-01-01", "to": "2024-12-31"})",
         "select obj_id from public.T_WFProcessTemplate where obj_id  in(select roleB_id from "
         "public.T_WFTemplateInstance where roleb_id in (select a.roleA_id from public.T_WFTemplateProcess a inner join "
         "public.T_WFProcessIns b on ((b.state!=2 and a.roleB_id=b.obj_id and (b.creationdate between ? and ?)) or "
         "(b.state=2 and a.roleB_id=b.obj_id))))",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.param);
        CJsonObject context;
        // Context(c.param) builds the context text; the database name and user set here decide the
        // prefix.
        context.CreateFrom(Context(c.param));
        context.SetStringValue("db_name", "PLM2024");
        context.SetStringValue("db_user", c.user);
        CMigrationState recordedState;
        recordedState.Initialize(context);
        auto connection = CRecordingConnection::Create(c.type);
        // The answer repeats 12, and the returned set holds it once: {4, 12}.
        connection->PushResult({"obj_id"}, {{int64_t(12)}, {int64_t(12)}, {int64_t(4)}});
        CHandlerContext recorded;
        // The recorded handler context wraps the recording connection, so the upgrader's statement
        // is captured there.
        recorded.Initialize(connection);
        CWfTemplateUpgrader upgrader(recorded, recordedState);
        EXPECT_EQ(upgrader.QueryInstanceIDsByState(), (std::set<int32_t>{4, 12}));
        const auto statements = connection->Statements();
        ASSERT_EQ(statements.size(), 1u);
        EXPECT_EQ(statements[0].sql, c.sql);
        ASSERT_EQ(statements[0].parameters.size(), c.dates);
        // Both dates bind under the name creationdate, "from" first and "to" second.
        if (c.dates == 2) {
            EXPECT_EQ(statements[0].parameters[0],
                      (DBParameter{"creationdate", DBVariantValue::Date(CDBVariantHelper::StringToDate("2024-01-01"))}));
            EXPECT_EQ(statements[0].parameters[1],
                      (DBParameter{"creationdate", DBVariantValue::Date(CDBVariantHelper::StringToDate("2024-12-31"))}));
        }
    }
}

// Reads the organisation and role maps from the middle tables, then checks that an emptied table
// and a dropped one both read as no rows.
TEST_F(WfTemplateRecordsTest, MiddleTableMapsAreKeyedByTheDecimalOldIdAndAMissingTableIsEmpty)
{
    // A negative old id, which must come back as the key "-5".
    db.Target().Exec("INSERT INTO U_organization VALUES (1210, -5, 'department', 70005)");
    CWfTemplateUpgrader upgrader(handler, state);
    // Keys are the old ids written in decimal; values are the new ids.
    EXPECT_EQ(upgrader.GetMidTableData("organization")->ToJson(), R"({"1001":70001,"1003":70003,"-5":70005})");
    // "Role" reads the same U_role table as "role", as the log text below shows.
    EXPECT_EQ(upgrader.GetMidTableData("Role")->ToJson(), R"({"42":80042,"7":80007})");
    db.Target().Exec("DELETE FROM U_role");
    EXPECT_EQ(upgrader.GetMidTableData("role")->ToJson(), "{}");

    // An empty 2024 role table leaves no middle table behind: no roles.
    LogCapture log;
    // A dropped table reads as an empty map and logs exactly one Info record, not an error.
    db.Target().Exec("DROP TABLE U_role");
    EXPECT_EQ(upgrader.GetMidTableData("role")->ToJson(), "{}");
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].key, "infomsg");
    EXPECT_EQ(log.Records()[0].level, KELLogLevel::Info);
    EXPECT_EQ(log.Records()[0].function, "CWfTemplateUpgrader::GetMidTableData");
    EXPECT_EQ(log.Records()[0].text, "role midTable U_role is not exist, the role class is not upgraded! read as no rows.");
    // A name that would change the statement is no table name.
    EXPECT_EQ(testsupport::CodeOf([&] { upgrader.GetMidTableData("role; DROP TABLE U_person"); }), kFail);
    EXPECT_EQ(Count("U_person"), 1);
}

// Converts simple.xml, saves it and checks each id-mapping table row by row.
TEST_F(WfTemplateRecordsTest, SaveWritesEveryElementOfARecordAndMarksItUpgraded)
{
    const Conversion simple = Transfer(2463, 9002, "simple", "simple.xml");
    ASSERT_TRUE(simple.status.Succeeded()) << simple.status.GetErrorMessage();
    CUpgradeRecordHelper records(handler, state);
    EXPECT_FALSE(records.IsTemplateUpgraded(simple.record));
    records.Save(simple.extendData);
    EXPECT_TRUE(records.IsTemplateUpgraded(simple.record));
    // Row counts per table in the order template, process, activity, transition: simple.xml has
    // one process, two activities and one transition.
    EXPECT_EQ(MappingCounts(2463, 9002), (std::vector<int>{1, 1, 2, 1}));

    const std::string t = simple.element->GetRawId();
    const auto process = simple.extendData->FindElement("process", simple.element.get(), "WP_ONE");
    const std::string p = process->GetRawId();
    const auto begin = simple.extendData->FindElement("activity", process.get(), "0");
    const auto finish = simple.extendData->FindElement("activity", process.get(), "1");
    const auto transition = simple.extendData->FindElement("transition", process.get(), "T_ONE");
    // Rows() joins each row's columns with "|". The template row holds the class id, the object
    // id, the template's generated id, "normal" as both classification and use type, and the
    // success flag 1.
    EXPECT_EQ(Rows("SELECT * FROM U_WORKFLOW_META_TEMPLATE"),
              (std::vector<std::string>{"2463|9002|" + t + "|normal|normal|1|0"}));
    EXPECT_EQ(Rows("SELECT * FROM U_WORKFLOW_META_PROCESS"), (std::vector<std::string>{"2463|9002|WP_ONE|" + p + "|" + t + "|1|0"}));
    EXPECT_EQ(Rows("SELECT * FROM U_WORKFLOW_META_ACTIVITY ORDER BY source_workflow_meta_activity_id"),
              (std::vector<std::string>{
                  "2463|9002|" + t + "|WP_ONE|" + p + "|0|" + begin->GetRawId() + "|Simple release|simple|One|Begin|Start|1|0",
                  "2463|9002|" + t + "|WP_ONE|" + p + "|1|" + finish->GetRawId() + "|Simple release|simple|One|Finish|End|1|0"}));
    EXPECT_EQ(Rows("SELECT * FROM U_WORKFLOW_META_TRANSITION"),
              (std::vector<std::string>{"2463|9002|WP_ONE|" + t + "|" + p + "|T_ONE|" + transition->GetRawId() + "|1|0"}));

    // Only the class and object id together make a record upgraded.
    auto other = std::make_shared<CEntity2024>();
    // The saved record is 2463/9002; the same object id under class 2464 and the same class with
    // object 9001 both read as not upgraded.
    for (const auto& [classId, objId, upgraded] :
         {std::tuple{2463u, 9002u, true}, {2463u, 9001u, false}, {2464u, 9002u, false}}) {
        other->SetClassID(classId);
        other->SetObjID(objId);
        EXPECT_EQ(records.IsTemplateUpgraded(other), upgraded) << classId << "/" << objId;
    }
}

// Saves the review template and one instance converted against it, then compares their id-mapping
// rows.
TEST_F(WfTemplateRecordsTest, AnInstanceCarriesTheTemplatesActivityIdsAndItsOwnTransitions)
{
    const Conversion tmpl = Transfer(2463, 9001, "review", "review.xml");
    ASSERT_TRUE(tmpl.status.Succeeded()) << tmpl.status.GetErrorMessage();
    const Conversion instance = Transfer(2464, 9101, "review", "review_12.xml", &tmpl);
    ASSERT_TRUE(instance.status.Succeeded()) << instance.status.GetErrorMessage();
    CUpgradeRecordHelper records(handler, state);
    records.Save(tmpl.extendData);
    records.Save(instance.extendData);
    // The template has 1 template row, 2 processes, 12 activities and 11 transitions; the instance
    // has one more activity and one more transition, A_EXTRA and T_EXTRA.
    EXPECT_EQ(MappingCounts(2463, 9001), (std::vector<int>{1, 2, 12, 11}));
    EXPECT_EQ(MappingCounts(2464, 9101), (std::vector<int>{1, 2, 13, 12}));
    // The instance's rows name its own template element, and "classification"
    // comes from the classification file only for the template.
    EXPECT_EQ(Rows("SELECT source_object_id, workflow_meta_template_classification, workflow_meta_template_use_type "
                   "FROM U_WORKFLOW_META_TEMPLATE ORDER BY 1"),
              (std::vector<std::string>{"9001|change|ecn", "9101|change|ecn"}));
    // All 13 activity rows of the instance carry the instance's own template element id.
    EXPECT_EQ(Count("U_WORKFLOW_META_ACTIVITY",
                    "source_object_id = 9101 AND workflow_meta_template_id = '" + instance.element->GetRawId() + "'"),
              13);
    // 12 activities are the template's, by their ids; A_EXTRA keeps its own.
    EXPECT_EQ(Count("U_WORKFLOW_META_ACTIVITY i JOIN U_WORKFLOW_META_ACTIVITY t ON "
                    "t.workflow_meta_activity_id = i.workflow_meta_activity_id",
                    "i.source_object_id = 9101 AND t.source_object_id = 9001"),
              12);
    const auto extra = instance.extendData->FindElement(
        "activity", instance.extendData->FindElement("process", instance.element.get(), "WP_MAIN").get(), "A_EXTRA");
    ASSERT_TRUE(extra);
    // A_EXTRA's id appears on one row only, its own.
    EXPECT_EQ(Count("U_WORKFLOW_META_ACTIVITY", "workflow_meta_activity_id = '" + extra->GetRawId() + "'"), 1);
    // Transitions differ from activities: no instance transition reuses a template transition's
    // id, so this join finds 0.
    EXPECT_EQ(Count("U_WORKFLOW_META_TRANSITION i JOIN U_WORKFLOW_META_TRANSITION t ON "
                    "t.workflow_meta_transition_id = i.workflow_meta_transition_id",
                    "i.source_object_id = 9101 AND t.source_object_id = 9001"),
              0);
}

// Shows that a failed Save removes every row of its record and that the next record still saves.
TEST_F(WfTemplateRecordsTest, AFailedSaveLeavesNoRowOfTheRecord)
{
    const Conversion simple = Transfer(2463, 9002, "simple", "simple.xml");
    ASSERT_TRUE(simple.status.Succeeded());
    CUpgradeRecordHelper records(handler, state);

    // The last insert is refused: the three before it are rolled back.
    db.Target().Exec("ALTER TABLE U_WORKFLOW_META_TRANSITION ADD CONSTRAINT no_t_one "
                     "CHECK (source_workflow_meta_transition_id <> 'T_ONE')");
    std::string text;
    // The database's refusal surfaces as DatabaseError, with a text naming the constraint.
    EXPECT_EQ(testsupport::CodeOf([&] { records.Save(simple.extendData); }, &text), KELCode::DatabaseError);
    EXPECT_NE(text.find("no_t_one"), std::string::npos) << text;
    // All four counts are 0: the rows inserted before the refused one are gone, and the record
    // does not read as upgraded.
    EXPECT_EQ(MappingCounts(2463, 9002), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_FALSE(records.IsTemplateUpgraded(simple.record));
    // Dropping the constraint lets the rest of the test insert transitions again.
    db.Target().Exec("ALTER TABLE U_WORKFLOW_META_TRANSITION DROP CONSTRAINT no_t_one");

    // An activity without a parent element.
    const auto process = simple.extendData->FindElement("process", simple.element.get(), "WP_ONE");
    // An activity allocated in the template element's "orphans" list and registered with the
    // extend data, but with no parent process.
    auto orphan = AllocateObjectListValueUniquePtr<CWfMetaActivity>(*simple.element, "orphans");
    std::shared_ptr<CWfMetaActivity> activity(std::move(orphan.second));
    activity->SetElementType();
    activity->SetLegacyId("A_ORPHAN");
    simple.extendData->AddElement(activity);
    LogCapture log;
    // Save fails with kFail, logs the missing parent from SaveActivityData and again leaves no
    // row.
    EXPECT_EQ(testsupport::CodeOf([&] { records.Save(simple.extendData); }), kFail);
    EXPECT_TRUE(log.Has("CUpgradeRecordHelper::SaveActivityData",
                        "activity parent is not exist, key is >>A_ORPHAN" + KELHrText(kFail)));
    EXPECT_EQ(MappingCounts(2463, 9002), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(process);

    // The next record saves in a new transaction.
    const Conversion review = Transfer(2463, 9001, "review", "review.xml");
    records.Save(review.extendData);
    EXPECT_EQ(MappingCounts(2463, 9001), (std::vector<int>{1, 2, 12, 11}));
}

// Records the inserts of one Save on SQL Server and Oracle and checks their texts, parameters and
// transaction events, then makes begin and commit fail.
TEST_F(WfTemplateRecordsTest, InsertsAreGoldenAndARefusedBeginOrCommitSavesNothing)
{
    const Conversion simple = Transfer(2463, 9002, "simple", "simple.xml");
    ASSERT_TRUE(simple.status.Succeeded());
    const auto process = simple.extendData->FindElement("process", simple.element.get(), "WP_ONE");
    const std::string t = simple.element->GetRawId();
    const std::string p = process->GetRawId();
    const std::string a0 = simple.extendData->FindElement("activity", process.get(), "0")->GetRawId();
    const std::string a1 = simple.extendData->FindElement("activity", process.get(), "1")->GetRawId();
    const std::string t1 = simple.extendData->FindElement("transition", process.get(), "T_ONE")->GetRawId();
    const auto text = [](const std::string& name, const std::string& value) { return DBParameter{name, value}; };
    // Ids are bound as int64 and the flag as int32; Readable includes the type, so these widths
    // are part of the golden.
    const DBParameter classId{"@SOURCE_CLASS_ID", int64_t(2463)};
    const DBParameter objId{"@SOURCE_OBJECT_ID", int64_t(9002)};
    const DBParameter flag{"@UPGRADE_SUCCESS_FLAG", int32_t(1)};
    // The parameters of one activity insert, in the column order of activitySql.
    const auto activity = [&](const std::string& legacy, const std::string& mark, const std::string& name,
                              const std::string& type) {
        return std::vector<DBParameter>{classId, objId, text("@WORKFLOW_META_TEMPLATE_ID", t),
                                        text("@SOURCE_WORKFLOW_META_PROCESS_ID", "WP_ONE"),
                                        text("@WORKFLOW_META_PROCESS_ID", p),
                                        text("@SOURCE_WORKFLOW_META_ACTIVITY_ID", legacy),
                                        text("@WORKFLOW_META_ACTIVITY_ID", mark),
                                        text("@WORKFLOW_META_TEMPLATE_NAME", "Simple release"),
                                        text("@WORKFLOW_META_TEMPLATE_FILE_NAME", "simple"),
                                        text("@WORKFLOW_META_PROCESS_NAME", "One"),
                                        text("@WORKFLOW_META_ACTIVITY_NAME", name),
                                        text("@WORKFLOW_META_ACTIVITY_TYPE", type), flag};
    };
    const std::string activitySql =
        "insert into U_WORKFLOW_META_ACTIVITY (SOURCE_CLASS_ID,SOURCE_OBJECT_ID,WORKFLOW_META_TEMPLATE_ID,"
        "SOURCE_WORKFLOW_META_PROCESS_ID, WORKFLOW_META_PROCESS_ID,SOURCE_WORKFLOW_META_ACTIVITY_ID,"
        "WORKFLOW_META_ACTIVITY_ID,WORKFLOW_META_TEMPLATE_NAME,WORKFLOW_META_TEMPLATE_FILE_NAME,"
        "WORKFLOW_META_PROCESS_NAME,WORKFLOW_META_ACTIVITY_NAME,WORKFLOW_META_ACTIVITY_TYPE,UPGRADE_SUCCESS_FLAG)  "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // Five inserts in order: the template, the process, the two activities by legacy id 0 and then
    // 1, and the transition.
    const std::vector<RecordedStatement> expected = {
        {"insert into U_WORKFLOW_META_TEMPLATE (SOURCE_CLASS_ID,SOURCE_OBJECT_ID,workflow_meta_template_id,"
         "workflow_meta_template_classification,workflow_meta_template_use_type,UPGRADE_SUCCESS_FLAG) "
         "values(?,?,?,?,?,?)",
         {classId, objId, text("@workflow_meta_template_id", t), text("@workflow_meta_template_classification", "normal"),
          text("@workflow_meta_template_use_type", "normal"), flag}},
        {"insert into U_WORKFLOW_META_PROCESS (SOURCE_CLASS_ID,SOURCE_OBJECT_ID,SOURCE_WORKFLOW_META_PROCESS_ID,"
         "WORKFLOW_META_PROCESS_ID,workflow_meta_template_id,UPGRADE_SUCCESS_FLAG) values(?,?,?,?,?,?)",
         {classId, objId, text("@SOURCE_WORKFLOW_META_PROCESS_ID", "WP_ONE"), text("@WORKFLOW_META_PROCESS_ID", p),
          text("@workflow_meta_template_id", t), flag}},
        {activitySql, activity("0", a0, "Begin", "Start")},
        {activitySql, activity("1", a1, "Finish", "End")},
        {"insert into U_WORKFLOW_META_TRANSITION (SOURCE_CLASS_ID,SOURCE_OBJECT_ID,SOURCE_WORKFLOW_META_PROCESS_ID,"
         "WORKFLOW_META_TEMPLATE_ID,WORKFLOW_META_PROCESS_ID,SOURCE_WORKFLOW_META_TRANSITION_ID,"
         "WORKFLOW_META_TRANSITION_ID,UPGRADE_SUCCESS_FLAG)values(?,?,?,?,?,?,?,?)",
         {classId, objId, text("@SOURCE_WORKFLOW_META_PROCESS_ID", "WP_ONE"), text("@WORKFLOW_META_TEMPLATE_ID", t),
          text("@WORKFLOW_META_PROCESS_ID", p), text("@SOURCE_WORKFLOW_META_TRANSITION_ID", "T_ONE"),
          text("@WORKFLOW_META_TRANSITION_ID", t1), flag}},
    };
    for (DBType type : {DBTYPE_SQLSERVER, DBTYPE_ORACLE}) {
        SCOPED_TRACE(type);
        auto connection = CRecordingConnection::Create(type);
        CHandlerContext recorded;
        recorded.Initialize(connection);
        CUpgradeRecordHelper records(recorded, state);
        records.Save(simple.extendData);
        const auto statements = connection->Statements();
        ASSERT_EQ(statements.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(statements[i].sql, expected[i].sql);
            EXPECT_EQ(Readable(statements[i].parameters), Readable(expected[i].parameters));
            // Inserts run as statements, none as a query.
            EXPECT_FALSE(statements[i].query);
        }
        // One transaction wraps the whole record.
        EXPECT_EQ(connection->TransactionEvents(), (std::vector<std::string>{"begin", "commit"}));

        // A refused commit undoes the record and leaves Save.
        connection->Clear();
        // A refused commit rolls back, so the events start with begin and end with rollback, and
        // Save raises DatabaseError carrying the server's text.
        connection->FailNextCommit("commit refused by the server");
        std::string refused;
        EXPECT_EQ(testsupport::CodeOf([&] { records.Save(simple.extendData); }, &refused), KELCode::DatabaseError);
        EXPECT_NE(refused.find("commit refused by the server"), std::string::npos) << refused;
        const auto events = connection->TransactionEvents();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), "begin");
        EXPECT_EQ(events.back(), "rollback");
        // A refused begin runs no insert.
        connection->Clear();
        // With begin refused, Save raises DatabaseError before recording any statement.
        connection->FailNextBegin("no unit of work");
        EXPECT_EQ(testsupport::CodeOf([&] { records.Save(simple.extendData); }), KELCode::DatabaseError);
        EXPECT_TRUE(connection->Statements().empty());
    }
}

// FileNameWithoutExtension drops everything from the last dot. "plan.rev.xml" keeps "plan.rev" and
// a name without a dot stays whole. ".xml" and "" both give "", and "plan." gives "plan".
TEST(UpgradeRecordHelper, TheFileNameIsCutAtItsLastDot)
{
    struct Case {
        const char* name;
        const char* cut;
    };
    for (const Case& c : {Case{"plan.rev.xml", "plan.rev"}, Case{"plan", "plan"}, Case{".xml", ""},
                          Case{"plan.", "plan"}, Case{"", ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CUpgradeRecordHelper::FileNameWithoutExtension(c.name), c.cut);
    }
}

}  // namespace
