/*
 * Sets the latest and valid flags, the release data and the copied attributes of documentation
 * masters, revisions and iterations that already exist in the new database. Invoke reads the link
 * mapping files into an index. For each documentation class that has objects, it finds the 2024
 * link tables holding the current-revision and current-iteration marks and hands them to
 * CompleteClass. CompleteClass pages in the masters, follows the links to revisions and
 * iterations, reads the marks, and lets FillPropertyForRevItrObj pick the flags from the tables of
 * FlagsOfState. Every touched object is collected in one list, which StoreChanged writes in a
 * single transaction at the end, before recycle exclusion is restored.
 */
#include "UpgradeIsDocConceptRevItrStrategy2024.h"

#include "LoggedFailure.h"
#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/date.h"
#include "kel/entity.h"
#include "kel/json.h"
#include "kel/meta.h"
#include "kel/os.h"
#include "kel/persistence.h"
#include "kel/query.h"
#include "kel/sqlidentifier.h"
#include "kel/string.h"

#include <regex>

namespace {

// Registers the strategy under its class name, so the registry can create it by that string.
const CStrategyRegistration<CUpgradeIsDocConceptRevItrStrategy2024> s_registration(
    "CUpgradeIsDocConceptRevItrStrategy2024");

const char* const kFunction = "CUpgradeIsDocConceptRevItrStrategy2024::Invoke";
const char* const kDocumentationConcept = "is_documentation";
const char* const kPersonClass = "person";
constexpr int32_t kPageSize = 40000;
// Status code used when no 2024 link row exists for a kept id.
constexpr int32_t kDataError = static_cast<int32_t>(0xA4C0002E);

// True when StringCompare reports no difference. The lifecycle state names are matched with it.
bool Equal(const std::string& a, const char* b)
{
    return CStringHelper::StringCompare(a, b, false) == 0;
}

// The brace-initialised tables in FlagsOfState depend on this field order: revision latest,
// revision valid, iteration latest, iteration valid, then release.
struct Flags {
    bool revisionLatest, revisionValid, iterationLatest, iterationValid;
    bool release;  // release data on the revision, and the iteration's reason
};

// The flags of a revision and its iteration by the two marks:
// byMarks[current revision][current iteration]. Neither mark is
// SetLatestValidFlagToFalse in every state.
struct StateFlags {
    // The first index is the current-revision mark and the second the current-iteration mark.
    // byMarks[0][0] stays empty because FillPropertyForRevItrObj clears all four flags itself when
    // both marks are false.
    Flags byMarks[2][2];
};

// The flags of the master's lifecycle state; null for a state that changes
// none. Archived documents differ: the current iteration of the current
// revision stays valid while its revision does not, and an older revision
// takes no release data.
const StateFlags* FlagsOfState(const std::string& state)
{
    // Reading one cell: in design, a current revision with a non-current iteration gives {true,
    // false, false, false, false}, so only the revision's latest flag is set and no release data
    // is written.
    static const StateFlags design{{{{}, {false, false, true, false, true}},
                                    {{true, false, false, false, false}, {true, false, true, false, false}}}};
    // Release is the only state whose cell for a current revision and current iteration is all
    // true, so both objects are latest and valid and release data is filled.
    static const StateFlags release{{{{}, {false, false, true, false, true}},
                                     {{true, true, false, false, false}, {true, true, true, true, true}}}};
    static const StateFlags archive{{{{}, {false, false, true, false, false}},
                                     {{true, false, false, false, false}, {true, false, true, true, false}}}};
    static const StateFlags lock{{{{}, {false, false, true, false, true}},
                                  {{true, false, false, false, false}, {true, false, true, false, false}}}};
    if (Equal(state, "design")) return &design;
    if (Equal(state, "release")) return &release;
    if (Equal(state, "archive")) return &archive;
    if (Equal(state, "lock")) return &lock;
    // Any other state, an empty one included, yields null, and FillPropertyForRevItrObj then
    // changes no flags.
    return nullptr;
}

}  // namespace

CUpgradeIsDocConceptRevItrStrategy2024::~CUpgradeIsDocConceptRevItrStrategy2024() = default;

void CUpgradeIsDocConceptRevItrStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    CRecycleContext recycle(handlerContext);
    // Remembers whether recycled objects were excluded, so that exclusion is put back only when
    // this call lifted it.
    const bool switched = recycle.IsExcludeRecycle();
    if (switched) recycle.SetIncludeRecycle();
    CBatchPersistenceHelper batch(handlerContext);
    // Read once and reused for every class. A folder that cannot be listed stops the step before
    // any query runs.
    const LinkMappingIndex index = ReadLinkMappingIndex(migrationState, kFunction);

    CSimpleQueryStrategy strategy;
    CSimpleQuery query(handlerContext);
    CRelatedQuery related(handlerContext);
    CDatabaseWrapper legacy(migrationState.GetDatabaseConnection());
    const Meta2024Ptr meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);

    EntityList changed;
    for (const auto& cls : CNewMetaDictionary::Get()->QueryClassesOfConcept(kDocumentationConcept)) {
        const std::string className = cls->GetInternalName();
        strategy.SetQueryClass(className);
        const int64_t count = query.QueryCount(strategy);
        // Classes without objects are skipped without reading their link tables.
        if (count == 0) continue;
        // Fresh for each class. A link with no mapping leaves its table empty and keep-id false,
        // so every mark of that link reads as not current.
        MarkTables tables;
        GetLinkTableOfV2024(className + "_to_revision", index, meta, tables.revisionTable, tables.revisionKeepId);
        GetLinkTableOfV2024(className + "_revision_to_iteration", index, meta, tables.iterationTable,
                            tables.iterationKeepId);
        // Nothing is written here. CompleteClass only appends to changed, which grows across all
        // classes.
        CompleteClass(handlerContext, strategy, count, className, tables, legacy, related, changed);
    }
    // One transaction covers all classes, so a failure in any class, which throws before this
    // line, leaves nothing stored.
    StoreChanged(handlerContext, batch, changed, kFunction);
    if (switched) recycle.SetExcludeRecycle();
}

CUpgradeIsDocConceptRevItrStrategy2024::LinkMappingIndex CUpgradeIsDocConceptRevItrStrategy2024::ReadLinkMappingIndex(
    CMigrationState& migrationState, const char* function)
{
    // Every file listed in this folder is parsed as JSON and keyed by its to_link value.
    const std::string folder = migrationState.GetVersionUpgradeCfgPath() + "/data/link";
    std::vector<std::string> files;
    CPlatformCall::Check(CFileHelper::GetFilesOfDir(folder, false, files), "CFileHelper::GetFilesOfDir path:" + folder,
                         function);
    LinkMappingIndex index;
    for (const std::string& file : files) {
        auto mapping = std::make_shared<CJsonObject>();
        mapping->CreateFromFile(file);
        index.emplace(mapping->GetStringValue("to_link"), mapping);  // the file listed first wins
    }
    return index;
}

std::shared_ptr<CMetaLink2024> CUpgradeIsDocConceptRevItrStrategy2024::FindMappedLink(const std::string& linkName,
                                                                                     const LinkMappingIndex& index,
                                                                                     const Meta2024Ptr& meta,
                                                                                     bool& keepId)
{
    const auto it = index.find(linkName);
    if (it == index.end()) return nullptr;
    // An absent keep_id counts as kept: present false gives true, while present with the value
    // false gives false.
    const auto [present, keep] = it->second->GetPropertyBoolValue("keep_id");
    keepId = !present || keep;
    // The 2024 link is looked up in the 2024 model by the mapping's from_link.
    return meta->GetLink(it->second->GetStringValue("from_link"));
}

void CUpgradeIsDocConceptRevItrStrategy2024::GetLinkTableOfV2024(const std::string& linkName,
                                                                 const LinkMappingIndex& index,
                                                                 const Meta2024Ptr& meta, std::string& table,
                                                                 bool& keepId)
{
    // keep is a local variable, so the caller's keepId and table stay as they were when no mapping
    // or link is found.
    bool keep = false;
    if (const auto link = FindMappedLink(linkName, index, meta, keep)) {
        table = link->GetTableName();
        keepId = keep;
    }
}

void CUpgradeIsDocConceptRevItrStrategy2024::QueryAllObjsByPage(CHandlerContext& handlerContext, int64_t count,
                                                                const CSimpleQueryStrategy& strategy,
                                                                const std::string& className, EntityList& objects)
{
    CSimpleQuery query(handlerContext);
    CSimpleQueryJsonResult result("results");
    // Ceiling division. A count of 100000 gives 2 full pages plus 1 for the remaining 20000, so
    // pages 1 to 3 are read. A count of 80000 gives exactly 2.
    const int64_t pages = count / kPageSize + (count % kPageSize != 0 ? 1 : 0);
    for (int64_t page = 1; page <= pages; ++page) {
        query.QueryByPage(strategy, className, static_cast<int32_t>(page), kPageSize, result);
        const std::shared_ptr<CJsonObject> found = result.Detach();
        // A page with no result is skipped rather than treated as an error.
        if (!found) continue;
        // Each page's entities are appended in page order to objects, which is not cleared first.
        for (auto& entity : GetJsonObjectListCopy<CEntity>(*found, "results")) objects.push_back(std::move(entity));
    }
}

