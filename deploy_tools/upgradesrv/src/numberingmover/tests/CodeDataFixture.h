#pragma once
// An installation for the code-data step's tests: the workspace of
// tests/fixtures/codedata (version folder, property-type map), the shared
// 2024 metadata with that fixture's additions as the uploaded client metadata
// (client language zh-cn), a PostgreSQL database in the installation's shape
// with the new model's code-management classes and the fixture's 2024 rows,
// the engine started, then the documents the control panel's code-management
// metadata upgrade stores, and the platform services stand-in.
#include "testsupport/MappingFixture.h"
#include "testsupport/PlatformServices.h"

#include <filesystem>
#include <memory>
#include <string>

namespace numberingmovertest {

class CodeDataFixture : public coremovertest::MappingFixture {
protected:
    void SetUp() override
    {
        language = "zh-cn";
        testsupport::CopyTree(Fixture() / "workspace", ws.Path());
        const std::filesystem::path meta = Version() / "client/client_config/meta_zh-cn";
        testsupport::CopyTree(std::filesystem::path(UPGRADE_FIXTURES_DIR) / "meta2024", meta);
        if (std::filesystem::exists(Fixture() / "meta2024")) testsupport::CopyTree(Fixture() / "meta2024", meta);
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePersonClass(db.Target());
        testsupport::InstallMetaElements(db.Target(), testsupport::PlatformModelFixtures());
        testsupport::InstallMetaElements(db.Target(), Fixture() / "meta_elements");
        db.Target().Exec(
            "INSERT INTO plm_person VALUES (9007199254740991, 'person', now(), 'upgrade', 'system', 0, false)");
        InstallData("codedata");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
        // The panel upgrades the code-management metadata after the engine
        // started, just before the step.
        db.Target().Exec(testsupport::ReadFile(Fixture() / "sql/store.sql"));
        services = std::make_unique<testsupport::PlatformServices>();
    }

    static std::filesystem::path Fixture() { return std::filesystem::path(UPGRADE_FIXTURES_DIR) / "codedata"; }

    int32_t Invoke(std::string* result = nullptr) { return InvokeStep("UpgradeCodeData", result); }

    // The requests the services stand-in received, as "METHOD target".
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> out;
        for (const auto& r : services->StandIn().Requests()) out.push_back(r.method + " " + r.target);
        return out;
    }

    std::unique_ptr<testsupport::PlatformServices> services;
};

}  // namespace numberingmovertest
