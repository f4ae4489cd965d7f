/*
 * Tests queries that find records by what a member of their JSON document holds. It covers list
 * members containing a source name, scalar members equal to it, links whose roles name a class or
 * one of its concepts, and a domain's member names read from the link table. Each test fills the
 * MetaDb fixture, builds an OdbcQuery over its connection and logger, and compares sorted
 * name/owner-type strings, so row order never matters. Malformed member names and unknown kinds
 * must fail with errors distinct from not found.
 */
#include "pkg/meta/OdbcQuery.h"

#include "pkg/meta/ElementPersitence.h"
#include "pkg/meta/Errors.h"

#include "MetaStoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using errorhandler::ErrorIs;
using metatest::MetaDb;

namespace {

// Takes its argument by value and returns it sorted, so callers can compare results without caring
// about the order rows were read in.
std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Reduces each record to name/owner type, such as part/3, and sorts the list.
std::vector<std::string> NamesAndOwners(const meta::RecordList& records)
{
    std::vector<std::string> out;
    for (const auto& r : records)
        out.push_back(r->MetaElement()->InternalName + "/" + std::to_string(r->PersistenceColumns().OwnerType));
    return Sorted(out);
}

}  // namespace

TEST(RelatedQuery, RecordsWhoseListNamesTheSource)
{
    MetaDb db;
    // part is stored at owner types 1 and 3, both listing c1. doc lists c1x, which must not match
    // c1, so list membership is exact per element and not a substring test.
    db.Insert("release", 1, "class", "part", R"({"meta_type":"class","internal_name":"part","concepts":["c1","c2"]})");
    db.Insert("release", 3, "class", "part", R"({"meta_type":"class","internal_name":"part","concepts":["c1"],"db_name":"three"})");
    db.Insert("release", 1, "class", "doc", R"({"meta_type":"class","internal_name":"doc","concepts":["c1x","c2"]})");
    // The concept names c1 in its own list, but under another member and kind, so it must never
    // appear among the class results.
    db.Insert("release", 1, "concept", "c1", R"({"meta_type":"concept","internal_name":"c1","behaviors":["c1"]})");
    // A name with quotes, wildcards and a markup character is a value, not SQL.
    db.Insert("release", 1, "class", "odd", R"({"meta_type":"class","internal_name":"odd","concepts":["o'k\"%_<"]})");
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);
    const meta::QueryElementFilter byName{.ByInternalName = true};

    // The fields are state, owner type, kind, member name, source name and value type; array makes
    // the member be searched as a list.
    meta::RelateElementKey key{"release", 0, "class", "concepts", "c1", "array"};
    // Of the two part rows listing c1, this query keeps only the greater owner type, 3, whose
    // document carries db_name three.
    auto once = q.QueryRelatedElementRecords(key, byName);
    ASSERT_FALSE(once.err) << once.err.Text();
    EXPECT_EQ(NamesAndOwners(once.value), std::vector<std::string>{"part/3"});
    EXPECT_EQ(static_cast<meta::Class&>(*once.value[0]->ToElementer()).DbName, "three");

    // The All variant keeps every matching row, so both owner types of part appear.
    auto all = q.QueryAllRelatedElementRecords(key, byName);
    ASSERT_FALSE(all.err);
    EXPECT_EQ(NamesAndOwners(all.value), (std::vector<std::string>{"part/1", "part/3"}));

    // Returns elements instead of records, one per name after the same owner-type collapsing.
    auto elements = q.QueryRelatedElement(key, byName);
    ASSERT_FALSE(elements.err);
    ASSERT_EQ(elements.value.size(), 1u);
    EXPECT_EQ(elements.value[0]->Name(), "part");

    key.SOurceValueType = "";  // empty also means a list
    key.OwnerType = 1;
    key.SourceInternalName = "c2";
    // With owner type 1 and release both required, doc and part at owner 1 list c2. The part row
    // at owner 3 is excluded by its owner type.
    auto c2 = q.QueryAllRelatedElementRecords(key, {.ByState = true, .ByOwnerType = true, .ByInternalName = true});
    ASSERT_FALSE(c2.err) << c2.err.Text();
    EXPECT_EQ(NamesAndOwners(c2.value), (std::vector<std::string>{"doc/1", "part/1"}));

    // Quotes, the LIKE wildcards % and _ and a markup character are matched literally, so only odd
    // is found.
    key.SourceInternalName = "o'k\"%_<";
    auto odd = q.QueryRelatedElementRecords(key, byName);
    ASSERT_FALSE(odd.err) << odd.err.Text();
    EXPECT_EQ(NamesAndOwners(odd.value), std::vector<std::string>{"odd/1"});

    // Any other value type compares the member as a single name: no class has
    // "concepts" equal to a name, but one has that "db_name".
    meta::RelateElementKey scalar{"release", 0, "class", "concepts", "c1", "scalar"};
    auto none = q.QueryRelatedElementRecords(scalar, byName);
    EXPECT_TRUE(ErrorIs(none.err, meta::ErrNotFound()));
    EXPECT_EQ(none.err.AsKEL()->Msg, "res is empty");
    // db_name holds a single text, which equals three only in the owner-3 part row.
    scalar.SourceKey = "db_name";
    scalar.SourceInternalName = "three";
    auto single = q.QueryRelatedElementRecords(scalar, byName);
    ASSERT_FALSE(single.err) << single.err.Text();
    EXPECT_EQ(NamesAndOwners(single.value), std::vector<std::string>{"part/3"});
}

