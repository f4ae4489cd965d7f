#pragma once
// An installation for the business-data strategies' tests (BOM, document
// references and their history, favourites, document revisions, check
// lists): the workspace of tests/fixtures/productdata, the
// shared 2024 metadata with that fixture's additions as the uploaded client
// metadata, and a PostgreSQL database in the installation's shape with the
// new model's sample installation (testsupport::CreatePlatformModel), the
// fixture's 2024 rows and what the version's scripts and earlier steps left in
// the new database (see the fixture's README).
#include "testsupport/MappingFixture.h"

#include <filesystem>
#include <optional>
#include <string>

namespace coremovertest {

class ProductDataFixture : public MappingFixture {
protected:
    void SetUp() override
    {
        const std::filesystem::path fixtures(UPGRADE_FIXTURES_DIR);
        testsupport::CopyTree(fixtures / "productdata/workspace", ws.Path());
        const std::filesystem::path meta = Version() / "client/client_config/meta_en-us";
        testsupport::CopyTree(fixtures / "meta2024", meta);
        testsupport::CopyTree(fixtures / "productdata/meta2024", meta);
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePlatformModel(db.Target());
        InstallData("productdata");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
    }

    // A file of the workspace replaced by `content` (removed for none) for
    // the scope's life.
    class ReplacedFile {
    public:
        ReplacedFile(std::filesystem::path path, const std::optional<std::string>& content)
            : m_path(std::move(path)), m_original(testsupport::ReadFile(m_path))
        {
            if (content) testsupport::WriteFile(m_path, *content);
            else std::filesystem::remove(m_path);
        }
        ~ReplacedFile() { testsupport::WriteFile(m_path, m_original); }
        ReplacedFile(const ReplacedFile&) = delete;
        ReplacedFile& operator=(const ReplacedFile&) = delete;

    private:
        std::filesystem::path m_path;
        std::string m_original;
    };
};

}  // namespace coremovertest
