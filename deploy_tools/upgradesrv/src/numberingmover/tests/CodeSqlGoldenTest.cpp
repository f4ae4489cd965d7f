// Golden texts of every operation of the code-data SQL layer for the three
// databases, through the recording connection: the statements each runs (with
// the values it binds) or the text it returns, by label.
#include "CodeSqlTestSupport.h"

#include "testsupport/KelTest.h"
#include "testsupport/StatementGolden.h"
#include "testsupport/TempDir.h"

#include "kel/database_recording.h"
#include "kel/json.h"
#include "kel/os.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using coremovertest::GoldenCase;
using coremovertest::Json;
using coremovertest::Oracle;
using coremovertest::PG;
using coremovertest::SQLServer;
using numberingmovertest::FieldsOf;
using numberingmovertest::FromTable;
using numberingmovertest::MakeLayer;
using numberingmovertest::Recorded;

using Layer = CUpgradeCodeDatabase2024;
using Items = CUpgradeCodeDatabase2024::PropertyList;

// The root of an installation whose property-type map gives "string" and
// "int32" their columns in each database.
class CodeSqlGoldenTest : public ::testing::Test {
protected:
    // Before each test, writes the same property-type map for all three dialects under the
    // temporary root. The goldens show how it is read: "string" with field_length 0 comes out as
    // nvarchar(128), and "int32" with field_length 4294967295 comes out as the bare "int".
    void SetUp() override
    {
        // Each dialect reads its own file, so every file must exist. Otherwise a dialect would
        // fall back to varchar(128) and its goldens would differ.
        for (const char* file : {"sqlserver.json", "oracle.json", "postgresql.json"})
            testsupport::WriteFile(root / "cfg/database/property_type_map" / file,
                                   R"({"property_types": [{"field_type": "nvarchar", "field_length": 0, "meta_property_type": "string"},
                                                           {"field_type": "int", "field_length": 4294967295, "meta_property_type": "int32"}]})");
        // The layers find cfg/database/property_type_map through this root, so it must be set
        // before any layer asks for a field type.
        CLocalPathConfig::SetRootPath(root.Str());
    }
    // Clears the root so that no later test resolves configuration under this test's temporary
    // directory.
    void TearDown() override { CLocalPathConfig::SetRootPath(""); }

    // The member is built before SetUp runs, so SetUp can write into it and point the root path at
    // it.
    testsupport::TempDir root{"codesql"};
};

