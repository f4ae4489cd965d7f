#pragma once
// Queries of stored business objects through the new model's metadata
// dictionary (class -> table, property -> column), on the handler context's
// connection (so inside its open transaction, seeing its own uncommitted rows).
// With a snapshot set on the context they read that snapshot's rows of the
// history tables; the context's recycle-bin mode decides which objects count.
//
// Typical use:
//   CSimpleQueryStrategy strategy;
//   strategy.SetQueryClass("part");
//   auto clause = strategy.AllocateClauseSharedPtr();
//   clause->SetProperty("name");
//   clause->SetOperator("=");
//   clause->SetCondition("bolt");            // bound as the property's type
//   clause->SetLogicalOperator("AND");
//   std::vector<std::shared_ptr<CEntity>> parts;
//   CSimpleQuery(context).Query(strategy, parts);
//
// Clauses: the property names a column of the class; the operator is one of
// "=", "<>", "!=", "<", ">", "<=", ">=", "like", "not like" ("" reads as "=");
// the condition is a value bound as the property's type (a boolean as the
// database stores it). Condition type 2 makes the condition SQL text written
// after the column and operator ("in (select object_id from U_part)", "is
// null"): it is the calling code's own text, never outside input. Clauses are
// joined left to right, each by its own logical operator ("AND" or "OR", any
// letter case; the first clause's is not used). Results come in the order of
// the order-by properties, then of the object id.
//
// Failures throw CKELException: an unknown class (0xA4C00050) or property
// (0xA4C00055), an operator or logical operator not listed above, a condition
// that is not of the property's type, a refused statement.
#include "kel/json.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CHandlerContext;
class CEntity;
class CLink;

// One condition of a query.
class CJsonClause : public CJsonObject {
public:
    void SetProperty(const std::string& property);
    std::string GetProperty() const;
    void SetOperator(const std::string& op);
    std::string GetOperator() const;
    void SetCondition(const std::string& condition);
    std::string GetCondition() const;
    // The condition as a boolean (written as the database stores booleans).
    void SetBoolCondition(bool condition);
    // 2: the condition is SQL text; anything else: a value (the default, 0).
    void SetConditionType(int32_t type);
    int32_t GetConditionType() const;
    // What the clause applies to; every query here applies it to the objects
    // sought (the value is kept, not interpreted).
    void SetTarget(int32_t target);
    int32_t GetTarget() const;
    void SetLogicalOperator(const std::string& op);
    std::string GetLogicalOperator() const;
};

// The clauses and ordering a query shares.
class CQueryStrategy {
public:
    virtual ~CQueryStrategy();
    // A new clause, added to the strategy.
    std::shared_ptr<CJsonClause> AllocateClauseSharedPtr();
    const std::vector<std::shared_ptr<CJsonClause>>& GetClauses() const { return m_clauses; }
    void ClearClauses() { m_clauses.clear(); }
    // Orders the results by the property (before the object id).
    void AddOrderBy(const std::string& property, bool ascending = true);
    const std::vector<std::pair<std::string, bool>>& GetOrderBy() const { return m_orderBy; }

private:
    std::vector<std::shared_ptr<CJsonClause>> m_clauses;
    std::vector<std::pair<std::string, bool>> m_orderBy;
};

// The objects of one class.
class CSimpleQueryStrategy : public CQueryStrategy {
public:
    void SetQueryClass(const std::string& className) { m_class = className; }
    const std::string& GetQueryClass() const { return m_class; }

private:
    std::string m_class;
};

// The objects reached through a link from given objects. The role names the end
// the given objects stand at (the link's role A or role B name, no case); the
// objects sought are those at the other end, and the clauses apply to them.
class CRelatedQueryStrategy : public CQueryStrategy {
public:
    void SetLink(const std::string& link) { m_link = link; }
    const std::string& GetLink() const { return m_link; }
    void SetRole(const std::string& role) { m_role = role; }
    const std::string& GetRole() const { return m_role; }

private:
    std::string m_link, m_role;
};

// One page of a paged query: an object whose member (the name given) is the
// array of the page's objects.
class CSimpleQueryJsonResult {
public:
    explicit CSimpleQueryJsonResult(const std::string& member = "results");
    // The page, handed over (the result is empty afterwards); null when the
    // page produced nothing.
    std::shared_ptr<CJsonObject> Detach();
    const std::string& GetMember() const { return m_member; }

private:
    friend class CSimpleQuery;
    std::string m_member;
    std::shared_ptr<CJsonObject> m_page;
};

class CSimpleQuery {
public:
    explicit CSimpleQuery(CHandlerContext& context);

    // The objects of the strategy's class that satisfy its clauses; the list's
    // content is replaced.
    void Query(const CSimpleQueryStrategy& strategy, std::vector<std::shared_ptr<CEntity>>& objects);
    int64_t QueryCount(const CSimpleQueryStrategy& strategy);
    // Page `page` (from 1) of `pageSize` objects of the class (the strategy's
    // class when className is empty) into the result.
    void QueryByPage(const CSimpleQueryStrategy& strategy, const std::string& className, int32_t page, int32_t pageSize,
                     CSimpleQueryJsonResult& result);
    // The objects of several strategies in one pass per class: each matching
    // object once, classes in the order they first appear; the list's content
    // is replaced.
    void BatchQuery(const std::vector<std::shared_ptr<CSimpleQueryStrategy>>& strategies,
                    std::vector<std::shared_ptr<CEntity>>& objects);
    // Reads the stored object with the entity's identity (its class
    // "internal_name" and "object_id") into the entity: every property whose
    // column holds a value is set under the property's name (a NULL column
    // leaves the member as it was). True when the object was found.
    bool Restore(CEntity& entity);

private:
    CHandlerContext& m_context;
};

// The objects and links a related query found: the n-th link reaches the n-th object.
class CRelatedQueryResult {
public:
    const std::vector<std::shared_ptr<CEntity>>& GetObjects() const { return m_objects; }
    const std::vector<std::shared_ptr<CLink>>& GetLinks() const { return m_links; }
    void Clear();

private:
    friend class CRelatedQuery;
    std::vector<std::shared_ptr<CEntity>> m_objects;
    std::vector<std::shared_ptr<CLink>> m_links;
};

class CRelatedQuery {
public:
    explicit CRelatedQuery(CHandlerContext& context);

    // The objects reached from `from` through the strategy's link and role, and
    // the links that reach them (lists replaced; the n-th link reaches the n-th
    // object), in the order of the links' object ids.
    void Query(const CEntity& from, const CRelatedQueryStrategy& strategy, std::vector<std::shared_ptr<CEntity>>& objects,
               std::vector<std::shared_ptr<CLink>>& links);
    // The same for many objects at once, into the result (replaced). The flag
    // is kept for callers that pass it; it changes nothing here.
    void BatchQuery(const std::vector<std::shared_ptr<CEntity>>& from, const CRelatedQueryStrategy& strategy, bool flag,
                    CRelatedQueryResult& result);

private:
    CHandlerContext& m_context;
};
