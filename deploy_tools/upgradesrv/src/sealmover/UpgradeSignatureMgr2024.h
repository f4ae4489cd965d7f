#pragma once
// The current data of the signature area, one mapping file at a time: the
// signature location configurations and the signatures, each bound to the
// activity of a migrated workflow template that its 2024 row names, and the
// links between document revisions and signatures. Other class and link
// files go through the inherited UpgradeClass and UpgradeLink.
//
// Typical use (the signature strategy's order):
//   CUpgradeSignatureMgr2024 mgr(handlerContext, migrationState);
//   mgr.UpgradeSigLocCfg(version + "/signature/class/signaturelocationcfg.json");
//   mgr.UpgradeSignature(version + "/signature/class/signature.json");
//   mgr.UpgradeDocumentSignature(version + "/signature/link/DocumentSignature.json");
//
// Each file is one transaction of the handler context, and is skipped, as the
// data migrator skips, when its 2024 table is empty or its middle table holds
// rows. The middle tables are never created here: the version's database
// scripts make them. Work that cannot be done yet is skipped with an
// "infomsg" record naming what is missing: both classes while
// U_WORKFLOW_META_ACTIVITY is empty (the workflow-template step has not run),
// the links while U_signature is empty, and a document class's links while
// the middle table of its revisions ("U_" + class + "rev") is missing.
//
// Failures are CKELException as for the data migrator; a failed file keeps
// nothing.
#include "UpgradeDataMgr2024.h"

class CUpgradeSignatureMgr2024 : public CUpgradeDataMgr2024 {
public:
    CUpgradeSignatureMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeSignatureMgr2024(const CUpgradeSignatureMgr2024& other);
    ~CUpgradeSignatureMgr2024() override;

    // Location configurations, bound through U_WORKFLOW_META_ACTIVITY by WfState.
    void UpgradeSigLocCfg(const std::string& configFile);
    // Signatures: U_WORKFLOW_META_TEMPLATE_ACTIVITY rebuilt, then bound through
    // it by DocWfState. New ids always, whatever "keep_id" says.
    void UpgradeSignature(const std::string& configFile);
    // Document-signature links, the new revision as role A and the new
    // signature as role B whatever "role_reverse" says; "keep_id" keeps the
    // 2024 link ids.
    void UpgradeDocumentSignature(const std::string& configFile);

private:
    // The class migration both class operations share.
    void MigrateBoundClass(const std::string& configFile, const char* activityTable, const char* stateColumn,
                           bool rebuildActivities, const char* function);
};
