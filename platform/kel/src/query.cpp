/*
 * Builds and runs parameterised SQL for two kinds of object query: simple queries that select one
 * class's rows by a strategy's clauses, and related queries that follow link rows from given
 * objects to the objects at their other ends. Clauses keep their settings as JSON members.
 * ClauseSql turns a strategy's clauses into one condition and appends a value for each of its ?
 * marks. Select, Where and OrderBy wrap that condition with scope conditions and an ordering that
 * ends in the id. Each public method opens a connection, maps the class to a table, runs one
 * statement or several chunked ones and fills CEntity or CLink objects from the rows. Every
 * builder appends scope conditions and their values before anything else, so values stay in the
 * same order as their ? marks.
 */
#include "kel/query.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/meta.h"
#include "kel/string.h"
#include "object_sql.h"

#include <algorithm>
#include <map>
#include <set>

using kelobj::Column;
using kelobj::Fail;
using kelobj::TableMap;

namespace {

// JSON member names under which CJsonClause stores each setting; its getters and setters read and
// write these keys.
const char* const kProperty = "property";
const char* const kOperator = "operator";
const char* const kCondition = "condition";
const char* const kConditionType = "condition_type";
const char* const kTarget = "target";
const char* const kLogicalOperator = "logical_operator";

// Values in one IN list: below the smallest limit of the databases (Oracle 1000).
constexpr size_t kInListSize = 900;

// Trims and lowercases the text, giving the key under which class names are grouped and matched,
// so " Part " and "part" fall into one group.
std::string Normalized(std::string text)
{
    CStringHelper::Trim(text);
    CStringHelper::ToLower(text);
    return text;
}

// Looks up the column mapped to a member; an unknown member is reported through Fail with
// MetaPropertyNotExist, naming both the class and the member.
const Column& ColumnOf(const TableMap& map, const std::string& member, const char* function)
{
    const Column* column = map.Find(member);
    if (column == nullptr)
        Fail(function, "class [" + map.cls->GetInternalName() + "] has no property [" + member + "]",
             KELCode::MetaPropertyNotExist);
    return *column;
}

// The strategy's clauses as one parenthesised condition ("" when it has none).
std::string ClauseSql(const TableMap& map, const CQueryStrategy& strategy, DBType type,
                      std::vector<DBParameter>& parameters, const char* function)
{
    // Operators are checked after Normalized, so "LIKE" and " like " pass. An empty operator means
    // "=" for a bound condition and nothing at all for a literal one.
    static const std::set<std::string> kOperators = {"", "=", "<>", "!=", "<", ">", "<=", ">=", "like", "not like"};
    std::string sql;
    for (const auto& clause : strategy.GetClauses()) {
        const Column& column = ColumnOf(map, clause->GetProperty(), function);
        const std::string op = Normalized(clause->GetOperator());
        if (!kOperators.count(op)) Fail(function, "query operator [" + clause->GetOperator() + "] is not supported", KELCode::GeneralFailure);
        std::string condition;
        // Condition type 2 puts the condition text into the SQL as written, with no parameter; an
        // empty operator and "is null" give "<field> is null". Any other type binds the text as
        // one value, converted by TextToParameter for the column.
        if (clause->GetConditionType() == 2) {
            condition = column.field + (op.empty() ? "" : " " + op) + " " + clause->GetCondition();
        } else {
            condition = column.field + " " + (op.empty() ? "=" : op) + " ?";
            // The parameter is named "@" plus the member, so several clauses on one member repeat
            // a name, as the IN lists further down also do.
            parameters.push_back({"@" + column.member,
                                  kelobj::TextToParameter(clause->GetCondition(), column, type, map.cls->GetInternalName())});
        }
        // The first clause's logical operator is never read; each later clause's operator joins it
        // to everything built before it.
        if (sql.empty()) {
            sql = condition;
            continue;
        }
        // Worked example: a = 1, then b > 2 with AND, then c like x with OR gives "((a = ?) AND b
        // > ?) OR c like ?", which the return wraps once more. An empty logical operator means
        // AND.
        const std::string logical = Normalized(clause->GetLogicalOperator());
        if (!logical.empty() && logical != "and" && logical != "or")
            Fail(function, "logical operator [" + clause->GetLogicalOperator() + "] is not supported", KELCode::GeneralFailure);
        // Left to right, whatever SQL would bind first.
        sql = "(" + sql + ") " + (logical == "or" ? "OR " : "AND ") + condition;
    }
    // The outer parentheses keep a trailing OR from mixing with the scope conditions that Where
    // joins with AND.
    return sql.empty() ? sql : "(" + sql + ")";
}

// Joins the conditions with AND after a single WHERE; an empty list gives "", so callers can
// append the result unconditionally.
std::string Where(const std::vector<std::string>& conditions)
{
    std::string sql;
    for (const auto& c : conditions) sql += (sql.empty() ? " WHERE " : " AND ") + c;
    return sql;
}

// Emits the strategy's order first, then the id column unless the strategy already sorts by it, so
// rows with equal keys still come back in a fixed order. One descending property gives " ORDER BY
// <field> DESC, <id field>"; a null strategy gives " ORDER BY <id field>".
std::string OrderBy(const TableMap& map, const CQueryStrategy* strategy, const char* function)
{
    std::string sql;
    bool idSeen = false;
    if (strategy)
        for (const auto& [property, ascending] : strategy->GetOrderBy()) {
            const Column& column = ColumnOf(map, property, function);
            // Compares Column addresses, not names: the id counts as seen only when Find returns
            // the very object that Id returns.
            idSeen = idSeen || &column == &map.Id();
            sql += (sql.empty() ? " ORDER BY " : ", ") + column.field + (ascending ? "" : " DESC");
        }
    if (!idSeen) sql += (sql.empty() ? " ORDER BY " : ", ") + map.Id().field;
    return sql;
}

// "SELECT ... FROM ... WHERE <scope> AND <clauses>" of one strategy on one class.
std::string Select(const CHandlerContext& context, const TableMap& map, const CQueryStrategy& strategy, DBType type,
                   std::vector<DBParameter>& parameters, const char* function, bool count = false)
{
    // Scope conditions go in first, so their values come before the clauses' values in both the
    // WHERE text and the vector.
    std::vector<std::string> where;
    kelobj::ScopeConditions(context, map, where, parameters, true);
    std::string clauses = ClauseSql(map, strategy, type, parameters, function);
    if (!clauses.empty()) where.push_back(clauses);
    // With count set, the statement selects COUNT(*) from the table instead of the mapped columns;
    // callers append ORDER BY or paging themselves.
    return (count ? "SELECT COUNT(*) FROM " + map.table : kelobj::SelectColumns(map)) + Where(where);
}

// Creates one new CEntity per row, filled by FillEntity in row order; an empty recordset gives an
// empty vector.
std::vector<std::shared_ptr<CEntity>> Entities(const TableMap& map, const CDBRecordset& rs)
{
    std::vector<std::shared_ptr<CEntity>> out;
    out.reserve(static_cast<size_t>(rs.GetRecordCount()));
    for (int64_t r = 0; r < rs.GetRecordCount(); ++r) {
        auto entity = std::make_shared<CEntity>();
        kelobj::FillEntity(map, rs, static_cast<size_t>(r), *entity);
        out.push_back(std::move(entity));
    }
    return out;
}

// Builds comma-separated placeholders for an IN list: 3 gives "?, ?, ?", and 0 gives "".
std::string Marks(size_t n)
{
    std::string marks;
    for (size_t i = 0; i < n; ++i) marks += i ? ", ?" : "?";
    return marks;
}

}  // namespace

