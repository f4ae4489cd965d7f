/*
 * Migrates the 2024 workflow instance tables into the new model, one public operation per table.
 * Most operations read their mapping file into a ClassCopy and return without writing when the
 * preparation says no migration is needed. Otherwise, inside one InTransaction call, they fill a
 * middle table and copy rows through it with the migration SQL layer. MigrateLayerFilled lets the
 * dialect-specific workflow layer fill the middle table, MigrateWhereFiltered fills it from a
 * WHERE text and then fixes opinion handlers, and MigrateClassToLink turns 2024 class rows into
 * links. Each operation makes fresh layer objects from the handler context's database type and
 * uses that context's connection.
 */
#include "UpgradeWorkflowMgr2024.h"

#include "NewMetaDictionary.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeDatabaseWorkflow2024.h"
#include "UpgradeDatabaseWorkflow2024Factory.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/meta.h"
#include "kel/sqlidentifier.h"

namespace {

using Workflow = CUpgradeDatabaseWorkflow2024;

// A new migration SQL layer on every call, chosen by the context's database type; no layer is kept
// between operations.
std::shared_ptr<CUpgradeDatabase2024> Layer(CHandlerContext& context)
{
    return CUpgradeDatabase2024Factory::CreateUpgradeDatabase(context.GetDatabaseType());
}

// The dialect-specific workflow layer on top of `layer`; an unsupported type ends in the factory's
// logged failure.
std::shared_ptr<Workflow> WorkflowLayer(CHandlerContext& context, const std::shared_ptr<CUpgradeDatabase2024>& layer)
{
    return CUpgradeDatabaseWorkflow2024Factory::CreateUpgradeDatabase(context.GetDatabaseType(), layer);
}

// The forms of the work-item-to-form links that the work-item form
// migration took.
const char* const kTakenFormsWhereSql = " WHERE ROLEB_ID IN (SELECT SOURCE_OBJECT_ID FROM U_WFWorkitemForm) ";

}  // namespace

std::string CUpgradeWorkflowMgr2024::OpinionWhereSql(CUpgradeDatabase2024& layer, const std::string& dbName,
                                                     const std::string& dbUser)
{
    // The new t_opinion_to_target is named bare, so it resolves on the connection, while the 2024
    // link table is qualified with dbName and dbUser. An opinion is left out when either subquery
    // lists its OBJ_ID.
    return " WHERE OBJ_ID NOT IN  (SELECT RoleA_object_id FROM t_opinion_to_target)  AND OBJ_ID NOT IN  (SELECT "
           "RoleA_id FROM " +
           layer.GetQualifiedTableName(dbName, dbUser, "t_OpinionToTargetLink") + " WHERE ROLEB_CLASS_ID IN (6501, 6503)) ";
}

// The middle table name goes through CSqlIdentifier::Check before it is spliced in. Rows match on
// both object_id and internal_name: a middle row (42, 'A') updates only the t_opinion row 42 whose
// internal_name is 'A'.
std::string CUpgradeWorkflowMgr2024::HandlerFixupSql(const std::string& middleTable)
{
    // Only the rows the migration copied: opinions of earlier steps keep the
    // handler they were given.
    return "UPDATE t_opinion SET handler_object_id = LASTMODIFIER_OBJECT_ID WHERE EXISTS (SELECT 1 FROM " +
           CSqlIdentifier::Check(middleTable) +
           " m WHERE m.object_id = t_opinion.object_id AND m.internal_name = t_opinion.internal_name)";
}

CUpgradeWorkflowMgr2024::CUpgradeWorkflowMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CUpgradeDataMgr2024(handlerContext, migrationState)
{
}

CUpgradeWorkflowMgr2024::CUpgradeWorkflowMgr2024(const CUpgradeWorkflowMgr2024& other) = default;

CUpgradeWorkflowMgr2024::~CUpgradeWorkflowMgr2024() = default;

// The only layer-filled migration with selectsProcesses set: the workflow layer is given the
// migration state's selection before it fills its middle table.
void CUpgradeWorkflowMgr2024::UpgradeWFProcessInst(const std::string& configFile)
{
    MigrateLayerFilled(configFile, "CUpgradeWorkflowMgr2024::UpgradeWFProcessInst",
                       &Workflow::InsertWFProcessInstMiddleTable, true);
}

