#pragma once
// An installation for the project strategies' tests: the workspace of
// tests/fixtures/projectdata (version "9.0.1" with the project mapping files
// and the step "UpgradeProjectData"), the shared 2024 metadata with that
// fixture's project classes and links as the uploaded client metadata, and a
// PostgreSQL database in the installation's shape with the new model's sample
// installation and the project classes and links on top, the fixture's 2024
// rows and what the earlier steps left in the new database (see the
// fixture's README). Steps run through the strategy runner as the panel
// starts them.
#include "testsupport/MappingFixture.h"

#include <filesystem>
#include <string>

namespace plannermovertest {

class ProjectFixture : public coremovertest::MappingFixture {
protected:
    void SetUp() override
    {
        testsupport::CopyTree(Fixture() / "workspace", ws.Path());
        const std::filesystem::path meta = Version() / "client/client_config/meta_en-us";
        testsupport::CopyTree(std::filesystem::path(UPGRADE_FIXTURES_DIR) / "meta2024", meta);
        testsupport::CopyTree(Fixture() / "meta2024", meta);
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePlatformModel(db.Target(), {Fixture() / "meta_elements"});
        db.Target().Exec("INSERT INTO plm_person (object_id, internal_name, name, person_type) "
                         "VALUES (9007199254740991, 'person', 'upgrade', 'system')");
        InstallData("projectdata");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
    }

    static std::filesystem::path Fixture() { return std::filesystem::path(UPGRADE_FIXTURES_DIR) / "projectdata"; }
    std::string ProjectManagementFile(const std::string& relative) const
    {
        return VersionFile("projectmanagement/" + relative);
    }
    int32_t InvokeProjectData(std::string* result = nullptr) { return InvokeStep("UpgradeProjectData", result); }
    std::string Count(const std::string& table) { return *db.Target().Scalar("SELECT count(*) FROM " + table); }
};

}  // namespace plannermovertest
