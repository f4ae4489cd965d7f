// The change-order step end to end through the strategy runner, on the change
// fixture's installation: 26 notices (25 classified, one with two form
// instances, one without form) and two requests (tests/fixtures/change).
#include "ChangeFixture.h"

#include "UpgradeChangeOrderStrategy2024.h"

#include "kel/exception.h"
#include "kel/log.h"

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const char* const kInvoke = "CUpgradeChangeOrderStrategy2024::Invoke";
const char* const kApplicant = R"([{"name": "O'Neil", "object_id": 7001, "internal_name": "person"}])";
const char* const kDepartment = R"([{"name": "Design", "object_id": 8001, "internal_name": "department"}])";

class ChangeOrderStepTest : public ecomovertest::ChangeFixture {
protected:
    int32_t Invoke(std::string* text = nullptr) { return InvokeStep("UpgradeChangeOrder", text); }

    std::map<std::string, Rows> Tables() { return Snapshot({"u_ecn", "u_ecr", "t_ecn", "t_ecr"}); }

    // The middle-table columns the handler writes, of some notices.
    Rows Notices(const std::string& ids)
    {
        return Query(
            "SELECT source_object_id, internal_name, object_id, change_applicant, change_applying_department, "
            "cls_id, cls_meta_property_set, cls_properties, template_master_guid, "
            "form_meta_template_internal_name, wftemplate_id, wftemplateins_id, ecn_state FROM u_ecn "
            "WHERE source_object_id IN (" +
            ids + ") ORDER BY 1");
    }
};

