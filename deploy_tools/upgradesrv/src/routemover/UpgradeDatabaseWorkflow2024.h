#pragma once
// The workflow instance SQL layer: the statements that fill the middle tables
// of the 2024 workflow instances (and a few new link tables directly), each
// one INSERT ... SELECT run on the target connection inside the caller's
// transaction. 2024 definition ids become new workflow metadata ids through
// the id-mapping tables of the workflow-template step ("U_WORKFLOW_META_*").
// Where a statement keeps the 2024 object ids, the class's id sequence is
// moved above the largest id of the whole 2024 table afterwards (never down).
//
// Typical use (the caller begins and commits the transaction):
//   auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
//   auto workflow = CUpgradeDatabaseWorkflow2024Factory::CreateUpgradeDatabase(type, layer);
//   workflow->SetUpgradeParam(migrationState.GetParam());
//   workflow->InsertWFProcessInstMiddleTable(connection, dbName, dbUser);
//
// The 2024 tables are named by the foundation layer's GetQualifiedTableName
// (which quotes a database name or user that is not plain); middle-table
// names made from 2024 class names must be plain identifiers (0xA4C00001
// otherwise, before any statement of the operation). The process selection's
// dates are bound, never pasted. A refused statement throws the platform's
// exception; nothing is caught here.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CDBConnection;
class CJsonObject;
class CMetaDictionary2024;
class CUpgradeDatabase2024;

class CUpgradeDatabaseWorkflow2024 {
public:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;
    using Meta2024Ptr = std::shared_ptr<CMetaDictionary2024>;

    explicit CUpgradeDatabaseWorkflow2024(const std::shared_ptr<CUpgradeDatabase2024>& layer);
    CUpgradeDatabaseWorkflow2024(const CUpgradeDatabaseWorkflow2024&) = delete;
    CUpgradeDatabaseWorkflow2024& operator=(const CUpgradeDatabaseWorkflow2024&) = delete;

    virtual ~CUpgradeDatabaseWorkflow2024();
    // The process instances of the selection (SetUpgradeParam) whose template,
    // template-to-process link and process definition are mapped.
    virtual void InsertWFProcessInstMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                const std::string& dbUser);
    // The activity instances, work items, transition and participant
    // instances of the processes in "U_WFProcessInst"; the dynamic performers
    // become participants with ids drawn after the participants' restart.
    virtual void InsertWFActivityInstMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                 const std::string& dbUser);
    virtual void InsertWFWorkitemMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                             const std::string& dbUser);
    virtual void InsertWfTransitionInstMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                   const std::string& dbUser);
    virtual void InsertWfParticipantInstMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                    const std::string& dbUser);
    virtual void InsertWFDynamicPerformMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                   const std::string& dbUser);
    // The new opinion-to-target and process-to-opinion links of the opinions
    // of migrated processes, written directly.
    virtual void InsertOpinionToTarget(const ConnectionPtr& connection, const std::string& dbName,
                                       const std::string& dbUser);
    virtual void InsertProcessToOpinion(const ConnectionPtr& connection, const std::string& dbName,
                                        const std::string& dbUser);
    // Every delegation record, with the new ids of its templates joined by ", "
    // (null when none was migrated).
    virtual void InsertDelegateDataMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                               const std::string& dbUser) = 0;
    // One statement per role-B class of the 2024 links that has a middle
    // table (6501 and 6503 left out); a link is recorded once.
    virtual void InsertOpinionToTargetLinkMiddleTable(const Meta2024Ptr& meta, const ConnectionPtr& connection,
                                                      const std::string& dbName, const std::string& dbUser);
    // One link per migrated (process, opinion) of the 2024 opinion links.
    virtual void InsertProcessToOpinionFromOpinionLink(const ConnectionPtr& connection, const std::string& dbName,
                                                       const std::string& dbUser);
    // One statement per role-B class (each must have a middle table); ids kept.
    virtual void InsertWFWorkitemReviewObjectLinkMiddleTable(const Meta2024Ptr& meta, const ConnectionPtr& connection,
                                                             const std::string& dbName, const std::string& dbUser);
    // A link from the work item's root process to each form (its
    // "U_WFWorkitemForm" row) of the work-item-to-form links whereSql selects.
    virtual void InsertProcessToOpinionFromWorkitemForm(const ConnectionPtr& connection, const std::string& dbName,
                                                        const std::string& dbUser, const std::string& whereSql);

    // The 2024 process instances the selection (SetUpgradeParam) takes, counted.
    int64_t CountSelectedProcesses(const ConnectionPtr& connection, const std::string& dbName,
                                   const std::string& dbUser) const;
    // (process instance, template) of the selected process instances whose
    // template (2463) has no row in "U_WORKFLOW_META_TEMPLATE", by template
    // and process; instances without a template id are not asked about.
    std::vector<std::pair<int64_t, int64_t>> QueryProcessesOfUnmigratedTemplates(const ConnectionPtr& connection,
                                                                               const std::string& dbName,
                                                                               const std::string& dbUser) const;

    // The parameter object {"state", "from", "to"}; only the process-instance
    // fill and the two selection queries read it, and fail without one.
    void SetUpgradeParam(const std::shared_ptr<CJsonObject>& param);
    std::shared_ptr<CJsonObject> GetUpgradeParam() const;

protected:
    // The 2024 table as a statement on the target connection names it.
    std::string Qualified(const std::string& dbName, const std::string& dbUser, const std::string& table) const;
    // The next value of "seq_id_" + internal name, as an expression.
    std::string NextId(const std::string& internalName) const;
    // Moves "seq_id_" + internal name above the largest obj_id of the 2024 table.
    void RebaseSequence(const ConnectionPtr& connection, const std::string& internalName,
                        const std::string& qualifiedTable) const;
    static void Execute(const ConnectionPtr& connection, const std::string& sql);

    // The delegation statement with the dialect's aggregation of the template
    // ids: `aggregateHead` + the templates' FROM and WHERE + `aggregateTail`.
    void WriteDelegateData(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                           const std::string& aggregateHead, const std::string& aggregateTail);
    // The process-to-opinion statement of the opinion links, with the
    // dialect's form of the 2024 activity definition id compared as text.
    void WriteProcessToOpinionFromOpinionLink(const ConnectionPtr& connection, const std::string& dbName,
                                              const std::string& dbUser, const std::string& activityDefinition);

private:
    // The checked middle tables of the distinct role-B classes of a 2024 link
    // table, in the order the database gives the ids; ids in `skipped` are
    // left out, and so are classes without a middle table when
    // `onlyExisting` is set.
    std::vector<std::string> RoleBMiddleTables(const Meta2024Ptr& meta, const ConnectionPtr& connection,
                                               const std::string& dbName, const std::string& dbUser,
                                               const std::string& linkTable, const std::vector<uint32_t>& skipped,
                                               bool onlyExisting) const;

    std::shared_ptr<CUpgradeDatabase2024> m_layer;
    std::shared_ptr<CJsonObject> m_param;
};
