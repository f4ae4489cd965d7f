// The PostgreSQL dialect on the real server, in the shape of an installation:
// the target login owns the new tables, middle tables and sequences; the 2024
// login owns a schema of its own name that the target login may read.
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "kel/database.h"
#include "kel/exception.h"

#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::Row;
using testsupport::Rows;

// Runs the PostgreSQL dialect against a live server with three logins. The admin login inspects
// the catalogue, the target login is the one whose connection the layer uses, and the legacy login
// owns the 2024 schema. Tests create their objects through Exec on the layer's connection, so the
// target login owns them. They then call one layer method and read the outcome back as admin. Col
// supplies the expected catalogue row for each middle-table column name, shared by all six
// middle-table kinds.
class UpgradePG2024Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The layer is given this connection in every call, so each object it creates belongs to
        // the target login.
        conn = CDatabaseMgr().CreateConnection(pg.TargetConnectionString(), "PostgreSQL");
        layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBTYPE_POSTGRESQL);
    }

    // Each statement on the layer's connection, as the target login.
    void Exec(const std::string& sql)
    {
        // Running through the layer's connection, not as admin, keeps ownership and session state
        // the same as the layer sees them.
        CDatabaseWrapper w(conn);
        w.InitializeSQL(sql);
        w.ExecuteSQL();
    }

    // A NULL result becomes "<null>", which keeps it distinct from empty text in comparisons.
    std::string Scalar(const std::string& sql) { return pg.Admin().Scalar(sql).value_or("<null>"); }

    // The next value as the layer's own session draws it (sequences cache values
    // per session).
    int64_t NextValue(const std::string& sequence)
    {
        CDatabaseWrapper w(conn);
        // Each call uses up one value, and the ResetSequence test counts that value in its
        // arithmetic.
        w.InitializeSQL("select nextval('" + sequence + "')");
        return CRecordsetWrapper(w.ExecuteSQLResult()).GetInt64FieldByIndex(0);
    }

    testsupport::PgDatabase pg;
    std::shared_ptr<CDBConnection> conn;
    std::shared_ptr<CUpgradeDatabase2024> layer;
};

// Column as the catalogue describes it: name, data type, length, nullable, default.
Row Col(const std::string& name)
{
    // The map is built once, on first use; each row holds name, data type, length text,
    // nullability and default.
    static const std::map<std::string, Row> types = [] {
        std::map<std::string, Row> m;
        for (const char* c : {"source_object_id", "source_class_id", "source_snapshot_object_id",
                              "source_snapshot_class_id", "source_rolea_id", "source_rolea_class_id",
                              "source_roleb_id", "source_roleb_class_id"})
            m[c] = {c, "integer", "", "NO", ""};
        // The three name columns are varchar(56) and not null.
        for (const char* c : {"internal_name", "rolea_internal_name", "roleb_internal_name"})
            m[c] = {c, "character varying", "56", "NO", ""};
        // Object ids are bigint, while the source ids are integer.
        for (const char* c : {"object_id", "rolea_object_id", "roleb_object_id", "snapshot_object_id"})
            m[c] = {c, "bigint", "", "NO", ""};
        m["compressflag"] = {"compressflag", "integer", "", "YES", ""};
        m["file_type"] = {"file_type", "character varying", "20", "YES", ""};
        m["vault"] = {"vault", "character varying", "256", "YES", ""};
        m["path"] = {"path", "character varying", "255", "YES", ""};
        m["virtual_disk"] = {"virtual_disk", "character varying", "256", "YES", ""};
        m["file_name"] = {"file_name", "character varying", "128", "YES", ""};
        // This is the only column with a default, so only it shows "0" in the last position.
        m["from_history_flag"] = {"from_history_flag", "smallint", "", "YES", "0"};
        return m;
    }();
    // at throws for a name not in the map, so a misspelt column in a kind fails the test.
    return types.at(name);
}

