#pragma once
// Migrates two pieces of manufacturing-process data:
//  - plan types: the 2024 class "plantype" into "t_plan_type" by the mapping
//    file "plantype/plantype.json" of the version folder, skipping names the
//    table holds; before that, the files of process document iterations
//    without a local path are given their name as one;
//  - operation documents: the 2024 link "OperationPMCappDocumentRev" into
//    "t_oper_to_process_document", from the migrated operation (the middle
//    table "U_" + each sub-class of the link's role-A class that has one) to
//    the process document that owns the linked revision
//    ("T_PROCESS_DOCUMENT_TO_REVISION"); a table that holds rows is done.
// Three transactions of the handler context, one after the other (path
// repair, plan types, operation documents); each keeps what it committed when
// a later one fails. Nothing is caught.
#include "UpgradeStrategy.h"

#include <memory>
#include <string>
#include <vector>

class CDBConnection;
class CJsonObject;
class CUpgradeDatabase2024;

class CUpgradeOperDocumentation2024 : public CUpgradeStrategy {
public:
    using PropertyList = std::vector<std::shared_ptr<CJsonObject>>;

    CUpgradeOperDocumentation2024() = default;
    ~CUpgradeOperDocumentation2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    void UpgradePlanType(CHandlerContext& handlerContext, CMigrationState& migrationState);

    static std::string RepairLocalPathSql();
    // From the completed property items (planTypeTable qualified).
    static std::string InsertPlanTypesSql(CUpgradeDatabase2024& layer, const std::shared_ptr<CDBConnection>& connection,
                                          const std::string& planTypeTable, const PropertyList& properties);
    // For one operation class (linkTable qualified).
    static std::string InsertOperDocumentsSql(CUpgradeDatabase2024& layer, const std::string& linkTable,
                                              const std::string& operationClass);
};
