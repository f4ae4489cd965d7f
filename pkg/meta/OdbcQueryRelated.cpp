// The relation queries of OdbcQuery: elements whose documents name another
// element, the links that can attach to a class, and the members of a domain.
#include "pkg/meta/OdbcQuery.h"

#include "pkg/meta/Errors.h"
#include "pkg/meta/QuerySupport.h"
#include "pkg/meta/Statements.h"
#include "pkg/meta/model/JsonWriter.h"
#include "pkg/rdb/Odbc.h"

namespace meta {

namespace {

// "%s" becomes the bare member name, so SourceKey "owner" gives "  and meta->> 'owner' = ?" on
// POSTGRESQL.
const StatementTable kMemberEqualsName = {
    {kPostgreSQL, "  and meta->> '%s' = ?"},
    {kSQLServer, "  and  JSON_VALUE(meta, '$.%s') = ?"},
    {kOracle, "  and  JSON_VALUE(meta, '$.%s') = ?"},
    {kDM, "  and  JSON_VALUE(meta, '$.%s') = ?"},
};
// The member, a list, holds the name. "%s" is the member as a JSON string; the
// name is bound: as the one-member document {member: [name]} on POSTGRESQL, as
// a like pattern of the name written as a JSON string on SQLSERVER and DM, as a
// variable of the path on ORACLE.
const StatementTable kMemberHoldsName = {
    {kPostgreSQL, "  and meta @> cast(? as jsonb)"},
    {kSQLServer, "  and JSON_QUERY(meta, '$.%s') like ? escape '!'"},
    {kOracle, "  and JSON_EXISTS(meta, '$.%s?(@ == $name)' PASSING ? AS \"name\")"},
    {kDM, "  and json_query(meta, '$.%s' WITH ARRAY WRAPPER) like ? escape '!'"},
};
// This opens a common table of the role names; QueryAvailableLinkElementOfClass appends one value
// per role before kLinksOfTheRoles closes it.
const StatementTable kRolesOpening = {
    {kPostgreSQL, "with roles(role) as (values"},
    {kSQLServer, "WITH roles AS (  "},
    {kOracle, "WITH roles AS ( "},
    {kDM, "WITH roles AS ("},
};
const std::string kLinksOfRoles =
    " ) SELECT State, owner_type, creator, creation_datetime, lastmodifier, lastmodify_datetime, meta  from "
    "meta_element, roles where meta_type= 'link' ";
// The roles table is joined without a condition of its own, so each link row appears once per role
// until a role condition, if any, restricts it.
const StatementTable kLinksOfTheRoles = {
    {kPostgreSQL, kLinksOfRoles},
    {kSQLServer,
     " ) SELECT State, owner_type, creator, creation_datetime, lastmodifier, lastmodify_datetime, meta  FROM "
     "meta_element, roles where meta_type= 'link'"},
    {kOracle, kLinksOfRoles},
    {kDM, kLinksOfRoles},
};
const std::string kJsonRoleA = " and JSON_VALUE(meta, '$.rolea')=roles.role";
const std::string kJsonRoleB = " and JSON_VALUE(meta, '$.roleb')=roles.role";
const std::string kJsonEither =
    " and (JSON_VALUE(meta, '$.rolea')=roles.role or JSON_VALUE(meta, '$.roleb')=roles.role)";
// These conditions have no markers, so appending them after the state and owner conditions leaves
// the binding order unchanged.
const StatementTable kRoleSideA = {
    {kPostgreSQL, " and meta->>'rolea'=roles.role"}, {kSQLServer, kJsonRoleA}, {kOracle, kJsonRoleA}, {kDM, kJsonRoleA}};
const StatementTable kRoleSideB = {
    {kPostgreSQL, " and meta->>'roleb'=roles.role"}, {kSQLServer, kJsonRoleB}, {kOracle, kJsonRoleB}, {kDM, kJsonRoleB}};
const StatementTable kEitherRoleSide = {{kPostgreSQL, " and (meta->>'rolea'=roles.role or meta->>'roleb'=roles.role)"},
                                        {kSQLServer, kJsonEither},
                                        {kOracle, kJsonEither},
                                        {kDM, kJsonEither}};
// The kind is bound from SourceKey by QueryRelatedElementLinkRecords, so that field names a kind
// here.
const std::string kSourceRow =
    "SELECT State, owner_type, creator, creation_datetime, lastmodifier, lastmodify_datetime, meta FROM meta_element "
    "WHERE owner_type=? AND meta_type=? AND internal_name=?";
const StatementTable kSourceRowExists = {
    {kPostgreSQL, kSourceRow}, {kSQLServer, kSourceRow}, {kOracle, kSourceRow}, {kDM, kSourceRow}};
const StatementTable kLinkOwnerCondition = {{kPostgreSQL, " and Owner_Type=?"},
                                            {kSQLServer, " and Owner_Type=?"},
                                            {kOracle, " and Owner_Type=?"},
                                            {kDM, " and Owner_Type=?"}};

std::string Replace(std::string text, const std::string& with)
{
    // Only the first "%s" is replaced. A text without one, such as the POSTGRESQL entry of
    // kMemberHoldsName, comes back unchanged.
    if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, with);
    return text;
}

std::string JsonString(const std::string& text)
{
    // The text is written as one JSON string, quotes included. This lets a path like '$."owner"'
    // address the member by quoted name and a pattern match whole list items.
    JsonWriter w(false);
    w.String(text);
    return w.Take();
}

// A like pattern that matches texts holding the literal text; "!" is the escape.
std::string ContainsPattern(const std::string& literal, bool bracketIsWild)
{
    std::string out = "%";
    for (char c : literal) {
        // Example: the JSON string "a_b" gives the pattern %"a!_b"%, and a "[" is escaped only
        // where the caller says LIKE treats it as a bracket class.
        if (c == '%' || c == '_' || c == '!' || (bracketIsWild && c == '[')) out += '!';
        out += c;
    }
    return out + "%";
}

// A member name goes into the statement text, so it may only be a name.
bool IsMemberName(const std::string& s)
{
    // Only letters, digits and "_" pass, so the member text cannot close the quoted path it is
    // placed in; an empty name is refused.
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

Result<RecordList> OdbcQuery::queryRelated(const RelateElementKey& key, const QueryElementFilter& filter,
                                           bool oncePerName)
{
    // The target kind is checked first, so an unknown TargetType fails before any statement text
    // is fetched.
    if (!NewElementRecord(key.TargetType, 0)) return fail("ele.Unmarshal error", UnknownKind(key.TargetType));
    StatementTexts t;
    std::string sql = t.Get(kRecordsOfKind);
    rdb::Args args{key.TargetType};
    // Without ByInternalName there is no relation condition at all, and every record of TargetType
    // passing the state and owner conditions is returned.
    if (filter.ByInternalName) {
        if (!IsMemberName(key.SourceKey))
            return fail("odbc.conner.QueryContext error",
                        Error::New("meta: \"" + key.SourceKey + "\" is not a member of an element document"));
        const std::string& db = CurrentDatabaseType;
        // An empty or "array" SOurceValueType treats the member as a list that holds the name; any
        // other value compares the member itself.
        if (key.SOurceValueType.empty() || key.SOurceValueType == "array") {
            sql += Replace(t.Get(kMemberHoldsName), JsonString(key.SourceKey));
            const std::string name = JsonString(key.SourceInternalName);
            if (db == kPostgreSQL) {
                // Example: member owner and name N bind {"owner":["N"]}, which the @> containment
                // matches when the owner list holds "N".
                args.emplace_back("{" + JsonString(key.SourceKey) + ":[" + name + "]}");
            } else if (db == kOracle) {
                args.emplace_back(key.SourceInternalName);
            } else {
                // On SQLSERVER and DM the JSON text of the list is matched with a LIKE pattern
                // built from the quoted name. SQLSERVER also escapes "[", because its LIKE reads
                // brackets as a class.
                args.emplace_back(ContainsPattern(name, db == kSQLServer));
            }
        } else {
            sql += Replace(t.Get(kMemberEqualsName), key.SourceKey);
            args.emplace_back(key.SourceInternalName);
        }
    }
    sql += StateAndOwnerConditions(t, filter.ByState, key.State, filter.ByOwnerType, key.OwnerType, args);
    if (t.err) return fail("odbc.conner.QueryContext error", t.err);

    auto rows = m_conner.QueryContext(sql, args);
    if (rows.err) return fail("odbc.conner.QueryContext error", rows.err);
    RecordList records;
    for (const auto& row : rows.value.MutableRows()) {
        RowRecord r = RecordOfRow(key.TargetType, row, 0, 1, 2);
        if (r.err) return fail(r.message, r.err);
        records.push_back(std::move(r.record));
    }
    if (records.empty()) return ErrResEmpty();
    // Example: one name found with owner types 0 and 2 keeps only the record of 2 when oncePerName
    // is set, and keeps both otherwise.
    return oncePerName ? KeepGreatestOwnerType(records) : records;
}

Result<RecordList> OdbcQuery::QueryRelatedElementRecords(const RelateElementKey& key, const QueryElementFilter& filter)
{
    return queryRelated(key, filter, true);
}

Result<RecordList> OdbcQuery::QueryAllRelatedElementRecords(const RelateElementKey& key,
                                                            const QueryElementFilter& filter)
{
    return queryRelated(key, filter, false);
}

Result<ElementList> OdbcQuery::QueryRelatedElement(const RelateElementKey& key, const QueryElementFilter& filter)
{
    auto records = QueryRelatedElementRecords(key, filter);
    // queryRelated has already logged the failure, so the error is passed on without logging it
    // again.
    if (records.err) return records.err;
    ElementList out;
    for (const auto& rec : records.value) out.push_back(rec->ToElementer());
    return out;
}

Result<std::vector<std::shared_ptr<Link>>> OdbcQuery::QueryAvailableLinkElementOfClass(
    const QueryRelatedElementFilter& filter, const DirectionType& direction, const Class& cls)
{
    // The concepts come first and the class's own name last; each becomes one row of the roles
    // table.
    std::vector<std::string> roles(cls.Concepts.begin(), cls.Concepts.end());
    roles.push_back(cls.InternalName);

    const std::string& db = CurrentDatabaseType;
    StatementTexts t;
    std::string sql = t.Get(kRolesOpening);
    rdb::Args args;
    for (size_t i = 0; i < roles.size(); ++i) {
        if (db == kPostgreSQL) {
            // Example: two concepts give "(?),(?),(?)" on POSTGRESQL. Elsewhere they give three
            // SELECTs joined by UNION ALL, where ORACLE and DM select FROM DUAL.
            sql += i == 0 ? "(?)" : ",(?)";
        } else {
            if (i > 0) sql += " UNION ALL ";
            sql += db == kSQLServer ? "SELECT ? AS role" : "SELECT ? AS role FROM DUAL";
        }
        args.emplace_back(roles[i]);
    }
    sql += t.Get(kLinksOfTheRoles);
    // The role values are bound before the state and owner values, matching the order of their
    // markers in the text.
    sql += StateAndOwnerConditions(t, filter.ByState, filter.State, filter.ByOwnerType, filter.OwnerType, args);
    if (direction == "a") {
        sql += t.Get(kRoleSideA);
    } else if (direction == "b") {
        sql += t.Get(kRoleSideB);
    } else if (direction == "either") {
        sql += t.Get(kEitherRoleSide);
    }
    if (t.err) return fail("odbc.conner.QueryContext error", t.err);

    auto rows = m_conner.QueryContext(sql, args);
    if (rows.err) return fail("odbc.conner.QueryContext error", rows.err);
    RecordList records;
    for (const auto& row : rows.value.MutableRows()) {
        // The column layout here is State 0, owner_type 1, creator through lastmodify_datetime 2
        // to 5, and meta 6, following kLinksOfRoles.
        RowRecord r = RecordOfRow(kLink, row, 0, 1, 6);
        if (r.err) return fail(r.message, r.err);
        if (Error e = ReadAuditColumns(row, 2, 3, 4, 5, r.record->PersistenceColumns())) return fail("Scan error", e);
        records.push_back(std::move(r.record));
    }
    if (records.empty()) return ErrResEmpty();
    std::vector<std::shared_ptr<Link>> out;
    // Records made for kLink are cast to LinkRecord, and each one kept hands out its Meta link,
    // shared with the record.
    for (const auto& rec : KeepGreatestOwnerType(records)) out.push_back(std::static_pointer_cast<LinkRecord>(rec)->Meta);
    return out;
}

Result<std::vector<ElementKeys>> OdbcQuery::QueryRelatedElementLinkRecords(const RelateElementKey& key,
                                                                           const QueryElementFilter& filter)
{
    StatementTexts t;
    std::string sql = t.Get(kSourceRowExists);
    // The source row is looked up by owner type, by kind taken from SourceKey, and by name; a
    // state condition is added only under ByState.
    rdb::Args args{key.OwnerType, key.SourceKey, key.SourceInternalName};
    if (filter.ByState) {
        sql += t.Get(kStateCondition);
        args.emplace_back(key.State);
    }
    std::string members = t.Get(kMembersOfDomain);
    if (filter.ByOwnerType) members += t.Get(kLinkOwnerCondition);
    if (t.err) return fail("odbc.conner.QueryContext error", t.err);

    auto found = m_conner.QueryContext(sql, args);
    if (found.err) return fail("odbc.conner.QueryContext error", found.err);
    // A missing source row is logged at error level and answered with an empty list rather than an
    // error.
    if (found.value.Empty()) {
        m_logger->Error("There aren't domains that meet these conditions");
        return std::vector<ElementKeys>{};
    }

    // args is reused for the membership query: the domain name and kDomain, plus the owner type
    // when ByOwnerType adds its condition.
    args = {key.SourceInternalName, kDomain};
    if (filter.ByOwnerType) args.emplace_back(key.OwnerType);
    auto rows = m_conner.QueryContext(members, args);
    if (rows.err) return fail("odbc.conner.QueryContext error", rows.err);
    ElementKeys classes{kStateRelease, key.OwnerType, kClass, {}};
    ElementKeys links{kStateRelease, key.OwnerType, kLink, {}};
    for (const auto& row : rows.value.MutableRows()) {
        auto kind = TextCell(row.at(0), "roleb_element_type");
        auto name = TextCell(row.at(1), "roleb_internal_name");
        for (const Error* e : {&kind.err, &name.err})
            if (*e) return fail("links.Scan error", *e);
        if (kind.value == kClass) {
            classes.InternalNames.push_back(name.value);
        } else if (kind.value == kLink) {
            links.InternalNames.push_back(name.value);
        }
    }
    // Members of any other kind are skipped. The classes key always comes first and the links key
    // second, even when either one is empty.
    return std::vector<ElementKeys>{std::move(classes), std::move(links)};
}

}  // namespace meta
