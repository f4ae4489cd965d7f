/*
 * Tests ElementPersitence against a fresh PostgreSQL database. Store inserts a row in the design
 * state and stamps the record's creation time. Update rewrites the row of the record's state and
 * moves it to a given state. Failures log once and leave no row, and work done through a caller's
 * transaction is undone with it. Records come from the NewXRecord factories, which take an owner
 * type, and stored rows are read back through OdbcQuery. The global meta::CurrentDatabaseType
 * selects which statements are used and is set back to PostgreSQL after being changed.
 */
#include "pkg/meta/ElementPersitence.h"

#include "pkg/meta/Errors.h"
#include "pkg/meta/OdbcQuery.h"
#include "pkg/meta/Statements.h"

#include "MetaStoreFixture.h"

#include <gtest/gtest.h>

using metatest::MetaDb;

TEST(ElementPersitence, StoreWritesANewRowInTheDesignState)
{
    MetaDb db;
    auto rec = meta::NewClassRecord(3);
    // The markup characters check that the name is stored and read back as given, both in the
    // column and inside the document.
    rec->Meta->InternalName = "part<&>";
    rec->Meta->DisplayName = {{"en-us", "Part"}};
    rec->Persistence.Creator = "admin";
    auto store = meta::NewElementPersitenceWithConner(db.Conner(), db.log.logger);
    ASSERT_FALSE(store.Store(*rec));
    // Store writes the creation stamp onto the record itself, and the stored column's text matches
    // it exactly.
    EXPECT_FALSE(rec->Persistence.CreationDate.IsZero());

    auto rows = db.pg.Target().Query(
        "SELECT State, owner_type, creator, creation_datetime::text, lastmodifier, lastmodify_datetime::text, meta_type, "
        "internal_name, meta->'behaviors', meta->'history_property_sets', meta->>'internal_name' FROM meta_element");
    ASSERT_EQ(rows.size(), 1u);
    const auto& r = rows[0];
    EXPECT_EQ(*r[0], "design");
    EXPECT_EQ(*r[1], "3");
    EXPECT_EQ(*r[2], "admin");
    EXPECT_EQ(*r[3], rec->Persistence.CreationDate.Text());
    EXPECT_EQ(*r[4], "");
    EXPECT_EQ(*r[5], "0001-01-01 00:00:00");
    EXPECT_EQ(*r[6], "class");
    EXPECT_EQ(*r[7], "part<&>");
    // An empty behaviors list is stored as an empty array, while unset history property sets are
    // stored as JSON null.
    EXPECT_EQ(*r[8], "[]");
    EXPECT_EQ(*r[9], "null");
    EXPECT_EQ(*r[10], "part<&>");

    // What was stored reads back as the same document.
    auto back = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger)
                    .QueryElementRecord({"design", 3, "class", "part<&>"}, {.ByState = true, .ByInternalName = true});
    ASSERT_FALSE(back.err) << back.err.Text();
    ASSERT_EQ(back.value.size(), 1u);
    // The document read back marshals byte for byte like the record that was stored.
    EXPECT_EQ(back.value[0]->MarshalMeta().data, rec->MarshalMeta().data);
    EXPECT_EQ(back.value[0]->PersistenceColumns().Creator, "admin");
    EXPECT_TRUE(db.log.records.empty());
}

