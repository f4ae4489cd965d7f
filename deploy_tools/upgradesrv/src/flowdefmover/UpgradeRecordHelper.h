#pragma once
// The id-mapping tables of converted workflow templates and template
// instances in the target database: U_WORKFLOW_META_TEMPLATE (one row per
// record), U_WORKFLOW_META_PROCESS, U_WORKFLOW_META_ACTIVITY and
// U_WORKFLOW_META_TRANSITION (one row per element of the record's definition).
// Every row carries the record's 2024 class and object id and
// UPGRADE_SUCCESS_FLAG 1; the control panel sets IMPORT_SUCCESS_FLAG.
//
// Typical use (one converted record):
//     CUpgradeRecordHelper records(handlerContext, migrationState);
//     if (records.IsTemplateUpgraded(record)) ... skip it
//     records.Save(extendData);   // all four tables or nothing
//
// Save runs in one transaction of the handler context's connection: a
// refused begin, insert or commit rolls the record's rows back and leaves as
// CKELException. An activity or transition without a parent element fails
// with 0xA4C00001 ("... parent is not exist, key is >>" + key), logged.
#include <memory>
#include <string>

#include "SupportUpgradeHandler.h"

class CEntity2024;
class CWfMetaTemplateExtendData;

class CUpgradeRecordHelper : public CSupportUpgradeHandler {
public:
    CUpgradeRecordHelper(CHandlerContext& handlerContext, CMigrationState& migrationState);
    ~CUpgradeRecordHelper() override;

    // True when U_WORKFLOW_META_TEMPLATE has a row of the record's class and object id.
    bool IsTemplateUpgraded(const std::shared_ptr<CEntity2024>& record);
    void Save(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData);

    // One statement each; the inserts run inside Save's transaction.
    void SaveTemplateData(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData);
    void SaveProcessData(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData);
    void SaveActivityData(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData);
    void SaveTransitionData(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData);

    // The record's file name up to its last "."; the whole name without one.
    static std::string FileNameWithoutExtension(const std::string& fileName);
};