// Runs each labelled operation on a fresh recording connection of the type:
// its statements, or for the text-building operations the text returned.
std::map<std::string, std::string> Statements(DBType type)
{
    // Keyed by label, so each operation's text can be matched to the expected cases whatever order
    // they run in.
    std::map<std::string, std::string> out;
    // Gives each statement-writing operation its own layer and recording connection, so no
    // statement from one label leaks into another. The queued result is a single row with column
    // "c" holding 3. Any query the operation reads back, such as QueryCount or ExistTable, gets
    // that row instead of a real database answer.
    auto run = [&](const std::string& label, const std::function<void(Layer&, const Layer::ConnectionPtr&)>& op) {
        auto layer = MakeLayer(type);
        auto conn = CRecordingConnection::Create(type);
        conn->PushResult({"c"}, {{int64_t(3)}});
        op(*layer, conn);
        // The recorded text lists the statements in the order they ran, each with the values it
        // bound after "<-", as in the ExistTable goldens.
        out[label] = Recorded(*conn);
    };
    // For the text-building operations, which run nothing. No result is queued, and the golden is
    // the returned string itself.
    auto text = [&](const std::string& label, const std::function<std::string(Layer&, const Layer::ConnectionPtr&)>& op) {
        auto layer = MakeLayer(type);
        auto conn = CRecordingConnection::Create(type);
        out[label] = op(*layer, conn);
    };
    // A positive and a negative class id. Their goldens show each reaching the WHERE clause as a
    // bare number, for example "f.db_classid=-7".
    int32_t classId = 1234;
    int32_t negative = -7;
    // Two property items. The first targets a string column and is copied as f.code. The second
    // targets int32, so each dialect wraps f.qty in its own cast, such as CAST(f.qty AS int) or
    // f.qty::int.
    const Items items = {
        Json(R"({"from_property": "code", "to_property": "Code", "to_field": "code", "to_property_type": "string", "conversion_method": "none"})"),
        Json(R"({"from_property": "qty", "to_property": "qty", "to_field": "quantity", "to_property_type": "int32", "conversion_method": "none"})")};

    // The table name is bound, not spliced in. The goldens show it upper-cased for Oracle,
    // lower-cased for PostgreSQL and kept as given for SQL Server.
    run("ExistTable", [](Layer& l, auto c) { l.ExistTable(c, "U_Code_Material"); });
    run("QueryCount", [](Layer& l, auto c) { l.QueryCount(c, "code2_code"); });
    // The schema and table names are placed as quoted literals in the catalog query. The golden
    // shows "DATA2024" kept in its own case on every dialect.
    text("GenerateQueryColumnSQL", [](Layer& l, auto) { return l.GenerateQueryColumnSQL("DATA2024", "t_a"); });
    // A map with one table of two columns and one table of none. The empty entry for t_b adds
    // nothing to any golden, so a table without columns yields no statement.
    text("GenerateAddColumnSQL", [](Layer& l, auto) {
        Layer::ColumnMap map;
        map["t_a"] = {Json(R"J({"to_class_column": "c1", "to_class_type": "varchar(10)"})J"),
                      Json(R"({"to_class_column": "c2", "to_class_type": "int", "to_class_default": "0"})")};
        map["t_b"] = {};
        std::string joined;
        // Joins the returned statements with newlines and no leading separator. SQL Server's
        // golden therefore shows two ALTER lines, while Oracle and PostgreSQL return one combined
        // statement.
        for (const auto& s : l.GenerateAddColumnSQL(map)) joined += (joined.empty() ? "" : "\n") + s;
        return joined;
    });
    // The share-class source table is read through db_shareid rather than db_id, as the enum
    // golden shows.
    run("CreateObjectMiddleTable enum", [](Layer& l, auto c) {
        l.CreateObjectMiddleTable(c, "PLM2024", "DATA2024", "code2_share_class", "enum_code_segment", "u_enum_code_segment");
    });
    // The request table is read through OBJ_ID, and its class_id is copied too as source_class_id.
    run("CreateObjectMiddleTable request", [](Layer& l, auto c) {
        l.CreateObjectMiddleTable(c, "PLM2024", "DATA2024", "t_MDMRequest", "code_request", "u_MDMRequest");
    });
    // Any other table falls back to db_id. The sequence is named "seq_id_" plus the class name,
    // for example seq_id_code_x.
    run("CreateObjectMiddleTable other", [](Layer& l, auto c) {
        l.CreateObjectMiddleTable(c, "PLM2024", "DATA2024", "t_x", "code_x", "u_x");
    });
    // The class id is passed, but none of the three goldens shows it in the statements. Only the
    // source table, class name and middle table shape them.
    run("CreateCodeMiddleTable", [&](Layer& l, auto c) {
        l.CreateCodeMiddleTable(c, "PLM2024", "DATA2024", "code2_code", "code_material", "u_material", classId);
    });
    // The dictionary knows the first and the third name only.
    run("CreateCodeTable", [](Layer& l, auto c) {
        // The dictionary from FieldsOf knows "Spec" and "QTY" only, so "unknown" is left out of
        // the goldens. The known names are lower-cased, and the table name gets a "t_" prefix:
        // code_material becomes t_code_material.
        std::vector<std::string> names = {"Spec", "unknown", "QTY"};
        l.CreateCodeTable(c, "code_material", names, FieldsOf());
    });
    run("AddCodeTableColumns", [](Layer& l, auto c) {
        // The same names as CreateCodeTable. Here SQL Server gets one ALTER per column, Oracle a
        // parenthesised list, and PostgreSQL comma-joined ADD clauses.
        std::vector<std::string> names = {"Spec", "unknown", "QTY"};
        l.AddCodeTableColumns(c, "code_material", names, FieldsOf());
    });
    run("AddCodeTableColumns none known", [](Layer& l, auto c) {
        // With no name known to the dictionary, the goldens are empty on every dialect, so no
        // ALTER statement is run at all.
        std::vector<std::string> names = {"unknown"};
        l.AddCodeTableColumns(c, "code_material", names, FieldsOf());
    });
    run("InsertCodeTableData", [&](Layer& l, auto c) {
        // Items become target columns after object_id and internal_name, joined to the middle
        // table on db_id. Oracle's golden alone also accepts rows whose db_classid is null.
        l.InsertCodeTableData(c, "PLM2024", "DATA2024", "code2_code", "t_code_material", "u_material", classId, items);
    });
    run("InsertCodeTableData other table, no items, negative id", [&](Layer& l, auto c) {
        // With no items, the column lists stop at object_id and internal_name, and the class
        // filter keeps its minus sign, as in "f.db_classid=-7".
        l.InsertCodeTableData(c, "PLM2024", "DATA2024", "code2_part", "t_code_part", "u_part", negative, {});
    });
    run("InsertObjectData", [&](Layer& l, auto c) {
        // Object rows join on OBJ_ID rather than db_id and carry no class filter. The same two
        // items give the same column list as InsertCodeTableData.
        l.InsertObjectData(c, "PLM2024", "DATA2024", "t_MDMRequest", "t_code_request", "u_MDMRequest", items);
    });
    run("InsertRequestLink request", [](Layer& l, auto c) {
        // The target table is "t_" plus the link class, and its sequence is "seq_id_" plus the
        // same name. The source link table comes from the middle table name, lower-cased and with
        // "link" appended: U_MDMRequest gives t_mdmrequestlink.
        l.InsertRequestLink(c, "PLM2024", "DATA2024", "code_request", "U_MDMRequest", "code_request_item",
                            "U_MDMRequestItem", "code_request_to_item");
    });
    // A class name holding a quote reaches the internal-name literal doubled.
    run("InsertRequestLink change", [](Layer& l, auto c) {
        // Only PostgreSQL's golden is listed for this label. It shows the quote doubled inside the
        // literal as 'it''s', while the link source becomes t_mdmchangerequestlink.
        l.InsertRequestLink(c, "PLM2024", "DATA2024", "code_change_request", "U_MDMChangeRequest", "it's",
                            "U_MDMChangeRequestItem", "code_change_request_to_item");
    });
    // "String" differs from "string" only in letter case and is not in the map. It falls back to
    // varchar(128), so the lookup is case-sensitive.
    text("GetFieldType", [](Layer& l, auto) { return l.GetFieldType("string") + " " + l.GetFieldType("int32") + " " + l.GetFieldType("String"); });
    // Runs every conversion type through one source expression "e". Date, datetime and time share
    // one date conversion, integer kinds differ per dialect, and boolean passes through unchanged.
    text("GenerateConvertValueSQL", [](Layer& l, auto) {
        std::string all;
        for (const char* t : {"date", "datetime", "time", "int8", "int16", "int32", "money", "int64", "primary_key", "float32", "float64", "boolean"})
            all += l.GenerateConvertValueSQL(t, "e") + ";";
        return all;
    });
    // Three cases: a plain name, a database name with a hyphen next to an owner of "postgres", and
    // an owner with a hyphen. The goldens show SQL Server bracketing the hyphenated database,
    // while the others quote the owner.
    text("GetQualifiedTableName", [](Layer& l, auto) {
        return l.GetQualifiedTableName("PLM2024", "DATA2024", "t_a") + " " + l.GetQualifiedTableName("PLM-2024", "postgres", "t_a") +
               " " + l.GetQualifiedTableName("PLM2024", "Plm-24", "t_a");
    });
    // On SQL Server, each audit column is filled by a join on the person's NAME, and only where
    // the object id is still null.
    run("UpdateCreatorAndModifier", [](Layer& l, auto c) { l.UpdateCreatorAndModifier(c, "t_code_request", "t_person"); });
    // When the table and the person table are the same, SQL Server's golden drops the alias "a"
    // and compares against b.Name.
    run("UpdateCreatorAndModifier own person table", [](Layer& l, auto c) { l.UpdateCreatorAndModifier(c, "t_person", "t_person"); });

    // GenerateFromTableSQL, one text per conversion.
    auto from = [&](const std::string& label, const std::string& item) {
        text("FromTable " + label, [&](Layer& l, auto c) { return FromTable(l, type, c, Json(item)); });
    };
    // The source is a string and the target int32, so each dialect casts, as in CAST(f.code AS
    // int).
    from("none converted", R"({"conversion_method": "none", "from_property": "code", "to_property_type": "int32", "from_property_type": "string"})");
    // Source and target types match, so the column is copied without a cast.
    from("none same type", R"({"conversion_method": "none", "from_property": "code", "to_property_type": "int32", "from_property_type": "int32"})");
    // "e-mail" is one of the string property types, so a number going into it is not converted.
    from("none into text", R"({"conversion_method": "none", "from_property": "code", "to_property_type": "e-mail", "from_property_type": "int32"})");
    // from_field, when present, names the source column in place of from_property: f.PART_LEVEL
    // rather than f.Level.
    from("none by field", R"({"conversion_method": "none", "from_property": "Level", "from_field": "PART_LEVEL", "to_property_type": "boolean"})");
    // Applies the target type's conversion to the column; for date, PostgreSQL gives TO_TIMESTAMP
    // with the fixed format.
    from("converted_value", R"({"conversion_method": "converted_value", "from_property": "made", "to_property_type": "date"})");
    // With a class id, each compared key is the class id and the source value, each zero-padded to
    // 12 characters and joined. So 1234 and "5" give '000000001234000000000005'. Unmatched
    // non-null values become the empty string.
    from("lookup class id", R"({"conversion_method": "lookup", "from_property": "code", "to_property_type": "string", "lookup_class_id": 1234,
                               "lookup_map": [{"from_value": "5", "to_value": "on"}]})");
    // The target is numeric, so "1" and "10" stand bare. "x'y" is no number and is compared as a
    // quoted literal with its quote doubled. "NULL" is written as SQL NULL, and the ELSE branch is
    // NULL rather than ''.
    from("lookup numeric column", R"({"conversion_method": "lookup", "from_property": "state", "to_property_type": "int16", "from_property_type": "int16",
                                     "lookup_map": [{"from_value": "1", "to_value": "10"}, {"from_value": "x'y", "to_value": "NULL"}]})");
    // A text target quotes both sides, with the quote in the result doubled: 'it''s'.
    from("lookup text", R"({"conversion_method": "lookup", "from_property": "state", "to_property_type": "string",
                           "lookup_map": [{"from_value": "1", "to_value": "it's"}]})");
    // An empty map still yields a CASE, with only the null test and the '' default.
    from("lookup empty", R"({"conversion_method": "lookup", "from_property": "state", "to_property_type": "string", "lookup_map": []})");
    // The boolean source matches "$true" as -1 and "$FALSE" as 0, so the case of the marker does
    // not matter. The numeric target keeps 1, 0 and -2.5 bare and defaults to NULL.
    from("map", R"({"conversion_method": "map", "from_property": "flag", "to_property_type": "int32", "from_property_type": "boolean",
                   "value_map": [{"from_value": "$true", "to_value": "1"}, {"from_value": "$FALSE", "to_value": "0"}, {"from_value": "7", "to_value": "-2.5"}]})");
    // The source column's type is not given, so values are compared and returned quoted.
    from("map text column", R"({"conversion_method": "map", "from_property": "kind", "to_property_type": "string",
                               "value_map": [{"from_value": "7", "to_value": "seven"}, {"from_value": "a", "to_value": "b"}]})");
    // A text value is quoted with its inner quote doubled: 'O''Neil'.
    from("fixed text", R"({"conversion_method": "fixed_value", "to_property_type": "string", "fixed_value": "O'Neil"})");
    // A numeric target takes the fixed value bare, as 42.
    from("fixed number", R"({"conversion_method": "fixed_value", "to_property_type": "int64", "fixed_value": "42"})");
    return out;
}

