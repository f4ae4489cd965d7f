/*
 * Prepares the platform layer as an installation has it, for tests: it writes the workspace key
 * file, stores metadata element documents in the "meta_element" table, builds connection records
 * and the upgrade context as JSON text, and fills the process-wide context. The connection records
 * and the 2024 "db_cfg" object come from one builder, which places the ODBC text under either the
 * Windows or the Linux member. PlatformContext pre-initialises the global context, synchronises
 * the config and business datasource records, and then initialises it; its destructor
 * uninitialises it.
 */
#include "testsupport/Platform.h"

#include "MetaElements.h"

#include "testsupport/Env.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/TempDir.h"

#include "kel/context.h"
#include "kel/json.h"
#include "kel/secrets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace testsupport {

const char* const kTestPasswordKeyHex = "6b13bf97baf28f0293c78504b848b11b3a8cf784a3b47c729eafae6e166c6013";
const char* const kTestPasswordIvHex = "3c801f46309bd73847f4d4b4e3470b1e";

void WriteTestKeys(const std::filesystem::path& root)
{
    auto path = root / "install/setup_info/keys.json";
    WriteFile(path, std::string(R"({"password_key": ")") + kTestPasswordKeyHex + R"(", "password_iv": ")" +
                        kTestPasswordIvHex + "\"}\n");
    // permissions() replaces the mode by default, so the file ends up with exactly owner read and
    // write (0600), whatever the process umask gave it.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Makes a SQL string literal by doubling each single quote, so O'Brien becomes 'O''Brien'.
// Backslashes are left as they are.
static std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::vector<nlohmann::json> InstallMetaElementDocuments(OdbcSession& session, const std::filesystem::path& folder)
{
    // IF NOT EXISTS lets several folders be installed into one database in turn, for example
    // CreatePersonClass followed by further documents.
    session.Exec(
        "CREATE TABLE IF NOT EXISTS meta_element (State varchar(16) NOT NULL, owner_type integer NOT NULL, "
        "creator varchar(128), creation_datetime timestamp, lastmodifier varchar(128), lastmodify_datetime timestamp, "
        "meta_type varchar(32) NOT NULL, internal_name varchar(128) NOT NULL, meta jsonb NOT NULL)");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // directory_iterator gives no set order. Sorting gives the file-name order that callers rely
    // on for the returned documents and for the order of insertion.
    std::sort(files.begin(), files.end());
    std::vector<nlohmann::json> documents;
    for (const auto& file : files) {
        // emplace_back returns the stored element, so doc refers into the result vector. A parse
        // error, or a missing "meta_type" or "internal_name", throws and leaves the earlier files
        // already inserted.
        const nlohmann::json& doc = documents.emplace_back(nlohmann::json::parse(ReadFile(file)));
        const std::string type = Quote(doc.at("meta_type").get<std::string>());
        const std::string name = Quote(doc.at("internal_name").get<std::string>());
        // INSERT … SELECT … WHERE NOT EXISTS skips a document whose meta_type and internal_name
        // are already released with owner type 0. Such a document is still returned in the result.
        // The stored meta is the compact dump of the parsed document, not the file's own text.
        session.Exec("INSERT INTO meta_element (State, owner_type, creator, creation_datetime, lastmodifier, "
                     "lastmodify_datetime, meta_type, internal_name, meta) SELECT 'release', 0, 'test', now(), '', now(), " +
                     type + ", " + name + ", " + Quote(doc.dump()) +
                     " WHERE NOT EXISTS (SELECT 1 FROM meta_element WHERE State = 'release' AND owner_type = 0 AND "
                     "meta_type = " + type + " AND internal_name = " + name + ")");
    }
    return documents;
}

void InstallMetaElements(OdbcSession& session, const std::filesystem::path& folder)
{
    InstallMetaElementDocuments(session, folder);
}

std::filesystem::path MetaElementFixtures()
{
    return std::filesystem::path(UPGRADE_SOURCE_DIR) / "tests/fixtures/meta_elements";
}

std::filesystem::path PlatformModelFixtures()
{
    return std::filesystem::path(UPGRADE_SOURCE_DIR) / "tests/fixtures/platform_model";
}

// The ODBC connection text of a PostgreSQL database with the driver as the placeholder.
static std::string OdbcText(const PgDatabase& db, const std::string& driverPlaceholder)
{
    // With port 5432 and database "d", this gives
    // "Driver={${windows_driver}};Server=<host>;Port=5432;Database=d;", with the placeholder
    // inside the braces.
    return "Driver={" + driverPlaceholder + "};Server=" + db.Host() + ";Port=" + std::to_string(db.Port()) +
           ";Database=" + db.Name() + ";";
}

// A PostgreSQL database's {"connection_mode", "connection_param", "database_type"}
// object: the connection text under the Windows or the Linux member, the other empty.
static nlohmann::ordered_json PgConnectionConfig(const std::string& windowsText, const std::string& linuxText,
                                                 const std::string& user, const std::string& password)
{
    // ordered_json keeps the members in the order written here, so dump() emits them in this
    // order.
    nlohmann::ordered_json param = {
        {"windows_connection_string", windowsText},
        {"linux_connection_string", linuxText},
        {"connection_timeout", 120},
        {"dsn", "PLM"},
        {"pwd", password},
        {"query_timeout", 120},
        {"uid", user},
        {"charset", ""},
        {"character_code", ""},
        {"connection_string_for_dotnet", ""},
        {"driver", ""}};
    return {{"connection_mode", "ODBC"}, {"connection_param", param}, {"database_type", "PostgreSQL"}};
}

std::string PgConnectionRecord(const std::string& root, const PgDatabase& db, const std::string& user,
                               const std::string& password)
{
    // The ODBC text goes under the Linux member and the Windows member stays empty. The password
    // is stored as kelsecrets encrypts it under the workspace root.
    nlohmann::ordered_json record = {
        {"content", PgConnectionConfig("", OdbcText(db, "${windows_driver}"), user,
                                       kelsecrets::EncryptPassword(root, password))},
        {"description", nlohmann::json::object()},
        {"display_name", nlohmann::json::object()},
        {"extra", nlohmann::json::object()}};
    return record.dump();
}

void CreatePersonClass(OdbcSession& target)
{
    // The CREATE has no IF NOT EXISTS, so a second call on the same database makes Exec throw.
    target.Exec(
        "CREATE TABLE plm_person (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, "
        "name varchar(128), person_type varchar(32), login_count integer, disabled boolean, login_name varchar(128), "
        "person_state varchar(32), admin_flag smallint)");
    InstallMetaElements(target, MetaElementFixtures());
}

void CreateFixturePackageTables(PgDatabase& db)
{
    // Runs as the 2024 login, so the bare name lands in that login's own schema.
    db.Legacy().Exec("CREATE TABLE legacy_item (id integer PRIMARY KEY, name varchar(64))");
    db.Target().Exec(
        "CREATE TABLE fixture_rows (id serial PRIMARY KEY, tag varchar(32), legacy_count bigint, user_name varchar(64), "
        "lang varchar(16), param_state varchar(16), param_text varchar(256))");
}

static nlohmann::ordered_json LegacyDbConfigJson(const PgDatabase& db, const std::string& driverPlaceholder)
{
    // Unlike PgConnectionRecord, the text goes under the Windows member and the password stays
    // plain.
    return PgConnectionConfig(OdbcText(db, driverPlaceholder), "", db.LegacyUser(), db.LegacyPassword());
}

std::string LegacyDbConfig(const PgDatabase& db, const std::string& driverPlaceholder)
{
    return LegacyDbConfigJson(db, driverPlaceholder).dump();
}

std::string UpgradeContext(const PgDatabase& db, const std::string& version, const std::string& language, int state)
{
    // The acting user's object id 9007199254740991 is 2^53 - 1, the row that the fixtures insert
    // into plm_person. Callers such as MappingFixture may replace "param".
    nlohmann::ordered_json ctx = {
        {"version", version},
        {"db_cfg", LegacyDbConfigJson(db, "${windows_driver}")},
        {"db_user", db.LegacyUser()},
        {"db_name", db.Name()},
        {"user", {{"internal_name", "person"}, {"object_id", 9007199254740991LL}, {"name", "upgrade"}}},
        {"lang", language},
        {"param", {{"state", state}, {"from", ""}, {"to", ""}}}};
    return ctx.dump();
}

PlatformContext::PlatformContext(const std::string& root, const std::string& configRecord,
                                 const std::string& businessRecord)
{
    CGlobalContextSettings settings;
    settings.kind = "upgrade";
    settings.rootPath = root;
    settings.configPath = root + "/";
    settings.logPath = "";
    settings.tempPath = root + "/";
    settings.logName = "upgrade";
    settings.databaseDriver = GetPgServer().odbcDriver;
    CGlobalContext& global = CGlobalContext::Instance();
    global.PreInitialize(settings);
    // This order is needed: PreInitialize comes first, then both datasource records, then
    // Initialize, which loads the metadata dictionary from them.
    global.SyncRuntimeParameter(CGlobalContext::kConfigDatasourceKey, configRecord, 1);
    global.SyncRuntimeParameter(CGlobalContext::kBusinessDatasourceKey, businessRecord, 1);
    auto token = std::make_shared<CJsonObject>();
    // The token's language is fixed at "zh-cn", whatever language the upgrade context carries.
    token->SetStringValue("X-VORN-Lang", "zh-cn");
    token->SetStringValue("X-VORN-ServerAuth", "test-server-token");
    global.Initialize({"config"}, token, "business_db", "127.0.0.1", 9596);
}

// Both datasources get the same target-login record, each built by its own call to
// PgConnectionRecord.
PlatformContext::PlatformContext(const std::string& root, const PgDatabase& db)
    : PlatformContext(root, PgConnectionRecord(root, db, db.TargetUser(), db.TargetPassword()),
                      PgConnectionRecord(root, db, db.TargetUser(), db.TargetPassword()))
{
}

PlatformContext::~PlatformContext()
{
    CGlobalContext::Instance().Uninitialize();
}

}  // namespace testsupport
