/*
 * Adds to the data migrator a property loader for class mapping files and a link copy bound to a
 * middle table that the caller names, both built on the base class's mapping helpers.
 */
#include "PrjUpgradeDataMgr2024.h"

#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaClass2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/json.h"

CPrjUpgradeDataMgr2024::CPrjUpgradeDataMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CUpgradeDataMgr2024(handlerContext, migrationState)
{
}

CPrjUpgradeDataMgr2024::CPrjUpgradeDataMgr2024(const CPrjUpgradeDataMgr2024& other) = default;

CPrjUpgradeDataMgr2024::~CPrjUpgradeDataMgr2024() = default;

void CPrjUpgradeDataMgr2024::LoadClassProperties(const std::string& configFile, PropertyList& properties)
{
    CJsonObject config;
    Meta2024Ptr meta;
    ClassPlan plan;
    // OpenClassMapping fills config, meta and plan from the file. Its plan.fromTable is counted
    // before PlanClass completes the property list.
    const std::shared_ptr<CMetaClass2024> fromClass = OpenClassMapping(configFile, config, meta, plan);
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    // The 2024 login reaches its own tables by their bare names.
    if (layer->QueryCount(GetMigrationState().GetDatabaseConnection(), plan.fromTable) == 0) return;
    PlanClass(config, meta, fromClass, plan);
    // The move replaces whatever the caller's list held before.
    properties = std::move(plan.properties);
}

void CPrjUpgradeDataMgr2024::UpgradeLink(const std::string& configFile, const std::string& middleTable)
{
    // The two flags of LinkRun are passed unchanged to the base MigrateLink, and the function name
    // labels its log records.
    MigrateLink(configFile, LinkRun{"CPrjUpgradeDataMgr2024::UpgradeLink", middleTable, true, true});
}
