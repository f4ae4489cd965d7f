/*
 * Runs the link migration of change objects as one registered strategy. It first checks which
 * change kinds have a middle table on the handler context's connection. It then calls the
 * manager's link operations for each present kind in a fixed order. Five operations cover notices
 * and four cover requests, because only notices get the request links. Each operation that returns
 * true has its success text logged.
 */
#include "UpgradeChangeLinkStrategy2024.h"

#include "StrategyRegistry.h"
#include "TablePresence.h"
#include "UpgradeChangeDataMgr2024.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "kel/context.h"
#include "kel/exception.h"
#include "kel/log.h"

#include <functional>

namespace {

// The function name attached to every log record of Invoke.
const char* const kFunction = "CUpgradeChangeLinkStrategy2024::Invoke";

// Registers the class under its own name during static initialization, so the strategy registry
// knows it by that name.
CStrategyRegistration<CUpgradeChangeLinkStrategy2024> s_registration("CUpgradeChangeLinkStrategy2024");

}  // namespace

CUpgradeChangeLinkStrategy2024::CUpgradeChangeLinkStrategy2024() = default;
CUpgradeChangeLinkStrategy2024::CUpgradeChangeLinkStrategy2024(const CUpgradeChangeLinkStrategy2024& other) = default;
CUpgradeChangeLinkStrategy2024& CUpgradeChangeLinkStrategy2024::operator=(const CUpgradeChangeLinkStrategy2024& other) =
    default;
CUpgradeChangeLinkStrategy2024::~CUpgradeChangeLinkStrategy2024() = default;

void CUpgradeChangeLinkStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const std::shared_ptr<CDBConnection> connection = handlerContext.GetDatabaseConnection();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    // Returns false, after logging, when the kind's middle table is missing under both its name
    // and its upper-case form. A false result skips every operation of that kind.
    auto present = [&](const char* kind) {
        const std::string middleTable = CUpgradeDatabase2024::GetMiddleTableName(kind);
        if (CTablePresence::Exists(*layer, connection, middleTable)) return true;
        // No 2024 change object of the kind, or the change-order step has not run.
        CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                    "middleTable " + middleTable + " is not exist, the links of the class are skipped. class:" + kind);
        return false;
    };
    // Both checks run before any operation, and their results stay fixed for the whole run.
    const bool notices = present("ecn");
    const bool requests = present("ecr");

    // One manager serves every operation. The lambdas capture it by reference, and it lives until
    // Invoke returns.
    CUpgradeChangeDataMgr2024 manager(handlerContext, migrationState);
    struct Operation {
        bool runs;
        std::function<bool()> call;
        const char* message;
    };
    // Array order is the run order: all notice operations first, then all request operations. A
    // throw from any call leaves Invoke and skips the rest.
    const Operation operations[] = {
        {notices, [&] { return manager.UpgradeEcmRelatedObj("ecn", "t_ecmrelatedobj", "t_ecn_to_changeable_object"); },
         "UpgradeEcmRelatedObj for ecn successful"},
        {notices, [&] { return manager.UpgradeEcmBelongedObj("ecn", "t_ecmbelongedobj", "t_form_to_owner"); },
         "UpgradeEcmBelongedObj for ecn successful"},
        {notices, [&] { return manager.UpgradeFMSignature("ecn", "t_signable_object_to_signature"); },
         "UpgradeFMSignature for ecn successful"},
        {notices, [&] { return manager.UpgradeFMRefDoc("ecn", "t_form_to_reference_documenation"); },
         "UpgradeFMRefDoc for ecn successful"},
        {notices, [&] { return manager.UpgradeEcnRelatedEcr("ecn", "t_ecn_to_ecr"); },
         "UpgradeEcnRelatedEcr for ecn successful"},
        {requests, [&] { return manager.UpgradeEcmRelatedObj("ecr", "t_ecmrelatedobj", "t_ecr_to_changeable_object"); },
         "UpgradeEcmRelatedObj for ecr successful"},
        {requests, [&] { return manager.UpgradeEcmBelongedObj("ecr", "t_ecmbelongedobj", "t_form_to_owner"); },
         "UpgradeEcmBelongedObj for ecr successful"},
        {requests, [&] { return manager.UpgradeFMSignature("ecr", "t_signable_object_to_signature"); },
         "UpgradeFMSignature for ecr successful"},
        {requests, [&] { return manager.UpgradeFMRefDoc("ecr", "t_form_to_reference_documenation"); },
         "UpgradeFMRefDoc for ecr successful"},
    };
    // Operations of an absent kind are never called. The success text is logged with the code of
    // CKELStatus::OK.
    for (const Operation& operation : operations)
        if (operation.runs && operation.call())
            KEL_LOG_ERROR(kFunction, operation.message, CKELStatus::OK().GetErrorCode());
}
