/*
 * For each BOM kind in order, Invoke makes sure the work table exists, outside any transaction. It
 * skips the kind when that table already has rows. Otherwise it runs the three statements from
 * CreateBomSql in one transaction: fill the work table with new ids, insert the BOMs, then link
 * them to their products. The work table carries the pairing of product and new id from the first
 * statement to the other two.
 */
#include "UpgradePBOMStrategy2024.h"

#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/log.h"

namespace {

const CStrategyRegistration<CUpgradePBOMStrategy2024> s_registration("CUpgradePBOMStrategy2024");

const char* const kFunction = "CUpgradePBOMStrategy2024::Invoke";

}  // namespace

CUpgradePBOMStrategy2024::~CUpgradePBOMStrategy2024() = default;

const std::vector<CUpgradePBOMStrategy2024::BomKind>& CUpgradePBOMStrategy2024::BomKinds()
{
    // The display names become each new BOM's name column; this order is the processing order,
    // cbom first.
    static const std::vector<BomKind> kinds = {{"cbom", "报价BOM"}, {"pbom", "工艺BOM"}};
    return kinds;
}

std::string CUpgradePBOMStrategy2024::WorkTableName(const std::string& kind)
{
    return "u_need_create_" + kind;
}

std::string CUpgradePBOMStrategy2024::CreateWorkTableSql(const std::string& kind)
{
    // Both columns are NOT NULL: each work row pairs a product id with the BOM id drawn for it.
    return "create table " + WorkTableName(kind) + "(product_object_id int NOT NULL, new_object_id int not null)";
}

std::array<std::string, 3> CUpgradePBOMStrategy2024::CreateBomSql(CUpgradeDatabase2024& layer, const BomKind& kind,
                                                                  const std::string& productTable)
{
    const std::string name = kind.kind;
    const std::string workTable = WorkTableName(name);
    // The same true literal fills both latest_flag and valid_flag.
    const std::string isTrue = layer.GetBoolLiteral("$true");
    // The first statement draws one sequence value for each product that lacks a link to a BOM of
    // this kind. The test is on roleb_internal_name, so a product linked to a cbom still gets a
    // pbom. The next two statements read only the work table, so a BOM and its link share the id
    // drawn there. Example: three products, one with a pbom, give two work rows, two t_pbom rows
    // and two links.
    return {
        "INSERT INTO " + workTable + "(product_object_id,new_object_id) SELECT p.obj_id," +
            layer.GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName(name)) + " FROM " + productTable +
            " p WHERE NOT EXISTS( SELECT 1 FROM t_product_to_bom WHERE rolea_object_id = p.obj_id AND "
            "roleb_internal_name = '" + name + "')",
        "INSERT INTO t_" + name + "(internal_name, object_id, name, latest_flag, valid_flag) SELECT '" + name +
            "', new_object_id, '" + kind.displayName + "', " + isTrue + "," + isTrue + " FROM " + workTable,
        "INSERT INTO t_product_to_bom(internal_name, object_id, rolea_object_id, rolea_internal_name,roleb_object_id, "
        "roleb_internal_name) SELECT 'product_to_bom'," +
            layer.GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName("product_to_bom")) +
            ",product_object_id,'product', new_object_id,'" + name + "' FROM " + workTable,
    };
}

void CUpgradePBOMStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const std::string productTable = meta->GetClass("Product")->GetTableName();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const std::string qualifiedProducts =
        layer->GetQualifiedTableName(migrationState.GetDBName(), migrationState.GetDBUser(), productTable);
    const std::shared_ptr<CDBConnection> connection = handlerContext.GetDatabaseConnection();
    CDatabaseWrapper db(connection);

    static const char* const kLabels[] = {"insert create pbom sql = ", "insert pbom sql = ", "insert pbom link sql = "};
    for (const BomKind& kind : BomKinds()) {
        const std::string workTable = WorkTableName(kind.kind);
        // The table is created before BeginTrans, so it exists even when the kind's transaction
        // later fails. An existing empty table is reused and refilled.
        if (!layer->ExistTable(connection, workTable)) {
            db.InitializeSQL(CreateWorkTableSql(kind.kind));
            db.ExecuteSQL();
        } else if (layer->QueryCount(connection, workTable) > 0) {
            // Rows here mean the kind was committed on an earlier run.
            continue;
        }

        const std::array<std::string, 3> statements = CreateBomSql(*layer, kind, qualifiedProducts);
        CTransaction transaction(handlerContext.GetTransaction());
        CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
        for (size_t i = 0; i < statements.size(); ++i) {
            // Each statement is logged with the label at its position before it runs.
            CLog::Print(__FILE__, __LINE__, kFunction, "errormsg", KELLogLevel::Error, kLabels[i] + statements[i]);
            db.InitializeSQL(statements[i]);
            db.ExecuteSQL();
        }
        CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
    }
}
