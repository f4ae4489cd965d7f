// The built upgradepanel, run from a fixture workspace against a private etcd,
// driven over HTTP.
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "deploy_tools/upgrade/tests/PanelProcess.h"
#include "testsupport/Env.h"
#include "testsupport/EtcdServer.h"
#include "testsupport/Process.h"
#include "testsupport/SlowClients.h"
#include "testsupport/TempDir.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>

namespace fs = std::filesystem;
using testsupport::ChildProcess;

namespace {

using paneltest::InstallProgram;
using paneltest::ListTree;
using paneltest::PrintedPort;
using paneltest::RunningPanel;

// Reads the fixture site's index.html, which is the body expected for the site root and for every
// fallback path.
std::string Index()
{
    return testsupport::ReadFile(paneltest::FixturePath("panel/workspace/install/websites/upgrade/index.html"));
}

}  // namespace

TEST(PanelProgram, HelpPrintsUsageAndTouchesNothing)
{
    testsupport::TempDir ws("panelhelp");
    std::string program = InstallProgram(ws.Path());
    for (const char* flag : {"-h", "--help"}) {
        auto r = testsupport::Run({program, flag}, {}, ws.Str());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << r.out;
        // Each option must be named in the usage text, spelled as the program prints it.
        for (const char* opt : {"--port", "--slience", "--debug", "--help"}) EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
        // A JSON record would carry a "level" member; none may be printed before help.
        EXPECT_EQ(r.out.find("\"level\""), std::string::npos) << "no log record before help";
        EXPECT_EQ(r.out.find("Upgrade Control Panel"), std::string::npos);
    }
    // Only the installed program may be in the workspace afterwards, so help creates no files or
    // folders.
    EXPECT_EQ(ListTree(ws.Path()), (std::vector<std::string>{"bin", "bin/upgradepanel"}));
}

