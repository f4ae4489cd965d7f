// The code-data SQL layer's statements on the real PostgreSQL server, in the
// shape of an installation: the 2024 login owns a schema of its own name with
// the 2024 tables; the target login owns the new tables and sequences and may
// read the 2024 schema.
#include "CodeSqlTestSupport.h"

#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/StatementGolden.h"
#include "testsupport/TempDir.h"

#include "kel/database.h"
#include "kel/os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using coremovertest::Json;
using testsupport::Rows;

// Each test gets its own fixture object, so pg, root, conn and layer are rebuilt for every test.
// They are constructed in declaration order, which means the layer exists before SetUp runs.
class CodeSqlPGTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The legacy rows carry the edge cases the tests check. Class ids are 10, 20 and NULL. Row
        // 3 has a NULL qty and a state of 9. Creator 'nobody' has no person, and item a's
        // lastmodifier is an empty string. Link 303 points at request 104, which has no row.
        pg.Legacy().Exec(
            "CREATE TABLE code2_code (db_id int, db_classid int, code varchar(20), qty varchar(10), made varchar(20), "
            "state int);"
            "INSERT INTO code2_code VALUES (1, 10, 'M-001', '5', '2023-04-05 06:07:08', 1), "
            "(2, 20, 'P-001', '7', NULL, 2), (3, 10, 'M-002', NULL, '2024-01-02 03:04:05', 9), "
            "(4, NULL, 'X-001', '1', NULL, 1);"
            "CREATE TABLE t_mdmrequest (obj_id int, class_id int, title varchar(40), creator varchar(20), "
            "lastmodifier varchar(20));"
            "INSERT INTO t_mdmrequest VALUES (101, 500, 'first', 'alice', 'bob'), (102, 500, 'second', 'nobody', 'alice');"
            "CREATE TABLE t_mdmrequestitem (obj_id int, class_id int, title varchar(40), creator varchar(20), "
            "lastmodifier varchar(20));"
            "INSERT INTO t_mdmrequestitem VALUES (201, 501, 'item a', 'bob', ''), (202, 501, 'item b', 'alice', 'alice'), "
            "(203, 501, 'item c', 'alice', 'alice');"
            "CREATE TABLE t_mdmrequestlink (obj_id int, rolea_id int, roleb_id int, name varchar(20), description "
            "varchar(20), creator varchar(20), creationdate timestamp, lastmodifier varchar(20), lastmodifydate "
            "timestamp);"
            // 203's link has no request in the middle table (104 is unknown).
            "INSERT INTO t_mdmrequestlink VALUES (301, 101, 201, 'l1', 'd1', 'alice', '2023-01-01 10:00:00', 'bob', "
            "'2023-01-02 10:00:00'), (302, 101, 202, 'l2', NULL, 'bob', NULL, 'bob', NULL), "
            "(303, 104, 203, 'l3', NULL, 'bob', NULL, 'bob', NULL)");
        // Each sequence starts at a distinct value (1000, 2000, 3000, 4000), so an expected id
        // shows which sequence gave it. t_person holds alice twice (11 and 13), and bob's id
        // 5000000000 is beyond the 32-bit range, so it must survive as bigint.
        pg.Target().Exec(
            "CREATE TABLE t_code_material (object_id bigint, internal_name varchar(64), code varchar(20), "
            "quantity int, made timestamp, state smallint);"
            "CREATE SEQUENCE seq_id_code_material START WITH 1000;"
            "CREATE TABLE t_code_request (object_id bigint, internal_name varchar(64), title varchar(40), creator "
            "varchar(20), lastmodifier varchar(20), creator_object_id bigint, lastmodifier_object_id bigint);"
            "CREATE TABLE t_code_request_item (LIKE t_code_request);"
            "CREATE SEQUENCE seq_id_code_request START WITH 2000; CREATE SEQUENCE seq_id_code_request_item START WITH 3000;"
            "CREATE TABLE t_code_request_to_item (object_id bigint, internal_name varchar(64), rolea_object_id bigint, "
            "rolea_internal_name varchar(64), roleb_object_id bigint, roleb_internal_name varchar(64), name "
            "varchar(20), description varchar(20), creator varchar(20), creation_datetime timestamp, lastmodifier "
            "varchar(20), lastmodify_datetime timestamp);"
            "CREATE SEQUENCE seq_id_code_request_to_item START WITH 4000;"
            "CREATE TABLE t_person (name varchar(20), object_id bigint);"
            "INSERT INTO t_person VALUES ('alice', 11), ('bob', 5000000000), ('alice', 13)");
        // The connection is the target login's. Legacy tables are reached only by prefixing them
        // with pg.LegacyUser() as schema.
        conn = CDatabaseMgr().CreateConnection(pg.TargetConnectionString(), "PostgreSQL");
        // The property type map that AddCodeTableColumnsAddsExactlyTheKnownColumns writes lies
        // under this temporary root. TearDown resets the root path to "", so no later test sees
        // this directory.
        CLocalPathConfig::SetRootPath(root.Str());
    }
    void TearDown() override { CLocalPathConfig::SetRootPath(""); }

    // Runs on the target login and returns each column as text, with std::nullopt standing for SQL
    // NULL.
    Rows Query(const std::string& sql) { return pg.Target().Query(sql); }

    testsupport::PgDatabase pg;
    testsupport::TempDir root{"codesqlpg"};
    std::shared_ptr<CDBConnection> conn;
    // The PostgreSQL dialect of the layer, taken from the strategy's factory.
    std::shared_ptr<CUpgradeCodeDatabase2024> layer = numberingmovertest::MakeLayer(DBTYPE_POSTGRESQL);
};

