// The project base data and the task people through the step
// "UpgradeProjectData" as the panel starts it, on the project fixture: the
// class and link copies, the default classifications of the projects and
// templates that stood in none, and the task people's two middle tables.
#include "ProjectFixture.h"

#include "kel/log.h"

#include <string>
#include <vector>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

constexpr int32_t kDatabaseError = static_cast<int32_t>(0xA4C00200);

class ProjectBaseDataStepTest : public plannermovertest::ProjectFixture {
protected:
    // Every table the step writes, row by row, for comparing two runs.
    Rows Snapshot()
    {
        Rows all;
        for (const char* table :
             {"t_project_classification", "t_project_template_classification", "t_project", "t_project_template",
              "t_project_task", "t_project_template_task", "t_project_classification_to_project",
              "t_project_template_classification_to_project_template", "t_project_classification_to_child",
              "t_project_template_classification_to_child", "t_project_task_to_manager", "t_project_task_to_performer",
              "t_project_template_task_to_performer", "u_pmprojectclassprojectlink", "u_pmtemplateclasstemplatelink",
              "u_pmtaskpersonlink_manager", "u_pmtaskpersonlink_performer", "u_pmtpltaskpersonlink"}) {
            all.push_back({table});
            for (auto& row : Query(std::string("SELECT * FROM ") + table + " ORDER BY 1")) all.push_back(row);
        }
        return all;
    }
    // The default classification of each tree with the root link above it.
    Rows DefaultProjectClassifications()
    {
        return Query("SELECT c.name, l.rolea_object_id FROM t_project_classification c JOIN "
                     "t_project_classification_to_child l ON l.roleb_object_id = c.object_id ORDER BY 1");
    }
    Rows DefaultTemplateClassifications()
    {
        return Query("SELECT c.name, l.rolea_object_id FROM t_project_template_classification c JOIN "
                     "t_project_template_classification_to_child l ON l.roleb_object_id = c.object_id ORDER BY 1");
    }
    // The classification of each template by name.
    Rows TemplateClassifications()
    {
        return Query("SELECT t.name, c.name FROM t_project_template t JOIN "
                     "t_project_template_classification_to_project_template l ON l.roleb_object_id = t.object_id "
                     "LEFT JOIN t_project_template_classification c ON c.object_id = l.rolea_object_id ORDER BY 1");
    }
};

