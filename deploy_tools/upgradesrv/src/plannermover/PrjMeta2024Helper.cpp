/*
 * Looks up a link by name in the run's loaded 2024 client model and returns its table name,
 * failing with a logged error when the model has no such link.
 */
#include "PrjMeta2024Helper.h"

#include "LoggedFailure.h"

#include "MetaCodes2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"

std::string CPrjMeta2024Helper::GetLinkTable(CMigrationState& migrationState, const std::string& linkName)
{
    const std::shared_ptr<CMetaLink2024> link =
        CMetaMgr2024::Instance().LoadClientMeta(migrationState)->GetLink(linkName);
    if (!link)
        FailLogged("CPrjMeta2024Helper::GetLinkTable", "link [" + linkName + "] not exist.",
                   MetaCode2024::LinkNotExist);
    return link->GetTableName();
}