// The middle table maps every row of the two-class table; the copy takes the
// rows of one class id, each column converted to its new type.
TEST_F(CodeSqlPGTest, OneClassOfATwoClassCodeTableIsCopiedThroughItsMiddleTable)
{
    // Class 10 matches rows 1 and 3 of code2_code.
    int32_t classId = 10;
    ASSERT_FALSE(layer->ExistTable(conn, "u_material"));
    // The middle table gets all four legacy rows, whatever their class. Their new ids 1000 to 1003
    // come from seq_id_code_material in db_id order.
    layer->CreateCodeMiddleTable(conn, "", pg.LegacyUser(), "code2_code", "code_material", "u_material", classId);
    // The name differs in case from the one just created, yet the table is found.
    EXPECT_TRUE(layer->ExistTable(conn, "U_Material"));
    // Four rows: the class 20 row and the NULL class row are mapped too.
    EXPECT_EQ(layer->QueryCount(conn, "u_material"), 4);
    EXPECT_EQ(Query("SELECT source_object_id, internal_name, object_id FROM u_material ORDER BY 1"),
              (Rows{{"1", "code_material", "1000"}, {"2", "code_material", "1001"}, {"3", "code_material", "1002"},
                    {"4", "code_material", "1003"}}));
    // A code middle table is indexed on source_object_id, unlike the shared codes' table further
    // down.
    EXPECT_EQ(Query("SELECT indexdef FROM pg_indexes WHERE tablename = 'u_material'"),
              (Rows{{"CREATE INDEX idx_u_material ON public.u_material USING btree (source_object_id)"}}));

    // qty and made go from varchar to int32 and datetime. state goes through the lookup: 1 becomes
    // 100, and row 3's value 9, having no entry, ends as NULL.
    const CUpgradeCodeDatabase2024::PropertyList items = {
        Json(R"({"from_property": "code", "to_field": "code", "to_property_type": "string", "conversion_method": "none"})"),
        Json(R"({"from_property": "qty", "to_field": "quantity", "to_property_type": "int32", "conversion_method": "none"})"),
        Json(R"({"from_property": "made", "to_field": "made", "to_property_type": "datetime", "conversion_method": "none"})"),
        Json(R"({"from_property": "state", "to_field": "state", "to_property_type": "int16", "from_property_type": "int32",
                 "conversion_method": "lookup", "lookup_map": [{"from_value": "1", "to_value": "100"}]})")};
    // Only class 10 rows are copied, under the middle table's ids: row 1 becomes 1000 and row 3
    // becomes 1002. Rows 2 and 4 have middle rows but are left out.
    layer->InsertCodeTableData(conn, "", pg.LegacyUser(), "code2_code", "t_code_material", "u_material", classId, items);
    EXPECT_EQ(Query("SELECT object_id, internal_name, code, quantity, made, state FROM t_code_material ORDER BY 1"),
              (Rows{{"1000", "code_material", "M-001", "5", "2023-04-05 06:07:08", "100"},
                    {"1002", "code_material", "M-002", std::nullopt, "2024-01-02 03:04:05", std::nullopt}}));
}

