// The strategy factory and the executor over the test plug-in package
// "upgradefixture" (its echo strategy touches no database).
#include "FrameworkFixture.h"
#include "MigrationState.h"
#include "UpgradeStrategy.h"
#include "UpgradeStrategyExecutor.h"
#include "UpgradeStrategyFactory.h"

#include "kel/os.h"

#include <regex>

using namespace fwtest;

namespace {

// Each test gets a workspace, a test database and a state initialised for version 7.1, so the
// factory reads install/upgrade/supported_version/7.1/upgrade_strategy.json under the workspace.
class StrategyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PreInitialize(ws.Str());
        state.Initialize(Json(Context(db, "7.1")));
    }
    // Overwrites the step configuration at the path the factory reads.
    void WriteConfig(const std::string& json)
    {
        testsupport::WriteFile(ws / "install/upgrade/supported_version/7.1/upgrade_strategy.json", json);
    }
    // Builds one entry for the fixture's echo strategy. The parameters text is pasted in raw, so
    // "null" can be tested. In these tests a "result" parameter becomes the strategy's result, and
    // "fail_code" makes Invoke throw.
    static std::string Echo(const std::string& parameters)
    {
        return R"({"package": "upgradefixture", "class": "CFixtureEchoStrategy", "parameters": )" + parameters + "}";
    }

    // Members are destroyed in reverse order, so handler and state go before the database and the
    // workspace.
    testsupport::TempDir ws{"strategy"};
    testsupport::PgDatabase db;
    CMigrationState state;
    CHandlerContext handler;
};

}  // namespace

// The "other": null key is never read. "mystep" finds "MyStep", and the third entry's class is
// accepted in another letter case.
TEST_F(StrategyTest, FactoryCreatesEveryEntryInOrderWithNamesAndParameters)
{
    WriteConfig(R"({"other": null, "MyStep": [)" + Echo(R"({"a": 1})") + ", " + Echo("{}") + ", " +
                R"({"package": "upgradefixture", "class": "cfixtureECHOstrategy", "parameters": {}}]})");
    auto list = CUpgradeStrategyFactory().CreateStrategy(state, "mystep");  // the key is found without case
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->GetPackageName(), "upgradefixture");
    EXPECT_EQ(list[0]->GetClassName(), "CFixtureEchoStrategy");
    EXPECT_EQ(list[2]->GetClassName(), "cfixtureECHOstrategy");  // as configured, not as registered
    EXPECT_EQ(list[0]->GetParameter()->GetInt32Value("a"), 1);
    ASSERT_NE(list[1]->GetParameter(), nullptr);  // {} is an empty object, not an empty pointer
    EXPECT_EQ(list[1]->GetParameter()->ToJson(), "{}");
    EXPECT_NE(list[1].get(), list[2].get());  // one object per entry
    EXPECT_EQ(list[0]->GetResult(), nullptr);
}

// The first call runs before any configuration is written, so it fails on the missing file.
TEST_F(StrategyTest, FactoryFailuresCarryTheirCodesAndTexts)
{
    LogCapture log;
    const std::string path = ws.Str() + "/install/upgrade/supported_version/7.1/upgrade_strategy.json";
    std::string text;
    EXPECT_EQ(CodeOf([&] { CUpgradeStrategyFactory().CreateStrategy(state, "S"); }, &text),
              UpgradeStrategyCode::StrategyConfigFileNotExist);
    EXPECT_EQ(text, "Upgrade strategy config file not exists.path:" + path + "<hr=0xA4520000>");

    struct Case {
        std::string config;
        int32_t code;
        std::string text;  // empty: not checked
    };
    // Null and an empty array both count as no entries. The other cases fail in the JSON
    // accessors, the library load, the export lookup or the class creation. In the last case a
    // valid first entry does not save the call when the second package fails to load.
    const Case cases[] = {
        {R"({"S": null})", UpgradeStrategyCode::StrategyConfigNotExist,
         "Upgrade strategy config not exists.config file:" + path + " strategy:S<hr=0xA4520001>"},
        {R"({"S": []})", UpgradeStrategyCode::StrategyConfigNotExist, ""},
        {R"({"T": []})", KELCode::JsonMemberNotExist, "json member [S] not exist!"},
        {R"({"S": {}})", KELCode::JsonMemberTypeMismatch, "json member [S] is not Array!"},
        {R"({"S": [1]})", KELCode::JsonMemberTypeMismatch, "json member [S] is not Array Object!"},
        {R"({"S": [{"package": "upgradefixture", "class": "CFixtureEchoStrategy"}]})", KELCode::JsonMemberNotExist,
         "json member [parameters] not exist!"},
        {R"({"S": [)" + Echo("null") + "]}", KELCode::JsonMemberTypeMismatch, "json member [parameters] is not Object!"},
        {R"({"S": [{"package": "upgradefixture", "class": "CNoSuch", "parameters": {}}]})",
         UpgradeStrategyCode::UpgradeLookupFailed,
         "library->GetExportFunction failed.libraty:upgradefixture class:CNoSuch<hr=0xA4520002>"},
        // kelplatform loads but exports no strategy factory.
        {R"({"S": [{"package": "kelplatform", "class": "X", "parameters": {}}]})", UpgradeStrategyCode::UpgradeLookupFailed,
         "library->GetExportFunction failed.libraty:kelplatform<hr=0xA4520002>"},
        {R"({"S": [)" + Echo("{}") + R"(, {"package": "no_such_package", "class": "X", "parameters": {}}]})",
         KELCode::LibraryLoadError,
         "libraryDescriptor->OpenConfigLibrary failed.libraty:no_such_package" + KELHrText(KELCode::LibraryLoadError)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        WriteConfig(c.config);
        EXPECT_EQ(CodeOf([&] { CUpgradeStrategyFactory().CreateStrategy(state, "S"); }, &text), c.code);
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text);
        }
    }
    // The factory's own failures are logged once each; the accessor failures are not.
    int factoryRecords = 0;
    for (const auto& r : log.WithKey("errormsg"))
        if (r.function == "CUpgradeStrategyFactory::CreateStrategy") ++factoryRecords;
    // Six factory records: the missing file, null, the empty array, CNoSuch, kelplatform and
    // no_such_package; the five accessor cases add none.
    EXPECT_EQ(factoryRecords, 6);
}

