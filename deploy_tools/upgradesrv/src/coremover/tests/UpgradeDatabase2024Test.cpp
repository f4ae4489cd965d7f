// The SQL layer's factory, its name and type operations, the check of names
// before they reach a statement, and the history operations' refusal of a
// missing 2024 class.
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeHDataMgr2024.h"
#include "UpgradeOracle2024.h"
#include "UpgradePG2024.h"
#include "UpgradeSQLServer2024.h"

#include "MetaClass2024.h"

#include "kel/database.h"
#include "kel/database_recording.h"
#include "kel/exception.h"
#include "kel/json.h"

#include "testsupport/KelTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Db = CUpgradeDatabase2024;
using Conn = CUpgradeDatabase2024::ConnectionPtr;
using testsupport::LogCapture;

// Exercises the 2024 upgrade layer without a live server, across its three dialects. The factory
// gives one dialect object per supported database type and throws on any other type, logging the
// refusal once. Static helpers build middle-table and sequence names from a class name.
// Property-type tests combine fixed type names with the property-type configuration the connection
// carries. Every operation that puts a metadata or mapping name into SQL, and every history
// operation that needs a 2024 class, ends before its first statement; a recording connection shows
// that nothing was sent. ClassOf builds the small metaclasses these history cases pass in.
Db::MetaClassPtr ClassOf(const char* name, uint32_t classId)
{
    // Only the internal name and class id are set, because these are the only parts the history
    // cases vary.
    auto metaClass = std::make_shared<CMetaClass2024>();
    metaClass->SetInternalName(name);
    metaClass->SetClassId(classId);
    return metaClass;
}

// Opens the statement builder of the history migrator's owner fill.
class CProbeHDataMgr2024 : public CUpgradeHDataMgr2024 {
public:
    using CUpgradeHDataMgr2024::UpdateSnapshotOwnerSql;
};

// The dynamic casts show that each supported type yields its own dialect class behind the common
// base.
TEST(UpgradeDatabase2024Factory, GivesTheDialectOfTheTypeAndRefusesOthers)
{
    auto s = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBTYPE_SQLSERVER);
    auto o = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBTYPE_ORACLE);
    auto p = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBTYPE_POSTGRESQL);
    EXPECT_NE(dynamic_cast<CUpgradeSQLServer2024*>(s.get()), nullptr);
    EXPECT_NE(dynamic_cast<CUpgradeOracle2024*>(o.get()), nullptr);
    EXPECT_NE(dynamic_cast<CUpgradePG2024*>(p.get()), nullptr);
    // Each call builds a new object, so a second PostgreSQL layer is a different pointer from the
    // first.
    EXPECT_NE(CUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBTYPE_POSTGRESQL), p);

    // The values 0, 4 and -1 are outside the three supported types; each one must throw and log
    // exactly once.
    for (int type : {0, 4, -1}) {
        SCOPED_TRACE(type);
        LogCapture log;
        try {
            CUpgradeDatabase2024Factory::CreateUpgradeDatabase(static_cast<DBType>(type));
            ADD_FAILURE() << "no exception";
        } catch (const CKELException& e) {
            // The code is compared as an unsigned 32-bit value so that the literal with its high
            // bit set matches without a sign mismatch.
            EXPECT_EQ(static_cast<uint32_t>(e.GetCode()), 0xA4C00110u);
            // The description ends with the decimal type number, so for -1 it reads "dbType=-1".
            EXPECT_EQ(e.GetDescription(), "Not supported database type. dbType=" + std::to_string(type));
        }
        // A single record shows that the factory logs the refusal itself, once, before it throws.
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].function, "CUpgradeDatabase2024Factory::CreateUpgradeDatabase");
        EXPECT_EQ(log.Records()[0].key, "errormsg");
        EXPECT_EQ(log.Records()[0].level, 40000);
        // The logged text is the description with the code appended in hex inside "<hr=...>".
        EXPECT_EQ(log.Records()[0].text,
                  "Not supported database type. dbType=" + std::to_string(type) + "<hr=0xA4C00110>");
    }
}

