// The journey of a strategy step from InvokeUpgradeStrategy down: the runner
// builds the handler context and the migration state from the upgrade context,
// restores the acting user from the target database, loads the plug-in package
// named by the version's strategy configuration and runs its strategies on the
// real 2024 and target databases.
#include "runnerlib/Runner.h"

#include "carrierlib/Carrier.h"
#include "kel/context.h"
#include "testsupport/Env.h"
#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testsupport::PgDatabase;
using testsupport::TempDir;

namespace {

struct Outcome {
    CallStatus status{};
    std::string text;
    bool hadBuffer = false;
};

Outcome Invoke(const std::string& context, const std::string& step)
{
    char* buffer = reinterpret_cast<char*>(0x1);  // the runner must reset it
    uint64_t length = 99;
    Outcome out;
    // No closing zero bytes: the lengths bound both texts.
    std::string paddedStep = step + "#garbage";
    out.status = InvokeUpgradeStrategy(context.data(), static_cast<int64_t>(context.size()), paddedStep.data(),
                                       static_cast<int64_t>(step.size()), &buffer, &length);
    if (buffer != nullptr) {
        out.hadBuffer = true;
        out.text.assign(buffer, length);
        FreeString(buffer);
    } else {
        EXPECT_EQ(length, 0u);
    }
    return out;
}

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::CopyTree(std::filesystem::path(UPGRADE_FIXTURES_DIR) / "strategy_workspace", ws.Path());
        testsupport::WriteTestKeys(ws.Path());

        testsupport::CreateFixturePackageTables(db);
        db.Legacy().Exec("INSERT INTO legacy_item VALUES (1, 'bolt'), (2, 'nut'), (3, 'washer')");
        testsupport::CreatePersonClass(db.Target());
        db.Target().Exec("INSERT INTO plm_person VALUES (9007199254740991, 'person', now(), 'stored-upgrade', 'system', 3, false)");

        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);

        log.Clear();  // what the steps write, not the set-up
    }

    // The upgrade context as the control panel writes it.
    std::string Context(int state = 0) const { return testsupport::UpgradeContext(db, "9.0.1", "en-us", state); }

    testsupport::Rows Rows() { return db.Target().Query("SELECT tag, legacy_count, user_name, lang, param_state FROM fixture_rows ORDER BY id"); }

    std::vector<std::string> TickClasses()
    {
        std::vector<std::string> out;
        for (const auto& r : log.WithKey("tickmsg")) out.push_back(r.text.substr(0, r.text.find(" execute time")));
        return out;
    }

    TempDir ws{"runner"};
    PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
    testsupport::LogCapture log;
};

}  // namespace

TEST_F(RunnerTest, AStepRunsItsStrategiesInConfigurationOrderAndAnswersTheResult)
{
    Outcome out = Invoke(Context(), "UpgradeData");
    ASSERT_EQ(out.status.code, 200) << out.text;
    ASSERT_TRUE(out.hadBuffer);

    // Both rows are in the target database, each counting the 2024 rows read
    // through the migration state's connection; the service user keeps the
    // context's name (its stored person type is not "user").
    testsupport::Rows rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[0][0], "first");
    EXPECT_EQ(*rows[1][0], "second");
    EXPECT_EQ(*rows[0][1], "3");
    EXPECT_EQ(*rows[0][2], "upgrade");
    EXPECT_EQ(*rows[0][3], "en-us");
    EXPECT_EQ(*rows[0][4], "0");

    // The result strategy ran second: it saw only the first row.
    nlohmann::json result = nlohmann::json::parse(out.text);
    ASSERT_TRUE(result.contains("UpgradeData")) << out.text;
    EXPECT_EQ(result["UpgradeData"]["tags"], nlohmann::json::array({"first"}));
    EXPECT_EQ(result["UpgradeData"]["version"], "9.0.1");
    EXPECT_EQ(result["UpgradeData"]["user"], "upgrade");

    EXPECT_EQ(TickClasses(), (std::vector<std::string>{
                                 "Strategy<UpgradeData> package<upgradefixture> class<CFixtureWriteRowStrategy>",
                                 "Strategy<UpgradeData> package<upgradefixture> class<cfixtureresultstrategy>",
                                 "Strategy<UpgradeData> package<upgradefixture> class<CFixtureWriteRowStrategy>",
                                 "Strategy<UpgradeData>"}));
}