void CUpgradeWorkflowMgr2024::UpgradeWFActivityInst(const std::string& configFile)
{
    MigrateLayerFilled(configFile, "CUpgradeWorkflowMgr2024::UpgradeWFActivityInst",
                       &Workflow::InsertWFActivityInstMiddleTable);
}

void CUpgradeWorkflowMgr2024::UpgradeWFWorkitem(const std::string& configFile)
{
    MigrateLayerFilled(configFile, "CUpgradeWorkflowMgr2024::UpgradeWFWorkitem", &Workflow::InsertWFWorkitemMiddleTable);
}

void CUpgradeWorkflowMgr2024::UpgradeWfTransitionInst(const std::string& configFile)
{
    MigrateLayerFilled(configFile, "CUpgradeWorkflowMgr2024::UpgradeWfTransitionInst",
                       &Workflow::InsertWfTransitionInstMiddleTable);
}

void CUpgradeWorkflowMgr2024::UpgradeWfParticipantInst(const std::string& configFile)
{
    MigrateLayerFilled(configFile, "CUpgradeWorkflowMgr2024::UpgradeWfParticipantInst",
                       &Workflow::InsertWfParticipantInstMiddleTable);
}

void CUpgradeWorkflowMgr2024::UpgradeWFDynamicPerform(const std::string& configFile)
{
    MigrateLayerFilled(configFile, "CUpgradeWorkflowMgr2024::UpgradeWFDynamicPerform",
                       &Workflow::InsertWFDynamicPerformMiddleTable);
}

// Each dialect override gives the base writer its own way of joining the template ids.
void CUpgradeWorkflowMgr2024::UpgradeDelegateData(const std::string& configFile)
{
    MigrateLayerFilled(configFile, "CUpgradeWorkflowMgr2024::UpgradeDelegateData",
                       &Workflow::InsertDelegateDataMiddleTable);
}

void CUpgradeWorkflowMgr2024::UpgradeOpinion(const std::string& configFile)
{
    // OpinionWhereSql is built, with its own layer object, before the preparation, so it is
    // computed even when nothing is migrated; the same text goes to the preparation and to the
    // middle-table fill.
    MigrateWhereFiltered(configFile,
                         OpinionWhereSql(*Layer(GetHandlerContext()), GetMigrationState().GetDBName(),
                                         GetMigrationState().GetDBUser()),
                         "CUpgradeWorkflowMgr2024::UpgradeOpinion");
}

void CUpgradeWorkflowMgr2024::UpgradeWFWorkitemForm(const std::string& configFile)
{
    // Only work-item forms with a non-null Notify are taken; kTakenFormsWhereSql later reads the
    // middle table this migration fills.
    MigrateWhereFiltered(configFile, " WHERE Notify IS NOT NULL ", "CUpgradeWorkflowMgr2024::UpgradeWFWorkitemForm");
}

void CUpgradeWorkflowMgr2024::UpgradeOpinionToTargetLink(const std::string& configFile)
{
    // Opinion links also get process-to-opinion links after the copy; review-object links do not.
    MigrateClassToLink(configFile, "CUpgradeWorkflowMgr2024::UpgradeOpinionToTargetLink",
                       &Workflow::InsertOpinionToTargetLinkMiddleTable, true);
}

void CUpgradeWorkflowMgr2024::UpgradeWFWorkitemReviewObjectLink(const std::string& configFile)
{
    MigrateClassToLink(configFile, "CUpgradeWorkflowMgr2024::UpgradeWFWorkitemReviewObjectLink",
                       &Workflow::InsertWFWorkitemReviewObjectLinkMiddleTable, false);
}

void CUpgradeWorkflowMgr2024::MigrateLayerFilled(const std::string& configFile, const char* function,
                                                 WorkflowLayerFill fill, bool selectsProcesses)
{
    // An empty WHERE text: the layer's fill decides which rows enter the middle table.
    const ClassCopy copy = PrepareClassCopy(configFile, "", false);
    // Nothing is created, opened or written when the preparation says the table needs no
    // migration.
    if (!copy.needUpgrade) return;

    const auto layer = Layer(GetHandlerContext());
    const auto workflow = WorkflowLayer(GetHandlerContext(), layer);
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    // The fill must come before CopyRows, which reads the middle table; both run in one
    // transaction, so a failing copy leaves no filled middle table committed.
    InTransaction(function, [&] {
        if (selectsProcesses) workflow->SetUpgradeParam(GetMigrationState().GetParam());
        ((*workflow).*fill)(connection, copy.dbName, copy.dbUser);
        CopyRows(*layer, connection, copy);
    });
}