// The prefixes U_, UH_ and seq_id_ are put in front of the name unchanged, without any case
// change, and an empty name gives the bare prefix.
TEST(UpgradeDatabase2024, MiddleTableAndSequenceNames)
{
    EXPECT_EQ(Db::GetMiddleTableName("part"), "U_part");
    EXPECT_EQ(Db::GetMiddleHTableName("part"), "UH_part");
    EXPECT_EQ(Db::GetSequenceName("part"), "seq_id_part");
    EXPECT_EQ(Db::GetMiddleTableName(""), "U_");
    EXPECT_EQ(Db::GetMiddleHTableName("Part"), "UH_Part");
}

// "configured" carries a type configuration and "plain" carries none, so each case is checked both
// with the configuration and without it.
TEST(UpgradeDatabase2024, PropertyTypeTestsUseFixedNamesThenConfiguredTypes)
{
    auto configured = CRecordingConnection::Create(DBTYPE_POSTGRESQL);
    auto config = std::make_shared<CPropertyTypeConfig>();
    // Each entry maps a property type name to a base type; the cases below show which base types
    // make it count as numeric, string or bool.
    config->AddPropertyType("money", "float64");
    config->AddPropertyType("Boolean", "boolean");
    config->AddPropertyType("flag2", "BOOLEAN");
    config->AddPropertyType("shortdate", "string");
    config->AddPropertyType("weird", "binary");
    configured->SetPropertyTypeConfig(config);
    auto plain = CRecordingConnection::Create(DBTYPE_POSTGRESQL);
    auto db = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBTYPE_POSTGRESQL);

    // withConfig is the expected answer on the configured connection, and withoutConfig is the
    // expected answer on the plain one.
    struct Case {
        std::string test;
        std::string type;
        bool withConfig;
        bool withoutConfig;
    };
    // Fixed names such as int64, password and boolean are true on both connections. A configured
    // name such as money, shortdate or Boolean is true only where the configuration is present.
    // The fixed names are matched with case (String and BOOLEAN are false), while flag2's
    // configured base type BOOLEAN still counts as bool.
    const std::vector<Case> cases = {
        {"numeric", "int64", true, true},        {"numeric", "primary_key", true, true},
        {"numeric", "money", true, false},       {"numeric", "date", false, false},
        {"numeric", "weird", false, false},      {"string", "password", true, true},
        {"string", "reference_object_array", true, true}, {"string", "e-mail", true, true},
        {"string", "date", false, false},        {"string", "shortdate", true, false},
        {"string", "String", false, false},      {"bool", "boolean", true, true},
        {"bool", "Boolean", true, false},        {"bool", "BOOLEAN", false, false},
        {"bool", "flag2", true, false},          {"bool", "int8", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test + " " + c.type);
        auto run = [&](const Conn& conn) {
            // Each branch returns bool, so the lambda has a single return type; any test name
            // other than numeric or string falls to the bool check.
            if (c.test == "numeric") return db->IsNumericProperty(conn, c.type);
            if (c.test == "string") return db->IsStringProperty(conn, c.type);
            return db->IsBoolProperty(conn, c.type);
        };
        EXPECT_EQ(run(configured), c.withConfig);
        EXPECT_EQ(run(plain), c.withoutConfig);
    }
    // The type tests read the configuration from the connection object and send no statement.
    EXPECT_TRUE(configured->Statements().empty());
}

