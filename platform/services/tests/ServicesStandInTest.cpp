// The platform services stand-in over real loopback HTTP, with the platform
// layer's own client.
#include "platformservices/ServicesStandIn.h"

#include "kel/context.h"
#include "kel/http.h"
#include "kel/json.h"

#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/PlatformServices.h"
#include "testsupport/Process.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using platformservices::ServicesStandIn;
using platformservices::Settings;

std::shared_ptr<CJsonObject> Token()
{
    auto token = std::make_shared<CJsonObject>();
    token->SetStringValue("X-VORN-ServerAuth", "signed-server-token");
    token->SetStringValue("X-VORN-Lang", "zh-cn");
    return token;
}

// Parses the text into a CJsonObject for the request bodies.
CJsonObject Json(const std::string& text)
{
    CJsonObject object;
    object.CreateFrom(text);
    return object;
}

// A stand-in without databases on a free port, its store in a temporary folder.
class StandInTest : public ::testing::Test {
protected:
    StandInTest() : services(MakeSettings(store.Str())) { services.Start("127.0.0.1", 0); }
    static Settings MakeSettings(const std::string& folder)
    {
        Settings settings;
        settings.storeFolder = folder;
        // The default vault instances give the one instance, vault01, and the disks the vault test
        // lists.
        settings.vaultInstances = testsupport::DefaultVaultInstances();
        return settings;
    }
    std::string Base() const { return services.BaseAddress(); }
    // The files of the store, each expected below its folder `sub`.
    size_t StoredFilesAllBelow(const std::string& sub) const
    {
        // Walks the whole store recursively and counts regular files only. Each file must start
        // with "<store>/<sub>/", and the count lets a test check that nothing extra was written.
        size_t n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(store.Path()))
            if (e.is_regular_file()) {
                ++n;
                EXPECT_EQ(e.path().string().rfind(store.Str() + "/" + sub + "/", 0), 0u) << e.path();
            }
        return n;
    }

    TempDir store{"standin"};
    ServicesStandIn services;
};

// Reads use this path; writes use the same path with "management" inserted after "config", as
// kItemWrite shows.
const std::string kItem = "/api/config/service_config/service/workflow/config_directory/designer/config_name/";
const std::string kItemWrite =
    "/api/config/management/service_config/service/workflow/config_directory/designer/config_name/";

}  // namespace

TEST_F(StandInTest, ConfigurationItemsAreReadAsTheyWereWritten)
{
    CJsonObject reply;
    CKELStatus s = CHttpRequest::Get(Base(), kItem + "usage_restriction", Token(), reply);
    // Reading an item never written gives the not-found code.
    EXPECT_EQ(s.GetErrorCode(), static_cast<int32_t>(0xA4C0004F));

    // Member order and nested values are kept; a name holding "/" is one name.
    CJsonObject item = Json(R"({"content":{"values":["role","person"],"b":1,"a":2}})");
    // The second name holds "/" and "..". Encoded as one path segment, it must come back as one
    // item, not a nested path.
    for (const std::string& name : {std::string("usage_restriction"), std::string("a/b ../c")}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(CHttpRequest::Put(Base(), kItemWrite + CHttpRequest::EncodePathSegment(name), Token(), item, reply)
                        .Succeeded());
        CJsonObject read;
        ASSERT_TRUE(CHttpRequest::Get(Base(), kItem + CHttpRequest::EncodePathSegment(name), Token(), read).Succeeded());
        EXPECT_EQ(read.ToJson(), R"({"content":{"values":["role","person"],"b":1,"a":2}})");
    }
    // Items are written below "management" only, and are JSON objects.
    std::string text;
    // A PUT on the read path is answered with HTTP 405.
    CKELStatus wrongPlace = CHttpRequest::Request(Base(), "PUT", kItem + "x", Token(), "{}", text);
    EXPECT_NE(wrongPlace.GetErrorMessage().find("HTTP 405"), std::string::npos) << wrongPlace.GetErrorMessage();
    // A JSON array is refused as an item; the reply text says why.
    EXPECT_TRUE(CHttpRequest::Request(Base(), "PUT", kItemWrite + "x", Token(), "[1,2]", text).Failed());
    EXPECT_NE(text.find("not a JSON object"), std::string::npos);

    // The vault instances the stand-in serves.
    ASSERT_TRUE(
        CHttpRequest::Request(Base(), "GET", "/api/config/server_config/kind/vaultd/instances", Token(), "", text)
            .Succeeded());
    // The instance list is the names of the configured vault instances.
    EXPECT_EQ(text, R"(["vault01"])");

    // Everything stays inside the store folder.
    EXPECT_EQ(StoredFilesAllBelow("config"), 2u);
}

