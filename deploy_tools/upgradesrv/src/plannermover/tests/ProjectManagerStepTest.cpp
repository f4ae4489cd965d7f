// The project-manager strategy through the step "UpgradeProjectData": the
// 2024 project-person links as the projects' manager properties, the middle
// table that marks the step as done, links whose ends were not migrated, and
// a person that cannot be read back.
#include "ProjectFixture.h"

#include "kel/log.h"

#include <optional>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const char* const kFunction = "CPrjUpgradeProjectManagerStrategy2024::Invoke";

class ProjectManagerStepTest : public plannermovertest::ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // Every update of a project's manager, in the order written.
        db.Target().Exec("CREATE TABLE manager_updates (n serial, object_id bigint, manager varchar(128))");
        db.Target().Exec("CREATE FUNCTION note_manager() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                         "INSERT INTO manager_updates (object_id, manager) VALUES (NEW.object_id, NEW.manager); "
                         "RETURN NEW; END $$");
        db.Target().Exec("CREATE TRIGGER note_manager AFTER UPDATE ON t_project FOR EACH ROW "
                         "EXECUTE FUNCTION note_manager()");
    }

    Rows Managers()
    {
        return Query("SELECT object_id, manager, manager_internal_name, manager_object_id, scheduling_mode, "
                     "aggregation_mode, auto_scheduling_flag, reviewing_flag FROM t_project ORDER BY 1");
    }
    Rows Recorded()
    {
        return Query("SELECT source_object_id, source_class_id, source_rolea_id, source_rolea_class_id, "
                     "source_roleb_id, source_roleb_class_id, internal_name, object_id, rolea_internal_name, "
                     "rolea_object_id, roleb_internal_name, roleb_object_id FROM u_pmprojectpersonlink ORDER BY 1");
    }
    std::vector<std::string> Notes(const LogCapture& log)
    {
        std::vector<std::string> notes;
        for (const auto& r : log.Records())
            if (r.function == kFunction) notes.push_back(r.key + " " + r.text);
        return notes;
    }

    const Rows kNoManagers = {
        {"31", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"32", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"33", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
};

TEST_F(ProjectManagerStepTest, EachProjectHoldsItsManagersInReadOrderAndTheFixedSettings)
{
    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    // Project 31 has two links: both updates, in the order read, the last staying.
    EXPECT_EQ(Query("SELECT object_id, manager FROM manager_updates ORDER BY n"),
              (Rows{{"31", "alice"}, {"31", "bob"}, {"32", "carol"}}));
    EXPECT_EQ(Managers(),
              (Rows{{"31", "bob", "person", "12", "fixed_scheduling", "include_subtask", "0", "0"},
                    {"32", "carol", "person", "5000000000", "fixed_scheduling", "include_subtask", "0", "0"},
                    kNoManagers[2]}));
    EXPECT_EQ(Recorded(),
              (Rows{{"301", "2714", "31", "1712", "1201", "1200", "none", "301", "project", "31", "person", "11"},
                    {"302", "2714", "31", "1712", "1202", "1200", "none", "302", "project", "31", "person", "12"},
                    {"303", "2714", "32", "1712", "1203", "1200", "none", "303", "project", "32", "person",
                     "5000000000"}}));
    // The links whose person or project the earlier steps left out.
    EXPECT_EQ(Notes(log),
              (std::vector<std::string>{
                  "infomsg PMProjectPersonLink obj_id=304 left out: its person class_id=1200 obj_id=1299 is not in "
                  "U_Person",
                  "infomsg PMProjectPersonLink obj_id=305 left out: its project class_id=1712 obj_id=39 is not in "
                  "U_PMProject"}));
}

TEST_F(ProjectManagerStepTest, ASecondRunChangesNothing)
{
    ASSERT_EQ(InvokeProjectData(), 200);
    db.Target().Exec("UPDATE t_project SET manager = 'set later' WHERE object_id = 31");
    const Rows managers = Managers(), recorded = Recorded();
    LogCapture log;
    ASSERT_EQ(InvokeProjectData(), 200);
    EXPECT_EQ(Managers(), managers);
    EXPECT_EQ(Recorded(), recorded);
    EXPECT_TRUE(Notes(log).empty());
}

// A person recorded in U_Person but gone from the new database: the step
// fails before it writes, and the next run starts over.
TEST_F(ProjectManagerStepTest, APersonThatCannotBeReadBackChangesNoProject)
{
    db.Target().Exec("UPDATE plm_person SET object_id = 13 WHERE object_id = 12");
    LogCapture log;
    EXPECT_EQ(InvokeProjectData(), static_cast<int32_t>(0xA4C00056));
    EXPECT_TRUE(log.Has(kFunction, "[person,object_id:12] not exist<hr=0xA4C00056>"));
    EXPECT_EQ(Managers(), kNoManagers);
    EXPECT_TRUE(Exists("u_pmprojectpersonlink"));
    EXPECT_EQ(Count("u_pmprojectpersonlink"), "0");

    db.Target().Exec("UPDATE plm_person SET object_id = 12 WHERE object_id = 13");
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    EXPECT_EQ(Count("u_pmprojectpersonlink"), "3");
    EXPECT_EQ(Query("SELECT manager FROM t_project WHERE object_id = 31"), (Rows{{"bob"}}));
}

}  // namespace