TEST_F(RunnerTest, AStoredPersonOfTypeUserKeepsItsStoredName)
{
    db.Target().Exec("UPDATE plm_person SET person_type = 'user'");
    Outcome out = Invoke(Context(2), "UpgradeWorkflow");
    ASSERT_EQ(out.status.code, 200) << out.text;
    testsupport::Rows rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][2], "stored-upgrade");
    EXPECT_EQ(*rows[0][4], "2");  // the step parameter reached the strategy
    nlohmann::json result = nlohmann::json::parse(out.text);
    EXPECT_EQ(result["UpgradeWorkflow"]["param"]["state"], 2);
}

TEST_F(RunnerTest, FailuresAnswerTheirCodeAndWriteNothing)
{
    db.Target().Exec("DELETE FROM plm_person WHERE object_id = 1");  // keeps the acting user
    struct Case {
        const char* step;
        uint32_t code;
        bool dropUser;
    };
    const Case cases[] = {
        {"UnknownClass", 0xA4520002u, false},    // a class its package does not know
        {"MissingPackage", 0xA4C00211u, false},  // a package that cannot be loaded
        {"NoSuchStep", 0xA4C0003Eu, false},      // a step the configuration does not name
        {"EmptyStep", 0xA4520001u, false},       // a step without entries
        {"UpgradeData", 0xA4C00114u, true},      // the acting user is not stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        if (c.dropUser) db.Target().Exec("DELETE FROM plm_person");
        Outcome out = Invoke(Context(), c.step);
        EXPECT_EQ(static_cast<uint32_t>(out.status.code), c.code);
        EXPECT_EQ(out.status.level, 1);
        EXPECT_EQ(out.status.scope, 0);
        EXPECT_FALSE(out.hadBuffer);
        EXPECT_TRUE(Rows().empty());
    }
    // The failure is in the platform's log with the step and the code.
    bool logged = false;
    for (const auto& r : log.Records())
        if (r.function == "InvokeUpgradeStrategy" && r.text.find("Strategy<NoSuchStep>") != std::string::npos &&
            r.text.find("<hr=0xA4C0003E>") != std::string::npos)
            logged = true;
    EXPECT_TRUE(logged);
}

TEST_F(RunnerTest, AFailingStrategyLeavesItsOpenTransactionUncommitted)
{
    Outcome out = Invoke(Context(), "FailingStep");
    EXPECT_EQ(static_cast<uint32_t>(out.status.code), 0xA4C9000Du);
    EXPECT_FALSE(out.hadBuffer);
    // The first strategy committed its row; the failing one's row is gone and
    // the strategy after it never ran.
    testsupport::Rows rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][0], "first");
    // The connection is free again: a later step works.
    EXPECT_EQ(Invoke(Context(), "CheckMeta").status.code, 200);
}

TEST_F(RunnerTest, AStepBeforeTheEngineIsInitialisedFailsClearly)
{
    platform.reset();
    Outcome out = Invoke(Context(), "UpgradeData");
    EXPECT_EQ(static_cast<uint32_t>(out.status.code), 0xA4C00202u);
    EXPECT_EQ(out.status.level, 1);
    EXPECT_FALSE(out.hadBuffer);
    EXPECT_TRUE(Rows().empty());

    // Bad arguments are refused without touching the result.
    uint64_t length = 0;
    CallStatus s = InvokeUpgradeStrategy(nullptr, 5, "x", 1, nullptr, &length);
    EXPECT_NE(s.code, 200);
    const std::string ctx = Context();
    char* buffer = nullptr;
    s = InvokeUpgradeStrategy(ctx.data(), -1, "x", 1, &buffer, &length);
    EXPECT_NE(s.code, 200);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(RunnerTest, AContextThatIsNotJsonOrLacksTheUserFails)
{
    EXPECT_NE(Invoke("not json", "UpgradeData").status.code, 200);
    nlohmann::json ctx = nlohmann::json::parse(Context());
    ctx.erase("user");
    EXPECT_EQ(static_cast<uint32_t>(Invoke(ctx.dump(), "UpgradeData").status.code), 0xA4C0003Eu);
    EXPECT_TRUE(Rows().empty());
}