// Pairs each dialect and label with its expected text. Labels listed for only some dialects are
// expected only there. SQL Server's lookup and map texts start with a space that the other
// dialects lack.
const std::vector<GoldenCase>& Cases()
{
    // Built once on first call and shared by later calls.
    static const std::vector<GoldenCase> cases = {
        {SQLServer, "ExistTable", "select * from sysobjects where name=? and xtype='U' <- U_Code_Material"},
        {Oracle, "ExistTable", "SELECT * FROM USER_OBJECTS WHERE UPPER(OBJECT_NAME) = ? <- U_CODE_MATERIAL"},
        {PG, "ExistTable", "select c.relname from pg_class as c,pg_roles as o where c.relowner=o.oid and o.rolname=current_user and c.relkind='r' and c.relname = ? <- u_code_material"},
        {SQLServer, "QueryCount", "SELECT count(*) from code2_code"},
        {Oracle, "QueryCount", "SELECT count(*) from code2_code"},
        {PG, "QueryCount", "SELECT count(*) from code2_code"},

        {SQLServer, "GenerateQueryColumnSQL", "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='t_a' AND TABLE_SCHEMA='DATA2024'"},
        {Oracle, "GenerateQueryColumnSQL", "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_DEFAULT FROM ALL_TAB_COLUMNS WHERE table_name='t_a' AND owner='DATA2024'"},
        {PG, "GenerateQueryColumnSQL", "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, COLUMN_DEFAULT FROM INFORMATION_SCHEMA.columns WHERE table_name='t_a' AND table_schema='DATA2024'"},
        {SQLServer, "GenerateAddColumnSQL", "ALTER TABLE t_a ADD c1 varchar(10)\nALTER TABLE t_a ADD c2 int DEFAULT 0;"},
        {Oracle, "GenerateAddColumnSQL", "ALTER TABLE t_a ADD (c1 varchar(10),c2 int DEFAULT 0)"},
        {PG, "GenerateAddColumnSQL", "ALTER TABLE t_a ADD c1 varchar(10), ADD c2 int DEFAULT 0;"},

        {SQLServer, "CreateObjectMiddleTable enum", "SELECT db_shareid AS source_object_id,N'enum_code_segment' as internal_name, next value for seq_id_enum_code_segment as object_id INTO u_enum_code_segment FROM PLM2024.dbo.code2_share_class\n"
                                                    "CREATE INDEX IDX_u_enum_code_segment ON u_enum_code_segment(source_object_id) ON [PRIMARY]"},
        {Oracle, "CreateObjectMiddleTable enum", "CREATE TABLE u_enum_code_segment as SELECT db_shareid AS source_object_id, 'enum_code_segment' as internal_name, seq_id_enum_code_segment.nextval as object_id FROM DATA2024.code2_share_class\n"
                                                 "CREATE INDEX IDX_u_enum_code_segment ON u_enum_code_segment(source_object_id)"},
        {PG, "CreateObjectMiddleTable enum", "SELECT db_shareid AS source_object_id, 'enum_code_segment' as internal_name, nextval('seq_id_enum_code_segment') as object_id INTO u_enum_code_segment FROM data2024.code2_share_class\n"
                                             "CREATE INDEX IDX_u_enum_code_segment ON u_enum_code_segment(object_id)"},
        {SQLServer, "CreateObjectMiddleTable request", "SELECT OBJ_ID AS source_object_id,class_id AS source_class_id,N'code_request' as internal_name, next value for seq_id_code_request as object_id INTO u_MDMRequest FROM PLM2024.dbo.t_MDMRequest\n"
                                                       "CREATE INDEX IDX_u_MDMRequest ON u_MDMRequest(source_object_id) ON [PRIMARY]"},
        {Oracle, "CreateObjectMiddleTable request", "CREATE TABLE u_MDMRequest as SELECT OBJ_ID AS source_object_id, class_id AS source_class_id,'code_request' as internal_name, seq_id_code_request.nextval as object_id FROM DATA2024.t_MDMRequest\n"
                                                    "CREATE INDEX IDX_u_MDMRequest ON u_MDMRequest(source_object_id)"},
        {PG, "CreateObjectMiddleTable request", "SELECT obj_id AS source_object_id, class_id AS source_class_id,'code_request' as internal_name, nextval('seq_id_code_request') as object_id INTO u_MDMRequest FROM data2024.t_MDMRequest\n"
                                                "CREATE INDEX IDX_u_MDMRequest ON u_MDMRequest(source_object_id)"},
        {SQLServer, "CreateObjectMiddleTable other", "SELECT db_id AS source_object_id,N'code_x' as internal_name, next value for seq_id_code_x as object_id INTO u_x FROM PLM2024.dbo.t_x\n"
                                                     "CREATE INDEX IDX_u_x ON u_x(source_object_id) ON [PRIMARY]"},
        {Oracle, "CreateObjectMiddleTable other", "CREATE TABLE u_x as SELECT db_id AS source_object_id, 'code_x' as internal_name, seq_id_code_x.nextval as object_id FROM DATA2024.t_x\n"
                                                  "CREATE INDEX IDX_u_x ON u_x(source_object_id)"},
        {PG, "CreateObjectMiddleTable other", "SELECT db_id AS source_object_id, 'code_x' as internal_name, nextval('seq_id_code_x') as object_id INTO u_x FROM data2024.t_x\n"
                                              "CREATE INDEX IDX_u_x ON u_x(source_object_id)"},
        {SQLServer, "CreateCodeMiddleTable", "SELECT db_id AS source_object_id,N'code_material' as internal_name, next value for seq_id_code_material as object_id INTO u_material FROM PLM2024.dbo.code2_code\n"
                                             "CREATE INDEX IDX_u_material ON u_material(source_object_id) ON [PRIMARY]"},
        {Oracle, "CreateCodeMiddleTable", "CREATE TABLE u_material as SELECT db_id AS source_object_id, 'code_material' as internal_name, seq_id_code_material.nextval as object_id FROM DATA2024.code2_code\n"
                                          "CREATE INDEX IDX_u_material ON u_material(source_object_id)"},
        {PG, "CreateCodeMiddleTable", "SELECT db_id AS source_object_id, 'code_material' as internal_name, nextval('seq_id_code_material') as object_id INTO u_material FROM data2024.code2_code\n"
                                      "CREATE INDEX IDX_u_material ON u_material(source_object_id)"},

        {SQLServer, "CreateCodeTable", "CREATE TABLE t_code_material(spec nvarchar(128),qty int);"},
        {Oracle, "CreateCodeTable", "CREATE TABLE t_code_material(spec nvarchar(128),qty int)"},
        {PG, "CreateCodeTable", "CREATE TABLE t_code_material(spec nvarchar(128),qty int);"},
        {SQLServer, "AddCodeTableColumns", "ALTER TABLE t_code_material ADD spec nvarchar(128)\nALTER TABLE t_code_material ADD qty int"},
        {Oracle, "AddCodeTableColumns", "ALTER TABLE t_code_material ADD (spec nvarchar(128),qty int)"},
        {PG, "AddCodeTableColumns", "ALTER TABLE t_code_material ADD spec nvarchar(128),ADD qty int"},
        {SQLServer, "AddCodeTableColumns none known", ""},
        {Oracle, "AddCodeTableColumns none known", ""},
        {PG, "AddCodeTableColumns none known", ""},

        {SQLServer, "InsertCodeTableData", "INSERT INTO t_code_material(object_id,internal_name,code,quantity) SELECT m.object_id,m.internal_name,f.code,CAST(f.qty AS int) FROM PLM2024.dbo.code2_code f INNER JOIN u_material m ON f.db_id=m.source_object_id WHERE f.db_classid=1234"},
        {Oracle, "InsertCodeTableData", "INSERT INTO t_code_material(object_id,internal_name,code,quantity) SELECT m.object_id,m.internal_name,f.code,TO_NUMBER(f.qty) FROM DATA2024.code2_code f INNER JOIN u_material m ON f.db_id=m.source_object_id WHERE f.db_classid=1234 or f.db_classid is null"},
        {PG, "InsertCodeTableData", "INSERT INTO t_code_material(object_id,internal_name,code,quantity) SELECT m.object_id,m.internal_name,f.code,f.qty::int FROM data2024.code2_code f INNER JOIN u_material m ON f.db_id=m.source_object_id WHERE f.db_classid=1234"},
        {SQLServer, "InsertCodeTableData other table, no items, negative id", "INSERT INTO t_code_part(object_id,internal_name) SELECT m.object_id,m.internal_name FROM PLM2024.dbo.code2_part f INNER JOIN u_part m ON f.db_id=m.source_object_id WHERE f.db_classid=-7"},
        {Oracle, "InsertCodeTableData other table, no items, negative id", "INSERT INTO t_code_part(object_id,internal_name) SELECT m.object_id,m.internal_name FROM DATA2024.code2_part f INNER JOIN u_part m ON f.db_id=m.source_object_id WHERE f.db_classid=-7"},
        {PG, "InsertCodeTableData other table, no items, negative id", "INSERT INTO t_code_part(object_id,internal_name) SELECT m.object_id,m.internal_name FROM data2024.code2_part f INNER JOIN u_part m ON f.db_id=m.source_object_id WHERE f.db_classid=-7"},
        {SQLServer, "InsertObjectData", "INSERT INTO t_code_request(object_id,internal_name,code,quantity) SELECT m.object_id,m.internal_name,f.code,CAST(f.qty AS int) FROM PLM2024.dbo.t_MDMRequest f INNER JOIN u_MDMRequest m ON f.OBJ_ID=m.source_object_id"},
        {Oracle, "InsertObjectData", "INSERT INTO t_code_request(object_id,internal_name,code,quantity) SELECT m.object_id,m.internal_name,f.code,TO_NUMBER(f.qty) FROM DATA2024.t_MDMRequest f INNER JOIN u_MDMRequest m ON f.obj_id=m.source_object_id"},
        {PG, "InsertObjectData", "INSERT INTO t_code_request(object_id,internal_name,code,quantity) SELECT m.object_id,m.internal_name,f.code,f.qty::int FROM data2024.t_MDMRequest f INNER JOIN u_MDMRequest m ON f.obj_id=m.source_object_id"},

        {SQLServer, "InsertRequestLink request", "INSERT INTO t_code_request_to_item(OBJECT_ID,INTERNAL_NAME,ROLEA_OBJECT_ID,ROLEA_INTERNAL_NAME,ROLEB_OBJECT_ID,ROLEB_INTERNAL_NAME,NAME,DESCRIPTION,CREATOR,CREATION_DATETIME,LASTMODIFIER,LASTMODIFY_DATETIME)select next value for seq_id_code_request_to_item ,'code_request_to_item' as internal_name, a.object_id as rolea_object_id,'code_request' as rolea_internal_name,b.object_id as roleb_object_id, 'code_request_item' as roleb_internal_name,c.name,c.description,c.creator,c.creationdate,c.lastmodifier,c.lastmodifydate from U_MDMRequest a inner join PLM2024.dbo.t_mdmrequestlink c on a.source_object_id = c.rolea_id inner join U_MDMRequestItem b on b.source_object_id = c.roleb_id "},
        {Oracle, "InsertRequestLink request", "INSERT INTO t_code_request_to_item(OBJECT_ID,INTERNAL_NAME,ROLEA_OBJECT_ID,ROLEA_INTERNAL_NAME,ROLEB_OBJECT_ID,ROLEB_INTERNAL_NAME,NAME,DESCRIPTION,CREATOR,CREATION_DATETIME,LASTMODIFIER,LASTMODIFY_DATETIME)select seq_id_code_request_to_item.nextval, 'code_request_to_item' as internal_name, a.object_id as rolea_object_id,'code_request' as rolea_internal_name,b.object_id as roleb_object_id, 'code_request_item' as roleb_internal_name ,c.name,c.description,c.creator,c.creationdate,c.lastmodifier,c.lastmodifydate from U_MDMRequest a inner join DATA2024.t_mdmrequestlink c on a.source_object_id = c.rolea_id inner join U_MDMRequestItem b on b.source_object_id = c.roleb_id "},
        {PG, "InsertRequestLink request", "INSERT INTO t_code_request_to_item(OBJECT_ID,INTERNAL_NAME,ROLEA_OBJECT_ID,ROLEA_INTERNAL_NAME,ROLEB_OBJECT_ID,ROLEB_INTERNAL_NAME,NAME,DESCRIPTION,CREATOR,CREATION_DATETIME,LASTMODIFIER,LASTMODIFY_DATETIME)select nextval('seq_id_code_request_to_item'), 'code_request_to_item' as internal_name, a.object_id as rolea_object_id,'code_request' as rolea_internal_name,b.object_id as roleb_object_id, 'code_request_item' as roleb_internal_name ,c.name,c.description,c.creator,c.creationdate,c.lastmodifier,c.lastmodifydate from U_MDMRequest a inner join data2024.t_mdmrequestlink c on a.source_object_id = c.rolea_id inner join U_MDMRequestItem b on b.source_object_id = c.roleb_id "},
        {PG, "InsertRequestLink change", "INSERT INTO t_code_change_request_to_item(OBJECT_ID,INTERNAL_NAME,ROLEA_OBJECT_ID,ROLEA_INTERNAL_NAME,ROLEB_OBJECT_ID,ROLEB_INTERNAL_NAME,NAME,DESCRIPTION,CREATOR,CREATION_DATETIME,LASTMODIFIER,LASTMODIFY_DATETIME)select nextval('seq_id_code_change_request_to_item'), 'code_change_request_to_item' as internal_name, a.object_id as rolea_object_id,'code_change_request' as rolea_internal_name,b.object_id as roleb_object_id, 'it''s' as roleb_internal_name ,c.name,c.description,c.creator,c.creationdate,c.lastmodifier,c.lastmodifydate from U_MDMChangeRequest a inner join data2024.t_mdmchangerequestlink c on a.source_object_id = c.rolea_id inner join U_MDMChangeRequestItem b on b.source_object_id = c.roleb_id "},

        {SQLServer, "GetFieldType", "nvarchar(128) int varchar(128)"},
        {Oracle, "GetFieldType", "nvarchar(128) int varchar(128)"},
        {PG, "GetFieldType", "nvarchar(128) int varchar(128)"},
        {SQLServer, "GenerateConvertValueSQL", "CONVERT(DATETIME, e, 120);CONVERT(DATETIME, e, 120);CONVERT(DATETIME, e, 120);CAST(e AS tinyint);CAST(e AS smallint);CAST(e AS int);CAST(e AS bigint);CAST(e AS bigint);CAST(e AS bigint);CAST(e AS real);CAST(e AS float);e;"},
        {Oracle, "GenerateConvertValueSQL", "TO_DATE(e, 'YYYY-MM-DD HH24:MI:SS');TO_DATE(e, 'YYYY-MM-DD HH24:MI:SS');TO_DATE(e, 'YYYY-MM-DD HH24:MI:SS');TO_NUMBER(e);TO_NUMBER(e);TO_NUMBER(e);TO_NUMBER(e);TO_NUMBER(e);TO_NUMBER(e);TO_NUMBER(e);TO_NUMBER(e);e;"},
        {PG, "GenerateConvertValueSQL", "TO_TIMESTAMP(e, 'YYYY-MM-DD HH24:MI:SS');TO_TIMESTAMP(e, 'YYYY-MM-DD HH24:MI:SS');TO_TIMESTAMP(e, 'YYYY-MM-DD HH24:MI:SS');e::smallint;e::smallint;e::int;e::bigint;e::bigint;e::bigint;e::real;e::float;e;"},
        // The owner is read on Oracle (its case kept) and PostgreSQL (lower case,
        // "public" for postgres); SQL Server reads the database name.
        {SQLServer, "GetQualifiedTableName", "PLM2024.dbo.t_a [PLM-2024].dbo.t_a PLM2024.dbo.t_a"},
        {Oracle, "GetQualifiedTableName", "DATA2024.t_a postgres.t_a \"PLM-24\".t_a"},
        {PG, "GetQualifiedTableName", "data2024.t_a public.t_a \"plm-24\".t_a"},
        {SQLServer, "UpdateCreatorAndModifier", "UPDATE t_code_request SET CREATOR_OBJECT_ID=b.OBJECT_ID FROM t_code_request a,t_person b WHERE a.CREATOR_OBJECT_ID IS NULL AND a.CREATOR = b.NAME\n"
                                                "UPDATE t_code_request SET LASTMODIFIER_OBJECT_ID=b.OBJECT_ID FROM t_code_request a,t_person b WHERE a.LASTMODIFIER_OBJECT_ID IS NULL AND a.LASTMODIFIER = b.NAME"},
        {SQLServer, "UpdateCreatorAndModifier own person table", "UPDATE t_person SET CREATOR_OBJECT_ID=b.OBJECT_ID FROM t_person b WHERE CREATOR_OBJECT_ID IS NULL AND CREATOR = b.Name\n"
                                                                 "UPDATE t_person SET LASTMODIFIER_OBJECT_ID=b.OBJECT_ID FROM t_person b WHERE LASTMODIFIER_OBJECT_ID IS NULL AND LASTMODIFIER = b.Name"},
        {Oracle, "UpdateCreatorAndModifier", "UPDATE t_code_request a SET CREATOR_OBJECT_ID=(SELECT b.OBJECT_ID FROM t_person b WHERE b.NAME=a.CREATOR AND ROWNUM<=1) WHERE EXISTS(SELECT 1 FROM t_person b WHERE a.CREATOR=b.NAME)\n"
                                             "UPDATE t_code_request a SET LASTMODIFIER_OBJECT_ID=(SELECT b.OBJECT_ID FROM t_person b WHERE b.NAME=a.LASTMODIFIER AND ROWNUM<=1) WHERE EXISTS(SELECT 1 FROM t_person b WHERE a.LASTMODIFIER=b.NAME)"},
        {PG, "UpdateCreatorAndModifier", "UPDATE t_code_request a SET CREATOR_OBJECT_ID=CASE WHEN c.NAME IS NULL THEN a.CREATOR_OBJECT_ID ELSE c.OBJECT_ID END,LASTMODIFIER_OBJECT_ID=CASE WHEN l.NAME IS NULL THEN a.LASTMODIFIER_OBJECT_ID ELSE l.OBJECT_ID END FROM t_code_request x LEFT JOIN (SELECT DISTINCT ON (NAME) NAME,OBJECT_ID FROM t_person ORDER BY NAME,ctid) c ON x.CREATOR=c.NAME LEFT JOIN (SELECT DISTINCT ON (NAME) NAME,OBJECT_ID FROM t_person ORDER BY NAME,ctid) l ON x.LASTMODIFIER=l.NAME WHERE a.tableoid=x.tableoid AND a.ctid=x.ctid AND (c.NAME IS NOT NULL OR l.NAME IS NOT NULL)"},

        {SQLServer, "FromTable none converted", "CAST(f.code AS int)"},
        {Oracle, "FromTable none converted", "TO_NUMBER(f.code)"},
        {PG, "FromTable none converted", "f.code::int"},
        {PG, "FromTable none same type", "f.code"},
        {PG, "FromTable none into text", "f.code"},
        {PG, "FromTable none by field", "f.PART_LEVEL"},
        {PG, "FromTable converted_value", "TO_TIMESTAMP(f.made, 'YYYY-MM-DD HH24:MI:SS')"},
        {SQLServer, "FromTable lookup class id", " CASE  WHEN f.code='000000001234000000000005' THEN 'on' WHEN f.code is NULL THEN NULL ELSE '' END"},
        {Oracle, "FromTable lookup class id", "CASE  WHEN f.code='000000001234000000000005' THEN 'on' WHEN f.code is NULL THEN NULL ELSE '' END"},
        {PG, "FromTable lookup class id", "CASE  WHEN f.code='000000001234000000000005' THEN 'on' WHEN f.code is NULL THEN NULL ELSE '' END"},
        // Into a numeric column: numbers bare, nothing matched is NULL; a
        // compared value that is no number is quoted.
        {PG, "FromTable lookup numeric column", "CASE  WHEN f.state=1 THEN 10 WHEN f.state='x''y' THEN NULL WHEN f.state is NULL THEN NULL ELSE NULL END"},
        {PG, "FromTable lookup text", "CASE  WHEN f.state='1' THEN 'it''s' WHEN f.state is NULL THEN NULL ELSE '' END"},
        {PG, "FromTable lookup empty", "CASE  WHEN f.state is NULL THEN NULL ELSE '' END"},
        {SQLServer, "FromTable map", " CASE  WHEN f.flag=-1 THEN 1 WHEN f.flag=0 THEN 0 WHEN f.flag=7 THEN -2.5 WHEN f.flag is NULL THEN NULL ELSE NULL END"},
        {Oracle, "FromTable map", "CASE  WHEN f.flag=-1 THEN 1 WHEN f.flag=0 THEN 0 WHEN f.flag=7 THEN -2.5 WHEN f.flag is NULL THEN NULL ELSE NULL END"},
        {PG, "FromTable map", "CASE  WHEN f.flag=-1 THEN 1 WHEN f.flag=0 THEN 0 WHEN f.flag=7 THEN -2.5 WHEN f.flag is NULL THEN NULL ELSE NULL END"},
        // A 2024 column of unknown type is compared with quoted values.
        {PG, "FromTable map text column", "CASE  WHEN f.kind='7' THEN 'seven' WHEN f.kind='a' THEN 'b' WHEN f.kind is NULL THEN NULL ELSE NULL END"},
        {SQLServer, "FromTable fixed text", "'O''Neil'"},
        {PG, "FromTable fixed number", "42"},
    };
    return cases;
}

