/*
 * Tests CMigrationState over a temporary workspace and a PostgreSQL test database. Initialize
 * opens the 2024 database from the context's db_cfg and reads user, version, language and the
 * optional param. Malformed contexts fail with the accessor codes and texts. Folder and
 * client-language paths are built from the root and the version files, and a missing root fails.
 * Each test calls PreInitialize first, except the one that clears the root on purpose.
 */
#include "FrameworkFixture.h"
#include "MigrationState.h"

#include "kel/database.h"
#include "kel/entity.h"
#include "kel/os.h"

#include <nlohmann/json.hpp>

using namespace fwtest;

namespace {

// Counts legacy_item rows through the given connection; a count of 2 shows the connection reaches
// the database the test filled.
int64_t CountLegacy(const std::shared_ptr<CDBConnection>& connection)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL("select count(*) from legacy_item");
    return CRecordsetWrapper(db.ExecuteSQLResult()).GetInt64FieldByIndex(0);
}

}  // namespace

TEST(MigrationState, InitializeOpensThe2024DatabaseAndReadsTheContext)
{
    testsupport::TempDir ws("state");
    testsupport::PgDatabase db;
    db.Legacy().Exec("CREATE TABLE legacy_item (id integer); INSERT INTO legacy_item VALUES (1), (2)");
    // Sets the root and the ODBC driver that Initialize needs.
    PreInitialize(ws.Str());

    // The user object under a key in capitals, no "param", the driver
    // placeholder in capitals inside the connection string.
    nlohmann::ordered_json ctx = Context(db, "9.0.1");
    ctx.erase("param");
    nlohmann::ordered_json user = ctx["user"];
    ctx.erase("user");
    ctx["USER"] = user;
    ctx["db_cfg"] = LegacyDbCfg(db, "${WINDOWS_Driver}");

    CMigrationState state;
    // No database type is known before Initialize.
    EXPECT_EQ(state.GetDatabaseType(), DBTYPE_UNKNOWN);
    state.Initialize(Json(ctx));
    EXPECT_EQ(state.GetDatabaseType(), DBTYPE_POSTGRESQL);
    ASSERT_NE(state.GetTransaction(), nullptr);
    EXPECT_EQ(CountLegacy(state.GetDatabaseConnection()), 2);
    EXPECT_EQ(state.GetUser()->GetInternalName(), "person");
    EXPECT_EQ(state.GetUser()->GetObjectId(), 9007199254740991LL);
    EXPECT_EQ(state.GetVersion(), "9.0.1");
    EXPECT_EQ(state.GetDBName(), db.Name());
    EXPECT_EQ(state.GetDBUser(), db.LegacyUser());
    EXPECT_EQ(state.GetLang(), "zh-cn");
    // Without "param" the pointer stays null rather than pointing to an empty object.
    EXPECT_EQ(state.GetParam(), nullptr);

    // Copies share the connection: releasing one copy leaves the other usable.
    CMigrationState copy(state);
    EXPECT_EQ(copy.GetDatabaseConnection(), state.GetDatabaseConnection());
    EXPECT_EQ(copy.GetUser(), state.GetUser());
    // Uninitialize clears only this copy's pointer; the shared connection stays usable through
    // state.
    copy.Uninitialize();
    EXPECT_EQ(copy.GetDatabaseConnection(), nullptr);
    EXPECT_EQ(CountLegacy(state.GetDatabaseConnection()), 2);
    CMigrationState assigned;
    assigned = state;
    // Self-assignment must leave the copied transaction in place.
    assigned = assigned;
    EXPECT_EQ(assigned.GetTransaction(), state.GetTransaction());

    // With "param" the state holds an independent copy.
    nlohmann::ordered_json withParam = Context(db);
    withParam["param"] = {{"state", 2}, {"from", "2024-01-01"}, {"to", "2024-06-30"}};
    CJsonObject source = Json(withParam);
    CMigrationState second;
    second.Initialize(source);
    ASSERT_NE(second.GetParam(), nullptr);
    EXPECT_EQ(second.GetParam()->GetInt32Value("state"), 2);
    EXPECT_EQ(second.GetParam()->GetStringValue("to"), "2024-06-30");
}

// Each case breaks one member of a valid context. The accessor's exact text comes back without a
// code suffix, and a null "param" counts as a wrong type, not as absent.
TEST(MigrationState, MalformedContextsFailWithTheAccessorCodes)
{
    testsupport::TempDir ws("state");
    testsupport::PgDatabase db;
    PreInitialize(ws.Str());
    struct Case {
        std::function<void(nlohmann::ordered_json&)> change;
        int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {[](auto& c) { c["param"] = nullptr; }, KELCode::JsonMemberTypeMismatch, "json member [param] is not Object!"},
        {[](auto& c) { c.erase("user"); }, KELCode::JsonMemberNotExist, "json member [user] not exist!"},
        {[](auto& c) { c["user"] = "upgrade"; }, KELCode::JsonMemberTypeMismatch, "json member [user] is not Object!"},
        {[](auto& c) { c.erase("db_cfg"); }, KELCode::JsonMemberNotExist, "json member [db_cfg] not exist!"},
        {[](auto& c) { c["db_cfg"].erase("connection_param"); }, KELCode::JsonMemberNotExist,
         "json member [connection_param] not exist!"},
        {[](auto& c) { c["db_cfg"]["connection_param"] = nullptr; }, KELCode::JsonMemberTypeMismatch,
         "json member [connection_param] is not Object!"},
    };
    for (const Case& c : cases) {
        nlohmann::ordered_json ctx = Context(db);
        c.change(ctx);
        SCOPED_TRACE(ctx.dump());
        CMigrationState state;
        std::string text;
        EXPECT_EQ(CodeOf([&] { state.Initialize(Json(ctx)); }, &text), c.code);
        EXPECT_EQ(text, c.text);
    }
}

