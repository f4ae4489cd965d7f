// The code-data step over HTTP: the code-management metadata upgrade runs on
// the configuration database first, then the strategy step "UpgradeCodeData"
// (here the test strategy "CFixtureWriteRowStrategy", which records how many
// metadata rows it found when it ran; the 2024 login may read them).
#include "StepEnvironment.h"

#include "deploy_tools/pkg/upgrade/upgradecodemeta/UpgradeCodeMeta.h"
#include "deploy_tools/pkg/upgrade/upgradecodemeta/tests/CodeMetaFixture.h"
#include "pkg/meta/Statements.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

using nlohmann::json;
using paneltest::FixtureStrategy;

namespace {

class CodeDataStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::CopyTree(codemetatest::FixtureVersion(), env.VersionFolder());
        env.db.Target().Exec(testsupport::ReadFile(paneltest::FixturePath("codemeta/store.sql")));
        env.db.Target().Exec("GRANT SELECT ON meta_element TO " + env.db.LegacyUser());
        UseStep("code");
    }

    // The step counts the metadata rows and writes them with the tag.
    void UseStep(const std::string& tag)
    {
        env.WriteStrategies({{"UpgradeCodeData", {FixtureStrategy("CFixtureWriteRowStrategy", {{"source", "meta_element"},
                                                                                               {"target", "fixture_rows"},
                                                                                               {"tag", tag}})}}});
    }

    int64_t MetaRows() { return std::stoll(*env.db.Target().Scalar("SELECT count(*) FROM meta_element")); }
    // "tag count" of the rows the step wrote.
    std::vector<std::string> StepRows()
    {
        std::vector<std::string> rows;
        for (const auto& r : env.db.Target().Query("SELECT tag || ' ' || legacy_count FROM fixture_rows ORDER BY id"))
            rows.push_back(*r[0]);
        return rows;
    }

    codemetatest::ScopedEnv locale{"LC_ALL", std::string("zh_CN.UTF-8")};
    paneltest::StepEnvironment env;
};

}  // namespace

TEST_F(CodeDataStep, TheMetadataUpgradeRunsBeforeTheStrategyStep)
{
    // The record names the type in its own letter case: the upgrade gets it
    // as written, the metadata store in upper case.
    json record = json::parse(env.etcd.Get("/vorn/plm/runtime/global/config_datasource"));
    record["content"]["database_type"] = "postgresql";
    record.erase("description");  // a record with only "content" is accepted
    record.erase("display_name");
    record.erase("extra");
    env.etcd.Put("/vorn/plm/runtime/global/config_datasource", record.dump());
    const int64_t before = MetaRows();

    auto r = env.Post("func/upgrade_code_data", "not read");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body << env.ws.Logs();
    EXPECT_EQ(r->body, "{}");
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");

    // The step saw every row the upgrade stored, so it ran after it.
    const int64_t after = MetaRows();
    EXPECT_GT(after, before);
    EXPECT_EQ(StepRows(), std::vector<std::string>{"code " + std::to_string(after)});
    EXPECT_EQ(*env.db.Target().Scalar("SELECT count(*) FROM meta_element WHERE owner_type = 1 AND "
                                      "meta_type = 'property' AND internal_name = 'spec'"),
              "1");
    EXPECT_TRUE(std::filesystem::is_directory(env.VersionFolder() / "codemanagement/upgrade_custom_strategy"));
    EXPECT_EQ(upgradecodemeta::ConfigDBType, "postgresql");
    EXPECT_EQ(upgradecodemeta::Version, "9.0.1");
    EXPECT_EQ(meta::CurrentDatabaseType, "POSTGRESQL");

    // The package-wide factory is the one the step made, over the record's database.
    auto factory = rdb::ConfigdDBFactory();
    ASSERT_TRUE(factory);
    auto type = factory->GetDBType("config_db");
    EXPECT_EQ(type.value, "postgresql");
}