void CUpgradeWorkflowMgr2024::MigrateWhereFiltered(const std::string& configFile, const std::string& whereSql,
                                                   const char* function)
{
    const ClassCopy copy = PrepareClassCopy(configFile, whereSql, false);
    if (!copy.needUpgrade) return;

    const auto layer = Layer(GetHandlerContext());
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    // Made before the transaction: it stays when the copy fails.
    if (!layer->ExistTable(connection, copy.middleTable)) layer->CreateClassMiddleTable(connection, copy.middleTable);
    const std::string fixup = HandlerFixupSql(copy.middleTable);
    InTransaction(function, [&] {
        // whereSql limits which 2024 rows enter the middle table; keepId and toName come from the
        // mapping file.
        layer->InsertClassMiddleTableWithWhereSql(connection, copy.keepId, copy.dbName, copy.dbUser, copy.fromTable,
                                                  copy.toName, copy.middleTable, whereSql);
        CopyRows(*layer, connection, copy);
        // The handler fix-up runs last because it updates t_opinion rows that CopyRows has just
        // written; it uses the same connection inside the same transaction.
        CDatabaseWrapper db(connection);
        db.InitializeSQL(fixup);
        db.ExecuteSQL();
    });
}

void CUpgradeWorkflowMgr2024::MigrateClassToLink(const std::string& configFile, const char* function,
                                                 WorkflowLinkFill fill, bool linkProcesses)
{
    // With toLink set, the mapping's to_class is read as a link of the new model and the copy
    // targets that link's table.
    const ClassCopy copy = PrepareClassCopy(configFile, "", true);
    if (!copy.needUpgrade) return;

    const auto layer = Layer(GetHandlerContext());
    const auto workflow = WorkflowLayer(GetHandlerContext(), layer);
    // The client metadata is loaded outside the transaction and handed to the fill.
    const Meta2024Ptr meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    InTransaction(function, [&] {
        ((*workflow).*fill)(meta, connection, copy.dbName, copy.dbUser);
        CopyRows(*layer, connection, copy);
        // Runs after CopyRows in the same transaction; the PostgreSQL layer overrides it to cast
        // the numeric activity definition id.
        if (linkProcesses) workflow->InsertProcessToOpinionFromOpinionLink(connection, copy.dbName, copy.dbUser);
    });
}

CUpgradeWorkflowMgr2024::ClassCopy CUpgradeWorkflowMgr2024::PrepareClassCopy(const std::string& configFile,
                                                                             const std::string& whereSql, bool toLink)
{
    ClassCopy c;
    // LoadPropertiesClass2LinkByConfig ignores whereSql, and when it returns early only
    // needUpgrade, fromName and fromTable are set; the other fields keep the ClassCopy defaults,
    // such as keepId true.
    if (toLink)
        LoadPropertiesClass2LinkByConfig(configFile, whereSql, c.needUpgrade, c.middleTable, c.properties,
                                         c.updateCreator, c.keepId, c.ignoreSameId, c.dbName, c.dbUser, c.personTable,
                                         c.fromName, c.fromTable, c.toName, c.toTable);
    else
        LoadPropertiesByConfig(configFile, whereSql, c.needUpgrade, c.middleTable, c.properties, c.updateCreator,
                               c.keepId, c.ignoreSameId, c.dbName, c.dbUser, c.personTable, c.fromName, c.fromTable,
                               c.toName, c.toTable);
    return c;
}

void CUpgradeWorkflowMgr2024::CopyRows(CUpgradeDatabase2024& layer, const std::shared_ptr<CDBConnection>& connection,
                                       const ClassCopy& copy)
{
    layer.UpgradeClass(connection, copy.dbName, copy.dbUser, copy.fromTable, copy.toTable, copy.middleTable,
                       copy.ignoreSameId, copy.properties);
    // Creator and modifier columns of toTable are rewritten through personTable only when the
    // mapping asks for it.
    if (copy.updateCreator) layer.UpdateCreatorAndModifier(connection, copy.toTable, copy.personTable);
}

