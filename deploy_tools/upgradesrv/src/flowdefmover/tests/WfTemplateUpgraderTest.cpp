// Whole runs of the workflow-template step's strategy on the fixture
// installation: the run folder and its files, the id-mapping rows, the
// instances the state filter selects, the failure list, a second run, and the
// failures that end a run.
#include "WfTemplateStepFixture.h"
#include "UpgradeWfMetaStrategy2024.h"
#include "WfTemplateUpgrader.h"

#include <algorithm>
#include <functional>
#include <regex>

using namespace wfmetatest;
using testsupport::LogCapture;

namespace {

namespace fs = std::filesystem;

// The function name that every log.Has check pairs with its text; the upgrader logs its per-record
// failures and skips under it.
const char* const kInvoke = "CWfTemplateUpgrader::Invoke";
// The failure entry for template 9003, whose upload row names lost.v2.xml, which is absent from
// the uploaded templates. Each run that reaches the failure list reports it, either alone or next
// to other entries.
const std::string kLost = "template transfed failed, file name is:lost.v2.xml, reason is:template file not exist";

// Adds to the step fixture a helper that runs the strategy and helpers that read its run folder
// and the template mapping table.
class WfTemplateUpgraderTest : public WfTemplateStepFixture {
protected:
    void SetUp() override
    {
        WfTemplateStepFixture::SetUp();
        // Sets up the default contexts: "state" 0 with empty dates. A test that needs another
        // filter calls Contexts again before Run, which replaces the migration state.
        Contexts();
    }

    // The strategy as the framework runs it, and its result.
    std::shared_ptr<CJsonObject> Run()
    {
        // A fresh strategy for each run, so no result or member state carries over from an earlier
        // run.
        auto strategy = std::make_unique<CUpgradeWfMetaStrategy2024>();
        // A failure that ends the run leaves Invoke with a thrown code, which passes through Run;
        // tests that expect one wrap the call in testsupport::CodeOf.
        strategy->Invoke(handler, state);
        return strategy->GetResult();
    }

