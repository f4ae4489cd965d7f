// The step "UpgradeProjectData" on installations that left an area unused:
// its 2024 tables are there and empty, so the class copies made no middle
// table for it. Each strategy that would join such a table passes it over
// with an "infomsg" record naming it, the step completes and moves the other
// rows, a second run changes nothing, and a run after the rows appear moves
// them.
#include "ProjectFixture.h"

#include "kel/log.h"

#include <map>
#include <optional>
#include <vector>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

// The 2024 tables of projects and what hangs on them; templates keep theirs.
const std::vector<std::string> kProjectTables = {
    "t_pmprojectclass",  "t_pmproject",    "t_pmtask",      "t_pmprojectclassprojectlink", "t_pmtaskpersonlink",
    "t_pmchangeform",    "t_pmtaskchangeformlink", "t_pmprojectpersonlink", "t_pmworkload", "t_team",
    "t_teamrole",        "t_teamrolelink", "t_teamrolepersonlink", "t_pmprojectrefmateriallink"};

class EmptyAreaStepTest : public plannermovertest::ProjectFixture {
protected:
    // Sets the rows of the 2024 tables aside until Refill.
    void Empty(const std::vector<std::string>& tables)
    {
        for (const std::string& table : tables)
            db.Legacy().Exec("CREATE TABLE saved_" + table + " AS TABLE " + table + "; DELETE FROM " + table);
        m_emptied.insert(m_emptied.end(), tables.begin(), tables.end());
    }
    void Refill()
    {
        for (const std::string& table : m_emptied)
            db.Legacy().Exec("INSERT INTO " + table + " SELECT * FROM saved_" + table + "; DROP TABLE saved_" + table);
        m_emptied.clear();
    }

    // What the project strategies wrote, in one row: projects, templates,
    // change-form middle rows and items, projects with a manager, team actors
    // and actor sets, permission items assigned, reference-material links of
    // projects and templates, task categories, delivery location templates,
    // the hours of work report 401, task managers, template task performers.
    Rows Moved()
    {
        return Query("SELECT (SELECT count(*) FROM t_project), (SELECT count(*) FROM t_project_template), "
                     "(SELECT count(*) FROM u_pmchangeform), (SELECT count(*) FROM t_task_change_request_item), "
                     "(SELECT count(*) FROM t_project WHERE manager IS NOT NULL), "
                     "(SELECT count(*) FROM t_team_to_actor), (SELECT count(*) FROM t_team_actor_set), "
                     "(SELECT count(*) FROM t_role_permission_assignment), "
                     "(SELECT count(*) FROM t_project_to_referable_object), "
                     "(SELECT count(*) FROM t_project_template_to_referable_object), "
                     "(SELECT count(*) FROM t_task_category), (SELECT count(*) FROM t_delivery_location_template), "
                     "(SELECT work_hours FROM t_work_report WHERE object_id = 401), "
                     "(SELECT count(*) FROM t_project_task_to_manager), "
                     "(SELECT count(*) FROM t_project_template_task_to_performer)");
    }

    // The "infomsg" records of the project strategies, function and text.
    static std::vector<std::string> Notes(const LogCapture& log)
    {
        std::vector<std::string> notes;
        for (const auto& r : log.WithKey("infomsg"))
            if (r.function.rfind("CPrjUpgrade", 0) == 0 && r.function.rfind("CPrjUpgradeDataMgr2024", 0) != 0)
                notes.push_back(r.function + ": " + r.text);
        return notes;
    }

    // Each table of the new database with its row count and a digest of its rows.
    std::map<std::string, std::string> Contents() { return db.Target().TableDigests(); }

    // Everything of the fixture moved (the other tests of the step have each
    // part in detail).
    const Rows kAllMoved = {{"3", "2", "3", "3", "2", "3", "3", "6", "5", "1", "6", "2", "16", "3", "2"}};

    static constexpr const char* kChangeForm = "CPrjUpgradeChangeFormStrategy2024::Invoke";
    static constexpr const char* kManager = "CPrjUpgradeProjectManagerStrategy2024::Invoke";
    static constexpr const char* kTeam = "CPrjUpgradeTeamStrategy2024::Invoke";
    static constexpr const char* kPermission = "CPrjUpgradeTeamStrategy2024::AssignPermission";
    static constexpr const char* kWorkload = "CPrjUpgradeWorkloadStrategy2024::Invoke";

private:
    std::vector<std::string> m_emptied;
};

