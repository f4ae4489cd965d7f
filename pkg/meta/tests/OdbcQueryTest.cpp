/*
 * Tests the query object against a live metadata store. Each test inserts documents into
 * meta_element through the MetaDb fixture and builds an OdbcQuery over the fixture's connection
 * and logger. It then checks several things: which rows a key and the filter flags select, how
 * rows of one name are reduced to one, how NULL bookkeeping columns are read, and how long name
 * lists are split into escaped name-list documents. The record-list test near the end sets the
 * global CurrentDatabaseType to an unsupported value, and later tests in the same process see that
 * value.
 */
#include "pkg/meta/OdbcQuery.h"

#include "pkg/meta/ElementPersitence.h"
#include "pkg/meta/Errors.h"
#include "pkg/meta/Statements.h"

#include "MetaStoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using errorhandler::ErrorIs;
using metatest::MetaDb;

namespace {

// Builds a minimal element document with meta_type and internal_name. extra is pasted verbatim
// before the closing brace, so it must begin with a comma. For example, Doc("lookup", "size")
// gives {"meta_type":"lookup","internal_name":"size"}.
std::string Doc(const std::string& type, const std::string& name, const std::string& extra = "")
{
    return R"({"meta_type":")" + type + R"(","internal_name":")" + name + "\"" + extra + "}";
}

// Name and owner type of each record, in order.
std::vector<std::string> Summary(const meta::RecordList& records)
{
    // Each entry reads name/kind/state/owner type, such as colour/lookup/release/2, so one vector
    // comparison checks all four columns and their order.
    std::vector<std::string> out;
    for (const auto& r : records)
        out.push_back(r->MetaElement()->InternalName + "/" + r->MetaElement()->Type + "/" +
                      r->PersistenceColumns().State + "/" + std::to_string(r->PersistenceColumns().OwnerType));
    return out;
}

}  // namespace

TEST(OdbcQuery, QueryElementReadsTheDocumentsOfAKey)
{
    MetaDb db;
    // Only this row carries an item, so reading it back as a typed Lookup with one item shows the
    // document was parsed, not just found.
    db.Insert("release", 1, "lookup", "colour", Doc("lookup", "colour", R"(,"items":[{"internal_name":"red"}])"));
    db.Insert("design", 1, "lookup", "colour", Doc("lookup", "colour"));
    db.Insert("release", 1, "lookup", "size", Doc("lookup", "size"));
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);

    // Name and state together exclude the design row and the size row, leaving exactly one
    // element.
    auto one = q.QueryElement({"release", 1, "lookup", "colour"}, {.ByState = true, .ByInternalName = true});
    ASSERT_FALSE(one.err) << one.err.Text();
    ASSERT_EQ(one.value.size(), 1u);
    // The cast relies on the lookup kind producing a Lookup object.
    auto& lookup = static_cast<meta::Lookup&>(*one.value[0]);
    ASSERT_EQ(lookup.Items.size(), 1u);
    EXPECT_EQ(lookup.Items[0].InternalName, "red");

    // IgnoreType has no effect: the kind always restricts the query.
    auto kind = q.QueryElement({"", 0, "lookup", ""}, {.IgnoreType = true});
    ASSERT_FALSE(kind.err);
    // Three means every lookup row, of either state and any name, because no name, state or owner
    // flag is set.
    EXPECT_EQ(kind.value.size(), 3u);

    // No row has owner type 2, so the result is the not-found error, whose full text is compared
    // literally.
    auto none = q.QueryElement({"release", 2, "lookup", "colour"}, {.ByOwnerType = true});
    ASSERT_TRUE(none.err);
    EXPECT_TRUE(none.err.Is(meta::ErrNotFound()));
    EXPECT_EQ(none.err.Text(), "<Msg:meta: not found, Code:0xA4082002, Level:1, Scope:0>");

    // The kind index is unknown, so the call fails with an error other than not found, even with
    // no filter flags.
    auto unknown = q.QueryElement({"release", 1, "index", "colour"}, {});
    ASSERT_TRUE(unknown.err);
    EXPECT_FALSE(ErrorIs(unknown.err, meta::ErrNotFound()));
}