TEST_F(StandInTest, VaultFilesComeBackAsTheyWereStoredAndStayInTheStore)
{
    std::string text;
    // Lists each disk of vault01 with its paths in configured order, including a backslash path.
    ASSERT_TRUE(CHttpRequest::Request(Base(), "GET", "/api/vault_vault01/virtual_disk", Token(), "", text).Succeeded());
    EXPECT_EQ(text,
              R"([{"virtual_disk":"disk01","paths":["/vault01/files","D:\\vault01\\old"]},)"
              R"({"virtual_disk":"disk02","paths":["/vault01/more"]}])");

    TempDir local;
    std::string bytes;
    // 100000 bytes cycling through values 0 to 250, NUL included, so binary content must survive
    // the round trip unchanged.
    for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i % 251);
    WriteFile(local / "in.bin", bytes);
    // Disk, path and name are each encoded as a single segment, so slashes and backslashes inside
    // the path stay part of it.
    auto file = [](const std::string& disk, const std::string& path, const std::string& name) {
        return "/api/vault_vault01/files/" + CHttpRequest::EncodePathSegment(disk) + "/" +
               CHttpRequest::EncodePathSegment(path) + "/" + CHttpRequest::EncodePathSegment(name);
    };
    // Names that would climb out of a folder are only names here.
    for (const std::string& name : {std::string("plain.dwg"), std::string(".."), std::string("../../escape"),
                                    std::string("100%.bin"), std::string("工艺卡.xml")}) {
        SCOPED_TRACE(name);
        const std::string path = file("disk01", "D:\\vault01\\old", name);
        ASSERT_TRUE(CHttpRequest::PutFile(Base(), path, Token(), (local / "in.bin").string(), text).Succeeded());
        ASSERT_TRUE(CHttpRequest::GetFile(Base(), path, Token(), (local / "out.bin").string()).Succeeded());
        EXPECT_EQ(ReadFile(local / "out.bin"), bytes);
    }
    // Five names give five stored files, all below the vault folder. ".." and "../../escape" were
    // stored as ordinary names.
    EXPECT_EQ(StoredFilesAllBelow("vault"), 5u);
    // The store's parent folder holds no "escape" file.
    EXPECT_FALSE(std::filesystem::exists(store.Path().parent_path() / "escape"));

    // Only the instance's disks and their paths take files.
    struct Case {
        const char* label;
        std::string path;
    };
    // Each case must be refused: vault02 is not configured, disk09 does not exist, "/vault01/more"
    // belongs to disk02, and a path differing only in letter case does not match.
    const std::vector<Case> cases = {
        {"unknown instance", "/api/vault_vault02/files/disk01/%2Fvault01%2Ffiles/a"},
        {"unknown disk", file("disk09", "/vault01/files", "a")},
        {"path of another disk", file("disk01", "/vault01/more", "a")},
        {"path spelled otherwise", file("disk01", "/VAULT01/files", "a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CHttpRequest::PutFile(Base(), c.path, Token(), (local / "in.bin").string(), text).GetErrorCode(),
                  static_cast<int32_t>(0xA4C0004F));
    }

    // Delete: gone afterwards, and a second delete finds nothing.
    const std::string path = file("disk02", "/vault01/more", "x.txt");
    ASSERT_TRUE(CHttpRequest::PutFile(Base(), path, Token(), (local / "in.bin").string(), text).Succeeded());
    // The first delete succeeds; the second and the following read both get the not-found code.
    EXPECT_TRUE(CHttpRequest::Request(Base(), "DELETE", path, Token(), "", text).Succeeded());
    EXPECT_EQ(CHttpRequest::Request(Base(), "DELETE", path, Token(), "", text).GetErrorCode(),
              static_cast<int32_t>(0xA4C0004F));
    EXPECT_EQ(CHttpRequest::GetFile(Base(), path, Token(), (local / "gone").string()).GetErrorCode(),
              static_cast<int32_t>(0xA4C0004F));
}