TEST_F(UpgradePG2024Test, MiddleTablesHaveTheirColumnsKeysAndIndexes)
{
    using Create = void (CUpgradeDatabase2024::*)(const CUpgradeDatabase2024::ConnectionPtr&, const std::string&);
    const std::vector<std::string> file = {"compressflag", "file_type", "vault", "path", "virtual_disk", "file_name"};
    const std::vector<std::string> history = {"source_object_id", "source_class_id", "source_snapshot_object_id",
                                              "source_snapshot_class_id"};
    struct Kind {
        std::string table;
        Create create;
        std::vector<std::string> columns;
        std::vector<std::string> key;
    };
    // The three current kinds are keyed on source_object_id and end with from_history_flag. The
    // history kinds are keyed on the four source columns, add snapshot_object_id, and have no
    // flag. The file and link kinds insert their file or role columns at fixed places.
    const std::vector<Kind> kinds = {
        {"U_Part", &CUpgradeDatabase2024::CreateClassMiddleTable,
         {"source_object_id", "source_class_id", "internal_name", "object_id", "from_history_flag"},
         {"source_object_id"}},
        {"U_Drawing", &CUpgradeDatabase2024::CreateFileClassMiddleTable,
         {"source_object_id", "source_class_id", "internal_name", "object_id", "compressflag", "file_type", "vault",
          "path", "virtual_disk", "file_name", "from_history_flag"},
         {"source_object_id"}},
        {"U_PartUsage", &CUpgradeDatabase2024::CreateLinkMiddleTable,
         {"source_object_id", "source_class_id", "source_rolea_id", "source_rolea_class_id", "source_roleb_id",
          "source_roleb_class_id", "internal_name", "object_id", "rolea_internal_name", "rolea_object_id",
          "roleb_internal_name", "roleb_object_id", "from_history_flag"},
         {"source_object_id"}},
        {"UH_Part", &CUpgradeDatabase2024::CreateHClassMiddleTable,
         {"source_object_id", "source_class_id", "source_snapshot_object_id", "source_snapshot_class_id",
          "internal_name", "object_id", "snapshot_object_id"},
         history},
        {"UH_Drawing", &CUpgradeDatabase2024::CreateHFileClassMiddleTable,
         {"source_object_id", "source_class_id", "source_snapshot_object_id", "source_snapshot_class_id",
          "internal_name", "object_id", "snapshot_object_id", "compressflag", "file_type", "vault", "path",
          "virtual_disk", "file_name"},
         history},
        {"UH_PartUsage", &CUpgradeDatabase2024::CreateHLinkMiddleTable,
         {"source_object_id", "source_class_id", "source_snapshot_object_id", "source_snapshot_class_id",
          "source_rolea_id", "source_rolea_class_id", "source_roleb_id", "source_roleb_class_id", "internal_name",
          "object_id", "rolea_internal_name", "rolea_object_id", "roleb_internal_name", "roleb_object_id",
          "snapshot_object_id"},
         history},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.table);
        EXPECT_FALSE(layer->ExistTable(conn, k.table));
        ((*layer).*k.create)(conn, k.table);
        EXPECT_TRUE(layer->ExistTable(conn, k.table));

        // Unquoted names fold to lower case in PostgreSQL, so catalogue lookups use the
        // lower-cased table name.
        std::string lower = k.table;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Rows expected;
        for (const auto& c : k.columns) expected.push_back(Col(c));
        // Rows come in ordinal order, so column order is part of the check as well as the types.
        EXPECT_EQ(pg.Admin().Query("select column_name, data_type, coalesce(character_maximum_length::text, ''), "
                                   "is_nullable, coalesce(column_default, '') from information_schema.columns "
                                   "where table_schema = 'public' and table_name = '" + lower +
                                   "' order by ordinal_position"),
                  expected);

        std::string key;
        // For example, the history key becomes
        // "source_object_id,source_class_id,source_snapshot_object_id,source_snapshot_class_id".
        for (const auto& c : k.key) key += (key.empty() ? "" : ",") + c;
        // unnest with ordinality lists the key's columns in key order, and string_agg joins them
        // in that same order.
        EXPECT_EQ(Scalar("select string_agg(a.attname, ',' order by k.ord) from pg_index i "
                         "cross join unnest(i.indkey) with ordinality k(attnum, ord) "
                         "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum "
                         "where i.indrelid = 'public." + lower + "'::regclass and i.indisprimary"),
                  key);
        // Every kind, history kinds included, gets the same two-column index named idx_ plus the
        // table name, whatever its primary key is.
        EXPECT_EQ(Scalar("select indexdef from pg_indexes where schemaname = 'public' and indexname = 'idx_" + lower +
                         "'"),
                  "CREATE INDEX idx_" + lower + " ON public." + lower +
                      " USING btree (source_object_id, source_class_id)");
        // Ownership by the target login shows the layer created the table through its own
        // connection.
        EXPECT_EQ(Scalar("select tableowner from pg_tables where schemaname = 'public' and tablename = '" + lower + "'"),
                  pg.TargetUser());
    }

    // A current-data row takes from_history_flag 0 by the column default.
    Exec("INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id) VALUES (1, 2, 'part', 3)");
    EXPECT_EQ(Scalar("select from_history_flag from u_part"), "0");
    // The history flag takes the dialect's true literal.
    Exec("INSERT INTO U_Part (source_object_id, source_class_id, internal_name, object_id, from_history_flag) "
         "VALUES (4, 2, 'part', 5, " + layer->GetBoolLiteral("$true") + ")");
    // The literal the dialect gives for "$true" is stored in the smallint flag as -1.
    EXPECT_EQ(Scalar("select from_history_flag from u_part where source_object_id = 4"), "-1");
    // A second creation of the same table is refused by the database.
    EXPECT_THROW(layer->CreateClassMiddleTable(conn, "U_Part"), CKELException);
}

