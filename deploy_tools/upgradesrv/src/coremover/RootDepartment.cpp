/*
 * Finds the root department by its fixed name and links records under it, one new link per
 * recordset row, stored in one batch.
 */
#include "RootDepartment.h"

#include "kel/database.h"
#include "kel/entity.h"
#include "kel/persistence.h"
#include "kel/query.h"

#include <vector>

std::shared_ptr<CEntity> CRootDepartment::Find(CHandlerContext& handlerContext)
{
    CSimpleQueryStrategy strategy;
    strategy.SetQueryClass("department");
    const std::shared_ptr<CJsonClause> clause = strategy.AllocateClauseSharedPtr();
    clause->SetProperty("name");
    clause->SetCondition(kName);
    clause->SetOperator("=");
    clause->SetLogicalOperator("And");
    std::vector<std::shared_ptr<CEntity>> departments;
    CSimpleQuery(handlerContext).Query(strategy, departments);
    return departments.empty() ? nullptr : departments.front();
}

void CRootDepartment::LinkRows(CHandlerContext& handlerContext, const std::shared_ptr<CEntity>& root,
                               const std::string& link, CRecordsetWrapper& rows)
{
    CLinkFactory factory(handlerContext);
    CBatchPersistenceHelper batch(handlerContext);
    // The recordset is read from its current row to its end, so rows consumed before the call get
    // no link.
    for (; !rows.IsEof(); rows.MoveNext()) {
        // Each child is a bare entity with only its id and internal name, which is what the link
        // factory needs for role B.
        auto child = std::make_shared<CEntity>();
        child->SetObjectId(rows.GetInt64FieldByIndex(0));
        child->SetInternalName(rows.GetStringFieldByIndex(1));
        std::shared_ptr<CLink> created;
        factory.RawCreate(link, root, child, false, created);
        batch.AddObject(PERSIST_NEW_LINK, created);
    }
    // Nothing is stored until every row is turned into a link, so an exception on any row leaves
    // the batch unexecuted.
    batch.Execute();
}
