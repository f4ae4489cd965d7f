// The etcd client against a private etcd with authentication on; logins are
// counted by etcd itself (its metrics), not by the client.
#include "pkg/etcd/Client.h"
#include "pkg/log/Logger.h"

#include "testsupport/Env.h"
#include "testsupport/EtcdServer.h"
#include "testsupport/Process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <regex>
#include <thread>
#include <vector>

namespace {

const char* const kAuthFailed = "etcdserver: authentication failed, invalid user ID or password";

etcd::Config ConfigOf(const testsupport::EtcdServer& etcd)
{
    return etcd::DefaultConfig({etcd.HostPort()}, etcd.User(), etcd.Password());
}

std::string Read(const etcd::Config& config, const std::string& key)
{
    auto cli = etcd::Client::NewClient(config, nullptr);
    if (!cli.Ok()) return "<NewClient: " + cli.err.Text() + ">";
    auto v = cli.value->GetStringValue(key);
    return v.Ok() ? v.value : "<GetStringValue: " + v.err.Text() + ">";
}

// Runs the body on several threads at once; the number of bodies that failed.
int OnThreads(int count, const std::function<bool()>& body)
{
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&] {
            if (!body()) ++failed;
        });
    }
    for (auto& t : threads) t.join();
    return failed;
}

}  // namespace