// Of three strategies, the first sets {"n":1}, the second none and the third {"n":3}. {"n":3}
// therefore ends under "Collect", replacing "COLLECT", while "keep" is untouched.
TEST_F(StrategyTest, ExecutorKeepsTheLastResultUnderTheStepNameAndLogsTimes)
{
    LogCapture log;
    WriteConfig(R"({"Collect": [)" + Echo(R"({"result": {"n": 1}})") + ", " + Echo("{}") + ", " +
                Echo(R"({"result": {"n": 3}})") + "]}");
    auto result = std::make_shared<CJsonObject>();
    result->SetStringValue("keep", "me");
    result->SetStringValue("COLLECT", "old");
    CUpgradeStrategyExecutor::Execute("Collect", handler, state, result);
    EXPECT_EQ(result->ToJson(), R"({"keep":"me","Collect":{"n":3}})");

    auto ticks = log.WithKey("tickmsg");
    // Three per-strategy records plus one for the step.
    ASSERT_EQ(ticks.size(), 4u);
    for (const auto& t : ticks) {
        EXPECT_EQ(t.function, "CUpgradeStrategyExecutor::Execute");
        EXPECT_EQ(t.level, 40000);
    }
    // The per-strategy text has a blank after "(second):", the step's has none.
    EXPECT_TRUE(std::regex_match(
        ticks[0].text, std::regex(R"(Strategy<Collect> package<upgradefixture> class<CFixtureEchoStrategy> execute time\(second\): \d+)")))
        << ticks[0].text;
    EXPECT_TRUE(std::regex_match(ticks[3].text, std::regex(R"(Strategy<Collect> execute time\(second\):\d+)"))) << ticks[3].text;

    // No strategy sets a result: an empty object is created for an empty pointer.
    WriteConfig(R"({"Quiet": [)" + Echo("{}") + "]}");
    std::shared_ptr<CJsonObject> none;
    CUpgradeStrategyExecutor::Execute("Quiet", handler, state, none);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->ToJson(), "{}");
}

// The second strategy throws its configured code, so the third never runs. The first's result and
// its single timing record remain, and no step record is written.
TEST_F(StrategyTest, AFailingStrategyEndsTheStepWithoutItsTimingRecords)
{
    LogCapture log;
    WriteConfig(R"({"Break": [)" + Echo(R"({"result": {"n": 1}})") + ", " + Echo(R"({"fail_code": 2764636161})") + ", " +
                Echo(R"({"result": {"n": 3}})") + "]}");
    std::shared_ptr<CJsonObject> result;
    EXPECT_EQ(CodeOf([&] { CUpgradeStrategyExecutor::Execute("Break", handler, state, result); }),
              static_cast<int32_t>(0xA4C90001u));
    // Execute created the result object before the first strategy ran, so it exists despite the
    // failure.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->ToJson(), R"({"Break":{"n":1}})");  // what was stored before stays
    auto ticks = log.WithKey("tickmsg");
    ASSERT_EQ(ticks.size(), 1u);  // only the first strategy's
}

// Copies hold the same parameter and result objects, and a change made through one pointer is seen
// by both; SetResult on the copy replaces only the copy's pointer.
TEST(UpgradeStrategyCopies, ShareParameterAndResultUntilOneIsReplaced)
{
    struct Plain : CUpgradeStrategy {
        void Invoke(CHandlerContext&, CMigrationState&) override {}
    };
    Plain original;
    auto result = std::make_shared<CJsonObject>();
    original.SetResult(result);
    original.SetParameter(std::make_shared<CJsonObject>());
    Plain copy(original);
    EXPECT_EQ(copy.GetParameter(), original.GetParameter());
    result->SetStringValue("seen", "by both");
    EXPECT_EQ(copy.GetResult()->GetStringValue("seen"), "by both");
    copy.SetResult(std::make_shared<CJsonObject>());
    EXPECT_EQ(original.GetResult(), result);
    EXPECT_NE(copy.GetResult(), result);
}