// Names from metadata and mapping files are checked before any statement is
// built: a name that is not a plain identifier ends the operation with
// 0xA4C00001 and nothing reaches the database.
TEST(UpgradeDatabase2024, NamesThatAreNotPlainIdentifiersNeverReachAStatement)
{
    // Each case calls one operation with a single name that is not a plain identifier. The name
    // contains a space, semicolon, parenthesis, comma, quote, leading digit or extra dot part, or
    // it is an empty list element; all other arguments are plain.
    struct Case {
        std::string label;
        std::function<void(Db&, const Conn&)> run;
    };
    const std::vector<Case> cases = {
        {"middle table", [](Db& db, const Conn& c) { db.CreateClassMiddleTable(c, "U_x(a int); DROP TABLE t_part; --"); }},
        {"history middle table", [](Db& db, const Conn& c) { db.CreateHLinkMiddleTable(c, "UH_a b"); }},
        {"index name", [](Db& db, const Conn& c) { db.CreateIndex(c, "U_x", "IDX_U_x ON t;--", "a"); }},
        {"index columns", [](Db& db, const Conn& c) { db.CreateIndex(c, "U_x", "IDX_U_x", "a, b); DROP TABLE t; --"); }},
        {"empty index column", [](Db& db, const Conn& c) { db.CreateIndex(c, "U_x", "IDX_U_x", "a,,b"); }},
        {"sequence", [](Db& db, const Conn& c) { db.ResetSequence(c, "seq_id_x'); DROP TABLE t; --", 5); }},
        {"person table", [](Db& db, const Conn& c) { db.UpdateCreatorAndModifier(c, "T_DOC", "T_PERSON b; --"); }},
        {"counted table", [](Db& db, const Conn& c) { db.QueryCount(c, "t_part where 1=1"); }},
        {"four-part name", [](Db& db, const Conn& c) { db.QueryCount(c, "a.b.c.d"); }},
        {"maximum column", [](Db& db, const Conn& c) { db.QueryFieldMaxValue(c, "t_part", "obj_id) from t_x --"); }},
        {"first-name table", [](Db& db, const Conn& c) { db.QueryFirstInternalName(c, "t_part;"); }},
        {"qualified table", [](Db& db, const Conn&) { db.GetQualifiedTableName("D", "old24", "t_part x"); }},
        {"next value", [](Db& db, const Conn&) { db.GetSequenceNextValueSql("seq')"); }},
        {"file type alias", [](Db& db, const Conn&) { db.GetFileTypeSql("f.x"); }},
        {"leading digit", [](Db& db, const Conn& c) { db.CreateClassMiddleTable(c, "1U_x"); }},
        // The fills and copies check every name before their first statement.
        {"class whose sequence name is not plain", [](Db& db, const Conn& c) { db.InsertClassMiddleTable(c, true, "D", "u", "T_PART", "it's", "U_Part"); }},
        {"filled middle table", [](Db& db, const Conn& c) { db.InsertClassMiddleTable(c, false, "D", "u", "T_PART", "part", "U_Part (a) --"); }},
        {"file-class source table", [](Db& db, const Conn& c) { db.InsertFileClassMiddleTable(c, true, "D", "u", "T_FILE f;", "file", "U_File"); }},
        {"copied table", [](Db& db, const Conn& c) { db.UpgradeClass(c, "D", "u", "T_PART", "T_NEW(a)", "U_Part", false, {}); }},
        {"copied column", [](Db& db, const Conn& c) {
             // The mapping item is well formed except for its to_field, so the copy fails on the
             // column name alone.
             auto item = std::make_shared<CJsonObject>();
             item->CreateFrom(R"({"conversion_method": "fixed_value", "fixed_value": "1", "to_property_type": "int32", "to_field": "a) SELECT 1 --"})");
             db.UpgradeFile(c, "D", "u", "T_FILE", "T_NEW", "U_File", {item});
         }},
        {"link whose sequence name is not plain", [](Db& db, const Conn& c) { db.InsertLinkMiddleTable(c, false, false, "D", "u", "T_BOM", "b'om", "U_a", "U_b", "U_BOM"); }},
        {"role-A middle table", [](Db& db, const Conn& c) { db.InsertLinkMiddleTableWithoutDestLink(c, false, "D", "u", "T_BOM", "U_a a,", "U_b", "U_BOM"); }},
        {"role-B middle table", [](Db& db, const Conn& c) { db.InsertLinkMiddleTableForZeroRoleA(c, true, false, "D", "u", "T_BOM", "bom", "part", 1, "U_b b;", "U_BOM"); }},
        {"link middle table", [](Db& db, const Conn& c) { db.InsertLinkMiddleTableWithWhereSql(c, true, false, "D", "u", "T_BOM", "bom", "U_a", "U_b", "U BOM", ""); }},
        {"copied link table", [](Db& db, const Conn& c) { db.UpgradeLink(c, "D", "u", "T_BOM", "T_NEWBOM;", "U_BOM", {}); }},
        // History: every name before the first statement, the existence
        // tests of the middle tables included.
        {"history table", [](Db& db, const Conn& c) { db.InsertHClassMiddleTable(c, true, "D", "u", "T_PART", "H_PART x", 1001, "part", "U_Part"); }},
        {"history fill's middle table", [](Db& db, const Conn& c) { db.InsertHClassMiddleTable(c, false, "D", "u", "T_PART", "H_PART", 1001, "part", "U_Part;"); }},
        {"history sequence", [](Db& db, const Conn& c) { db.InsertHFileClassMiddleTable(c, false, "D", "u", "T_FILE", "H_FILE", "fi'le", "U_File"); }},
        {"history role-A table", [](Db& db, const Conn& c) { db.InsertHLinkMiddleTable(c, false, true, "D", "u", "T_BOM", "H_BOM", "bom", "U_a a,", "U_b", "U_BOM"); }},
        {"history middle table", [](Db& db, const Conn& c) { db.InsertHClassMiddleTableWithSnap(c, false, "D", "u", "T", "H_PART", 1001, "part", "U_Part", "UH_Part (a)", ClassOf("BOM", 1400)); }},
        {"snapshot owner's middle table", [](Db& db, const Conn& c) { db.InsertHFileClassMiddleTableWithSnap(c, false, "D", "u", "T", "H_FILE", "file", "U_File", "UH_File", ClassOf("BOM x", 1400)); }},
        {"history link middle table", [](Db& db, const Conn& c) { db.InsertHLinkMiddleTableWithSnap(c, false, false, "D", "u", "T", "H_BOM", "bom", "U_a", "U_b", "U_BOM", "UH_BOM;", ClassOf("BOM", 1400)); }},
        {"history copy table", [](Db& db, const Conn& c) { db.UpgradeHClass(c, "D", "u", "H_PART", "T_H(a)", "UH_Part", {}); }},
        {"history copy middle table", [](Db& db, const Conn& c) { db.UpgradeHFile(c, "D", "u", "H_FILE", "T_H", "UH_File m", {}); }},
        {"history link copy source", [](Db& db, const Conn& c) { db.UpgradeHLink(c, "D", "u", "H_BOM;", "T_H", "UH_BOM", ClassOf("Part", 1), ClassOf("Part", 1), {}); }},
        {"distinct source", [](Db& db, const Conn& c) { db.GetDistinctClassSql(c, "X; DROP TABLE t", "U_p", 1); }},
        {"distinct file middle table", [](Db& db, const Conn& c) { db.GetDistinctFileClassSql(c, "X", "U_f;"); }},
        {"distinct link middle table", [](Db& db, const Conn& c) { db.GetDistinctLinkSql(c, "X", "U_l l"); }},
        {"class-id column", [](Db& db, const Conn& c) { std::vector<uint32_t> ids; db.GetDistinctClassIDs(c, "D", "u", "T", "CLASS_ID) x --", ids); }},
        {"owner fill's target table", [](Db& db, const Conn&) { CProbeHDataMgr2024::UpdateSnapshotOwnerSql(db, "D", "u", "T_BOMSNAP", "BOM", "U_Part p,", 1001); }},
        {"owner fill's snapshot class", [](Db& db, const Conn&) { CProbeHDataMgr2024::UpdateSnapshotOwnerSql(db, "D", "u", "T_BOMSNAP", "B'OM", "U_Part", 1001); }},
    };
    // Every dialect runs every case, and each case gets a new recording connection and log capture
    // so that no statement or record carries over.
    for (DBType type : {DBTYPE_SQLSERVER, DBTYPE_ORACLE, DBTYPE_POSTGRESQL}) {
        auto db = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(type) + " " + c.label);
            auto conn = CRecordingConnection::Create(type);
            LogCapture log;
            try {
                // A case that returns normally falls through to ADD_FAILURE and is reported as a
                // missing refusal.
                c.run(*db, conn);
                ADD_FAILURE() << "no exception";
            } catch (const CKELException& e) {
                EXPECT_EQ(e.GetCode(), KELCode::GeneralFailure);
                // rfind with position 0 can only match at the start, so this checks that the
                // description begins with the prefix.
                EXPECT_EQ(e.GetDescription().rfind("invalid SQL identifier: [", 0), 0u) << e.GetDescription();
            }
            // An empty statement list shows that the check ran before the operation's first query,
            // including its existence tests.
            EXPECT_TRUE(conn->Statements().empty());
            // Each refusal writes exactly one errormsg record.
            ASSERT_EQ(log.Records().size(), 1u);
            EXPECT_EQ(log.Records()[0].key, "errormsg");
        }
    }
}