// Hands the generator and the expected cases to the shared checker, which compares each dialect's
// texts with these goldens.
TEST_F(CodeSqlGoldenTest, EveryOperationWritesItsDialectsText)
{
    coremovertest::ExpectStatements(Statements, Cases());
}

// Names that are not plain identifiers and values that may not stand
// unquoted stop the operation before any statement; an unknown conversion
// method ends with its own record and code. The layer's own records name the
// dialect's operation and the dialect's source file.
TEST_F(CodeSqlGoldenTest, RefusalsRunNothing)
{
    // One refusal. It holds the operation to run, the code it must end with and, optionally, the
    // log text the dialect class must write from the named operation.
    struct Case {
        const char* what;
        std::function<void(Layer&, DBType, const Layer::ConnectionPtr&)> op;
        int32_t code;
        const char* record;             // "errormsg" text of the dialect's operation, when the layer writes one
        const char* operation = "GenerateFromTableSQL";  // that operation
    };
    // Every operation here should stop before its class id is used, so the value itself does not
    // matter.
    int32_t classId = 1;
    // Wraps one JSON text as a single-item property list.
    auto item = [](const std::string& text) { return Items{Json(text)}; };
    const std::vector<Case> cases = {
        {"unsupported method", [&](Layer& l, DBType, auto c) {
             l.InsertCodeTableData(c, "d", "o", "code2_code", "t_c", "u_c", classId,
                                   item(R"({"conversion_method": "middletable", "from_property": "a", "to_field": "a"})"));
         }, static_cast<int32_t>(0xA4C00002), "Can not supoort conversion method.conversion_method:middletable<hr=0xA4C00002>"},
        {"unsupported method, read alone", [&](Layer& l, DBType type, auto c) {
             // The same refusal is reached by building the source expression alone, with the
             // record still naming GenerateFromTableSQL.
             FromTable(l, type, c, Json(R"({"conversion_method": "class_mapping", "from_property": "a"})"));
         }, static_cast<int32_t>(0xA4C00002), "Can not supoort conversion method.conversion_method:class_mapping<hr=0xA4C00002>"},
        {"column with a blank", [&](Layer& l, DBType, auto c) {
             // A target column with a blank is not a plain identifier. The operation ends with
             // GeneralFailure and no layer record is checked.
             l.InsertCodeTableData(c, "d", "o", "code2_code", "t_c", "u_c", classId,
                                   item(R"({"conversion_method": "none", "from_property": "a", "to_field": "a b", "to_property_type": "string"})"));
         }, KELCode::GeneralFailure, nullptr},
        {"source column with a semicolon", [&](Layer& l, DBType, auto c) {
             // A semicolon in the source column stops the insert the same way.
             l.InsertObjectData(c, "d", "o", "t_r", "t_c", "u_c",
                                item(R"({"conversion_method": "none", "from_property": "a;drop", "to_field": "a", "to_property_type": "string"})"));
         }, KELCode::GeneralFailure, nullptr},
        {"result that is no number", [&](Layer& l, DBType, auto c) {
             // An int32 target takes its fixed value bare, so "now()" has to be refused as
             // "invalid SQL number" rather than written into the statement.
             l.InsertObjectData(c, "d", "o", "t_r", "t_c", "u_c",
                                item(R"J({"conversion_method": "fixed_value", "fixed_value": "now()", "to_field": "a", "to_property_type": "int32"})J"));
         }, KELCode::GeneralFailure, "invalid SQL number: [now()]<hr=0xA4C00001>"},
        {"key part over 12 characters", [&](Layer& l, DBType, auto c) {
             // The key part is 13 characters long, one more than the 12-character padding width
             // shown in the "lookup class id" golden.
             l.InsertObjectData(c, "d", "o", "t_r", "t_c", "u_c",
                                item(R"({"conversion_method": "lookup", "from_property": "a", "to_field": "a", "to_property_type": "string",
                                         "lookup_class_id": 1, "lookup_map": [{"from_value": "1234567890123", "to_value": "x"}]})"));
         }, KELCode::GeneralFailure, "lookup value longer than 12 characters:[1234567890123]<hr=0xA4C00001>"},
        {"no property item", [&](Layer& l, DBType, auto c) {
             // A null entry in the property list is reported as "no property item".
             l.InsertCodeTableData(c, "d", "o", "code2_code", "t_c", "u_c", classId, Items{nullptr});
         }, KELCode::GeneralFailure, "no property item<hr=0xA4C00001>"},
        {"no column description", [&](Layer& l, DBType, auto) {
             // A null column description under t_a is refused by GenerateAddColumnSQL itself,
             // which is why this case names that operation.
             Layer::ColumnMap map;
             map["t_a"] = {nullptr};
             l.GenerateAddColumnSQL(map);
         }, KELCode::GeneralFailure, "no column<hr=0xA4C00001>", "GenerateAddColumnSQL"},
        {"no lookup map", [&](Layer& l, DBType, auto c) {
             // A lookup without lookup_map ends with the JSON reader's missing-member code. The
             // layer writes no record of its own for it.
             l.InsertObjectData(c, "d", "o", "t_r", "t_c", "u_c",
                                item(R"({"conversion_method": "lookup", "from_property": "a", "to_field": "a", "to_property_type": "string"})"));
         }, KELCode::JsonMemberNotExist, nullptr},
        {"middle table with a dot", [&](Layer& l, DBType, auto c) {
             // A dot in the middle table name makes it no plain identifier.
             l.CreateCodeMiddleTable(c, "d", "o", "code2_code", "code_x", "u.x", classId);
         }, KELCode::GeneralFailure, nullptr},
        {"class that makes no sequence name", [&](Layer& l, DBType, auto c) {
             // The class name feeds "seq_id_" plus itself, so a blank here would give an invalid
             // sequence name.
             l.CreateObjectMiddleTable(c, "d", "o", "t_x", "code x", "u_x");
         }, KELCode::GeneralFailure, nullptr},
        {"2024 table with a quote", [&](Layer& l, DBType, auto c) {
             // A quote in the 2024 source table name stops the statement before it is built.
             l.CreateObjectMiddleTable(c, "d", "o", "t_x'", "code_x", "u_x");
         }, KELCode::GeneralFailure, nullptr},
        {"link middle table", [&](Layer& l, DBType, auto c) {
             // A semicolon in the second middle table stops the link insert.
             l.InsertRequestLink(c, "d", "o", "a", "U_A", "b", "U_B;", "code_request_to_item");
         }, KELCode::GeneralFailure, nullptr},
        {"person table", [&](Layer& l, DBType, auto c) { l.UpdateCreatorAndModifier(c, "t_x", "t_person p"); },
         KELCode::GeneralFailure, nullptr},
        {"code table column", [&](Layer& l, DBType, auto c) {
             // Copies the descriptor of "spec" under "bad name", so the dictionary knows the name
             // and only the identifier check can refuse it.
             std::vector<std::string> names = {"spec", "bad name"};
             auto fields = FieldsOf();
             fields["bad name"] = fields.at("spec");
             l.AddCodeTableColumns(c, "code_material", names, fields);
         }, KELCode::GeneralFailure, nullptr},
        {"no workspace root", [&](Layer& l, DBType, auto) {
             // Clears the root so that the first field-type lookup of this fresh layer cannot find
             // the map file.
             CLocalPathConfig::SetRootPath("");
             // The destructor restores the fixture root even if GetFieldType throws, so later
             // cases still see the map files.
             struct Restore {
                 std::string root;
                 ~Restore() { CLocalPathConfig::SetRootPath(root); }
             } restore{root.Str()};
             // The layer's record names CLocalPathConfig::GetRootPath as its text and GetFieldType
             // as its operation.
             l.GetFieldType("string");
         }, KELCode::NotInitialized, "CLocalPathConfig::GetRootPath<hr=0xA4C00202>", "GetFieldType"},
    };
    // Every refusal runs against every dialect, each on a fresh layer and connection.
    for (DBType type : {SQLServer, Oracle, PG}) {
        for (const Case& c : cases) {
            // Adds the dialect and case name to any failure message raised inside this scope.
            SCOPED_TRACE(std::to_string(type) + " " + c.what);
            auto layer = MakeLayer(type);
            auto conn = CRecordingConnection::Create(type);
            // Captures the log records written while this case runs.
            testsupport::LogCapture log;
            // Runs the operation and compares the code it ends with.
            EXPECT_EQ(testsupport::CodeOf([&] { c.op(*layer, type, conn); }), c.code);
            // A refusal must come before anything reaches the connection, so the recording stays
            // empty.
            EXPECT_TRUE(conn->Statements().empty());
            if (c.record) {
                // The dialect class whose operation must have written the record.
                const std::string dialect = type == SQLServer ? "CUpgradeCodeSQLServer2024"
                                            : type == Oracle  ? "CUpgradeCodeOracle2024"
                                                              : "CUpgradeCodePG2024";
                // The unit of the dialect's class: its name without the leading "C".
                const std::string file = "numberingmover/" + dialect.substr(1) + ".cpp";
                // Collects the source-file tail of each matching error record. Exactly one record,
                // from the dialect's own unit, is expected.
                std::vector<std::string> places;
                for (const auto& r : log.WithKey("errormsg"))
                    if (r.function == dialect + "::" + c.operation && r.text == c.record && r.level == KELLogLevel::Error)
                        places.push_back(r.file.substr(r.file.size() < file.size() ? 0 : r.file.size() - file.size()));
                EXPECT_EQ(places, std::vector<std::string>{file});
            }
        }
    }
}

