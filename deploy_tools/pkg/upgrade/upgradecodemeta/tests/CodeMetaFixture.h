#pragma once
// Test helpers of the code-management upgrade: a loopback stand-in of the
// translation web service that records what it received, and a workspace with
// the fixture version folder, the configuration database on PostgreSQL and a
// connection factory for it.
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "deploy_tools/pkg/upgrade/upgradecodemeta/Translate.h"
#include "deploy_tools/pkg/upgrade/upgradecodemeta/UpgradeCodeMeta.h"
#include "pkg/meta/tests/MetaStoreFixture.h"
#include "pkg/rdb/ConnectionConfig.h"
#include "pkg/rdb/ConnectionString.h"
#include "pkg/rdb/DBFactory.h"

#include "testsupport/Env.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace codemetatest {

// An environment variable set for the life of the object, then put back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (m_old) {
            setenv(m_name.c_str(), m_old->c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// The translation web service on a loopback port, taken as the service's
// address while it lives. By default it answers each request with the label
// as "EN(" + label + ")".
class TranslateStandIn {
public:
    struct Received {
        std::string method;
        std::string path;
        std::multimap<std::string, std::string> params;  // decoded query
        std::string target;                              // the request line's target as sent
        std::string contentType;
        std::string body;
    };
    using Handler = std::function<void(const Received&, httplib::Response&)>;

    TranslateStandIn()
    {
        m_handler = [](const Received& r, httplib::Response& res) {
            auto body = nlohmann::json::parse(r.body);
            nlohmann::json answer;
            answer["data"]["translations"] = {{{"translatedText", "EN(" + body.at("q").get<std::string>() + ")"}}};
            res.set_content(answer.dump(), "application/json");
        };
        m_server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Received r{req.method, req.path, {req.params.begin(), req.params.end()}, req.target,
                       req.get_header_value("Content-Type"), req.body};
            Handler h;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_received.push_back(r);
                h = m_handler;
            }
            h(r, res);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() only ends a server that is already running.
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_address.emplace(upgradecodemeta::kTranslateAddressEnv, "http://127.0.0.1:" + std::to_string(m_port));
    }
    ~TranslateStandIn()
    {
        m_server.stop();
        m_thread.join();
    }

    void Answer(int status, const std::string& body)
    {
        SetHandler([status, body](const Received&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
    }
    void SetHandler(Handler h)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handler = std::move(h);
    }
    std::vector<Received> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    int Port() const { return m_port; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
    Handler m_handler;
    std::optional<ScopedEnv> m_address;
};

// Every row of the metadata store whole (its columns, the document and its
// last modification), sorted: what a run that changes nothing leaves as it was.
inline std::vector<std::string> ElementRows(testsupport::OdbcSession& target)
{
    std::vector<std::string> out;
    for (const auto& r : target.Query(
             "SELECT concat_ws(' | ', State, owner_type, meta_type, internal_name, creator, creation_datetime, "
             "lastmodifier, lastmodify_datetime, meta::text) FROM meta_element ORDER BY 1")) {
        out.push_back(*r[0]);
    }
    return out;
}

// The locale whose language the run detects ("zh-tw" -> "zh_TW.UTF-8").
inline std::string LocaleOf(const std::string& language)
{
    std::string l = language;
    l[2] = '_';
    l[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(l[3])));
    l[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(l[4])));
    return l + ".UTF-8";
}

inline std::filesystem::path FixtureVersion() { return paneltest::FixturePath("codemeta/version"); }

// A workspace holding the fixture version folder (its client configuration in
// the folder of the language), the configuration database with the fixture's
// elements, and the run's settings.
class CodeMetaEnv {
public:
    explicit CodeMetaEnv(const std::string& language = "zh-cn")
        : m_locale("LC_ALL", LocaleOf(language)), versionFolder(ws / ("install/upgrade/supported_version/" + version))
    {
        namespace fs = std::filesystem;
        testsupport::CopyTree(FixtureVersion(), versionFolder);
        const fs::path cfg = versionFolder / "client/client_config/Cfg";
        if (language != "zh-cn") fs::rename(cfg / "zh-cn", cfg / language);
        db.pg.Target().Exec(metatest::ReadFixture("codemeta/store.sql"));

        rdb::ConnectionConfig c;
        c.connection_mode = "ODBC";
        c.database_type = "PostgreSQL";
        c.connection_param.windows_connection_string = "Driver={${windows_driver}};Server=" + db.pg.Host() +
                                                       ";Port=" + std::to_string(db.pg.Port()) +
                                                       ";Database=" + db.pg.Name();
        c.connection_param.uid = db.pg.TargetUser();
        c.connection_param.pwd = db.pg.TargetPassword();
        rdb::SetDatabaseDriver(&c, testsupport::GetPgServer().odbcDriver);
        factory.AddConnectionString("config_db", rdb::ToJSON(c));
        upgradecodemeta::ConfigDBType = "PostgreSQL";
        upgradecodemeta::Version = version;
    }

    std::filesystem::path ModuleCfg(const std::string& language = "zh-cn") const
    {
        return versionFolder / ("client/client_config/Cfg/" + language + "/GlobalCfg/ModuleCfg/MDMgr");
    }

    // Every row as "state owner_type meta_type internal_name", sorted.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        for (const auto& r : db.pg.Target().Query(
                 "SELECT State || ' ' || owner_type || ' ' || meta_type || ' ' || internal_name FROM meta_element "
                 "ORDER BY meta_type, internal_name, owner_type")) {
            out.push_back(*r[0]);
        }
        return out;
    }
    // The document of the one row of owner type, kind and name.
    nlohmann::json Document(int owner, const std::string& type, const std::string& name)
    {
        auto rows = db.pg.Target().Query("SELECT meta::text FROM meta_element WHERE owner_type = " + std::to_string(owner) +
                                         " AND meta_type = '" + type + "' AND internal_name = '" + name + "'");
        EXPECT_EQ(rows.size(), 1u) << type << " " << name;
        return rows.empty() ? nlohmann::json() : nlohmann::json::parse(*rows[0][0]);
    }

    paneltest::Workspace ws;
    metatest::MetaDb db;
    ScopedEnv m_locale;
    std::string version = "V3.0";
    std::filesystem::path versionFolder;
    rdb::DBFactory factory{db.log.logger};
};

}  // namespace codemetatest
