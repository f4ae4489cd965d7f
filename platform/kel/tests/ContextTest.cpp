// The platform contexts on a real PostgreSQL database: the global context
// filled as the server engine fills it, the handler context's connection, the
// user restore through the metadata dictionary, and service discovery.
#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/json.h"
#include "kel/meta.h"
#include "kel/os.h"
#include "kel/query.h"
#include "kel/secrets.h"

#include "testsupport/Env.h"
#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using testsupport::CodeOf;

// Each test gets a fresh workspace with test keys and a PostgreSQL database holding the person
// class and one person row with object id 42. It also gets a connection record for that database,
// and the tests use the record both as the configuration datasource and as the business
// datasource.
class ContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePersonClass(db.Target());
        db.Target().Exec("INSERT INTO plm_person VALUES (42, 'person', NULL, 'ada', 'user', NULL, NULL)");
        record = testsupport::PgConnectionRecord(ws.Str(), db, db.TargetUser(), db.TargetPassword());
    }
    testsupport::TempDir ws{"context"};
    testsupport::PgDatabase db;
    std::string record;
};

}  // namespace

TEST_F(ContextTest, TheEngineFillsTheContextFromTheRuntimeParameters)
{
    CGlobalContext& global = CGlobalContext::Instance();
    CHandlerContext early;
    // Before the global context is initialised, a handler context refuses to initialise with
    // NotInitialized.
    EXPECT_EQ(CodeOf([&] { early.Initialize(); }), KELCode::NotInitialized);

    // The stored password stays in the record; the configuration hands out the
    // plain one with the driver filled in.
    EXPECT_EQ(record.find(db.TargetPassword()), std::string::npos);
    // The same record is passed twice, so configuration and business data come from the one test
    // database.
    testsupport::PlatformContext platform(ws.Str(), record, record);
    EXPECT_TRUE(global.IsInitialized());
    std::shared_ptr<CJsonObject> cfg = global.GetBusinessDatabaseCfg();
    auto param = GetJsonObject(*cfg, "connection_param");
    EXPECT_EQ(param->GetStringValue("pwd"), db.TargetPassword());
    // The ${windows_driver} placeholder must be replaced by the installation's ODBC driver.
    EXPECT_EQ(param->GetStringValue("linux_connection_string").find("${windows_driver}"), std::string::npos);
    EXPECT_NE(param->GetStringValue("linux_connection_string").find(testsupport::GetPgServer().odbcDriver), std::string::npos);
    std::string root;
    ASSERT_FALSE(CLocalPathConfig::GetRootPath(root).Failed());
    EXPECT_EQ(root, ws.Str());

    // The dictionary came from the released rows of the configuration database.
    EXPECT_EQ(global.GetMetaDictionary()->QueryClass("Person")->GetTableName(), "plm_person");
    // Vector equality also checks that the lookup items come back in stored order.
    EXPECT_EQ(global.GetMetaDictionary()->QueryLookupItems("person_type"), (std::vector<std::string>{"user", "system"}));

    CHandlerContext handler;
    handler.Initialize();
    ASSERT_NE(handler.GetDatabaseConnection(), nullptr);
    ASSERT_NE(handler.GetTransaction(), nullptr);
    EXPECT_EQ(handler.GetDatabaseType(), DBTYPE_POSTGRESQL);

    CSimpleQuery query(handler);
    CEntity person;
    person.SetInternalName("person");
    person.SetObjectId(42);
    // Restore maps the "person" class to its table and reads row 42. Object id 43 has no row, so
    // Restore returns false instead of throwing, while an unknown class name throws
    // MetaClassNotExist.
    ASSERT_TRUE(query.Restore(person));
    EXPECT_EQ(person.GetStringValue("name"), "ada");
    EXPECT_EQ(person.GetLookupValue("person_type"), "user");
    EXPECT_FALSE(person.IsExist("login_count"));  // NULL columns leave the record as it was
    person.SetObjectId(43);
    EXPECT_FALSE(query.Restore(person));
    CEntity stranger;
    stranger.SetInternalName("starship");
    EXPECT_EQ(CodeOf([&] { query.Restore(stranger); }), KELCode::MetaClassNotExist);

    // After Uninitialize, new handler contexts fail again exactly as before initialisation.
    global.Uninitialize();
    EXPECT_FALSE(global.IsInitialized());
    CHandlerContext late;
    EXPECT_EQ(CodeOf([&] { late.Initialize(); }), KELCode::NotInitialized);
}