TEST(MigrationState, FoldersFollowTheRootAsGivenAndTheVersionFiles)
{
    testsupport::TempDir ws("state");
    testsupport::PgDatabase db;
    PreInitialize(ws.Str());
    CMigrationState state;
    state.Initialize(Json(Context(db, "9.0.1")));
    // Paths are plain concatenations of the root, install/upgrade, supported_version and the
    // version.
    const std::string version = ws.Str() + "/install/upgrade/supported_version/9.0.1";
    EXPECT_EQ(state.GetUpgradeCfgPath(), ws.Str() + "/install/upgrade");
    EXPECT_EQ(state.GetVersionUpgradeCfgPath(), version);
    // A trailing slash on the root is kept, giving a double slash; the root is set back right
    // after.
    CLocalPathConfig::SetRootPath(ws.Str() + "/");
    EXPECT_EQ(state.GetVersionUpgradeCfgPath(), ws.Str() + "//install/upgrade/supported_version/9.0.1");
    CLocalPathConfig::SetRootPath(ws.Str());

    // Without a multi-language client configuration the placeholder stays.
    testsupport::WriteFile(version + "/global.json",
                           R"({"support_multilang_config": false, "client_lang_path": "missing.json", "meta_path": "meta/$LANG$"})");
    // With support off, the language is empty and $LANG$ stays in meta_path; the nonexistent file
    // named by client_lang_path causes no error.
    EXPECT_FALSE(state.SupportMuliLangConfig());
    EXPECT_EQ(state.GetCurrentLang(), "");
    EXPECT_EQ(state.GetClientMetaPath(), version + "/client/client_config/meta/$LANG$");

    // With one, the language file's "Lang" replaces it (any letter case); a
    // change of the files is seen at once.
    testsupport::WriteFile(version + "/client/client_config/lang/client.json", R"({"Lang": "en-us"})");
    testsupport::WriteFile(version + "/global.json",
                           R"({"support_multilang_config": true, "client_lang_path": "lang/client.json", "meta_path": "meta/$LANG$"})");
    EXPECT_TRUE(state.SupportMuliLangConfig());
    EXPECT_EQ(state.GetCurrentLang(), "en-us");
    // meta_path is resolved under client/client_config, with $LANG$ replaced by the language
    // file's value.
    EXPECT_EQ(state.GetClientMetaPath(), version + "/client/client_config/meta/en-us");

    // A language of the uploaded file that is not one folder name would lead the
    // metadata path out of the uploaded tree: refused with a log record.
    for (const char* lang : {"../../..", "en-us/../../../..", "..", "a\\b"}) {
        // Each value holds "..", a slash or a backslash; each must fail with GeneralFailure and
        // leave exactly one error record from GetCurrentLang.
        LogCapture log;
        testsupport::WriteFile(version + "/client/client_config/lang/client.json",
                               nlohmann::json{{"Lang", lang}}.dump());
        EXPECT_EQ(CodeOf([&] { state.GetClientMetaPath(); }), KELCode::GeneralFailure) << lang;
        auto errors = log.WithKey("errormsg");
        ASSERT_EQ(errors.size(), 1u) << lang;
        EXPECT_EQ(errors[0].function, "CMigrationState::GetCurrentLang");
        // rfind at position 0 checks that the text starts with this prefix.
        EXPECT_EQ(errors[0].text.rfind(std::string("client language [") + lang + "] is not a folder name", 0), 0u)
            << errors[0].text;
    }

    // The ident is empty until SetClientConfigIdent runs; after that it is 36 characters long and
    // differs at each call.
    EXPECT_EQ(state.GetClientConfigIdent(), "");
    state.SetClientConfigIdent();
    std::string first = state.GetClientConfigIdent();
    state.SetClientConfigIdent();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_NE(first, state.GetClientConfigIdent());
}

TEST(MigrationState, AMissingRootIsLoggedAndThrown)
{
    LogCapture log;
    // The root is cleared in both the path configuration and the environment variable, so no root
    // can be found.
    CLocalPathConfig::SetRootPath("");
    ::unsetenv("KEL_ROOT_PATH");
    CMigrationState state;
    // The failure arises inside GetUpgradeCfgPath, which logs the root getter's name with the code
    // suffix at level 40000.
    int32_t code = CodeOf([&] { state.GetVersionUpgradeCfgPath(); });
    EXPECT_EQ(code, KELCode::NotInitialized);
    auto errors = log.WithKey("errormsg");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].function, "CMigrationState::GetUpgradeCfgPath");
    EXPECT_EQ(errors[0].level, 40000);
    EXPECT_EQ(errors[0].text, "CLocalPathConfig::GetRootPath" + KELHrText(code));
}
