// The snapshot step through the strategy runner on the business fixture: the
// 2024 classes Baseline and Snapshot, both into the new class "snapshot"
// with their ids kept, by the files baseline.json and snapshot.json.
#include "BusinessFixture.h"

#include "kel/exception.h"
#include "kel/log.h"

#include "UpgradeDataMgr2024.h"

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

class SnapshotDataStrategyTest : public coremovertest::BusinessFixture {
protected:
    int32_t Invoke() { return InvokeStep("UpgradeSnapshotData"); }
    Rows Snapshots() { return Query("SELECT object_id, internal_name, name, description FROM t_snapshot ORDER BY 1"); }
};

TEST_F(SnapshotDataStrategyTest, EveryFileOfTheFolderIsMigratedOnce)
{
    ASSERT_EQ(Invoke(), 200);
    const Rows migrated = {{"1", "snapshot", "S1", "first"},
                           {"2", "snapshot", "S2", std::nullopt},
                           {"11", "snapshot", "B1", "baseline"},
                           {"12", "snapshot", "B2", "baseline"}};
    EXPECT_EQ(Snapshots(), migrated);
    EXPECT_EQ(Query("SELECT source_object_id, source_class_id, object_id FROM u_baseline ORDER BY 1"),
              (Rows{{"11", "1601", "11"}, {"12", "1601", "12"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM u_snapshot"), (Rows{{"2"}}));

    LogCapture log;
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Snapshots(), migrated);
    EXPECT_TRUE(log.WithKey("errormsg").empty() && log.WithKey("infomsg").empty());
}

// The files run in name order: a failing second file keeps the first one's
// class; the next run completes the step.
TEST_F(SnapshotDataStrategyTest, AFailingClassKeepsTheClassesBeforeIt)
{
    const std::filesystem::path file = Version() / "snapshot/snapshot.json";
    const std::string good = testsupport::ReadFile(file);
    testsupport::WriteFile(file, R"({"from_class": "Snapshot", "to_class": "snapshot", "properties": [
        {"from_property": "Colour", "to_property": "name", "conversion_method": "none"}]})");
    EXPECT_EQ(Invoke(), CoreMoverCode::PropertyNotExist);
    EXPECT_EQ(Query("SELECT object_id FROM t_snapshot ORDER BY 1"), (Rows{{"11"}, {"12"}}));

    testsupport::WriteFile(file, good);
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Query("SELECT count(*) FROM t_snapshot"), (Rows{{"4"}}));
}

TEST_F(SnapshotDataStrategyTest, AnEmptyFolderMigratesNothingAndAMissingOneFails)
{
    const std::filesystem::path folder = Version() / "snapshot";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        LogCapture log;
        ASSERT_EQ(Invoke(), 200);
        EXPECT_TRUE(log.WithKey("errormsg").empty() && log.WithKey("infomsg").empty());
    }

    std::filesystem::remove_all(folder);
    LogCapture log;
    EXPECT_EQ(Invoke(), KELCode::FileError);
    EXPECT_TRUE(log.Has("CUpgradeSnapshotDataStrategy2024::Invoke",
                        "CFileHelper::GetFilesOfDir path:" + folder.string() + KELHrText(KELCode::FileError)));
    EXPECT_TRUE(Snapshots().empty());
}

}  // namespace
