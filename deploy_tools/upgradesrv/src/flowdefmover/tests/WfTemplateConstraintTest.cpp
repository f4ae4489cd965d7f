// The usage restrictions of the 2024 templates moved to the configuration and
// workflow-metadata services of the stand-in: the configuration item, one
// registration per link row, the rows that are skipped, and every way the
// step ends in a failed status that says why.
#include "WfTemplateStepFixture.h"
#include "WfTemplateConstraintUpgrader.h"
#include "WfTemplateQueryForSqlServer.h"

#include "kel/http.h"

using namespace wfmetatest;
using testsupport::LogCapture;

namespace {

// Names the operation under which the upgrader logs its failures.
const char* const kUpgrade = "CWfTemplateConstraintUpgrader::Upgrade";
const int32_t kFail = KELCode::GeneralFailure;
// Requests joins each recorded target and body with a space, which is why the targets end in one.
// The refused-PUT check strips that space because the error message holds only the target.
const std::string kPut =
    "/api/config/management/service_config/service/workflow/config_directory/designer/config_name/usage_restriction ";
const std::string kOrganizations = "/api/workflow_meta/management/organizations/internal_name/";
const std::string kMetaClasses = "/api/workflow_meta/management/meta_classes/internal_name/";

class WfTemplateConstraintTest : public WfTemplateStepFixture {
protected:
    void SetUp() override
    {
        WfTemplateStepFixture::SetUp();
        Contexts();
        // The templates and the instance a run converted.
        db.Target().Exec("INSERT INTO U_WORKFLOW_META_TEMPLATE (source_class_id, source_object_id, "
                         "workflow_meta_template_id, upgrade_success_flag) VALUES (2463, 9001, 'tpl-9001', 1), "
                         "(2463, 9002, 'tpl-9002', 1), (2464, 9101, 'ins-9101', 1)");
    }

    // Sets the WFTEMPLATE_CONSTRAINT value, a list of words separated by ";". Each word becomes a
    // value of the configuration item, in the given order and lowercased.
    void Restrict(const std::string& value)
    {
        db.Legacy().Exec("UPDATE T_GLOBALPARAM SET param_value = '" + value +
                         "' WHERE param_name = 'WFTEMPLATE_CONSTRAINT'");
    }

