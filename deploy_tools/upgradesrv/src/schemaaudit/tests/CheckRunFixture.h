#pragma once
// The workspace of a metadata check run: tests/fixtures/metacheck/workspace
// (version "9.0.1" with the step's strategy configuration and the client
// language "en-us"; the message file) with the shipped metadata as the
// version's "Meta" folder and the uploaded metadata as its client metadata;
// edits of those folders; and a migration state on it whose 2024 connection
// goes to a PostgreSQL database in the installation's shape.
#include "../../legacymodel/tests/FixtureEdit.h"
#include "MetaCheckFixture.h"
#include "MigrationState.h"
#include "kel/context.h"
#include "kel/json.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace metachecktest {

namespace fs = std::filesystem;

inline fs::path VersionFolder(const fs::path& root) { return root / "install/upgrade/supported_version/9.0.1"; }
inline fs::path ShippedFolder(const fs::path& root) { return VersionFolder(root) / "Meta"; }
inline fs::path UploadedFolder(const fs::path& root) { return VersionFolder(root) / "client/client_config/meta/en-us"; }
inline fs::path MessageFile(const fs::path& root) { return root / "install/upgrade/multilanguage/strings/info.json"; }
inline fs::path ResultFile(const fs::path& root) { return VersionFolder(root) / "checkMetaError.json"; }
inline fs::path Golden(const std::string& name) { return fs::path(UPGRADE_FIXTURES_DIR) / "metacheck/golden" / name; }

inline void LayOutWorkspace(const fs::path& root)
{
    testsupport::CopyTree(fs::path(UPGRADE_FIXTURES_DIR) / "metacheck/workspace", root);
    testsupport::CopyTree(MetaCheckFolder("shipped"), ShippedFolder(root));
    testsupport::CopyTree(MetaCheckFolder("uploaded"), UploadedFolder(root));
}

// A new upload: the client metadata folder replaced by a copy of a fixture
// folder ("shipped" or "uploaded").
inline void Upload(const fs::path& root, const std::string& side)
{
    fs::remove_all(UploadedFolder(root));
    testsupport::CopyTree(MetaCheckFolder(side), UploadedFolder(root));
}

// A class of its own (no parent, no behaviour, one property) listed first.
inline void AddClass(const fs::path& metaFolder, const std::string& name)
{
    testsupport::WriteFile(metaFolder / ("Class/" + name + ".xml"),
                           R"(<?xml version="1.0" encoding="UTF-8"?>
<ClassMeta>
  <Class type="0" internalName=")" + name + R"(" displayname=")" + name +
                               R"(" classid="1099" table="T_EXTRA" recycleable="true" authorizable="true">
    <Behaviors>
    </Behaviors>
    <Properties>
      <Property internalName="Name" displayname="Name" field="NAME">
        <DataType type="9" length="128"/>
      </Property>
    </Properties>
  </Class>
</ClassMeta>
)");
    Replace(metaFolder / "Meta.xml", "<CommonClasses>", "<CommonClasses>\n    <Class internalName=\"" + name + "\"/>");
}

// The class no longer listed in the folder's Meta.xml.
inline void DropClass(const fs::path& metaFolder, const std::string& name)
{
    Replace(metaFolder / "Meta.xml", "<Class internalName=\"" + name + "\"/>", "");
}

class CheckRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LayOutWorkspace(ws.Path());
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePersonClass(db.Target());
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
    }

    // The migration state of a run in `language`.
    std::unique_ptr<CMigrationState> State(const std::string& language = "en-us")
    {
        CJsonObject context;
        context.CreateFrom(testsupport::UpgradeContext(db, "9.0.1", language));
        auto state = std::make_unique<CMigrationState>();
        state->Initialize(context);
        return state;
    }

    testsupport::TempDir ws{"metacheck"};
    testsupport::PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
    CHandlerContext handler;
};

}  // namespace metachecktest