TEST_F(UpgradePG2024Test, ExistTableFindsOnlyOrdinaryTablesOfTheCurrentLogin)
{
    // A table, an index, a view and a sequence, all owned by the target login, separate what
    // ExistTable counts from other relation kinds.
    Exec("CREATE TABLE u_mine (a int)");
    Exec("CREATE INDEX idx_u_mine ON u_mine (a)");
    Exec("CREATE VIEW v_mine AS SELECT a FROM u_mine");
    Exec("CREATE SEQUENCE s_mine");
    // This table belongs to the legacy login, so a name match alone is not enough to be found.
    pg.Legacy().Exec("CREATE TABLE u_theirs (a int)");

    // Both spellings are found, so the lookup ignores the case of the name.
    EXPECT_TRUE(layer->ExistTable(conn, "U_MINE"));
    EXPECT_TRUE(layer->ExistTable(conn, "u_mine"));
    EXPECT_FALSE(layer->ExistTable(conn, "u_theirs"));  // owned by the 2024 login
    EXPECT_FALSE(layer->ExistTable(conn, "v_mine"));
    EXPECT_FALSE(layer->ExistTable(conn, "idx_u_mine"));
    EXPECT_FALSE(layer->ExistTable(conn, "s_mine"));
    // A name carrying quote text is taken as one whole name and matches nothing.
    EXPECT_FALSE(layer->ExistTable(conn, "u_mine' or '1'='1"));
    EXPECT_FALSE(layer->ExistMiddleTableByName(conn, "mine2"));
    // "Mine" finds u_mine, which shows the U_ prefix added and the case folded; "mine2" has no
    // such table.
    EXPECT_TRUE(layer->ExistMiddleTableByName(conn, "Mine"));
}

