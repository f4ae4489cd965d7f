// A 2024 class id above 2147483647 (3000000000, the business fixture's
// AssemblyLink) reaches every statement of the history fills and copies as
// the signed value the 2024 columns hold, on each database type.
#include "ClassIdSql.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeHDataMgr2024.h"

#include "MetaClass2024.h"

#include "kel/database_recording.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Db = CUpgradeDatabase2024;
using Conn = CUpgradeDatabase2024::ConnectionPtr;

// Above 2147483647, so its signed 32-bit reading is 3000000000 − 4294967296 = −1294967296, the
// text every check below looks for.
constexpr uint32_t kHighId = 3000000000u;

// Builds a metaclass with only its name and class id set, which is all these statements take from
// a metaclass passed to them.
Db::MetaClassPtr Class2024(const char* name, uint32_t classId)
{
    auto metaClass = std::make_shared<CMetaClass2024>();
    metaClass->SetInternalName(name);
    metaClass->SetClassId(classId);
    return metaClass;
}

// Opens the statement builder of the owner fill.
class CProbeHDataMgr2024 : public CUpgradeHDataMgr2024 {
public:
    using CUpgradeHDataMgr2024::UpdateSnapshotOwnerSql;
};

TEST(ClassIdSql, IdsAboveTheSigned32BitRangeAreWrittenAsTheStoredNegativeValue)
{
    struct Case {
        uint32_t id;
        const char* text;
    };
    // The cases sit on both sides of the boundary. Up to 2147483647 the text is the number itself.
    // From 2147483648 on it is the value minus 4294967296, so 2147483648 gives −2147483648 and
    // 4294967295 gives −1.
    for (const Case& c : {Case{0, "0"}, Case{1003, "1003"}, Case{2147483647u, "2147483647"},
                          Case{2147483648u, "-2147483648"}, Case{kHighId, "-1294967296"}, Case{4294967295u, "-1"}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ClassIdSql(c.id), c.text);
    }
}

TEST(ClassIdSql, TheHistoryStatementsCompareTheSignedId)
{
    const auto high = Class2024("Assembly", kHighId);
    const auto part = Class2024("Part", 1001);
    struct Case {
        const char* label;
        // Operations that build SQL return it. Those that only execute on the connection return ""
        // and leave their statements in the recording.
        std::function<std::string(Db&, const Conn&)> run;  // a text the operation gives, or ""
    };
    // The high id reaches each operation through a different slot: the class id argument, the
    // snapshot-class metaclass, or the link metaclass. So every path that writes a class id into
    // SQL is covered.
    const std::vector<Case> cases = {
        {"GetDistinctClassSql", [](Db& db, const Conn& c) { return db.GetDistinctClassSql(c, "u.H_ASM", "U_Assembly", kHighId); }},
        {"InsertHClassMiddleTableWithSnap class",
         [&](Db& db, const Conn& c) { db.InsertHClassMiddleTableWithSnap(c, false, "D", "u", "T_ASM", "H_ASM", kHighId, "assembly", "U_Assembly", "UH_Assembly", part); return std::string(); }},
        {"InsertHClassMiddleTableWithSnap snapshot class",
         [&](Db& db, const Conn& c) { db.InsertHClassMiddleTableWithSnap(c, false, "D", "u", "T_PART", "H_PART", 1001, "part", "U_Part", "UH_Part", high); return std::string(); }},
        {"InsertHFileClassMiddleTableWithSnap",
         [&](Db& db, const Conn& c) { db.InsertHFileClassMiddleTableWithSnap(c, false, "D", "u", "T_FILE", "H_FILE", "file", "U_File", "UH_File", high); return std::string(); }},
        {"InsertHLinkMiddleTableWithSnap",
         [&](Db& db, const Conn& c) { db.InsertHLinkMiddleTableWithSnap(c, false, false, "D", "u", "T_BOM", "H_BOM", "bom", "U_Part", "U_Part", "U_BOM", "UH_BOM", high); return std::string(); }},
        {"UpgradeHLink", [&](Db& db, const Conn& c) { db.UpgradeHLink(c, "D", "u", "H_ASMLINK", "T_NEW_H", "UH_AssemblyLink", high, part, {}); return std::string(); }},
        {"UpdateSnapshot owner fill", [](Db& db, const Conn&) { return CProbeHDataMgr2024::UpdateSnapshotOwnerSql(db, "D", "u", "T_BOMSNAP", "BOM", "U_Assembly", kHighId); }},
    };
    for (DBType type : {DBTYPE_SQLSERVER, DBTYPE_ORACLE, DBTYPE_POSTGRESQL}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(type) + " " + c.label);
            // A fresh recording connection for each case, so Texts() holds only that case's
            // statements.
            auto conn = CRecordingConnection::Create(type);
            // Queuing a one-row result for each of up to four queries lets an operation that first
            // checks its tables go on to issue its writes.
            for (int i = 0; i < 4; ++i) conn->PushResult({"name"}, {{std::string("x")}});  // every table exists
            const auto db = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
            // The returned text and every recorded statement are searched together. The signed
            // text must appear somewhere, and the unsigned text must appear nowhere, so a single
            // statement that still spells the raw id fails.
            std::string texts = c.run(*db, conn);
            for (const std::string& t : conn->Texts()) texts += "\n" + t;
            EXPECT_NE(texts.find("-1294967296"), std::string::npos) << texts;
            EXPECT_EQ(texts.find("3000000000"), std::string::npos) << texts;
        }
    }
}

}  // namespace
