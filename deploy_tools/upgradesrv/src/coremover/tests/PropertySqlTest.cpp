// The property conversion expressions of the three dialects: golden texts
// through the recording connection (which also serves the configured property
// types), the refusals of values that would change the statement, and the
// PostgreSQL expressions evaluated on the real server.
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "kel/database.h"
#include "kel/database_recording.h"
#include "kel/exception.h"
#include "kel/json.h"

#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::CodeOf;
using testsupport::LogCapture;

// Short names for the three dialects. Their order, SQL Server, Oracle, PostgreSQL, is the order of
// the types array and of every Case::expected vector, so the three must be kept in step.
constexpr DBType SQLServer = DBTYPE_SQLSERVER;
constexpr DBType Oracle = DBTYPE_ORACLE;
constexpr DBType PG = DBTYPE_POSTGRESQL;
// The code an unknown conversion method must throw. The same value appears as the hr suffix in the
// logged text checked below, so a change to one means a change to the other. The literal lies
// above the positive int32_t range, so it is cast to get the signed value that is compared with
// CodeOf's result.
constexpr int32_t kUnsupportedConversionMethod = static_cast<int32_t>(0xA4C00002);

// Builds a fresh JSON object for each call, so no two generations share a parsed item. The outcome
// of CreateFrom is not inspected, so every item text in these tables has to be well-formed JSON
// for a case to test what its label says.
std::shared_ptr<CJsonObject> Item(const std::string& json)
{
    auto item = std::make_shared<CJsonObject>();
    item->CreateFrom(json);
    return item;
}

// A new recording connection for each call, so statements recorded for one case never carry over
// to the next. Two property types are configured: amount_text resolves to string and flag to
// boolean. The cases "through a configured type" depend on this: amount_text gets text quoting or
// a numeric cast, and flag gets boolean literals.
std::shared_ptr<CRecordingConnection> Connection(DBType type)
{
    auto conn = CRecordingConnection::Create(type);
    conn->GetPropertyTypeConfig()->AddPropertyType("amount_text", "string");
    conn->GetPropertyTypeConfig()->AddPropertyType("flag", "boolean");
    return conn;
}

// One golden row: label feeds SCOPED_TRACE, item is the JSON text of one property mapping, and
// expected holds three strings indexed by the position of the dialect in types.
struct Case {
    std::string label;
    std::string item;
    // One expected text per dialect, in the order SQL Server, Oracle, PostgreSQL.
    std::vector<std::string> expected;
};

