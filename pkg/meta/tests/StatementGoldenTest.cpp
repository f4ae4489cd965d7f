// The statements and values each operation sends, per database type, through a
// recording Conner: the texts for SQL Server, Oracle and DM, which cannot run
// here, beside PostgreSQL's.
#include "pkg/meta/ElementPersitence.h"
#include "pkg/meta/Errors.h"
#include "pkg/meta/OdbcQuery.h"
#include "pkg/meta/Statements.h"

#include "MetaStoreFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

using metatest::RecordingConner;

namespace {

const std::string kNow = "<now>";  // stands for the current local date-time text
// SQL Server name-list statements begin with this prefix, which declares an XML variable set from
// the first bound argument, the name-list document.
const std::string kDeclare = "DECLARE @xmlDocument XML  \n\tSET @xmlDocument = ?\n\t";
// Shared by the SQL Server, Oracle and DM cases, which read meta without a cast; each case appends
// its own conditions.
const std::string kRecordsSqlServer =
    "select State,owner_type,meta,creator,creation_datetime,lastmodifier,lastmodify_datetime from meta_element where "
    "meta_type =?";
// The PostgreSQL form casts the jsonb document to text and is otherwise the same as the shared
// form.
const std::string kRecordsPg =
    "select State,owner_type,meta::text,creator,creation_datetime,lastmodifier,lastmodify_datetime from meta_element "
    "where meta_type =?";
// Follows the roles common table expression in the link queries: it closes it and lists the
// columns read, with meta last.
const std::string kLinkColumns =
    " ) SELECT State, owner_type, creator, creation_datetime, lastmodifier, lastmodify_datetime, meta  ";
// Reads each <O> value of every <I> item from the declared XML variable as a list of names.
const std::string kSqlServerList =
    "(SELECT t.c.value('(./O)[1]', 'VARCHAR(256)') FROM @xmlDocument.nodes('/ROOT/I') as t(c))";
// Reads the same items with XMLTABLE; the document is a bound parameter at this position in the
// statement.
const std::string kPgList = "(SELECT internal_name FROM XMLTABLE('/ROOT/I' PASSING ? COLUMNS internal_name text PATH 'O'))";
// The name-list document for P and Q as it is bound, including the quotes that recorded literals
// carry.
const std::string kPQ = "'<ROOT><I><O>P</O></I><I><O>Q</O></I></ROOT>'";

// database is written to the global CurrentDatabaseType, run performs one operation against the
// recording Conner, and want lists the expected statements and bound arguments in order.
struct Case {
    std::string name;
    std::string database;
    std::function<void(meta::OdbcQuery&, RecordingConner&)> run;
    std::vector<RecordingConner::Call> want;
};

void Check(const Case& c)
{
    SCOPED_TRACE(c.database + ": " + c.name);
    // The global must be set before the query object is built and run, because the statement text
    // is chosen from it.
    meta::CurrentDatabaseType = c.database;
    RecordingConner conner;
    auto q = meta::NewOdbcQueryWithConner(conner, nullptr);
    c.run(q, conner);
    // The statement count must match exactly, so an extra or a missing statement fails before any
    // text is compared.
    ASSERT_EQ(conner.calls.size(), c.want.size());
    // The form kNow stands for: a quoted local date-time with whole seconds.
    const std::regex now("'\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d'");
    for (size_t i = 0; i < c.want.size(); ++i) {
        SCOPED_TRACE("statement " + std::to_string(i));
        EXPECT_EQ(conner.calls[i].sql, c.want[i].sql);
        ASSERT_EQ(conner.calls[i].args.size(), c.want[i].args.size());
        for (size_t k = 0; k < c.want[i].args.size(); ++k) {
            if (c.want[i].args[k] == kNow) {
                EXPECT_TRUE(std::regex_match(conner.calls[i].args[k], now)) << conner.calls[i].args[k];
            } else {
                // Arguments are recorded as SQL literal text: strings quoted, numbers bare, so the
                // quotes are part of each comparison.
                EXPECT_EQ(conner.calls[i].args[k], c.want[i].args[k]);
            }
        }
    }
}

// A recorded operation must succeed.
template <class R>
void Ok(const R& r)
{
    // Accepts any result object with an err member. The overload below covers calls that return a
    // bare error, such as Store, Update and the domain edits.
    EXPECT_FALSE(r.err) << r.err.Text();
}
void Ok(const errorhandler::Error& err) { EXPECT_FALSE(err) << err.Text(); }

}  // namespace

