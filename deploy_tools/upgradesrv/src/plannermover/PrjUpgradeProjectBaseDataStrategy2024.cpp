/*
 * Migrates the project base data folder and then repairs 2024 projects and templates that arrived
 * linked to classification object id 0. Invoke runs the folder migration first, then handles the
 * project tree and the template tree in turn, each described by a Classification record. For a
 * tree, InZero decides whether the repair is needed, ObtainDefault finds or creates the default
 * classification, and MoveFromZero repoints the zero links in the new link table and the middle
 * table. The last two share one transaction per tree, so a created classification disappears if
 * the move fails.
 */
#include "PrjUpgradeProjectBaseDataStrategy2024.h"

#include "MappingFolderRun.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/persistence.h"
#include "kel/query.h"

#include <vector>

namespace {

const CStrategyRegistration<CPrjUpgradeProjectBaseDataStrategy2024> s_registration(
    "CPrjUpgradeProjectBaseDataStrategy2024");

const char* const kFunction = "CPrjUpgradeProjectBaseDataStrategy2024::Invoke";

using Classification = CPrjUpgradeProjectBaseDataStrategy2024::Classification;

// Field order follows Classification: middle table, new link table, class, default name, child
// link.
const Classification kProjects{"u_pmprojectclassprojectlink", "t_project_classification_to_project",
                               "project_classification", "历史根项目", "project_classification_to_child"};
const Classification kTemplates{"u_pmtemplateclasstemplatelink",
                                "t_project_template_classification_to_project_template",
                                "project_template_classification", "历史根模板",
                                "project_template_classification_to_child"};

}  // namespace

CPrjUpgradeProjectBaseDataStrategy2024::~CPrjUpgradeProjectBaseDataStrategy2024() = default;

void CPrjUpgradeProjectBaseDataStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    // The repairs read the link and middle tables that this migration fills, so they must come
    // after it.
    CMappingFolderRun::MigrateArea(handlerContext, migrationState, "projectmanagement/basedata", kFunction);

    const ConnectionPtr connection = handlerContext.GetDatabaseConnection();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    // The && keeps the count query from running against a middle table that does not exist.
    if (layer->ExistTable(connection, kProjects.middleTable) && CheckProjectInZero(connection))
        CPlatformCall::InTransaction(handlerContext, kFunction, [&] {
            // The default classification is obtained inside the transaction, so creating it is
            // rolled back together with a failed move.
            MoveProjectFromZeroToSpecialClassify(connection, ObtainDefaultProjectClassification(handlerContext));
        });
    if (layer->ExistTable(connection, kTemplates.middleTable) && CheckPrjTemplateInZero(connection))
        CPlatformCall::InTransaction(handlerContext, kFunction, [&] {
            MovePrjTemplateFromZeroToSpecialClassify(connection,
                                                     ObtainDefaultPrjTemplateClassification(handlerContext));
        });
}

bool CPrjUpgradeProjectBaseDataStrategy2024::CheckProjectInZero(const ConnectionPtr& connection)
{
    return InZero(connection, kProjects);
}

bool CPrjUpgradeProjectBaseDataStrategy2024::CheckPrjTemplateInZero(const ConnectionPtr& connection)
{
    return InZero(connection, kTemplates);
}

std::shared_ptr<CEntity> CPrjUpgradeProjectBaseDataStrategy2024::ObtainDefaultProjectClassification(
    CHandlerContext& handlerContext)
{
    return ObtainDefault(handlerContext, kProjects);
}

std::shared_ptr<CEntity> CPrjUpgradeProjectBaseDataStrategy2024::ObtainDefaultPrjTemplateClassification(
    CHandlerContext& handlerContext)
{
    return ObtainDefault(handlerContext, kTemplates);
}

void CPrjUpgradeProjectBaseDataStrategy2024::MoveProjectFromZeroToSpecialClassify(
    const ConnectionPtr& connection, const std::shared_ptr<CEntity>& classification)
{
    MoveFromZero(connection, kProjects, classification);
}

void CPrjUpgradeProjectBaseDataStrategy2024::MovePrjTemplateFromZeroToSpecialClassify(
    const ConnectionPtr& connection, const std::shared_ptr<CEntity>& classification)
{
    MoveFromZero(connection, kTemplates, classification);
}

bool CPrjUpgradeProjectBaseDataStrategy2024::InZero(const ConnectionPtr& connection, const Classification& tree)
{
    CDatabaseWrapper db(connection);
    // The 2024 link's own role A stays 0 in the middle table after the
    // repair, so a repaired tree is looked at again on every run.
    db.InitializeSQL(std::string("SELECT count(*) from ") + tree.middleTable + " where source_rolea_id=0");
    // count(*) yields a single row whose field 0 is the count, so any row with role A 0, say 3 of
    // them, returns true.
    CRecordsetWrapper count(db.ExecuteSQLResult());
    return count.GetInt64FieldByIndex(0) > 0;
}

std::shared_ptr<CEntity> CPrjUpgradeProjectBaseDataStrategy2024::ObtainDefault(CHandlerContext& handlerContext,
                                                                               const Classification& tree)
{
    // Looks up the classification by its exact name; if several share the name, the first one
    // returned is reused and nothing is created.
    CSimpleQueryStrategy strategy;
    strategy.SetQueryClass(tree.className);
    const std::shared_ptr<CJsonClause> clause = strategy.AllocateClauseSharedPtr();
    clause->SetProperty("name");
    clause->SetOperator("=");
    clause->SetCondition(tree.name);
    clause->SetTarget(2);
    clause->SetLogicalOperator("AND");
    std::vector<std::shared_ptr<CEntity>> found;
    CSimpleQuery(handlerContext).Query(strategy, found);
    if (!found.empty()) return found.front();

    // Nothing was found: the new classification is stored first so it has an object id, then
    // linked under an unsaved entity of the same class with object id 0, the classification root.
    CObjectPersistenceMgr persistence(handlerContext);
    auto classification = std::make_shared<CEntity>();
    classification->RawCreate(tree.className);
    classification->SetStringValue("name", tree.name);
    persistence.Store(classification);
    auto root = std::make_shared<CEntity>();
    root->RawCreate(tree.className);
    root->SetObjectId(0);
    CLink link;
    link.RawCreate(tree.childLink, root, classification);
    link.SetRoleAId(0);
    persistence.Store(link);
    return classification;
}

void CPrjUpgradeProjectBaseDataStrategy2024::MoveFromZero(const ConnectionPtr& connection, const Classification& tree,
                                                          const std::shared_ptr<CEntity>& classification)
{
    CDatabaseWrapper db(connection);
    // Both tables get the same classification object id, the new link table first; a rerun finds
    // no rolea_object_id of 0 and changes no row.
    for (const char* table : {tree.linkTable, tree.middleTable}) {
        db.InitializeSQL(std::string("update ") + table + " set rolea_object_id = ? where rolea_object_id =0");
        db.AddOBJIDParameter("rolea_object_id", classification->GetObjectId());
        db.ExecuteSQL();
    }
}