    CKELStatus Upgrade()
    {
        // Only the requests of this run are kept, so repeated runs can compare their own PUT and
        // POST lists.
        services->StandIn().ClearRequests();
        CWfTemplateConstraintUpgrader constraints(handler, state);
        return constraints.Upgrade();
    }
};

// Only the organization rows carry inherit_flag, as "true" or "false". Role, person and class
// registrations omit it.
std::string Registration(const std::string& id, const char* inherit = nullptr)
{
    std::string body = R"({"templates":[{"id":")" + id + R"(","enable_flag":true)";
    // inherit is pasted in as a raw JSON literal.
    if (inherit) body += std::string(R"(,"inherit_flag":)") + inherit;
    return body + "}]}";
}

TEST_F(WfTemplateConstraintTest, KindsBecomeTheConfigItemAndEachLinkRowARegistration)
{
    // Names from the middle tables travel as single path segments.
    db.Target().Exec("UPDATE U_organization SET internal_name = 'dept/unit?x' WHERE source_object_id = 1003");
    LogCapture log;
    const CKELStatus status = Upgrade();
    ASSERT_TRUE(status.Succeeded()) << status.GetErrorMessage();
    const std::vector<std::string> posts = {
        kOrganizations + "department/object_id/70001/templates " + Registration("tpl-9001", "true"),
        kOrganizations + "dept%2Funit%3Fx/object_id/70003/templates " + Registration("tpl-9002", "false"),
        kOrganizations + "role/object_id/80042/templates " + Registration("tpl-9001"),
    };
    EXPECT_EQ(Requests("PUT"), (std::vector<std::string>{kPut + R"({"content":{"values":["organization","role"]}})"}));
    EXPECT_EQ(Requests("POST"), posts);
    // Each request the upgrader sent must have been accepted with a status below 300.
    for (const auto& r : services->StandIn().Requests()) EXPECT_LT(r.status, 300) << r.target;
    EXPECT_TRUE(log.WithKey("errormsg").empty());

    // Run again, everything is sent again.
    ASSERT_TRUE(Upgrade().Succeeded());
    EXPECT_EQ(Requests("PUT").size(), 1u);
    EXPECT_EQ(Requests("POST"), posts);
}

TEST_F(WfTemplateConstraintTest, RowsWithoutANewTemplateOrParticipantAreLoggedAndSkipped)
{
    // The 9003 role row has no new template and is skipped. The 9002 row registers role 80007. The
    // organization row for 1005 has no middle-table row and is skipped.
    db.Legacy().Exec("INSERT INTO T_WFTEMPLATEROLE VALUES (2472, 2, 2463, 9003, 1220, 42), "
                     "(2472, 3, 2463, 9002, 1220, 7)");
    db.Legacy().Exec("INSERT INTO T_WFTEMPLATEORGANIZATION VALUES (2471, 3, 2463, 9001, 1210, 1005, 0)");
    Restrict("role;Person;organization;department");
    LogCapture log;
    const CKELStatus status = Upgrade();
    ASSERT_TRUE(status.Succeeded()) << status.GetErrorMessage();
    // Every word is listed; "department" has no link table and posts nothing.
    EXPECT_EQ(Requests("PUT"),
              (std::vector<std::string>{kPut + R"({"content":{"values":["role","person","organization","department"]}})"}));
    // The registrations follow the order of the words: role, then person, then organization.
    // Organizations register under their own internal name, here "department".
    EXPECT_EQ(Requests("POST"),
              (std::vector<std::string>{
                  kOrganizations + "role/object_id/80042/templates " + Registration("tpl-9001"),
                  kOrganizations + "role/object_id/80007/templates " + Registration("tpl-9002"),
                  kOrganizations + "person/object_id/90007/templates " + Registration("tpl-9002"),
                  kOrganizations + "department/object_id/70001/templates " + Registration("tpl-9001", "true"),
                  kOrganizations + "department/object_id/70003/templates " + Registration("tpl-9002", "false"),
              }));
    EXPECT_TRUE(log.Has(kUpgrade, "template midTable is not find.objId is 9003" + KELHrText(kFail)));
    EXPECT_TRUE(log.Has(kUpgrade, "midTable data is not exist,table name is U_Organization,the source_object_id is 1005" +
                                      KELHrText(kFail)));
    // Exactly the two skipped rows are logged as errors, and the step still succeeds.
    EXPECT_EQ(log.WithKey("errormsg").size(), 2u);
}

TEST_F(WfTemplateConstraintTest, AParticipantClassWithoutMiddleTableHasNoRowsAndALaterRunRegistersThem)
{
    // The class copy of an empty 2024 person table made no middle table.
    db.Target().Exec("ALTER TABLE U_person RENAME TO U_person_gone");
    Restrict("person;role");
    LogCapture log;
    const CKELStatus status = Upgrade();
    ASSERT_TRUE(status.Succeeded()) << status.GetErrorMessage();
    const std::string role = kOrganizations + "role/object_id/80042/templates " + Registration("tpl-9001");
    EXPECT_EQ(Requests("PUT").size(), 1u);
    EXPECT_EQ(Requests("POST"), (std::vector<std::string>{role}));
    const auto notes = log.WithKey("infomsg");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].function, kUpgrade);
    EXPECT_EQ(notes[0].text, "Person midTable U_Person is not exist, the Person class is not upgraded! its rows of "
                             "T_WFTEMPLATEPERSON are skipped.");
    EXPECT_TRUE(log.Has(kUpgrade, "midTable data is not exist,table name is U_Person,the source_object_id is 7" +
                                      KELHrText(kFail)));
    EXPECT_EQ(log.WithKey("errormsg").size(), 1u);

    // With the table back, a second run registers the person row too, before the role because
    // "person" is listed first.
    db.Target().Exec("ALTER TABLE U_person_gone RENAME TO U_person");
    ASSERT_TRUE(Upgrade().Succeeded());
    EXPECT_EQ(Requests("POST"),
              (std::vector<std::string>{kOrganizations + "person/object_id/90007/templates " + Registration("tpl-9002"),
                                        role}));
}

