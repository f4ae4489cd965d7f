/*
 * Puts every top-level department under the root department in one transaction. The root is found
 * first. Then the departments that are never a department child in department_to_child, and that
 * do not have the root's name, are read and handed to CRootDepartment::LinkRows.
 */
#include "UpgradeOrganizationStrategy2024.h"

#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "RootDepartment.h"
#include "StrategyRegistry.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/meta.h"
#include "kel/sqlidentifier.h"

namespace {

const CStrategyRegistration<CUpgradeOrganizationStrategy2024> s_registration("CUpgradeOrganizationStrategy2024");

const char* const kFunction = "CUpgradeOrganizationStrategy2024::Invoke";

}  // namespace

CUpgradeOrganizationStrategy2024::~CUpgradeOrganizationStrategy2024() = default;

void CUpgradeOrganizationStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState&)
{
    const std::shared_ptr<CMetaDictionary> newMeta = CNewMetaDictionary::Get();
    // Both table names come from the new metadata and are checked before they are spliced into the
    // query.
    const std::string departments = CSqlIdentifier::Check(newMeta->QueryClass("department")->GetTableName());
    const std::string children = CSqlIdentifier::Check(newMeta->QueryLink("department_to_child")->GetTableName());

    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    const std::shared_ptr<CEntity> root = CRootDepartment::Find(handlerContext);
    if (!root) return;  // nothing written

    CDatabaseWrapper db(handlerContext.GetDatabaseConnection());
    // The name test keeps the root from being linked under itself.
    db.InitializeSQL("SELECT OBJECT_ID,INTERNAL_NAME FROM " + departments +
                     " WHERE object_id not in (select roleB_object_id from " + children +
                     " where rolea_internal_name='department' and roleb_internal_name='department') and name <> '" +
                     CRootDepartment::kName + "'");
    CRecordsetWrapper tops(db.ExecuteSQLResult());
    // An empty result skips LinkRows, but the transaction is still committed.
    if (!tops.IsEof()) CRootDepartment::LinkRows(handlerContext, root, "department_to_child", tops);
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}
