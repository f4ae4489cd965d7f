#pragma once
// An installation for the panel's own steps, served over a loopback port: a
// fixture workspace with version "9.0.1" (its strategy configuration written by
// the test, naming the test plug-in package "upgradefixture"), a private etcd
// holding the target version, the 2024 database record, the preferred language,
// the configuration database's record and the business database's record, one
// real PostgreSQL database that is the configuration and the business database
// (metadata element tables, person class, the test package's tables), and the
// platform context filled as the server engine fills it.
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "pkg/web/Engine.h"
#include "pkg/web/tests/Serving.h"
#include "testsupport/EtcdServer.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace paneltest {

class StepEnvironment {
public:
    StepEnvironment();
    ~StepEnvironment();

    // POST /api/upgrade/<route> with the body.
    httplib::Result Post(const std::string& route, const std::string& body = "");
    // Writes the version's strategy configuration.
    void WriteStrategies(const nlohmann::json& config);
    // The 2024 database record in etcd, with the stored (encrypted) password.
    void PutLegacyDatabase(const std::string& storedPassword);
    // The version folder.
    std::filesystem::path VersionFolder() const;
    // The "error" member of an error object reply.
    static std::string ErrorText(const httplib::Result& r);

    Workspace ws;
    testsupport::EtcdServer etcd;
    testsupport::PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
    web::Engine engine;
    std::unique_ptr<webtest::Serving> serving;
};

// One strategy configuration entry of the test package.
nlohmann::json FixtureStrategy(const std::string& className, const nlohmann::json& parameters);

}  // namespace paneltest
