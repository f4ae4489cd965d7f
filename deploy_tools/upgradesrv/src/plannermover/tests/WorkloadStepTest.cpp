// The workload strategy through the step "UpgradeProjectData": the base data
// migrates the 2024 workloads into work reports (their hours as recorded),
// then the hours of those counted in days are the days times 8.
#include "ProjectFixture.h"

#include <filesystem>

namespace {

using testsupport::Rows;

class WorkloadStepTest : public plannermovertest::ProjectFixture {
protected:
    Rows Hours() { return Query("SELECT object_id, name, work_hours FROM t_work_report ORDER BY 1"); }
};

TEST_F(WorkloadStepTest, WorkReportsOfWorkloadsInDaysGetEightHoursADay)
{
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    // 401 and 403 count days; 402 counts in another unit; 90 is the
    // installation's own and has no 2024 workload.
    const Rows hours = {{"90", "own report", "7"}, {"401", "review", "16"}, {"402", "coding", "4"},
                        {"403", "testing", "4"}};
    EXPECT_EQ(Hours(), hours);
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    EXPECT_EQ(Hours(), hours);
}

// Without the workload middle table the strategy writes nothing (the
// statement would be refused).
TEST_F(WorkloadStepTest, WithoutWorkloadsMigratedNothingIsWritten)
{
    std::filesystem::remove(ProjectManagementFile("basedata/class/pmworkload.json"));
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    EXPECT_FALSE(Exists("u_pmworkload"));
    EXPECT_EQ(Hours(), (Rows{{"90", "own report", "7"}}));
}

}  // namespace
