// The domain membership operations of OdbcQuery: rows of "meta_element_link"
// whose role A is a domain and whose role B a class or link.
#include "pkg/meta/OdbcQuery.h"

#include "pkg/meta/Errors.h"
#include "pkg/meta/QuerySupport.h"
#include "pkg/meta/Statements.h"
#include "pkg/rdb/Odbc.h"

#include <algorithm>

namespace meta {

namespace {

// SQLSERVER statements that start with this prefix take the name-list document at their first
// marker and read it as @xmlDocument in their later conditions. DomainAndDocument binds the
// document first for that reason.
const char* const kDeclareDocument = "DECLARE @xmlDocument XML  \n\tSET @xmlDocument = ?\n\t";

// Role A is the domain and role B the member, so this text yields the domains that hold a given
// element name.
const std::string kDomainsOf = "select rolea_internal_name from meta_element_link where roleb_internal_name=?";
const StatementTable kDomainsOfElement = {
    {kPostgreSQL, kDomainsOf}, {kSQLServer, kDomainsOf}, {kOracle, kDomainsOf}, {kDM, kDomainsOf}};
// This selects every stored document of one name, whatever its kind or owner type.
const StatementTable kDocumentsOfName = {
    {kPostgreSQL, "select meta::text from meta_element where internal_name=?"},
    {kSQLServer, "select meta from meta_element where internal_name=?"},
    {kOracle, "select meta from meta_element where internal_name=?"},
    {kDM, "select meta from meta_element where internal_name=?"},
};
const std::string kMembersAmong = "select roleb_internal_name from meta_element_link where rolea_internal_name=?";
// This statement takes the domain name and needs kMemberListCondition appended after it; only
// SQLSERVER adds the document declaration in front.
const StatementTable kMembersAmongList = {
    {kPostgreSQL, kMembersAmong},
    {kSQLServer, kDeclareDocument + kMembersAmong},
    {kOracle, kMembersAmong},
    {kDM, kMembersAmong},
};
const std::string kInListTable = " and roleb_internal_name in (select internal_name from meta_element_query)";
// This condition restricts role B to the listed names, with the same three ways of passing the
// list as kNameListCondition.
const StatementTable kMemberListCondition = {
    {kPostgreSQL,
     " and roleb_internal_name in (SELECT internal_name FROM XMLTABLE('/ROOT/I' PASSING ? COLUMNS internal_name text "
     "PATH 'O')) "},
    {kSQLServer,
     " and roleb_internal_name in (SELECT t.c.value('(./O)[1]', 'VARCHAR(256)') FROM @xmlDocument.nodes('/ROOT/I') as "
     "t(c)) "},
    {kOracle, kInListTable},
    {kDM, kInListTable},
};
const std::string kListDocuments = "select meta from meta_element where internal_name in ";
// POSTGRESQL binds the document in XMLTABLE and SQLSERVER through the declared variable. ORACLE
// and DM bind nothing and read meta_element_query instead.
const StatementTable kDocumentsOfList = {
    {kPostgreSQL,
     "select meta::text from meta_element where internal_name in (SELECT internal_name FROM XMLTABLE('/ROOT/I' "
     "PASSING ? COLUMNS internal_name text PATH 'O'))"},
    {kSQLServer, kDeclareDocument + kListDocuments +
                     "(SELECT t.c.value('(./O)[1]', 'VARCHAR(256)') FROM @xmlDocument.nodes('/ROOT/I') as t(c))"},
    {kOracle, kListDocuments + "(select internal_name from meta_element_query)"},
    {kDM, kListDocuments + "(select internal_name from meta_element_query)"},
};
// The values of AddNewMetaEleLink must follow these ten columns one for one.
const std::string kInsert =
    "insert into meta_element_link(owner_type, element_type, rolea_internal_name, rolea_element_type, "
    "roleb_internal_name, roleb_element_type, creator, creation_datetime, lastmodifier, lastmodify_datetime) "
    "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const StatementTable kInsertMembership = {
    {kPostgreSQL, kInsert}, {kSQLServer, kInsert}, {kOracle, kInsert}, {kDM, kInsert}};
const std::string kDeleteDomain = "DELETE FROM meta_element_link WHERE rolea_internal_name=?";
const StatementTable kDeleteDomainRows = {
    {kPostgreSQL, "delete from meta_element_link WHERE rolea_internal_name=?"},
    {kSQLServer, kDeleteDomain},
    {kOracle, kDeleteDomain},
    {kDM, kDeleteDomain},
};
// This table is used only when no list table is involved. Only its SQLSERVER text adds the
// document declaration, which DomainAndDocument then binds ahead of the domain.
const StatementTable kDeleteListRows = {
    {kPostgreSQL, "delete from meta_element_link WHERE rolea_internal_name=?"},
    {kSQLServer, std::string(kDeclareDocument) + "delete from meta_element_link where rolea_internal_name=?"},
    {kOracle, kDeleteDomain},
    {kDM, kDeleteDomain},
};
const std::string kDeleteElement = "DELETE FROM meta_element_link WHERE roleb_internal_name=?";
const StatementTable kDeleteElementRows = {
    {kPostgreSQL, "delete from meta_element_link WHERE roleb_internal_name=?"},
    {kSQLServer, kDeleteElement},
    {kOracle, kDeleteElement},
    {kDM, kDeleteElement},
};

// ORACLE and DM pass name lists through meta_element_query rather than as bound XML documents.
bool UsesListTable() { return CurrentDatabaseType == kOracle || CurrentDatabaseType == kDM; }

// The values of a statement with a domain name and a name-list document, in
// the order of their markers on this database.
rdb::Args DomainAndDocument(const std::string& domain, const std::string& document)
{
    // SQLSERVER's document marker sits in the leading DECLARE, before the domain marker. Elsewhere
    // the domain marker comes first and the document marker follows in the list condition.
    if (CurrentDatabaseType == kSQLServer) return {document, domain};
    return {domain, document};
}

}  // namespace

