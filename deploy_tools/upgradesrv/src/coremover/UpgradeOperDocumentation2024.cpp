/*
 * Invoke first runs UpgradePlanType, whose two transactions (the local-path repair, then the
 * plan-type insert) commit before the operation-document check, and then copies the 2024
 * operation-to-document link in a third. The plan-type step builds its column list from the JSON
 * mapping and the 2024 class metadata, converted against the new plan_type table. The link step
 * builds one INSERT for each operation sub-class that has a middle table. RunInTransaction is the
 * shared helper: its statements run on the handler context's connection between BeginTrans and
 * CommitTrans, and both of those results go through CPlatformCall::Check.
 */
#include "UpgradeOperDocumentation2024.h"

#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDataMgr2024.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/sqlidentifier.h"


namespace {

// Static registration object keyed by the class name; it is built when the program loads, before
// any call.
const CStrategyRegistration<CUpgradeOperDocumentation2024> s_registration("CUpgradeOperDocumentation2024");

// Function names passed to CPlatformCall::Check and CLog, so reports name the step that ran.
const char* const kInvoke = "CUpgradeOperDocumentation2024::Invoke";
const char* const kUpgradePlanType = "CUpgradeOperDocumentation2024::UpgradePlanType";

using Db = CUpgradeDatabase2024;

// Runs the statements in one transaction of the handler context of their own.
void RunInTransaction(CHandlerContext& handlerContext, const char* function, const std::vector<std::string>& sqls)
{
    // An empty sqls still begins and commits a transaction, with nothing in it.
    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", function);
    CDatabaseWrapper db(handlerContext.GetDatabaseConnection());
    // Statements run in the given order on one wrapper, which is re-initialised for each one.
    for (const std::string& sql : sqls) {
        db.InitializeSQL(sql);
        db.ExecuteSQL();
    }
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", function);
}

}  // namespace

CUpgradeOperDocumentation2024::~CUpgradeOperDocumentation2024() = default;

std::string CUpgradeOperDocumentation2024::RepairLocalPathSql()
{
    // The local path falls back to the file name only where it is null or empty and the file is
    // the role-B end, named 'file', of a process-document-iteration link. Files that already have
    // a path are untouched, so a second run changes nothing.
    return "update t_file set LOCAL_PATH=name where (LOCAL_PATH is null or LOCAL_PATH='')  and  OBJECT_ID in(select "
           "roleb_object_id from T_PROCESS_DOCUMENT_ITERATION_TO_FILE where ROLEB_INTERNAL_NAME = 'file') ";
}

std::string CUpgradeOperDocumentation2024::InsertPlanTypesSql(CUpgradeDatabase2024& layer,
                                                              const std::shared_ptr<CDBConnection>& connection,
                                                              const std::string& planTypeTable,
                                                              const PropertyList& properties)
{
    // Both lists start with the fixed pair: a new id from the plan_type sequence and the literal
    // internal name. AppendProperties then receives them for the mapped properties.
    std::string columns = "object_id,internal_name";
    std::string values = layer.GetSequenceNextValueSql(Db::GetSequenceName("plan_type")) + ",'plan_type'";
    layer.AppendProperties(connection, properties, columns, values);
    // Source rows come from the 2024 table aliased f, and a row whose name is already in
    // t_plan_type is skipped, so a repeated run adds no duplicates. Example: source names A and B,
    // with A already present, insert one row, for B.
    return "INSERT INTO t_plan_type(" + columns + ")" + " SELECT " + values + " FROM " + planTypeTable +
           " f where not exists (select 1 from t_plan_type b where f.name=b.name)";
}

