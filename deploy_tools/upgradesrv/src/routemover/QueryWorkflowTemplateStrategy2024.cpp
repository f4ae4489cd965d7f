/*
 * The strategy collects the 2024 workflow templates for the classification page. It asks the 2024
 * metadata for the "wftemplate" class's table, qualifies it for the migration's database and user,
 * and counts its rows. It returns without setting any result when the count is zero. Otherwise it
 * reads each row into a JSON item with empty classification and use type. It then overlays the two
 * values from the saved classification file, when that file exists. The list is set as the
 * strategy's result under "workflow_template".
 */
#include "QueryWorkflowTemplateStrategy2024.h"

#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/os.h"

#include <memory>
#include <string>
#include <vector>

namespace {
// The registration is made under the class name, which is the name the strategy factory creates it
// by.
const CStrategyRegistration<CQueryWorkflowTemplateStrategy2024> s_registration("CQueryWorkflowTemplateStrategy2024");
}  // namespace

CQueryWorkflowTemplateStrategy2024::~CQueryWorkflowTemplateStrategy2024() = default;

void CQueryWorkflowTemplateStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const std::shared_ptr<CMetaDictionary2024> meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    // The table name comes from the 2024 metadata rather than being fixed text.
    const std::string table = meta->GetClass("wftemplate")->GetTableName();
    const std::shared_ptr<CDBConnection> connection = migrationState.GetDatabaseConnection();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const std::string source = layer->GetQualifiedTableName(migrationState.GetDBName(), migrationState.GetDBUser(), table);
    if (layer->QueryCount(connection, source) == 0) return;

    std::vector<std::shared_ptr<CJsonObject>> items;
    {
        CDatabaseWrapper db(connection);
        db.InitializeSQL("select * from " + source);
        CRecordsetWrapper rows(db.ExecuteSQLResult());
        for (; !rows.IsEof(); rows.MoveNext()) {
            auto item = std::make_shared<CJsonObject>();
            item->SetInt32Value("object_id", rows.GetInt32Field("obj_id"));
            item->SetStringValue("name", rows.GetStringField("name"));
            item->SetStringValue("file_name", rows.GetStringField("file_name"));
            // Both keys start empty, so a template without a saved entry still carries them.
            item->SetStringValue("classification", "");
            item->SetStringValue("use_type", "");
            items.push_back(item);
        }
    }

    const std::string path =
        migrationState.GetVersionUpgradeCfgPath() + "/client/workflow_template/wftemplate_classification.json";
    if (CFilePathHelper::FilePathExists(path)) {
        CJsonObject saved;
        saved.CreateFromFile(path);
        for (const auto& item : items) {
            // Saved entries are keyed by the decimal object id; object id 17, for example, looks
            // up "17". Templates without an entry keep their empty values.
            const std::string key = std::to_string(item->GetInt32Value("object_id"));
            if (!saved.IsExist(key)) continue;
            const std::shared_ptr<CJsonObject> entry = GetJsonObject(saved, key);
            item->SetStringValue("classification", entry->GetStringValue("classification"));
            item->SetStringValue("use_type", entry->GetStringValue("use_type"));
        }
    }

    auto result = std::make_shared<CJsonObject>();
    SetJsonObjectList(*result, "workflow_template", items);
    SetResult(result);
}