Result<std::vector<std::shared_ptr<DomainRecord>>> OdbcQuery::QueryDomainPossessElement(const std::string& name,
                                                                                        int64_t ownerType)
{
    // Both texts are fetched before either query runs, so an unsupported database fails before any
    // statement is executed.
    StatementTexts t;
    const std::string domainsOf = t.Get(kDomainsOfElement);
    const std::string documentsOf = t.Get(kDocumentsOfName);
    if (t.err) return fail("odbc.conner.QueryContext error", t.err);
    auto domains = m_conner.QueryContext(domainsOf, {name});
    if (domains.err) return fail("odbc.conner.QueryContext error", domains.err);
    std::vector<std::shared_ptr<DomainRecord>> out;
    // Each domain row triggers a second query for that domain's documents. A domain name stored
    // under several owner types therefore gives several records, all built with the caller's
    // ownerType.
    for (const auto& row : domains.value.MutableRows()) {
        auto domain = TextCell(row.at(0), "rolea_internal_name");
        if (domain.err) return fail("domains.Scan error", domain.err);
        auto docs = m_conner.QueryContext(documentsOf, {domain.value});
        if (docs.err) return fail("odbc.conner.QueryContext error", docs.err);
        for (const auto& docRow : docs.value.MutableRows()) {
            auto doc = TextCell(docRow.at(0), "meta");
            if (doc.err) return fail("domainEles.Scan error", doc.err);
            auto rec = NewDomainRecord(ownerType);
            if (JsonError err = rec->UnmarshalMeta(doc.value)) return fail("ele.Unmarshal error", FromJson(err));
            out.push_back(std::move(rec));
        }
    }
    // An element that belongs to no domain yields an empty list, not an error.
    return out;
}

