// The process-task strategy end to end, as the panel runs it through the
// strategy runner, on the process-data fixture after its three strategies
// (which fill the work tables of the process parts) and the persons: task
// types whose conditions cover the operator table, both logic words and an
// empty one, mapped, unmapped and unknown display names, text that is no
// JSON, a quoted name, a repeated name and a name the new database holds;
// tasks of a type, of the repeated type, of none and of an unknown one.
#include "PlanningFixture.h"

#include "kel/exception.h"
#include "kel/log.h"

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const char* const kInvoke = "CUpgradeProcessTask2024::Invoke";

class ProcessTaskStrategyTest : public coremovertest::PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        std::string result;
        ASSERT_EQ(InvokeStep("UpgradeProcessData", &result), 200) << result;
    }

    std::map<std::string, Rows> Tables()
    {
        return PlanningFixture::Tables({"t_process_task_type", "t_process_task_type_to_child", "t_project_task",
                                        "u_process_task", "u_task_update_name", "t_project_task_to_inputable_object",
                                        "t_project_task_to_performer", "u_upgrade_info"});
    }

    void ExpectTypes()
    {
        // Of the two "Turning" the first; "Assembly" stands already. The
        // condition of 1 in the new form: "Code" and "Source" are mapped by
        // the part mapping, "Source type" is a PBOMPart property it does not
        // map, "Weight" and "code" show no property; "约等于" is no operator
        // of the table.
        const std::string turning =
            R"({"condition":[)"
            R"({"internal_name":"part","property":"number","operator":"gt","value":"P-100","logic_operator":"and"},)"
            R"({"internal_name":"part","property":"part_source_type","operator":"lt","value":"make","logic_operator":"or"},)"
            R"({"internal_name":"part","property":"sourcetype","operator":"gte","value":"buy","logic_operator":"or"},)"
            R"({"internal_name":"part","property":"lifecycle_state","operator":"lte","value":"s","logic_operator":"and"},)"
            R"({"internal_name":"part","property":"Weight","operator":"eq","value":"5","logic_operator":"and"},)"
            R"({"internal_name":"part","property":"code","operator":"neq","value":"x","logic_operator":"or"},)"
            R"({"internal_name":"part","property":"name","operator":"in","value":"bolt","logic_operator":"and"},)"
            R"({"internal_name":"part","property":"quantity","operator":"lin","value":"1","logic_operator":"and"},)"
            R"({"internal_name":"part","property":"number","operator":"rin","value":"00","logic_operator":"and"},)"
            R"({"internal_name":"part","property":"number","operator":"eq","value":"P","logic_operator":"and"}]})";
        EXPECT_EQ(Query("SELECT object_id, internal_name, name, filter_condition_setting FROM t_process_task_type "
                        "ORDER BY 1"),
                  (Rows{{"50", "process_task_type", "Assembly", "{}"},
                        {"51", "process_task_type", "Painting", "{}"},
                        {"100", "process_task_type", "Turning", turning},
                        {"101", "process_task_type", "Milling", "{}"},
                        {"102", "process_task_type", "Welder's check", "{}"},
                        {"103", "process_task_type", "Inspection", "{}"},
                        {"104", "process_task_type", "Grinding", "{}"}}));
        // Every type under the root once.
        EXPECT_EQ(Query("SELECT roleb_object_id, internal_name, rolea_object_id, rolea_internal_name, "
                        "roleb_internal_name, object_id = 60 OR object_id >= 200 FROM t_process_task_type_to_child "
                        "ORDER BY 1"),
                  (Rows{{"50", "process_task_type_to_child", "0", "process_task_type", "process_task_type", "1"},
                        {"51", "process_task_type_to_child", "0", "process_task_type", "process_task_type", "1"},
                        {"100", "process_task_type_to_child", "0", "process_task_type", "process_task_type", "1"},
                        {"101", "process_task_type_to_child", "0", "process_task_type", "process_task_type", "1"},
                        {"102", "process_task_type_to_child", "0", "process_task_type", "process_task_type", "1"},
                        {"103", "process_task_type_to_child", "0", "process_task_type", "process_task_type", "1"},
                        {"104", "process_task_type_to_child", "0", "process_task_type", "process_task_type", "1"}}));
    }

    // What the step leaves, however many runs it took.
    void ExpectMigrated()
    {
        ExpectTypes();
        // Renamed by type: 102's type is the second "Turning", 104 has none,
        // 105 an unknown one.
        EXPECT_EQ(Query("SELECT object_id, name, task_creation_source FROM t_project_task ORDER BY 1"),
                  (Rows{{"90", "kick-off", "manual"},
                        {"101", "Turning", "process"},
                        {"102", "second turning", "process"},
                        {"103", "Welder's check", "process"},
                        {"104", "deburr", "process"},
                        {"105", "unknown kind", "process"}}));
        // Inputs mapped onto parts 1 and 3, and new parts (by their process
        // part); 9009 became no part.
        EXPECT_EQ(Query("SELECT l.internal_name, l.rolea_object_id, l.rolea_internal_name, l.roleb_internal_name, "
                        "coalesce(i.original_object_id, l.roleb_object_id) FROM t_project_task_to_inputable_object l "
                        "LEFT JOIN u_need_insert_part i ON i.new_object_id = l.roleb_object_id ORDER BY 2, 5"),
                  (Rows{{"project_task_to_inputable_object", "101", "project_task", "part", "1"},
                        {"project_task_to_inputable_object", "101", "project_task", "part", "9002"},
                        {"project_task_to_inputable_object", "103", "project_task", "part", "3"},
                        {"project_task_to_inputable_object", "105", "project_task", "part", "9008"}}));
        EXPECT_EQ(Query("SELECT count(DISTINCT object_id), min(object_id) >= 300 FROM "
                        "t_project_task_to_inputable_object"),
                  (Rows{{"4", "1"}}));
        // Performers that are migrated persons.
        EXPECT_EQ(Query("SELECT internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, "
                        "roleb_internal_name, object_id >= 400 FROM t_project_task_to_performer ORDER BY 2"),
                  (Rows{{"project_task_to_performer", "101", "project_task", "7501", "person", "1"},
                        {"project_task_to_performer", "102", "project_task", "7502", "person", "1"},
                        {"project_task_to_performer", "104", "project_task", "7501", "person", "1"}}));
        EXPECT_EQ(Query("SELECT name FROM u_upgrade_info"), (Rows{{"process_task_names_and_links"}}));
    }
};