// The map file is read once for the types it serves; without it every type
// is varchar(128), the file probed again at each call.
TEST_F(CodeSqlGoldenTest, FieldTypesComeFromTheMapFileOnce)
{
    // Replaces the PostgreSQL file with two "string" entries and a "money" entry, to test which
    // entry wins and how lengths are shown.
    const auto file = root / "cfg/database/property_type_map/postgresql.json";
    testsupport::WriteFile(file, R"({"property_types": [
        {"field_type": "nvarchar", "field_length": 0, "meta_property_type": "string"},
        {"field_type": "varchar", "field_length": 50, "meta_property_type": "string"},
        {"field_type": "int", "field_length": 4294967295, "meta_property_type": "int32"},
        {"field_type": "numeric", "field_length": 50, "meta_property_type": "money"}]})");
    auto layer = MakeLayer(PG);
    // The nvarchar entry comes before the varchar(50) one, and its length 0 still shows as 128.
    EXPECT_EQ(layer->GetFieldType("string"), "nvarchar(128)");  // the first entry of a type wins
    EXPECT_EQ(layer->GetFieldType("int32"), "int");
    // A real length is shown in brackets, as numeric(50).
    EXPECT_EQ(layer->GetFieldType("money"), "numeric(50)");
    EXPECT_EQ(layer->GetFieldType("String"), "varchar(128)");  // letter case counts
    // Served types stay cached; an unserved one reads the file again.
    testsupport::WriteFile(file, R"({"property_types": [{"field_type": "text", "field_length": 9, "meta_property_type": "date"}]})");
    EXPECT_EQ(layer->GetFieldType("string"), "nvarchar(128)");
    // "date" was not among the served types, so this call reads the rewritten file and gets
    // text(9).
    EXPECT_EQ(layer->GetFieldType("date"), "text(9)");

    // A new layer with no file at all falls back to varchar(128).
    std::filesystem::remove(file);
    auto fresh = MakeLayer(PG);
    EXPECT_EQ(fresh->GetFieldType("string"), "varchar(128)");
    // The file reappears with length 4294967295 for "string", and the same layer now returns the
    // bare "text". The fallback was therefore not cached.
    testsupport::WriteFile(file, R"({"property_types": [{"field_type": "text", "field_length": 4294967295, "meta_property_type": "string"}]})");
    EXPECT_EQ(fresh->GetFieldType("string"), "text");
    // A file that is not JSON fails as the reader reports it.
    testsupport::WriteFile(file, "{not json");
    // A fresh layer must read the broken file, so the JSON reader's format code comes back
    // unchanged.
    EXPECT_EQ(testsupport::CodeOf([&] { MakeLayer(PG)->GetFieldType("string"); }), KELCode::JsonFormatError);
}