Result<std::string> OdbcQuery::ComplementDomain(const std::string& domainJson)
{
    auto domain = NewDomain();
    // Every failure returns the unchanged input together with the error, so a caller can keep
    // using the document.
    if (JsonError err = domain->Unmarshal(domainJson))
        return {domainJson, fail("domainEle.Unmarshal error", FromJson(err))};
    auto members = StatementFor(kMembersOfDomain);
    if (members.err) return {domainJson, fail("odbc.conner.QueryContext error", members.err)};
    // The domain's InternalName, parsed from the input, together with kDomain selects its
    // membership rows; column 0 holds the member's kind and column 1 its name.
    auto rows = m_conner.QueryContext(members.value, {domain->InternalName, kDomain});
    if (rows.err) return {domainJson, fail("odbc.conner.QueryContext error", rows.err)};
    TextList classes, links;
    for (const auto& row : rows.value.MutableRows()) {
        auto kind = TextCell(row.at(0), "roleb_element_type");
        auto name = TextCell(row.at(1), "roleb_internal_name");
        // A scan error in either column ends the call, with the kind checked before the name.
        for (const Error* e : {&kind.err, &name.err})
            if (*e) return {domainJson, fail("Scan error", *e)};
        if (kind.value == kClass) {
            classes.push_back(name.value);
        } else if (kind.value == kLink) {
            links.push_back(name.value);
        }
    }
    AllDomainProp all;
    // The input is parsed a second time as AllDomainProp so that every other member survives the
    // round trip. The classes and links given in the input are replaced, not merged.
    if (JsonError err = all.Unmarshal(domainJson)) return {domainJson, fail("json.Unmarshal error", FromJson(err))};
    all.Classes = std::move(classes);
    all.Links = std::move(links);
    Encoded out = all.Marshal();
    // Only this failure returns no document alongside the error.
    if (out.err) return fail("json.Marshal error", FromJson(out.err));
    return out.data;
}

Result<std::vector<std::string>> OdbcQuery::JudgeMetaElementLink(const RelateElementKey& key,
                                                                 const std::vector<std::string>& names)
{
    StatementTexts t;
    // The domain statement and the list condition together test role B against the names for one
    // domain.
    const std::string among = t.Get(kMembersAmongList) + t.Get(kMemberListCondition);
    if (t.err) return fail("odbc.conner.QueryContext error", t.err);

    // One statement over the list table, or one per name-list document.
    std::vector<rdb::Args> runs;
    if (UsesListTable()) {
        if (Error err = fillTempTableData(names)) return fail("odbc.fillTempTableData error", err);
        // With the list table, one run binds only the domain, after every name has been written to
        // the table.
        runs.push_back({key.SourceInternalName});
    } else {
        // Otherwise there is one run per document that generateXMLCondition makes from the names,
        // and the members found by all runs are pooled.
        for (const auto& document : generateXMLCondition(names))
            runs.push_back(DomainAndDocument(key.SourceInternalName, document));
    }
    std::vector<std::string> members;
    for (const auto& args : runs) {
        auto rows = m_conner.QueryContext(among, args);
        if (rows.err) return fail("odbc.conner.QueryContext error", rows.err);
        for (const auto& row : rows.value.MutableRows()) {
            auto name = TextCell(row.at(0), "roleb_internal_name");
            if (name.err) return fail("res.Scan error", name.err);
            members.push_back(name.value);
        }
    }
    // When no name is a member, the input list comes back as it is.
    if (members.empty()) return names;
    std::vector<std::string> out;
    // The input order and any duplicates are kept. Each name is looked up linearly in members, so
    // the cost grows with names times members.
    for (const auto& name : names)
        if (std::find(members.begin(), members.end(), name) == members.end()) out.push_back(name);
    return out;
}

Error OdbcQuery::AddDomainElement(const RelateElementKey& key, const std::vector<std::string>& names,
                                  const std::string& creator)
{
    // The names that are already members are filtered out first; a failure there is logged a
    // second time with this message.
    auto pending = JudgeMetaElementLink(key, names);
    if (pending.err) return fail("odbc.JudgeMetaElementLink error", pending.err);
    if (pending.value.empty()) return {};

    auto documentsOf = StatementFor(kDocumentsOfList);
    if (documentsOf.err) return fail("odbc.conner.QueryContext error", documentsOf.err);
    std::vector<rdb::Args> runs;
    if (UsesListTable()) {
        // The table is refilled with only the pending names, replacing the full list that
        // JudgeMetaElementLink wrote into it.
        if (Error err = fillTempTableData(pending.value)) return fail("odbc.fillTempTableData error", err);
        runs.emplace_back();
    } else {
        // On SQLSERVER the document feeds the DECLARE; on POSTGRESQL it feeds XMLTABLE. Each run
        // binds only that one document.
        for (const auto& document : generateXMLCondition(pending.value)) runs.push_back({document});
    }
    std::vector<QueryMetaType> elements;
    for (const auto& args : runs) {
        auto rows = m_conner.QueryContext(documentsOf.value, args);
        if (rows.err) return fail("odbc.conner.QueryContext error", rows.err);
        // A pending name with no stored row adds nothing. A name stored more than once, for
        // example under two owner types, gives one element per row.
        for (const auto& row : rows.value.MutableRows()) {
            auto doc = TextCell(row.at(0), "meta");
            if (doc.err) return fail("res.Scan error", doc.err);
            QueryMetaType element;
            if (JsonError err = element.Unmarshal(doc.value)) return fail("ele.Unmarshal error", FromJson(err));
            elements.push_back(std::move(element));
        }
    }
    // All documents are read before the first insert.
    for (const auto& element : elements) {
        if (Error err = AddNewMetaEleLink(key, element, creator)) return fail("odbc.AddNewMetaEleLink error", err);
    }
    return {};
}