// ---------------------------------------------------------------- clauses and strategies

void CJsonClause::SetProperty(const std::string& property) { SetStringValue(kProperty, property); }
// Each accessor reads or writes one JSON member named by the constants above; setting a value
// again overwrites the old one.
std::string CJsonClause::GetProperty() const { return GetStringValue(kProperty); }
void CJsonClause::SetOperator(const std::string& op) { SetStringValue(kOperator, op); }
std::string CJsonClause::GetOperator() const { return GetStringValue(kOperator); }
void CJsonClause::SetCondition(const std::string& condition) { SetStringValue(kCondition, condition); }
std::string CJsonClause::GetCondition() const { return GetStringValue(kCondition); }
// A bool is stored as the text "true" or "false", which a bound clause later converts through
// TextToParameter like any other condition.
void CJsonClause::SetBoolCondition(bool condition) { SetStringValue(kCondition, condition ? "true" : "false"); }
void CJsonClause::SetConditionType(int32_t type) { SetInt32Value(kConditionType, type); }
// Uses only the second element of the returned pair; the first is never checked.
int32_t CJsonClause::GetConditionType() const { return GetPropertyInt32Value(kConditionType).second; }
void CJsonClause::SetTarget(int32_t target) { SetInt32Value(kTarget, target); }
int32_t CJsonClause::GetTarget() const { return GetPropertyInt32Value(kTarget).second; }
void CJsonClause::SetLogicalOperator(const std::string& op) { SetStringValue(kLogicalOperator, op); }
std::string CJsonClause::GetLogicalOperator() const { return GetStringValue(kLogicalOperator); }