TEST_F(ContextTest, InitialisationFailsCleanlyOnMissingOrBrokenRecords)
{
    CGlobalContext& global = CGlobalContext::Instance();
    CGlobalContextSettings settings;
    settings.rootPath = ws.Str();
    settings.databaseDriver = testsupport::GetPgServer().odbcDriver;

    // Runs PreInitialize, syncs whichever records are given (version 1 each), then Initialize, and
    // returns the code of the exception it throws.
    auto initialise = [&](const std::string& config, const std::string& business) {
        global.PreInitialize(settings);
        if (!config.empty()) global.SyncRuntimeParameter(CGlobalContext::kConfigDatasourceKey, config, 1);
        if (!business.empty()) global.SyncRuntimeParameter(CGlobalContext::kBusinessDatasourceKey, business, 1);
        return CodeOf([&] { global.Initialize({}, nullptr, "", "127.0.0.1", 9596); });
    };
    // A missing configuration or business record, content that is a number, and text that is not
    // JSON all give RuntimeParameterError.
    EXPECT_EQ(initialise("", record), KELCode::RuntimeParameterError);
    EXPECT_EQ(initialise(record, ""), KELCode::RuntimeParameterError);
    EXPECT_EQ(initialise(record, "{\"content\": 5}"), KELCode::RuntimeParameterError);
    EXPECT_EQ(initialise("not json", record), KELCode::RuntimeParameterError);
    nlohmann::json broken = nlohmann::json::parse(record);
    // A stored password that is not base64 must make initialisation fail; the exact code is left
    // open.
    broken["content"]["connection_param"]["pwd"] = "@@not-base64@@";
    EXPECT_NE(initialise(broken.dump(), record), 0);
    EXPECT_FALSE(global.IsInitialized());

    // A configuration database without the metadata table is refused too.
    db.Target().Exec("DROP TABLE meta_element");
    EXPECT_EQ(initialise(record, record), KELCode::DatabaseError);
    EXPECT_FALSE(global.IsInitialized());
    EXPECT_EQ(global.GetMetaDictionary(), nullptr);
}

