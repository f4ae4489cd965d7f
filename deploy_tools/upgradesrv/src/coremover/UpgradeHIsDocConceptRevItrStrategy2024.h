#pragma once
// The history twin of CUpgradeIsDocConceptRevItrStrategy2024: for every
// object of the class "snapshot" it sets that snapshot on the handler context
// and completes the documentation classes' masters, revisions and iterations
// as they stand in that snapshot (history tables), with the marks read from
// the history tables of the 2024 links. Classes are taken in ascending byte
// order of their names, each once. Every snapshot is stored in a transaction
// of its own, so the snapshots done before a failure stay done; the handler
// context's snapshot comes back after the last one. Without snapshots nothing
// is read or stored.
#include "UpgradeIsDocConceptRevItrStrategy2024.h"

class CUpgradeHIsDocConceptRevItrStrategy2024 : public CUpgradeIsDocConceptRevItrStrategy2024 {
public:
    CUpgradeHIsDocConceptRevItrStrategy2024() = default;
    CUpgradeHIsDocConceptRevItrStrategy2024(const CUpgradeHIsDocConceptRevItrStrategy2024&) = default;
    CUpgradeHIsDocConceptRevItrStrategy2024& operator=(const CUpgradeHIsDocConceptRevItrStrategy2024&) = default;
    ~CUpgradeHIsDocConceptRevItrStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

private:
    // GetLinkTableOfV2024 with the 2024 link's history table.
    void GetLinkHTableOfV2024(const std::string& linkName, const LinkMappingIndex& index, const Meta2024Ptr& meta,
                              std::string& table, bool& keepId);
    // The condition on the 2024 history rows of the link mapped to `linkName`
    // that keeps those of the 2024 snapshots the new snapshot was made from,
    // as the link's history middle table recorded them; empty when it
    // recorded none.
    std::string SnapshotCondition(CHandlerContext& handlerContext, const std::string& linkName,
                                  const LinkMappingIndex& index, int64_t snapshotId);
};