TEST(OdbcQuery, QueryElementRecordKeepsTheGreatestOwnerTypePerName)
{
    MetaDb db;
    // Three release rows and one design row share one name. Two of the release rows have owner
    // type 2 and differ only in visibility, so the collapsing and its tie-break can be seen.
    db.Insert("release", 1, "lookup", "colour", Doc("lookup", "colour", R"(,"visibility":"one")"));
    db.Insert("release", 2, "lookup", "colour", Doc("lookup", "colour", R"(,"visibility":"two")"));
    db.Insert("release", 2, "lookup", "colour", Doc("lookup", "colour", R"(,"visibility":"second two")"));
    db.Insert("design", 5, "lookup", "colour", Doc("lookup", "colour"));
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);

    struct Case {
        std::string name;
        meta::QueryElementFilter filter;
        int64_t owner;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"by name and state: one record, the larger owner type, the first of equals",
         {.ByState = true, .ByInternalName = true}, 0, {"colour/lookup/release/2"}},
        {"the owner type named", {.ByState = true, .ByOwnerType = true, .ByInternalName = true}, 1,
         {"colour/lookup/release/1"}},
        {"by name alone: every row in the order read", {.ByInternalName = true}, 0,
         {"colour/lookup/release/1", "colour/lookup/release/2", "colour/lookup/release/2", "colour/lookup/design/5"}},
    };
    // Case by case: in the first, owner 0 is ignored because ByOwnerType is off, and of release/1,
    // release/2 and release/2 one record with owner type 2 stays. In the second, owner type 1 is
    // named. In the third, without ByState, nothing is collapsed and all four rows come back in
    // insertion order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = q.QueryElementRecord({"release", c.owner, "lookup", "colour"}, c.filter);
        ASSERT_FALSE(r.err) << r.err.Text();
        EXPECT_EQ(Summary(r.value), c.want);
        // Only the first case yields one record with owner 0; its visibility tells which of the
        // two owner-type-2 rows was kept, namely the first inserted.
        if (c.want.size() == 1 && c.owner == 0) {
            EXPECT_EQ(r.value[0]->MetaElement()->Visibility, "two");
        }
    }

    // No size row exists: the error is not found and carries the message "res is empty".
    auto none = q.QueryElementRecord({"release", 0, "lookup", "size"}, {.ByInternalName = true});
    ASSERT_TRUE(none.err);
    EXPECT_TRUE(ErrorIs(none.err, meta::ErrNotFound()));
    EXPECT_EQ(none.err.AsKEL()->Msg, "res is empty");
}

TEST(OdbcQuery, QueryElementRecordWithoutTheKindMakesEachRowsKind)
{
    MetaDb db;
    // Rows of two kinds share the name part, so without a kind in the key each record must take
    // its kind from its own stored meta_type.
    db.Insert("release", 1, "class", "part", Doc("class", "part", R"(,"table_name":"plm_part")"));
    db.Insert("release", 1, "property_set", "part", Doc("property_set", "part", R"(,"properties":["a"])"));
    db.Insert("design", 1, "property_set", "part", Doc("property_set", "part"));
    db.Insert("release", 1, "class", "other", Doc("class", "other"));
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);

    // The state and name select the release class and the release property_set. Both have owner
    // type 1, so the class, read first, is kept.
    auto r = q.QueryElementRecord({"release", 0, "", "part"}, {.ByState = true, .ByInternalName = true, .IgnoreType = true});
    ASSERT_FALSE(r.err) << r.err.Text();
    // Both rows are of owner type 1 and one name: the first read stays.
    ASSERT_EQ(r.value.size(), 1u);
    EXPECT_EQ(r.value[0]->MetaElement()->Type, "class");
    EXPECT_EQ(static_cast<meta::Class&>(*r.value[0]->ToElementer()).TableName, "plm_part");

    // Without ByState nothing is collapsed, and all three part rows return. They are sorted
    // because their order is not asserted.
    r = q.QueryElementRecord({"", 0, "", "part"}, {.ByInternalName = true, .IgnoreType = true});
    ASSERT_FALSE(r.err) << r.err.Text();
    auto kinds = Summary(r.value);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"part/class/release/1", "part/property_set/design/1",
                                               "part/property_set/release/1"}));
    // Finds the release property set to confirm its document was parsed into a PropertySet with
    // its properties list.
    auto set = std::find_if(r.value.begin(), r.value.end(), [](auto& rec) {
        return rec->PersistenceColumns().State == "release" && rec->MetaElement()->Type == "property_set";
    });
    ASSERT_NE(set, r.value.end());
    EXPECT_EQ(static_cast<meta::PropertySet&>(*(*set)->ToElementer()).Properties, meta::TextList({"a"}));

    // With no condition at all the whole table is read.
    r = q.QueryElementRecord({}, {.IgnoreType = true});
    ASSERT_FALSE(r.err);
    EXPECT_EQ(r.value.size(), 4u);

    // A stored kind that is not one of the nine stops the read.
    db.Insert("release", 1, "index", "part", Doc("index", "part"));
    // The index row makes the whole read fail, and no partial list of the valid rows is returned.
    r = q.QueryElementRecord({"", 0, "", "part"}, {.ByInternalName = true, .IgnoreType = true});
    EXPECT_TRUE(r.err);
    EXPECT_TRUE(r.value.empty());
}

