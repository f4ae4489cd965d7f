#pragma once
// The strategy of the step "QueryWorkflowTemplate": the old workflow
// templates of the 2024 database (class "wftemplate") for the panel's
// classification page, each with the classification and use type the panel
// saved for it in the version folder's
// "client/workflow_template/wftemplate_classification.json" (entries named by
// the decimal object id; "" when there is none).
//
// Result: {"workflow_template": [{"object_id", "name", "file_name",
// "classification", "use_type"}, ...]} in the order the table gives its rows;
// no result at all when the table has none. It only reads. A saved entry of a
// listed template that is not an object fails with 0xA4C00004
// "json member [<id>] is not Object!"; other failures are those of the 2024
// model, the SQL layer's factory, the statements and the JSON reader.
#include "UpgradeStrategy.h"

class CQueryWorkflowTemplateStrategy2024 : public CUpgradeStrategy {
public:
    CQueryWorkflowTemplateStrategy2024() = default;
    CQueryWorkflowTemplateStrategy2024(const CQueryWorkflowTemplateStrategy2024& other) = default;
    CQueryWorkflowTemplateStrategy2024& operator=(const CQueryWorkflowTemplateStrategy2024& other) = default;
    ~CQueryWorkflowTemplateStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
