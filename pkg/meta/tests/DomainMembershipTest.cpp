/*
 * Tests the domain membership calls of the ODBC query object against a fresh PostgreSQL metadata
 * database. The calls covered add members, find names that are not members, remove members by
 * domain or by element, list the domain documents that hold an element, and fill a domain
 * document's member lists. Each test seeds element rows with Insert and link rows with InsertLink.
 * It then builds the query object from the fixture's conner and logger, and checks the link table
 * through Memberships and the fixture's captured log.
 */
#include "pkg/meta/OdbcQuery.h"

#include "pkg/meta/Errors.h"

#include "MetaStoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using metatest::MetaDb;

namespace {

// Builds a minimal element document with only meta_type and internal_name; values are spliced in
// unescaped, so callers pass plain names.
std::string Doc(const std::string& type, const std::string& name)
{
    return R"({"meta_type":")" + type + R"(","internal_name":")" + name + R"("})";
}

// "domain:member:kind" of every membership row, sorted.
std::vector<std::string> Memberships(MetaDb& db)
{
    // Joins domain, member and member type into one text per row and orders by it, so duplicate
    // rows stay visible as repeated entries.
    std::vector<std::string> out;
    for (const auto& r : db.pg.Target().Query(
             "SELECT rolea_internal_name || ':' || roleb_internal_name || ':' || roleb_element_type FROM "
             "meta_element_link ORDER BY 1"))
        out.push_back(*r[0]);
    return out;
}

}  // namespace

TEST(DomainMembership, AddDomainElementInsertsOneRowPerStoredRowOfTheNewNames)
{
    MetaDb db;
    // Q and P are stored classes, L is stored in two states, and D already holds P, so the add
    // must skip P and insert only Q.
    db.Insert("release", 1, "class", "Q", Doc("class", "Q"));
    db.Insert("release", 1, "class", "P", Doc("class", "P"));
    db.Insert("design", 1, "link", "L", Doc("link", "L"));
    db.Insert("release", 1, "link", "L", Doc("link", "L"));
    db.InsertLink(1, "D", "class", "P");
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);
    // The key gives state release, owner type 4 and domain D; the new link rows take owner type 4
    // from this key, not the owner type 1 of the stored elements.
    const meta::RelateElementKey domain{"release", 4, "", "", "D", ""};

    ASSERT_FALSE(q.AddDomainElement(domain, {"P", "Q"}, "admin"));
    EXPECT_EQ(Memberships(db), (std::vector<std::string>{"D:P:class", "D:Q:class"}));
    auto row = db.pg.Target().Query(
        "SELECT owner_type, element_type, rolea_element_type, creator, creation_datetime IS NOT NULL, lastmodifier, "
        "lastmodify_datetime::text FROM meta_element_link WHERE roleb_internal_name = 'Q'");
    ASSERT_EQ(row.size(), 1u);
    // The element type is "DomainTo" plus the member's type, the creator comes from the call, and
    // the modifier fields keep their empty value and zero timestamp.
    EXPECT_EQ(row[0], (testsupport::Row{"4", "DomainToclass", "domain", "admin", "1", "", "0001-01-01 00:00:00"}));

    // Again: nothing new.
    ASSERT_FALSE(q.AddDomainElement(domain, {"P", "Q"}, "admin"));
    EXPECT_EQ(Memberships(db).size(), 2u);

    // A name stored in two states gets two rows; a name stored nowhere none.
    ASSERT_FALSE(q.AddDomainElement(domain, {"L", "ghost"}, "admin"));
    // L has a design row and a release row, so it gets two identical links; ghost has no stored
    // row and gets none.
    EXPECT_EQ(Memberships(db), (std::vector<std::string>{"D:L:link", "D:L:link", "D:P:class", "D:Q:class"}));
    EXPECT_TRUE(db.log.records.empty());
}

// Only links of D count: P, which only "other" holds, is reported; input order and duplicates are
// kept, and an empty list gives an empty result.
TEST(DomainMembership, JudgeMetaElementLinkReturnsTheNamesThatAreNoMembers)
{
    MetaDb db;
    db.InsertLink(1, "D", "class", "Q");
    db.InsertLink(1, "other", "class", "P");
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);
    const meta::RelateElementKey domain{"", 0, "", "", "D", ""};

    auto r = q.JudgeMetaElementLink(domain, {"P", "Q", "P"});
    ASSERT_FALSE(r.err) << r.err.Text();
    EXPECT_EQ(r.value, (std::vector<std::string>{"P", "P"}));
    r = q.JudgeMetaElementLink(domain, {"R", "S"});
    ASSERT_FALSE(r.err);
    EXPECT_EQ(r.value, (std::vector<std::string>{"R", "S"}));
    r = q.JudgeMetaElementLink(domain, {});
    ASSERT_FALSE(r.err);
    EXPECT_TRUE(r.value.empty());
}

