#pragma once
// The migrator of the workflow instance step: one operation per special
// workflow table, each given the path of its mapping file in the version
// folder's "workflow/class" (or "workflow/link") folder, in the class
// mapping format of the data migrator ("from_class", "to_class",
// "properties", "keep_id", "ignore_same_id").
//
// Typical use (in the step's fixed order, for the tables read later):
//   CUpgradeWorkflowMgr2024 mgr(handlerContext, migrationState);
//   mgr.UpgradeWFProcessInst(version + "/workflow/class/WFProcessInst.json");
//   mgr.UpgradeWFActivityInst(version + "/workflow/class/WFActivityInst.json");
//
// Each migration copies one 2024 table through its middle table "U_" +
// "from_class" in one transaction of the handler context: it is passed over
// when the 2024 table is empty or the middle table holds rows already (an
// "infomsg" record when the two counts differ). The process instances follow
// the administrator's selection ("param" of the migration state); activity
// instances, work items, transition and participant instances, dynamic
// performers and review-object links follow the processes; opinions, work-item
// forms and delegation data do not.
//
// The layer-filled middle tables ("U_WFProcessInst", ...), the class-to-link
// ones ("U_OpinionToTargetLink", "U_WFWorkitemReviewObjectLink") and the
// id-mapping tables of the workflow-template step must exist; the opinion,
// work-item form and work-item-to-form middle tables are made when missing.
// Failures are the callees' exceptions (mapping file, metadata, statements);
// the failing migration's transaction is not committed, earlier ones stay.
#include <string>
#include <vector>

#include "UpgradeDataMgr2024.h"

class CUpgradeDatabase2024;
class CUpgradeDatabaseWorkflow2024;

class CUpgradeWorkflowMgr2024 : public CUpgradeDataMgr2024 {
public:
    CUpgradeWorkflowMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeWorkflowMgr2024(const CUpgradeWorkflowMgr2024& other);
    ~CUpgradeWorkflowMgr2024() override;

    // Middle tables filled by the workflow instance SQL layer.
    void UpgradeWFProcessInst(const std::string& configFile);
    void UpgradeWFActivityInst(const std::string& configFile);
    void UpgradeWFWorkitem(const std::string& configFile);
    void UpgradeWfTransitionInst(const std::string& configFile);
    void UpgradeWfParticipantInst(const std::string& configFile);
    void UpgradeWFDynamicPerform(const std::string& configFile);
    void UpgradeDelegateData(const std::string& configFile);
    // The opinions that are no target link's opinion of the classes 6501 and
    // 6503, and the work-item forms with "Notify"; each copied row's handler is
    // its last modifier.
    void UpgradeOpinion(const std::string& configFile);
    void UpgradeWFWorkitemForm(const std::string& configFile);

    // 2024 classes whose rows become links of the new model ("to_class" names
    // the link); the opinion links also link each migrated opinion to its process.
    void UpgradeOpinionToTargetLink(const std::string& configFile);
    void UpgradeWFWorkitemReviewObjectLink(const std::string& configFile);
    // The work-item-to-form links of the forms taken by UpgradeWFWorkitemForm
    // (nothing, and its file unread, while "U_WFWorkitemForm" is missing),
    // with a process-to-opinion link per form.
    void UpgradeWFWorkitemToForm(const std::string& configFile);

protected:
    // The opinion migration's WHERE text: the opinions that are no role A of
    // the new opinion-to-target table yet, nor of a 2024 link to an object of
    // the classes 6501 and 6503.
    static std::string OpinionWhereSql(CUpgradeDatabase2024& layer, const std::string& dbName,
                                       const std::string& dbUser);
    // Sets the handler of each opinion the middle table's rows name to its
    // last modifier.
    static std::string HandlerFixupSql(const std::string& middleTable);

private:
    using WorkflowLayerFill = void (CUpgradeDatabaseWorkflow2024::*)(const std::shared_ptr<CDBConnection>&,
                                                                      const std::string&, const std::string&);
    using WorkflowLinkFill = void (CUpgradeDatabaseWorkflow2024::*)(const std::shared_ptr<CMetaDictionary2024>&,
                                                                     const std::shared_ptr<CDBConnection>&,
                                                                     const std::string&, const std::string&);

    // LoadPropertiesByConfig for a 2024 class that becomes a link: the 2024
    // rows counted on the 2024 connection by the bare table name, "to_class"
    // a link of the new model whose fields and table the copy takes.
    void LoadPropertiesClass2LinkByConfig(const std::string& configFile, const std::string& whereSql,
                                          bool& needUpgrade, std::string& middleTable, PropertyList& properties,
                                          bool& updateCreator, bool& keepId, bool& ignoreSameId, std::string& dbName,
                                          std::string& dbUser, std::string& personTable, std::string& fromClass,
                                          std::string& fromTable, std::string& toLink, std::string& toTable);

    // What a class copy needs, as the preparation gives it.
    struct ClassCopy {
        bool needUpgrade = false;
        bool updateCreator = false;
        bool keepId = true;
        bool ignoreSameId = false;
        std::string middleTable, dbName, dbUser, personTable, fromName, fromTable, toName, toTable;
        PropertyList properties;
    };
    // LoadPropertiesByConfig, or with `toLink` LoadPropertiesClass2LinkByConfig.
    ClassCopy PrepareClassCopy(const std::string& configFile, const std::string& whereSql, bool toLink);
    // The copy through the filled middle table, then the creators and
    // modifiers when the copy fills them.
    static void CopyRows(CUpgradeDatabase2024& layer, const std::shared_ptr<CDBConnection>& connection,
                         const ClassCopy& copy);

    // A migration whose middle table the workflow layer fills with `fill`.
    void MigrateLayerFilled(const std::string& configFile, const char* function, WorkflowLayerFill fill,
                            bool selectsProcesses = false);
    // A migration of the 2024 rows whereSql selects, through a class middle
    // table, ending with the opinion handler fix-up of the copied rows.
    void MigrateWhereFiltered(const std::string& configFile, const std::string& whereSql, const char* function);
    // A class-to-link migration whose middle table `fill` fills; with
    // `linkProcesses` the copied opinions are linked to their processes.
    void MigrateClassToLink(const std::string& configFile, const char* function, WorkflowLinkFill fill,
                            bool linkProcesses);
};
