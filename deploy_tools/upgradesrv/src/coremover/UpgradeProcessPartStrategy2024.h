#pragma once
// Turns the 2024 process parts (class "PBOMPart") into parts of the new
// database. A process part either gets a new part, or is the same thing as a
// part that exists already and is mapped onto it; the rule file
// "config_process_part.json" of the version folder says which, per source
// type:
//   {"source_types": {"<SourceType>": {"internal_name": "<part_source_type>",
//                                      "fileds": [{"from": "<column>", "to": "<t_part column>"}, ...]}}}
// A process part whose "from" columns are all filled and equal to the paired
// "to" columns of parts of that part source type is mapped onto the smallest
// such part (u_need_update_part); any other process part of a listed source
// type gets a new id of seq_id_part (u_need_insert_part).
//
// Two transactions of the handler context. The first only fills the two work
// tables, and only while both are empty, so a failed run keeps its matching.
// The second writes the new parts (the mapping of "part/part.json", plus its
// "state" item a second time into process_stage_lifecycle_state), records
// every process part in "U_PBOMPart" (class id 55150), copies the history
// rows of "part/pbompart.json", links each new process BOM of
// u_need_create_pbom (the process BOM strategy's) and each parent process part
// to the parts, sets the masters of parts without one, and gives mapped parts
// the lifecycle state of their process part (of the smallest OBJ_ID among
// several). A non-empty "U_PBOMPart" marks the work as done.
//
// Names from the rule file must be plain identifiers; the source type and the
// part source type are written as literals. Nothing is caught: a refused name
// (0xA4C00001), a missing file or member and a failed statement end the step,
// and the transaction in progress keeps nothing.
#include "UpgradeStrategy.h"

#include <memory>
#include <string>
#include <vector>

class CDBConnection;
class CJsonObject;
class CUpgradeDatabase2024;

class CUpgradeProcessPartStrategy2024 : public CUpgradeStrategy {
public:
    using JsonList = std::vector<std::shared_ptr<CJsonObject>>;
    using LayerPtr = std::shared_ptr<CUpgradeDatabase2024>;

    CUpgradeProcessPartStrategy2024() = default;
    ~CUpgradeProcessPartStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    // The rule file, read into a new object.
    void GetMatchRule(CHandlerContext& handlerContext, CMigrationState& migrationState,
                      std::shared_ptr<CJsonObject>& rule);
    // The statement that fills u_need_insert_part for one source type (a list
    // of one); sourceTable is the qualified 2024 process-part table, pairs
    // the type's "fileds". A name that is not plain is refused (0xA4C00001).
    std::vector<std::string> CreateInsertSql(CHandlerContext& handlerContext, const LayerPtr& layer,
                                             const std::string& sourceType, const std::string& partSourceType,
                                             const std::string& sourceTable, const JsonList& pairs);
    // The statement that fills u_need_update_part for one source type.
    std::string CreateUpdateSql(CHandlerContext& handlerContext, const LayerPtr& layer, const std::string& sourceType,
                                const std::string& partSourceType, const std::string& sourceTable,
                                const JsonList& pairs);
    // The new parts of u_need_insert_part, one column per completed property item.
    std::string CreateInsertToPartSql(const LayerPtr& layer, const std::shared_ptr<CDBConnection>& connection,
                                      const std::string& sourceTable, const JsonList& properties);

    // The "U_PBOMPart" rows of the process parts a work table lists that it
    // does not hold yet.
    static std::string CreateMiddleTableInsertSql(const std::string& workTable);
    // Process BOM -> part links from the 2024 product-part links
    // (productPartLinkTable qualified), and part -> child part links from the
    // 2024 part-part links; neither repeats a link the table holds.
    static std::string CreateBomItemLinkSql(CUpgradeDatabase2024& layer, const std::string& productPartLinkTable);
    static std::string CreateChildLinkSql(CUpgradeDatabase2024& layer, const std::string& partPartLinkTable);
    static std::string UpdateMasterSql();
    // The process-stage lifecycle state of every mapped part.
    static std::string UpdateLifecycleStateSql(const std::string& sourceTable);

private:
    // Builds every statement of the rule before the first one runs, then logs
    // and runs them source type by source type.
    void MatchProcessParts(CHandlerContext& handlerContext, const LayerPtr& layer, const CJsonObject& rule,
                           const std::string& sourceTable);
};