// Each case is generated against all three dialects with the alias "f". The texts show where the
// dialects part: SQL Server and Oracle prefix literals with N, only PostgreSQL casts between text
// and number, and true is 1 on SQL Server and -1 on Oracle and PostgreSQL.
TEST(GeneratePropertySQL, EveryMethodOnEveryDialect)
{
    // The lookup members shared by three cases, written without braces so that a case can append
    // default_value. An absent default gives the extra "is NULL THEN NULL" branch, while an empty
    // default_value drops it.
    const std::string lookup42 =
        R"("conversion_method": "lookup", "from_field": "status", "to_property_type": "string", "lookup_class_id": 5, "lookup_map": [{"from_value": "42", "to_value": "Open"}])";
    // How a lookup key is traced: from_value "42" pads to 000000000042 and class id 5 to
    // 000000000005, giving 000000000042000000000005. Class id -7 pads to 0000000000-7. A
    // 12-character value is kept as it is. Without a class id the value is compared directly:
    // unquoted on a numeric column, quoted with doubled apostrophes on a text column. A null
    // lookup_map counts as an empty list, and "yes" as a boolean default reads as true.
    const std::vector<Case> cases = {
        {"none from text to number casts only on PostgreSQL",
         R"({"conversion_method": "none", "from_field": "status", "from_property_type": "string", "to_property_type": "int32"})",
         {"f.status", "f.status", "CAST(f.status AS numeric)"}},
        {"none from number to text",
         R"({"conversion_method": "none", "from_field": "status", "from_property_type": "int16", "to_property_type": "text"})",
         {"f.status", "f.status", "CAST(f.status AS VARCHAR)"}},
        {"none with equal types",
         R"({"conversion_method": "none", "from_field": "status", "from_property_type": "int16", "to_property_type": "int16"})",
         {"f.status", "f.status", "f.status"}},
        {"none between types that are neither text nor number",
         R"({"conversion_method": "none", "from_field": "status", "from_property_type": "date", "to_property_type": "datetime"})",
         {"f.status", "f.status", "f.status"}},
        {"none through a configured text type",
         R"({"conversion_method": "NONE", "from_field": "status", "from_property_type": "amount_text", "to_property_type": "int64"})",
         {"f.status", "f.status", "CAST(f.status AS numeric)"}},
        // The key is the stored value and the lookup's class id, each padded
        // with zeros to 12 characters.
        {"lookup with a class id and no default", "{" + lookup42 + "}",
         {"CASE  WHEN f.status=N'000000000042000000000005' THEN N'Open' WHEN f.status is NULL THEN NULL ELSE N'' END",
          "CASE  WHEN f.status=N'000000000042000000000005' THEN N'Open' WHEN f.status is NULL THEN NULL ELSE N'' END",
          "CASE  WHEN f.status='000000000042000000000005' THEN 'Open' WHEN f.status is NULL THEN NULL ELSE '' END"}},
        {"lookup with an empty default has no NULL guard", "{" + lookup42 + R"(, "default_value": ""})",
         {"CASE  WHEN f.status=N'000000000042000000000005' THEN N'Open' ELSE N'' END",
          "CASE  WHEN f.status=N'000000000042000000000005' THEN N'Open' ELSE N'' END",
          "CASE  WHEN f.status='000000000042000000000005' THEN 'Open' ELSE '' END"}},
        {"lookup with a negative class id and a value of twelve characters",
         R"({"conversion_method": "lookup", "from_field": "status", "to_property_type": "string", "lookup_class_id": -7, "lookup_map": [{"from_value": "123456789012", "to_value": "x"}], "default_value": "d"})",
         {"CASE  WHEN f.status=N'1234567890120000000000-7' THEN N'x' ELSE N'd' END",
          "CASE  WHEN f.status=N'1234567890120000000000-7' THEN N'x' ELSE N'd' END",
          "CASE  WHEN f.status='1234567890120000000000-7' THEN 'x' ELSE 'd' END"}},
        {"lookup without a class id on a numeric column",
         R"({"conversion_method": "lookup", "from_field": "status", "from_property_type": "int32", "to_property_type": "int32", "lookup_map": [{"from_value": "1", "to_value": "A"}, {"from_value": "-2", "to_value": "B"}], "default_value": "X"})",
         {"CASE  WHEN f.status=1 THEN N'A' WHEN f.status=-2 THEN N'B' ELSE N'X' END",
          "CASE  WHEN f.status=1 THEN N'A' WHEN f.status=-2 THEN N'B' ELSE N'X' END",
          "CASE  WHEN f.status=1 THEN 'A' WHEN f.status=-2 THEN 'B' ELSE 'X' END"}},
        {"lookup without a class id on a text column",
         R"({"conversion_method": "lookup", "from_field": "status", "from_property_type": "string", "to_property_type": "string", "lookup_map": [{"from_value": "it's", "to_value": "o'k"}]})",
         {"CASE  WHEN f.status=N'it''s' THEN N'o''k' WHEN f.status is NULL THEN NULL ELSE N'' END",
          "CASE  WHEN f.status=N'it''s' THEN N'o''k' WHEN f.status is NULL THEN NULL ELSE N'' END",
          "CASE  WHEN f.status='it''s' THEN 'o''k' WHEN f.status is NULL THEN NULL ELSE '' END"}},
        {"lookup with an empty list", R"({"conversion_method": "lookup", "from_field": "status", "to_property_type": "string", "lookup_map": null})",
         {"CASE  WHEN f.status is NULL THEN NULL ELSE N'' END", "CASE  WHEN f.status is NULL THEN NULL ELSE N'' END",
          "CASE  WHEN f.status is NULL THEN NULL ELSE '' END"}},
        // The old value becomes a boolean literal before it is quoted; the new
        // value is quoted only for a text property.
        {"map to a boolean with a default that reads true",
         R"({"conversion_method": "map", "from_field": "status", "from_property_type": "string", "to_property_type": "boolean", "value_map": [{"from_value": "$true", "to_value": "$true"}, {"from_value": "N", "to_value": "$false"}], "default_value": "yes"})",
         {"CASE  WHEN f.status=N'1' THEN 1 WHEN f.status=N'N' THEN 0 ELSE 1 END",
          "CASE  WHEN f.status=N'-1' THEN -1 WHEN f.status=N'N' THEN 0 ELSE -1 END",
          "CASE  WHEN f.status='-1' THEN -1 WHEN f.status='N' THEN 0 ELSE -1 END"}},
        {"map to a configured boolean with a default that reads false",
         R"({"conversion_method": "map", "from_field": "status", "from_property_type": "int8", "to_property_type": "flag", "value_map": [{"from_value": "7", "to_value": "1"}], "default_value": "false"})",
         {"CASE  WHEN f.status=7 THEN 1 ELSE 0 END", "CASE  WHEN f.status=7 THEN 1 ELSE 0 END",
          "CASE  WHEN f.status=7 THEN 1 ELSE 0 END"}},
        {"map without a default keeps NULL and gives NULL",
         R"({"conversion_method": "map", "from_field": "status", "from_property_type": "int32", "to_property_type": "int32", "value_map": [{"from_value": "1", "to_value": "10"}], "default_value": ""})",
         {"CASE  WHEN f.status=1 THEN 10 WHEN f.status is NULL THEN NULL ELSE NULL END",
          "CASE  WHEN f.status=1 THEN 10 WHEN f.status is NULL THEN NULL ELSE NULL END",
          "CASE  WHEN f.status=1 THEN 10 WHEN f.status is NULL THEN NULL ELSE NULL END"}},
        {"map to a text keeps a boolean placeholder as text",
         R"({"conversion_method": "map", "from_field": "status", "from_property_type": "int16", "to_property_type": "string", "value_map": [{"from_value": "$true", "to_value": "$true"}], "default_value": "none"})",
         {"CASE  WHEN f.status=1 THEN N'$true' ELSE N'none' END", "CASE  WHEN f.status=-1 THEN N'$true' ELSE N'none' END",
          "CASE  WHEN f.status=-1 THEN '$true' ELSE 'none' END"}},
        {"map to a number with a numeric default",
         R"({"conversion_method": "map", "from_field": "status", "from_property_type": "float64", "to_property_type": "float64", "value_map": [{"from_value": "1.5", "to_value": "-2e3"}], "default_value": "2.5"})",
         {"CASE  WHEN f.status=1.5 THEN -2e3 ELSE 2.5 END", "CASE  WHEN f.status=1.5 THEN -2e3 ELSE 2.5 END",
          "CASE  WHEN f.status=1.5 THEN -2e3 ELSE 2.5 END"}},
        {"fixed boolean false", R"({"conversion_method": "fixed_value", "fixed_value": "$false", "to_property_type": "boolean"})",
         {"0", "0", "0"}},
        {"fixed boolean true", R"({"conversion_method": "fixed_value", "fixed_value": "$true", "to_property_type": "boolean"})",
         {"1", "-1", "-1"}},
        {"fixed text", R"({"conversion_method": "fixed_value", "fixed_value": "abc", "to_property_type": "string"})",
         {"N'abc'", "N'abc'", "'abc'"}},
        {"fixed text with a quote", R"({"conversion_method": "fixed_value", "fixed_value": "x'); DROP TABLE t; --", "to_property_type": "text"})",
         {"N'x''); DROP TABLE t; --'", "N'x''); DROP TABLE t; --'", "'x''); DROP TABLE t; --'"}},
        {"fixed text through a configured type", R"({"conversion_method": "fixed_value", "fixed_value": "12", "to_property_type": "amount_text"})",
         {"N'12'", "N'12'", "'12'"}},
        {"fixed number", R"({"conversion_method": "fixed_value", "fixed_value": "42", "to_property_type": "int64"})",
         {"42", "42", "42"}},
        {"fixed NULL", R"({"conversion_method": "fixed_value", "fixed_value": "null", "to_property_type": "date"})",
         {"null", "null", "null"}},
        {"class mapping", R"({"conversion_method": "class_mapping", "from_field": "class_id", "to_property_type": "meta_internal_name"})",
         {"(SELECT internal_name FROM U_CLASS_MAPPING ucm WHERE ucm.source_class_id=f.class_id)",
          "(SELECT internal_name FROM U_CLASS_MAPPING ucm WHERE ucm.source_class_id=f.class_id)",
          "(SELECT internal_name FROM U_CLASS_MAPPING ucm WHERE ucm.source_class_id=f.class_id)"}},
        {"middle table", R"({"conversion_method": "middletable", "from_property": "object_id", "to_property_type": "primary_key"})",
         {"m.object_id", "m.object_id", "m.object_id"}},
    };
    // The index i selects both the dialect and its expected text, so this array and the expected
    // vectors must share the same order.
    const DBType types[] = {SQLServer, Oracle, PG};
    for (const Case& c : cases) {
        for (size_t i = 0; i < 3; ++i) {
            // The dialect is printed as its numeric DBType value, which identifies which of the
            // three texts failed.
            SCOPED_TRACE(c.label + " / dialect " + std::to_string(types[i]));
            auto conn = Connection(types[i]);
            // A new upgrade database object for each case and dialect, so no state left by one
            // generation can influence another.
            auto db = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(types[i]);
            // "f" is the table alias that the expressions prefix onto columns. The middle-table
            // case instead yields m.object_id, which takes the alias used for the middle table in
            // the copy statements.
            EXPECT_EQ(db->GeneratePropertySQL(conn, "f", Item(c.item)), c.expected[i]);
            // Building an expression must send nothing through the connection: the configured
            // property types come from its config, not from queries.
            EXPECT_TRUE(conn->Statements().empty());
        }
    }
}