TEST(ElementPersitence, UpdateMovesTheRowOfTheRecordsStateAndKeepsTheRecordsState)
{
    MetaDb db;
    auto rec = meta::NewLookupRecord(1);
    rec->Meta->InternalName = "colour";
    auto store = meta::NewElementPersitenceWithConner(db.Conner(), db.log.logger);
    ASSERT_FALSE(store.Store(*rec));
    // Another owner type's row of the same element stays as it is.
    db.Insert("design", 2, "lookup", "colour", R"({"meta_type":"lookup","internal_name":"colour"})");

    // Appends an item with internal name red, so the updated row can be told apart from the
    // untouched owner type 2 row.
    rec->Meta->Items.push_back(meta::Element{"", "red", {}, {}, "public"});
    rec->Persistence.Lastmodifier = "editor";
    // Update finds the row by the record's state (design) and owner type, moves it to release and
    // sets the modify stamp, yet the record's State stays design.
    ASSERT_FALSE(store.Update(*rec, "release"));
    EXPECT_EQ(rec->Persistence.State, "design");
    EXPECT_FALSE(rec->Persistence.LastmodifyDate.IsZero());
    auto rows = db.pg.Target().Query(
        "SELECT owner_type, State, lastmodifier, lastmodify_datetime::text, meta->'items'->0->>'internal_name' FROM "
        "meta_element ORDER BY owner_type");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[0][1], "release");
    EXPECT_EQ(*rows[0][2], "editor");
    EXPECT_EQ(*rows[0][3], rec->Persistence.LastmodifyDate.Text());
    EXPECT_EQ(*rows[0][4], "red");
    EXPECT_EQ(*rows[1][1], "design");
    // The owner type 2 row has no items, so its first item's name is SQL null.
    EXPECT_FALSE(rows[1][4].has_value());

    // The record still names the old state: no row matches, nothing changes, no error.
    rec->Meta->Items.clear();
    // The record still says design while its row is now release, so nothing matches and nothing
    // changes; the count shows the release row keeps its one item.
    ASSERT_FALSE(store.Update(*rec, "obsolete"));
    EXPECT_EQ(db.pg.Target().Scalar("SELECT count(*) FROM meta_element WHERE State = 'release' AND "
                                    "jsonb_array_length(meta->'items') = 1"),
              "1");
}

TEST(ElementPersitence, FailuresAreLoggedOnceAndLeaveNoRow)
{
    struct Case {
        std::string name;
        std::string databaseType;
        std::string internalName;
        std::string message;
    };
    // The log records the message format unfilled, and the record's error field carries the same
    // text as the returned error.
    const std::vector<Case> cases = {
        {"no database type", "", "a", "store element err %s"},
        {"a database type the store has no statements for", "MYSQL", "a", "store element err %s"},
        {"a name that is not UTF-8", "POSTGRESQL", "bad\xff", "element marshal err %s"},
    };
    MetaDb db;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.log.records.clear();
        meta::CurrentDatabaseType = c.databaseType;
        auto rec = meta::NewDomainRecord(1);
        rec->Meta->InternalName = c.internalName;
        errorhandler::Error err = meta::NewElementPersitenceWithConner(db.Conner(), db.log.logger).Store(*rec);
        ASSERT_TRUE(err);
        ASSERT_EQ(db.log.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(db.log.records[0]["error"], err.Text());
    }
    // Restores the global so the rest of the test runs its statements on PostgreSQL.
    meta::CurrentDatabaseType = meta::kPostgreSQL;
    EXPECT_EQ(db.pg.Target().Scalar("SELECT count(*) FROM meta_element"), "0");

    // A refused statement comes back as the driver's diagnostic.
    db.pg.Target().Exec("ALTER TABLE meta_element ADD CONSTRAINT one_row UNIQUE (State, owner_type, meta_type, internal_name)");
    auto rec = meta::NewDomainRecord(1);
    auto store = meta::NewElementPersitenceWithConner(db.Conner(), db.log.logger);
    ASSERT_FALSE(store.Store(*rec));
    db.log.records.clear();
    errorhandler::Error dup = store.Store(*rec);
    ASSERT_TRUE(dup);
    EXPECT_NE(dup.Text().find("one_row"), std::string::npos) << dup.Text();
    EXPECT_EQ(db.log.Messages(), std::vector<std::string>{"store element err %s"});
}

TEST(ElementPersitence, WorkInACallersTransactionGoesWithIt)
{
    MetaDb db;
    {
        auto tx = db.Conn().BeginTx();
        ASSERT_FALSE(tx.err);
        // The store is built on the open transaction instead of the conner, so rolling it back
        // removes both inserted rows.
        auto store = meta::NewElementPersitenceWithConner(*tx.value, db.log.logger);
        ASSERT_FALSE(store.Store(*meta::NewConceptRecord(1)));
        ASSERT_FALSE(store.Store(*meta::NewBehaviorRecord(1)));
        ASSERT_FALSE(tx.value->Rollback());
    }
    EXPECT_EQ(db.pg.Target().Scalar("SELECT count(*) FROM meta_element"), "0");
}
