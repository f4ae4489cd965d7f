#pragma once
// Moves the 2024 usage restrictions of workflow templates to the platform
// services: the kinds in force (2024 global parameter "WFTEMPLATE_CONSTRAINT",
// words split at ";" and lower-cased) become the configuration item
// "usage_restriction" of the workflow designer, and each restriction link row
// one registration of the template with the workflow-metadata service, under
// the new organisation unit, role or person ("organization", "role",
// "person"; "inherit_flag" for organisation units only) or under the new
// class of an associated object type ("assobjtype"). Other words are only
// listed in the configuration item.
//
// Typical use (after the run converted its templates):
//     CWfTemplateConstraintUpgrader constraints(handlerContext, migrationState);
//     CKELStatus status = constraints.Upgrade();
//
// Upgrade never throws: every failure is logged ("errormsg", 40000) and
// returned as a failed status whose message says why. A link row whose
// participant or template has no new id is logged and skipped, also when the
// participant's class has no middle table (an "infomsg" names it); an associated
// object type without its "WfAssObjType" row or without a class mapping ends
// the step with a failed status. Nothing already sent is taken back.
#include <cstdint>
#include <map>
#include <string>

#include "SupportUpgradeHandler.h"
#include "kel/exception.h"

class CMetaDictionary2024;

class CWfTemplateConstraintUpgrader : public CSupportUpgradeHandler {
public:
    CWfTemplateConstraintUpgrader(CHandlerContext& handlerContext, CMigrationState& migrationState);
    ~CWfTemplateConstraintUpgrader() override;

    CKELStatus Upgrade();

    // 2024 class id -> new class internal name, from U_CLASS_MAPPING.
    void GetClassMapping();
    // 2024 template or instance object id -> new template id, from U_WORKFLOW_META_TEMPLATE.
    void QueryTemplate();
    // The table of a 2024 class or link of the uploaded metadata, checked as
    // an identifier.
    std::string GetClassTableName(const std::string& className);
    std::string GetLinkTableName(const std::string& linkName);

private:
    CKELStatus UpgradeBody();
    // "organization", "role" or "person": one registration per link row.
    void UpgradeParticipant(const std::string& kind, const std::string& linkName, const std::string& address);
    // "assobjtype": one registration per link row; a failed status ends the step.
    CKELStatus UpgradeAssObjType(const std::string& address);

    std::map<uint32_t, std::string> m_classMapping;
    std::map<int64_t, std::string> m_templateMapping;
};