// "copy" is not a method that any dialect knows. Each dialect must both throw the unsupported code
// and log under its own function name.
TEST(GeneratePropertySQL, AnUnknownMethodIsLoggedAndThrown)
{
    // The function name each dialect is expected to log under; this name also labels the trace.
    const std::pair<DBType, std::string> dialects[] = {{SQLServer, "CUpgradeSQLServer2024::GeneratePropertySQL"},
                                                        {Oracle, "CUpgradeOracle2024::GeneratePropertySQL"},
                                                        {PG, "CUpgradePG2024::GeneratePropertySQL"}};
    for (const auto& [type, function] : dialects) {
        SCOPED_TRACE(function);
        // The capture is scoped to one iteration, so the log check sees only the record of this
        // dialect.
        LogCapture log;
        auto db = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
        // CodeOf runs the lambda and yields the code it failed with, which is compared with
        // kUnsupportedConversionMethod.
        EXPECT_EQ(CodeOf([&] {
                      db->GeneratePropertySQL(Connection(type), "f",
                                              Item(R"({"conversion_method": "copy", "from_field": "status"})"));
                  }),
                  kUnsupportedConversionMethod);
        // The text is matched exactly, spacing included, with the method name after the colon and
        // the code appended as hr. Any change to the message wording breaks this check.
        EXPECT_TRUE(log.Has(function, "Can not supoort  conversion method.conversion_method:copy<hr=0xA4C00002>"));
    }
}

