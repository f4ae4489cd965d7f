// The built upgradepanel against a private etcd with authentication on: how
// often its routes log in, counted by etcd itself.
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "deploy_tools/upgrade/tests/PanelProcess.h"
#include "testsupport/Env.h"
#include "testsupport/EtcdServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <regex>

namespace {

// Gives the "error" string of a JSON reply. It falls back to a marker text when there is no reply,
// or when the body is not a JSON object with an "error" member. Parsing with exceptions turned off
// makes a malformed body yield a non-object rather than throw, so such bodies take the last branch
// and show the raw body.
std::string ErrorOf(const httplib::Result& r)
{
    if (!r) return "<no reply>";
    auto j = nlohmann::json::parse(r->body, nullptr, false);
    return j.is_object() && j.contains("error") ? j["error"].get<std::string>() : "<no error member: " + r->body + ">";
}

// A running panel over a workspace whose etcd.json names the server, which
// holds the version "V2.0".
struct PanelOnEtcd {
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    // Built only in the constructor, after etcd.json and the version key are in place. Being
    // declared last, it is destroyed before ws and etcd.
    std::unique_ptr<paneltest::RunningPanel> panel;
    int port = 0;
    // The order is needed: the workspace must name the server and the version key must be set
    // before the panel starts. The port from WaitServing is kept for clients, and the tests check
    // it is above zero before sending anything.
    explicit PanelOnEtcd(testsupport::EtcdTls tls = testsupport::EtcdTls::None) : etcd(tls)
    {
        ws.UseEtcd(etcd);
        etcd.Put("/vorn/plm/upgrade/version", "V2.0");
        panel = std::make_unique<paneltest::RunningPanel>(paneltest::InstallProgram(ws.Root()), std::vector<std::string>{"-s"});
        port = panel->WaitServing();
    }
};

}  // namespace

// The panel's login count is read from etcd's own counter, so the test sees logins the panel
// itself would not report.
TEST(PanelEtcdLogin, RoutesShareOneLoginAndLogInAgainOnlyWhenEtcdRefusesTheToken)
{
    PanelOnEtcd p;
    testsupport::EtcdServer& etcd = p.etcd;
    paneltest::Workspace& ws = p.ws;
    paneltest::RunningPanel& panel = *p.panel;
    ASSERT_GT(p.port, 0) << panel.proc->Stdout() << panel.proc->Stderr();
    httplib::Client cli("127.0.0.1", p.port);
    // True only when both routes reply 200, so a failed login on either route shows up as false.
    auto routesAnswer = [&] {
        auto version = cli.Get("/api/upgrade/version");
        auto config = cli.Get("/api/upgrade/config");
        return version && version->status == 200 && config && config->status == 200;
    };

    // Two rounds mean four requests over two routes. A difference of exactly 1 shows that both
    // routes share one login and reuse it from request to request.
    int64_t before = etcd.Logins();
    EXPECT_TRUE(routesAnswer());
    EXPECT_TRUE(routesAnswer());
    EXPECT_EQ(etcd.Logins() - before, 1);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // Each case changes credentials on the etcd side. The first sets the same password again, and
    // the second sets a new one that UseEtcd writes into etcd.json. In both, the test expects
    // exactly one new login over the next round.
    std::vector<Case> cases = {
        {"the password set again", [&] { etcd.ChangePassword(etcd.Password()); }},
        {"a new password that etcd.json then holds",
         [&] {
             etcd.ChangePassword(testsupport::NewTestPassword("Et_"));
             ws.UseEtcd(etcd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        before = etcd.Logins();
        EXPECT_TRUE(routesAnswer());
        EXPECT_EQ(etcd.Logins() - before, 1);
    }

    // A wrong password in etcd.json fails at once with etcd's error, though a
    // token of the right one is held.
    std::string wrong = "Wrong_" + testsupport::RandomSuffix(10);
    // etcd.json now holds a wrong password while the panel still holds a token from the right one.
    // The expected 500 with etcd's text shows that the changed file is acted on at once rather
    // than the held token being reused.
    ws.WriteEtcdJson({etcd.HostPort()}, {}, etcd.User(), wrong);
    auto refused = cli.Get("/api/upgrade/version");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    EXPECT_EQ(ErrorOf(refused), "etcdserver: authentication failed, invalid user ID or password");
    ws.UseEtcd(etcd);
    // After the right credentials are restored, the test expects no new login, so the token held
    // from before serves again.
    before = etcd.Logins();
    EXPECT_TRUE(routesAnswer());
    EXPECT_EQ(etcd.Logins() - before, 0);

    // Neither a password nor a token (16 letters, a dot, a number) is printed.
    panel.proc->Stop();
    std::regex token("[A-Za-z]{16}\\.[0-9]+");
    for (const std::string& out : {panel.proc->Stdout(), panel.proc->Stderr()}) {
        EXPECT_EQ(out.find(etcd.Password()), std::string::npos);
        EXPECT_EQ(out.find(wrong), std::string::npos);
        EXPECT_FALSE(std::regex_search(out, token));
    }
}

TEST(PanelEtcdLogin, AnHttpsEtcdThatAsksForAClientCertificate)
{
    // Here the etcd server asks for a client certificate, so the default workspace TLS settings
    // must carry one for these routes to work.
    PanelOnEtcd p(testsupport::EtcdTls::ServerAndClient);
    ASSERT_GT(p.port, 0) << p.panel->proc->Stdout() << p.panel->proc->Stderr();
    testsupport::EtcdServer& etcd = p.etcd;
    httplib::Client cli("127.0.0.1", p.port);

    auto version = cli.Get("/api/upgrade/version");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->status, 200) << version->body;
    EXPECT_EQ(nlohmann::json::parse(version->body)["current_version"], "V2.0") << version->body;
    auto put = cli.Put("/api/upgrade/version", R"({"version":"V3.0"})", "application/json");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 200) << put->body;
    // Read straight from etcd, so the PUT is shown to have reached the server, not just answered
    // 200.
    EXPECT_EQ(etcd.Get("/vorn/plm/upgrade/version"), "V3.0");

    // Without the client certificate etcd refuses the connection.
    p.ws.WriteEtcdJson({etcd.Endpoint()}, {}, etcd.User(), etcd.Password(), {etcd.CaFile(), "", ""});
    auto refused = cli.Put("/api/upgrade/version", R"({"version":"V2.0"})", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    EXPECT_EQ(etcd.Get("/vorn/plm/upgrade/version"), "V3.0");
}
