/*
 * Fills the migration state first, which opens the database connection, and only then sets up the
 * handler context from it, so the order of the two calls matters. The handler context is given the
 * acting user, which is restored from the database unless its "no_restore_flag" is true, and then
 * permission and audit centres for that user. The audit centre is also registered with the
 * process-wide audit manager.
 */
#include "MigrationStateFactory.h"

#include "MigrationState.h"

#include "kel/audit.h"
#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/permission.h"
#include "kel/query.h"

void CMigrationStateFactory::InitializeContext(const CJsonObject& context, CHandlerContext& handlerContext,
                                               CMigrationState& migrationState)
{
    migrationState.Initialize(context);
    InitializeHandleContext(migrationState, handlerContext);
    // Statement tracing off on both connections, the 2024 one first.
    migrationState.GetDatabaseConnection()->SetStatementTrace(false);
    handlerContext.GetDatabaseConnection()->SetStatementTrace(false);
}

void CMigrationStateFactory::InitializeHandleContext(const CMigrationState& migrationState, CHandlerContext& handlerContext)
{
    handlerContext.SetService("upgrade");
    handlerContext.SetUser(migrationState.GetUser());
    handlerContext.SetSnapshot(std::shared_ptr<CEntity>());
    handlerContext.SetLang(migrationState.GetLang());
    handlerContext.SetVault("");
    handlerContext.Initialize();

    CSimpleQuery query(handlerContext);
    std::shared_ptr<CEntity> user = handlerContext.GetUser();
    // The user is restored unless it carries "no_restore_flag" set to true.
    bool restore = true;
    if (user->IsExist("no_restore_flag") && user->GetBoolValue("no_restore_flag")) restore = false;
    if (restore) {
        // The name from the context is read before Restore, which may overwrite it with the stored
        // one.
        const auto [hasName, name] = user->GetPropertyStringValue("name");
        if (!query.Restore(*user)) {
            CLog::Print(__FILE__, __LINE__, "CMigrationStateFactory::InitializeHandleContext", "errormsg",
                        KELLogLevel::Error, "The user not exists. user=" + user->ToJson() + KELHrText(KELCode::UserNotExist));
            throw CKELException(KELCode::UserNotExist);
        }
        const std::string personType = user->GetLookupValue("person_type");
        // The context's non-empty name is put back when the stored person is not of type "user";
        // users keep the name stored in the database.
        if (hasName && !name.empty() && personType != "user") user->SetStringValue("name", name);
    }

    handlerContext.SetAuthCenter(std::make_shared<CCslAuthCenterImpl>(handlerContext, handlerContext.GetUser()));

    auto audit = std::make_shared<CAuditCenterImpl>(handlerContext);
    audit->Init();
    handlerContext.SetAuditCenter(audit);
    // The centre is also registered globally, so it outlives this context unless removed
    // elsewhere.
    CAuditMgr::Instance().AddCenter(audit);
}
