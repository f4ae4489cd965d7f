#pragma once
// Removes duplicate links from "t_part_to_drawing", then from
// "t_pbom_item_to_child", once the migrations that fill them have run: links
// that join the same role-A object to the same role-B object (equal
// rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name;
// NULLs count as equal) keep one row each. One statement per table, for the
// handler context's database type (any type other than Oracle and PostgreSQL
// gets the SQL Server form), each logged "duplicate sql = " + statement; both
// in one transaction of the handler context. A refused statement (a missing
// table too) passes on and neither table is cleaned. Run again, it finds
// nothing to remove.
#include "UpgradeStrategy.h"

class CUpgradeRemoveDuplicateLink2024 : public CUpgradeStrategy {
public:
    CUpgradeRemoveDuplicateLink2024() = default;
    ~CUpgradeRemoveDuplicateLink2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