TEST_F(UpgradePG2024Test, ResetSequenceRebasesOnlyWhenTheValueReachesTheNextOne)
{
    Exec("CREATE SEQUENCE seq_id_part");
    // On the fresh sequence the drawn value is 1 and 500 is not below it, so the sequence is
    // re-created and its next value is 501. The mixed-case name still reaches the lower-case
    // sequence.
    layer->ResetSequence(conn, "seq_id_Part", 500);
    EXPECT_EQ(NextValue("seq_id_part"), 501);

    // Below the next value: one value is drawn (502), nothing else changes.
    layer->ResetSequence(conn, "seq_id_Part", 100);
    EXPECT_EQ(NextValue("seq_id_part"), 503);

    // Equal to the next value (504): re-created, the next value is 505.
    layer->ResetSequence(conn, "seq_id_Part", 504);
    EXPECT_EQ(NextValue("seq_id_part"), 505);
    // After the re-creation, the sequence still belongs to the target login.
    EXPECT_EQ(Scalar("select sequenceowner from pg_sequences where sequencename = 'seq_id_part'"), pg.TargetUser());

    // A missing sequence fails at its first query, before any change.
    EXPECT_THROW(layer->ResetSequence(conn, "seq_id_missing", 1), CKELException);
}

TEST_F(UpgradePG2024Test, CountsAndMaximumOfA2024TableThroughItsQualifiedName)
{
    // The 2024 data lives in the legacy login's schema, which the target login reads through the
    // qualified name.
    pg.Legacy().Exec("CREATE TABLE t_part (obj_id int, class_id int, name varchar(40))");
    pg.Legacy().Exec("INSERT INTO t_part VALUES (7, 1, 'a'), (500, 2, 'b'), (42, 2, 'c')");

    std::string user = pg.LegacyUser();
    // The user is upper-cased so the check shows a plain user being lower-cased into the qualified
    // name.
    for (char& c : user) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string q = layer->GetQualifiedTableName(pg.Name(), user, "t_part");
    EXPECT_EQ(q, pg.LegacyUser() + ".t_part");
    EXPECT_EQ(layer->QueryCount(conn, q), 3);
    EXPECT_EQ(layer->QueryCountByWhereSql(conn, q, "WHERE class_id=2"), 2);
    // Empty where text counts every row, the same as QueryCount.
    EXPECT_EQ(layer->QueryCountByWhereSql(conn, q, ""), 3);
    // Of 7, 500 and 42, the maximum is 500.
    EXPECT_EQ(layer->QueryFieldMaxValue(conn, q, "obj_id"), 500);
}

// A 2024 user the plain form refuses still names its schema: the quoted name
// reaches the same table.
TEST_F(UpgradePG2024Test, A2024SchemaWithAnUnusualNameIsReachedQuoted)
{
    // The admin creates the schema quoted and in lower case, then grants the target login use of
    // it and read access to the table.
    pg.Admin().Exec("CREATE SCHEMA \"plm-2024$\"");
    pg.Admin().Exec("CREATE TABLE \"plm-2024$\".t_part (obj_id int)");
    pg.Admin().Exec("INSERT INTO \"plm-2024$\".t_part VALUES (1), (9)");
    pg.Admin().Exec("GRANT USAGE ON SCHEMA \"plm-2024$\" TO " + pg.TargetUser());
    pg.Admin().Exec("GRANT SELECT ON \"plm-2024$\".t_part TO " + pg.TargetUser());

    // "PLM-2024$" is not plain, so it is lower-cased and double-quoted, which matches the schema
    // exactly as created.
    const std::string q = layer->GetQualifiedTableName(pg.Name(), "PLM-2024$", "t_part");
    EXPECT_EQ(q, "\"plm-2024$\".t_part");
    EXPECT_EQ(layer->QueryCount(conn, q), 2);
    EXPECT_EQ(layer->QueryFieldMaxValue(conn, q, "obj_id"), 9);
}

TEST_F(UpgradePG2024Test, QueryFirstInternalNameGivesEmptyTextForAnEmptyTable)
{
    Exec("CREATE TABLE t_newpart (object_id bigint, internal_name varchar(56))");
    // An empty table gives empty text rather than an error; the upper-case name reaches the
    // lower-case table.
    EXPECT_EQ(layer->QueryFirstInternalName(conn, "T_NEWPART"), "");
    Exec("INSERT INTO t_newpart VALUES (1, 'part')");
    EXPECT_EQ(layer->QueryFirstInternalName(conn, "T_NEWPART"), "part");
}