void CUpgradeIsDocConceptRevItrStrategy2024::GetCurrentRevOrItrFrom24Link(CDatabaseWrapper& legacy, bool revision,
                                                                          const std::string& table, int64_t objectId,
                                                                          bool& current,
                                                                          const std::string& snapshotCondition)
{
    // The table name passes through CSqlIdentifier::Check. The snapshot condition is appended as
    // it is, so a non-empty one must begin with its own connective, such as " and ".
    const std::string sql =
        "select * from " + CSqlIdentifier::Check(table) + " where obj_id=" + std::to_string(objectId) + snapshotCondition;
    legacy.InitializeSQL(sql);
    CRecordsetWrapper rs(legacy.ExecuteSQLResult());
    // With kept ids the link row must exist. An empty result fails with kDataError and puts the
    // SQL in the message. Only the first row's mark is read.
    if (rs.IsEof())
        FailLogged("CUpgradeIsDocConceptRevItrStrategy2024::GetCurrentRevOrItrFrom24Link",
                   "Database data is not true! There is no data,sql is <" + sql + ">", kDataError);
    current = CDBVariantHelper::VariantToBool(rs.GetField(revision ? "current_revision" : "current_iteration"));
}

void CUpgradeIsDocConceptRevItrStrategy2024::FillPropertyForRevItrObj(
    CHandlerContext& handlerContext, std::string lifecycleState, bool currentRevision, bool currentIteration,
    const std::string& description, const std::string& lastmodifier, const EntityPtr& revision,
    const EntityPtr& iteration)
{
    const StateFlags* state = FlagsOfState(lifecycleState);
    // Unknown states leave both objects untouched, even when both marks are false.
    if (!state) return;
    // With neither mark set, the revision and the iteration lose latest and valid in every known
    // state.
    if (!currentRevision && !currentIteration) {
        SetLatestValidFlagToFalse(revision, iteration);
        return;
    }
    // Example: archive with both marks set selects byMarks[1][1] = {true, false, true, true,
    // false}. The revision becomes latest but not valid, the iteration latest and valid, and no
    // release data is written.
    const Flags& flags = state->byMarks[currentRevision ? 1 : 0][currentIteration ? 1 : 0];
    revision->SetBoolValue("latest_flag", flags.revisionLatest);
    revision->SetBoolValue("valid_flag", flags.revisionValid);
    iteration->SetBoolValue("latest_flag", flags.iterationLatest);
    iteration->SetBoolValue("valid_flag", flags.iterationValid);
    // When the cell asks for release data, the iteration's reason is set to the same description
    // that goes into the revision.
    if (flags.release) {
        FillReleasePropertyForRevObj(handlerContext, description, lastmodifier, revision);
        iteration->SetStringValue("reason", description);
    }
}