TEST(DomainMembership, RemoveDomainElementByDomainOrByElement)
{
    struct Case {
        std::string name;
        std::string domain;
        std::vector<std::string> names;
        std::vector<std::string> left;
    };
    // Seed: D holds P (class), Q (link) and a member literally named "*"; E holds P. With no
    // domain, only P is removed, from both D and E, while Q stays.
    const std::vector<Case> cases = {
        {"the list \"*\" removes every member of the domain", "D", {"*"}, {"E:P:class"}},
        {"\"*\" beside other names is a name", "D", {"*", "P"}, {"D:Q:link", "E:P:class"}},
        {"names of the domain", "D", {"Q", "P", "R"}, {"D:*:class", "E:P:class"}},
        {"an empty list removes nothing", "D", {}, {"D:*:class", "D:P:class", "D:Q:link", "E:P:class"}},
        {"without a domain the first name leaves every domain", "", {"P", "Q"}, {"D:*:class", "D:Q:link"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MetaDb db;
        db.InsertLink(1, "D", "class", "P");
        db.InsertLink(1, "D", "link", "Q");
        db.InsertLink(1, "D", "class", "*");
        db.InsertLink(1, "E", "class", "P");
        auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);
        ASSERT_FALSE(q.RemoveDomainElement({"", 0, "", "", c.domain, ""}, c.names, "unused"));
        EXPECT_EQ(Memberships(db), c.left);
    }

    // Without a domain and without a name there is nothing to remove: refused
    // before the database is asked.
    MetaDb db;
    db.InsertLink(1, "D", "class", "P");
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);
    // An empty key with an empty list fails, logs one message and leaves the link table as it was.
    errorhandler::Error err = q.RemoveDomainElement({}, {}, "");
    ASSERT_TRUE(err);
    EXPECT_EQ(db.log.Messages(), std::vector<std::string>{"odbc.conner.QueryContext error"});
    EXPECT_EQ(Memberships(db), std::vector<std::string>{"D:P:class"});
}

TEST(DomainMembership, QueryDomainPossessElementDecodesEveryDomainDocument)
{
    MetaDb db;
    db.Insert("release", 1, "domain", "D", R"({"meta_type":"domain","internal_name":"D","db_kind":"config_db"})");
    db.Insert("design", 2, "domain", "D", R"({"meta_type":"domain","internal_name":"D","db_kind":"draft"})");
    db.Insert("release", 1, "domain", "E", R"({"meta_type":"domain","internal_name":"E"})");
    db.InsertLink(1, "D", "class", "P");
    db.InsertLink(1, "E", "class", "P");
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);

    // D is stored in two states and E in one, so three records come back; each takes state design
    // and the owner type given here, whatever the stored row says.
    auto r = q.QueryDomainPossessElement("P", 7);
    ASSERT_FALSE(r.err) << r.err.Text();
    std::vector<std::string> got;
    for (const auto& rec : r.value) {
        EXPECT_EQ(rec->Persistence.State, "design");  // not the stored state
        EXPECT_EQ(rec->Persistence.OwnerType, 7);
        got.push_back(rec->Meta->InternalName + ":" + rec->Meta->DbKind);
    }
    // Sorted because the comparison should not depend on the order the rows come back in.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"D:config_db", "D:draft", "E:"}));

    auto none = q.QueryDomainPossessElement("lonely", 1);
    ASSERT_FALSE(none.err);
    EXPECT_TRUE(none.value.empty());
}

TEST(DomainMembership, ComplementDomainAddsItsMembers)
{
    MetaDb db;
    db.InsertLink(1, "D", "class", "P");
    db.InsertLink(1, "D", "link", "L");
    db.InsertLink(1, "D", "class", "Q");
    db.InsertLink(1, "D", "concept", "C");
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);

    const std::string input =
        R"({"extra":1,"db_kind":"config_db","internal_name":"D","meta_type":"domain","classes":["stale"]})";
    // The stale classes list is replaced with members read from the link table: class members go
    // to classes, link members to links, and the concept member C appears in neither list.
    auto r = q.ComplementDomain(input);
    ASSERT_FALSE(r.err) << r.err.Text();
    // The output has a fixed member order, and members missing from the input are written as null
    // or as an empty string.
    EXPECT_EQ(r.value,
              R"({"classes":["P","Q"],"links":["L"],"meta_type":"domain","internal_name":"D","display_name":null,"description":null,"visibility":"","db_kind":"config_db"})");

    // No members: both lists null; the extra member is dropped.
    r = q.ComplementDomain(R"({"meta_type":"domain","internal_name":"lonely","extra":[1]})");
    ASSERT_FALSE(r.err);
    EXPECT_EQ(r.value,
              R"({"classes":null,"links":null,"meta_type":"domain","internal_name":"lonely","display_name":null,"description":null,"visibility":"","db_kind":""})");

    // A document that does not decode comes back unchanged with the error.
    for (const std::string& bad : {std::string("{\"internal_name\":1}"), std::string(R"({"internal_name":"D"})") + '\0'}) {
        // The log is cleared for each bad input, so each failed decode must log exactly one
        // record.
        db.log.records.clear();
        r = q.ComplementDomain(bad);
        ASSERT_TRUE(r.err);
        EXPECT_EQ(r.value, bad);
        EXPECT_EQ(db.log.records.size(), 1u);
    }
    // (a NUL is dropped for the domain but not for the completed document)
    EXPECT_EQ(db.log.Messages(), std::vector<std::string>{"json.Unmarshal error"});
}