TEST_F(CodeDataStep, ASecondRunWritesNoMetadataElementThatDidNotChange)
{
    auto r = env.Post("func/upgrade_code_data");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body << env.ws.Logs();
    // An earlier last modification on every row shows any row written again.
    const std::string earlier = "2001-02-03 04:05:06";
    env.db.Target().Exec("UPDATE meta_element SET lastmodify_datetime = '" + earlier + "'");
    const auto stored = codemetatest::ElementRows(env.db.Target());

    UseStep("again");
    r = env.Post("func/upgrade_code_data");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(codemetatest::ElementRows(env.db.Target()), stored);
    EXPECT_EQ(StepRows(), (std::vector<std::string>{"code " + std::to_string(MetaRows()),
                                                    "again " + std::to_string(MetaRows())}));

    // A field added to the uploaded module file since: its property is
    // stored and the set that gains it written; nothing else.
    const auto modules = env.VersionFolder() / "client/client_config/Cfg/zh-cn/GlobalCfg/ModuleCfg/MDMgr";
    std::filesystem::remove(modules / "MDMMaterial_utf8.xml");
    std::string source = testsupport::ReadFile(modules / "MDMMaterial.xml");
    source.insert(source.find("  </PropSet>"), "    <Prop name=\"Weight\" field=\"Weight\" field_len=\"8\" wndtype=\"1\"/>\r\n");
    testsupport::WriteFile(modules / "MDMMaterial.xml", source);
    r = env.Post("func/upgrade_code_data");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    std::vector<std::string> written;
    for (const auto& row : env.db.Target().Query("SELECT meta_type || ' ' || internal_name FROM meta_element WHERE "
                                                 "lastmodify_datetime <> '" + earlier + "' ORDER BY 1"))
        written.push_back(*row[0]);
    EXPECT_EQ(written, (std::vector<std::string>{"property weight", "property_set code_material_upgrade_propertyset"}));
}

TEST_F(CodeDataStep, NoStrategyRunsWhenTheMetadataUpgradeCannotRun)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* error;  // "" : only that there is one
    };
    const std::vector<Case> cases = {
        {"the configuration database's record is empty",
         [&] { env.etcd.Put("/vorn/plm/runtime/global/config_datasource", ""); },
         "<Msg:Connection config error, Code:0xA4C000B5, Level:1, Scope:0>"},
        {"the record is no connection record",
         [&] { env.etcd.Put("/vorn/plm/runtime/global/config_datasource", R"({"content": []})"); }, ""},
        {"its password is not in the stored form",
         [&] {
             json record = json::parse(testsupport::PgConnectionRecord(env.ws.Root().string(), env.db,
                                                                       env.db.TargetUser(), env.db.TargetPassword()));
             record["content"]["connection_param"]["pwd"] = "@@not-stored@@";
             env.etcd.Put("/vorn/plm/runtime/global/config_datasource", record.dump());
         },
         ""},
        {"a version that leads out of supported_version",
         [&] { env.etcd.Put("/vorn/plm/upgrade/version", "../9.0.1"); },
         "the version must be the name of a folder in supported_version"},
        {"the code-management files are missing",
         [&] { std::filesystem::remove(env.VersionFolder() / "codemanagement/upgrade_classes.json"); }, ""},
    };
    const std::string record = env.etcd.Get("/vorn/plm/runtime/global/config_datasource");
    const int64_t before = MetaRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        auto r = env.Post("func/upgrade_code_data");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 500);
        if (*c.error != '\0') {
            EXPECT_EQ(env.ErrorText(r), c.error);
        } else {
            EXPECT_FALSE(env.ErrorText(r).empty());
        }
        EXPECT_TRUE(StepRows().empty());
        EXPECT_EQ(MetaRows(), before);
        env.etcd.Put("/vorn/plm/runtime/global/config_datasource", record);
        env.etcd.Put("/vorn/plm/upgrade/version", "9.0.1");
    }
    EXPECT_EQ(env.ws.Logs().find(env.db.TargetPassword()), std::string::npos);
}

TEST_F(CodeDataStep, AFailingStrategyAfterTheUpgradeLeavesTheUpgradeInPlace)
{
    env.WriteStrategies({{"UpgradeCodeData", {FixtureStrategy("CFixtureEchoStrategy", {{"fail_code", 2764636173u}})}}});
    const int64_t before = MetaRows();
    auto r = env.Post("func/upgrade_code_data");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(env.ErrorText(r), "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C9000D, Level:1, Scope:0>");
    EXPECT_GT(MetaRows(), before);

    // Run again: what is upgraded already is found, and the step runs.
    UseStep("again");
    const int64_t upgraded = MetaRows();
    r = env.Post("func/upgrade_code_data");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(MetaRows(), upgraded);
    EXPECT_EQ(StepRows(), std::vector<std::string>{"again " + std::to_string(upgraded)});
}
