// The step "CheckMeta" end to end, as the administrator starts it: POST
// /api/upgrade/func/check_meta to the panel's REST layer on a loopback port,
// the upgrade context from a private etcd (version "9.0.1", language "en-us",
// the 2024 database record of a PostgreSQL database in the installation's
// shape), the strategy runner with the platform context filled as the server
// engine fills it, and "schemaaudit" loaded as the version's strategy
// configuration names it. The metadata and message file are those of
// CheckRunFixture.h; the goldens lie in tests/fixtures/metacheck/golden.
#include "CheckMetaStrategy2024.h"
#include "CheckRunFixture.h"
#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Router.h"
#include "pkg/web/Engine.h"
#include "pkg/web/tests/Serving.h"
#include "testsupport/Env.h"
#include "testsupport/EtcdServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <functional>

namespace {

using namespace metachecktest;
using nlohmann::ordered_json;

// gtest builds a new fixture for each test, so SetUp lays out the workspace, etcd keys, database
// row and server afresh, and one test's edits do not reach the next.
class CheckMetaStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LayOutWorkspace(ws.Root());
        ws.UseEtcd(etcd);
        etcd.Put("/vorn/plm/upgrade/version", "9.0.1");
        etcd.Put("/vorn/plm/installed/platform/preferred_language", "en-us");
        etcd.Put("/vorn/plm/installed/platform/supportted_languages", R"({"supportted_languages": ["zh-cn", "en-us"]})");
        // The database record carries the password encrypted, marked by password_encrypted_flag
        // true; the test stops here if encryption fails.
        auto password = setupkit::encrypt::Encrypt(db.LegacyPassword());
        ASSERT_TRUE(password.Ok());
        const ordered_json record = {{"db_type", "postgres"}, {"odbc", testsupport::GetPgServer().odbcDriver},
                                     {"host", db.Host()},     {"port", db.Port()},
                                     {"db_name", db.Name()},  {"user", db.LegacyUser()},
                                     {"password", password.value}, {"password_encrypted_flag", true}};
        etcd.Put("/vorn/plm/upgrade/database", record.dump());

        // The acting user, restored from the target database; no other table is read.
        testsupport::CreatePersonClass(db.Target());
        // The acting user's row is written before the platform context is built from the workspace
        // and the database.
        db.Target().Exec("INSERT INTO plm_person VALUES (9007199254740991, 'person', now(), 'upgrade', 'system', 0, false)");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Root().string(), db);

        // Router, release mode and serving come last, once the context the step reads is in place;
        // serving must be ready before any request is sent.
        ASSERT_TRUE(setupkit::db::Init().Ok());
        web::SetMode(web::Mode::Release);
        upgrade_api::SetServiceRouter(engine);
        serving = std::make_unique<webtest::Serving>(engine);
        ASSERT_TRUE(serving->ready);
    }
    // Stops the server before the fixture's other members are destroyed.
    void TearDown() override { serving.reset(); }

    httplib::Result CheckMeta()
    {
        httplib::Client client("127.0.0.1", serving->port);
        // A 120-second read timeout: the reply only comes once the whole step, checks and report
        // included, has run.
        client.set_read_timeout(120, 0);
        // The body is empty; everything the step uses comes from etcd, the workspace and the
        // strategy file.
        return client.Post("/api/upgrade/func/check_meta", "", "application/json");
    }

    // The report of a successful step that found differences.
    static std::string Report(const httplib::Result& reply)
    {
        // A step that found differences answers {"CheckMeta": {"error_info": report}}; any other
        // member makes the size checks fail.
        const ordered_json body = ordered_json::parse(reply->body);
        EXPECT_EQ(body.size(), 1u) << reply->body;
        EXPECT_EQ(body.at("CheckMeta").size(), 1u) << reply->body;
        return body.at("CheckMeta").at("error_info").get<std::string>();
    }

    void Configure(const ordered_json& elements)
    {
        // Overwrites the version folder's strategy file with one CheckMeta entry: package
        // schemaaudit, class CCheckMetaStrategy2024, and the given element types under
        // execute_elements.
        const ordered_json config = {
            {"CheckMeta",
             {{{"package", "schemaaudit"}, {"class", "CCheckMetaStrategy2024"}, {"parameters", {{"execute_elements", elements}}}}}}};
        testsupport::WriteFile(VersionFolder(ws.Root()) / "upgrade_strategy.json", config.dump());
    }

    std::string ResultText() const { return testsupport::ReadFile(ResultFile(ws.Root())); }

    paneltest::Workspace ws;
    testsupport::EtcdServer etcd;
    testsupport::PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
    web::Engine engine;
    std::unique_ptr<webtest::Serving> serving;
};