TEST_F(ProjectBaseDataStepTest, CopiesTheBaseDataAndTaskPeopleAndFilesUnclassifiedProjectsUnderADefault)
{
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    EXPECT_EQ(result, "{}");

    // Classes with their kept ids; a default classification above the ids
    // taken by the 2024 rows.
    EXPECT_EQ(Query("SELECT object_id, internal_name, name FROM t_project_classification ORDER BY 1"),
              (Rows{{"11", "project_classification", "Products"},
                    {"12", "project_classification", "Research"},
                    {"13", "project_classification", "历史根项目"}}));
    EXPECT_EQ(Query("SELECT object_id, name FROM t_project_template_classification ORDER BY 1"),
              (Rows{{"21", "Standard"}, {"22", "历史根模板"}}));
    EXPECT_EQ(Query("SELECT object_id, internal_name, name, code FROM t_project ORDER BY 1"),
              (Rows{{"31", "project", "Alpha", "P-31"}, {"32", "project", "Beta", "P-32"},
                    {"33", "project", "Gamma", "P-33"}}));
    EXPECT_EQ(Query("SELECT object_id, name FROM t_project_template ORDER BY 1"),
              (Rows{{"41", "Waterfall"}, {"42", "Agile"}}));
    // The tasks get the owner class; the installation's own task keeps its.
    EXPECT_EQ(Query("SELECT object_id, name, owner_project_internal_name, owner_project_object_id FROM "
                    "t_project_task ORDER BY 1"),
              (Rows{{"7", "Design", "project", "31"}, {"8", "Build", "project", "31"}, {"9", "Test", "project", "32"},
                    {"90", "own task", "project_template", "5"}}));
    // Template tasks draw their ids.
    EXPECT_EQ(Query("SELECT object_id FROM t_project_template_task ORDER BY 1"), (Rows{{"1"}, {"2"}}));

    // Classification links: the ones without a 2024 classification now
    // under the default one, in the link table and its middle table.
    EXPECT_EQ(Query("SELECT object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id "
                    "FROM t_project_classification_to_project ORDER BY 1"),
              (Rows{{"61", "project_classification", "11", "project", "31"},
                    {"62", "project_classification", "12", "project", "32"},
                    {"63", "project_classification", "13", "project", "33"}}));
    EXPECT_EQ(Query("SELECT source_object_id, source_rolea_id, rolea_object_id FROM u_pmprojectclassprojectlink "
                    "ORDER BY 1"),
              (Rows{{"61", "11", "11"}, {"62", "12", "12"}, {"63", "0", "13"}}));
    EXPECT_EQ(TemplateClassifications(), (Rows{{"Agile", "历史根模板"}, {"Waterfall", "Standard"}}));
    EXPECT_EQ(Query("SELECT source_object_id, source_rolea_id, rolea_object_id FROM u_pmtemplateclasstemplatelink "
                    "ORDER BY 1"),
              (Rows{{"71", "21", "21"}, {"72", "0", "22"}}));
    EXPECT_EQ(DefaultProjectClassifications(), (Rows{{"历史根项目", "0"}}));
    EXPECT_EQ(DefaultTemplateClassifications(), (Rows{{"历史根模板", "0"}}));
    EXPECT_EQ(Count("t_project_classification_to_project WHERE rolea_object_id = 0"), "0");
    EXPECT_EQ(Count("t_project_template_classification_to_project_template WHERE rolea_object_id = 0"), "0");

    // One 2024 task-person link, two middle tables and two new links: the
    // managers' ids drawn, the performers' kept; the person who was not
    // migrated gives neither.
    EXPECT_EQ(Query("SELECT rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id FROM "
                    "t_project_task_to_manager ORDER BY 2, 4"),
              (Rows{{"project_task", "7", "person", "11"}, {"project_task", "8", "person", "12"},
                    {"project_task", "9", "person", "11"}}));
    EXPECT_EQ(Query("SELECT m.source_object_id, l.rolea_object_id FROM u_pmtaskpersonlink_manager m JOIN "
                    "t_project_task_to_manager l ON l.object_id = m.object_id ORDER BY 1"),
              (Rows{{"81", "7"}, {"82", "8"}, {"83", "9"}}));
    EXPECT_EQ(Query("SELECT object_id FROM t_project_task_to_manager ORDER BY 1"), (Rows{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(Query("SELECT object_id, rolea_object_id, roleb_object_id FROM t_project_task_to_performer ORDER BY 1"),
              (Rows{{"81", "7", "11"}, {"82", "8", "12"}, {"83", "9", "11"}}));
    EXPECT_EQ(Query("SELECT source_object_id, object_id FROM u_pmtaskpersonlink_performer ORDER BY 1"),
              (Rows{{"81", "81"}, {"82", "82"}, {"83", "83"}}));
    EXPECT_EQ(Query("SELECT l.object_id, t.name, l.roleb_object_id FROM t_project_template_task_to_performer l "
                    "JOIN t_project_template_task t ON t.object_id = l.rolea_object_id ORDER BY 1"),
              (Rows{{"91", "Plan", "12"}, {"92", "Review", "5000000000"}}));
    EXPECT_EQ(Count("u_pmtpltaskpersonlink"), "2");
}

TEST_F(ProjectBaseDataStepTest, ASecondRunAddsNothing)
{
    ASSERT_EQ(InvokeProjectData(), 200);
    const Rows before = Snapshot();
    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(DefaultProjectClassifications(), (Rows{{"历史根项目", "0"}}));
    EXPECT_EQ(DefaultTemplateClassifications(), (Rows{{"历史根模板", "0"}}));
    // The task-person links' middle tables are left as they are; the link
    // whose person was not migrated makes their counts differ.
    std::vector<std::string> notes;
    for (const auto& r : log.WithKey("infomsg"))
        if (r.function == "CPrjUpgradeDataMgr2024::UpgradeLink") notes.push_back(r.text);
    const std::string note = "tableDataCount != middleDataCount. fromLink:PMTaskPersonLink tableDataCount=4 "
                             "middleDataCount=3";
    EXPECT_EQ(notes, (std::vector<std::string>{note, note}));
}

// The two repairs commit apart: a refused template repair keeps the projects'
// and nothing of its own, and the next run completes it.
TEST_F(ProjectBaseDataStepTest, AFailedTemplateRepairKeepsTheProjectRepairAndNothingOfItsOwn)
{
    db.Target().Exec("CREATE FUNCTION refuse_update() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$");
    db.Target().Exec("CREATE TRIGGER refuse BEFORE UPDATE ON t_project_template_classification_to_project_template "
                     "FOR EACH ROW EXECUTE FUNCTION refuse_update()");
    EXPECT_EQ(InvokeProjectData(), kDatabaseError);

    EXPECT_EQ(DefaultProjectClassifications(), (Rows{{"历史根项目", "0"}}));
    EXPECT_EQ(Count("t_project_classification_to_project WHERE rolea_object_id = 0"), "0");
    EXPECT_EQ(Count("t_project_template_classification WHERE name = '历史根模板'"), "0");
    EXPECT_EQ(Count("t_project_template_classification_to_child"), "0");
    EXPECT_EQ(Count("t_project_template_classification_to_project_template WHERE rolea_object_id = 0"), "1");
    EXPECT_EQ(Count("u_pmtemplateclasstemplatelink WHERE rolea_object_id = 0"), "1");

    db.Target().Exec("DROP TRIGGER refuse ON t_project_template_classification_to_project_template");
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    EXPECT_EQ(TemplateClassifications(), (Rows{{"Agile", "历史根模板"}, {"Waterfall", "Standard"}}));
    EXPECT_EQ(DefaultTemplateClassifications(), (Rows{{"历史根模板", "0"}}));
    EXPECT_EQ(Count("u_pmtemplateclasstemplatelink WHERE rolea_object_id = 0"), "0");
    EXPECT_EQ(DefaultProjectClassifications(), (Rows{{"历史根项目", "0"}}));
}

// A task-person middle table is made before the copy's transaction: a failed
// copy leaves it empty, and the next run fills it.
TEST_F(ProjectBaseDataStepTest, AFailedTaskLinkCopyLeavesItsMiddleTableEmptyForTheNextRun)
{
    db.Target().Exec("ALTER TABLE t_project_task_to_performer RENAME TO t_project_task_to_performer_later");
    EXPECT_EQ(InvokeProjectData(), kDatabaseError);
    EXPECT_EQ(Count("u_pmtaskpersonlink_manager"), "3");
    EXPECT_EQ(Count("u_pmtaskpersonlink_performer"), "0");
    // The owner classes come after the link migrations.
    EXPECT_EQ(Count("t_project_task WHERE owner_project_internal_name IS NULL"), "3");

    db.Target().Exec("ALTER TABLE t_project_task_to_performer_later RENAME TO t_project_task_to_performer");
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    EXPECT_EQ(Count("u_pmtaskpersonlink_performer"), "3");
    EXPECT_EQ(Count("t_project_task_to_performer"), "3");
    EXPECT_EQ(Count("t_project_task_to_manager"), "3");
    EXPECT_EQ(Count("t_project_task WHERE owner_project_internal_name IS NULL"), "0");
}

}  // namespace