TEST(OdbcQuery, RecordColumnsReadNullsAsTheirDefaults)
{
    MetaDb db;
    // The four trailing arguments are SQL literals for creator, creation time, last modifier and
    // last modification time. NULL leaves the column empty.
    db.Insert("release", 1, "domain", "d1", Doc("domain", "d1"), "NULL", "NULL", "'editor'", "NULL");
    db.Insert("release", 2, "domain", "d2", Doc("domain", "d2"), "'maker'", "'2024-03-05 14:07:09.25'", "NULL",
              "'2024-04-01 08:00:00'");
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);
    // Taken before the query, so a creation time filled in while reading cannot be earlier. The
    // text comparison orders correctly because the text is fixed-width with the year first.
    const meta::DateTime before = meta::DateTime::Now();
    auto r = q.QueryElementRecord({"release", 0, "domain", ""}, {.ByState = true});
    ASSERT_FALSE(r.err) << r.err.Text();
    // Rows are expected in insertion order: d1 with its NULLs first, d2 second.
    ASSERT_EQ(r.value.size(), 2u);

    // A NULL creator and last modifier read as empty text, a NULL modification time as the zero
    // value, and a NULL creation time as the moment of reading.
    const meta::PersistenceBase& nulls = r.value[0]->PersistenceColumns();
    EXPECT_EQ(nulls.Creator, "");
    EXPECT_EQ(nulls.Lastmodifier, "editor");
    EXPECT_TRUE(nulls.LastmodifyDate.IsZero());
    EXPECT_GE(nulls.CreationDate.Text(), before.Text());  // the time of reading

    // A stored fractional second survives in Nanosecond, 0.25 s giving 250000000, while Text shows
    // whole seconds only.
    const meta::PersistenceBase& set = r.value[1]->PersistenceColumns();
    EXPECT_EQ(set.Creator, "maker");
    EXPECT_EQ(set.Lastmodifier, "");
    EXPECT_EQ(set.CreationDate.Text(), "2024-03-05 14:07:09");
    EXPECT_EQ(set.CreationDate.Nanosecond, 250000000);
    EXPECT_EQ(set.LastmodifyDate.Text(), "2024-04-01 08:00:00");
}

TEST(OdbcQuery, QueryElementRecordsFindsEveryNameOfALongList)
{
    MetaDb db;
    // 1,000 names of 20 bytes: three name-list documents of 481, 481 and 38 names.
    std::vector<std::string> names;
    // Each name is 14 + 6 = 20 bytes. Inside <I><O>...</O></I> that is 34 bytes, and the <ROOT>
    // wrapper adds 13. 481 names make 16367 bytes, one more would make 16401, so 1000 names split
    // as 481, 481 and 38.
    for (int i = 0; i < 1000; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "property_name_%06d", i);
        names.push_back(name);
    }
    ASSERT_EQ(meta::generateXMLCondition(names).size(), 3u);
    {
        // All 1000 property records, owner type 1 and state release, are stored through the
        // persistence object in one transaction. They are visible to the query only after the
        // commit.
        auto tx = db.Conn().BeginTx();
        ASSERT_FALSE(tx.err);
        auto store = meta::NewElementPersitenceWithConner(*tx.value, db.log.logger);
        for (const auto& name : names) {
            auto rec = meta::NewPropertyRecord(1);
            rec->Meta->InternalName = name;
            rec->Persistence.State = "release";
            ASSERT_FALSE(store.Store(*rec));
        }
        ASSERT_FALSE(tx.value->Commit());
    }
    // A design row and a class row with listed names must not appear: the state and the kind still
    // restrict the name-list query.
    db.Insert("design", 1, "property", names[0], Doc("property", names[0]));
    db.Insert("release", 1, "class", names[1], Doc("class", names[1]));

    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);
    auto r = q.QueryElementRecords({"release", 0, "property", names}, {.ByState = true, .ByInternalName = true});
    ASSERT_FALSE(r.err) << r.err.Text();
    std::set<std::string> found;
    for (const auto& rec : r.value) {
        EXPECT_EQ(rec->PersistenceColumns().State, "release");
        EXPECT_EQ(rec->PersistenceColumns().OwnerType, 1);
        EXPECT_EQ(rec->PersistenceColumns().Creator, "");
        EXPECT_TRUE(rec->PersistenceColumns().CreationDate.IsZero());
        found.insert(rec->MetaElement()->InternalName);
    }
    // Exactly 1000 means each name was found once, neither missed nor duplicated across the three
    // documents.
    EXPECT_EQ(r.value.size(), 1000u);
    EXPECT_EQ(found, std::set<std::string>(names.begin(), names.end()));
}

