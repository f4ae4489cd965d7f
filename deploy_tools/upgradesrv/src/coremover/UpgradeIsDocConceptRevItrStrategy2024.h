#pragma once
// Completes the documents of the new database once their masters, revisions,
// iterations and the links between them were copied with their 2024 ids kept.
// For every class of the concept "is_documentation" (C) it walks master ->
// revision (link C + "_to_revision", role "master_for_revision") -> iteration
// (link C + "_revision_to_iteration", role "revision_for_iteration"), reads
// the current-revision and current-iteration marks from the 2024 link rows
// (the link mapping files of the version's "data/link" say which 2024 link a
// new link came from, and whether its ids were kept), and writes the latest
// and valid flags by the master's lifecycle state, the release data, the
// master's current revision number and file size, the security level
// downwards and " " for an empty "lastmodifier". Every changed object is
// updated in one batch in one transaction of the handler context; recycled
// objects are included for the run.
//
// Failures: a mapping folder that cannot be listed (its status code), a 2024
// link row missing under kept ids (0xA4C0002E), a 2024 link the model lacks
// (0xA4C00051); each is logged, thrown, and leaves nothing stored.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UpgradeStrategy.h"

class CBatchPersistenceHelper;
class CDatabaseWrapper;
class CEntity;
class CJsonObject;
class CMetaDictionary2024;
class CMetaLink2024;
class CRelatedQuery;
class CSimpleQueryStrategy;

class CUpgradeIsDocConceptRevItrStrategy2024 : public CUpgradeStrategy {
public:
    using EntityPtr = std::shared_ptr<CEntity>;
    using EntityList = std::vector<EntityPtr>;
    // New link name -> the first mapping file listed with that "to_link".
    using LinkMappingIndex = std::map<std::string, std::shared_ptr<CJsonObject>>;
    using Meta2024Ptr = std::shared_ptr<CMetaDictionary2024>;

    CUpgradeIsDocConceptRevItrStrategy2024() = default;
    CUpgradeIsDocConceptRevItrStrategy2024(const CUpgradeIsDocConceptRevItrStrategy2024&) = default;
    CUpgradeIsDocConceptRevItrStrategy2024& operator=(const CUpgradeIsDocConceptRevItrStrategy2024&) = default;
    ~CUpgradeIsDocConceptRevItrStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    // Where the current marks of one documentation class lie in the 2024
    // database; a mark is read only where the link's ids were kept.
    struct MarkTables {
        std::string revisionTable;
        bool revisionKeepId = false;
        std::string iterationTable;
        bool iterationKeepId = false;
        // History tables hold a link once per snapshot: the condition that
        // keeps the rows of the snapshot being completed (empty: every row).
        std::string revisionSnapshotCondition;
        std::string iterationSnapshotCondition;
    };

    // The 2024 table of the link mapped to `linkName` and the mapping's
    // "keep_id" (absent counts as true); both untouched when none maps to it.
    void GetLinkTableOfV2024(const std::string& linkName, const LinkMappingIndex& index, const Meta2024Ptr& meta,
                             std::string& table, bool& keepId);
    // Appends every object of the class, read in pages of 40000.
    void QueryAllObjsByPage(CHandlerContext& handlerContext, int64_t count, const CSimpleQueryStrategy& strategy,
                            const std::string& className, EntityList& objects);
    // The mark "current_revision" (revision true) or "current_iteration" of
    // the 2024 link row with that object id (and the snapshot condition).
    void GetCurrentRevOrItrFrom24Link(CDatabaseWrapper& legacy, bool revision, const std::string& table,
                                      int64_t objectId, bool& current, const std::string& snapshotCondition = "");
    // The flags (and release data) of one revision and iteration by the
    // master's lifecycle state and the two marks.
    void FillPropertyForRevItrObj(CHandlerContext& handlerContext, std::string lifecycleState, bool currentRevision,
                                  bool currentIteration, const std::string& description,
                                  const std::string& lastmodifier, const EntityPtr& revision,
                                  const EntityPtr& iteration);
    void FillReleasePropertyForRevObj(CHandlerContext& handlerContext, const std::string& description,
                                      const std::string& lastmodifier, const EntityPtr& revision);
    void SetLatestValidFlagToFalse(const EntityPtr& revision, const EntityPtr& iteration);
    void FillLastmodifierIfEmpty(const EntityPtr& master, const EntityPtr& revision, const EntityPtr& iteration);

    // What the history twin shares.
    // The link mapping index of the version's "data/link" folder; a folder
    // that cannot be listed is logged under `function` and thrown.
    static LinkMappingIndex ReadLinkMappingIndex(CMigrationState& migrationState, const char* function);
    // The 2024 link mapped to `linkName` (null when none is) and the mapping's keep-id flag.
    static std::shared_ptr<CMetaLink2024> FindMappedLink(const std::string& linkName, const LinkMappingIndex& index,
                                                         const Meta2024Ptr& meta, bool& keepId);
    // The masters of the class (`count` of them; the strategy set to the
    // class) with their revisions and iterations completed; each master,
    // revision and iteration is appended to `changed` once per iteration.
    void CompleteClass(CHandlerContext& handlerContext, const CSimpleQueryStrategy& strategy, int64_t count,
                       const std::string& className, const MarkTables& tables, CDatabaseWrapper& legacy,
                       CRelatedQuery& related, EntityList& changed);
    // Updates every changed object in one batch inside one transaction of the handler context.
    static void StoreChanged(CHandlerContext& handlerContext, CBatchPersistenceHelper& batch,
                             const EntityList& changed, const char* function);
};