TEST_F(UpgradePG2024Test, UpdateCreatorAndModifierSetsIdsByPersonName)
{
    Exec("CREATE TABLE t_person (object_id bigint, name varchar(40))");
    // Of two persons named alice, the one stored first counts.
    Exec("INSERT INTO t_person VALUES (1, 'alice'), (2, 'bob'), (3, 'alice')");
    Exec("CREATE TABLE t_doc (object_id bigint, creator varchar(40), creator_object_id bigint, "
         "lastmodifier varchar(40), lastmodifier_object_id bigint)");
    // Each name with a person sets its id and replaces any earlier value (row 10: 99 becomes 1). A
    // name with no person, or a NULL name, leaves the id as it was (carol stays NULL, dave keeps
    // 7, row 13 keeps 5 and 6).
    Exec("INSERT INTO t_doc VALUES (10, 'alice', 99, 'bob', NULL), (11, 'carol', NULL, 'alice', NULL), "
         "(12, 'bob', NULL, 'dave', 7), (13, NULL, 5, NULL, 6), (10, 'bob', 4, 'carol', 8)");

    layer->UpdateCreatorAndModifier(conn, "T_DOC", "T_PERSON");
    EXPECT_EQ(pg.Admin().Query("select object_id, creator_object_id, lastmodifier_object_id from t_doc order by 1, 2"),
              (Rows{{"10", "1", "2"},
                    {"10", "2", "8"},  // rows sharing an object id each keep their own names
                    {"11", std::nullopt, "1"},
                    {"12", "2", "7"},
                    {"13", "5", "6"}}));

    // The person table itself: its persons are found among its own rows.
    Exec("CREATE TABLE t_user (object_id bigint, name varchar(40), creator varchar(40), creator_object_id bigint, "
         "lastmodifier varchar(40), lastmodifier_object_id bigint)");
    Exec("INSERT INTO t_user VALUES (1, 'root', 'root', NULL, 'ann', NULL), (2, 'ann', 'root', 5, 'nobody', 9)");
    layer->UpdateCreatorAndModifier(conn, "T_USER", "T_USER");
    // root is person 1 and ann is person 2, giving 1 and 2 for the first row. The second row's
    // creator root becomes 1, replacing 5, and "nobody" keeps 9.
    EXPECT_EQ(pg.Admin().Query("select object_id, creator_object_id, lastmodifier_object_id from t_user order by 1"),
              (Rows{{"1", "1", "2"}, {"2", "1", "9"}}));
}

TEST_F(UpgradePG2024Test, FileTypeExpressionTakesTheTextAfterTheFirstDot)
{
    // These values give the text after the first dot, no dot at all, 21 characters after the dot
    // and 20 characters after the dot.
    const std::string values = "(VALUES (1, 'a.pdf'), (2, 'a.b.pdf'), (3, 'readme'), (4, 'x.' || repeat('y', 21)), "
                               "(5, 'x.' || repeat('y', 20)))";
    // The result is the text after the first dot when it has at most 20 characters, and empty text
    // otherwise, including when there is no dot.
    const Rows expected = {{"pdf"}, {"b.pdf"}, {""}, {""}, {std::string(20, 'y')}};
    // An empty alias leaves the column bare; the call with "h" shows the qualified form giving the
    // same rows.
    EXPECT_EQ(pg.Admin().Query("SELECT " + layer->GetFileTypeSql("") + " FROM " + values + " AS t(n, name) ORDER BY n"),
              expected);
    EXPECT_EQ(pg.Admin().Query("SELECT " + layer->GetFileTypeSql("h") + " FROM " + values + " AS h(n, name) ORDER BY n"),
              expected);
}

}  // namespace
