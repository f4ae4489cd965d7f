#pragma once
// An installation for the data migrator's and the strategies' tests: the
// mapping workspace of tests/fixtures/mapping with the shared 2024 metadata as
// its uploaded client metadata, a PostgreSQL database in the installation's
// shape (2024 schema, target tables, the acting user, the released new-model
// classes) and the platform context filled as the server engine fills it.
// InstallData adds the 2024 rows and the new tables the steps migrate. Tests
// of another fixture folder install it in their own SetUp with Install and
// InstallData. A test program that includes it links migrationstate,
// runnerlib and carrierlib.
#include "carrierlib/Carrier.h"
#include "runnerlib/Runner.h"
#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/TempDir.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace coremovertest {

class MappingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Install("mapping", {"meta2024", "mapping/meta2024"});
        // Its link "BOM" is "BOMLink" here, whose middle table cannot be taken
        // for the snapshot-owner class's.
        std::filesystem::remove(Version() / "client/client_config/meta_en-us/Relationship/BOM.xml");
        // The base data holds no link; git keeps no empty folder.
        std::filesystem::create_directories(Version() / "basedata/link");
    }

    // The installation of a fixture folder of tests/fixtures: its workspace,
    // the 2024 metadata folders (each over the ones before it) as the
    // uploaded client metadata, the test keys, the person class and the acting
    // user, the released new-model classes of its meta_elements, and the
    // platform context.
    void Install(const std::string& fixture, std::initializer_list<const char*> meta2024)
    {
        const std::filesystem::path fixtures(UPGRADE_FIXTURES_DIR);
        testsupport::CopyTree(fixtures / fixture / "workspace", ws.Path());
        for (const char* folder : meta2024)
            testsupport::CopyTree(fixtures / folder, Version() / "client/client_config/meta_en-us");
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePersonClass(db.Target());
        testsupport::InstallMetaElements(db.Target(), fixtures / fixture / "meta_elements");
        db.Target().Exec(
            "INSERT INTO plm_person VALUES (9007199254740991, 'person', now(), 'upgrade', 'system', 0, false)");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
    }

    // The installation of a fixture folder of tests/fixtures on the new
    // model's sample installation (testsupport::CreatePlatformModel): its
    // workspace, its meta2024 folder as the uploaded client metadata, the test
    // keys, the acting user, the platform context and the fixture's rows
    // (InstallData).
    void InstallOnPlatformModel(const std::string& fixture)
    {
        const std::filesystem::path fixtures = std::filesystem::path(UPGRADE_FIXTURES_DIR) / fixture;
        testsupport::CopyTree(fixtures / "workspace", ws.Path());
        testsupport::CopyTree(fixtures / "meta2024", Version() / "client/client_config/meta_en-us");
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePlatformModel(db.Target());
        db.Target().Exec("INSERT INTO plm_person (object_id, internal_name, name, person_type) "
                         "VALUES (9007199254740991, 'person', 'upgrade', 'system')");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
        InstallData(fixture);
    }

    // The 2024 rows and the new database's tables and sequences of the
    // fixture's sql folder (legacy.sql as the 2024 login, target.sql as the
    // target login), as the 2024 data and the version's database scripts
    // leave them before the steps run.
    void InstallData(const std::string& fixture = "mapping")
    {
        const std::filesystem::path sql = std::filesystem::path(UPGRADE_FIXTURES_DIR) / fixture / "sql";
        db.Legacy().Exec(testsupport::ReadFile(sql / "legacy.sql"));
        db.Target().Exec(testsupport::ReadFile(sql / "target.sql"));
    }

    testsupport::Rows Query(const std::string& sql) { return db.Target().Query(sql); }
    bool Exists(const std::string& table)
    {
        return Query("SELECT 1 FROM pg_tables WHERE tablename = '" + table + "'").size() == 1;
    }

    // A step of the version's strategy configuration as the panel starts it:
    // the status code, and the result text.
    int32_t InvokeStep(const std::string& step, std::string* text = nullptr)
    {
        const std::string context = Context();
        char* buffer = nullptr;
        uint64_t length = 0;
        CallStatus status = InvokeUpgradeStrategy(context.data(), static_cast<int64_t>(context.size()), step.data(),
                                                  static_cast<int64_t>(step.size()), &buffer, &length);
        if (buffer != nullptr) {
            if (text) text->assign(buffer, length);
            FreeString(buffer);
        }
        return status.code;
    }

    // A handler context and a migration state on this installation, as the
    // strategy runner prepares them for a step.
    void InitializeContexts(CHandlerContext& handler, CMigrationState& state) const
    {
        handler.Initialize();
        CJsonObject context;
        context.CreateFrom(Context());
        state.Initialize(context);
    }

    // The texts of the "errormsg" records of a function that begin so.
    static std::vector<std::string> Logged(const testsupport::LogCapture& log, const std::string& function,
                                           const std::string& prefix)
    {
        std::vector<std::string> texts;
        for (const auto& r : log.WithKey("errormsg"))
            if (r.function == function && r.text.rfind(prefix, 0) == 0) texts.push_back(r.text);
        return texts;
    }

    // The version folder of the workspace.
    std::filesystem::path Version() const { return ws / "install/upgrade/supported_version/9.0.1"; }
    std::string VersionFile(const std::string& relative) const { return (Version() / relative).string(); }
    // The upgrade context as the control panel writes it, in the run's
    // language, with `param` as its "param" object when one is set.
    std::string Context() const
    {
        const std::string context = testsupport::UpgradeContext(db, "9.0.1", language);
        if (param.empty()) return context;
        CJsonObject object;
        object.CreateFrom(context);
        CJsonObject parameter;
        parameter.CreateFrom(param);
        SetJsonObject(object, "param", parameter);
        return object.ToJson();
    }

    std::string language = "en-us";
    // The step's parameter object as the workflow routes send it; empty gives
    // {"state": 0, "from": "", "to": ""}.
    std::string param;

    testsupport::TempDir ws{"mapping"};
    testsupport::PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
};

}  // namespace coremovertest
