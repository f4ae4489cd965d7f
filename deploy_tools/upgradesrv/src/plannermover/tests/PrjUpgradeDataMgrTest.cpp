// The project migrator's own operations on the project fixture.
#include "ProjectFixture.h"

#include "PrjUpgradeDataMgr2024.h"

#include "testsupport/StatementGolden.h"

#include "kel/context.h"
#include "kel/json.h"

namespace {

using PropertyList = CUpgradeDataMgr2024::PropertyList;

class PrjUpgradeDataMgrTest : public plannermovertest::ProjectFixture {
protected:
    // The members the completion writes, of each item.
    static std::vector<std::vector<std::string>> Completed(const PropertyList& properties)
    {
        // Picks from each item the four members that the completion fills, so the check ignores
        // whatever else the item holds.
        std::vector<std::vector<std::string>> out;
        for (const auto& item : properties)
            out.push_back({item->GetStringValue("from_property"), item->GetStringValue("from_field"),
                           item->GetStringValue("to_field"), item->GetStringValue("to_property_type")});
        return out;
    }
};

TEST_F(PrjUpgradeDataMgrTest, LoadClassPropertiesGivesTheCompletedListAndWritesNothing)
{
    CHandlerContext handler;
    CMigrationState state;
    InitializeContexts(handler, state);
    CPrjUpgradeDataMgr2024 mgr(handler, state);

    // The leftover item does not appear in the expected result below, so a loaded list replaces
    // the caller's contents rather than appending to them.
    PropertyList properties{coremovertest::Json(R"({"left": "over"})")};
    mgr.LoadClassProperties(ProjectManagementFile("basedata/class/pmtask.json"), properties);
    EXPECT_EQ(Completed(properties),
              (std::vector<std::vector<std::string>>{{"Name", "NAME", "name", "string"},
                                                     {"OwnerProjectId", "OWNERPROJECTID", "owner_project_object_id",
                                                      "int64"}}));
    // Loading only reads: no middle table u_pmtask is made, and the new task table keeps its one
    // row.
    EXPECT_FALSE(Exists("u_pmtask"));
    EXPECT_EQ(Count("t_project_task"), "1");

    // An empty 2024 table leaves the caller's list as it was.
    db.Legacy().Exec("DELETE FROM t_pmtask");
    PropertyList untouched{coremovertest::Json(R"({"left": "over"})")};
    mgr.LoadClassProperties(ProjectManagementFile("basedata/class/pmtask.json"), untouched);
    // With no 2024 rows, the list keeps its single leftover item, unchanged down to its JSON.
    ASSERT_EQ(untouched.size(), 1u);
    EXPECT_EQ(untouched[0]->ToJson(), R"({"left":"over"})");
}

}  // namespace
