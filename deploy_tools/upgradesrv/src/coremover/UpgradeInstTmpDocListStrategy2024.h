#pragma once
// Moves the 2024 documentation check lists into the new model. In the 2024
// data a check list is the set of rows of the class "InstTmpDocList" that
// share a "name": every distinct name (compared byte by byte) becomes one
// "documentation_check_list", every row one "documentation_check_list_item"
// that keeps the row's 2024 object id (its "tsfilename" as name), joined to
// its list by a link "documentation_check_list_to_item". The rows are recorded
// in the class middle table "U_InstTmpDocList" (created when missing) in the
// same transaction as the new objects, which are stored in one batch: list,
// item, link per row, a list before its first item.
//
// A middle table that holds rows means the lists are migrated: nothing is
// done (an "infomsg" record when its count differs from the 2024 table's);
// an empty 2024 table does nothing either. A link the factory refuses fails
// the step (0xA4C00001, logged), and any failure leaves nothing written.
#include "UpgradeStrategy.h"

class CUpgradeInstTmpDocListStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeInstTmpDocListStrategy2024() = default;
    CUpgradeInstTmpDocListStrategy2024(const CUpgradeInstTmpDocListStrategy2024&) = default;
    CUpgradeInstTmpDocListStrategy2024& operator=(const CUpgradeInstTmpDocListStrategy2024&) = default;
    ~CUpgradeInstTmpDocListStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
