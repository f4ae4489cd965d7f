// The middle-table fills and copies of classes, file classes and links on the
// real PostgreSQL server, in the installation's shape: the 2024 tables in the
// 2024 login's schema, read through their qualified names; middle tables, new
// tables and sequences owned by the target login.
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "kel/database.h"
#include "kel/exception.h"
#include "kel/json.h"

#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::Rows;
using List = CUpgradeDatabase2024::PropertyList;

std::shared_ptr<CJsonObject> Item(const std::string& json)
{
    auto item = std::make_shared<CJsonObject>();
    item->CreateFrom(json);
    return item;
}

class MiddleTableCopyPGTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = CDatabaseMgr().CreateConnection(pg.TargetConnectionString(), "PostgreSQL");
        layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBTYPE_POSTGRESQL);
    }

    Rows Query(const std::string& sql) { return pg.Target().Query(sql); }

    // The next value as the layer's own session draws it (sequences cache values
    // per session).
    int64_t NextValue(const std::string& sequence)
    {
        CDatabaseWrapper w(conn);
        w.InitializeSQL("select nextval('" + sequence + "')");
        return CRecordsetWrapper(w.ExecuteSQLResult()).GetInt64FieldByIndex(0);
    }

    const std::string& Name() const { return pg.Name(); }
    const std::string& User() const { return pg.LegacyUser(); }

    testsupport::PgDatabase pg;
    std::shared_ptr<CDBConnection> conn;
    std::shared_ptr<CUpgradeDatabase2024> layer;
};

TEST_F(MiddleTableCopyPGTest, ClassFillKeepsOrDrawsIdsAndRebasesAboveTheWholeTable)
{
    pg.Legacy().Exec("CREATE TABLE t_part (obj_id int, class_id int, name varchar(40))");
    pg.Legacy().Exec("INSERT INTO t_part VALUES (7, 1001, 'a'), (500, 1002, 'b'), (42, 1001, 'c')");
    pg.Target().Exec("CREATE SEQUENCE seq_id_part; CREATE SEQUENCE seq_id_product START WITH 900");

    // Kept ids, with a condition: only the rows it selects, but the sequence
    // moves above the largest id of the whole table.
    layer->CreateClassMiddleTable(conn, "U_Part");
    layer->InsertClassMiddleTableWithWhereSql(conn, true, Name(), User(), "t_part", "part", "U_Part",
                                              "WHERE class_id=1001");
    EXPECT_EQ(Query("SELECT source_object_id, source_class_id, internal_name, object_id, from_history_flag "
                    "FROM u_part ORDER BY 1"),
              (Rows{{"7", "1001", "part", "7", "0"}, {"42", "1001", "part", "42", "0"}}));
    EXPECT_EQ(NextValue("seq_id_part"), 501);

    // Drawn ids: one value per row, the sequence not re-based.
    layer->CreateClassMiddleTable(conn, "U_Product");
    layer->InsertClassMiddleTable(conn, false, Name(), User(), "t_part", "product", "U_Product");
    EXPECT_EQ(Query("SELECT source_object_id, internal_name FROM u_product ORDER BY 1"),
              (Rows{{"7", "product"}, {"42", "product"}, {"500", "product"}}));
    EXPECT_EQ(Query("SELECT count(DISTINCT object_id), min(object_id), max(object_id) FROM u_product"),
              (Rows{{"3", "900", "902"}}));
    EXPECT_EQ(NextValue("seq_id_product"), 903);

    // A second fill of a filled middle table collides on its key.
    EXPECT_THROW(layer->InsertClassMiddleTable(conn, true, Name(), User(), "t_part", "part", "U_Part"), CKELException);
}

