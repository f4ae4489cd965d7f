#pragma once
// The project change forms: every (2024 change form, linked task) pair whose
// task and owner project are migrated becomes a task change request, an item
// owned by it and the link between them, recorded in the middle table
// "u_pmchangeform" (which the version's database scripts create); the items'
// JSON change contents are then rewritten into the current form.
//
// The request and item columns come from the class mapping files
// "projectmanagement/change_form/pmchangeform_to_request.json" and
// "..._to_item.json" of the version folder. All of it runs in one transaction
// of the handler context: a failure keeps nothing. A filled middle table marks
// the step as done: the run writes the "errormsg" record "middle table
// [u_pmchangeform] is not empty!<hr=0xA4C00000>" and ends normally. Without
// the task or project middle table ("U_PMTASK", "U_PMPROJECT": no 2024 tasks
// or projects) there is no form to migrate: an "infomsg" record names it and
// the run ends, the middle table left empty for a later run.
//
// Contents: the source content gets the current names of four keys (the old
// key stays), the task's "object_id" and "internal_name", its owner project's
// keys and "task_code" ("PT_" + the task id, at least six digits); the change
// content is the converted source content with the change content's members
// laid over it, then renamed the same way. An empty or NULL content counts as
// {}; one that is not a JSON object fails the step.
#include "UpgradeStrategy.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDBConnection;
class CJsonObject;
class CUpgradeDatabase2024;

class CPrjUpgradeChangeFormStrategy2024 : public CUpgradeStrategy {
public:
    CPrjUpgradeChangeFormStrategy2024() = default;
    ~CPrjUpgradeChangeFormStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    void InsertClassToMiddleTable(CHandlerContext& handlerContext, const std::string& dbName,
                                  const std::string& dbUser, const std::string& middleTable);
    void UpgradeRequestData(CHandlerContext& handlerContext, CMigrationState& migrationState);
    void UpgradeItemData(CHandlerContext& handlerContext, CMigrationState& migrationState);
    void BuildRequestItemRelation(CHandlerContext& handlerContext, CMigrationState& migrationState);
    void RepairSourceChangeContent(CHandlerContext& handlerContext, CMigrationState& migrationState);

    // The statements, built for a SQL layer.
    using PropertyList = std::vector<std::shared_ptr<CJsonObject>>;
    static std::string InsertMiddleTableSql(CUpgradeDatabase2024& layer, const std::string& dbName,
                                            const std::string& dbUser, const std::string& middleTable);
    // INSERT INTO targetTable(insertPrefix, to_field...) SELECT selectPrefix,
    // the property expressions FROM the 2024 table (sourceAlias) joined to the
    // middle table (middleAlias).
    static std::string GeneratePropertySQL(CUpgradeDatabase2024& layer,
                                           const std::shared_ptr<CDBConnection>& connection,
                                           const std::string& dbName, const std::string& dbUser,
                                           const std::string& middleAlias, const std::string& sourceAlias,
                                           const std::string& sourceTable, const std::string& targetTable,
                                           const std::string& middleTable, const PropertyList& properties,
                                           const std::string& selectPrefix, const std::string& insertPrefix);
    static std::string BuildRelationSql(CUpgradeDatabase2024& layer);
    static const char* const kRepairQuery;

    static void ConvertSourceChangeContent(std::string& content, const std::string& projectName, int64_t projectId,
                                           const std::string& taskName, int64_t taskId);
    static void ConvertChangeContent(std::string& content, const std::string& sourceContent);

private:
    // The new items of one of the two kinds, from the 2024 change forms.
    void UpgradeData(CHandlerContext& handlerContext, CMigrationState& migrationState, const char* mappingFile,
                     const char* targetTable, const char* selectPrefix, const char* insertPrefix);
};
