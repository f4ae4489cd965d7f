#pragma once
// Moves the 2024 process-planning tasks into the project tasks of the new
// database ("t_project_task").
//
// First the task types (UpgradeProcessTaskType): every 2024 type whose name
// "t_process_task_type" does not hold yet is inserted with its filter
// condition converted into the new form
//   {"condition": [{"internal_name": "part", "property", "operator", "value",
//                   "logic_operator": "and" | "or"}, ...]}
// (a condition that cannot be read gives {}), and every type that is nobody's
// child is hung under the root (0). Nothing more happens while the 2024
// database has no type.
//
// Then the tasks: the class migration of "processtask/processtask.json"
// (skipped once "t_project_task" holds a task from 'process'), and, in one
// transaction of the handler context, the renaming of every migrated task
// after its type (through the work table "u_task_update_name"), its links to
// the parts made from its input objects (the process-part strategy's
// u_need_insert_part and u_need_update_part) and to its performer (u_person).
// That transaction also records the marker "process_task_names_and_links" in
// "u_upgrade_info", which is what makes a later run skip it: a run that fails
// after the copy leaves the renaming and the links to the next run. A missing
// work table or u_person is logged ("table is not exist name = ...") and its
// links are left out.
//
// Type names are written into statements as literals with quotes doubled.
// Nothing is caught: a missing 2024 class or link, a missing file and a
// refused statement end the step, and the transaction in progress keeps
// nothing.
#include "UpgradeStrategy.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CUpgradeDatabase2024;
enum DBType : int32_t;

class CUpgradeProcessTask2024 : public CUpgradeStrategy {
public:
    // 2024 task type name -> its obj_id; of several rows of one name the
    // smallest obj_id.
    using TypeNameMap = std::map<std::string, int32_t>;

    CUpgradeProcessTask2024() = default;
    CUpgradeProcessTask2024(const CUpgradeProcessTask2024&) = default;
    CUpgradeProcessTask2024& operator=(const CUpgradeProcessTask2024&) = default;
    ~CUpgradeProcessTask2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    // Sets typeCount to the number of 2024 task types before anything else,
    // then migrates them in one transaction of the handler context.
    void UpgradeProcessTaskType(CHandlerContext& handlerContext, CMigrationState& migrationState, int32_t& typeCount);

    // The statements, for the database type of the layer or given.
    // "where name = " + the name as a literal (N'...' on Oracle only).
    static std::string TypeNameCondition(DBType type, const std::string& name);
    // The insert of one type, its name and condition bound.
    static std::string InsertTypeSql(CUpgradeDatabase2024& layer);
    // The tree links of every type that is no type's child.
    static std::string InsertTypeLinksSql(CUpgradeDatabase2024& layer);
    static std::string CreateTaskNameTableSql(DBType type);
    // One "u_task_update_name" row per migrated task: the name of its type,
    // or its own 2024 name (taskTable qualified).
    static std::string InsertTaskNamesSql(DBType type, const TypeNameMap& types, const std::string& taskTable);
    static std::string RenameTasksSql(DBType type);
    // Task -> part links through one work table (linkTable qualified).
    static std::string InsertInputLinksSql(CUpgradeDatabase2024& layer, const std::string& linkTable,
                                           const std::string& workTable);
    // Task -> performer links through u_person (taskTable qualified).
    static std::string InsertPerformerLinksSql(CUpgradeDatabase2024& layer, const std::string& taskTable);
};
