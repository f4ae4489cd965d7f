#pragma once
// The project strategies' mapping-file migrator: the data migrator with two
// operations of its own.
//
//   CPrjUpgradeDataMgr2024 mgr(handlerContext, migrationState);
//   CUpgradeDataMgr2024::PropertyList properties;
//   mgr.LoadClassProperties(version + "/projectmanagement/change_form/pmchangeform_to_request.json", properties);
//   mgr.UpgradeLink(version + "/projectmanagement/task_manager/PMTaskPersonLink_manager.json",
//                   "U_PMTaskPersonLink_manager");
//
// LoadClassProperties writes nothing. UpgradeLink migrates like the data
// migrator's UpgradeLink, into the middle table the caller names (two mapping
// files of one 2024 link keep two middle tables): a missing middle table is
// created at once, outside the copy's transaction, so a failed copy leaves it
// empty and the next run fills it; one that holds rows ends the call (an
// "infomsg" record when its count differs from the 2024 count). Failures are
// the data migrator's.
#include "UpgradeDataMgr2024.h"

class CPrjUpgradeDataMgr2024 : public CUpgradeDataMgr2024 {
public:
    CPrjUpgradeDataMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CPrjUpgradeDataMgr2024(const CPrjUpgradeDataMgr2024& other);
    ~CPrjUpgradeDataMgr2024() override;

    // The completed property list of a class mapping file in place of the
    // list's content; the list is left as it was when the 2024 table has no row.
    void LoadClassProperties(const std::string& configFile, PropertyList& properties);
    using CUpgradeDataMgr2024::UpgradeLink;
    void UpgradeLink(const std::string& configFile, const std::string& middleTable);
};
