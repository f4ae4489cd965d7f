/*
 * Checks the 2024 database record: how ParseDbParams keeps and converts members, how ToJSON writes
 * them back, how toDBParams maps them onto setupkit's connection parameters, their round trip
 * through etcd, and which names CheckVersionName takes as one folder name.
 */
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/DbParam.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Version.h"
#include "testsupport/EtcdServer.h"

#include <gtest/gtest.h>

using upgrade_api::dbParams;

TEST(DbRecord, PortAsSentAndAsNumber)
{
    // Each case pairs a body with the port text ToJSON writes back as sent and the integer
    // toDBParams derives; for example "+1433" is kept as the quoted string and becomes 1433, while
    // 5432.5, "54x" and true are kept as sent but give 0.
    struct Case {
        const char* body;
        const char* portJson;  // as kept ("null" when absent)
        int64_t port;
    } cases[] = {
        {R"({"port":5432})", "5432", 5432},       {R"({"port":"5432"})", "\"5432\"", 5432},
        {R"({})", "null", 0},                     {R"({"port":null})", "null", 0},
        {R"({"port":5432.5})", "5432.5", 0},      {R"({"port":"54x"})", "\"54x\"", 0},
        {R"({"port":5432.0})", "5432.0", 5432},   {R"({"port":true})", "true", 0},
        {R"({"port":"+1433"})", "\"+1433\"", 1433},
    };
    for (const Case& c : cases) {
        auto r = upgrade_api::ParseDbParams(c.body);
        ASSERT_TRUE(r.Ok()) << c.body;
        std::string json = r.value.ToJSON();
        EXPECT_NE(json.find(std::string("\"port\":") + c.portJson), std::string::npos) << json;
        EXPECT_EQ(r.value.toDBParams().Port, c.port) << c.body;
    }
}

TEST(DbRecord, ToDBParamsAndLeftOutMembers)
{
    // A default record writes port as null and leaves out db_name and password_encrypted_flag; the
    // parsed record below keeps both because it has them, and drops its "unknown" member.
    dbParams empty;
    EXPECT_EQ(empty.ToJSON(), R"({"db_type":"","odbc":"","host":"","port":null,"user":"","password":""})");

    auto r = upgrade_api::ParseDbParams(
        R"({"db_type":"postgres","odbc":"PostgreSQL Unicode","host":"h","port":5432,"db_name":"plm2024","user":"u",
            "password":"Yw==","password_encrypted_flag":true,"unknown":1})");
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.value.ToJSON(),
              R"({"db_type":"postgres","odbc":"PostgreSQL Unicode","host":"h","port":5432,"db_name":"plm2024","user":"u",)"
              R"("password":"Yw==","password_encrypted_flag":true})");
    // Kind and mode are fixed, odbc becomes Driver, db_name fills both DBName and NewDBName, and
    // with no exec_lang both languages are zh-cn.
    setupkit::db::DBParams p = r.value.toDBParams();
    EXPECT_EQ(p.DBKind, "business_db");
    EXPECT_EQ(p.ConnectionMode, "ODBC");
    EXPECT_EQ(p.Driver, "PostgreSQL Unicode");
    EXPECT_EQ(p.DBName, "plm2024");
    EXPECT_EQ(p.NewDBName, "plm2024");
    EXPECT_EQ(p.Lang, "zh-cn");
    EXPECT_EQ(p.ExecLang, "zh-cn");
    EXPECT_TRUE(p.PasswordEncryptedFlag);
    EXPECT_EQ(p.NewUser, "");

    // A member of the wrong JSON type fails the whole parse.
    EXPECT_FALSE(upgrade_api::ParseDbParams(R"({"password_encrypted_flag":"yes"})").Ok());
    EXPECT_FALSE(upgrade_api::ParseDbParams(R"({"user":5})").Ok());
}

TEST(DbRecord, StoredInEtcd)
{
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    ws.UseEtcd(etcd);

    // With nothing stored at the key, reading succeeds with an empty record.
    auto before = upgrade_api::readDBParam();
    ASSERT_TRUE(before.Ok()) << before.err.Text();
    EXPECT_EQ(before.value.ToJSON(), dbParams{}.ToJSON());

    dbParams rec;
    rec.db_type = "postgres";
    rec.host = "h";
    rec.port = "\"5432\"";
    rec.user = "plm2024";
    rec.password = "Yw==";
    rec.password_encrypted_flag = true;
    rec.exec_lang = "en-us";
    // saveDBParam returns an error value, so false means it stored the record; the etcd text is
    // exactly ToJSON, and exec_lang en-us later gives Lang en-us.
    ASSERT_FALSE(upgrade_api::saveDBParam(rec));
    EXPECT_EQ(etcd.Get("/vorn/plm/upgrade/database"), rec.ToJSON());
    auto after = upgrade_api::readDBParam();
    ASSERT_TRUE(after.Ok());
    EXPECT_EQ(after.value.ToJSON(), rec.ToJSON());
    EXPECT_EQ(after.value.toDBParams().Lang, "en-us");

    etcd.Put("/vorn/plm/upgrade/database", "not json");
    EXPECT_FALSE(upgrade_api::readDBParam().Ok());
}

TEST(VersionName, OneFolderName)
{
    // An empty name is accepted; ".", "..", or any name holding a slash or backslash, returns an
    // error.
    for (const char* ok : {"", "V1.0", "2024", "v 2"}) EXPECT_FALSE(upgrade_api::CheckVersionName(ok)) << ok;
    for (const char* bad : {"..", ".", "../x", "a/b", "a\\b", "/abs"}) EXPECT_TRUE(upgrade_api::CheckVersionName(bad)) << bad;
}