std::string CUpgradeOperDocumentation2024::InsertOperDocumentsSql(CUpgradeDatabase2024& layer,
                                                                  const std::string& linkTable,
                                                                  const std::string& operationClass)
{
    // Each row of the 2024 link table yields one new link when two joins match: its role-A object
    // must have a row in this class's middle table (matched on class id and object id), and its
    // role-B revision must be role B in T_PROCESS_DOCUMENT_TO_REVISION. Role A of the new link is
    // the migrated operation (b), and role B is the process document that owns the revision
    // (c.rolea). A link row that fails either join produces nothing.
    return "insert into t_oper_to_process_document(internal_name, object_id, rolea_object_id, rolea_internal_name, "
           "roleb_object_id, roleb_internal_name) select 'oper_to_process_document', " +
           layer.GetSequenceNextValueSql(Db::GetSequenceName("oper_to_process_document")) +
           ",b.object_id,b.internal_name,c.rolea_object_id,c.rolea_internal_name from " + linkTable + " a inner join " +
           CSqlIdentifier::Check(Db::GetMiddleTableName(operationClass)) +
           " b on a.rolea_class_id=b.source_class_id and a.rolea_id=b.source_object_id  inner join "
           "T_PROCESS_DOCUMENT_TO_REVISION c on a.roleB_id=c.ROLEB_OBJECT_ID";
}

void CUpgradeOperDocumentation2024::UpgradePlanType(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const std::shared_ptr<CDBConnection> connection = handlerContext.GetDatabaseConnection();
    // The path repair commits before the mapping is read, so it stays even if the plan-type insert
    // later fails.
    RunInTransaction(handlerContext, kUpgradePlanType, {RepairLocalPathSql()});

    CJsonObject mapping;
    // The properties array of the version's plantype.json seeds the list. The next calls add the
    // parent-class and behavior properties of the 2024 plantype class, then convert the list
    // against the fields of the new plan_type table.
    mapping.CreateFromFile(migrationState.GetVersionUpgradeCfgPath() + "/plantype/plantype.json");
    PropertyList properties = GetJsonObjectList(mapping, "properties");
    CUpgradeDataMgr2024 mgr(handlerContext, migrationState);
    mgr.GetParentClassProperties(meta, "plantype", properties);
    mgr.GetClassBehaviorsProperties(meta, "plantype", "plan_type", properties);
    const std::shared_ptr<CMetaDictionary> newMeta = CNewMetaDictionary::Get();
    mgr.ConvertProperties(meta, meta->GetClass("plantype"),
                          newMeta->GetTableFieldDict(newMeta->QueryTableDescriptor("plan_type")), "plan_type",
                          properties);

    const std::string planTypeTable = layer->GetQualifiedTableName(
        migrationState.GetDBName(), migrationState.GetDBUser(), meta->GetClass("plantype")->GetTableName());
    const std::string sql = InsertPlanTypesSql(*layer, connection, planTypeTable, properties);
    // The finished statement is written to the log before it runs, so the exact SQL is on record
    // if it fails.
    CLog::Print(__FILE__, __LINE__, kUpgradePlanType, "errormsg", KELLogLevel::Error, "plantype sql = " + sql);
    RunInTransaction(handlerContext, kUpgradePlanType, {sql});
}

void CUpgradeOperDocumentation2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const std::shared_ptr<CDBConnection> connection = handlerContext.GetDatabaseConnection();
    // Plan types run on every call, before the emptiness check below; their NOT EXISTS guard makes
    // repeating them harmless.
    UpgradePlanType(handlerContext, migrationState);

    const std::shared_ptr<CMetaLink2024> link = meta->GetLink("OperationPMCappDocumentRev");
    const std::string linkTable =
        layer->GetQualifiedTableName(migrationState.GetDBName(), migrationState.GetDBUser(), link->GetTableName());
    const std::vector<std::string> operationClasses = meta->GetSubClasses(link->GetRoleAClassName());
    // A t_oper_to_process_document with at least one row counts as migrated: the method returns
    // without writing, whatever produced those rows.
    if (layer->QueryCount(connection, "t_oper_to_process_document") >= 1) return;

    std::vector<std::string> statements;
    // Sub-classes without a middle table are skipped, because the SQL joins that table. If none
    // remain, an empty transaction is committed.
    for (const std::string& operationClass : operationClasses)
        if (layer->ExistMiddleTableByName(connection, operationClass))
            statements.push_back(InsertOperDocumentsSql(*layer, linkTable, operationClass));
    RunInTransaction(handlerContext, kInvoke, statements);
}