TEST_F(ChangeOrderStepTest, ChangeObjectsArriveFittedToTheNewModelAndASecondRunCopiesNothing)
{
    LogCapture log;
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(result, "{}");
    EXPECT_TRUE(log.Has(kInvoke, "UpgradeEcn successful<hr=0x0>"));
    EXPECT_TRUE(log.Has(kInvoke, "UpgradeEcr successful<hr=0x0>"));

    EXPECT_EQ(Notices("1001, 1003, 1004, 1005, 1007, 1021, 1026"),
              (Rows{{"1001", "ecn", "1001", kApplicant, kDepartment, "9001", "ecn_properties",
                     R"({"urgent": true, "approver": "", "change_reason": "Wear 1", "affected_count": 1})", "G-ECN",
                     "ECN form", "301", "402", "pending_review"},
                    // Two classifications carry its form's name: the first by id.
                    {"1003", "ecn", "1003", kApplicant, kDepartment, "9003", "twin_a", R"({"Size": 3})", "G-TWIN",
                     "Twin form", "301", "402", "pending_review"},
                    {"1004", "ecn", "1004", kApplicant, kDepartment, "9001", "ecn_properties",
                     R"({"urgent": false, "approver": "", "change_reason": "Wear 4", "affected_count": 4})", "G-ECN",
                     "ECN form", "301", "402", "pending_verify"},
                    // Of its two form instances the first counts.
                    {"1005", "ecn", "1005", kApplicant, kDepartment, "9001", "ecn_properties",
                     R"({"urgent": true, "approver": "", "change_reason": "Wear 5", "affected_count": 5})", "G-ECN",
                     "ECN form", "301", "402", "pending_review"},
                    // No property-map entry: the form data unchanged.
                    {"1007", "ecn", "1007", kApplicant, kDepartment, "9005", "plain_properties",
                     R"({"Note": "It's fine"})", "G-PLAIN", "Plain form", "301", "402", "pending_review"},
                    // The applicant was not migrated.
                    {"1021", "ecn", "1021", "{}", kDepartment, "9001", "ecn_properties",
                     R"({"urgent": true, "approver": "", "change_reason": "Wear 21", "affected_count": 21})", "G-ECN",
                     "ECN form", "301", "402", "pending_review"},
                    {"1026", "ecn", "1026", "{}", "{}", "0", "", "{}", std::nullopt, std::nullopt, "399", std::nullopt,
                     "status-9"}}));
    // Every page of the classification was written (the first holds one
    // notice twice), and the converted properties reached the new class.
    EXPECT_EQ(Query("SELECT count(*), count(*) FILTER (WHERE cls_id <> 0) FROM u_ecn"), (Rows{{"26", "25"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_ecn n JOIN u_ecn m ON m.object_id = n.object_id "
                    "WHERE n.cls_id = m.cls_id AND n.cls_properties = m.cls_properties::text "
                    "AND n.change_applicant = m.change_applicant::text AND n.lifecycle_state = m.ecn_state"),
              (Rows{{"26"}}));
    EXPECT_EQ(Query("SELECT object_id, internal_name, name, code, creator_object_id, lastmodifier_object_id FROM t_ecn "
                    "WHERE object_id = 1026"),
              (Rows{{"1026", "ecn", "Notice 26", "ECN-026", "7001", "7001"}}));
    EXPECT_EQ(Query("SELECT object_id, change_applicant, cls_id, cls_properties, form_meta_template_internal_name, "
                    "lifecycle_state FROM t_ecr ORDER BY 1"),
              (Rows{{"2001", kApplicant, "9002", R"({"request_reason": "Cost"})", "ECR form", "approved"},
                    {"2002", "{}", "0", "{}", std::nullopt, "new"}}));
    EXPECT_EQ(Query("SELECT wftemplateins_id, ecr_state FROM u_ecr ORDER BY source_object_id"),
              (Rows{{"402", "approved"}, {"402", "new"}}));
    EXPECT_EQ(Logged(log, "CChangeDatabaseHandler2024::InsertEcnMiddleTable", ""),
              (std::vector<std::string>{
                  "form instance left out: its change object has one of a lower obj_id. change:ecn obj_id:1005 form "
                  "instance obj_id:205",
                  "template master left out: its GUID is held by one of a lower obj_id. guid:G-ECN template master "
                  "obj_id:12"}));

    const auto before = Tables();
    log.Clear();
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Tables(), before);
    EXPECT_TRUE(log.Has(kInvoke, "UpgradeEcn successful<hr=0x0>"));
    EXPECT_TRUE(log.Has(kInvoke, "UpgradeEcr successful<hr=0x0>"));
    // The sequences continue above the largest ids.
    EXPECT_EQ(NextValue("seq_id_ecn"), 1027);
    EXPECT_EQ(NextValue("seq_id_ecr"), 2003);
}

// A property-map entry that is no object fails the request run: the notices
// stay committed, nothing of the requests is kept; the next run completes.
TEST_F(ChangeOrderStepTest, ABrokenRequestFormEntryKeepsTheNoticesAndNothingOfTheRequests)
{
    const std::string file = VersionFile("change/propertyMap.json");
    const std::string original = testsupport::ReadFile(file);
    testsupport::WriteFile(file, R"({"ECN form": {}, "ECR form": "Reason"})");
    std::string result;
    EXPECT_EQ(Invoke(&result), KELCode::JsonMemberTypeMismatch);
    EXPECT_EQ(Query("SELECT count(*), count(*) FILTER (WHERE cls_properties = '{}') FROM t_ecn"), (Rows{{"26", "24"}}));
    EXPECT_FALSE(Exists("u_ecr"));
    EXPECT_EQ(Query("SELECT count(*) FROM t_ecr"), (Rows{{"0"}}));

    testsupport::WriteFile(file, original);
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Query("SELECT object_id, cls_properties FROM t_ecr ORDER BY 1"),
              (Rows{{"2001", R"({"request_reason": "Cost"})"}, {"2002", "{}"}}));
}

TEST_F(ChangeOrderStepTest, AMissingMappingFileFailsBeforeAnyWrite)
{
    for (const char* kind : {"ecn", "ecr"}) {
        SCOPED_TRACE(kind);
        const std::string path = VersionFile(std::string("change/class/") + kind + ".json");
        const std::string content = testsupport::ReadFile(path);
        std::filesystem::remove(path);
        const auto before = Tables();
        LogCapture log;
        EXPECT_EQ(Invoke(), EcoMoverCode::ConfigFileNotExist);
        EXPECT_TRUE(log.Has(kInvoke, "CFileHelper::GetFilesOfDir path:" + path + "<hr=0xA4C00048>"));
        EXPECT_EQ(Tables(), before);
        testsupport::WriteFile(path, content);
    }
}

// Without 2024 notices the notice run copies nothing, records the empty
// table, but returns and is logged as done; the requests are copied. Once
// there are notices, a later run copies them.
TEST_F(ChangeOrderStepTest, NoNoticesStillLetsTheRequestsRunAndALaterRunCopiesThem)
{
    db.Legacy().Exec("CREATE TABLE t_ecn_away AS SELECT * FROM t_ecn; DELETE FROM t_ecn");
    LogCapture log;
    ASSERT_EQ(Invoke(), 200);
    EXPECT_TRUE(log.Has(kInvoke, "UpgradeEcn successful<hr=0x0>"));
    EXPECT_FALSE(Exists("u_ecn"));
    EXPECT_EQ(Query("SELECT count(*) FROM t_ecn"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_ecr"), (Rows{{"2"}}));
    const auto info = log.WithKey("infomsg");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].function, "CUpgradeDataMgr2024::LoadPropertiesByConfig");
    EXPECT_EQ(info[0].text, "table T_ECN is empty, skipped. fromClass:ecn");

    db.Legacy().Exec("INSERT INTO t_ecn SELECT * FROM t_ecn_away");
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Query("SELECT count(*) FROM t_ecn"), (Rows{{"26"}}));
    EXPECT_EQ(Notices("1001"),
              (Rows{{"1001", "ecn", "1001", kApplicant, kDepartment, "9001", "ecn_properties",
                     R"({"urgent": true, "approver": "", "change_reason": "Wear 1", "affected_count": 1})", "G-ECN",
                     "ECN form", "301", "402", "pending_review"}}));
}