TEST(OdbcQuery, QueryElementRecordsReadsEveryDocumentAndEscapesTheNames)
{
    MetaDb db;
    // Only names of the last document are stored: a query that stopped at the
    // first document without a finding would miss them.
    std::vector<std::string> names;
    // Each unmatched name is about 40 bytes, so 600 of them fill more than one document and the
    // four stored names land in a later one.
    for (int i = 0; i < 600; ++i) names.push_back("missing_" + std::string(30, 'x') + std::to_string(i));
    // The stored names contain markup characters, an ampersand, a CDATA terminator and non-ASCII
    // UTF-8 bytes. All must survive escaping into the name-list document.
    const std::vector<std::string> stored = {"a<b", "R&D", "x>y]]>", "\xE4\xB8\xAD\xE6\x96\x87"};
    for (const auto& name : stored) {
        names.push_back(name);
        db.Insert("release", 1, "lookup", name, Doc("lookup", "n"));
        // Doc does no JSON escaping, so each document is inserted with a placeholder name and then
        // jsonb_set copies the column value in. The statement rewrites every row each time, which
        // leaves earlier rows unchanged.
        db.pg.Target().Exec("UPDATE meta_element SET meta = jsonb_set(meta, '{internal_name}', to_jsonb(internal_name))");
    }
    ASSERT_GE(meta::generateXMLCondition(names).size(), 2u);
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);
    // The result must contain exactly the four stored names, whichever document each came from.
    auto r = q.QueryElementRecords({"release", 0, "lookup", names}, {.ByState = true, .ByInternalName = true});
    ASSERT_FALSE(r.err) << r.err.Text();
    std::vector<std::string> found;
    for (const auto& rec : r.value) found.push_back(rec->MetaElement()->InternalName);
    std::sort(found.begin(), found.end());
    auto want = stored;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);

    // A list naming nothing stored and an empty list both give not found, not an empty success.
    auto none = q.QueryElementRecords({"release", 0, "lookup", {"nothing"}}, {.ByState = true, .ByInternalName = true});
    EXPECT_TRUE(ErrorIs(none.err, meta::ErrNotFound()));
    auto empty = q.QueryElementRecords({"release", 0, "lookup", {}}, {.ByState = true, .ByInternalName = true});
    EXPECT_TRUE(ErrorIs(empty.err, meta::ErrNotFound()));

    // Without a name restriction the kind's records are read once.
    auto all = q.QueryElementRecords({"release", 0, "lookup", {"a", "b"}}, {.ByState = true});
    ASSERT_FALSE(all.err);
    EXPECT_EQ(all.value.size(), stored.size());

    // An unsupported database type makes the name-list query fail with an error other than not
    // found. The global is not restored afterwards.
    meta::CurrentDatabaseType = "MYSQL";
    auto unsupported = q.QueryElementRecords({"release", 0, "lookup", {"a<b"}}, {.ByInternalName = true});
    EXPECT_TRUE(unsupported.err);
    EXPECT_FALSE(ErrorIs(unsupported.err, meta::ErrNotFound()));
}

TEST(NameListDocuments, AreCutBelowSixteenKilobytes)
{
    // Each name becomes one <I><O>name</O></I> item, and all items share one <ROOT>.
    EXPECT_EQ(meta::generateXMLCondition({"abc", "de"}),
              std::vector<std::string>{"<ROOT><I><O>abc</O></I><I><O>de</O></I></ROOT>"});
    // <, > and & are written as entities inside the items.
    EXPECT_EQ(meta::generateXMLCondition({"a<b", "R&D>"}),
              std::vector<std::string>{"<ROOT><I><O>a&lt;b</O></I><I><O>R&amp;D&gt;</O></I></ROOT>"});
    // An empty list gives no document at all, not an empty <ROOT>.
    EXPECT_TRUE(meta::generateXMLCondition({}).empty());

    std::vector<std::string> names(1000, std::string(20, 'n'));
    auto docs = meta::generateXMLCondition(names);
    ASSERT_EQ(docs.size(), 3u);
    // 13 + 481 × 34 = 16367, the most 34-byte items that stay under 16384 bytes; the last document
    // holds 13 + 38 × 34 = 1305 bytes.
    EXPECT_EQ(docs[0].size(), 16367u);
    EXPECT_EQ(docs[1].size(), 16367u);
    EXPECT_EQ(docs[2].size(), 13u + 38u * 34u);

    // An escaped name counts with its escapes; a name longer than a document goes alone.
    // ("&" would still fit beside the first name, "&amp;" does not).
    docs = meta::generateXMLCondition({std::string(16340, 'a'), "&", std::string(20000, 'b'), "c"});
    ASSERT_EQ(docs.size(), 4u);
    EXPECT_EQ(docs[1], "<ROOT><I><O>&amp;</O></I></ROOT>");
    // 27 bytes of markup are 13 for the root wrapper and 14 for one item's tags.
    EXPECT_EQ(docs[2].size(), 20000u + 27u);
}