TEST(StatementGolden, PersistenceAndQueriesByKey)
{
    const std::string domainDoc =
        R"({"meta_type":"domain","internal_name":"d1","display_name":null,"description":null,"visibility":"","db_kind":""})";
    // A domain record at owner type 1 with no state set. The insert below shows it is stored as
    // design.
    auto domainRecord = [] {
        auto rec = meta::NewDomainRecord(1);
        rec->Meta->InternalName = "d1";
        return rec;
    };
    // Queues one answer row in the three-column layout that record and name-list queries read.
    auto answerDocument = [](RecordingConner& c) {
        c.Answer({"State", "owner_type", "meta"}, {{"release", "1", R"({"internal_name":"x"})"}});
    };
    const std::vector<Case> cases = {
        {"store", "SQLSERVER",
         [&](meta::OdbcQuery&, RecordingConner& c) {
             // Bound in column order: design, owner type 1, empty creator, the current time, empty
             // last modifier, the zero date-time, kind, name and the serialized document.
             Ok(meta::NewElementPersitenceWithConner(c, nullptr).Store(*domainRecord()));
         },
         {{"insert into meta_element(State, owner_type, creator, creation_datetime, lastmodifier, lastmodify_datetime, "
           "meta_type, internal_name, meta) values(?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {"'design'", "1", "''", kNow, "''", "'0001-01-01 00:00:00'", "'domain'", "'d1'", "'" + domainDoc + "'"}}}},
        {"update", "ORACLE",
         [&](meta::OdbcQuery&, RecordingConner& c) {
             // The new state release is set in the SET clause, while the record's current state
             // design selects the row in the WHERE clause.
             Ok(meta::NewElementPersitenceWithConner(c, nullptr).Update(*domainRecord(), "release"));
         },
         {{"UPDATE meta_element SET lastmodifier=?, lastmodify_datetime=?, State=?, meta=? WHERE owner_type=? AND "
           "meta_type=? AND internal_name=? and State=?",
           {"''", kNow, "'release'", "'" + domainDoc + "'", "1", "'domain'", "'d1'", "'design'"}}}},
        {"element documents with every condition", "DM",
         [](meta::OdbcQuery& q, RecordingConner& c) {
             c.Answer({"meta"}, {{"{}"}});
             // Each enabled flag appends its condition after the kind, in the order name, state,
             // owner type.
             Ok(q.QueryElement({"release", 2, "lookup", "colour"},
                               {.ByState = true, .ByOwnerType = true, .ByInternalName = true}));
         },
         {{"select meta from meta_element where meta_type=?  and internal_name=? and State=? and owner_type=?",
           {"'lookup'", "'colour'", "'release'", "2"}}}},
        {"element documents of a kind", "POSTGRESQL",
         [](meta::OdbcQuery& q, RecordingConner&) {
             // Nothing is queued, so the empty answer becomes not found; with no flags only the
             // kind is bound.
             EXPECT_TRUE(q.QueryElement({"", 0, "lookup", ""}, {.IgnoreType = true}).err.Is(meta::ErrNotFound()));
         },
         {{"select meta::text from meta_element where meta_type=? ", {"'lookup'"}}}},
        {"records of any kind: the first condition opens the where clause", "SQLSERVER",
         [](meta::OdbcQuery& q, RecordingConner& c) {
             c.Answer({}, {{"class", "release", "1", "{}", std::nullopt, std::nullopt, std::nullopt, std::nullopt}});
             // Without a kind the statement reads meta_type as its first column. The first
             // condition, the name, opens the WHERE clause in place of the kind.
             Ok(q.QueryElementRecord({"release", 0, "", "part"}, {.ByState = true, .ByInternalName = true, .IgnoreType = true}));
         },
         {{"select meta_type,State,owner_type,meta,creator,creation_datetime,lastmodifier,lastmodify_datetime from "
           "meta_element  where internal_name=? and State=?",
           {"'part'", "'release'"}}}},
        {"records of a kind by owner type", "ORACLE",
         [](meta::OdbcQuery& q, RecordingConner& c) {
             c.Answer({}, {{"release", "3", "{}", "me", "2024-01-02 03:04:05", "", "2024-01-02 03:04:05"}});
             // With only ByOwnerType the shared statement gains one owner-type condition, bound
             // after the kind.
             Ok(q.QueryElementRecord({"release", 3, "class", "part"}, {.ByOwnerType = true}));
         },
         {{kRecordsSqlServer + " and owner_type=?", {"'class'", "3"}}}},
        {"records of a name list through the list table", "ORACLE",
         [&](meta::OdbcQuery& q, RecordingConner& c) {
             answerDocument(c);
             // Oracle empties the meta_element_query table, inserts each name with its own
             // statement and then selects names in that table, with the state bound after the
             // kind.
             Ok(q.QueryElementRecords({"release", 0, "class", {"a", "b", "c"}}, {.ByState = true, .ByInternalName = true}));
         },
         {{"delete from meta_element_query", {}},
          {"insert into meta_element_query  values(?)", {"'a'"}},
          {"insert into meta_element_query  values(?)", {"'b'"}},
          {"insert into meta_element_query  values(?)", {"'c'"}},
          {kRecordsSqlServer + " and internal_name in (select internal_name from meta_element_query)  and State=?",
           {"'class'", "'release'"}}}},
        {"records of a name list through the list table", "DM",
         [&](meta::OdbcQuery& q, RecordingConner& c) {
             answerDocument(c);
             // DM takes the same list-table route; the name is inserted as written, with no markup
             // escaping.
             Ok(q.QueryElementRecords({"release", 7, "class", {"a<b"}}, {.ByOwnerType = true, .ByInternalName = true}));
         },
         {{"delete from meta_element_query", {}},
          {"insert into meta_element_query  values(?)", {"'a<b'"}},
          {kRecordsSqlServer + " and internal_name in (select internal_name from meta_element_query) and owner_type=?",
           {"'class'", "7"}}}},
        {"records of a name list through a document", "SQLSERVER",
         [&](meta::OdbcQuery& q, RecordingConner& c) {
             answerDocument(c);
             // SQL Server binds the whole name list as one document, first, ahead of the kind and
             // the state.
             Ok(q.QueryElementRecords({"release", 0, "class", {"P", "Q"}}, {.ByState = true, .ByInternalName = true}));
         },
         {{kDeclare + "select State,owner_type,meta from meta_element where meta_type=? and internal_name in (SELECT "
                      "t.c.value('(./O)[1]', 'VARCHAR(256)') FROM @xmlDocument.nodes('/ROOT/I') as t(c) )  and State=?",
           {kPQ, "'class'", "'release'"}}}},
        {"records of a name list through a document", "POSTGRESQL",
         [&](meta::OdbcQuery& q, RecordingConner& c) {
             answerDocument(c);
             // PostgreSQL binds the document second, because its XMLTABLE placeholder follows the
             // kind condition.
             Ok(q.QueryElementRecords({"release", 0, "class", {"P", "Q"}}, {.ByState = true, .ByInternalName = true}));
         },
         {{kRecordsPg + " and internal_name in " + kPgList + "  and State=?", {"'class'", kPQ, "'release'"}}}},
    };
    for (const auto& c : cases) Check(c);
}

TEST(StatementGolden, NameListsOnSqlServerTakeOneStatementPerDocument)
{
    meta::CurrentDatabaseType = meta::kSQLServer;
    std::vector<std::string> names;
    // Fourteen n's and six digits make 20-byte names, so the 1000 names fill the same three
    // documents of 481, 481 and 38 items.
    for (int i = 0; i < 1000; ++i) names.push_back(std::string(14, 'n') + std::to_string(100000 + i));
    RecordingConner c;
    // The first document finds nothing, the second does: every document is read.
    c.Answer({}, {});
    c.Answer({}, {{"release", "1", R"({"internal_name":"found"})"}});
    auto q = meta::NewOdbcQueryWithConner(c, nullptr);
    auto r = q.QueryElementRecords({"release", 0, "property", names}, {.ByInternalName = true});
    ASSERT_FALSE(r.err) << r.err.Text();
    ASSERT_EQ(r.value.size(), 1u);
    EXPECT_EQ(r.value[0]->MetaElement()->InternalName, "found");
    ASSERT_EQ(c.calls.size(), 3u);
    const std::vector<size_t> sizes = {16367, 16367, 13 + 38 * 34};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(c.calls[i].args.size(), 2u);
        // Each document argument is two bytes longer than the document because of its surrounding
        // quotes. The second argument is the kind, and with ByInternalName alone no state is
        // bound.
        EXPECT_EQ(c.calls[i].args[0].size(), sizes[i] + 2);  // quoted
        EXPECT_EQ(c.calls[i].args[1], "'property'");
    }
}

TEST(StatementGolden, RelatedElementsAndLinks)
{
    // The underscore in c_1 is a LIKE wildcard. Each database must treat it literally: escaped
    // with ! on SQL Server and DM, passed as a JSON path variable on Oracle, and inside a
    // containment document on PostgreSQL.
    const meta::RelateElementKey listKey{"release", 0, "class", "concepts", "c_1", "array"};
    const meta::QueryElementFilter byNameAndState{.ByState = true, .ByInternalName = true};
    auto related = [&](meta::OdbcQuery& q, RecordingConner&) {
        // Nothing is queued, so the query ends in an error; only the statement it sent is checked.
        EXPECT_TRUE(q.QueryRelatedElementRecords(listKey, byNameAndState).err);
    };
    auto cls = meta::NewClass();
    cls->InternalName = "P";
    cls->Concepts = {"c1"};
    auto links = [&](const meta::QueryRelatedElementFilter& filter, const std::string& direction) {
        // The filter and the direction are captured by value, the class by reference. The queued
        // row leaves the bookkeeping columns NULL.
        return [&, filter, direction](meta::OdbcQuery& q, RecordingConner& c) {
            c.Answer({}, {{"release", "1", std::nullopt, std::nullopt, std::nullopt, std::nullopt, R"({"internal_name":"l"})"}});
            Ok(q.QueryAvailableLinkElementOfClass(filter, direction, *cls));
        };
    };
    const meta::QueryRelatedElementFilter released{.ByState = true, .State = "release"};
    const std::string either =
        " and (JSON_VALUE(meta, '$.rolea')=roles.role or JSON_VALUE(meta, '$.roleb')=roles.role)";
    const std::vector<Case> cases = {
        {"a list member holds the name", "SQLSERVER", related,
         {{kRecordsSqlServer + "  and JSON_QUERY(meta, '$.\"concepts\"') like ? escape '!' and State=?",
           {"'class'", "'%\"c!_1\"%'", "'release'"}}}},
        {"a list member holds the name", "ORACLE", related,
         {{kRecordsSqlServer + "  and JSON_EXISTS(meta, '$.\"concepts\"?(@ == $name)' PASSING ? AS \"name\") and State=?",
           {"'class'", "'c_1'", "'release'"}}}},
        {"a list member holds the name", "DM", related,
         {{kRecordsSqlServer + "  and json_query(meta, '$.\"concepts\"' WITH ARRAY WRAPPER) like ? escape '!' and State=?",
           {"'class'", "'%\"c!_1\"%'", "'release'"}}}},
        {"a list member holds the name", "POSTGRESQL", related,
         {{kRecordsPg + "  and meta @> cast(? as jsonb) and State=?",
           {"'class'", "'{\"concepts\":[\"c_1\"]}'", "'release'"}}}},
        {"a member equals the name", "SQLSERVER",
         [](meta::OdbcQuery& q, RecordingConner&) {
             // The value type text is not a list, so the member is compared as one JSON value
             // equal to the bound name, followed by the owner type.
             EXPECT_TRUE(q.QueryAllRelatedElementRecords({"", 2, "link", "roleb", "P", "text"},
                                                         {.ByOwnerType = true, .ByInternalName = true})
                             .err);
         },
         {{kRecordsSqlServer + "  and  JSON_VALUE(meta, '$.roleb') = ? and owner_type=?", {"'link'", "'P'", "2"}}}},
        {"a member equals the name", "POSTGRESQL",
         [](meta::OdbcQuery& q, RecordingConner&) {
             // On PostgreSQL the scalar member is read with ->> and compared as text.
             EXPECT_TRUE(q.QueryRelatedElement({"", 2, "link", "roleb", "P", "text"}, {.ByInternalName = true}).err);
         },
         {{kRecordsPg + "  and meta->> 'roleb' = ?", {"'link'", "'P'"}}}},
        {"links of either role side", "SQLSERVER", links(released, "either"),
         {{"WITH roles AS (  SELECT ? AS role UNION ALL SELECT ? AS role" + kLinkColumns +
               "FROM meta_element, roles where meta_type= 'link' and State=?" + either,
           {"'c1'", "'P'", "'release'"}}}},
        {"links of role side a", "ORACLE", links(released, "a"),
         {{"WITH roles AS ( SELECT ? AS role FROM DUAL UNION ALL SELECT ? AS role FROM DUAL" + kLinkColumns +
               "from meta_element, roles where meta_type= 'link'  and State=? and JSON_VALUE(meta, '$.rolea')=roles.role",
           {"'c1'", "'P'", "'release'"}}}},
        {"links of role side b of an owner type", "DM", links({.ByState = false, .State = "", .ByOwnerType = true, .OwnerType = 4}, "b"),
         {{"WITH roles AS (SELECT ? AS role FROM DUAL UNION ALL SELECT ? AS role FROM DUAL" + kLinkColumns +
               "from meta_element, roles where meta_type= 'link'  and owner_type=? and JSON_VALUE(meta, '$.roleb')=roles.role",
           {"'c1'", "'P'", "4"}}}},
        {"links of either role side", "POSTGRESQL", links(released, "either"),
         {{"with roles(role) as (values(?),(?)" + kLinkColumns +
               "from meta_element, roles where meta_type= 'link'  and State=? and (meta->>'rolea'=roles.role or "
               "meta->>'roleb'=roles.role)",
           {"'c1'", "'P'", "'release'"}}}},
        {"links without a role side", "POSTGRESQL", links({}, "x"),
         {{"with roles(role) as (values(?),(?)" + kLinkColumns + "from meta_element, roles where meta_type= 'link' ",
           {"'c1'", "'P'"}}}},
        {"member names of a domain", "ORACLE",
         [](meta::OdbcQuery& q, RecordingConner& c) {
             // The first answer is the domain row and the second its member pairs, which the query
             // groups by kind.
             c.Answer({}, {{"release"}});
             c.Answer({}, {{"class", "part"}, {"link", "uses"}});
             auto r = q.QueryRelatedElementLinkRecords({"release", 1, "", "domain", "D", ""},
                                                       {.ByState = true, .ByOwnerType = true});
             Ok(r);
             ASSERT_EQ(r.value.size(), 2u);
             EXPECT_EQ(r.value[1].InternalNames, std::vector<std::string>{"uses"});
         },
         {{"SELECT State, owner_type, creator, creation_datetime, lastmodifier, lastmodify_datetime, meta FROM "
           "meta_element WHERE owner_type=? AND meta_type=? AND internal_name=? and State=?",
           {"1", "'domain'", "'D'", "'release'"}},
          {"select roleb_element_type, roleb_internal_name from meta_element_link where rolea_internal_name=? AND "
           "rolea_element_type=? and Owner_Type=?",
           {"'D'", "'domain'", "1"}}}},
    };
    for (const auto& c : cases) Check(c);
}

TEST(StatementGolden, DomainMembership)
{
    const meta::RelateElementKey domain{"release", 4, "", "", "D", ""};
    const std::string insert =
        "insert into meta_element_link(owner_type, element_type, rolea_internal_name, rolea_element_type, "
        "roleb_internal_name, roleb_element_type, creator, creation_datetime, lastmodifier, lastmodify_datetime) "
        "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // Reads which of the listed names are already members of the domain.
    const std::string membersAmong = "select roleb_internal_name from meta_element_link where rolea_internal_name=?";
    const std::string inListTable = " and roleb_internal_name in (select internal_name from meta_element_query)";
    const std::string sqlServerMembers = " and roleb_internal_name in " + kSqlServerList + " ";
    const std::vector<Case> cases = {
        {"which names are members", "SQLSERVER",
         [&](meta::OdbcQuery& q, RecordingConner&) { Ok(q.JudgeMetaElementLink(domain, {"P", "Q"})); },
         {{kDeclare + membersAmong + sqlServerMembers, {kPQ, "'D'"}}}},
        {"which names are members", "POSTGRESQL",
         [&](meta::OdbcQuery& q, RecordingConner&) { Ok(q.JudgeMetaElementLink(domain, {"P", "Q"})); },
         {{membersAmong + " and roleb_internal_name in " + kPgList + " ", {"'D'", kPQ}}}},
        {"adding the names that are no members yet", "DM",
         [&](meta::OdbcQuery& q, RecordingConner& c) {
             // Q comes back as a member, so only P's document is loaded. One link row is then
             // inserted for it, with a type name built from DomainTo and the member's kind, the
             // creator admin, and an empty last modifier.
             c.Answer({}, {{"Q"}});  // the answers of the two queries; statements take none
             c.Answer({}, {{R"({"meta_type":"class","internal_name":"P"})"}});
             Ok(q.AddDomainElement(domain, {"P", "Q"}, "admin"));
         },
         {{"delete from meta_element_query", {}},
          {"insert into meta_element_query  values(?)", {"'P'"}},
          {"insert into meta_element_query  values(?)", {"'Q'"}},
          {membersAmong + inListTable, {"'D'"}},
          {"delete from meta_element_query", {}},
          {"insert into meta_element_query  values(?)", {"'P'"}},
          {"select meta from meta_element where internal_name in (select internal_name from meta_element_query)", {}},
          {insert,
           {"4", "'DomainToclass'", "'D'", "'domain'", "'P'", "'class'", "'admin'", kNow, "''",
            "'0001-01-01 00:00:00'"}}}},
        {"adding names none of which is stored", "SQLSERVER",
         [&](meta::OdbcQuery& q, RecordingConner&) { Ok(q.AddDomainElement(domain, {"P", "Q"}, "admin")); },
         {{kDeclare + membersAmong + sqlServerMembers, {kPQ, "'D'"}},
          {kDeclare + "select meta from meta_element where internal_name in " + kSqlServerList, {kPQ}}}},
        {"removing names of a domain", "SQLSERVER",
         [&](meta::OdbcQuery& q, RecordingConner&) { Ok(q.RemoveDomainElement(domain, {"P", "Q"}, "")); },
         {{kDeclare + "delete from meta_element_link where rolea_internal_name=?" + sqlServerMembers, {kPQ, "'D'"}}}},
        {"removing names of a domain", "ORACLE",
         [&](meta::OdbcQuery& q, RecordingConner&) { Ok(q.RemoveDomainElement(domain, {"P"}, "")); },
         {{"delete from meta_element_query", {}},
          {"insert into meta_element_query  values(?)", {"'P'"}},
          {"DELETE FROM meta_element_link WHERE rolea_internal_name=?" + inListTable, {"'D'"}}}},
        {"removing names of a domain", "POSTGRESQL",
         [&](meta::OdbcQuery& q, RecordingConner&) { Ok(q.RemoveDomainElement(domain, {"P", "Q"}, "")); },
         {{"delete from meta_element_link WHERE rolea_internal_name=? and roleb_internal_name in " + kPgList + " ",
           {"'D'", kPQ}}}},
        {"removing every member", "DM",
         [&](meta::OdbcQuery& q, RecordingConner&) { Ok(q.RemoveDomainElement(domain, {"*"}, "")); },
         {{"DELETE FROM meta_element_link WHERE rolea_internal_name=?", {"'D'"}}}},
        {"removing an element from every domain", "SQLSERVER",
         [&](meta::OdbcQuery& q, RecordingConner&) { Ok(q.RemoveDomainElement({}, {"P", "Q"}, "")); },
         {{"DELETE FROM meta_element_link WHERE roleb_internal_name=?", {"'P'"}}}},
        {"domains of an element", "ORACLE",
         [&](meta::OdbcQuery& q, RecordingConner& c) {
             c.Answer({}, {{"D"}});
             c.Answer({}, {{R"({"meta_type":"domain","internal_name":"D"})"}});
             // Two reads run: the domain names holding P, then each domain's document.
             auto r = q.QueryDomainPossessElement("P", 2);
             Ok(r);
             EXPECT_EQ(r.value.size(), 1u);
         },
         {{"select rolea_internal_name from meta_element_link where roleb_internal_name=?", {"'P'"}},
          {"select meta from meta_element where internal_name=?", {"'D'"}}}},
        {"completing a domain", "SQLSERVER",
         [&](meta::OdbcQuery& q, RecordingConner&) { Ok(q.ComplementDomain(R"({"internal_name":"D"})")); },
         {{"select roleb_element_type, roleb_internal_name from meta_element_link where rolea_internal_name=? AND "
           "rolea_element_type=?",
           {"'D'", "'domain'"}}}},
    };
    for (const auto& c : cases) Check(c);
}

TEST(StatementGolden, AnUnknownDatabaseTypeRunsNothing)
{
    // An unsupported type makes each operation fail before any statement reaches the Conner.
    meta::CurrentDatabaseType = "MYSQL";
    RecordingConner c;
    metatest::LogCapture log;
    auto q = meta::NewOdbcQueryWithConner(c, log.logger);
    const meta::RelateElementKey domain{"", 0, "", "", "D", ""};
    auto cls = meta::NewClass();
    EXPECT_TRUE(q.QueryElement({"", 0, "class", ""}, {}).err);
    EXPECT_TRUE(q.QueryElementRecords({"", 0, "class", {"a"}}, {.ByInternalName = true}).err);
    EXPECT_TRUE(q.JudgeMetaElementLink(domain, {"a"}).err);
    EXPECT_TRUE(q.AddDomainElement(domain, {"a"}, ""));
    EXPECT_TRUE(q.RemoveDomainElement(domain, {"a"}, ""));
    EXPECT_TRUE(q.QueryAvailableLinkElementOfClass({}, "a", *cls).err);
    EXPECT_TRUE(meta::NewElementPersitenceWithConner(c, log.logger).Store(*meta::NewClassRecord(0)));
    EXPECT_TRUE(c.calls.empty());
    // Every logged record must carry an error field naming the unsupported type; a record without
    // one fails the check.
    for (const auto& r : log.records) EXPECT_NE(r.value("error", "").find("MYSQL"), std::string::npos);
}
