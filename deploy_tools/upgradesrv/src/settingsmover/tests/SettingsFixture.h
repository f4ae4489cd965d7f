#pragma once
// The configuration steps' installation: the version folder of
// tests/fixtures/settings (mapping files, the uploaded client and server
// configuration, the step "UpgradeConfig"), the shared 2024 metadata with the
// fixture's additions as the uploaded client metadata, the new classes of
// tests/fixtures/mapping/meta_elements released in the configuration
// database (with the plan types of tests/fixtures/processdata/meta_elements
// and the fixture's template files), and the platform services stand-in whose
// configuration service receives what the steps write.
#include "testsupport/MappingFixture.h"
#include "testsupport/PlatformServices.h"

#include "kel/context.h"
#include "kel/http.h"
#include "kel/json.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace settingstest {

class SettingsFixture : public coremovertest::MappingFixture {
protected:
    void SetUp() override
    {
        Install("settings", {"meta2024", "settings/meta2024"});
        // The engine loads the released elements when it starts.
        platform.reset();
        testsupport::InstallMetaElements(db.Target(), Fixtures() / "mapping/meta_elements");
        testsupport::InstallMetaElements(db.Target(), Fixtures() / "processdata/meta_elements");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
        services = std::make_unique<testsupport::PlatformServices>();
    }

    void TearDown() override { services.reset(); }

    static std::filesystem::path Fixtures() { return UPGRADE_FIXTURES_DIR; }

    // The uploaded configuration folders the step reads.
    std::filesystem::path ClientCfg() const { return Version() / "client/client_config/Cfg/en-us/GlobalCfg"; }
    std::filesystem::path ServerCfg() const { return Version() / "client/server_config/Cfg/en-us/GlobalCfg"; }
    std::filesystem::path LightFiles() const { return ClientCfg() / "PlatformCfg/UICfg/LightFileMapping"; }
    std::filesystem::path PropertyMapRules() const { return ClientCfg() / "AppCfg/VornVault/Extract/Config"; }
    std::filesystem::path MatchRules() const { return ServerCfg() / "PlatformCfg/ComponentCfg/ObjectPersistence"; }

    // The requests of a method the stand-in received: "<target> <body>".
    std::vector<std::string> Requests(const std::string& method) const
    {
        std::vector<std::string> out;
        for (const auto& r : services->StandIn().Requests())
            if (r.method == method) out.push_back(r.target + " " + r.body);
        return out;
    }

    // A JSON text in the compact form the platform writes (member order kept).
    static std::string Compact(const std::string& text) { return nlohmann::ordered_json::parse(text).dump(); }
    // An expected body of tests/fixtures/settings/expected, compact.
    static std::string Expected(const std::string& name)
    {
        return Compact(testsupport::ReadFile(Fixtures() / "settings/expected" / name));
    }

    // The configuration item as the service answers it; empty when it has none.
    std::string Item(const std::string& path) const
    {
        CJsonObject reply;
        const CKELStatus status = CHttpRequest::Get(services->Address(), path,
                                                    CGlobalContext::Instance().GetServerToken(nullptr), reply);
        return status.Succeeded() ? reply.ToJson() : std::string();
    }

    std::unique_ptr<testsupport::PlatformServices> services;
};

}  // namespace settingstest
