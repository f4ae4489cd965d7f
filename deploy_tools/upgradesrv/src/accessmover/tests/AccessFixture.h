#pragma once
// An installation for the permission step's tests: the workspace of
// tests/fixtures/access, the shared 2024 metadata with that fixture's
// additions as the uploaded client metadata, and a PostgreSQL database in the
// installation's shape with the new model's sample installation, the
// fixture's 2024 rows and what the version's scripts and the earlier steps
// (roles, workflow instances) left in the new database; "U_CLASS_MAPPING" is
// filled by the class-mapping step as the base-data step fills it (see the
// fixture's README).
#include "testsupport/MappingFixture.h"

#include <filesystem>
#include <string>

namespace accessmovertest {

class AccessFixture : public coremovertest::MappingFixture {
protected:
    void SetUp() override
    {
        Install();
        ASSERT_NO_FATAL_FAILURE(MapClasses());
    }

    // The installation without "U_CLASS_MAPPING" filled. The uploaded 2024
    // metadata is read once per process at the first step: change it before.
    void Install()
    {
        const std::filesystem::path fixtures(UPGRADE_FIXTURES_DIR);
        testsupport::CopyTree(fixtures / "access/workspace", ws.Path());
        const std::filesystem::path meta = Version() / "client/client_config/meta_en-us";
        testsupport::CopyTree(fixtures / "meta2024", meta);
        testsupport::CopyTree(fixtures / "access/meta2024", meta);
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePlatformModel(db.Target());
        InstallData("access");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
    }

    void MapClasses()
    {
        std::string result;
        ASSERT_EQ(InvokeStep("UpgradeClassMapping", &result), 200) << result;
    }

    int32_t InvokePermission(std::string* result = nullptr) { return InvokeStep("UpgradePermission", result); }
};

}  // namespace accessmovertest