// The 2024 database's name (SQL Server) and user (Oracle, PostgreSQL) are the
// installation's: a plain one is written as it is, any other quoted in the
// dialect's form, as the database stores it. Only names no database can hold
// are refused.
TEST(UpgradeDatabase2024, QualifiedNamesQuoteThe2024DatabaseNameAndUserWhenNotPlain)
{
    // Each case gives a dialect, a 2024 database name and a 2024 user, and expects either a
    // qualified name for table T or a refusal.
    struct Case {
        DBType type;
        std::string dbName;
        std::string dbUser;
        std::string expected;  // empty: refused
    };
    // SQL Server qualifies with the database name and ignores the user; it brackets a non-plain
    // name and doubles any ']'. Oracle upper-cases and double-quotes a non-plain user, doubling
    // '"', but keeps a plain user as given. PostgreSQL lower-cases the user and quotes it when it
    // is not plain. An empty name and a control character are refused.
    const std::vector<Case> cases = {
        {DBTYPE_SQLSERVER, "PLM_2024", "u;", "PLM_2024.dbo.T"},  // the user is not used
        {DBTYPE_SQLSERVER, "PLM-2024", "u", "[PLM-2024].dbo.T"},
        {DBTYPE_SQLSERVER, "2024plm", "u", "[2024plm].dbo.T"},
        {DBTYPE_SQLSERVER, "D]; DROP TABLE t; --", "u", "[D]]; DROP TABLE t; --].dbo.T"},
        {DBTYPE_SQLSERVER, "", "u", ""},
        {DBTYPE_SQLSERVER, "PLM\n2024", "u", ""},
        {DBTYPE_ORACLE, "D", "Old24", "Old24.T"},
        {DBTYPE_ORACLE, "D", "plm$24", "\"PLM$24\".T"},
        {DBTYPE_ORACLE, "D", "PLM#24", "\"PLM#24\".T"},
        {DBTYPE_ORACLE, "D", "a\"b", "\"A\"\"B\".T"},
        {DBTYPE_ORACLE, "D", "", ""},
        {DBTYPE_POSTGRESQL, "D", "OLD24", "old24.T"},
        {DBTYPE_POSTGRESQL, "D", "PLM-2024", "\"plm-2024\".T"},
        {DBTYPE_POSTGRESQL, "D", "1plm", "\"1plm\".T"},
        {DBTYPE_POSTGRESQL, "D", "x\"; DROP TABLE t; --", "\"x\"\"; drop table t; --\".T"},
        {DBTYPE_POSTGRESQL, "D", "a\tb", ""},
        {DBTYPE_POSTGRESQL, "D", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " [" + c.dbName + "] [" + c.dbUser + "]");
        auto db = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(c.type);
        // Refused cases are checked only for their code, because no name comes back to count.
        if (c.expected.empty()) {
            EXPECT_EQ(testsupport::CodeOf([&] { db->GetQualifiedTableName(c.dbName, c.dbUser, "T"); }),
                      KELCode::GeneralFailure);
            continue;
        }
        const std::string name = db->GetQualifiedTableName(c.dbName, c.dbUser, "T");
        EXPECT_EQ(name, c.expected);
        // The counts take such a name as it is given back.
        auto conn = CRecordingConnection::Create(c.type);
        // The queued result has one column, count, and one row holding 4, which QueryCount must
        // return.
        conn->PushResult({"count"}, {{int64_t(4)}});
        EXPECT_EQ(db->QueryCount(conn, name), 4);
        // The recorded text shows the qualified name passing QueryCount's own name check
        // unchanged.
        EXPECT_EQ(conn->Texts(), (std::vector<std::string>{"SELECT count(*) from " + c.expected}));
    }
    // A quoted part must be whole: what follows its closing mark is a dot.
    auto pg = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBTYPE_POSTGRESQL);
    // These names have text right after a closing quote, an unclosed quote or bracket, an empty
    // quoted part, or a newline inside quotes; each is refused with nothing sent.
    for (const char* bad : {"\"a\"x.T", "\"a.T", "\"\".T", "[a]].T", "\"a\nb\".T"}) {
        SCOPED_TRACE(bad);
        auto conn = CRecordingConnection::Create(DBTYPE_POSTGRESQL);
        EXPECT_EQ(testsupport::CodeOf([&] { pg->QueryCount(conn, bad); }), KELCode::GeneralFailure);
        EXPECT_TRUE(conn->Statements().empty());
    }
}