// Values of a mapping file that stand unquoted in the statement must be
// numbers (or NULL) and names must be plain identifiers; anything else could
// change the statement and is refused before it is built.
TEST(GeneratePropertySQL, ValuesThatWouldChangeTheStatementAreRefused)
{
    // One refusal. The alias is a separate field so that the alias itself can be the refused part,
    // as in "f x". code is GeneralFailure for values and names, and a JSON code when the mapping
    // list is missing or has the wrong type.
    struct Refusal {
        std::string label;
        std::string alias;
        std::string item;
        int32_t code;
    };
    // A fixed "2024-01-01" is refused for a date because a date value stands unquoted, so it must
    // be a number or null ("null" passes in the golden cases). An empty lookup value on an int32
    // column is not a number. A missing lookup_map fails with JsonMemberNotExist, while an
    // explicit null passes as an empty list.
    const std::vector<Refusal> cases = {
        {"fixed value for a number", "f",
         R"({"conversion_method": "fixed_value", "fixed_value": "1; DROP TABLE t_part", "to_property_type": "int32"})",
         KELCode::GeneralFailure},
        {"fixed date text for a date column", "f",
         R"({"conversion_method": "fixed_value", "fixed_value": "2024-01-01", "to_property_type": "date"})",
         KELCode::GeneralFailure},
        {"map target for a number", "f",
         R"({"conversion_method": "map", "from_field": "a", "from_property_type": "int32", "to_property_type": "int32", "value_map": [{"from_value": "1", "to_value": "0 OR 1=1"}]})",
         KELCode::GeneralFailure},
        {"map source for a number", "f",
         R"({"conversion_method": "map", "from_field": "a", "from_property_type": "int32", "to_property_type": "string", "value_map": [{"from_value": "1 OR 1=1", "to_value": "x"}]})",
         KELCode::GeneralFailure},
        {"map default for a number", "f",
         R"j({"conversion_method": "map", "from_field": "a", "from_property_type": "int32", "to_property_type": "int32", "value_map": [], "default_value": "(SELECT 1)"})j",
         KELCode::GeneralFailure},
        {"lookup value for a number column", "f",
         R"({"conversion_method": "lookup", "from_field": "a", "from_property_type": "int32", "to_property_type": "string", "lookup_map": [{"from_value": "", "to_value": "x"}]})",
         KELCode::GeneralFailure},
        // A longer value has no padded form: it would never match a stored key.
        {"lookup value longer than the key width", "f",
         R"({"conversion_method": "lookup", "from_field": "a", "to_property_type": "string", "lookup_class_id": 5, "lookup_map": [{"from_value": "1234567890123", "to_value": "x"}]})",
         KELCode::GeneralFailure},
        {"column", "f", R"j({"conversion_method": "none", "from_field": "a, (SELECT 1)", "to_property_type": "string"})j",
         KELCode::GeneralFailure},
        {"class-mapping column", "f",
         R"({"conversion_method": "class_mapping", "from_field": "a) OR (1=1", "to_property_type": "string"})",
         KELCode::GeneralFailure},
        {"middle-table column", "f",
         R"({"conversion_method": "middletable", "from_property": "object_id FROM t --", "to_property_type": "int64"})",
         KELCode::GeneralFailure},
        {"alias", "f x", R"({"conversion_method": "none", "from_field": "a", "to_property_type": "string"})",
         KELCode::GeneralFailure},
        {"missing lookup list", "f", R"({"conversion_method": "lookup", "from_field": "a", "to_property_type": "string"})",
         KELCode::JsonMemberNotExist},
        {"value list that is no array", "f",
         R"({"conversion_method": "map", "from_field": "a", "to_property_type": "string", "value_map": {}})",
         KELCode::JsonMemberTypeMismatch},
    };
    // The database object is created once per dialect and reused across every refusal, so a
    // refused call must not leave anything behind that changes the outcome of the next case.
    for (DBType type : {SQLServer, Oracle, PG}) {
        auto db = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
        for (const Refusal& c : cases) {
            SCOPED_TRACE(c.label + " / dialect " + std::to_string(type));
            // Each call gets its own connection from Connection, with the same configured property
            // types as in the golden cases.
            EXPECT_EQ(CodeOf([&] { db->GeneratePropertySQL(Connection(type), c.alias, Item(c.item)); }), c.code);
        }
    }
}

