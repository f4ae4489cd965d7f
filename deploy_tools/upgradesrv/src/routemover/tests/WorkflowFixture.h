#pragma once
// An installation for the workflow instance tests: the workspace, 2024
// metadata, new-model elements and data of tests/fixtures/workflow (see its
// README), in the installation's PostgreSQL shape, with the id-mapping tables
// as the workflow-template step leaves them.
#include "testsupport/MappingFixture.h"

#include "MigrationState.h"

#include "kel/context.h"

#include <filesystem>
#include <string>
#include <vector>

namespace routemovertest {

class WorkflowFixture : public coremovertest::MappingFixture {
protected:
    void SetUp() override
    {
        Install("workflow", {"workflow/meta2024"});
        // The id-mapping tables, as the workflow-template step's tests make them.
        db.Target().Exec(testsupport::ReadFile(std::filesystem::path(UPGRADE_FIXTURES_DIR) / "flowdef/sql/target.sql"));
        InstallData("workflow");
    }

    void TearDown() override { state.Uninitialize(); }

    // The handler context and migration state of one step with this
    // parameter object, as the runner prepares them.
    void Contexts(const std::string& parameter)
    {
        param = parameter;
        state.Uninitialize();
        if (!handler.IsInitialized()) handler.Initialize();
        CJsonObject context;
        context.CreateFrom(Context());
        state.Initialize(context);
    }

    // The id-mapping rows the workflow-template step leaves once it has
    // migrated the template 9003 and its instance 9103 (process 950).
    void MigrateLostTemplate()
    {
        db.Target().Exec(
            "INSERT INTO U_WORKFLOW_META_TEMPLATE VALUES (2463, 9003, 'tpl-lost', 'change', 'ecn', 1, 1), "
            "(2464, 9103, 'tpli-9103', 'change', 'ecn', 1, 1); "
            "INSERT INTO U_WORKFLOW_META_PROCESS VALUES (2463, 9003, 'WP_LOST', 'proc-9003', 'tpl-lost', 1, 1), "
            "(2464, 9103, 'WP_LOST', 'proc-9103', 'tpli-9103', 1, 1); "
            "INSERT INTO U_WORKFLOW_META_ACTIVITY (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, WORKFLOW_META_TEMPLATE_ID, "
            "SOURCE_WORKFLOW_META_PROCESS_ID, WORKFLOW_META_PROCESS_ID, SOURCE_WORKFLOW_META_ACTIVITY_ID, "
            "WORKFLOW_META_ACTIVITY_ID, UPGRADE_SUCCESS_FLAG) VALUES "
            "(2463, 9003, 'tpl-lost', 'WP_LOST', 'proc-9003', '0', 'act-9003-0', 1), "
            "(2464, 9103, 'tpli-9103', 'WP_LOST', 'proc-9103', '0', 'act-9103-0', 1)");
    }

    // Every 2024 table of the schema emptied, as an installation that never
    // used workflows has them; RefillLegacy puts the rows back.
    void EmptyLegacy()
    {
        for (const std::string& table : LegacyTables())
            db.Legacy().Exec("CREATE TABLE kept_" + table + " AS TABLE " + table + "; DELETE FROM " + table);
    }
    void RefillLegacy()
    {
        for (const std::string& table : LegacyTables())
            if (table.rfind("kept_", 0) == 0)
                db.Legacy().Exec("INSERT INTO " + table.substr(5) + " TABLE " + table + "; DROP TABLE " + table);
    }
    std::vector<std::string> LegacyTables()
    {
        std::vector<std::string> tables;
        for (const auto& row : db.Legacy().Query("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() "
                                                 "ORDER BY 1"))
            tables.push_back(row[0].value_or(""));
        return tables;
    }

    std::string ClassFile(const std::string& name) const { return VersionFile("workflow/class/" + name + ".json"); }
    std::string LinkFile(const std::string& name) const { return VersionFile("workflow/link/" + name + ".json"); }

    // One text per row, the columns joined by "|" (NULL as "-").
    std::vector<std::string> Rows(const std::string& sql)
    {
        std::vector<std::string> rows;
        for (const auto& row : Query(sql)) {
            std::string text;
            for (size_t i = 0; i < row.size(); ++i) text += (i ? "|" : "") + row[i].value_or("-");
            rows.push_back(text);
        }
        return rows;
    }
    // The next value the sequence hands out (drawing it).
    long long NextValue(const std::string& sequence)
    {
        return std::stoll(db.Target().Scalar("SELECT nextval('" + sequence + "')").value_or("0"));
    }
    // Every row of every table the step writes, in a fixed order.
    std::vector<std::string> Snapshot()
    {
        std::vector<std::string> all;
        for (const char* table :
             {"U_WFProcessInst", "U_WFActivityInst", "U_WFWorkitem", "U_WfTransitionInst", "U_WfParticipantInst",
              "U_WFDynamicPerform", "U_DelegateData", "U_OpinionToTargetLink", "U_WFWorkitemReviewObjectLink",
              "t_workflow_process", "t_workflow_activity", "t_workflow_task", "t_workflow_transition",
              "t_workflow_participant", "t_opinion", "t_delegate_strategy", "t_workflow_associated_class",
              "t_workflow_process_note", "t_opinion_to_target", "t_workflow_task_to_review_object",
              "t_workflow_task_to_form", "t_workflow_process_to_object", "t_workflow_process_to_opinion"}) {
            all.push_back(std::string("-- ") + table);
            for (const std::string& row : Rows(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2"))
                all.push_back(row);
        }
        for (const char* table : {"U_Opinion", "U_WFWorkitemForm", "U_WFWorkitemToForm", "U_WFAssObjClass",
                                  "U_WFProcessNote", "U_WFProcessObject"}) {
            if (!Exists(Lower(table))) continue;
            all.push_back(std::string("-- ") + table);
            for (const std::string& row : Rows(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2"))
                all.push_back(row);
        }
        return all;
    }

    static std::string Lower(std::string text)
    {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    }

    CHandlerContext handler;
    CMigrationState state;
};

}  // namespace routemovertest
