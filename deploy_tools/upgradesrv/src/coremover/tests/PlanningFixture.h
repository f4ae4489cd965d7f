#pragma once
// The process-data installation (tests/fixtures/processdata) with its
// planning data: task types and tasks, raw-material classifications, plan
// types and operation documents in the 2024 schema (sql/planning_legacy.sql),
// and what the version's scripts and the earlier steps (persons, operations,
// raw materials, ration data) leave in the new database
// (sql/planning_target.sql). Steps run through the strategy runner as in
// MappingFixture.
#include "testsupport/MappingFixture.h"

#include <map>
#include <string>
#include <vector>

namespace coremovertest {

class PlanningFixture : public MappingFixture {
protected:
    void SetUp() override
    {
        Install("processdata", {"meta2024", "mapping/meta2024", "processdata/meta2024"});
        InstallData("processdata");
        const std::filesystem::path sql = std::filesystem::path(UPGRADE_FIXTURES_DIR) / "processdata/sql";
        db.Legacy().Exec(testsupport::ReadFile(sql / "planning_legacy.sql"));
        db.Target().Exec(testsupport::ReadFile(sql / "planning_target.sql"));
    }

    // Every row of the tables, by table, for comparing whole runs; a table
    // that does not exist has no entry.
    std::map<std::string, testsupport::Rows> Tables(std::initializer_list<const char*> tables)
    {
        std::map<std::string, testsupport::Rows> rows;
        for (const char* table : tables)
            if (Exists(table)) rows[table] = Query(std::string("SELECT * FROM ") + table + " t ORDER BY t::text");
        return rows;
    }
};

}  // namespace coremovertest
