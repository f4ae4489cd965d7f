/*
 * Gathers the class mapping entries into a map ordered by class id, then, in one transaction taken
 * from the handler context, deletes every row of U_CLASS_MAPPING and inserts one row per map
 * entry. Both begin and commit go through CPlatformCall::Check.
 */
#include "UpgradeClassMappingStrategy2024.h"

#include "ClassMappingFile.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"

#include "kel/context.h"
#include "kel/database.h"

#include <map>

namespace {

// Registers this strategy with the strategy registry under its class name while the file's statics
// are initialised.
const CStrategyRegistration<CUpgradeClassMappingStrategy2024> s_registration("CUpgradeClassMappingStrategy2024");

const char* const kFunction = "CUpgradeClassMappingStrategy2024::Invoke";

}  // namespace

CUpgradeClassMappingStrategy2024::~CUpgradeClassMappingStrategy2024() = default;

void CUpgradeClassMappingStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    // Everything is resolved before the table is touched.
    std::map<int32_t, std::string> rows;  // the first name of a 2024 class counts
    for (const ClassMappingEntry& entry : ReadClassMappingFile(migrationState))
        rows.emplace(static_cast<int32_t>(entry.classId), entry.toClass);

    CDatabaseWrapper db(handlerContext.GetDatabaseConnection());
    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    db.InitializeSQL("DELETE FROM U_CLASS_MAPPING");
    db.ExecuteSQL();
    // Rows are inserted in ascending class id, the map's key order.
    for (const auto& [classId, internalName] : rows) {
        db.InitializeSQL("INSERT INTO U_CLASS_MAPPING(SOURCE_CLASS_ID,INTERNAL_NAME) VALUES(?, ?)");
        db.AddParameter("class_id", classId);
        db.AddParameter("internal_name", internalName);
        db.ExecuteSQL();
    }
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}
