#pragma once
// An installation for the business-data strategies' tests (persons,
// organisation, recycle and duplicate links, snapshot classes): the workspace
// and 2024 metadata of tests/fixtures/business, the new model's sample
// installation (testsupport::CreatePlatformModel) with the acting user, the
// platform context filled as the server engine fills it, and the 2024 rows
// and new rows of tests/fixtures/business/sql. Steps run through the strategy
// runner as in MappingFixture.
#include "testsupport/MappingFixture.h"

namespace coremovertest {

class BusinessFixture : public MappingFixture {
protected:
    void SetUp() override
    {
        const std::filesystem::path fixtures = std::filesystem::path(UPGRADE_FIXTURES_DIR) / "business";
        testsupport::CopyTree(fixtures / "workspace", ws.Path());
        testsupport::CopyTree(fixtures / "meta2024", Version() / "client/client_config/meta_en-us");
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePlatformModel(db.Target());
        db.Target().Exec("INSERT INTO plm_person (object_id, internal_name, name, person_type) "
                         "VALUES (9007199254740991, 'person', 'upgrade', 'system')");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
        InstallData("business");
    }
};

}  // namespace coremovertest
