#pragma once
// An installation for the data migrator's and the strategies' tests: the
// mapping workspace of tests/fixtures/mapping with the shared 2024 metadata as
// its uploaded client metadata, a PostgreSQL database in the installation's
// shape (2024 schema, target tables, the acting user, the released new-model
// classes) and the platform context filled as the server engine fills it.
#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace coremovertest {

class MappingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path fixtures(UPGRADE_FIXTURES_DIR);
        testsupport::CopyTree(fixtures / "mapping/workspace", ws.Path());
        testsupport::CopyTree(fixtures / "meta2024", Version() / "client/client_config/meta_en-us");
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePersonClass(db.Target());
        testsupport::InstallMetaElements(db.Target(), fixtures / "mapping/meta_elements");
        db.Target().Exec(
            "INSERT INTO plm_person VALUES (9007199254740991, 'person', now(), 'upgrade', 'system', 0, false)");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
    }

    // The version folder of the workspace.
    std::filesystem::path Version() const { return ws / "install/upgrade/supported_version/9.0.1"; }
    std::string VersionFile(const std::string& relative) const { return (Version() / relative).string(); }
    // The upgrade context as the control panel writes it.
    std::string Context() const { return testsupport::UpgradeContext(db, "9.0.1", "en-us"); }

    testsupport::TempDir ws{"mapping"};
    testsupport::PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
};

}  // namespace coremovertest
