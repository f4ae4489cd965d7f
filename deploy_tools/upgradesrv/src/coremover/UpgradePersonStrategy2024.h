#pragma once
// Migrates the 2024 persons (mapping file "basedata/class/person.json" of the
// version folder, through CUpgradeDataMgr2024::UpgradeClass) and fits them to
// the new platform, all in one transaction of the handler context:
//  - with kept ids and "ignore_same_id", new persons whose id a 2024
//    non-administrator takes over are removed first, with their extended
//    data, person-set memberships and role links;
//  - when the 2024 data holds the built-in logins "SystemAdmin", "SecAdmin"
//    or "Auditor", the new platform's own three are moved aside
//    ("SystemAdmin2026", ...) for the copy, the copied built-ins are removed
//    and the new platform's are moved back;
//  - persons recycled or locked in 2024 are disabled; "MES" becomes a
//    third-party person, "System Background User" a disabled system person;
//  - ordinary persons of no 2024 organisation become members of the root
//    department "VORN PLM" ("person_set_to_member").
// A filled middle table "U_person" means the step is done: a later run does
// nothing.
//
// Failures: a missing mapping file writes "person class file not exist.filepath:"
// + path and throws 0xA4C00048 before any database work; persons to link with
// no root department write an error record naming it and throw 0xA4C0004F;
// everything else passes on as the platform's exceptions. On any failure
// nothing of the step is committed.
#include "UpgradeStrategy.h"

#include <cstdint>

namespace CoreMoverCode {
// The person mapping file does not exist.
constexpr int32_t PersonClassFileNotExist = static_cast<int32_t>(0xA4C00048);
}  // namespace CoreMoverCode

class CUpgradePersonStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradePersonStrategy2024() = default;
    ~CUpgradePersonStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