// A request table and its items get middle tables with their class ids, rows
// with new ids, creators and modifiers by name, and the links whose two ends
// both have middle rows.
TEST_F(CodeSqlPGTest, RequestsItemsCreatorsAndLinksAreCopied)
{
    // All three properties are copied as strings, unchanged.
    const CUpgradeCodeDatabase2024::PropertyList items = {
        Json(R"({"from_property": "title", "to_field": "title", "to_property_type": "string", "conversion_method": "none"})"),
        Json(R"({"from_property": "creator", "to_field": "creator", "to_property_type": "string", "conversion_method": "none"})"),
        Json(R"({"from_property": "lastmodifier", "to_field": "lastmodifier", "to_property_type": "string", "conversion_method": "none"})")};
    // The mixed-case names reach the lowercase tables. The middle table also records each row's
    // class_id as source_class_id (500).
    layer->CreateObjectMiddleTable(conn, "", pg.LegacyUser(), "t_MDMRequest", "code_request", "u_MDMRequest");
    layer->InsertObjectData(conn, "", pg.LegacyUser(), "t_MDMRequest", "t_code_request", "u_MDMRequest", items);
    // Fills creator_object_id and lastmodifier_object_id by matching names in t_person. alice
    // gives 11, bob gives 5000000000, and 'nobody' gives NULL.
    layer->UpdateCreatorAndModifier(conn, "t_code_request", "t_person");
    // 104 stands for a request that was removed: its item keeps no link.
    layer->CreateObjectMiddleTable(conn, "", pg.LegacyUser(), "t_MDMRequestItem", "code_request_item", "u_MDMRequestItem");
    layer->InsertObjectData(conn, "", pg.LegacyUser(), "t_MDMRequestItem", "t_code_request_item", "u_MDMRequestItem", items);
    // The empty lastmodifier of item a finds no person, so its id stays NULL.
    layer->UpdateCreatorAndModifier(conn, "t_code_request_item", "t_person");
    // Links are joined through both middle tables. 301 and 302 become 4000 and 4001, with request
    // 101 as 2000 and items 201 and 202 as 3000 and 3001. Link 303 has no request middle row, so
    // it is dropped.
    layer->InsertRequestLink(conn, "", pg.LegacyUser(), "code_request", "U_MDMRequest", "code_request_item",
                             "U_MDMRequestItem", "code_request_to_item");

    EXPECT_EQ(Query("SELECT source_object_id, source_class_id, internal_name, object_id FROM u_mdmrequest ORDER BY 1"),
              (Rows{{"101", "500", "code_request", "2000"}, {"102", "500", "code_request", "2001"}}));
    // Of the two persons named alice the one stored first counts.
    EXPECT_EQ(Query("SELECT object_id, internal_name, title, creator_object_id, lastmodifier_object_id FROM "
                    "t_code_request ORDER BY 1"),
              (Rows{{"2000", "code_request", "first", "11", "5000000000"}, {"2001", "code_request", "second", std::nullopt, "11"}}));
    // Items get ids from seq_id_code_request_item in obj_id order: 201 to 3000, 202 to 3001, 203
    // to 3002.
    EXPECT_EQ(Query("SELECT object_id, title, creator_object_id, lastmodifier_object_id FROM t_code_request_item ORDER BY 1"),
              (Rows{{"3000", "item a", "5000000000", std::nullopt}, {"3001", "item b", "11", "11"}, {"3002", "item c", "11", "11"}}));
    // Ordered by the fifth column, roleb_object_id, so link l1 (item 3000) comes before l2 (3001).
    EXPECT_EQ(Query("SELECT object_id, internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, "
                    "roleb_internal_name, name, description, creator, creation_datetime, lastmodifier, "
                    "lastmodify_datetime FROM t_code_request_to_item ORDER BY 5"),
              (Rows{{"4000", "code_request_to_item", "2000", "code_request", "3000", "code_request_item", "l1", "d1",
                     "alice", "2023-01-01 10:00:00", "bob", "2023-01-02 10:00:00"},
                    {"4001", "code_request_to_item", "2000", "code_request", "3001", "code_request_item", "l2",
                     std::nullopt, "bob", std::nullopt, "bob", std::nullopt}}));
}