TEST(PanelProgram, ServesTheSiteAndTheRestApi)
{
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    ws.UseEtcd(etcd);
    std::string program = InstallProgram(ws.Root());

    RunningPanel panel(program, {"-s"});  // no port: a free one
    int port = panel.WaitServing();
    ASSERT_GT(port, 0) << panel.proc->Stdout() << panel.proc->Stderr();
    std::string printed = panel.proc->Stdout();
    EXPECT_NE(printed.find("\n\nUpgrade Control Panel:\033[0;34m http://"), std::string::npos) << printed;

    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(30, 0);

    // Static site, index fallback, folder listing, unmatched requests.
    auto root = cli.Get("/upgrade");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->status, 200);
    EXPECT_EQ(root->body, Index());
    auto head = cli.Head("/upgrade");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    auto css = cli.Get("/upgrade/css/app.css");
    ASSERT_TRUE(css);
    EXPECT_EQ(css->body, "body { color: #123456; }\n");
    EXPECT_EQ(css->get_header_value("Content-Type"), "text/css; charset=utf-8");
    auto listing = cli.Get("/upgrade/docs/");
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->status, 200);
    EXPECT_NE(listing->body.find("<a href=\"readme.txt\">readme.txt</a>"), std::string::npos) << listing->body;
    // Unknown pages, paths with "..", and percent-encoded ".." all get 200 with the index page,
    // never the keys.json file they name.
    for (const char* path : {"/upgrade/no/such/page", "/upgrade/../install/setup_info/keys.json", "/upgrade/%2e%2e/%2e%2e/install/setup_info/keys.json"}) {
        auto fallback = cli.Get(path);
        ASSERT_TRUE(fallback) << path;
        EXPECT_EQ(fallback->status, 200) << path;
        EXPECT_EQ(fallback->body, Index()) << path;
    }
    // Requests outside the site and API get status 200 with a plain-text "404 Not Found" body, not
    // a 404 status.
    auto unmatched = cli.Get("/nothing/here");
    ASSERT_TRUE(unmatched);
    EXPECT_EQ(unmatched->status, 200);
    EXPECT_EQ(unmatched->body, "404 Not Found");
    EXPECT_EQ(unmatched->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    // A PUT to this route, and the methods FOO and TRACE below, get the same 200 "404 Not Found"
    // reply as an unmatched path.
    auto wrongMethod = cli.Put("/api/upgrade/func/check_rt", "", "application/json");
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 200);
    EXPECT_EQ(wrongMethod->body, "404 Not Found");
    for (const char* method : {"FOO", "TRACE"}) {
        httplib::Request unknown;
        unknown.method = method;
        unknown.path = "/api/upgrade/func/check_rt";
        auto r = cli.send(unknown);
        ASSERT_TRUE(r) << method;
        EXPECT_EQ(r->status, 200) << method;
        EXPECT_EQ(r->body, "404 Not Found") << method;
    }

    // Version routes.
    auto versions = cli.Get("/api/upgrade/version");
    ASSERT_TRUE(versions);
    EXPECT_EQ(versions->status, 200);
    // Before any PUT the current version is the empty string.
    EXPECT_EQ(versions->body, R"({"supportted_versions":["V1.0","V2.0"],"current_version":""})");
    // The extra member is ignored. Success replies carry "application/json" without a charset,
    // unlike the error replies checked below.
    auto put = cli.Put("/api/upgrade/version", R"({"version":"V2.0","extra":true})", "application/json");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 200);
    EXPECT_EQ(put->body, "{}");
    EXPECT_EQ(put->get_header_value("Content-Type"), "application/json");
    // Checked directly in etcd, so the route must have written the key.
    EXPECT_EQ(etcd.Get("/vorn/plm/upgrade/version"), "V2.0");
    EXPECT_EQ(cli.Get("/api/upgrade/version")->body, R"({"supportted_versions":["V1.0","V2.0"],"current_version":"V2.0"})");
    auto config = cli.Get("/api/upgrade/config");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->status, 200);
    EXPECT_EQ(config->body,
              R"({"workflow_template_path":null,"client_config_path":{"alpha":"client_config/alpha","meta":"client_config/meta",)"
              R"("zeta":"client_config/zeta"},"server_config_path":{"server":"server_config"},"current_version":"V2.0"})");

    // Error replies.
    auto badBody = cli.Put("/api/upgrade/version", "{\"version\": secret-looking", "application/json");
    ASSERT_TRUE(badBody);
    EXPECT_EQ(badBody->status, 400);
    EXPECT_EQ(badBody->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_TRUE(nlohmann::json::parse(badBody->body).contains("error"));
    EXPECT_EQ(badBody->body.find("secret-looking"), std::string::npos);
    // A non-string version and one holding "../" are both refused with 400, and the stored version
    // stays "V2.0".
    auto wrongKind = cli.Put("/api/upgrade/version", R"({"version":2})", "application/json");
    EXPECT_EQ(wrongKind->status, 400);
    auto escape = cli.Put("/api/upgrade/version", R"({"version":"../../setup_info"})", "application/json");
    EXPECT_EQ(escape->status, 400);
    EXPECT_EQ(etcd.Get("/vorn/plm/upgrade/version"), "V2.0");

    // A version with no matching folder is still accepted with 200; only the config route then
    // fails, with 500 and a JSON error.
    auto noFolder = cli.Put("/api/upgrade/version", R"({"version":"V9"})", "application/json");
    EXPECT_EQ(noFolder->status, 200);
    auto noConfig = cli.Get("/api/upgrade/config");
    ASSERT_TRUE(noConfig);
    EXPECT_EQ(noConfig->status, 500);
    EXPECT_TRUE(nlohmann::json::parse(noConfig->body).contains("error"));

    // No configuration database is recorded: the code-data step ends before any upgrade.
    auto noConfigDb = cli.Post("/api/upgrade/func/upgrade_code_data", "", "application/json");
    ASSERT_TRUE(noConfigDb);
    EXPECT_EQ(noConfigDb->status, 500);
    EXPECT_EQ(noConfigDb->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(nlohmann::json::parse(noConfigDb->body)["error"],
              "<Msg:Connection config error, Code:0xA4C000B5, Level:1, Scope:0>");

    // etcd refuses the login: the route answers 500, and no text shows the password.
    std::string wrong = "Wrong_" + testsupport::RandomSuffix(10);
    ws.WriteEtcdJson({etcd.HostPort()}, {}, etcd.User(), wrong);
    auto refused = cli.Get("/api/upgrade/version");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    EXPECT_EQ(refused->body.find(wrong), std::string::npos);
    // With the right credentials back, the same route answers 200 again.
    ws.UseEtcd(etcd);
    EXPECT_EQ(cli.Get("/api/upgrade/version")->status, 200);

    panel.proc->Stop();
    std::string out = panel.proc->Stdout(), err = panel.proc->Stderr();
    // The program's own records are JSON lines of the console logger.
    bool sawRecord = false;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 tests for a prefix, so only lines beginning with {"level": are
        // parsed. The banner and request log lines are skipped.
        if (line.rfind("{\"level\":", 0) != 0) continue;
        auto j = nlohmann::ordered_json::parse(line);
        if (j["msg"] == "readVersion") sawRecord = true;
    }
    EXPECT_TRUE(sawRecord) << out;
    // The request log line pads the method to a fixed width before the quoted path.
    EXPECT_NE(out.find("GET     \"/api/upgrade/version\""), std::string::npos) << "request log line";
    // Neither the real password nor the wrong one may appear in either stream.
    for (const std::string& secret : {etcd.Password(), wrong}) {
        EXPECT_EQ(out.find(secret), std::string::npos);
        EXPECT_EQ(err.find(secret), std::string::npos);
    }
}

TEST(PanelProgram, WithoutTheSiteFolderTheApiIsStillServed)
{
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    ws.UseEtcd(etcd);
    // The site folder is removed before the program is installed, so the panel starts without it.
    fs::remove_all(ws / "install/websites");
    std::string program = InstallProgram(ws.Root());
    int fixed = testsupport::FreePort();
    RunningPanel panel(program, {"--slience", "--port", std::to_string(fixed)});
    // With a fixed port given, WaitServing must report exactly that port.
    ASSERT_EQ(panel.WaitServing(), fixed) << panel.proc->Stdout();
    httplib::Client cli("127.0.0.1", fixed);
    auto site = cli.Get("/upgrade/index.html");
    ASSERT_TRUE(site);
    // Site paths now get a real 404 status, while the API route still answers 200.
    EXPECT_EQ(site->status, 404);
    EXPECT_EQ(cli.Get("/upgrade")->status, 404);
    EXPECT_EQ(cli.Get("/api/upgrade/version")->status, 200);
}

TEST(PanelProgram, TakenFixedPortIsReportedAndEndsWithAFailureAfterTheBrowserTask)
{
    paneltest::Workspace ws;
    std::string program = InstallProgram(ws.Root());

    // Another listener holds the port.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed sin_port asks the system for any free port, and getsockname reads back the one it
    // chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);

    // A stand-in for the desktop's opener records what it was asked to open.
    testsupport::TempDir tools("opener");
    fs::path opened = tools / "opened.txt";
    // A script named xdg-open writes its first argument to opened.txt. Its folder is put first on
    // PATH so the panel finds it before any other.
    testsupport::WriteFile(tools / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\n");
    fs::permissions(tools / "xdg-open", fs::perms::owner_all);
    // If PATH is unset, a basic system path is used after the script's folder.
    std::string path = tools.Str() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");

    RunningPanel panel(program, {"-p", std::to_string(port)}, {{"PATH", path}});
    int code = panel.proc->Wait(30000);
    // The socket is closed only after the panel has exited, so the port stays taken for the whole
    // run.
    close(fd);
    // Reported, naming the port, and ended with a failure status.
    EXPECT_EQ(code, 1) << panel.proc->Stdout() << panel.proc->Stderr();
    std::string out = panel.proc->Stdout();
    const std::string all = out + panel.proc->Stderr();
    EXPECT_NE(all.find("engine.Run"), std::string::npos) << all;
    // The report must carry the listen error text for that port number.
    EXPECT_NE(all.find("listen tcp :" + std::to_string(port) + ":"), std::string::npos) << all;
    EXPECT_NE(out.find("Upgrade Control Panel:"), std::string::npos) << out;
    // The banner is printed with the taken port even though listening on it fails.
    EXPECT_EQ(PrintedPort(out), port);
    std::smatch first;
    std::regex url(R"(http://[0-9.]+:[0-9]+/upgrade)");
    ASSERT_TRUE(std::regex_search(out, first, url));
    // The way out waited for the browser task, which opened the first address.
    ASSERT_TRUE(fs::exists(opened));
    // printf '%s' adds no newline, so the file must equal the first printed address exactly.
    EXPECT_EQ(testsupport::ReadFile(opened), first.str());
}

TEST(PanelProgram, SlowClientsAreDroppedAfterTheHeaderTimeoutSettingAndHoldNoOneUp)
{
    paneltest::Workspace ws;
    std::string program = InstallProgram(ws.Root());
    // The header timeout is set to 2 seconds through the environment.
    RunningPanel panel(program, {"-s"}, {{"UPGRADE_HEADER_TIMEOUT", "2"}});
    int port = panel.WaitServing();
    ASSERT_GT(port, 0) << panel.proc->Stdout() << panel.proc->Stderr();

    // 200 slow connections are opened on the panel's port, as set by the SlowClients options.
    testsupport::SlowClients slow(port, {200, std::chrono::milliseconds(1000), false, false});
    httplib::Client cli("127.0.0.1", port);
    cli.set_connection_timeout(20, 0);
    cli.set_read_timeout(20, 0);
    // While the slow connections are open, a normal request must still get the index, so they hold
    // no one up.
    auto site = cli.Get("/upgrade");
    ASSERT_TRUE(site) << httplib::to_string(site.error());
    EXPECT_EQ(site->status, 200);
    EXPECT_EQ(site->body, Index());

    // All 200 must end within 60 seconds.
    ASSERT_TRUE(slow.WaitEnded(200, std::chrono::seconds(60))) << slow.Ended().size() << " of 200 ended";
    std::vector<std::chrono::milliseconds> open = slow.Ended();
    // Even the shortest-lived connection lasted at least the 2-second header timeout, so none was
    // dropped early.
    EXPECT_GE(*std::min_element(open.begin(), open.end()), std::chrono::seconds(2));
}

TEST(PanelProgram, AHeaderTimeoutSettingItCannotUseEndsItWithAFailure)
{
    paneltest::Workspace ws;
    std::string program = InstallProgram(ws.Root());
    // "5s" is not a whole number, so the panel cannot use this setting.
    RunningPanel panel(program, {"-s"}, {{"UPGRADE_HEADER_TIMEOUT", "5s"}});
    EXPECT_EQ(panel.proc->Wait(30000), 1) << panel.proc->Stdout() << panel.proc->Stderr();
    const std::string all = panel.proc->Stdout() + panel.proc->Stderr();
    EXPECT_NE(all.find("engine.Run"), std::string::npos) << all;
    // The message quotes the given value and the accepted range of 1 to 3600 seconds.
    EXPECT_NE(all.find("UPGRADE_HEADER_TIMEOUT [5s] is not a whole number of seconds from 1 to 3600"), std::string::npos)
        << all;
}