// One type's block of the golden report, which holds the blocks behavior,
// class and link in this order.
std::string GoldenBlock(const std::string& type)
{
    // Each block is found by its first line, "\nInserted class:" or "\nInserted link:", so every
    // block keeps its leading line break and the behaviour block runs from the start.
    const std::string report = testsupport::ReadFile(Golden("report.txt"));
    const size_t classAt = report.find("\nInserted class:");
    const size_t linkAt = report.find("\nInserted link:");
    if (type == "behavior") return report.substr(0, classAt);
    if (type == "class") return report.substr(classAt, linkAt - classAt);
    return report.substr(linkAt);
}

}  // namespace

TEST_F(CheckMetaStepTest, TheReplyAndTheFileAreTheGoldenOnesRunAfterRun)
{
    const std::string report = testsupport::ReadFile(Golden("report.txt"));
    const std::string file = testsupport::ReadFile(Golden("checkMetaError.json"));
    // The three blocks must join back into the full report, so the cuts in GoldenBlock lose
    // nothing.
    ASSERT_EQ(GoldenBlock("behavior") + GoldenBlock("class") + GoldenBlock("link"), report);
    // Two runs on the same workspace must give the same reply and file; the second run may not
    // depend on what the first left behind.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        auto reply = CheckMeta();
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200) << reply->body;
        EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json");
        EXPECT_EQ(Report(reply), report);
        EXPECT_EQ(ResultText(), file);
    }
}

TEST_F(CheckMetaStepTest, NothingFailedGivesAnEmptyObjectInReplyAndFile)
{
    struct Case {
        const char* label;
        bool extraClass;
    };
    // An upload with one extra class still passes, because inserted elements never fail a type;
    // the reply is {} and the file is {} with a line break.
    for (const Case& c : {Case{"an upload equal to the shipped metadata", false}, Case{"one extra class", true}}) {
        SCOPED_TRACE(c.label);
        Upload(ws.Root(), "shipped");
        if (c.extraClass) AddClass(UploadedFolder(ws.Root()), "Gadget");
        auto reply = CheckMeta();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->body, "{}");
        EXPECT_EQ(ResultText(), "{}\n");
    }
}

TEST_F(CheckMetaStepTest, ElementTypesRunInListOrderWhileTheReportKeepsItsOwn)
{
    struct Case {
        ordered_json elements;
        std::vector<std::string> members;  // of the file, in order
        std::string report;                // "" when the reply is {}
    };
    // The file's members follow the list's order (link before class), while the report keeps its
    // own order: behavior, class, link.
    const std::vector<Case> cases = {
        {{"link", "class"}, {"link", "class"}, GoldenBlock("class") + GoldenBlock("link")},
        // Any letter case; a repeated type replaces its member.
        {{"Behavior", "CLASS", "class"}, {"behavior", "class"}, GoldenBlock("behavior") + GoldenBlock("class")},
        {ordered_json::array(), {}, ""},
    };
    const ordered_json golden = ordered_json::parse(testsupport::ReadFile(Golden("checkMetaError.json")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elements.dump());
        Configure(c.elements);
        auto reply = CheckMeta();
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200) << reply->body;
        if (c.report.empty()) EXPECT_EQ(reply->body, "{}");
        else EXPECT_EQ(Report(reply), c.report);
        const ordered_json file = ordered_json::parse(ResultText());
        std::vector<std::string> members;
        // Each member of a partial run's file must equal the same member of the full run's golden
        // file.
        for (auto it = file.begin(); it != file.end(); ++it) {
            members.push_back(it.key());
            EXPECT_EQ(it.value(), golden.at(it.key()));
        }
        EXPECT_EQ(members, c.members);
    }
}