TEST_F(ProcessTaskStrategyTest, TypesTasksAndLinksAreMigratedAndASecondRunAddsNothing)
{
    std::string result;
    {
        LogCapture log;
        ASSERT_EQ(InvokeStep("UpgradeProcessTask", &result), 200) << result;
        EXPECT_EQ(result, "{}");
        EXPECT_EQ(Logged(log, kInvoke, "insert project_task_to_inputable_object sql = ").size(), 2u);
        EXPECT_EQ(Logged(log, kInvoke, "insert project_task_to_performer sql = ").size(), 1u);
        EXPECT_TRUE(Logged(log, kInvoke, "table is not exist").empty());
    }
    ExpectMigrated();
    EXPECT_EQ(Query("SELECT object_id, name FROM u_task_update_name ORDER BY 1"),
              (Rows{{"101", "Turning"},
                    {"102", "second turning"},
                    {"103", "Welder's check"},
                    {"104", "deburr"},
                    {"105", "unknown kind"}}));

    const auto before = Tables();
    LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradeProcessTask", &result), 200) << result;
    EXPECT_EQ(Tables(), before);
    EXPECT_TRUE(log.WithKey("errormsg").empty());
}

// A missing work table or u_person is logged, and the links of the others
// are still made.
TEST_F(ProcessTaskStrategyTest, AMissingWorkTableOrPersonTableIsLoggedAndItsLinksLeftOut)
{
    db.Target().Exec("DROP TABLE u_need_insert_part; DROP TABLE u_person");
    LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradeProcessTask"), 200);
    EXPECT_EQ(Logged(log, kInvoke, "table is not exist name = "),
              (std::vector<std::string>{"table is not exist name = u_need_insert_part",
                                        "table is not exist name = u_person"}));
    EXPECT_EQ(Logged(log, kInvoke, "insert project_task_to_inputable_object sql = ").size(), 1u);
    EXPECT_EQ(Query("SELECT rolea_object_id, roleb_object_id FROM t_project_task_to_inputable_object ORDER BY 1"),
              (Rows{{"101", "1"}, {"103", "3"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_project_task_to_performer"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT name FROM t_project_task WHERE object_id = 101"), (Rows{{"Turning"}}));
}

// The renaming and the links fail after the copy of the tasks committed:
// nothing of them stays, and the next run, which finds the tasks copied,
// still makes them.
TEST_F(ProcessTaskStrategyTest, AFailureAfterTheCopyLeavesTheRenamingAndLinksToTheNextRun)
{
    db.Target().Exec("DROP SEQUENCE seq_id_project_task_to_performer");
    EXPECT_EQ(InvokeStep("UpgradeProcessTask"), KELCode::DatabaseError);
    ExpectTypes();
    EXPECT_EQ(Query("SELECT object_id, name FROM t_project_task WHERE task_creation_source = 'process' ORDER BY 1"),
              (Rows{{"101", "rough turning"},
                    {"102", "second turning"},
                    {"103", "weld seam"},
                    {"104", "deburr"},
                    {"105", "unknown kind"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM u_task_update_name"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_project_task_to_inputable_object"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM u_upgrade_info"), (Rows{{"0"}}));

    db.Target().Exec("CREATE SEQUENCE seq_id_project_task_to_performer START WITH 400");
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeProcessTask", &result), 200) << result;
    ExpectMigrated();
    EXPECT_EQ(Query("SELECT count(*) FROM u_task_update_name"), (Rows{{"5"}}));
}

// Without 2024 task types nothing is done, whatever tasks the 2024 database
// holds.
TEST_F(ProcessTaskStrategyTest, WithoutTaskTypesNothingIsWritten)
{
    db.Legacy().Exec("DELETE FROM t_process_task_type");
    const auto before = Tables();
    ASSERT_EQ(InvokeStep("UpgradeProcessTask"), 200);
    EXPECT_EQ(Tables(), before);
    EXPECT_FALSE(Exists("u_process_task"));
    EXPECT_FALSE(Exists("u_task_update_name"));
}

// A task from 'process' in the new database: the tasks are not copied, only
// the types are migrated.
TEST_F(ProcessTaskStrategyTest, ATaskFromProcessInTheNewDatabaseLeavesOnlyTheTypes)
{
    db.Target().Exec("INSERT INTO t_project_task VALUES (91, 'project_task', NULL, 'planned', 'process')");
    ASSERT_EQ(InvokeStep("UpgradeProcessTask"), 200);
    ExpectTypes();
    EXPECT_EQ(Query("SELECT object_id FROM t_project_task ORDER BY 1"), (Rows{{"90"}, {"91"}}));
    EXPECT_FALSE(Exists("u_process_task"));
    EXPECT_EQ(Query("SELECT count(*) FROM u_upgrade_info"), (Rows{{"0"}}));
}

}  // namespace