TEST(RelatedQuery, TheMemberNameMustBeANameAndTheKindOneOfTheNine)
{
    MetaDb db;
    db.Insert("release", 1, "class", "part", R"({"meta_type":"class","internal_name":"part","concepts":["c1"]})");
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);
    // Member names that try to close a quote, an empty name and a dotted path are all refused
    // before any match. For both value types the result is an error that is not not-found, with no
    // records.
    for (const char* member : {"concepts') or ('1'='1", "concepts' = '' or 1=1 --", "", "a.b"}) {
        SCOPED_TRACE(member);
        for (const char* valueType : {"array", "scalar"}) {
            auto r = q.QueryAllRelatedElementRecords({"", 0, "class", member, "c1", valueType}, {.ByInternalName = true});
            ASSERT_TRUE(r.err);
            EXPECT_FALSE(ErrorIs(r.err, meta::ErrNotFound()));
            EXPECT_TRUE(r.value.empty());
        }
    }
    // An unknown kind is refused by the related query the same way.
    auto kind = q.QueryRelatedElementRecords({"", 0, "index", "concepts", "c1", ""}, {.ByInternalName = true});
    EXPECT_TRUE(kind.err);
    EXPECT_FALSE(ErrorIs(kind.err, meta::ErrNotFound()));
}

