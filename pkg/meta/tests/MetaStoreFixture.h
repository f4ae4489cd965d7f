#pragma once
// Test helpers of the element store: a fresh PostgreSQL configuration database
// with the metadata tables (the shared store database of PanelStore.h) and rows
// written as another writer would.
#include "pkg/meta/Statements.h"
#include "pkg/rdb/Odbc.h"

#include "testsupport/PanelStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace metatest {

using testsupport::LogCapture;
using testsupport::RecordingConner;

inline std::string ReadFixture(const std::string& relative)
{
    std::ifstream in(std::filesystem::path(UPGRADE_FIXTURES_DIR) / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A configuration database in the shape the store expects, on PostgreSQL.
class MetaDb : public testsupport::StoreDb {
public:
    MetaDb() : StoreDb(ReadFixture("meta_store/schema.sql")) { meta::CurrentDatabaseType = meta::kPostgreSQL; }

    // Stores a row as another writer would: the document as given.
    void Insert(const std::string& state, int64_t owner, const std::string& type, const std::string& name,
                const std::string& document, const std::string& creator = "'test'",
                const std::string& created = "'2024-03-05 14:07:09'", const std::string& modifier = "''",
                const std::string& modified = "'0001-01-01 00:00:00'")
    {
        auto r = Conn().ExecContext("INSERT INTO meta_element VALUES (?, ?, " + creator + ", " + created + ", " +
                                         modifier + ", " + modified + ", ?, ?, ?)",
                                     {state, owner, type, name, document});
        ASSERT_FALSE(r.err) << r.err.Text();
    }
    void InsertLink(int64_t owner, const std::string& domain, const std::string& memberType, const std::string& member)
    {
        auto r = Conn().ExecContext(
            "INSERT INTO meta_element_link (owner_type, element_type, rolea_internal_name, rolea_element_type, "
            "roleb_internal_name, roleb_element_type) VALUES (?, ?, ?, 'domain', ?, ?)",
            {owner, "DomainTo" + memberType, domain, member, memberType});
        ASSERT_FALSE(r.err) << r.err.Text();
    }
};

}  // namespace metatest