TEST_F(StandInTest, EveryRequestIsRecordedAndTheFileCopyHidesTheToken)
{
    TempDir dir;
    const std::string recordFile = (dir / "record.jsonl").string();
    // The record file is set before the requests, so both of them are written to it.
    services.SetRecordFile(recordFile);
    CJsonObject reply;
    ASSERT_TRUE(CHttpRequest::Put(Base(), kItemWrite + "rule", Token(), Json(R"({"content":{"x":1}})"), reply).Succeeded());
    std::string text;
    // A null token sends no headers, so this request is refused; it is still recorded.
    EXPECT_TRUE(CHttpRequest::Request(Base(), "GET", "/api/config/nothing/here", nullptr, "", text).Failed());

    const std::vector<platformservices::RecordedRequest> requests = services.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].target, kItemWrite + "rule");
    EXPECT_EQ(requests[0].body, R"({"content":{"x":1}})");
    EXPECT_EQ(requests[0].status, 200);
    // Turns the recorded header list into a map so headers can be looked up by name.
    std::map<std::string, std::string> headers(requests[0].headers.begin(), requests[0].headers.end());
    // The in-memory record keeps the token as sent; only the file copy masks it.
    EXPECT_EQ(headers["X-VORN-ServerAuth"], "signed-server-token");
    EXPECT_EQ(headers["X-VORN-Lang"], "zh-cn");
    EXPECT_EQ(headers["Content-Type"], "application/json");
    // Without the server token nothing is served, and that is recorded too.
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].status, 401);

    const std::string written = ReadFile(recordFile);
    EXPECT_EQ(written.find("signed-server-token"), std::string::npos);
    // The file is JSON lines; the first line is the PUT.
    nlohmann::json first = nlohmann::json::parse(written.substr(0, written.find('\n')));
    EXPECT_EQ(first["headers"]["X-VORN-ServerAuth"], "***");
    EXPECT_EQ(first["headers"]["X-VORN-Lang"], "zh-cn");
    EXPECT_EQ(first["target"], kItemWrite + "rule");
    // The record file must not be readable by other users.
    EXPECT_EQ(std::filesystem::status(recordFile).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);

    services.ClearRequests();
    EXPECT_TRUE(services.Requests().empty());
}

