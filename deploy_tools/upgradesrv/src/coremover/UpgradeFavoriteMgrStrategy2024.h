#pragma once
// Migrates the persons' favourites: each 2024 link "PersonFavoriteItem" (a
// person to a "FavoriteItem", which names the favoured object by class id and
// object id) becomes a link "person_to_followable_object" from the new person
// to the new object, found through the middle tables "U_person" and
// "U_" + class of the data migration. Only objects of classes with the
// concept "is_followable" can be followed.
//
// The link middle table "U_PersonFavoriteItem" records each 2024 link that was
// migrated (several 2024 links of one person to one object share one new
// link). A later run migrates only the 2024 links it does not record yet,
// such as those whose favoured class had not been migrated; it writes nothing
// when none of them can be migrated, and notes those it cannot migrate again.
//
// A favourite item or a person without its middle-table row, and a new object
// the persistence cannot find, fail the step before anything is stored; the
// links and their records are stored in one transaction.
#include "UpgradeStrategy.h"

class CUpgradeFavoriteMgrStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeFavoriteMgrStrategy2024() = default;
    CUpgradeFavoriteMgrStrategy2024(const CUpgradeFavoriteMgrStrategy2024&) = default;
    CUpgradeFavoriteMgrStrategy2024& operator=(const CUpgradeFavoriteMgrStrategy2024&) = default;
    ~CUpgradeFavoriteMgrStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