TEST(EtcdClient, ClientsOfOneEndpointSetAndUserShareOneLogin)
{
    testsupport::EtcdServer etcd;
    etcd.Put("/k", "v");
    etcd::Config config = ConfigOf(etcd);
    int64_t before = etcd.Logins();

    // Many clients from many threads at once, before any token is held.
    int failed = OnThreads(8, [&] {
        for (int i = 0; i < 5; ++i) {
            auto cli = etcd::Client::NewClient(config, nullptr);
            if (!cli.Ok() || cli.value->GetStringValue("/k").value != "v") return false;
            if (cli.value->Put("/t", std::to_string(i))) return false;
        }
        return true;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(etcd.Logins() - before, 1);

    // The same set in another order is the same set.
    etcd::Config twice = config;
    twice.Endpoints = {etcd.Endpoint(), etcd.HostPort()};
    etcd::Config reversed = twice;
    reversed.Endpoints = {etcd.HostPort(), etcd.Endpoint()};
    EXPECT_EQ(Read(twice, "/k"), "v");
    EXPECT_EQ(Read(reversed, "/k"), "v");
    EXPECT_EQ(etcd.Logins() - before, 2);

    // Without a user nothing logs in, and etcd refuses the read.
    etcd::Config nobody = etcd::DefaultConfig({etcd.HostPort()}, "", "");
    EXPECT_EQ(Read(nobody, "/k"), "<GetStringValue: etcdserver: user name is empty>");
    EXPECT_EQ(etcd.Logins() - before, 2);
}

TEST(EtcdClient, ATokenEtcdRefusesBringsOneNewLoginAndOneRepeat)
{
    testsupport::EtcdServer etcd;
    etcd.Put("/k", "v");
    etcd::Config config = ConfigOf(etcd);
    auto held = etcd::Client::NewClient(config, nullptr);
    ASSERT_TRUE(held.Ok()) << held.err.Text();

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    std::string fresh = testsupport::NewTestPassword("Et_");
    std::vector<Case> cases = {
        // etcd drops every token of a user whose password is set, even to the same value.
        {"the password set again", [&] { etcd.ChangePassword(etcd.Password()); }},
        {"a new password that the settings then hold",
         [&] {
             etcd.ChangePassword(fresh);
             config.UserToken = fresh;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        int64_t before = etcd.Logins();
        // New clients from many threads at once: each is handed the token etcd
        // now refuses, and one of them logs in again.
        int failed = OnThreads(8, [&] { return Read(config, "/k") == "v"; });
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(etcd.Logins() - before, 1);
    }

    // The password changes in etcd but not in the settings. A client made
    // earlier with the first password logs in again and fails with etcd's error;
    // so does a new client, once etcd refuses the token it held; after that no
    // token is held and a new client fails at once.
    etcd.ChangePassword(testsupport::NewTestPassword("Et_"));
    EXPECT_EQ(held.value->GetStringValue("/k").err.Text(), kAuthFailed);
    EXPECT_EQ(Read(config, "/k"), std::string("<GetStringValue: ") + kAuthFailed + ">");
    EXPECT_EQ(Read(config, "/k"), std::string("<NewClient: ") + kAuthFailed + ">");
    config.UserToken = etcd.Password();
    EXPECT_EQ(Read(config, "/k"), "v");

    // etcd keeps its tokens over a restart (it replays its log), so this may
    // need no login at all; it must not need more than one.
    int64_t before = etcd.Logins();
    etcd.Restart();
    EXPECT_EQ(Read(config, "/k"), "v");
    EXPECT_LE(etcd.Logins() - before, 1);
}

TEST(EtcdClient, AWrongPasswordFailsAtOnceWhileATokenIsHeld)
{
    testsupport::EtcdServer etcd;
    etcd.Put("/k", "v");
    std::vector<std::string> records;
    logging::Logger::Options o;
    o.write = [&](std::string_view line) { records.emplace_back(line); };
    auto logger = std::make_shared<logging::Logger>(o);

    auto right = etcd::Client::NewClient(ConfigOf(etcd), logger);
    ASSERT_TRUE(right.Ok());
    int64_t before = etcd.Logins();
    std::string wrongPassword = "Wrong_" + testsupport::RandomSuffix(8);
    auto wrong = etcd::Client::NewClient(etcd::DefaultConfig({etcd.HostPort()}, etcd.User(), wrongPassword), logger);
    EXPECT_EQ(wrong.err.Text(), kAuthFailed);
    EXPECT_EQ(etcd.Logins() - before, 1);
    // The token of the right password is still held and used.
    EXPECT_EQ(right.value->GetStringValue("/k").value, "v");
    EXPECT_EQ(Read(ConfigOf(etcd), "/k"), "v");
    EXPECT_EQ(etcd.Logins() - before, 1);

    // A refused token, then a failed login: neither the password nor any token
    // (16 letters, a dot, a number) is logged.
    ASSERT_FALSE(records.empty());
    etcd.ChangePassword(wrongPassword);
    EXPECT_TRUE(right.value->GetStringValue("/k").err);
    std::regex token("[A-Za-z]{16}\\.[0-9]+");
    for (const std::string& r : records) {
        EXPECT_EQ(r.find(wrongPassword), std::string::npos) << r;
        EXPECT_FALSE(std::regex_search(r, token)) << r;
    }
}

TEST(EtcdClient, HttpsEndpointsCheckTheServerAndShowTheClientCertificate)
{
    testsupport::EtcdServer server(testsupport::EtcdTls::Server);
    testsupport::EtcdServer mutual(testsupport::EtcdTls::ServerAndClient);
    server.Put("/k", "server");
    mutual.Put("/k", "mutual");
    // The certificate names 127.0.0.1 and localhost, as written in the endpoint.
    const std::string localhost = "https://localhost:" + server.HostPort().substr(server.HostPort().rfind(':') + 1);

    auto config = [](const testsupport::EtcdServer& etcd, const std::string& endpoint, const std::string& ca,
                     const std::string& cert, const std::string& key) {
        etcd::Config c = etcd::DefaultConfig({endpoint}, etcd.User(), etcd.Password());
        c.CAFile = ca;
        c.CertFile = cert;
        c.KeyFile = key;
        return c;
    };
    const testsupport::EtcdServer& s = server;
    const testsupport::EtcdServer& m = mutual;
    const std::string tls = m.ClientKeyFile().substr(0, m.ClientKeyFile().rfind('/'));
    const std::string serverKey = tls + "/server.key", namedCert = tls + "/named.pem";
    testsupport::RunResult named = testsupport::Run(
        {"openssl", "req", "-x509", "-new", "-key", m.ClientKeyFile(), "-CA", m.CaFile(), "-CAkey", tls + "/ca.key", "-days",
         "2", "-subj", "/CN=root", "-addext", "extendedKeyUsage=clientAuth", "-out", namedCert});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    struct Case {
        const char* what;
        etcd::Config config;
        std::string read;  // what Read gives: the value, or a part of the failure
    } cases[] = {
        {"the CA of the server", config(s, s.Endpoint(), s.CaFile(), "", ""), "server"},
        {"the host's name", config(s, localhost, s.CaFile(), "", ""), "server"},
        {"the system's CAs, which do not know the test CA", config(s, s.Endpoint(), "", "", ""),
         "etcdclient: " + s.Endpoint() + ": SSLServerVerification: unable to get local issuer certificate>"},
        {"another CA", config(s, s.Endpoint(), m.CaFile(), "", ""),
         "etcdclient: " + s.Endpoint() + ": SSLServerVerification: unable to get local issuer certificate>"},
        {"plain HTTP to a TLS port", config(s, "http://" + s.HostPort(), s.CaFile(), "", ""), "<NewClient: etcdclient: "},
        {"a client certificate where one is asked for",
         config(m, m.Endpoint(), m.CaFile(), m.ClientCertFile(), m.ClientKeyFile()), "mutual"},
        {"no client certificate where one is asked for", config(m, m.Endpoint(), m.CaFile(), "", ""),
         "etcdclient: " + m.Endpoint() + ": "},
        {"a CA file that does not exist", config(s, s.Endpoint(), "/nonexistent/ca.pem", "", ""),
         "<NewClient: etcdclient: cannot use the CA file /nonexistent/ca.pem: "},
        {"a certificate without its key", config(m, m.Endpoint(), m.CaFile(), m.ClientCertFile(), ""),
         "<NewClient: etcdclient: a client certificate needs its key and a key its certificate>"},
        {"a key of another certificate", config(m, m.Endpoint(), m.CaFile(), m.ClientCertFile(), serverKey),
         "<NewClient: etcdclient: cannot use the client key " + serverKey + ": "},
        {"a client certificate with a common name, which etcd's gateway refuses",
         config(m, m.Endpoint(), m.CaFile(), namedCert, m.ClientKeyFile()),
         "etcdclient: unexpected reply with HTTP status 400: CommonName of client sending a request against gateway "
         "will be ignored and not used as expected>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string got = Read(c.config, "/k");
        if (c.read.front() == '<' || c.read.find("etcdclient") != std::string::npos) {
            EXPECT_NE(got.find(c.read), std::string::npos) << got;
        } else {
            EXPECT_EQ(got, c.read);
        }
    }

    // Writes go the same way; TLS files are not looked at for plain endpoints.
    auto cli = etcd::Client::NewClient(config(m, m.Endpoint(), m.CaFile(), m.ClientCertFile(), m.ClientKeyFile()), nullptr);
    ASSERT_TRUE(cli.Ok()) << cli.err.Text();
    ASSERT_FALSE(cli.value->Put("/written", "over TLS"));
    EXPECT_EQ(mutual.Get("/written"), "over TLS");
    testsupport::EtcdServer plain;
    plain.Put("/k", "plain");
    EXPECT_EQ(Read(config(plain, plain.HostPort(), "/nonexistent/ca.pem", "", ""), "/k"), "plain");
}