// No 2024 person (or organisation) was migrated, so its middle table is
// missing: the change objects arrive with their applicants (departments)
// empty, as an unmigrated one leaves them, and a record says so; the other
// column is filled as usual. A second run changes nothing.
TEST_F(ChangeOrderStepTest, WithoutPersonsOrOrganisationsApplicantsOrDepartmentsStayEmpty)
{
    struct Case {
        const char* label;
        const char* missing;  // the middle table dropped
        Rows notices;         // notices without applicant, without department
        Rows requests;        // the same of the requests
        std::vector<std::string> infos;
    };
    const std::string person = "middleTable is not exist, the class name is person, the ";
    const std::string organisation = "middleTable is not exist, the class name is organization, the ";
    const Case cases[] = {
        {"no persons", "U_person", {{"26", "1"}}, {{"2", "0"}},
         {person + "ecn applicants are left empty. midTable:U_person",
          person + "ecr applicants are left empty. midTable:U_person"}},
        {"no organisations", "U_organization", {{"6", "26"}}, {{"1", "2"}},
         {organisation + "ecn applying departments are left empty. midTable:U_organization",
          organisation + "ecr applying departments are left empty. midTable:U_organization"}},
    };
    const char* const counts = "SELECT count(*) FILTER (WHERE change_applicant = '{}'), "
                               "count(*) FILTER (WHERE change_applying_department = '{}') FROM ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // From no change object migrated.
        db.Target().Exec(
            "DROP TABLE IF EXISTS u_ecn; DROP TABLE IF EXISTS u_ecr; DELETE FROM t_ecn; DELETE FROM t_ecr");
        db.Target().Exec(std::string("ALTER TABLE ") + c.missing + " RENAME TO middle_away");
        LogCapture log;
        std::string result;
        ASSERT_EQ(Invoke(&result), 200) << result;
        EXPECT_EQ(Query(std::string(counts) + "t_ecn"), c.notices);
        EXPECT_EQ(Query(std::string(counts) + "t_ecr"), c.requests);
        EXPECT_EQ(Query("SELECT count(*) FROM t_ecn WHERE cls_id <> 0"), (Rows{{"25"}}));
        std::vector<std::string> infos;
        for (const auto& r : log.WithKey("infomsg")) infos.push_back(r.text);
        EXPECT_EQ(infos, c.infos);
        EXPECT_TRUE(log.Has(kInvoke, "UpgradeEcn successful<hr=0x0>"));
        EXPECT_TRUE(log.Has(kInvoke, "UpgradeEcr successful<hr=0x0>"));

        const auto before = Tables();
        ASSERT_EQ(Invoke(), 200);
        EXPECT_EQ(Tables(), before);
        db.Target().Exec(std::string("ALTER TABLE middle_away RENAME TO ") + c.missing);
    }
}

}  // namespace