// The history operations that need a 2024 class (a snapshot owner, a role
// class) end before any statement when given none.
TEST(UpgradeDatabase2024, HistoryOperationsGivenNoClassEndBeforeAnyStatement)
{
    // A default-constructed pointer is null, which is the "no class" each operation must refuse.
    const Db::MetaClassPtr none;
    const Db::MetaClassPtr part = ClassOf("Part", 1001);
    // The class is captured by reference in each lambda, and each operation receives null where a
    // class is required.
    const std::vector<std::pair<std::string, std::function<void(Db&, const Conn&)>>> operations = {
        {"class snapshot fill", [&](Db& d, const Conn& c) { d.InsertHClassMiddleTableWithSnap(c, false, "D", "u", "T", "H", 1, "p", "U_p", "UH_p", none); }},
        {"file snapshot fill", [&](Db& d, const Conn& c) { d.InsertHFileClassMiddleTableWithSnap(c, false, "D", "u", "T", "H", "p", "U_p", "UH_p", none); }},
        {"link snapshot fill", [&](Db& d, const Conn& c) { d.InsertHLinkMiddleTableWithSnap(c, true, false, "D", "u", "T", "H", "l", "U_a", "U_b", "U_l", "UH_l", none); }},
        {"link copy without role A", [&](Db& d, const Conn& c) { d.UpgradeHLink(c, "D", "u", "H", "N", "UH_l", none, part, {}); }},
        {"link copy without role B", [&](Db& d, const Conn& c) { d.UpgradeHLink(c, "D", "u", "H", "N", "UH_l", part, none, {}); }},
    };
    for (DBType type : {DBTYPE_SQLSERVER, DBTYPE_ORACLE, DBTYPE_POSTGRESQL}) {
        auto db = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
        for (const auto& [label, run] : operations) {
            SCOPED_TRACE(std::to_string(type) + " " + label);
            auto conn = CRecordingConnection::Create(type);
            // CodeOf runs the call and gives the KEL code it ended with, which must be
            // GeneralFailure for every dialect.
            EXPECT_EQ(testsupport::CodeOf([&] { run(*db, conn); }), KELCode::GeneralFailure);
            EXPECT_TRUE(conn->Statements().empty());
        }
    }
}

}  // namespace