TEST_F(StandInTest, WorkflowTemplateRegistrations)
{
    // The organisation route needs both the internal name and the object id; the class route needs
    // only the internal name.
    const std::string org = "/api/workflow_meta/management/organizations/internal_name/department/object_id/42/templates";
    const std::string cls = "/api/workflow_meta/management/meta_classes/internal_name/part/templates";
    CJsonObject reply;
    ASSERT_TRUE(CHttpRequest::Post(Base(), org, Token(),
                                   Json(R"({"templates":[{"id":"T1","enable_flag":true,"inherit_flag":false}]})"), reply)
                    .Succeeded());
    // A new id is appended after T1.
    ASSERT_TRUE(CHttpRequest::Post(Base(), org, Token(), Json(R"({"templates":[{"id":"T2","enable_flag":true}]})"), reply)
                    .Succeeded());
    // The same template again replaces its registration.
    ASSERT_TRUE(CHttpRequest::Post(Base(), org, Token(),
                                   Json(R"({"templates":[{"id":"T1","enable_flag":true,"inherit_flag":true}]})"), reply)
                    .Succeeded());
    // The class registrations live in a file separate from the organisation's, so T3 does not
    // appear under the organisation.
    ASSERT_TRUE(
        CHttpRequest::Post(Base(), cls, Token(), Json(R"({"templates":[{"id":"T3","enable_flag":true}]})"), reply).Succeeded());
    CJsonObject read;
    ASSERT_TRUE(CHttpRequest::Get(Base(), org, Token(), read).Succeeded());
    // T1 keeps first position with its new inherit_flag, and T2 follows.
    EXPECT_EQ(read.ToJson(),
              R"({"templates":[{"id":"T1","enable_flag":true,"inherit_flag":true},{"id":"T2","enable_flag":true}]})");
    ASSERT_TRUE(CHttpRequest::Get(Base(), cls, Token(), read).Succeeded());
    EXPECT_EQ(read.ToJson(), R"({"templates":[{"id":"T3","enable_flag":true}]})");

    struct Case {
        const char* label;
        std::string path;
        std::string body;
        int32_t code;
    };
    // The first three are POSTs refused with 400, which shows up as an HTTP error. The last is a
    // GET on a class never registered, giving the not-found code.
    const std::vector<Case> cases = {
        // an associated object type without a class: two slashes in a row
        {"no class name", "/api/workflow_meta/management/meta_classes/internal_name//templates",
         R"({"templates":[{"id":"T4"}]})", KELCode::HttpError},
        {"no templates member", cls, R"({"id":"T4"})", KELCode::HttpError},
        {"a template without id", cls, R"({"templates":[{"enable_flag":true}]})", KELCode::HttpError},
        {"nothing registered yet", "/api/workflow_meta/management/meta_classes/internal_name/doc/templates", "",
         static_cast<int32_t>(0xA4C0004F)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string text;
        // An empty body selects GET, a non-empty one POST.
        EXPECT_EQ(CHttpRequest::Request(Base(), c.body.empty() ? "GET" : "POST", c.path, Token(), c.body, text)
                      .GetErrorCode(),
                  c.code);
    }
    // The refused POSTs left the class's stored list as it was.
    ASSERT_TRUE(CHttpRequest::Get(Base(), cls, Token(), read).Succeeded());
    EXPECT_EQ(read.ToJson(), R"({"templates":[{"id":"T3","enable_flag":true}]})");
}

TEST_F(StandInTest, DatabaseServicesWithoutADatabaseSayItPlainly)
{
    std::string text;
    // Without a configuration database the meta service answers 503, and the body names the
    // missing database.
    CKELStatus meta = CHttpRequest::Request(Base(), "GET", "/api/meta/property_sets/internal_name/x", Token(), "", text);
    EXPECT_NE(meta.GetErrorMessage().find("HTTP 503"), std::string::npos) << meta.GetErrorMessage();
    EXPECT_NE(text.find("no configuration database"), std::string::npos);
    // Persistence likewise fails, naming the business database.
    EXPECT_TRUE(CHttpRequest::Request(Base(), "POST", "/api/persistence/nodes/internal_name/x/func/store", Token(),
                                      R"({"entity":{}})", text)
                    .Failed());
    EXPECT_NE(text.find("no business database"), std::string::npos);
}

TEST(StandInSettings, FilesAndAddresses)
{
    // The relative store "run/services" is resolved against the base folder "/ws"; an absolute
    // store is kept as given.
    Settings s = platformservices::ParseSettings(
        R"({"address":"http://127.0.0.1:9101","store":"run/services",
            "vault_instances":[{"name":"vault01","virtual_disks":[{"virtual_disk":"disk01","paths":["/a","/b"]}]}]})",
        "/ws");
    EXPECT_EQ(s.address, "http://127.0.0.1:9101");
    EXPECT_EQ(s.storeFolder, "/ws/run/services");
    ASSERT_EQ(s.vaultInstances.size(), 1u);
    EXPECT_EQ(s.vaultInstances[0].disks[0].paths, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(platformservices::ParseSettings(R"({"store":"/abs"})", "/ws").storeFolder, "/abs");

    // Each text must raise a JSON format error. They are in turn: not JSON, not an object, no
    // store, a store that is not a string, vault_instances not an array, an instance without a
    // name, and a path that is not a string.
    const std::vector<std::string> malformed = {
        "not json", "[]", R"({})", R"({"store":5})", R"({"store":"s","vault_instances":{}})",
        R"({"store":"s","vault_instances":[{"virtual_disks":[]}]})",
        R"({"store":"s","vault_instances":[{"name":"v","virtual_disks":[{"virtual_disk":"d","paths":[1]}]}]})"};
    for (const std::string& text : malformed) {
        SCOPED_TRACE(text);
        EXPECT_EQ(testsupport::CodeOf([&] { platformservices::ParseSettings(text, "/ws"); }), KELCode::JsonFormatError);
    }

    struct Case {
        std::string address;
        bool ok;
        std::string host;
        int port;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:9101", true, "127.0.0.1", 9101}, {"http://localhost:80/", true, "localhost", 80},
        {"http://[::1]:9101", true, "::1", 9101},           {"http://127.0.0.1:0", true, "127.0.0.1", 0},
        {"http://10.0.0.5:9101", false, "", 0},             {"https://127.0.0.1:9101", false, "", 0},
        {"http://127.0.0.1", false, "", 0},                 {"http://127.0.0.1:70000", false, "", 0},
        {"127.0.0.1:9101", false, "", 0},                   {"http://0.0.0.0:9101", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The outputs are preset so a success has to overwrite both; on failure they are not
        // checked.
        std::string host = "unchanged";
        int port = -1;
        EXPECT_EQ(platformservices::ParseLoopbackAddress(c.address, host, port), c.ok);
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
    ServicesStandIn open(Settings{});
    // Start refuses the all-interfaces host and fails with a nonzero code.
    EXPECT_NE(testsupport::CodeOf([&] { open.Start("0.0.0.0", 0); }), 0);
}

TEST(StandInProgram, ServesUntilStoppedAndDumpsItsRecord)
{
    TempDir dir;
    WriteFile(dir / "settings.json",
              R"({"store":"store","vault_instances":[{"name":"v1","virtual_disks":[{"virtual_disk":"d","paths":["/p"]}]}]})");
    // Runs the server program in `dir`, listening on a free loopback port and recording to a file
    // there.
    testsupport::ChildProcess program({std::string(UPGRADE_BINARY_DIR) + "/bin/platformservices_server", "--settings",
                                       (dir / "settings.json").string(), "--listen", "http://127.0.0.1:0", "--record",
                                       (dir / "record.jsonl").string()},
                                      dir.Str());
    ASSERT_TRUE(program.WaitForOutput("listening on http://", 20000)) << program.Stderr();
    const std::string out = program.Stdout();
    const size_t at = out.find("http://");
    // Takes the base address from the rest of the "listening on" line, up to its newline.
    const std::string base = out.substr(at, out.find('\n', at) - at);
    std::string text;
    ASSERT_TRUE(CHttpRequest::Request(base, "GET", "/api/config/server_config/kind/vaultd/instances", Token(), "", text)
                    .Succeeded());
    EXPECT_EQ(text, R"(["v1"])");
    // The record file is read only after Stop; it must then hold the PUT with the token masked and
    // no plain token anywhere.
    program.Stop();
    // The relative store "store" from the settings shows up as a folder in `dir`.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "store"));
    const std::string record = ReadFile(dir / "record.jsonl");
    EXPECT_NE(record.find(R"("X-VORN-ServerAuth":"***")"), std::string::npos) << record;
    EXPECT_EQ(record.find("signed-server-token"), std::string::npos);
}
