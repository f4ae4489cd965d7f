// The change-form strategy through the step "UpgradeProjectData", after the
// base data and the task people: requests, items and their links for each
// 2024 change form and migrated task, the rewritten contents, the filled
// middle table that marks the step as done, and a failure that keeps nothing.
#include "ProjectFixture.h"

#include "kel/log.h"

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

constexpr int32_t kDatabaseError = static_cast<int32_t>(0xA4C00200);

class ChangeFormStepTest : public plannermovertest::ProjectFixture {
protected:
    // Each request with the 2024 form and task it comes from.
    Rows Requests()
    {
        return Query("SELECT m.source_object_id, m.source_task_object_id, r.internal_name, r.name, r.change_reason, "
                     "r.owner_project_internal_name, r.owner_project_object_id FROM u_pmchangeform m JOIN "
                     "t_task_change_request r ON r.object_id = m.object_id ORDER BY 1, 2");
    }
    // Each item with its task, its owner request (true when it is the
    // request of its own middle row) and its link from that request.
    Rows Items()
    {
        return Query("SELECT m.source_task_object_id, i.internal_name, i.task_internal_name, i.task_object_id, "
                     "i.owner_task_change_request_internal_name, i.owner_task_change_request_object_id = m.object_id, "
                     "l.internal_name FROM u_pmchangeform m JOIN t_task_change_request_item i ON i.object_id = "
                     "m.item_object_id JOIN t_task_change_request_to_item l ON l.rolea_internal_name = m.internal_name "
                     "AND l.rolea_object_id = m.object_id AND l.roleb_internal_name = i.internal_name AND "
                     "l.roleb_object_id = i.object_id ORDER BY 1");
    }
    Rows Contents()
    {
        return Query("SELECT m.source_task_object_id, i.source_change_content, i.change_content FROM u_pmchangeform m "
                     "JOIN t_task_change_request_item i ON i.object_id = m.item_object_id ORDER BY 1");
    }
    std::string Counts()
    {
        return Count("u_pmchangeform") + Count("t_task_change_request") + Count("t_task_change_request_item") +
               Count("t_task_change_request_to_item");
    }

    static std::string Source(int taskId, int projectId, const std::string& before)
    {
        const std::string id = std::to_string(taskId);
        return "{" + before + "\"object_id\":" + id +
               ",\"internal_name\":\"project_task\",\"owner_project_object_id\":" + std::to_string(projectId) +
               ",\"owner_project_internal_name\":\"project\",\"task_code\":\"PT_00000" + id + "\"}";
    }
};

TEST_F(ChangeFormStepTest, EachFormAndMigratedTaskBecomesARequestWithItsItemAndTheirLink)
{
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;

    // Form 101 names two tasks; 102 none, 103 one that was never migrated.
    EXPECT_EQ(Query("SELECT source_object_id, source_class_id, internal_name, item_internal_name, "
                    "source_task_class_id, source_task_object_id, task_internal_name, task_object_id, "
                    "source_project_object_id, project_internal_name, project_object_id FROM u_pmchangeform "
                    "ORDER BY 1, 6"),
              (Rows{{"101", "1716", "task_change_request", "task_change_request_item", "1714", "7", "project_task",
                     "7", "31", "project", "31"},
                    {"101", "1716", "task_change_request", "task_change_request_item", "1714", "8", "project_task",
                     "8", "31", "project", "31"},
                    {"104", "1716", "task_change_request", "task_change_request_item", "1714", "9", "project_task",
                     "9", "32", "project", "32"}}));
    EXPECT_EQ(Requests(),
              (Rows{{"101", "7", "task_change_request", "Move the design end", "late supplier", "project", "31"},
                    {"101", "8", "task_change_request", "Move the design end", "late supplier", "project", "31"},
                    {"104", "9", "task_change_request", "More test days", "scope", "project", "32"}}));
    EXPECT_EQ(Items(), (Rows{{"7", "task_change_request_item", "project_task", "7", "task_change_request", "1",
                              "task_change_request_to_item"},
                             {"8", "task_change_request_item", "project_task", "8", "task_change_request", "1",
                              "task_change_request_to_item"},
                             {"9", "task_change_request_item", "project_task", "9", "task_change_request", "1",
                              "task_change_request_to_item"}}));
    EXPECT_EQ(Query("SELECT count(DISTINCT object_id) FROM t_task_change_request_to_item"), (Rows{{"3"}}));

    // A source holding only the end gets its current key beside it; a change
    // content stored as NULL is the converted source; a changed duration
    // replaces the source's under both keys.
    const std::string end = "\"planendtime\":\"2024-05-01\",\"planned_end_datetime\":\"2024-05-01\",";
    const std::string changed = Source(9, 32, "\"planworkdays\":5,\"note\":\"keep\",\"planned_work_days\":5,");
    EXPECT_EQ(Contents(), (Rows{{"7", Source(7, 31, end), Source(7, 31, end)},
                                {"8", Source(8, 31, end), Source(8, 31, end)},
                                {"9", Source(9, 32, "\"planworkdays\":3,\"note\":\"keep\",\"planned_work_days\":3,"),
                                 changed}}));
}

TEST_F(ChangeFormStepTest, ASecondRunLogsTheFilledMiddleTableAndChangesNothing)
{
    ASSERT_EQ(InvokeProjectData(), 200);
    const Rows requests = Requests(), items = Items(), contents = Contents();
    LogCapture log;
    ASSERT_EQ(InvokeProjectData(), 200);
    EXPECT_TRUE(log.Has("CPrjUpgradeChangeFormStrategy2024::Invoke",
                        "middle table [u_pmchangeform] is not empty!<hr=0xA4C00000>"));
    EXPECT_EQ(Requests(), requests);
    EXPECT_EQ(Items(), items);
    EXPECT_EQ(Contents(), contents);
    EXPECT_EQ(Counts(), "3333");
}

// Everything of the forms is one transaction: an id that cannot be drawn
// keeps nothing, and the next run does it all.
TEST_F(ChangeFormStepTest, AnItemIdThatCannotBeDrawnKeepsNothingOfTheForms)
{
    db.Target().Exec("ALTER SEQUENCE seq_id_task_change_request_item RENAME TO seq_later");
    EXPECT_EQ(InvokeProjectData(), kDatabaseError);
    EXPECT_EQ(Counts(), "0000");

    db.Target().Exec("ALTER SEQUENCE seq_later RENAME TO seq_id_task_change_request_item");
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    EXPECT_EQ(Counts(), "3333");
}

}  // namespace