TEST_F(CheckMetaStepTest, AnUnknownElementTypeIsLoggedAndSkipped)
{
    // domain is no known type: it gives one error record with code 0xA4520008 at level 40000, and
    // the class check still runs and reports.
    Configure({"class", "domain"});
    LogCapture log;
    auto reply = CheckMeta();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
    EXPECT_EQ(Report(reply), GoldenBlock("class"));
    // Only records with the key errormsg are counted, so the whole step may write exactly one
    // error.
    const std::vector<LogRecord> errors = log.WithKey("errormsg");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].function, "CCheckMetaStrategy2024::Invoke");
    EXPECT_EQ(errors[0].text, "meta element check type error.type:domain<hr=0xA4520008>");
    EXPECT_EQ(errors[0].level, 40000);
}

TEST_F(CheckMetaStepTest, AMissingMessageKeyFailsTheStepAfterTheFileIsWritten)
{
    // The stale text written first shows that the result file is rewritten. Then removing the
    // "updated" message key makes the report conversion throw 0xA4C0003E, after the checks'
    // results are already in the file.
    testsupport::WriteFile(ResultFile(ws.Root()), "previous run\n");
    ordered_json messages = ordered_json::parse(testsupport::ReadFile(MessageFile(ws.Root())));
    messages.erase("updated");
    testsupport::WriteFile(MessageFile(ws.Root()), messages.dump());
    auto reply = CheckMeta();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 500);
    EXPECT_EQ(ordered_json::parse(reply->body).at("error").get<std::string>(),
              "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C0003E, Level:1, Scope:0>");
    EXPECT_EQ(ResultText(), testsupport::ReadFile(Golden("checkMetaError.json")));
}

TEST_F(CheckMetaStepTest, AFailureDuringTheChecksLeavesThePreviousFile)
{
    struct Case {
        const char* label;
        std::function<void()> edit;
        std::string error;
    };
    // Both cases fail before the result file is written, so the stale text must survive: a
    // strategy without an element list, and an uploaded class file stripped of its internalName
    // attribute.
    const std::vector<Case> cases = {
        {"no element list",
         [&] {
             testsupport::WriteFile(VersionFolder(ws.Root()) / "upgrade_strategy.json",
                                    R"({"CheckMeta": [{"package": "schemaaudit", "class": "CCheckMetaStrategy2024",
                                        "parameters": {}}]})");
         },
         "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C0003E, Level:1, Scope:0>"},
        {"uploaded metadata that cannot be loaded",
         [&] {
             Configure({"class"});
             // Removing internalName="Part" from the uploaded Part class makes the upload
             // unloadable, which answers 0xA4C00044.
             Replace(UploadedFolder(ws.Root()) / "Class/Part.xml", R"(internalName="Part" )", "");
         },
         "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C00044, Level:1, Scope:0>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case writes the stale text again first, so a case passes only if its own run left
        // the file alone.
        testsupport::WriteFile(ResultFile(ws.Root()), "previous run\n");
        c.edit();
        auto reply = CheckMeta();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 500);
        EXPECT_EQ(ordered_json::parse(reply->body).at("error").get<std::string>(), c.error);
        EXPECT_EQ(ResultText(), "previous run\n");
    }
}

// The library hands out its strategy by name in any letter case, through the
// export the strategy factory resolves.
TEST(CheckMetaStrategyRegistration, TheExportCreatesTheStrategyByNameInAnyLetterCase)
{
    // Loads the built library directly, without the strategy runner, and resolves the same export
    // the factory uses.
    void* library = dlopen((std::string(UPGRADE_BINARY_DIR) + "/bin/libschemaaudit.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto create = reinterpret_cast<CreateReflectionClassObjectFunc>(dlsym(library, kCreateReflectionClassObjectExport));
    ASSERT_NE(create, nullptr);
    for (const char* name : {"CCheckMetaStrategy2024", "ccheckmetastrategy2024", "CCHECKMETASTRATEGY2024"}) {
        SCOPED_TRACE(name);
        // The unique_ptr owns each strategy that create returns and deletes it at the end of the
        // iteration.
        std::unique_ptr<CUpgradeStrategy> strategy(create(name));
        EXPECT_NE(dynamic_cast<CCheckMetaStrategy2024*>(strategy.get()), nullptr);
    }
    // A name close to the class name, another strategy's name and "" all give null.
    for (const char* name : {"CCheckMetaStrategy", "CUpgradeClassMappingStrategy2024", ""}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CUpgradeStrategy> strategy(create(name));
        EXPECT_EQ(strategy, nullptr);
    }
    dlclose(library);
}