Error OdbcQuery::AddNewMetaEleLink(const RelateElementKey& key, const QueryMetaType& element, const std::string& creator)
{
    auto insert = StatementFor(kInsertMembership);
    if (insert.err) return fail("odbc.conner.QueryContext error", insert.err);
    // element_type is "DomainTo" followed by EleType, so an EleType of X gives "DomainToX". Role A
    // is the domain (kDomain) and role B the element. creation_datetime is the current time,
    // lastmodifier is empty, and lastmodify_datetime is the text of a default DateTime.
    auto r = m_conner.ExecContext(insert.value, {key.OwnerType, "DomainTo" + element.EleType, key.SourceInternalName,
                                                 kDomain, element.EleName, element.EleType, creator,
                                                 DateTime::Now().Text(), "", DateTime().Text()});
    if (r.err) return fail("odbc.conner.QueryContext error", r.err);
    return {};
}

Error OdbcQuery::RemoveDomainElement(const RelateElementKey& key, const std::vector<std::string>& names,
                                     const std::string& unused)
{
    const std::string& domain = key.SourceInternalName;
    // Without a domain, only the first name is used; any further names are ignored.
    if (domain.empty()) {
        // The list names the one element that leaves every domain.
        if (names.empty()) return fail("odbc.conner.QueryContext error", Error::New("meta: no element name to remove"));
        auto del = StatementFor(kDeleteElementRows);
        if (del.err) return fail("odbc.conner.QueryContext error", del.err);
        if (auto r = m_conner.ExecContext(del.value, {names.front()}); r.err)
            return fail("odbc.conner.QueryContext error", r.err);
        return {};
    }
    // A list holding "*" alongside other names is not this case; "*" is then treated as an
    // ordinary name.
    if (names.size() == 1 && names.front() == "*") {
        auto del = StatementFor(kDeleteDomainRows);
        if (del.err) return fail("odbc.conner.QueryContext error", del.err);
        if (auto r = m_conner.ExecContext(del.value, {domain}); r.err) return fail("odbc.conner.QueryContext error", r.err);
        return {};
    }
    StatementTexts t;
    // With the list table, the plain domain delete is combined with the condition that reads
    // meta_element_query. Otherwise kDeleteListRows is used, whose SQLSERVER text declares the
    // document.
    const std::string del = t.Get(UsesListTable() ? kDeleteDomainRows : kDeleteListRows) + t.Get(kMemberListCondition);
    if (t.err) return fail("odbc.conner.ExecContext error", t.err);
    std::vector<rdb::Args> runs;
    if (UsesListTable()) {
        // The table is refilled with the names to delete, replacing whatever list was stored
        // before.
        if (Error err = fillTempTableData(names)) return fail("odbc.fillTempTableData error", err);
        runs.push_back({domain});
    } else {
        for (const auto& document : generateXMLCondition(names)) runs.push_back(DomainAndDocument(domain, document));
    }
    // The runs execute one after another, and a failure leaves the deletes of the earlier runs in
    // effect.
    for (const auto& args : runs) {
        if (auto r = m_conner.ExecContext(del, args); r.err) return fail("odbc.conner.ExecContext error", r.err);
    }
    return {};
}

}  // namespace meta
