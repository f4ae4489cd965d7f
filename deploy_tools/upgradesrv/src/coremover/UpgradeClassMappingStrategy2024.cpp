#include "UpgradeClassMappingStrategy2024.h"

#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/meta.h"

#include <map>

namespace {

const CStrategyRegistration<CUpgradeClassMappingStrategy2024> s_registration("CUpgradeClassMappingStrategy2024");

const char* const kFunction = "CUpgradeClassMappingStrategy2024::Invoke";

}  // namespace

CUpgradeClassMappingStrategy2024::~CUpgradeClassMappingStrategy2024() = default;

void CUpgradeClassMappingStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    CJsonObject mapping;
    mapping.CreateFromFile(migrationState.GetVersionUpgradeCfgPath() + "/class_mapping.json");
    std::vector<std::string> names;
    mapping.GetAllKey(names);

    // Everything is resolved before the table is touched.
    const std::shared_ptr<CMetaDictionary> newMeta = CNewMetaDictionary::Get();
    std::map<int32_t, std::string> rows;  // the first name of a 2024 class counts
    for (const std::string& name : names) {
        if (!meta->ExistClass(name)) continue;
        const auto classId = static_cast<int32_t>(meta->GetClass(name)->GetClassId());
        rows.emplace(classId, newMeta->QueryClass(mapping.GetStringValue(name))->GetInternalName());
    }

    CDatabaseWrapper db(handlerContext.GetDatabaseConnection());
    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    db.InitializeSQL("DELETE FROM U_CLASS_MAPPING");
    db.ExecuteSQL();
    for (const auto& [classId, internalName] : rows) {
        db.InitializeSQL("INSERT INTO U_CLASS_MAPPING(SOURCE_CLASS_ID,INTERNAL_NAME) VALUES(?, ?)");
        db.AddParameter("class_id", classId);
        db.AddParameter("internal_name", internalName);
        db.ExecuteSQL();
    }
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}
