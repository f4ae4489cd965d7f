#pragma once
// Migrates the recycle-bin entries of deleted links: each row of the 2024
// class "RecycleLink" (a link object lying in the bin under a recycle item)
// becomes a link "recycle_bin_item_to_recyclables" from the new recycle-bin
// item to the new link object, found through the middle tables "U_RcyItm" and
// "U_" + 2024 link name that the earlier migrations filled. One 2024 link
// class at a time, each marked "recycle_link_" + class id in u_upgrade_info
// (CUpgradeInfoHelper2024) and skipped once marked; then the recycle-bin items
// without an entry are deleted. Everything in one transaction of the handler
// context, with the context's recycle-bin mode set to only-recycled for the
// run (its former mode comes back at the end).
//
// Nothing is done when the 2024 table is empty, nor (an "infomsg" record)
// when "U_RcyItm" is missing. A class id the 2024 model has no link of, and a
// link whose middle table holds no internal name, write an "errormsg" record
// and are passed over; a link without a middle table is passed over silently.
// A refused statement passes on and leaves neither links nor markers.
#include "UpgradeStrategy.h"

class CUpgradeRecycleLinkStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeRecycleLinkStrategy2024() = default;
    ~CUpgradeRecycleLinkStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