// Keys have the form services/<name>/<instance>. A value is either JSON with an "Address" member
// or plain URL text with surrounding whitespace trimmed. Keys outside services, keys without an
// instance, and JSON without "Address" are refused.
TEST(ServiceDiscovery, EntriesResolveServicesToBaseAddresses)
{
    CSDInterface sd;
    EXPECT_FALSE(sd.Sync("/vorn/plm/services/config/b", R"({"Address": "http://127.0.0.1:2002", "weight": 1})").Failed());
    EXPECT_FALSE(sd.Sync("/vorn/plm/services/config/a", "  http://127.0.0.1:2001\n").Failed());
    EXPECT_FALSE(sd.Sync("/vorn/plm/services/vault/main", "http://127.0.0.1:3001").Failed());
    EXPECT_TRUE(sd.Sync("/vorn/plm/runtime/config/a", "http://x").Failed());
    EXPECT_TRUE(sd.Sync("/vorn/plm/services/config", "http://x").Failed());
    EXPECT_TRUE(sd.Sync("/vorn/plm/services/config/c", R"({"port": 1})").Failed());

    std::string address;
    // The service name matches without regard to case. With no instance given, the first instance
    // in key order answers, so "a" wins over "b" although "b" was synced first.
    EXPECT_FALSE(sd.Discover("CONFIG", "", "", address).Failed());
    EXPECT_EQ(address, "http://127.0.0.1:2001");  // the first instance in key order
    EXPECT_FALSE(sd.Discover("config", "", "", "b", address).Failed());
    EXPECT_EQ(address, "http://127.0.0.1:2002");
    // A service that was never synced fails with ServiceNotFound, and an unknown instance of a
    // known service fails too.
    CKELStatus missing = sd.Discover("persistence", "", "", address);
    EXPECT_TRUE(missing.Failed());
    EXPECT_EQ(missing.GetErrorCode(), KELCode::ServiceNotFound);
    EXPECT_TRUE(sd.Discover("config", "", "", "z", address).Failed());
}

TEST_F(ContextTest, RestoreRefusesTableAndColumnNamesThatAreNotPlainIdentifiers)
{
    // Stored metadata whose names would change the statement if pasted in.
    const char* documents[] = {
        R"({"meta_type":"class","internal_name":"bad_table","table_name":"plm_person; drop table plm_person",)"
        R"("property_sets":["object_base"]})",
        R"({"meta_type":"class","internal_name":"bad_column","table_name":"plm_person",)"
        R"("properties":[{"internal_name":"name","field":"name from plm_person; drop table plm_person; --","data_type":"string"}]})",
    };
    for (const char* doc : documents) {
        const std::string name = nlohmann::json::parse(doc).at("internal_name").get<std::string>();
        db.Target().Exec("INSERT INTO meta_element (State, owner_type, meta_type, internal_name, meta) VALUES ('release', 0, "
                         "'class', '" + name + "', '" + doc + "')");
    }
    // Startup must load these released rows without complaint; the names are checked when Restore
    // builds its statement.
    testsupport::PlatformContext platform(ws.Str(), record, record);
    CHandlerContext handler;
    handler.Initialize();
    CSimpleQuery query(handler);
    for (const char* name : {"bad_table", "bad_column"}) {
        SCOPED_TRACE(name);
        CEntity entity;
        entity.SetInternalName(name);
        entity.SetObjectId(42);
        // Each class must be refused with MetaCorrupt before any statement runs; the row count
        // below shows that person 42 survives.
        EXPECT_EQ(CodeOf([&] { query.Restore(entity); }), KELCode::MetaCorrupt);
    }
    EXPECT_EQ(db.Target().Query("SELECT name FROM plm_person WHERE object_id = 42").size(), 1u);  // untouched
}

TEST_F(ContextTest, ConfiguredPropertyTypesComeFromTheSettingFileThroughEveryConnection)
{
    // The settings file sits under install/setup_info in the workspace root and is read when the
    // platform starts.
    const auto file = ws.Path() / "install/setup_info/property_types.json";
    testsupport::WriteFile(file, R"({"part_number": "string", "unit_price": "float64"})");
    {
        testsupport::PlatformContext platform(ws.Str(), record, record);
        CHandlerContext handler;
        handler.Initialize();
        // The handler's connection and a newly created business connection must both carry the
        // configured types.
        for (const auto& connection : {handler.GetDatabaseConnection(), CGlobalContext::Instance().CreateBusinessConnection()}) {
            auto item = connection->GetPropertyTypeConfig()->FindPropertyTypeConfig("unit_price");
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->base_type, "float64");
            EXPECT_EQ(connection->GetPropertyTypeConfig()->FindPropertyTypeConfig("Part_Number"), nullptr);  // exact names
        }
    }
    std::filesystem::remove(file);
    {
        testsupport::PlatformContext platform(ws.Str(), record, record);
        EXPECT_EQ(CGlobalContext::Instance().CreateBusinessConnection()->GetPropertyTypeConfig()->FindPropertyTypeConfig("unit_price"),
                  nullptr);  // no file, no configured types
    }
    // A JSON array, a non-string type and broken JSON each make startup throw JsonFormatError
    // naming the file, and leave the global context uninitialised.
    for (const char* bad : {"[\"string\"]", R"({"part_number": 5})", "{broken"}) {
        SCOPED_TRACE(bad);
        testsupport::WriteFile(file, bad);
        std::string text;
        EXPECT_EQ(CodeOf([&] { testsupport::PlatformContext platform(ws.Str(), record, record); }, &text),
                  KELCode::JsonFormatError);
        EXPECT_NE(text.find("property_types.json"), std::string::npos);
        EXPECT_FALSE(CGlobalContext::Instance().IsInitialized());
    }
}

TEST_F(ContextTest, TheHandlerContextsAuthorisationAndLabels)
{
    testsupport::PlatformContext platform(ws.Str(), record, record);
    CHandlerContext handler;
    handler.SetLang("en-us");
    std::shared_ptr<CJsonObject> auth = handler.GetAuth();
    // GetAuth returns the server token and the handler's language as header-named members.
    EXPECT_EQ(auth->GetStringValue("X-VORN-ServerAuth"), "test-server-token");
    EXPECT_EQ(auth->GetStringValue("X-VORN-Lang"), "en-us");
    auth->SetStringValue("X-VORN-ServerAuth", "changed");
    EXPECT_EQ(handler.GetAuth()->GetStringValue("X-VORN-ServerAuth"), "test-server-token");  // a copy each time

    CGlobalContextSettings settings;
    settings.rootPath = ws.Str();
    settings.affinityLabel = "zone-a";
    settings.antiAffinityLabel = "zone-b";
    // The labels come from the current global settings when asked, so a PreInitialize after the
    // handler was made still shows up in it.
    CGlobalContext::Instance().PreInitialize(settings);
    EXPECT_EQ(handler.GetAffinityLabel(), "zone-a");
    EXPECT_EQ(handler.GetAntiAffinityLabel(), "zone-b");
}