TEST(RelatedQuery, LinksThatCanAttachToAClassComeOnceEach)
{
    MetaDb db;
    auto store = meta::NewElementPersitenceWithConner(db.Conner(), db.log.logger);
    // Stores one link record through the persistence object. The ASSERT inside the lambda only
    // returns from the lambda, not from the test.
    auto link = [&](int64_t owner, const std::string& name, const std::string& a, const std::string& b,
                    const std::string& state = "release") {
        auto rec = meta::NewLinkRecord(owner);
        rec->Meta->InternalName = name;
        rec->Meta->RoleA = a;
        rec->Meta->RoleB = b;
        rec->Persistence.State = state;
        ASSERT_FALSE(store.Store(*rec));
    };
    // The class P with concepts c1 and c2 offers the role names c1, c2 and P. Links are chosen by
    // whether those names appear in RoleA, RoleB or either, and only released links count.
    link(1, "uses_c1", "x", "c1");
    link(2, "uses_c1", "x", "c1");  // the larger owner type wins
    link(1, "uses_c2", "x", "c2");
    link(1, "uses_p", "x", "P");
    link(1, "from_p", "P", "c2");  // role A is P, role B c2: found through either side
    link(1, "unrelated", "x", "y");
    link(1, "draft", "x", "P", "design");
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);
    auto cls = meta::NewClass();
    cls->InternalName = "P";
    cls->Concepts = {"c1", "c2"};
    const meta::QueryRelatedElementFilter released{.ByState = true, .State = "release"};

    struct Case {
        std::string direction;
        std::vector<std::string> want;
    };
    // b matches RoleB in {c1, c2, P}: uses_c1, uses_c2, uses_p and from_p. a matches only from_p,
    // through RoleA P. either is their union with each link once. Any other direction puts no role
    // condition on the query.
    const std::vector<Case> cases = {
        {"b", {"from_p", "uses_c1", "uses_c2", "uses_p"}},
        {"a", {"from_p"}},
        {"either", {"from_p", "uses_c1", "uses_c2", "uses_p"}},
        // No role condition: every released link, once.
        {"x", {"from_p", "unrelated", "uses_c1", "uses_c2", "uses_p"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        auto r = q.QueryAvailableLinkElementOfClass(released, c.direction, *cls);
        ASSERT_FALSE(r.err) << r.err.Text();
        std::vector<std::string> names;
        for (const auto& l : r.value) names.push_back(l->InternalName);
        EXPECT_EQ(Sorted(names), c.want);
    }

    // With owner type 2 required, only the second uses_c1 row qualifies. Its RoleB confirms the
    // document was read.
    auto r = q.QueryAvailableLinkElementOfClass({.ByState = true, .State = "release", .ByOwnerType = true, .OwnerType = 2},
                                                "b", *cls);
    ASSERT_FALSE(r.err) << r.err.Text();
    ASSERT_EQ(r.value.size(), 1u);
    EXPECT_EQ(r.value[0]->InternalName, "uses_c1");
    EXPECT_EQ(r.value[0]->RoleB, "c1");

    // With no concepts and a name no link uses, nothing matches, and the result is not found
    // rather than an empty list.
    cls->Concepts.clear();
    cls->InternalName = "nobody";
    auto none = q.QueryAvailableLinkElementOfClass(released, "either", *cls);
    EXPECT_TRUE(ErrorIs(none.err, meta::ErrNotFound()));
}

TEST(RelatedQuery, DomainMemberNamesAsTwoKeys)
{
    MetaDb db;
    db.Insert("release", 1, "domain", "d1", R"({"meta_type":"domain","internal_name":"d1"})");
    db.Insert("release", 1, "domain", "empty", R"({"meta_type":"domain","internal_name":"empty"})");
    // InsertLink takes an owner type, the domain name, the member kind and the member name.
    db.InsertLink(1, "d1", "class", "part");
    db.InsertLink(2, "d1", "link", "uses");
    db.InsertLink(1, "d1", "class", "doc");
    db.InsertLink(1, "d1", "concept", "skipped");
    auto q = meta::NewOdbcQueryWithConner(db.Conner(), db.log.logger);

    // The domain row is looked up by the key's owner type, the kind domain and the name. With no
    // flags the key's state is ignored, so the release row is found. The result always has two
    // groups, class then link; the concept member is not reported.
    auto r = q.QueryRelatedElementLinkRecords({"design", 1, "", "domain", "d1", ""}, {});
    ASSERT_FALSE(r.err) << r.err.Text();
    ASSERT_EQ(r.value.size(), 2u);
    // State and owner type are copied from the domain row found, not from the key, which asked for
    // design.
    EXPECT_EQ(r.value[0].State, "release");
    EXPECT_EQ(r.value[0].OwnerType, 1);
    EXPECT_EQ(r.value[0].Type, "class");
    // Member names keep the order the links were inserted in.
    EXPECT_EQ(r.value[0].InternalNames, (std::vector<std::string>{"part", "doc"}));
    EXPECT_EQ(r.value[1].Type, "link");
    EXPECT_EQ(r.value[1].InternalNames, std::vector<std::string>{"uses"});

    // ByOwnerType also restricts the member links to owner type 1. The uses link at owner type 2
    // drops out, but its group stays, empty.
    r = q.QueryRelatedElementLinkRecords({"release", 1, "", "domain", "d1", ""}, {.ByState = true, .ByOwnerType = true});
    ASSERT_FALSE(r.err);
    EXPECT_EQ(r.value[0].InternalNames, (std::vector<std::string>{"part", "doc"}));
    EXPECT_TRUE(r.value[1].InternalNames.empty());

    // A domain without members still yields both groups, empty.
    r = q.QueryRelatedElementLinkRecords({"release", 1, "", "domain", "empty", ""}, {});
    ASSERT_FALSE(r.err);
    ASSERT_EQ(r.value.size(), 2u);
    EXPECT_TRUE(r.value[0].InternalNames.empty());
    EXPECT_TRUE(r.value[1].InternalNames.empty());

    // No such domain row: no error, no keys, one error-level record without a cause.
    for (meta::RelateElementKey missing : {meta::RelateElementKey{"release", 1, "", "domain", "nope", ""},
                                           meta::RelateElementKey{"design", 1, "", "domain", "d1", ""},
                                           meta::RelateElementKey{"release", 2, "", "domain", "d1", ""}}) {
        SCOPED_TRACE(missing.State + "/" + std::to_string(missing.OwnerType) + "/" + missing.SourceInternalName);
        // Clearing the log first makes the message check below cover only this call.
        db.log.records.clear();
        r = q.QueryRelatedElementLinkRecords(missing, {.ByState = true});
        ASSERT_FALSE(r.err);
        EXPECT_TRUE(r.value.empty());
        // The miss is logged once at error level, with no error field attached, while the call
        // itself succeeds with an empty result.
        ASSERT_EQ(db.log.Messages(), std::vector<std::string>{"There aren't domains that meet these conditions"});
        EXPECT_EQ(db.log.records[0]["level"], "error");
        EXPECT_FALSE(db.log.records[0].contains("error"));
    }
}