CQueryStrategy::~CQueryStrategy() = default;

std::shared_ptr<CJsonClause> CQueryStrategy::AllocateClauseSharedPtr()
{
    // Appends a new clause and returns it for the caller to fill in place; allocation order is the
    // order in which ClauseSql joins the clauses.
    m_clauses.push_back(std::make_shared<CJsonClause>());
    return m_clauses.back();
}

// Entries keep their insertion order and any duplicates, and OrderBy emits them in that order.
void CQueryStrategy::AddOrderBy(const std::string& property, bool ascending) { m_orderBy.emplace_back(property, ascending); }

CSimpleQueryJsonResult::CSimpleQueryJsonResult(const std::string& member) : m_member(member) {}

std::shared_ptr<CJsonObject> CSimpleQueryJsonResult::Detach()
{
    // Moving the pointer out leaves m_page null, so a second call returns null.
    return std::move(m_page);
}

void CRelatedQueryResult::Clear()
{
    m_objects.clear();
    m_links.clear();
}

// ---------------------------------------------------------------- simple query

CSimpleQuery::CSimpleQuery(CHandlerContext& context) : m_context(context) {}

void CSimpleQuery::Query(const CSimpleQueryStrategy& strategy, std::vector<std::shared_ptr<CEntity>>& objects)
{
    const char* function = "CSimpleQuery::Query";
    auto connection = kelobj::Connection(m_context, function);
    TableMap map = kelobj::MapClass(m_context, strategy.GetQueryClass(), function);
    std::vector<DBParameter> parameters;
    // Scope and clause values are collected first, then the id-terminated ordering is appended;
    // the rows replace whatever objects held before.
    std::string sql = Select(m_context, map, strategy, connection->GetDatabaseType(), parameters, function) +
                      OrderBy(map, &strategy, function);
    objects = Entities(map, *connection->Execute(sql, parameters, true));
}

int64_t CSimpleQuery::QueryCount(const CSimpleQueryStrategy& strategy)
{
    const char* function = "CSimpleQuery::QueryCount";
    auto connection = kelobj::Connection(m_context, function);
    TableMap map = kelobj::MapClass(m_context, strategy.GetQueryClass(), function);
    std::vector<DBParameter> parameters;
    std::string sql = Select(m_context, map, strategy, connection->GetDatabaseType(), parameters, function, true);
    CRecordsetWrapper rs(connection->Execute(sql, parameters, true));
    // COUNT(*) yields a single row, and its first field is the result; no ORDER BY is added
    // because order cannot change a count.
    return rs.GetInt64FieldByIndex(0);
}