void CUpgradeWorkflowMgr2024::UpgradeWFWorkitemToForm(const std::string& configFile)
{
    static const char* const kFunction = "CUpgradeWorkflowMgr2024::UpgradeWFWorkitemToForm";
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    const auto layer = Layer(GetHandlerContext());
    // Returns before reading the mapping file when the work-item form middle table is missing,
    // because kTakenFormsWhereSql selects from it.
    if (!layer->ExistTable(connection, "U_WFWorkitemForm")) return;

    bool needUpgrade = false;
    bool updateCreator = false;
    // keepId starts as true and the other flags as false until the link loader sets them.
    bool keepId = true;
    bool roleReverse = false;
    std::vector<std::string> roleAClasses, roleBClasses;
    std::string middleTable, dbName, dbUser, personTable, fromLink, fromTable, toLink, toTable;
    PropertyList properties;
    // The same WHERE text later limits each middle-table insert and the process-to-opinion links.
    LoadPropertiesByLinkConfig(configFile, kTakenFormsWhereSql, needUpgrade, middleTable, properties, updateCreator,
                               keepId, roleReverse, roleAClasses, roleBClasses, dbName, dbUser, personTable, fromLink,
                               fromTable, toLink, toTable);
    // The workflow layer and the middle table are made only after the loader says a migration is
    // needed.
    if (!needUpgrade) return;

    const auto workflow = WorkflowLayer(GetHandlerContext(), layer);
    // Made before the transaction: it stays when the copy fails.
    if (!layer->ExistTable(connection, middleTable)) layer->CreateLinkMiddleTable(connection, middleTable);
    InTransaction(kFunction, [&] {
        // roleB is computed once, outside the loop. There is one insert per pair of role classes:
        // 2 role A and 3 role B classes give 6 inserts. An empty list gives none, yet UpgradeLink
        // and the later steps still run.
        const std::vector<std::string> roleB = ClassesWithMiddleTable(*layer, connection, roleBClasses);
        for (const std::string& roleA : ClassesWithMiddleTable(*layer, connection, roleAClasses))
            for (const std::string& b : roleB)
                layer->InsertLinkMiddleTableWithWhereSql(connection, keepId, roleReverse, dbName, dbUser, fromTable,
                                                         toLink, CUpgradeDatabase2024::GetMiddleTableName(roleA),
                                                         CUpgradeDatabase2024::GetMiddleTableName(b), middleTable,
                                                         kTakenFormsWhereSql);
        // The link copy reads the middle table just filled; the process-to-opinion links come next
        // and the creator update last.
        layer->UpgradeLink(connection, dbName, dbUser, fromTable, toTable, middleTable, properties);
        workflow->InsertProcessToOpinionFromWorkitemForm(connection, dbName, dbUser, kTakenFormsWhereSql);
        if (updateCreator) layer->UpdateCreatorAndModifier(connection, toTable, personTable);
    });
}

void CUpgradeWorkflowMgr2024::LoadPropertiesClass2LinkByConfig(
    const std::string& configFile, const std::string&, bool& needUpgrade, std::string& middleTable,
    PropertyList& properties, bool& updateCreator, bool& keepId, bool& ignoreSameId, std::string& dbName,
    std::string& dbUser, std::string& personTable, std::string& fromClass, std::string& fromTable, std::string& toLink,
    std::string& toTable)
{
    // Set to false first, so every early return reports that no migration is needed.
    needUpgrade = false;
    CJsonObject config;
    Meta2024Ptr meta;
    ClassPlan plan;
    // fromClass and fromTable are copied before the check, so the caller has them even when the
    // table is passed over.
    const std::shared_ptr<CMetaClass2024> fromElement = OpenClassMapping(configFile, config, meta, plan);
    fromClass = plan.fromName;
    fromTable = plan.fromTable;

    bool middleTableExists = false;
    // NeedsMigration decides from a fresh layer and the plan; middleTableExists is filled but not
    // read here.
    if (!NeedsMigration(*Layer(GetHandlerContext()), plan, "fromClass:",
                        "CUpgradeWorkflowMgr2024::LoadPropertiesClass2LinkByConfig", middleTableExists))
        return;
    needUpgrade = true;
    // The toTable override below comes after PlanClass, so it is the value TakePlan sees.
    PlanClass(config, meta, fromElement, plan);
    // "to_class" names a link of the new model: its table is the link's.
    plan.toTable = CNewMetaDictionary::Get()->QueryLink(plan.toName)->GetTableName();

    middleTable = plan.middleTable;
    dbName = plan.dbName;
    dbUser = plan.dbUser;
    // TakePlan writes the remaining outputs from the plan, with toTable now the link's table.
    TakePlan(plan, properties, updateCreator, keepId, personTable, toLink, toTable);
    ignoreSameId = plan.ignoreSameId;
}