TEST_F(WfTemplateConstraintTest, ObjectTypesRegisterUnderTheirNewClassOrEndTheStepWithTheCause)
{
    Restrict("assobjtype");
    const std::string part = kMetaClasses + "part/templates " + Registration("tpl-9001");
    struct Case {
        const char* name;
        // Each pair becomes a T_WFTEMPLATEASSOBJTYPE row. The other columns are fixed by the
        // INSERT below.
        const char* links;  // rows of T_WFTEMPLATEASSOBJTYPE: (template, object type)
        int32_t code;       // 0: success
        std::string message;
        std::vector<std::string> posts;
        std::string logged;  // with its code's ending
    };
    // The 9003 row is skipped as before, but the step still succeeds. An object type without a row
    // fails before any POST, even though its row comes first. With an unmapped class, the POST for
    // 601 has already been sent when the step fails, and the logged text ends with its own code
    // rather than kFail.
    const std::vector<Case> cases = {
        // The first class-mapping row of a class id counts.
        {"a mapped class", "(9001, 601), (9003, 601)", 0, "", {part},
         "template midTable is not find.objId is 9003" + KELHrText(kFail)},
        // Without a class the service is asked for no name and refuses.
        {"class id 0", "(9001, 601), (9002, 602)", KELCode::HttpError, "",
         {part, kMetaClasses + "/templates " + Registration("tpl-9002")}, ""},
        {"no object type row", "(9001, 699), (9001, 601)", kFail, "WfAssObjType is not exist, obj_id is 699", {},
         "WfAssObjType is not exist, obj_id is 699" + KELHrText(kFail)},
        {"a class without mapping", "(9001, 601), (9001, 603)", kFail, "classId midTable is not find.classId is 4040",
         {part}, "classId midTable is not find.classId is 4040<hr=0xA4520002>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied each time, so each case sees only its own links.
        db.Legacy().Exec("DELETE FROM T_WFTEMPLATEASSOBJTYPE");
        db.Legacy().Exec(std::string("INSERT INTO T_WFTEMPLATEASSOBJTYPE SELECT 2474, 1, 2463, t, 2470, o FROM (VALUES ") +
                         c.links + ") AS v(t, o)");
        LogCapture log;
        const CKELStatus status = Upgrade();
        EXPECT_EQ(Requests("POST"), c.posts);
        if (c.code == 0) {
            EXPECT_TRUE(status.Succeeded()) << status.GetErrorMessage();
        } else {
            EXPECT_TRUE(status.Failed());
            EXPECT_EQ(status.GetErrorCode(), c.code);
            if (!c.message.empty()) {
                EXPECT_EQ(status.GetErrorMessage(), c.message);
            }
        }
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.Has(kUpgrade, c.logged)) << c.logged;
        }
        if (c.code == KELCode::HttpError) {
            // The HttpError message names the refused POST target without its body.
            EXPECT_EQ(status.GetErrorMessage(), "CHttpRequest::Post " + kMetaClasses + "/templates" + KELHrText(c.code));
            EXPECT_TRUE(log.HasPrefix(kUpgrade, "throw a CKELException err=CHttpRequest::Post "));
        }
    }
}

