#pragma once
// An installation for the document strategies' tests: the workspace of
// tests/fixtures/document (the mapping files of "document/class" and the step
// "UpgradeDocument" running the three strategies), the shared 2024 metadata
// with the snapshot classes and the fixture's document family as the uploaded
// client metadata, and a PostgreSQL database in the installation's shape with
// the new model's sample installation, the fixture's 2024 rows and what the
// earlier steps left in the new database (see the fixture's README).
#include "testsupport/MappingFixture.h"

#include <filesystem>
#include <string>

namespace filemovertest {

class DocumentFixture : public coremovertest::MappingFixture {
protected:
    void SetUp() override
    {
        const std::filesystem::path fixtures(UPGRADE_FIXTURES_DIR);
        testsupport::CopyTree(fixtures / "document/workspace", ws.Path());
        for (const char* folder : {"meta2024", "mapping/meta2024", "document/meta2024"})
            testsupport::CopyTree(fixtures / folder, Meta2024());
        // The shared link "BOM" would stand beside the snapshot class "BOM".
        std::filesystem::remove(Meta2024() / "Relationship/BOM.xml");
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePlatformModel(db.Target());
        InstallData("document");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
    }

    std::filesystem::path Meta2024() const { return Version() / "client/client_config/meta_en-us"; }

    // Every row of the tables, each table's rows in the order of its first
    // columns.
    testsupport::Rows TableRows(std::initializer_list<const char*> tables)
    {
        testsupport::Rows rows;
        for (const char* table : tables) {
            rows.push_back({std::string(table)});
            if (!Exists(table)) continue;
            for (auto& row : Query(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2, 3"))
                rows.push_back(std::move(row));
        }
        return rows;
    }

    // The "infomsg" records of a function.
    static std::vector<std::string> Infos(const testsupport::LogCapture& log, const std::string& function)
    {
        std::vector<std::string> texts;
        for (const auto& r : log.WithKey("infomsg"))
            if (r.function == function) texts.push_back(r.text);
        return texts;
    }
};

}  // namespace filemovertest