// The migrator's first fill of a class builds the key and the index after the
// rows: the table ends as CreateClassMiddleTable and InsertClassMiddleTable
// leave it (columns, key, index, owner, rows, sequence), with statistics; a
// refused key inside the caller's transaction leaves no table.
TEST_F(MiddleTableCopyPGTest, TheMigratorsFirstClassFillEndsAsCreateThenFill)
{
    pg.Legacy().Exec("CREATE TABLE t_part (obj_id int, class_id int, name varchar(40))");
    pg.Legacy().Exec("INSERT INTO t_part VALUES (7, 1001, 'a'), (500, 1002, 'b'), (42, 1001, 'c')");
    pg.Target().Exec("CREATE SEQUENCE seq_id_part; CREATE SEQUENCE seq_id_part2; "
                     "CREATE SEQUENCE seq_id_product START WITH 900; CREATE SEQUENCE seq_id_product2 START WITH 900");
    // Everything the catalogue says of a table, with its name taken out.
    auto shape = [&](const std::string& table) {
        Rows rows = Query("SELECT column_name || ' ' || data_type || ' ' || coalesce(character_maximum_length::text, '') "
                          "|| ' ' || is_nullable || ' ' || coalesce(column_default, '') FROM information_schema.columns "
                          "WHERE table_schema = 'public' AND table_name = '" + table + "' ORDER BY ordinal_position");
        for (Rows more : {Query("SELECT replace(indexdef, '" + table + "', 'T') FROM pg_indexes WHERE schemaname = "
                                "'public' AND tablename = '" + table + "' ORDER BY indexname"),
                          Query("SELECT replace(conname, '" + table + "', 'T') || ' ' || contype::text || ' ' || "
                                "pg_get_constraintdef(oid) FROM pg_constraint WHERE conrelid = 'public." + table +
                                "'::regclass ORDER BY conname"),
                          Query("SELECT tableowner FROM pg_tables WHERE tablename = '" + table + "'")})
            rows.insert(rows.end(), more.begin(), more.end());
        return rows;
    };
    struct Case {
        const char* label;
        bool keepId;
        const char* toClass;
    };
    const Case cases[] = {{"kept ids", true, "part"}, {"drawn ids", false, "product"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string toClass = c.toClass;
        const std::string lower = "u_" + toClass;
        layer->CreateClassMiddleTable(conn, "U_" + toClass + "2");
        layer->InsertClassMiddleTable(conn, c.keepId, Name(), User(), "t_part", toClass + "2", "U_" + toClass + "2");
        layer->CreateAndFillClassMiddleTable(conn, c.keepId, Name(), User(), "t_part", toClass, "U_" + toClass);

        EXPECT_EQ(shape(lower), shape(lower + "2"));
        EXPECT_EQ(Query("SELECT indexdef FROM pg_indexes WHERE indexname = 'idx_" + lower + "'"),
                  (Rows{{"CREATE INDEX idx_" + lower + " ON public." + lower +
                         " USING btree (source_object_id, source_class_id)"}}));
        const std::string rows = "SELECT source_object_id, source_class_id, object_id, from_history_flag FROM ";
        EXPECT_EQ(Query(rows + lower + " ORDER BY 1"), Query(rows + lower + "2 ORDER BY 1"));
        EXPECT_EQ(Query("SELECT DISTINCT internal_name FROM " + lower), (Rows{{toClass}}));
        EXPECT_EQ(NextValue("seq_id_" + toClass), NextValue("seq_id_" + toClass + "2"));
        EXPECT_EQ(Query("SELECT count(*) FROM pg_stats WHERE tablename = '" + lower + "'"), (Rows{{"5"}}));

        // The key holds from then on: a second fill of the same rows is
        // refused and adds none.
        EXPECT_THROW(layer->InsertClassMiddleTable(conn, c.keepId, Name(), User(), "t_part", toClass, "U_" + toClass),
                     CKELException);
        EXPECT_EQ(Query("SELECT count(*) FROM " + lower), (Rows{{"3"}}));
    }

    // Two 2024 rows of one id: the key is refused after the rows, and the
    // transaction takes the table with it.
    pg.Legacy().Exec("INSERT INTO t_part VALUES (42, 1002, 'd')");
    std::shared_ptr<CDBTransaction> transaction;
    ASSERT_TRUE(conn->GetTransaction(transaction).Succeeded());
    {
        CTransaction guard(transaction);
        ASSERT_TRUE(guard.BeginTrans().Succeeded());
        EXPECT_THROW(layer->CreateAndFillClassMiddleTable(conn, true, Name(), User(), "t_part", "part", "U_Twice"),
                     CKELException);
    }
    EXPECT_EQ(Query("SELECT count(*) FROM pg_tables WHERE tablename = 'u_twice'"), (Rows{{"0"}}));
}

// A file row is recorded when a vault holds it, with one location even when
// it is linked to two vaults; its type is the text after the first dot.
TEST_F(MiddleTableCopyPGTest, FileClassFillTakesOneVaultLocationPerFile)
{
    pg.Legacy().Exec("CREATE TABLE t_docfile (obj_id int, class_id int, compressflag int, name varchar(64), "
                     "path varchar(64), file_name varchar(64))");
    pg.Legacy().Exec("INSERT INTO t_docfile VALUES "
                     "(1, 1101, 0, 'report.final.pdf', '/a', 'f1.bin'), "
                     "(2, 1101, 1, 'README', '/gone', 'f2.bin'), "
                     "(3, 1101, 0, 'orphan.txt', '/a', 'f3.bin'), "
                     "(4, 1101, 0, 'two.dwg', '/b', 'f4.bin'), "
                     "(5, 1101, 0, 'both.doc', '/a', 'f5.bin')");
    pg.Legacy().Exec("CREATE TABLE t_vaultfile (obj_id int, class_id int, rolea_id int, rolea_class_id int, "
                     "roleb_id int, roleb_class_id int)");
    // File 4: vault 10 has no folder "/b", vault 11 has; file 5: both vaults
    // have "/a", the lower id wins.
    pg.Legacy().Exec("INSERT INTO t_vaultfile VALUES (1, 9, 10, 900, 1, 1101), (2, 9, 10, 900, 2, 1101), "
                     "(3, 9, 10, 900, 4, 1101), (4, 9, 11, 900, 4, 1101), (5, 9, 11, 900, 5, 1101), "
                     "(6, 9, 10, 900, 5, 1101)");
    pg.Target().Exec("CREATE TABLE u_vault_path (source_object_id int, source_class_id int, source_path varchar(255), "
                     "vault varchar(256), virtual_disk varchar(256), path varchar(255))");
    pg.Target().Exec("INSERT INTO u_vault_path VALUES (10, 900, '/a', 'main', 'disk1', '/a'), "
                     "(11, 900, '/a', 'backup', 'disk2', '/a'), (11, 900, '/b', 'backup', 'disk2', '/b')");
    pg.Target().Exec("CREATE SEQUENCE seq_id_doc_file");

    const Rows located = {
        {"1", "0", "final.pdf", "main", "disk1", "/a", "f1.bin"},
        {"2", "1", "", std::nullopt, std::nullopt, std::nullopt, "f2.bin"},
        {"4", "0", "dwg", "backup", "disk2", "/b", "f4.bin"},
        {"5", "0", "doc", "main", "disk1", "/a", "f5.bin"},
    };
    const std::string columns =
        "source_object_id, compressflag, file_type, vault, virtual_disk, path, file_name FROM ";

    layer->CreateFileClassMiddleTable(conn, "U_DocFile");
    layer->InsertFileClassMiddleTable(conn, true, Name(), User(), "t_docfile", "doc_file", "U_DocFile");
    EXPECT_EQ(Query("SELECT " + columns + "u_docfile ORDER BY 1"), located);
    EXPECT_EQ(Query("SELECT count(*) FROM u_docfile WHERE object_id = source_object_id AND internal_name = 'doc_file'"),
              (Rows{{"4"}}));
    EXPECT_EQ(NextValue("seq_id_doc_file"), 6);  // above the largest kept id

    // Drawn ids fill the same columns.
    pg.Target().Exec("DROP SEQUENCE seq_id_doc_file; CREATE SEQUENCE seq_id_doc_file");
    layer->CreateFileClassMiddleTable(conn, "U_DocFile2");
    layer->InsertFileClassMiddleTable(conn, false, Name(), User(), "t_docfile", "doc_file", "U_DocFile2");
    EXPECT_EQ(Query("SELECT " + columns + "u_docfile2 ORDER BY 1"), located);
    EXPECT_EQ(Query("SELECT min(object_id), max(object_id) FROM u_docfile2"), (Rows{{"1", "4"}}));

    // Only recorded files are copied, their location through "middletable" items.
    pg.Target().Exec("CREATE TABLE plm_doc_file (object_id bigint PRIMARY KEY, internal_name varchar(64), "
                     "vault varchar(256), file_type varchar(20))");
    layer->UpgradeFile(conn, Name(), User(), "t_docfile", "plm_doc_file", "U_DocFile",
                       {Item(R"({"conversion_method": "middletable", "from_property": "vault", "to_field": "vault", "to_property_type": "string"})"),
                        Item(R"({"conversion_method": "middletable", "from_property": "file_type", "to_field": "file_type", "to_property_type": "string"})")});
    EXPECT_EQ(Query("SELECT object_id, internal_name, vault, file_type FROM plm_doc_file ORDER BY 1"),
              (Rows{{"1", "doc_file", "main", "final.pdf"},
                    {"2", "doc_file", std::nullopt, ""},
                    {"4", "doc_file", "backup", "dwg"},
                    {"5", "doc_file", "main", "doc"}}));
}

TEST_F(MiddleTableCopyPGTest, ClassCopyConvertsThroughTheMiddleTable)
{
    pg.Legacy().Exec("CREATE TABLE t_part (obj_id int, class_id int, name varchar(40))");
    pg.Legacy().Exec("INSERT INTO t_part VALUES (7, 1001, 'bolt'), (42, 1001, 'nut'), (9, 1001, 'unrecorded')");
    pg.Target().Exec("CREATE TABLE u_part (source_object_id int, source_class_id int, internal_name varchar(56), "
                     "object_id bigint)");
    pg.Target().Exec("INSERT INTO u_part VALUES (7, 1001, 'part', 70), (42, 1001, 'part', 420), (9, 9999, 'part', 90)");
    pg.Target().Exec("CREATE TABLE plm_part (object_id bigint PRIMARY KEY, internal_name varchar(64), "
                     "name varchar(40), code varchar(10))");
    const List properties = {
        Item(R"({"conversion_method": "none", "from_field": "name", "from_property_type": "string", "to_property_type": "string", "to_field": "name"})"),
        Item(R"({"conversion_method": "fixed_value", "fixed_value": "it's", "to_property_type": "string", "to_field": "code"})")};

    // Row 9's middle-table row names another class id: it is not copied.
    layer->UpgradeClass(conn, Name(), User(), "t_part", "plm_part", "U_Part", false, properties);
    EXPECT_EQ(Query("SELECT object_id, internal_name, name, code FROM plm_part ORDER BY 1"),
              (Rows{{"70", "part", "bolt", "it's"}, {"420", "part", "nut", "it's"}}));

    // Ids the new table holds collide, unless the copy is told to leave them.
    pg.Target().Exec("DELETE FROM plm_part WHERE object_id = 420");
    EXPECT_THROW(layer->UpgradeClass(conn, Name(), User(), "t_part", "plm_part", "U_Part", false, properties),
                 CKELException);
    layer->UpgradeClass(conn, Name(), User(), "t_part", "plm_part", "U_Part", true, properties);
    EXPECT_EQ(Query("SELECT object_id, name FROM plm_part ORDER BY 1"), (Rows{{"70", "bolt"}, {"420", "nut"}}));

    // Without property records only the identity is copied.
    pg.Target().Exec("DELETE FROM plm_part");
    layer->UpgradeClass(conn, Name(), User(), "t_part", "plm_part", "U_Part", false, {});
    EXPECT_EQ(Query("SELECT object_id, internal_name, name, code FROM plm_part ORDER BY 1"),
              (Rows{{"70", "part", std::nullopt, std::nullopt}, {"420", "part", std::nullopt, std::nullopt}}));
}

class LinkFillPGTest : public MiddleTableCopyPGTest {
protected:
    void SetUp() override
    {
        MiddleTableCopyPGTest::SetUp();
        // 2024 link rows: 1 part 7 -> document 9; 2 part 7 -> document 8 (no
        // middle-table row); 3 and 4 without a role-A object, of classes 55
        // and 56; 5 product 6 -> document 9, whose role A both the parent's
        // and the sub-class's middle table record.
        pg.Legacy().Exec("CREATE TABLE t_link (obj_id int, class_id int, rolea_id int, rolea_class_id int, roleb_id int, "
                         "roleb_class_id int, quantity int)");
        pg.Legacy().Exec("INSERT INTO t_link VALUES (1, 300, 7, 100, 9, 200, 2), (2, 300, 7, 100, 8, 200, 3), "
                         "(3, 300, 0, 55, 9, 200, 4), (4, 300, 0, 56, 9, 200, 5), (500, 300, 6, 101, 9, 200, 6)");
        const std::string middle = " (source_object_id int, source_class_id int, internal_name varchar(56), object_id bigint)";
        pg.Target().Exec("CREATE TABLE u_part" + middle + "; CREATE TABLE u_product" + middle +
                         "; CREATE TABLE u_document" + middle);
        pg.Target().Exec("INSERT INTO u_part VALUES (7, 100, 'part', 70), (6, 101, 'part', 60)");
        pg.Target().Exec("INSERT INTO u_product VALUES (6, 101, 'product', 61)");
        pg.Target().Exec("INSERT INTO u_document VALUES (9, 200, 'document', 90)");
        pg.Target().Exec("CREATE SEQUENCE seq_id_part_doc START WITH 1000");
        layer->CreateLinkMiddleTable(conn, "U_Link");
    }

    Rows Recorded()
    {
        return Query("SELECT source_object_id, source_rolea_id, source_rolea_class_id, internal_name, object_id, "
                     "rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id FROM u_link ORDER BY 1");
    }
};

TEST_F(LinkFillPGTest, LinksWithBothEndsMappedAreRecordedInTheRoleOrderAsked)
{
    // Kept ids, roles as they are: only link 1 has both ends mapped.
    layer->InsertLinkMiddleTable(conn, true, false, Name(), User(), "t_link", "part_doc", "U_Part", "U_document", "U_Link");
    EXPECT_EQ(Recorded(), (Rows{{"1", "7", "100", "part_doc", "1", "part", "70", "document", "90"},
                                {"500", "6", "101", "part_doc", "500", "part", "60", "document", "90"}}));
    EXPECT_EQ(NextValue("seq_id_part_doc"), 1001);  // 500 lies below: one value drawn to compare, no re-base

    // The sub-class's middle table records link 500's role A as well: it is
    // not recorded twice.
    layer->InsertLinkMiddleTable(conn, true, false, Name(), User(), "t_link", "part_doc", "U_product", "U_document",
                                 "U_Link");
    EXPECT_EQ(Recorded().size(), 2u);

    // Reversed and drawn: the 2024 role A becomes the new role B; the source
    // columns keep the 2024 roles.
    pg.Target().Exec("DELETE FROM u_link");
    layer->InsertLinkMiddleTable(conn, false, true, Name(), User(), "t_link", "part_doc", "U_Part", "U_document",
                                 "U_Link");
    EXPECT_EQ(Query("SELECT source_object_id, source_rolea_id, rolea_internal_name, rolea_object_id, "
                    "roleb_internal_name, roleb_object_id FROM u_link ORDER BY 1"),
              (Rows{{"1", "7", "document", "90", "part", "70"}, {"500", "6", "document", "90", "part", "60"}}));
    EXPECT_EQ(Query("SELECT min(object_id), max(object_id) FROM u_link"), (Rows{{"1003", "1004"}}));  // the second fill drew 1002 to compare

    // A condition restricts the 2024 rows; kept ids re-base above the whole table.
    pg.Target().Exec("DELETE FROM u_link");
    layer->InsertLinkMiddleTableWithWhereSql(conn, true, false, Name(), User(), "t_link", "part_doc", "U_Part",
                                             "U_document", "U_Link", "WHERE quantity < 5");
    EXPECT_EQ(Recorded(), (Rows{{"1", "7", "100", "part_doc", "1", "part", "70", "document", "90"}}));
    pg.Target().Exec("DROP SEQUENCE seq_id_part_doc; CREATE SEQUENCE seq_id_part_doc");
    layer->InsertLinkMiddleTableWithWhereSql(conn, true, false, Name(), User(), "t_link", "part_doc", "U_product",
                                             "U_document", "U_Link", "WHERE quantity > 5");
    EXPECT_EQ(NextValue("seq_id_part_doc"), 501);
}

TEST_F(LinkFillPGTest, ZeroRoleAAndLinksWithoutADestinationLink)
{
    // Only the links of class 55 without a role-A object, with object id 0 and
    // the mapped class as their new role A (role B when reversed).
    layer->InsertLinkMiddleTableForZeroRoleA(conn, false, false, Name(), User(), "t_link", "part_doc", "it's", 55,
                                             "U_document", "U_Link");
    layer->InsertLinkMiddleTableForZeroRoleA(conn, false, true, Name(), User(), "t_link", "part_doc", "item", 56,
                                             "U_document", "U_Link");
    // Class 55 again, reached through the same role-B table: nothing new.
    layer->InsertLinkMiddleTableForZeroRoleA(conn, true, false, Name(), User(), "t_link", "part_doc", "it's", 55,
                                             "U_document", "U_Link");
    EXPECT_EQ(Query("SELECT source_object_id, source_rolea_id, source_rolea_class_id, rolea_internal_name, "
                    "rolea_object_id, roleb_internal_name, roleb_object_id, object_id FROM u_link ORDER BY 1"),
              (Rows{{"3", "0", "55", "it's", "0", "document", "90", "1000"},
                    {"4", "0", "56", "document", "90", "item", "0", "1001"}}));

    // Without a destination link: 2024 ids kept, internal name "none", the
    // sequence untouched.
    pg.Target().Exec("DELETE FROM u_link");
    layer->InsertLinkMiddleTableWithoutDestLink(conn, false, Name(), User(), "t_link", "U_Part", "U_document", "U_Link");
    EXPECT_EQ(Query("SELECT source_object_id, internal_name, object_id FROM u_link ORDER BY 1"),
              (Rows{{"1", "none", "1"}, {"500", "none", "500"}}));
}

TEST_F(LinkFillPGTest, LinkCopyTakesTheRecordedRolesAndConvertsProperties)
{
    layer->InsertLinkMiddleTable(conn, true, true, Name(), User(), "t_link", "part_doc", "U_Part", "U_document", "U_Link");
    pg.Target().Exec("CREATE TABLE plm_part_doc (object_id bigint PRIMARY KEY, internal_name varchar(64), "
                     "rolea_object_id bigint, rolea_internal_name varchar(64), roleb_object_id bigint, "
                     "roleb_internal_name varchar(64), qty int)");
    layer->UpgradeLink(conn, Name(), User(), "t_link", "plm_part_doc", "U_Link",
                       {Item(R"({"conversion_method": "none", "from_field": "quantity", "from_property_type": "int32", "to_property_type": "int32", "to_field": "qty"})")});
    EXPECT_EQ(Query("SELECT * FROM plm_part_doc ORDER BY 1"),
              (Rows{{"1", "part_doc", "90", "document", "70", "part", "2"},
                    {"500", "part_doc", "90", "document", "60", "part", "6"}}));

    // Without property records: the six identity columns only.
    pg.Target().Exec("DELETE FROM plm_part_doc");
    layer->UpgradeLink(conn, Name(), User(), "t_link", "plm_part_doc", "U_Link", {});
    EXPECT_EQ(Query("SELECT object_id, qty FROM plm_part_doc ORDER BY 1"),
              (Rows{{"1", std::nullopt}, {"500", std::nullopt}}));
}

}  // namespace