void CSimpleQuery::QueryByPage(const CSimpleQueryStrategy& strategy, const std::string& className, int32_t page,
                               int32_t pageSize, CSimpleQueryJsonResult& result)
{
    const char* function = "CSimpleQuery::QueryByPage";
    // The old page is dropped first, so a query that finds nothing or fails leaves m_page null
    // rather than stale.
    result.m_page.reset();
    if (page < 1 || pageSize < 1)
        Fail(function, "page " + std::to_string(page) + " of size " + std::to_string(pageSize) + " does not exist",
             KELCode::GeneralFailure);
    auto connection = kelobj::Connection(m_context, function);
    // A non-empty className overrides the strategy's class, and the strategy's clauses are then
    // resolved against that class's columns.
    TableMap map = kelobj::MapClass(m_context, className.empty() ? strategy.GetQueryClass() : className, function);
    std::vector<DBParameter> parameters;
    // The page's values are bound after those of the conditions: one statement at a time.
    std::string sql = Select(m_context, map, strategy, connection->GetDatabaseType(), parameters, function);
    sql += OrderBy(map, &strategy, function);
    // The offset is computed in 64 bits: page 30000 of size 100000 gives 2,999,900,000, which is
    // past the int32 range. PageClause appends its own values after the condition values.
    sql += kelobj::PageClause(connection->GetDatabaseType(), static_cast<int64_t>(page - 1) * pageSize, pageSize,
                              parameters);
    std::shared_ptr<CDBRecordset> rs = connection->Execute(sql, parameters, true);
    // With no rows, m_page stays null, so Detach then returns null rather than an empty object.
    if (rs->GetRecordCount() == 0) return;
    auto pageObject = std::make_shared<CJsonObject>();
    for (int64_t r = 0; r < rs->GetRecordCount(); ++r) {
        // Each row becomes a new element of the list under m_member and is filled the same way an
        // entity would be.
        auto element = AllocateObjectListValueUniquePtr(*pageObject, result.m_member);
        kelobj::FillEntity(map, *rs, static_cast<size_t>(r), *element);
    }
    result.m_page = pageObject;
}

void CSimpleQuery::BatchQuery(const std::vector<std::shared_ptr<CSimpleQueryStrategy>>& strategies,
                              std::vector<std::shared_ptr<CEntity>>& objects)
{
    const char* function = "CSimpleQuery::BatchQuery";
    // The output is cleared up front; results then arrive grouped by class, in the order classes
    // first appear, and within a class by statement.
    objects.clear();
    auto connection = kelobj::Connection(m_context, function);
    const DBType type = connection->GetDatabaseType();
    // Strategies by class, classes in the order they first appear.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const CSimpleQueryStrategy*>> byClass;
    for (const auto& s : strategies) {
        // Null strategies are skipped. Class names that differ only in case or surrounding spaces
        // share one group, which is mapped with the first strategy's spelling.
        if (!s) continue;
        std::string key = Normalized(s->GetQueryClass());
        if (!byClass.count(key)) order.push_back(key);
        byClass[key].push_back(s.get());
    }
    for (const std::string& key : order) {
        const auto& group = byClass[key];
        TableMap map = kelobj::MapClass(m_context, group.front()->GetQueryClass(), function);
        size_t next = 0;
        while (next < group.size()) {
            std::vector<std::string> where;
            std::vector<DBParameter> parameters;
            kelobj::ScopeConditions(m_context, map, where, parameters, true);
            std::string any;
            // As many strategies as one statement's values allow, at least one.
            while (next < group.size()) {
                std::vector<DBParameter> own;
                std::string clauses = ClauseSql(map, *group[next], type, own, function);
                // The break happens only once a strategy is already in the statement, so a single
                // strategy whose values alone exceed MaxParameters is still sent. The clauses of
                // the strategy that caused the break are built again for the next statement.
                if (!any.empty() && parameters.size() + own.size() > kelobj::MaxParameters(type)) break;
                // A strategy with no clauses contributes "1 = 1", which matches every row in scope
                // and makes the whole OR true. A row matched by several strategies in the same
                // statement comes back once.
                any += (any.empty() ? "" : " OR ") + (clauses.empty() ? std::string("1 = 1") : clauses);
                parameters.insert(parameters.end(), own.begin(), own.end());
                ++next;
            }
            where.push_back("(" + any + ")");
            // The OR group becomes one condition ANDed with the scope conditions, and rows are
            // ordered by id alone.
            std::string sql = kelobj::SelectColumns(map) + Where(where) + OrderBy(map, nullptr, function);
            auto found = Entities(map, *connection->Execute(sql, parameters, true));
            objects.insert(objects.end(), found.begin(), found.end());
        }
    }
}