// No 2024 projects (and so no tasks, change forms, project managers, teams or
// workloads): the templates and what hangs on them are moved, the project
// strategies pass their middle tables over.
TEST_F(EmptyAreaStepTest, WithoutProjectsTheTemplatesAreMovedAndTheProjectsLaterOnes)
{
    Empty(kProjectTables);
    const std::vector<std::string> notes = {
        std::string(kChangeForm) + ": midTable U_PMTASK is not exist, the change forms are skipped. fromClass:PMTask",
        std::string(kManager) + ": Source table [T_PMPROJECTPERSONLINK] is empty!",
        std::string(kWorkload) + ": midTable U_pmworkload is not exist, the work hours are skipped. fromClass:PMWorkload",
        std::string(kTeam) + ": midTable u_teamrolelink is not exist, the team members are skipped. "
                             "fromLink:TeamRoleLink",
        std::string(kPermission) + ": midTable u_teamrole is not exist, the default permissions of the team roles "
                                   "are skipped. fromClass:TeamRole",
        "CPrjUpgradeReferenceMaterialStrategy2024::Invoke: midTable u_pmproject is not exist, the reference material "
        "of its owners is skipped. fromClass:PMProject",
        "CPrjUpgradeWorkflowSettingStrategy2024::Invoke: midTable u_pmproject is not exist, the default task "
        "category of projects is skipped. fromClass:PMProject"};
    // Templates, their reference material, delivery location template and
    // task category; the installation's own categories and location.
    const Rows templatesOnly = {
        {"0", "2", "0", "0", "0", "0", "0", "0", "0", "1", "4", "2", std::nullopt, "0", "2"}};
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        LogCapture log;
        std::string result;
        ASSERT_EQ(InvokeProjectData(&result), 200) << result;
        EXPECT_EQ(Notes(log), notes);
        EXPECT_TRUE(log.WithKey("errormsg").empty());
        EXPECT_EQ(Moved(), templatesOnly);
    }

    Refill();
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    EXPECT_EQ(Moved(), kAllMoved);
}

// No 2024 persons: the person step made no "U_Person". Everything is moved
// but the people of tasks, projects and teams; the owner roles still get
// their permissions.
TEST_F(EmptyAreaStepTest, WithoutPersonsEverythingButThePeopleIsMovedAndThePeopleLater)
{
    db.Target().Exec("ALTER TABLE u_person RENAME TO persons_later");
    const std::vector<std::string> notes = {
        std::string(kManager) + ": midTable U_Person is not exist, the project managers are skipped. "
                                "fromClass:Person link:PMProjectPersonLink",
        std::string(kTeam) + ": midTable u_person is not exist, the team members are skipped. fromClass:Person"};
    const Rows withoutPeople = {{"3", "2", "3", "3", "0", "0", "0", "6", "5", "1", "6", "2", "16", "0", "0"}};
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        LogCapture log;
        std::string result;
        ASSERT_EQ(InvokeProjectData(&result), 200) << result;
        EXPECT_EQ(Notes(log), notes);
        EXPECT_EQ(Moved(), withoutPeople);
    }

    db.Target().Exec("ALTER TABLE persons_later RENAME TO u_person");
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    EXPECT_EQ(Moved(), kAllMoved);
    EXPECT_EQ(Query("SELECT manager FROM t_project ORDER BY object_id"),
              (Rows{{"bob"}, {"carol"}, {std::nullopt}}));
}

// Every 2024 table empty, and none of the middle tables that class copies
// make (persons, documents): the step writes nothing, twice.
TEST_F(EmptyAreaStepTest, OnAnAllEmptyInstallationNothingIsWrittenTwice)
{
    Empty(kProjectTables);
    Empty({"t_pmtemplateclass", "t_pmtemplate", "t_pmtpltask", "t_pmtemplateclasstemplatelink",
           "t_pmtpltaskpersonlink", "t_pmtemplaterefmateriallink", "t_pmrefmaterialdocumentlink"});
    db.Target().Exec("DROP TABLE u_person; DROP TABLE u_document; DROP TABLE u_drawing; DROP TABLE u_3ddocument");
    const auto before = Contents();

    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    EXPECT_EQ(Notes(log),
              (std::vector<std::string>{
                  std::string(kChangeForm) +
                      ": midTable U_PMTASK is not exist, the change forms are skipped. fromClass:PMTask",
                  std::string(kManager) + ": Source table [T_PMPROJECTPERSONLINK] is empty!",
                  std::string(kWorkload) +
                      ": midTable U_pmworkload is not exist, the work hours are skipped. fromClass:PMWorkload",
                  std::string(kTeam) + ": midTable u_teamrolelink is not exist, the team members are skipped. "
                                       "fromLink:TeamRoleLink",
                  std::string(kTeam) + ": midTable u_person is not exist, the team members are skipped. "
                                       "fromClass:Person",
                  std::string(kPermission) + ": midTable u_teamrole is not exist, the default permissions of the "
                                             "team roles are skipped. fromClass:TeamRole"}));
    auto after = Contents();
    // The project managers' middle table is made at the start of their run.
    EXPECT_EQ(after["u_pmprojectpersonlink"], "0 ");
    after.erase("u_pmprojectpersonlink");
    EXPECT_EQ(after, before);

    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    after = Contents();
    after.erase("u_pmprojectpersonlink");
    EXPECT_EQ(after, before);
}

}  // namespace