// The PostgreSQL expressions run in the statement shape of the copies: the
// 2024 table under "f" read through its qualified name, the middle table
// under "m", U_CLASS_MAPPING beside them.
TEST(GeneratePropertySQL, PostgreSQLExpressionsGiveTheMappedValues)
{
    // Provides two databases on the real server: Legacy holds the 2024 table, and Target holds the
    // middle table and class mapping. All queries run on Target.
    testsupport::PgDatabase pg;
    // status is 24 characters wide, the width of a padded lookup key. Row 3 holds NULL in status,
    // num and flag, to exercise the NULL branch of each expression.
    pg.Legacy().Exec(
        "CREATE TABLE t_item (obj_id int, class_id int, code varchar(20), status varchar(24), num int, flag varchar(4))");
    // Row 2's code '0005' shows that the numeric cast drops leading zeros, and its class 1002 has
    // a mapping. Row 3's class 1003 has no mapping.
    pg.Legacy().Exec("INSERT INTO t_item VALUES "
                     "(1, 1001, '17', '000000000042000000000005', 1, 'Y'), "
                     "(2, 1002, '0005', '000000000007000000000005', 2, 'N'), "
                     "(3, 1003, '3', NULL, NULL, NULL)");
    // The middle table links each legacy obj_id to a new object_id, read through the alias m.
    pg.Target().Exec("CREATE TABLE u_item (source_object_id int, object_id bigint)");
    pg.Target().Exec("INSERT INTO u_item VALUES (1, 501), (2, 502), (3, 503)");
    pg.Target().Exec("CREATE TABLE u_class_mapping (source_class_id int, internal_name varchar(56))");
    pg.Target().Exec("INSERT INTO u_class_mapping VALUES (1001, 'part'), (1002, 'product')");

    // A real PostgreSQL connection to the target database, used in place of the recording one.
    auto conn = CDatabaseMgr().CreateConnection(pg.TargetConnectionString(), "PostgreSQL");
    auto db = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(PG);
    // The qualified name lets the query, run on Target, read t_item from the legacy database under
    // the legacy user.
    const std::string from = db->GetQualifiedTableName(pg.Name(), pg.LegacyUser(), "t_item");
    // Wraps one generated expression in the shape of the copy statement. Ordering by obj_id keeps
    // each result aligned with rows 1 to 3.
    auto column = [&](const std::string& item) {
        const std::string sql = "SELECT " + db->GeneratePropertySQL(conn, "f", Item(item)) + " FROM " + from +
                                " f JOIN u_item m ON m.source_object_id=f.obj_id ORDER BY f.obj_id";
        std::vector<std::string> values;
        // A NULL result is read back as "<null>" so that it can be told apart from an empty
        // string.
        for (const auto& row : pg.Target().Query(sql)) values.push_back(row[0].value_or("<null>"));
        return values;
    };
    using V = std::vector<std::string>;
    // Each code text is cast to numeric, so '0005' reads back as 5.
    EXPECT_EQ(column(R"({"conversion_method": "none", "from_field": "code", "from_property_type": "string", "to_property_type": "int32"})"),
              (V{"17", "5", "3"}));
    // Row 3's NULL status meets the NULL guard, because this lookup has no default_value.
    EXPECT_EQ(column(R"({"conversion_method": "lookup", "from_field": "status", "to_property_type": "string", "lookup_class_id": 5,
                        "lookup_map": [{"from_value": "42", "to_value": "Open"}, {"from_value": "7", "to_value": "Closed"}]})"),
              (V{"Open", "Closed", "<null>"}));
    // No NULL guard here because a default is given, so row 3's NULL num falls through to ELSE
    // 'other'.
    EXPECT_EQ(column(R"({"conversion_method": "map", "from_field": "num", "from_property_type": "int32", "to_property_type": "string",
                        "value_map": [{"from_value": "1", "to_value": "one"}], "default_value": "other"})"),
              (V{"one", "other", "other"}));
    // 'Y' maps to PostgreSQL's true, -1. 'N' matches nothing and there is no default, so it gives
    // NULL, like row 3.
    EXPECT_EQ(column(R"({"conversion_method": "map", "from_field": "flag", "from_property_type": "string", "to_property_type": "boolean",
                        "value_map": [{"from_value": "Y", "to_value": "$true"}]})"),
              (V{"-1", "<null>", "<null>"}));
    // The apostrophe is doubled inside the literal, so the value reads back unchanged.
    EXPECT_EQ(column(R"({"conversion_method": "fixed_value", "fixed_value": "it's", "to_property_type": "string"})"),
              (V{"it's", "it's", "it's"}));
    // Class 1003 has no row in u_class_mapping, so the subquery gives NULL.
    EXPECT_EQ(column(R"({"conversion_method": "class_mapping", "from_field": "class_id", "to_property_type": "string"})"),
              (V{"part", "product", "<null>"}));
    // Reads the new object ids through the join on the middle table, in row order.
    EXPECT_EQ(column(R"({"conversion_method": "middletable", "from_property": "object_id", "to_property_type": "int64"})"),
              (V{"501", "502", "503"}));
}

}  // namespace
