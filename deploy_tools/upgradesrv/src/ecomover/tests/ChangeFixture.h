#pragma once
// An installation for the change-order and change-link steps' tests: the
// workspace, 2024 metadata and rows of tests/fixtures/change on the new
// model's sample installation (its classes "ecn" and "ecr", persons and
// departments, the change link classes). InstallLinks adds the 2024 links and
// the middle tables of the classes they point to. Steps run through the
// strategy runner as in MappingFixture.
#include "testsupport/MappingFixture.h"

#include <map>
#include <string>

namespace ecomovertest {

using testsupport::Rows;

class ChangeFixture : public coremovertest::MappingFixture {
protected:
    void SetUp() override { InstallOnPlatformModel("change"); }

    void InstallLinks()
    {
        const std::filesystem::path sql = std::filesystem::path(UPGRADE_FIXTURES_DIR) / "change/sql";
        db.Legacy().Exec(testsupport::ReadFile(sql / "links_legacy.sql"));
        db.Target().Exec(testsupport::ReadFile(sql / "links_target.sql"));
    }

    // Every row of each table, and the state of every id sequence.
    std::map<std::string, Rows> Snapshot(std::initializer_list<const char*> tables)
    {
        std::map<std::string, Rows> snapshot;
        for (const char* table : tables)
            snapshot[table] = Exists(table) ? Query(std::string("SELECT * FROM ") + table + " ORDER BY 1") : Rows{};
        snapshot["sequences"] = Query("SELECT sequencename, last_value FROM pg_sequences ORDER BY 1");
        return snapshot;
    }

    // The next value a new session draws from the sequence.
    int64_t NextValue(const std::string& sequence)
    {
        return std::stoll(Query("SELECT nextval('" + sequence + "')").at(0).at(0).value());
    }
};

}  // namespace ecomovertest
