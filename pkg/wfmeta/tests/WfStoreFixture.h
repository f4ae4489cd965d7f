#pragma once
// Test helpers of the workflow metadata store: a fresh PostgreSQL configuration
// database with the workflow metadata tables and a dedicated connection as the
// store's Conner.
#include "pkg/rdb/Odbc.h"
#include "pkg/wfmeta/Record.h"
#include "pkg/wfmeta/Statements.h"

#include "testsupport/PanelStore.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace wfmetatest {

using testsupport::LogCapture;
using testsupport::RecordingConner;

inline std::filesystem::path Fixture(const std::string& relative)
{
    return std::filesystem::path(UPGRADE_FIXTURES_DIR) / "wfmeta" / relative;
}

class WfDb : public testsupport::StoreDb {
public:
    WfDb() : StoreDb(testsupport::ReadFile(Fixture("schema.sql"))) { wfmeta::CurrentDatabaseType = "POSTGRESQL"; }

    // The first column of the first row as text ("" for none or NULL).
    std::string Scalar(const std::string& sql) { return pg.Target().Scalar(sql).value_or(""); }
    int64_t Count(const std::string& table, const std::string& where = "true")
    {
        return std::stoll(Scalar("SELECT count(*) FROM " + table + " WHERE " + where));
    }
};

// An element record with the given columns and a content document.
template <class Record>
std::shared_ptr<Record> Element(const std::string& id, const std::string& owner, const std::string& type)
{
    auto rec = std::make_shared<Record>();
    rec->Persistence.Objid = id;
    rec->Persistence.OwnerObjid = owner;
    rec->Persistence.ElementType = type;
    return rec;
}

template <class Record>
std::shared_ptr<Record> Link(const std::string& id, const std::string& owner, const std::string& type,
                             const std::string& roleA, const std::string& roleB)
{
    auto rec = std::make_shared<Record>();
    rec->Persistence.Objid = id;
    rec->Persistence.OwnerObjid = owner;
    rec->Persistence.ElementType = type;
    rec->Persistence.RoleaObjId = roleA;
    rec->Persistence.RolebObjId = roleB;
    return rec;
}

}  // namespace wfmetatest