void CUpgradeIsDocConceptRevItrStrategy2024::FillReleasePropertyForRevObj(CHandlerContext& handlerContext,
                                                                          const std::string& description,
                                                                          const std::string& lastmodifier,
                                                                          const EntityPtr& revision)
{
    // Written even for an empty description. Only the release date depends on the description's
    // content.
    revision->SetStringValue("release_description", description);
    revision->SetStringValue("releaser_internal_name", kPersonClass);
    if (!description.empty()) {
        // The search runs anywhere in the text, so the first substring shaped like yyyy-mm-dd
        // hh:mm:ss is used, whatever surrounds it. Being static, the pattern is compiled once for
        // all calls.
        static const std::regex kDateTime(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
        std::smatch match;
        CDateTime released;
        // A text that looks like a date but is none (month 13) leaves the date unset.
        if (std::regex_search(description, match, kDateTime) &&
            released.ParseDateTime(match.str(), "%Y-%m-%d %H:%M:%S"))
            revision->SetDateTimeValue("release_datetime", released.GetDateNumber());
    }
    // The releaser is the person whose name equals the iteration's lastmodifier, found with one
    // query per call.
    CSimpleQueryStrategy strategy;
    strategy.SetQueryClass(kPersonClass);
    const auto clause = strategy.AllocateClauseSharedPtr();
    clause->SetProperty("name");
    clause->SetOperator("=");
    clause->SetCondition(lastmodifier);
    clause->SetLogicalOperator("AND");
    EntityList persons;
    // With several matches, the first one returned is used. With none, releaser_object_id stays as
    // it was.
    CSimpleQuery(handlerContext).Query(strategy, persons);
    // Person ids take 64 bits.
    if (!persons.empty()) revision->SetInt64Value("releaser_object_id", persons.front()->GetObjectId());
}

void CUpgradeIsDocConceptRevItrStrategy2024::SetLatestValidFlagToFalse(const EntityPtr& revision,
                                                                       const EntityPtr& iteration)
{
    revision->SetBoolValue("latest_flag", false);
    revision->SetBoolValue("valid_flag", false);
    iteration->SetBoolValue("latest_flag", false);
    iteration->SetBoolValue("valid_flag", false);
}

void CUpgradeIsDocConceptRevItrStrategy2024::FillLastmodifierIfEmpty(const EntityPtr& master,
                                                                     const EntityPtr& revision,
                                                                     const EntityPtr& iteration)
{
    // A single space replaces an empty lastmodifier on all three objects. A non-empty value is
    // kept.
    for (const EntityPtr& object : {master, revision, iteration})
        if (object->GetStringValue("lastmodifier").empty()) object->SetStringValue("lastmodifier", " ");
}

void CUpgradeIsDocConceptRevItrStrategy2024::CompleteClass(CHandlerContext& handlerContext,
                                                           const CSimpleQueryStrategy& strategy, int64_t count,
                                                           const std::string& className, const MarkTables& tables,
                                                           CDatabaseWrapper& legacy, CRelatedQuery& related,
                                                           EntityList& changed)
{
    CRelatedQueryStrategy toRevision;
    toRevision.SetLink(className + "_to_revision");
    toRevision.SetRole("master_for_revision");
    CRelatedQueryStrategy toIteration;
    toIteration.SetLink(className + "_revision_to_iteration");
    toIteration.SetRole("revision_for_iteration");

    EntityList masters;
    // All masters of the class are loaded into memory before any revision is read.
    QueryAllObjsByPage(handlerContext, count, strategy, className, masters);
    EntityList revisions, iterations;
    std::vector<std::shared_ptr<CLink>> revisionLinks, iterationLinks;
    for (const EntityPtr& master : masters) {
        // The code pairs revisionLinks[r] with revisions[r] and uses that link's object id as the
        // key of the 2024 row.
        related.Query(*master, toRevision, revisions, revisionLinks);
        for (size_t r = 0; r < revisions.size(); ++r) {
            const EntityPtr& revision = revisions[r];
            bool currentRevision = false;
            // Without kept ids no 2024 row is looked up, and the revision counts as not current.
            if (tables.revisionKeepId)
                GetCurrentRevOrItrFrom24Link(legacy, true, tables.revisionTable, revisionLinks[r]->GetObjectId(),
                                             currentRevision, tables.revisionSnapshotCondition);
            related.Query(*revision, toIteration, iterations, iterationLinks);
            for (size_t i = 0; i < iterations.size(); ++i) {
                const EntityPtr& iteration = iterations[i];
                const std::string description = iteration->GetStringValue("description");
                // Read before FillLastmodifierIfEmpty runs, so the person lookup sees the original
                // lastmodifier, empty or not.
                const std::string lastmodifier = iteration->GetStringValue("lastmodifier");
                bool currentIteration = false;
                if (tables.iterationKeepId)
                    GetCurrentRevOrItrFrom24Link(legacy, false, tables.iterationTable,
                                                 iterationLinks[i]->GetObjectId(), currentIteration,
                                                 tables.iterationSnapshotCondition);
                FillPropertyForRevItrObj(handlerContext, master->GetStringValue("lifecycle_state"), currentRevision,
                                         currentIteration, description, lastmodifier, revision, iteration);

                // An iteration without a size leaves the sizes as they are.
                const auto [hasSize, fileSize] = iteration->GetPropertyInt64Value("file_size");
                // Every iteration of the current revision writes the same revision number to the
                // master. The file size comes only from a current iteration that has one.
                if (currentRevision) {
                    master->SetStringValue("current_revision_number", revision->GetStringValue("revision_number"));
                    if (currentIteration && hasSize) master->SetInt64Value("file_size", fileSize);
                }
                const std::string securityLevel = master->GetStringValue("security_level");
                // Copied on each pass over an iteration. A revision without iterations gets none
                // of these values and is never appended to changed.
                revision->SetStringValue("source_revision_internal_name", revision->GetInternalName());
                revision->SetStringValue("master_internal_name", master->GetInternalName());
                // Object ids take 64 bits.
                revision->SetInt64Value("master_object_id", master->GetObjectId());
                revision->SetStringValue("security_level", securityLevel);
                if (currentIteration && hasSize) revision->SetInt64Value("file_size", fileSize);
                iteration->SetStringValue("security_level", securityLevel);

                FillLastmodifierIfEmpty(master, revision, iteration);
                // Appended once per iteration, so a master with two revisions of three iterations
                // each appears six times, and the batch receives every copy.
                changed.push_back(master);
                changed.push_back(revision);
                changed.push_back(iteration);
            }
        }
    }
}

void CUpgradeIsDocConceptRevItrStrategy2024::StoreChanged(CHandlerContext& handlerContext,
                                                          CBatchPersistenceHelper& batch, const EntityList& changed,
                                                          const char* function)
{
    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", function);
    batch.Init(true);
    // Each entry, duplicates included, is added as an update. An empty list still begins and
    // commits the transaction.
    for (const EntityPtr& object : changed) batch.AddObject(PERSIST_UPDATE_OBJECT, object);
    batch.Execute();
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", function);
}
