#pragma once
// An installation for the workflow-template step's tests: version "9.0.1" of
// a temporary workspace with the uploaded templates of
// tests/fixtures/flowdef/upload, its script mapping and the 2024 metadata of
// tests/fixtures/flowdef/meta2024 as the uploaded client metadata; a
// PostgreSQL database in the installation's shape with the 2024 rows and the
// target tables of tests/fixtures/flowdef/sql; the platform context filled as
// the server engine fills it; and the platform services stand-in. Contexts()
// gives a handler context and a migration state as the runner prepares them.
#include "WfMetaTestKinds.h"

#include "MigrationState.h"
#include "kel/context.h"
#include "kel/json.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/PlatformServices.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace wfmetatest {

class WfTemplateStepFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path fixtures(UPGRADE_FIXTURES_DIR);
        testsupport::CopyTree(fixtures / "strategy_workspace/install/upgrade/supported_version/9.0.1", Version());
        testsupport::CopyTree(fixtures / "flowdef/upload", Version() / "client/workflow_template");
        testsupport::CopyTree(fixtures / "flowdef/meta2024", Version() / "client/client_config/meta_en-us");
        testsupport::WriteFile(Version() / "wfmeta/script/Mapping.json", testsupport::ReadFile(Fixture("Mapping.json")));
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePersonClass(db.Target());
        db.Target().Exec("INSERT INTO plm_person VALUES (9007199254740991, 'person', now(), 'upgrade', 'system', 0, false)");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
        services = std::make_unique<testsupport::PlatformServices>();
        db.Legacy().Exec(testsupport::ReadFile(fixtures / "flowdef/sql/legacy.sql"));
        db.Target().Exec(testsupport::ReadFile(fixtures / "flowdef/sql/target.sql"));
    }

    void TearDown() override
    {
        state.Uninitialize();
        services.reset();
    }

    // The upgrade context as the control panel writes it, with the step's
    // parameter object.
    std::string Context(const std::string& param = R"({"state": 0, "from": "", "to": ""})") const
    {
        CJsonObject context;
        context.CreateFrom(testsupport::UpgradeContext(db, "9.0.1", "en-us"));
        CJsonObject parameter;
        parameter.CreateFrom(param);
        SetJsonObject(context, "param", parameter);
        return context.ToJson();
    }

    // The handler context and migration state of one step.
    void Contexts(const std::string& param = R"({"state": 0, "from": "", "to": ""})")
    {
        state.Uninitialize();
        if (!handler.IsInitialized()) handler.Initialize();
        CJsonObject context;
        context.CreateFrom(Context(param));
        state.Initialize(context);
    }

    using Conversion = FileConversion;
    // A record of the upload converted as the run converts it, its marks set
    // (from `source` for an instance).
    Conversion Transfer(uint32_t classId, uint32_t objId, const std::string& folder, const std::string& file,
                        const Conversion* source = nullptr)
    {
        auto record = UploadRecord(classId, objId, folder, file);
        if (source) record->SetStringValue("source_template_id", source->record->GetObjIDString());
        CWfTemplateFileTransfer transfer(handler, state);
        Conversion c = TransferRecord(transfer, record, (Templates() / "wftemplate_classification.json").string());
        if (c.status.Succeeded()) c.extendData->ApplyMarks(source ? source->extendData : nullptr);
        return c;
    }

    std::filesystem::path Version() const { return ws / "install/upgrade/supported_version/9.0.1"; }
    std::filesystem::path Templates() const { return Version() / "client/workflow_template"; }

    // One text per row, the columns joined by "|" (NULL as "-").
    std::vector<std::string> Rows(const std::string& sql)
    {
        std::vector<std::string> rows;
        for (const auto& row : db.Target().Query(sql)) {
            std::string text;
            for (size_t i = 0; i < row.size(); ++i) text += (i ? "|" : "") + row[i].value_or("-");
            rows.push_back(text);
        }
        return rows;
    }
    int Count(const std::string& table, const std::string& where = "true")
    {
        return std::stoi(db.Target().Scalar("SELECT count(*) FROM " + table + " WHERE " + where).value_or("0"));
    }
    // Row counts of one record in the four id-mapping tables.
    std::vector<int> MappingCounts(uint32_t classId, uint32_t objId)
    {
        std::vector<int> counts;
        const std::string where =
            "source_class_id = " + std::to_string(classId) + " AND source_object_id = " + std::to_string(objId);
        for (const char* table : {"U_WORKFLOW_META_TEMPLATE", "U_WORKFLOW_META_PROCESS", "U_WORKFLOW_META_ACTIVITY",
                                  "U_WORKFLOW_META_TRANSITION"})
            counts.push_back(Count(table, where));
        return counts;
    }

    // The requests of a method the stand-in received: "<target> <body>".
    std::vector<std::string> Requests(const std::string& method)
    {
        std::vector<std::string> out;
        for (const auto& r : services->StandIn().Requests())
            if (r.method == method) out.push_back(r.target + " " + r.body);
        return out;
    }

    testsupport::TempDir ws{"flowdefstep"};
    testsupport::PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
    std::unique_ptr<testsupport::PlatformServices> services;
    CHandlerContext handler;
    CMigrationState state;
};

}  // namespace wfmetatest