bool CSimpleQuery::Restore(CEntity& entity)
{
    const char* function = "CSimpleQuery::Restore";
    auto connection = kelobj::Connection(m_context, function);
    TableMap map = kelobj::MapClass(m_context, entity.GetInternalName(), function);
    std::vector<std::string> where;
    std::vector<DBParameter> parameters;
    kelobj::ScopeConditions(m_context, map, where, parameters, false);
    where.push_back(map.Id().field + " = ?");
    // The id is bound after the scope values, matching its place as the last WHERE condition.
    parameters.push_back({"@OBJECT_ID", DBVariantValue(entity.GetObjectId())});
    std::shared_ptr<CDBRecordset> rs = connection->Execute(kelobj::SelectColumns(map) + Where(where), parameters, true);
    // Returns false without touching entity when no row matches; otherwise only row 0 is copied.
    if (rs->GetRecordCount() == 0) return false;
    // Column i of the result is written to map.columns[i], so the select list and map.columns must
    // share one order.
    for (size_t i = 0; i < map.columns.size(); ++i) kelobj::SetFromColumn(entity, map.columns[i], rs->GetValue(0, i));
    return true;
}

// ---------------------------------------------------------------- related query

namespace {

// Reads the links from the given objects and the objects at their other ends.
void RelatedObjects(CHandlerContext& context, const std::vector<const CEntity*>& from, const CRelatedQueryStrategy& strategy,
                    std::vector<std::shared_ptr<CEntity>>& objects, std::vector<std::shared_ptr<CLink>>& links,
                    const char* function)
{
    objects.clear();
    links.clear();
    auto connection = kelobj::Connection(context, function);
    const DBType type = connection->GetDatabaseType();
    std::shared_ptr<CMetaLink> link = kelobj::Dictionary(context, function)->QueryLink(strategy.GetLink());
    bool fromA;
    // The role is checked against role A first, so a name equal to both roles reads from A. An
    // empty role name never matches, and any other name goes to Fail.
    if (CStringHelper::StringCompare(strategy.GetRole(), link->GetRoleA(), false) == 0 && !link->GetRoleA().empty()) {
        fromA = true;
    } else if (CStringHelper::StringCompare(strategy.GetRole(), link->GetRoleB(), false) == 0 && !link->GetRoleB().empty()) {
        fromA = false;
    } else {
        Fail(function, "role [" + strategy.GetRole() + "] is not a role of link [" + strategy.GetLink() + "]",
             KELCode::GeneralFailure);
    }
    TableMap linkMap = kelobj::MapClass(context, link->GetInternalName(), function);
    // Links are selected by the role columns at the starting end; toName and toId name the
    // opposite end's columns, which steps 2 and 3 read from each link.
    const Column& fromName = ColumnOf(linkMap, fromA ? "rolea_internal_name" : "roleb_internal_name", function);
    const Column& fromId = ColumnOf(linkMap, fromA ? "rolea_object_id" : "roleb_object_id", function);
    const char* toName = fromA ? "roleb_internal_name" : "rolea_internal_name";
    const char* toId = fromA ? "roleb_object_id" : "rolea_object_id";

    // 1. The links, per class of the given objects.
    std::vector<std::string> classOrder;
    std::map<std::string, std::pair<std::string, std::vector<int64_t>>> idsByClass;
    for (const CEntity* e : from) {
        // Every input object needs an object id, because the ids are the values the IN lists bind.
        if (!e->IsExist("object_id")) Fail(function, "an object of the related query has no object id", KELCode::GeneralFailure);
        std::string key = Normalized(e->GetInternalName());
        if (!idsByClass.count(key)) {
            classOrder.push_back(key);
            idsByClass[key].first = e->GetInternalName();
        }
        idsByClass[key].second.push_back(e->GetObjectId());
    }
    for (const std::string& key : classOrder) {
        const auto& [name, ids] = idsByClass[key];
        // Ids are sent kInListSize at a time: 2000 ids make statements of 900, 900 and 200, and
        // each statement binds the class name before its ids.
        for (size_t start = 0; start < ids.size(); start += kInListSize) {
            const size_t n = std::min(kInListSize, ids.size() - start);
            std::vector<std::string> where;
            std::vector<DBParameter> parameters;
            kelobj::ScopeConditions(context, linkMap, where, parameters, false);
            where.push_back(fromName.field + " = ?");
            parameters.push_back({"@ROLE_INTERNAL_NAME", DBVariantValue(name)});
            where.push_back(fromId.field + " IN (" + Marks(n) + ")");
            for (size_t i = 0; i < n; ++i) parameters.push_back({"@ROLE_OBJECT_ID", DBVariantValue(ids[start + i])});
            std::shared_ptr<CDBRecordset> rs =
                connection->Execute(kelobj::SelectColumns(linkMap) + Where(where) + OrderBy(linkMap, nullptr, function), parameters, true);
            // Links accumulate across classes and chunks; within one statement they come back in
            // link-id order.
            for (int64_t r = 0; r < rs->GetRecordCount(); ++r) {
                auto l = std::make_shared<CLink>();
                kelobj::FillEntity(linkMap, *rs, static_cast<size_t>(r), *l);
                links.push_back(std::move(l));
            }
        }
    }

    // 2. The objects at the other ends that satisfy the clauses, per class.
    std::vector<std::string> targetOrder;
    std::map<std::string, std::pair<std::string, std::vector<int64_t>>> targets;
    for (const auto& l : links) {
        // The target's class and id come from the link's opposite-end columns.
        std::string name = l->GetStringValue(toName);
        std::string key = Normalized(name);
        if (!targets.count(key)) {
            targetOrder.push_back(key);
            targets[key].first = name;
        }
        targets[key].second.push_back(l->GetPropertyInt64Value(toId).second);
    }
    std::map<std::pair<std::string, int64_t>, std::shared_ptr<CEntity>> found;
    for (const std::string& key : targetOrder) {
        auto& [name, ids] = targets[key];
        // Sorting and removing duplicates means an object reached by several links is read only
        // once; ids 7, 3, 7 become 3, 7.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        TableMap map = kelobj::MapClass(context, name, function);
        for (size_t start = 0; start < ids.size(); start += kInListSize) {
            const size_t n = std::min(kInListSize, ids.size() - start);
            std::vector<std::string> where;
            std::vector<DBParameter> parameters;
            kelobj::ScopeConditions(context, map, where, parameters, true);
            // The clauses are built again for each chunk because every statement needs its own
            // copy of their values, placed before the ids to match the WHERE order.
            std::string clauses = ClauseSql(map, strategy, type, parameters, function);
            if (!clauses.empty()) where.push_back(clauses);
            where.push_back(map.Id().field + " IN (" + Marks(n) + ")");
            for (size_t i = 0; i < n; ++i) parameters.push_back({"@OBJECT_ID", DBVariantValue(ids[start + i])});
            std::shared_ptr<CDBRecordset> rs = connection->Execute(kelobj::SelectColumns(map) + Where(where), parameters, true);
            for (int64_t r = 0; r < rs->GetRecordCount(); ++r) {
                auto e = std::make_shared<CEntity>();
                kelobj::FillEntity(map, *rs, static_cast<size_t>(r), *e);
                // Rows are keyed by normalized class and id, which is the same key step 3 looks
                // up, so no ORDER BY is needed here.
                found[{key, e->GetObjectId()}] = e;
            }
        }
    }

    // 3. The pairs, in link order; a link whose object is not found drops out.
    std::vector<std::shared_ptr<CLink>> kept;
    for (auto& l : links) {
        // Keeps objects and links index-aligned: objects[i] is the far end of links[i], and an
        // object reached by several links appears once per link as the same pointer. A link is
        // dropped when its target fails the clauses or scope, or does not exist.
        auto it = found.find({Normalized(l->GetStringValue(toName)), l->GetPropertyInt64Value(toId).second});
        if (it == found.end()) continue;
        objects.push_back(it->second);
        kept.push_back(std::move(l));
    }
    links = std::move(kept);
}

}  // namespace

CRelatedQuery::CRelatedQuery(CHandlerContext& context) : m_context(context) {}

void CRelatedQuery::Query(const CEntity& from, const CRelatedQueryStrategy& strategy,
                          std::vector<std::shared_ptr<CEntity>>& objects, std::vector<std::shared_ptr<CLink>>& links)
{
    // A single object is queried as a batch of one.
    RelatedObjects(m_context, {&from}, strategy, objects, links, "CRelatedQuery::Query");
}

void CRelatedQuery::BatchQuery(const std::vector<std::shared_ptr<CEntity>>& from, const CRelatedQueryStrategy& strategy,
                               bool, CRelatedQueryResult& result)
{
    std::vector<const CEntity*> objects;
    // Null entries are skipped; the unnamed bool argument is not used.
    for (const auto& e : from)
        if (e) objects.push_back(e.get());
    RelatedObjects(m_context, objects, strategy, result.m_objects, result.m_links, "CRelatedQuery::BatchQuery");
}
