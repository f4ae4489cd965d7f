#pragma once
// An installation for the business-data strategies' tests (persons and the
// base-data step, organisation, recycle and duplicate links, snapshot
// classes): the workspace and 2024 metadata of tests/fixtures/business, the
// new model's sample installation (testsupport::CreatePlatformModel) with the
// acting user, the platform context filled as the server engine fills it,
// and the 2024 rows and new rows of tests/fixtures/business/sql. Steps run
// through the strategy runner as in MappingFixture.
#include "testsupport/MappingFixture.h"

namespace coremovertest {

class BusinessFixture : public MappingFixture {
protected:
    void SetUp() override { InstallOnPlatformModel("business"); }
};

}  // namespace coremovertest
