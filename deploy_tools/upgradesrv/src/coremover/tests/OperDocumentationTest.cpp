// The operation-document and plan-type strategy end to end, through the
// strategy runner: plan types (one name the new database holds, one with a
// quote), operation-document links through two operation classes with middle
// tables and one without, a revision without a document and an operation not
// migrated, and files of process document iterations with and without a
// local path.
#include "PlanningFixture.h"

#include "kel/exception.h"
#include "kel/log.h"

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const char* const kStep = "UpgradeOperDocumentation";

class OperDocumentationTest : public coremovertest::PlanningFixture {
protected:
    std::map<std::string, Rows> Tables()
    {
        return PlanningFixture::Tables({"t_plan_type", "t_oper_to_process_document", "t_file"});
    }

    void ExpectPlanTypesAndPaths()
    {
        EXPECT_EQ(Query("SELECT object_id = 950 OR object_id >= 960, internal_name, name, code, cycle_days FROM "
                        "t_plan_type ORDER BY name"),
                  (Rows{{"1", "plan_type", "Daily's", "D", "1"},
                        {"1", "plan_type", "Monthly", "M", "30"},
                        {"1", "plan_type", "Weekly", "WK", "7"}}));
        EXPECT_EQ(Query("SELECT object_id, local_path FROM t_file ORDER BY 1"),
                  (Rows{{"1", "a.dwg"}, {"2", "b.dwg"}, {"3", ""}, {"4", "/work/d.dwg"}, {"5", std::nullopt}}));
    }
};

TEST_F(OperDocumentationTest, PlanTypesOperationDocumentsAndPathsAreMigratedAndASecondRunAddsNothing)
{
    std::string result;
    {
        LogCapture log;
        ASSERT_EQ(InvokeStep(kStep, &result), 200) << result;
        EXPECT_EQ(result, "{}");
        const auto planType = Logged(log, "CUpgradeOperDocumentation2024::UpgradePlanType", "plantype sql = ");
        ASSERT_EQ(planType.size(), 1u);
        EXPECT_NE(planType[0].find(" f where not exists (select 1 from t_plan_type b where f.name=b.name)"),
                  std::string::npos)
            << planType[0];
    }
    ExpectPlanTypesAndPaths();
    // The migrated operation to the document owning the linked revision.
    EXPECT_EQ(Query("SELECT internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, "
                    "roleb_internal_name, object_id >= 900 FROM t_oper_to_process_document ORDER BY 2"),
              (Rows{{"oper_to_process_document", "3301", "process_operation", "4001", "process_document", "1"},
                    {"oper_to_process_document", "3302", "process_operation", "4002", "process_document", "1"}}));

    const auto before = Tables();
    ASSERT_EQ(InvokeStep(kStep, &result), 200) << result;
    EXPECT_EQ(Tables(), before);
}

// A filled "t_oper_to_process_document" is done: no operation document is
// added, while the plan types still are.
TEST_F(OperDocumentationTest, AFilledOperationDocumentTableAddsNoOperationDocument)
{
    db.Target().Exec("INSERT INTO t_oper_to_process_document VALUES "
                     "(1, 'oper_to_process_document', 3303, 'process_operation', 4002, 'process_document')");
    ASSERT_EQ(InvokeStep(kStep), 200);
    ExpectPlanTypesAndPaths();
    EXPECT_EQ(Query("SELECT object_id FROM t_oper_to_process_document"), (Rows{{"1"}}));
}

// The operation documents fail after the plan types and paths committed:
// those stay, and the next run adds only the operation documents.
TEST_F(OperDocumentationTest, AFailedOperationDocumentStepKeepsThePlanTypes)
{
    db.Target().Exec("DROP SEQUENCE seq_id_oper_to_process_document");
    EXPECT_EQ(InvokeStep(kStep), KELCode::DatabaseError);
    ExpectPlanTypesAndPaths();
    EXPECT_EQ(Query("SELECT count(*) FROM t_oper_to_process_document"), (Rows{{"0"}}));

    db.Target().Exec("CREATE SEQUENCE seq_id_oper_to_process_document START WITH 900");
    ASSERT_EQ(InvokeStep(kStep), 200);
    ExpectPlanTypesAndPaths();
    EXPECT_EQ(Query("SELECT rolea_object_id, roleb_object_id FROM t_oper_to_process_document ORDER BY 1"),
              (Rows{{"3301", "4001"}, {"3302", "4002"}}));
}

}  // namespace