// Checks which property types count as strings: a fixed list of fourteen names plus configured
// types whose base type is "string".
TEST_F(CodeSqlGoldenTest, StringTypesAreTheFourteenAndTheConfiguredOnes)
{
    auto layer = MakeLayer(PG);
    auto conn = CRecordingConnection::Create(PG);
    // The configuration lives on this connection. "int32" is configured here with the base type
    // "string", which makes it a string type for this connection.
    conn->GetPropertyTypeConfig()->AddPropertyType("int32", "string");
    // The base type "STRING" still counts, so letter case is ignored for configured base types,
    // though not for names checked directly.
    conn->GetPropertyTypeConfig()->AddPropertyType("code_text", "STRING");
    conn->GetPropertyTypeConfig()->AddPropertyType("amount", "int64");
    for (const char* name : {"string", "lookup", "text", "json_object", "json_array", "classification_property",
                             "cascading_property", "url", "password", "ip_address", "e-mail", "picture",
                             "meta_internal_name", "reference_object_array", "int32", "code_text"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(layer->IsStringProperty(conn, name));
    }
    for (const char* name : {"amount", "int64", "unknown", "String"}) {
        SCOPED_TRACE(name);
        // "int64", an unknown name and "String" are not on the fixed list, and "amount" maps to
        // int64, so none of them is a string type.
        EXPECT_FALSE(layer->IsStringProperty(conn, name));
    }
    // A new connection has no such configuration, so "int32" is no string there.
    EXPECT_FALSE(layer->IsStringProperty(CRecordingConnection::Create(PG), "int32"));
}

}  // namespace
