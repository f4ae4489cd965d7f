#pragma once
// One run of the workflow-template step: reads the 2024 templates (class
// "WfTemplate", 2463) and their template instances ("WFProcessTemplate",
// 2464), converts each XML definition into a template file of a new run
// folder (the version folder's "client/workflow_template/" + local start time
// "%Y%m%d%H%M%S" + "/", templates in "WFTemplate/", instances in
// "WfTemplateIns/"), records the ids in the id-mapping tables and moves the
// usage restrictions to the platform services.
//
// Typical use (the strategy of "upgradeWorkflowTemplate"):
//     CWfTemplateUpgrader upgrader(handlerContext, migrationState);
//     std::shared_ptr<CJsonObject> result = upgrader.Invoke();
//     // {"upgrade_folder": run folder, "failed_info": {"templates": [...], "instances": [...]}}
//
// A template already recorded is skipped with all its instances; an instance
// is converted only when the administrator's "state" filter selects it
// (QueryInstanceIDsByState), and its activities keep the template's marks.
// A record whose conversion fails costs only itself (a "failed_info" text),
// and so does a failed usage-restriction upgrade. Everything else ends the
// run as CKELException: a missing base folder (0xA4C00049) or script mapping
// (0xA4C00048), an unsupported database type (0xA4C0002D) and every database
// error; rows that earlier records committed and files already written stay.
// A missing organisation or role middle table is read as no rows (an
// "infomsg" names it): only a template naming such a participant fails.
#include <cstdint>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SupportUpgradeHandler.h"

class CEntity2024;
class CJsonObject;
class CUpgradeDatabase2024;

class CWfTemplateUpgrader : public CSupportUpgradeHandler {
public:
    using EntityList = std::vector<std::shared_ptr<CEntity2024>>;

    CWfTemplateUpgrader(CHandlerContext& handlerContext, CMigrationState& migrationState);
    ~CWfTemplateUpgrader() override;

    // Every record of GetTemplateClassName's class.
    virtual EntityList QueryData();
    // The template instances of one template (link "WFTemplateInstance", role A).
    virtual EntityList QueryRelatedData(const std::shared_ptr<CEntity2024>& templateRecord);
    virtual std::string GetTemplateClassName();
    virtual std::string GetSourceClassName();
    virtual uint32_t GetSourceClassID();

    // The object ids of the template instances that a process instance
    // admitted by the parameter's "state" ("from", "to") runs on.
    std::set<int32_t> QueryInstanceIDsByState();
    // The middle table "U_" + class name: decimal "source_object_id" -> "object_id";
    // empty when the table does not exist.
    std::shared_ptr<CJsonObject> GetMidTableData(const std::string& className);

    std::shared_ptr<CJsonObject> Invoke();

    // The selection statement: "state" 0, 2 with a date range (two "?"), 2
    // without one, any other value; the four 2024 tables qualified by the layer.
    static std::string InstanceSelectionSql(CUpgradeDatabase2024& layer, const std::string& dbName,
                                            const std::string& dbUser, int32_t state, bool dateRange);
    // The run folder name of a local time: "%Y%m%d%H%M%S".
    static std::string RunFolderStamp(std::time_t time);
};