TEST_F(WfTemplateConstraintTest, MissingDataEndsTheStepWithAFailedStatusThatSaysWhy)
{
    struct Case {
        const char* name;
        const char* restrict;
        // The SQL is not undone. The second case restores U_CLASS_MAPPING and removes
        // U_WORKFLOW_META_TEMPLATE, so the cases must run in this order.
        const char* targetSql;  // run before
        int32_t code;
        std::string message;
        // The configuration PUT is sent before the middle tables are checked, so the failing cases
        // still record one PUT and no POST. An empty word list sends no PUT at all.
        size_t puts;
    };
    const std::vector<Case> cases = {
        {"no word", "", "", 0, "", 0},
        {"no class mapping", "role", "ALTER TABLE U_CLASS_MAPPING RENAME TO U_CLASS_MAPPING_gone", kFail,
         "CLASS_MAPPING midTable is not exist!" + KELHrText(kFail), 1},
        {"no id-mapping table", "role",
         "ALTER TABLE U_CLASS_MAPPING_gone RENAME TO U_CLASS_MAPPING; "
         "ALTER TABLE U_WORKFLOW_META_TEMPLATE RENAME TO U_WORKFLOW_META_TEMPLATE_gone",
         kFail, "U_WORKFLOW_META_TEMPLATE midTable is not exist!" + KELHrText(kFail), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restrict(c.restrict);
        if (*c.targetSql) db.Target().Exec(c.targetSql);
        LogCapture log;
        const CKELStatus status = Upgrade();
        EXPECT_EQ(Requests("PUT").size(), c.puts);
        EXPECT_TRUE(Requests("POST").empty());
        if (c.code == 0) {
            EXPECT_TRUE(status.Succeeded());
            continue;
        }
        EXPECT_EQ(status.GetErrorCode(), c.code);
        EXPECT_EQ(status.GetErrorMessage(), c.message);
        // Thrown failures are logged with their message followed by " solution=" and the code
        // text.
        EXPECT_TRUE(log.Has(kUpgrade, "throw a CKELException err=" + c.message + " solution=" + KELHrText(c.code)));
    }

    // No parameter row: nothing is asked of the services nor of the target tables.
    db.Legacy().Exec("DELETE FROM T_GLOBALPARAM WHERE param_name = 'WFTEMPLATE_CONSTRAINT'");
    EXPECT_TRUE(Upgrade().Succeeded());
    EXPECT_TRUE(services->StandIn().Requests().empty());

    // A service that cannot be found.
    db.Legacy().Exec("INSERT INTO T_GLOBALPARAM VALUES (1500, 3, 'WFTEMPLATE_CONSTRAINT', 'organization')");
    // Restores the table removed by the last case above, so the following failures come only from
    // the services.
    db.Target().Exec("ALTER TABLE U_WORKFLOW_META_TEMPLATE_gone RENAME TO U_WORKFLOW_META_TEMPLATE");
    // After clearing the discovery interface, discovering the config service fails with
    // ServiceNotFound and no request is sent.
    CGlobalContext::Instance().GetSDInterface()->Clear();
    const CKELStatus unknown = Upgrade();
    EXPECT_EQ(unknown.GetErrorCode(), KELCode::ServiceNotFound);
    EXPECT_EQ(unknown.GetErrorMessage(),
              "KELCONTEXT->GetSDInterface()->Discover(config)" + KELHrText(KELCode::ServiceNotFound));
    EXPECT_TRUE(services->StandIn().Requests().empty());
    // Discovery is restored so the next check reaches the HTTP call.
    services->SyncDiscovery();

    // A refused PUT ends the step before any registration.
    services->StandIn().Stop();
    const CKELStatus refused = Upgrade();
    EXPECT_EQ(refused.GetErrorCode(), KELCode::HttpError);
    EXPECT_EQ(refused.GetErrorMessage(),
              "CHttpRequest::Put " + kPut.substr(0, kPut.size() - 1) + KELHrText(KELCode::HttpError));
}

TEST_F(WfTemplateConstraintTest, TableAndFieldNamesFromTheMetadataMustBeIdentifiers)
{
    // Edited before anything loads the metadata of this workspace.
    const auto meta = Version() / "client/client_config/meta_en-us";
    std::string link = testsupport::ReadFile(meta / "Relationship/WfTemplateRole.xml");
    // The table name now carries a second statement and the field name trailing SQL text. Both
    // must be refused as identifiers.
    CStringHelper::ReplaceStringNoCase(link, "table=\"T_WFTEMPLATEROLE\"", "table=\"T_WFTEMPLATEROLE; DELETE FROM T_WFTEMPLATEROLE\"");
    testsupport::WriteFile(meta / "Relationship/WfTemplateRole.xml", link);
    std::string probe = testsupport::ReadFile(meta / "Class/WfQueryProbe.xml");
    CStringHelper::ReplaceStringNoCase(probe, "field=\"LABEL\"", "field=\"LABEL FROM T_WFTEMPLATE --\"");
    testsupport::WriteFile(meta / "Class/WfQueryProbe.xml", probe);

    LogCapture log;
    const CKELStatus status = Upgrade();
    EXPECT_EQ(status.GetErrorCode(), kFail);
    EXPECT_EQ(status.GetErrorMessage(), "invalid SQL identifier: [T_WFTEMPLATEROLE; DELETE FROM T_WFTEMPLATEROLE]");
    // The refusal comes before the statement runs, so the single role row is still there.
    EXPECT_EQ(db.Legacy().Scalar("SELECT count(*) FROM T_WFTEMPLATEROLE"), "1");

    // The query class refuses the edited field name on its own, outside the upgrader.
    CWfTemplateQueryForSqlServer query(handler, state);
    std::string text;
    EXPECT_EQ(testsupport::CodeOf([&] { query.Query("WfQueryProbe"); }, &text), kFail);
    EXPECT_EQ(text, "invalid SQL identifier: [LABEL FROM T_WFTEMPLATE --]");
}

}  // namespace