// The shared codes' middle table is keyed by db_shareid and indexed on its new ids.
TEST_F(CodeSqlPGTest, SharedCodesMiddleTableIsIndexedOnTheNewIds)
{
    // The shared class table has no db_id; its key column is db_shareid, here 7 and 8.
    pg.Legacy().Exec("CREATE TABLE code2_share_class (db_shareid int, db_sharename varchar(20));"
                     "INSERT INTO code2_share_class VALUES (7, 'colours'), (8, 'sizes')");
    // Only this test creates the sequence, starting at 50, so the two shared classes get 50 and
    // 51.
    pg.Target().Exec("CREATE SEQUENCE seq_id_enum_code_segment START WITH 50");
    layer->CreateObjectMiddleTable(conn, "", pg.LegacyUser(), "code2_share_class", "enum_code_segment",
                                   "u_enum_code_segment");
    EXPECT_EQ(Query("SELECT source_object_id, internal_name, object_id FROM u_enum_code_segment ORDER BY 1"),
              (Rows{{"7", "enum_code_segment", "50"}, {"8", "enum_code_segment", "51"}}));
    // Here the index is on object_id, not on source_object_id as for a code middle table.
    EXPECT_EQ(Query("SELECT indexdef FROM pg_indexes WHERE tablename = 'u_enum_code_segment'"),
              (Rows{{"CREATE INDEX idx_u_enum_code_segment ON public.u_enum_code_segment USING btree (object_id)"}}));
}

// Only names the field dictionary knows become columns, with the map file's types.
TEST_F(CodeSqlPGTest, AddCodeTableColumnsAddsExactlyTheKnownColumns)
{
    // The map gives varchar of length 64 as string and integer as int32. It sits under the root
    // that SetUp set.
    testsupport::WriteFile(root / "cfg/database/property_type_map/postgresql.json",
                           R"({"property_types": [{"field_type": "varchar", "field_length": 64, "meta_property_type": "string"},
                                                   {"field_type": "integer", "field_length": 4294967295, "meta_property_type": "int32"}]})");
    // The mixed case shows that the call lowers each name in place, as the next check proves.
    // "unknown" is not a property of FieldsOf's code_material, which has only spec and qty.
    std::vector<std::string> names = {"SPEC", "unknown", "Qty"};
    layer->AddCodeTableColumns(conn, "code_material", names, numberingmovertest::FieldsOf());
    EXPECT_EQ(names, (std::vector<std::string>{"spec", "unknown", "qty"}));
    // Only spec and qty become columns of t_code_material: spec as varchar(64), qty as integer. No
    // column "unknown" exists.
    EXPECT_EQ(Query("SELECT column_name, data_type, character_maximum_length FROM information_schema.columns WHERE "
                    "table_name = 't_code_material' AND column_name IN ('spec', 'unknown', 'qty') ORDER BY 1"),
              (Rows{{"qty", "integer", std::nullopt}, {"spec", "character varying", "64"}}));
    // No known name: nothing runs.
    std::vector<std::string> none = {"unknown"};
    // No expectation follows; the test only needs the call to return without throwing.
    layer->AddCodeTableColumns(conn, "code_material", none, numberingmovertest::FieldsOf());
}

// Only tables of the connected login count.
TEST_F(CodeSqlPGTest, ExistTableSeesOnlyTheTargetLoginsTables)
{
    // The upper-case name still finds the target login's table.
    EXPECT_TRUE(layer->ExistTable(conn, "T_CODE_MATERIAL"));
    // code2_code exists, but in the legacy login's schema, so it does not count.
    EXPECT_FALSE(layer->ExistTable(conn, "code2_code"));
    // A sequence of the target login is not reported as a table.
    EXPECT_FALSE(layer->ExistTable(conn, "seq_id_code_material"));
    // With the legacy schema as prefix, QueryCount reaches the legacy table and counts its four
    // rows.
    EXPECT_EQ(layer->QueryCount(conn, pg.LegacyUser() + ".code2_code"), 4);
}

}  // namespace