    // The names of the files of a folder below the run folder, sorted.
    static std::vector<std::string> Files(const std::string& folder)
    {
        std::vector<std::string> names;
        // directory_iterator yields entries in no set order, and it throws if the folder is
        // missing. Each check here therefore also needs the run to have made the folder, even when
        // it is empty.
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // Sorting lets the names be compared with a fixed vector.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string TemplateId(uint32_t classId, uint32_t objId)
    {
        // The new template id recorded for one upload row, or "" when the run wrote no template
        // row for it.
        return db.Target()
            .Scalar("SELECT workflow_meta_template_id FROM U_WORKFLOW_META_TEMPLATE WHERE source_class_id = " +
                    std::to_string(classId) + " AND source_object_id = " + std::to_string(objId))
            .value_or("");
    }
};

TEST_F(WfTemplateUpgraderTest, ARunConvertsTheTemplatesAndTheSelectedInstances)
{
    LogCapture log;
    const auto result = Run();
    ASSERT_TRUE(result);
    const std::string folder = result->GetStringValue("upgrade_folder");
    // The run folder is the uploaded templates folder plus fourteen digits and a trailing slash.
    // Because of that slash, the subfolder names below are appended directly.
    EXPECT_TRUE(std::regex_match(folder, std::regex(Templates().string() + "/[0-9]{14}/"))) << folder;
    // Only 9003 fails; no instance fails.
    EXPECT_EQ(GetJsonObject(*result, "failed_info")->ToJson(),
              R"({"templates":[")" + kLost + R"("],"instances":[]})");

    // 9103 has no process instance: not selected under "state" 0.
    EXPECT_EQ(Files(folder + "WFTemplate"), (std::vector<std::string>{"9001.json", "9002.json"}));
    // Each file is named by the record's old object id.
    EXPECT_EQ(Files(folder + "WfTemplateIns"), (std::vector<std::string>{"9101.json", "9102.json", "9104.json"}));
    struct Expected {
        uint32_t classId, objId;
        std::vector<int> rows;
    };
    // Each rows vector follows MappingCounts' table order: template, process, activity,
    // transition. For example, 9001 gives one template row, two processes, 12 activities and 11
    // transitions. 9003 failed its file and 9103 was not selected, so neither has any rows.
    for (const Expected& e : {Expected{2463, 9001, {1, 2, 12, 11}}, Expected{2463, 9002, {1, 1, 2, 1}},
                              Expected{2464, 9101, {1, 2, 13, 12}}, Expected{2464, 9102, {1, 2, 13, 12}},
                              Expected{2464, 9104, {1, 2, 13, 12}}, Expected{2463, 9003, {0, 0, 0, 0}},
                              Expected{2464, 9103, {0, 0, 0, 0}}}) {
        // Labels a failure inside the loop with the record it concerns.
        SCOPED_TRACE(e.objId);
        EXPECT_EQ(MappingCounts(e.classId, e.objId), e.rows);
    }
    // Each row the run wrote has upgrade_success_flag 1 and import_success_flag 0.
    for (const char* table : {"U_WORKFLOW_META_TEMPLATE", "U_WORKFLOW_META_PROCESS", "U_WORKFLOW_META_ACTIVITY",
                              "U_WORKFLOW_META_TRANSITION"})
        EXPECT_EQ(Count(table, "upgrade_success_flag <> 1 OR import_success_flag <> 0"), 0) << table;

    // Each file is the record its rows name; an instance names its template.
    const auto templateFile = JsonOfFile(folder + "WFTemplate/9001.json");
    // __raw_id__ in the file is the same new id as the record's template row.
    EXPECT_EQ(templateFile->GetStringValue("__raw_id__"), TemplateId(2463, 9001));
    EXPECT_EQ(templateFile->GetStringValue("element_type"), "template");
    const auto instanceFile = JsonOfFile(folder + "WfTemplateIns/9101.json");
    EXPECT_EQ(instanceFile->GetStringValue("__raw_id__"), TemplateId(2464, 9101));
    // An instance refers to its template by the template's new id, not by the old object id 9001.
    EXPECT_EQ(instanceFile->GetStringValue("source_template"), TemplateId(2463, 9001));
    EXPECT_EQ(instanceFile->GetStringValue("element_type"), "templateins");
    // The instances' activities carry the template's ids, all but A_EXTRA.
    for (uint32_t instance : {9101u, 9102u, 9104u}) {
        SCOPED_TRACE(instance);
        // A self-join on the activity id counts an instance's activities that share an id with one
        // of 9001's. That gives 12 of each instance's 13 activities.
        EXPECT_EQ(Count("U_WORKFLOW_META_ACTIVITY i JOIN U_WORKFLOW_META_ACTIVITY t ON "
                        "t.workflow_meta_activity_id = i.workflow_meta_activity_id",
                        "i.source_object_id = " + std::to_string(instance) + " AND t.source_object_id = 9001"),
                  12);
    }
    // The failed record is logged as the JSON of its upload row, followed by the readable text of
    // TemplateFileNotExist.
    EXPECT_TRUE(log.Has(kInvoke, "transfer failed,object is " +
                                     std::string(R"({"ClassID":2463,"ObjectID":9003,"name":"Lost template",)") +
                                     R"("folder_name":"lost","file_name":"lost.v2.xml","state":0,"kind":"",)" +
                                     R"("creationdate":"1899-12-30 00:00:00"})" +
                                     KELHrText(FlowDefCode::TemplateFileNotExist)));
    EXPECT_EQ(Requests("PUT").size(), 1u);
    EXPECT_EQ(Requests("POST").size(), 3u);

    // A second run converts nothing again; the restrictions are sent again.
    fs::rename(folder, Templates() / "first");
    // Clears the first run's requests so that the second run's are counted alone.
    services->StandIn().ClearRequests();
    const auto again = Run();
    const std::string second = again->GetStringValue("upgrade_folder");
    // Every record is already in the mapping tables, so no file is written again.
    EXPECT_TRUE(Files(second + "WFTemplate").empty());
    EXPECT_TRUE(Files(second + "WfTemplateIns").empty());
    EXPECT_EQ(GetJsonObject(*again, "failed_info")->ToJson(), R"({"templates":[")" + kLost + R"("],"instances":[]})");
    // Five template rows: 9001, 9002 and the three instances. The second run added none.
    EXPECT_EQ(Count("U_WORKFLOW_META_TEMPLATE"), 5);
    // 53 activity rows: 12 for 9001, 2 for 9002 and 13 for each instance, with nothing duplicated.
    EXPECT_EQ(Count("U_WORKFLOW_META_ACTIVITY"), 12 + 2 + 3 * 13);
    // The restrictions are sent again in full: one PUT and three POSTs.
    EXPECT_EQ(Requests("PUT").size(), 1u);
    EXPECT_EQ(Requests("POST").size(), 3u);
}

TEST_F(WfTemplateUpgraderTest, InstancesFollowTheStateFilterAndAnInstanceRecordedAloneIsSkipped)
{
    // Selected by the range: 9101 (created in it) and 9102 (old state 2).
    Contexts(R"({"state": 2, "from": "2024-01-01", "to": "2024-12-31"})");
    // Records instance 9101 alone, with a template row but no process, activity or transition
    // rows, as if an earlier run had stopped after it.
    db.Target().Exec("INSERT INTO U_WORKFLOW_META_TEMPLATE (source_class_id, source_object_id, "
                     "workflow_meta_template_id, upgrade_success_flag) VALUES (2464, 9101, 'ins-earlier', 1)");
    LogCapture log;
    const auto result = Run();
    const std::string folder = result->GetStringValue("upgrade_folder");
    // 9101 is skipped because it is already recorded, and 9104 is outside the filter. Only 9102 is
    // written.
    EXPECT_EQ(Files(folder + "WfTemplateIns"), (std::vector<std::string>{"9102.json"}));
    EXPECT_EQ(JsonOfFile(folder + "WfTemplateIns/9102.json")->GetStringValue("source_template"), TemplateId(2463, 9001));
    // The pre-inserted row stays the only row of 9101.
    EXPECT_EQ(MappingCounts(2464, 9101), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(MappingCounts(2464, 9104), (std::vector<int>{0, 0, 0, 0}));
    // The skip of 9101 is logged with the readable text of GeneralFailure.
    EXPECT_TRUE(log.Has(kInvoke, "template is not upgraded, inst is upgraded." + KELHrText(KELCode::GeneralFailure)));

    // A recorded template is skipped with all its instances, selected or not.
    Contexts(R"({"state": 0})");
    // 9001 is now recorded from the run above. Under "state" 0 its instance 9104 is selected, yet
    // it is skipped along with the template.
    Run();
    EXPECT_EQ(MappingCounts(2464, 9104), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(WfTemplateUpgraderTest, MissingInputsEndTheRunBeforeAnythingIsConverted)
{
    // One way to remove an input of the run, the code the run must end with, and the logged text
    // before that code's readable text.
    struct Case {
        const char* name;
        std::function<void()> break_;
        int32_t code;
        std::string logged;  // "" : the code alone is checked
    };
    const std::string base = Templates().string();
    const std::string mapping = Version().string() + "/wfmeta/script/Mapping.json";
    // The codes are taken as given. The breaks are never undone, so the second case also runs
    // without the script mapping and still expects the uploaded templates' code.
    const std::vector<Case> cases = {
        {"no script mapping", [&] { fs::rename(mapping, mapping + ".gone"); }, static_cast<int32_t>(0xA4C00048),
         "path not exist" + mapping},
        {"no uploaded templates", [&] { fs::rename(base, base + ".gone"); }, static_cast<int32_t>(0xA4C00049),
         "path not exist" + base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.break_();
        LogCapture log;
        auto strategy = std::make_unique<CUpgradeWfMetaStrategy2024>();
        // CodeOf runs the call and returns the code it threw.
        EXPECT_EQ(testsupport::CodeOf([&] { strategy->Invoke(handler, state); }), c.code);
        // An ended run leaves no result.
        EXPECT_FALSE(strategy->GetResult());
        bool found = false;
        // Any errormsg record may match; it must be the logged text followed by the code's
        // readable text.
        for (const auto& r : log.WithKey("errormsg")) found = found || r.text == c.logged + KELHrText(c.code);
        EXPECT_TRUE(found) << c.logged;
        // The run ends before any mapping row is written or any request is sent.
        EXPECT_EQ(Count("U_WORKFLOW_META_TEMPLATE"), 0);
        EXPECT_TRUE(services->StandIn().Requests().empty());
    }
    // Nothing was made where the templates were missing.
    EXPECT_FALSE(fs::exists(base));
}

TEST_F(WfTemplateUpgraderTest, WithoutOrganisationsOrRolesTheOtherTemplatesConvertAndALaterRunTheRest)
{
    // review.xml (9001) names the organisation unit 1001 and the role 42;
    // simple.xml (9002) no participant. The class copy of an empty 2024 table
    // made no middle table.
    struct Case {
        // The participant class, as it appears in the log note.
        const char* className;
        // The middle table that is renamed away to make it absent.
        std::string table;
        std::string reason;       // 9001's
        std::string restriction;  // the restriction upgrade's note on its links
        std::vector<std::string> posts;  // the rows of 9002, the only template recorded
    };
    // The start of a POST's "<target> <body>" that links organisation unit 70003 to templates. The
    // generated id that follows is cut off when comparing.
    const std::string unit = "/api/workflow_meta/management/organizations/internal_name/department/object_id/70003/"
                             "templates {\"templates\":[{\"id\":\"";
    const std::vector<Case> cases = {
        {"organization", "U_organization",
         "midtable row is not exist,classname is department,participant id is PT_ORG,old id is 1001",
         "Organization midTable U_Organization is not exist, the Organization class is not upgraded! its rows of "
         "T_WFTEMPLATEORGANIZATION are skipped.",
         {}},
        {"role", "U_role", "midtable row is not exist,classname is role,participant id is PT_ROLE,old id is 42",
         "Role midTable U_Role is not exist, the Role class is not upgraded! its rows of T_WFTEMPLATEROLE are skipped.",
         {unit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // Empties the four mapping tables so each case starts with nothing recorded. Otherwise the
        // second case would find 9001 already converted by the first case's second run.
        db.Target().Exec("DELETE FROM U_WORKFLOW_META_TEMPLATE; DELETE FROM U_WORKFLOW_META_PROCESS; "
                         "DELETE FROM U_WORKFLOW_META_ACTIVITY; DELETE FROM U_WORKFLOW_META_TRANSITION");
        // Hides the middle table; the run reads it as having no rows. It is renamed back below.
        db.Target().Exec("ALTER TABLE " + c.table + " RENAME TO gone");
        services->StandIn().ClearRequests();
        LogCapture log;
        const auto result = Run();
        ASSERT_TRUE(result);
        // review.xml fails with the missing participant's reason and the ConversionFailure text,
        // and 9003 still fails with its own reason.
        EXPECT_EQ(GetJsonObject(*result, "failed_info")->GetStringArrayValue("templates"),
                  (std::vector<std::string>{"template transfed failed, file name is:review.xml, reason is:" + c.reason +
                                                KELHrText(FlowDefCode::ConversionFailure),
                                            kLost}));
        EXPECT_TRUE(GetJsonObject(*result, "failed_info")->GetStringArrayValue("instances").empty());
        // 9002 names no participant, so it converts as it does in a full run.
        EXPECT_EQ(MappingCounts(2463, 9002), (std::vector<int>{1, 1, 2, 1}));
        // The failed template leaves none of its rows.
        EXPECT_EQ(MappingCounts(2463, 9001), (std::vector<int>{0, 0, 0, 0}));
        // Only 9002 is recorded, so 9001's instances were not converted either.
        EXPECT_EQ(Count("U_WORKFLOW_META_TEMPLATE"), 1);
        std::vector<std::string> notes;
        for (const auto& r : log.WithKey("infomsg")) notes.push_back(r.function + ": " + r.text);
        // Two notes, in this order: the missing middle table read as empty, then the restriction
        // upgrade skipping that class's links.
        EXPECT_EQ(notes, (std::vector<std::string>{
                             "CWfTemplateUpgrader::GetMidTableData: " + std::string(c.className) + " midTable " +
                                 c.table + " is not exist, the " + c.className + " class is not upgraded! read as no rows.",
                             "CWfTemplateConstraintUpgrader::Upgrade: " + c.restriction}));
        std::vector<std::string> posts;
        // Keeps only each request's prefix, so the generated id does not enter the comparison.
        for (const std::string& post : Requests("POST")) posts.push_back(post.substr(0, unit.size()));
        EXPECT_EQ(posts, c.posts);

        // The participants' class moved: the next run converts 9001 and its instances.
        fs::remove_all(result->GetStringValue("upgrade_folder"));
        // Restores the middle table for a later run.
        db.Target().Exec("ALTER TABLE gone RENAME TO " + c.table);
        services->StandIn().ClearRequests();
        // 9001 and its instances now convert, and 9002 keeps its counts without being duplicated.
        const auto again = Run();
        EXPECT_EQ(GetJsonObject(*again, "failed_info")->ToJson(), R"({"templates":[")" + kLost + R"("],"instances":[]})");
        EXPECT_EQ(MappingCounts(2463, 9001), (std::vector<int>{1, 2, 12, 11}));
        EXPECT_EQ(MappingCounts(2464, 9101), (std::vector<int>{1, 2, 13, 12}));
        EXPECT_EQ(MappingCounts(2463, 9002), (std::vector<int>{1, 1, 2, 1}));
        // With 9001 converted, the POSTs match a full first run.
        EXPECT_EQ(Requests("POST").size(), 3u);
        fs::remove_all(again->GetStringValue("upgrade_folder"));
    }
}

TEST_F(WfTemplateUpgraderTest, OnAnInstallationWithEveryTableEmptyTwoRunsSucceedAndWriteNothing)
{
    // Empties every table of the legacy database's current schema, as listed by pg_tables.
    for (const auto& row : db.Legacy().Query("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"))
        db.Legacy().Exec("DELETE FROM " + row[0].value_or(""));
    // The class copies of empty 2024 tables made no middle table.
    db.Target().Exec("DROP TABLE U_organization; DROP TABLE U_role; DROP TABLE U_person");
    // The second run must behave exactly like the first: nothing recorded means nothing to skip
    // and nothing to write.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        LogCapture log;
        const auto result = Run();
        ASSERT_TRUE(result);
        EXPECT_EQ(GetJsonObject(*result, "failed_info")->ToJson(), R"({"templates":[],"instances":[]})");
        const std::string folder = result->GetStringValue("upgrade_folder");
        // The subfolders are still made, just left empty.
        EXPECT_TRUE(Files(folder + "WFTemplate").empty());
        EXPECT_TRUE(Files(folder + "WfTemplateIns").empty());
        fs::remove_all(folder);
        for (const char* table : {"U_WORKFLOW_META_TEMPLATE", "U_WORKFLOW_META_PROCESS", "U_WORKFLOW_META_ACTIVITY",
                                  "U_WORKFLOW_META_TRANSITION"})
            EXPECT_EQ(Count(table), 0) << table;
        // With no rows there is nothing to send and nothing to log as an error.
        EXPECT_TRUE(services->StandIn().Requests().empty());
        EXPECT_TRUE(log.WithKey("errormsg").empty());
        std::vector<std::string> notes;
        for (const auto& r : log.WithKey("infomsg")) notes.push_back(r.text);
        // Three notes per run: the empty template table, then each absent middle table.
        EXPECT_EQ(notes, (std::vector<std::string>{
                             "table T_WFTEMPLATE is empty, skipped. fromClass:WfTemplate",
                             "organization midTable U_organization is not exist, the organization class is not "
                             "upgraded! read as no rows.",
                             "role midTable U_role is not exist, the role class is not upgraded! read as no rows."}));
    }
}

TEST_F(WfTemplateUpgraderTest, ARefusedRowEndsTheRunWithNothingOfItsRecordAndTheNextRunConvertsIt)
{
    // Refuses any activity row named Finish. In the fixture this stops 9002 while 9001 is written
    // first.
    db.Target().Exec("ALTER TABLE U_WORKFLOW_META_ACTIVITY ADD CONSTRAINT no_finish "
                     "CHECK (workflow_meta_activity_name <> 'Finish')");
    std::string text;
    // The database error ends the run, and its text names the refusing constraint.
    EXPECT_EQ(testsupport::CodeOf([&] { Run(); }, &text), KELCode::DatabaseError);
    EXPECT_NE(text.find("no_finish"), std::string::npos) << text;
    // None of 9002's rows remain, including those written before the refused one.
    EXPECT_EQ(MappingCounts(2463, 9002), (std::vector<int>{0, 0, 0, 0}));
    // 9001, converted before the failure, keeps its rows.
    EXPECT_EQ(MappingCounts(2463, 9001), (std::vector<int>{1, 2, 12, 11}));
    // An ended run sends no restrictions.
    EXPECT_TRUE(services->StandIn().Requests().empty());

    db.Target().Exec("ALTER TABLE U_WORKFLOW_META_ACTIVITY DROP CONSTRAINT no_finish");
    // Without the constraint the next run converts 9002, and 9001 is neither converted again nor
    // duplicated.
    const auto result = Run();
    ASSERT_TRUE(result);
    EXPECT_EQ(MappingCounts(2463, 9002), (std::vector<int>{1, 1, 2, 1}));
    EXPECT_EQ(MappingCounts(2463, 9001), (std::vector<int>{1, 2, 12, 11}));
}

TEST_F(WfTemplateUpgraderTest, AFailedRestrictionUpgradeIsReportedWithItsReason)
{
    // Turns on the role and assobjtype restrictions.
    db.Legacy().Exec("UPDATE T_GLOBALPARAM SET param_value = 'role;assobjtype' WHERE param_name = 'WFTEMPLATE_CONSTRAINT'");
    db.Legacy().Exec("DELETE FROM T_WFTEMPLATEASSOBJTYPE");
    // Two object-type links of template 9001. The second names object 699, which the restriction
    // upgrade cannot find.
    db.Legacy().Exec("INSERT INTO T_WFTEMPLATEASSOBJTYPE VALUES (2474, 1, 2463, 9001, 2470, 601), "
                     "(2474, 2, 2463, 9001, 2470, 699)");
    LogCapture log;
    const auto result = Run();
    ASSERT_TRUE(result);
    EXPECT_EQ(GetJsonObject(*result, "failed_info")->GetStringArrayValue("templates"),
              (std::vector<std::string>{
                  // The restriction failure is appended after 9003's failure, with its reason.
                  kLost, "usage restriction upgrade failed, reason is:WfAssObjType is not exist, obj_id is 699"}));
    // The run still ends with a result; the failure is also logged with the GeneralFailure text.
    EXPECT_TRUE(log.Has(kInvoke, "constraint upgrader failed" + KELHrText(KELCode::GeneralFailure)));
    // What was sent before the failure stays sent.
    EXPECT_EQ(Requests("POST").size(), 2u);  // the role row and 9001's object type
}

}  // namespace
