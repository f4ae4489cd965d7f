// Entities, queries and persistence of the new model on a real PostgreSQL
// database seeded with the sample installation (testsupport::CreatePlatformModel):
// everything runs on the handler context's connection inside its transaction.
#include "kel/context.h"
#include "kel/database.h"
#include "kel/date.h"
#include "kel/entity.h"
#include "kel/json.h"
#include "kel/meta.h"
#include "kel/persistence.h"
#include "kel/query.h"

#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using testsupport::CodeOf;

// Each test gets its own workspace folder and database, a platform context built on them, and a
// handler context set to the zh-cn language. All reads and writes go through that context.
class ObjectLayerTest : public ::testing::Test {
protected:
    // Keys and the model must exist before the platform context is built on them, and the handler
    // context is initialised only after the platform exists.
    void SetUp() override
    {
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePlatformModel(db.Target());
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
        context.Initialize();
        context.SetLang("zh-cn");
    }

    // What another session sees: only committed rows.
    std::string Seen(const std::string& sql) { return db.Target().Scalar(sql).value_or("NULL"); }

    // RawCreate gives the class and its defaults but no object_id. The id is drawn only when the
    // entity is persisted or linked.
    std::shared_ptr<CEntity> NewPart(const std::string& name, const std::string& number)
    {
        auto part = std::make_shared<CEntity>();
        part->RawCreate("part");
        part->SetStringValue("name", name);
        part->SetStringValue("number", number);
        return part;
    }

    // Runs a simple query over "part" with clauses added by the optional callback. Parts() with no
    // callback adds none, so it returns every part that the current recycle and snapshot modes let
    // through.
    std::vector<std::shared_ptr<CEntity>> Parts(const std::function<void(CSimpleQueryStrategy&)>& clauses = {})
    {
        CSimpleQueryStrategy strategy;
        strategy.SetQueryClass("part");
        if (clauses) clauses(strategy);
        std::vector<std::shared_ptr<CEntity>> parts;
        CSimpleQuery(context).Query(strategy, parts);
        return parts;
    }

    // Appends one clause. With the default type 0 the condition is a value compared through op;
    // the cases that pass 2 supply raw SQL text in the condition and leave op empty. The logical
    // operator joins the clause to the ones before it, read left to right.
    static void Where(CSimpleQueryStrategy& s, const std::string& property, const std::string& op, const std::string& value,
                      const std::string& logical = "AND", int32_t type = 0)
    {
        auto clause = s.AllocateClauseSharedPtr();
        clause->SetProperty(property);
        clause->SetOperator(op);
        clause->SetCondition(value);
        clause->SetConditionType(type);
        clause->SetTarget(2);
        clause->SetLogicalOperator(logical);
    }

    // ws and db are declared before platform, so both outlive it.
    testsupport::TempDir ws{"objects"};
    testsupport::PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
    CHandlerContext context;  // after the platform: released before it
};

}  // namespace

TEST_F(ObjectLayerTest, NewObjectsAndLinksGetSequenceIdsAndAreSeenInTheTransactionUntilItRollsBack)
{
    // Wraps the context's own transaction. Everything up to RollbackTrans runs inside it.
    CTransaction tx(context.GetTransaction());
    tx.BeginTrans();
    auto bolt = NewPart("bolt", "P-1");
    auto nut = NewPart("nut", "P-2");
    auto product = std::make_shared<CEntity>();
    product->RawCreate("product");
    product->SetStringValue("name", "car");
    auto bom = std::make_shared<CEntity>();
    bom->RawCreate("cad_bom");
    EXPECT_FALSE(bom->IsExist("object_id"));  // ids come from the sequences, not from RawCreate

    std::shared_ptr<CLink> link;
    // Returns true on success and fills link.
    ASSERT_TRUE(CLinkFactory(context).RawCreate("product_to_bom", product, bom, false, link));
    // The factory gave both ends their ids so that the link can name them.
    EXPECT_EQ(link->GetRoleAId(), product->GetObjectId());
    EXPECT_EQ(link->GetRoleBInternalName(), "cad_bom");
    EXPECT_EQ(link->GetRoleBId(), bom->GetObjectId());

    CBatchPersistenceHelper batch(context);
    batch.Init(true);
    batch.AddObject(PERSIST_NEW_LINK, link);  // before its ends: the ids are known already
    batch.AddObject(PERSIST_NEW_OBJECT, bolt);
    batch.AddObject(PERSIST_NEW_OBJECT, nut);
    batch.AddObject(PERSIST_NEW_OBJECT, product);
    batch.AddObject(PERSIST_NEW_OBJECT, bom);
    // Execute empties the queue, so the count is back to 0.
    batch.Execute();
    EXPECT_EQ(batch.GetCount(), 0u);

    // Ids drawn from each class's sequence and written back into the records.
    EXPECT_EQ(bolt->GetObjectId(), 1);
    EXPECT_EQ(nut->GetObjectId(), 2);
    EXPECT_EQ(Seen("SELECT last_value FROM seq_id_part"), "2");
    // Compared with the sequences' last values, not with fixed numbers, since the factory drew
    // these ids.
    EXPECT_EQ(std::to_string(link->GetObjectId()), Seen("SELECT last_value FROM seq_id_product_to_bom"));
    EXPECT_EQ(std::to_string(bom->GetObjectId()), Seen("SELECT last_value FROM seq_id_cad_bom"));

    // The transaction sees its own rows; nobody else does yet.
    auto parts = Parts([](CSimpleQueryStrategy& s) { Where(s, "name", "=", "bolt"); });
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->GetObjectId(), bolt->GetObjectId());
    EXPECT_EQ(parts[0]->GetInternalName(), "part");
    EXPECT_EQ(parts[0]->GetLookupValue("part_source_type"), "make");  // the property's default
    // valid_flag was never set, so false comes from the class default.
    EXPECT_FALSE(parts[0]->GetBoolValue("valid_flag"));
    // Seen runs in another session, which sees no uncommitted row.
    EXPECT_EQ(Seen("SELECT count(*) FROM t_part"), "0");

    // Follows product_to_bom from the product through the role "product_for_bom". The BOMs and
    // their links come back in two parallel vectors.
    CRelatedQueryStrategy related;
    related.SetLink("product_to_bom");
    related.SetRole("product_for_bom");
    std::vector<std::shared_ptr<CEntity>> boms;
    std::vector<std::shared_ptr<CLink>> links;
    CRelatedQuery(context).Query(*product, related, boms, links);
    ASSERT_EQ(boms.size(), 1u);
    EXPECT_EQ(boms[0]->GetObjectId(), bom->GetObjectId());
    EXPECT_EQ(links[0]->GetObjectId(), link->GetObjectId());

    // After the rollback even the context's own query finds nothing.
    ASSERT_FALSE(tx.RollbackTrans().Failed());
    EXPECT_TRUE(Parts().empty());
    for (const char* table : {"t_part", "t_product", "t_cad_bom", "t_product_to_bom"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(Seen(std::string("SELECT count(*) FROM ") + table), "0");
    }
}

TEST_F(ObjectLayerTest, ValuesRoundTripThroughTheirTypesAndBooleansUseTheStoredLiteral)
{
    auto part = NewPart("washer", "P-3");
    part->SetDoubleValue("weight", 0.25);
    part->SetBoolValue("valid_flag", true);
    // The lookup property is set by a value's internal name, and GetLookupValue reads that name
    // back after Restore.
    part->SetStringValue("part_source_type", "buy");
    part->SetDateValue("release_date", 45356.0);  // 2024-03-05
    // The marker goes onto the entity but is not a column, so the part read back lacks it.
    part->SetInt32Value(kPersistMarker, PERSIST_NEW_OBJECT);
    CJsonObject spec;
    spec.SetStringValue("thread", "M8");
    // The nested object is stored as compact JSON text, as the check on spec shows.
    SetJsonObject(*part, "spec", spec);
    // The store still succeeds, so a member that names no property of the class is left out of the
    // row.
    part->SetStringValue("not_a_property", "dropped");
    {
        CTransaction tx(context.GetTransaction());
        tx.BeginTrans();
        // Store is given no operation; the entity carries PERSIST_NEW_OBJECT under kPersistMarker.
        CObjectPersistenceMgr(context).Store(part);
        tx.CommitTrans();
    }
    // The true value is the one the SQL layer's boolean literal gives on PostgreSQL.
    EXPECT_EQ(Seen("SELECT valid_flag FROM t_part"), std::to_string(CDatabaseMgr::GetStoredBool(DBTYPE_POSTGRESQL, true)));
    EXPECT_EQ(Seen("SELECT valid_flag FROM t_part"), "-1");
    EXPECT_EQ(Seen("SELECT release_date FROM t_part"), "2024-03-05");
    EXPECT_EQ(Seen("SELECT spec FROM t_part"), R"({"thread":"M8"})");

    // A condition built with SetBoolCondition, with no SetTarget call and a lower-case "and",
    // still finds the row.
    auto found = Parts([](CSimpleQueryStrategy& s) {
        auto clause = s.AllocateClauseSharedPtr();
        clause->SetProperty("valid_flag");
        clause->SetOperator("=");
        clause->SetBoolCondition(true);
        clause->SetLogicalOperator("and");
    });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0]->GetBoolValue("valid_flag"));
    EXPECT_DOUBLE_EQ(found[0]->GetDoubleValue("weight"), 0.25);
    EXPECT_EQ(found[0]->GetStringValue("release_date"), "2024-03-05");
    EXPECT_EQ(GetJsonObject(*found[0], "spec")->GetStringValue("thread"), "M8");
    EXPECT_FALSE(found[0]->IsExist(kPersistMarker));
    EXPECT_FALSE(found[0]->IsExist("lastmodifier"));  // NULL columns set nothing

    // Restore fills an entity from its class and id, and returns true when the row was found.
    CEntity restored;
    restored.SetInternalName("part");
    restored.SetObjectId(part->GetObjectId());
    ASSERT_TRUE(CObjectPersistenceMgr(context).Restore(restored));
    EXPECT_EQ(restored.GetLookupValue("part_source_type"), "buy");
}

TEST_F(ObjectLayerTest, ADateWrittenInEitherJsonFormReadsBackTheSame)
{
    double date = 0;
    // Parses the text into the platform's date number, and returns false when the text cannot be
    // read.
    ASSERT_TRUE(KELDateFromText("2024-03-05 14:07:09", date));
    auto asText = NewPart("text", "D-1");
    asText->SetDateTimeValue("creation_datetime", date);  // the platform's JSON form
    auto asNumber = NewPart("number", "D-2");
    asNumber->SetDoubleValue("creation_datetime", date);  // the 2024 record's form (a date number)
    CBatchPersistenceHelper batch(context);
    batch.Init(false);
    batch.AddObject(PERSIST_NEW_OBJECT, asText);
    batch.AddObject(PERSIST_NEW_OBJECT, asNumber);
    batch.Execute();

    // Ordered by number, so D-1 comes first.
    auto parts = Parts([](CSimpleQueryStrategy& s) { s.AddOrderBy("number"); });
    ASSERT_EQ(parts.size(), 2u);
    for (const auto& p : parts) {
        SCOPED_TRACE(p->GetStringValue("name"));
        EXPECT_EQ(p->GetStringValue("creation_datetime"), "2024-03-05 14:07:09");
    }
    // Both forms stored the same value, so there is one distinct datetime.
    EXPECT_EQ(Seen("SELECT count(DISTINCT creation_datetime) FROM t_part"), "1");
}

TEST_F(ObjectLayerTest, AnUpdateWritesOnlyTheMembersSet)
{
    // Rows written and committed directly by another session, with values the update must leave
    // alone.
    db.Target().Exec("INSERT INTO t_part (object_id, internal_name, name, number, weight, creator) "
                     "VALUES (7, 'part', 'bolt', 'P-7', 1.5, 'ada')");
    db.Target().Exec("INSERT INTO t_document_to_revision (object_id, internal_name, rolea_object_id, rolea_internal_name, "
                     "roleb_object_id, roleb_internal_name, creator) VALUES (3, 'document_to_revision', 1, 'document', 2, "
                     "'document_revision', 'ada')");
    auto part = std::make_shared<CEntity>();
    part->SetInternalName("part");
    part->SetObjectId(7);
    part->SetDoubleValue("weight", 2.5);
    // The empty string is written as '' and not as NULL. With NULL, the || concatenation checked
    // below would give NULL, and Seen would return "NULL" instead of "bolt|P-7|2.5|".
    part->SetStringValue("creator", "");
    auto link = std::make_shared<CLink>();
    link->SetInternalName("document_to_revision");
    link->SetObjectId(3);
    // Only roleb_object_id is set on the link, so rolea_object_id 1 and creator "ada" stay as
    // inserted.
    link->SetRoleBId(9);

    CTransaction tx(context.GetTransaction());
    tx.BeginTrans();
    CBatchPersistenceHelper batch(context);
    batch.Init(true);
    batch.AddObject(PERSIST_UPDATE_OBJECT, part);
    batch.AddObject(PERSIST_UPDATE_LINK, link);
    batch.AddObject(PERSIST_UPDATE_OBJECT, part);  // queued twice, written once
    batch.Execute();
    tx.CommitTrans();

    EXPECT_EQ(Seen("SELECT name || '|' || number || '|' || weight || '|' || creator FROM t_part"), "bolt|P-7|2.5|");
    EXPECT_EQ(Seen("SELECT rolea_object_id || '|' || roleb_object_id || '|' || creator FROM t_document_to_revision"), "1|9|ada");
}

TEST_F(ObjectLayerTest, ASnapshotSwitchReadsAndWritesTheHistoryTable)
{
    db.Target().Exec("INSERT INTO t_part (object_id, internal_name, name) VALUES (100, 'part', 'current')");
    // Object 100 has a current row and two history rows, one for snapshot 7 and one for snapshot
    // 8.
    db.Target().Exec("INSERT INTO t_part_h (object_id, internal_name, name, snapshot_object_id, snapshot_internal_name) VALUES "
                     "(100, 'part', 'as in 7', 7, 'snapshot'), (100, 'part', 'as in 8', 8, 'snapshot')");
    auto snapshot = std::make_shared<CEntity>();
    snapshot->SetInternalName("snapshot");
    snapshot->SetObjectId(7);
    // While a snapshot is set, queries and writes for a class with a history table go to that
    // table's rows for snapshot 7.
    context.SetSnapshot(snapshot);

    auto parts = Parts();
    ASSERT_EQ(parts.size(), 1u);
    // Neither "current" nor "as in 8" is returned: only the row of snapshot 7.
    EXPECT_EQ(parts[0]->GetStringValue("name"), "as in 7");
    parts[0]->SetStringValue("name", "fixed in 7");
    auto added = NewPart("added in 7", "P-9");
    CBatchPersistenceHelper batch(context);
    batch.Init(true);
    batch.AddObject(PERSIST_UPDATE_OBJECT, parts[0]);
    batch.AddObject(PERSIST_NEW_OBJECT, added);
    // The update rewrites only the snapshot-7 history row. The new part goes into t_part_h with
    // the snapshot's id and internal name, and t_part stays unchanged.
    batch.Execute();

    EXPECT_EQ(Seen("SELECT string_agg(name || '@' || snapshot_object_id || ':' || snapshot_internal_name, ',' ORDER BY name) "
                   "FROM t_part_h"),
              "added in 7@7:snapshot,as in 8@8:snapshot,fixed in 7@7:snapshot");
    EXPECT_EQ(Seen("SELECT string_agg(name, ',') FROM t_part"), "current");
    CEntity restored;
    restored.SetInternalName("part");
    restored.SetObjectId(100);
    // CSimpleQuery::Restore also reads the snapshot row and not the current one.
    ASSERT_TRUE(CSimpleQuery(context).Restore(restored));
    EXPECT_EQ(restored.GetStringValue("name"), "fixed in 7");

    // A class without a history table has no snapshot rows.
    CSimpleQueryStrategy snapshots;
    snapshots.SetQueryClass("snapshot");
    EXPECT_EQ(CodeOf([&] { CSimpleQuery(context).QueryCount(snapshots); }), KELCode::MetaCorrupt);

    // Clearing the snapshot returns queries to the current table.
    context.SetSnapshot(nullptr);
    EXPECT_EQ(Parts().front()->GetStringValue("name"), "current");
}

TEST_F(ObjectLayerTest, TheRecycleModeDecidesWhichObjectsQueriesSee)
{
    // NULL and 0 both count as outside the recycle bin; only the row holding 5 is in it.
    db.Target().Exec("INSERT INTO t_part (object_id, internal_name, name, recycle_bin_item_object_id) VALUES "
                     "(1, 'part', 'kept', NULL), (2, 'part', 'kept too', 0), (3, 'part', 'binned', 5)");
    CSimpleQueryStrategy strategy;
    strategy.SetQueryClass("part");
    CSimpleQuery query(context);
    EXPECT_EQ(query.QueryCount(strategy), 2);  // excluded by default
    {
        // The recycle context changes the handler context's mode while it lives, starting from
        // exclude.
        CRecycleContext recycle(context);
        EXPECT_TRUE(recycle.IsExcludeRecycle());
        // Only the binned row counts, giving 1; including the bin gives all 3.
        recycle.SetOnlyRecycle();
        EXPECT_EQ(query.QueryCount(strategy), 1);
        recycle.SetIncludeRecycle();
        EXPECT_EQ(query.QueryCount(strategy), 3);
        CSimpleQueryStrategy snapshots;  // no recycle-bin column: nothing is in the bin
        snapshots.SetQueryClass("snapshot");
        recycle.SetOnlyRecycle();
        EXPECT_EQ(query.QueryCount(snapshots), 0);
    }
    EXPECT_EQ(context.GetRecycleMode(), RECYCLE_EXCLUDE);  // put back when the recycle context went
    EXPECT_EQ(query.QueryCount(strategy), 2);
}

TEST_F(ObjectLayerTest, ClausesPagesAndBatches)
{
    CBatchPersistenceHelper batch(context);
    batch.Init(false);
    for (int i = 1; i <= 5; ++i) {
        auto part = NewPart("part " + std::to_string(i), "P-" + std::to_string(i));
        part->SetDoubleValue("weight", i);
        // Even parts store 0 and odd parts leave the member unset, so their column is NULL. Only
        // the OR pair below matches all five.
        if (i % 2 == 0) part->SetInt64Value("master_object_id", 0);
        batch.AddObject(PERSIST_NEW_OBJECT, part);
    }
    batch.Execute();
    // A helper table made by another session and read by the raw SQL condition. It holds the ids
    // of P-1 and P-5.
    db.Target().Exec("CREATE TABLE u_part (object_id bigint)");
    db.Target().Exec("INSERT INTO u_part VALUES (1), (5)");

    auto numbers = [](const std::vector<std::shared_ptr<CEntity>>& parts) {
        std::string out;
        for (const auto& p : parts) out += (out.empty() ? "" : ",") + p->GetStringValue("number");
        return out;
    };
    // "master is 0 or null", as the BOM step asks: a bound value OR raw SQL text.
    EXPECT_EQ(numbers(Parts([](CSimpleQueryStrategy& s) {
                  Where(s, "master_object_id", "=", "0", "OR");
                  Where(s, "master_object_id", "", "is null", "OR", 2);
              })),
              "P-1,P-2,P-3,P-4,P-5");
    EXPECT_EQ(numbers(Parts([](CSimpleQueryStrategy& s) { Where(s, "object_id", "", "in (select object_id from u_part)", "OR", 2); })),
              "P-1,P-5");
    // Left to right: (weight > 1 AND weight < 4) OR number = 'P-5'.
    EXPECT_EQ(numbers(Parts([](CSimpleQueryStrategy& s) {
                  // Weights 2 and 3 lie strictly between 1 and 4, giving P-2 and P-3, and P-5 is
                  // added by its number. Mixed-case "and" and "Or" are accepted.
                  Where(s, "weight", ">", "1");
                  Where(s, "weight", "<", "4", "and");
                  Where(s, "number", "=", "P-5", "Or");
              })),
              "P-2,P-3,P-5");

    CSimpleQueryStrategy all;
    all.SetQueryClass("part");
    // The second argument false gives descending order: the first page begins with P-5.
    all.AddOrderBy("weight", false);
    CSimpleQuery query(context);
    CSimpleQueryJsonResult page("results");
    std::vector<std::string> pages;
    // With a page size of 2, five parts fill pages of 2, 2 and 1, and page 4 lies past the end.
    // Detach hands the result over and leaves the page empty, so a second Detach gives null.
    for (int32_t n = 1; n <= 4; ++n) {
        query.QueryByPage(all, "part", n, 2, page);
        std::shared_ptr<CJsonObject> result = page.Detach();
        pages.push_back(result ? numbers(GetJsonObjectList<CEntity>(*result, "results")) : "null");
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"P-5,P-4", "P-3,P-2", "P-1", "null"}));
    EXPECT_EQ(page.Detach(), nullptr);
    // The clause's value binds before the page's.
    CSimpleQueryStrategy heavy;
    heavy.SetQueryClass("part");
    Where(heavy, "weight", ">", "1");
    query.QueryByPage(heavy, "part", 1, 3, page);
    std::shared_ptr<CJsonObject> first = page.Detach();
    EXPECT_EQ(first ? numbers(GetJsonObjectList<CEntity>(*first, "results")) : "null", "P-2,P-3,P-4");

    // Asks for ids 4, 2 and 4. The repeated 4 is returned once, and the result lists P-2 before
    // P-4 although 4 was asked for first.
    std::vector<std::shared_ptr<CSimpleQueryStrategy>> strategies;
    for (const char* id : {"4", "2", "4"}) {
        strategies.push_back(std::make_shared<CSimpleQueryStrategy>());
        strategies.back()->SetQueryClass("part");
        Where(*strategies.back(), "object_id", "=", id);
    }
    std::vector<std::shared_ptr<CEntity>> found;
    query.BatchQuery(strategies, found);
    EXPECT_EQ(numbers(found), "P-2,P-4");  // each object once
}

TEST_F(ObjectLayerTest, RelatedQueriesFollowALinkFromEitherRole)
{
    db.Target().Exec("INSERT INTO t_document (object_id, internal_name, name) VALUES (1, 'document', 'spec'), "
                     "(2, 'document', 'drawing'), (3, 'document', 'lonely')");
    // latest_flag holds PostgreSQL's stored true of -1 or false of 0. Document 1 has revisions 10
    // (A, not latest) and 11 (B, latest); document 2 has 20; document 3 has none.
    db.Target().Exec("INSERT INTO t_document_revision (object_id, internal_name, revision_number, latest_flag) VALUES "
                     "(10, 'document_revision', 'A', 0), (11, 'document_revision', 'B', -1), (20, 'document_revision', 'A', -1)");
    db.Target().Exec("INSERT INTO t_document_to_revision (object_id, internal_name, rolea_object_id, rolea_internal_name, "
                     "roleb_object_id, roleb_internal_name) VALUES (100, 'document_to_revision', 1, 'document', 10, "
                     "'document_revision'), (101, 'document_to_revision', 1, 'document', 11, 'document_revision'), "
                     "(102, 'document_to_revision', 2, 'document', 20, 'document_revision')");

    CRelatedQueryStrategy strategy;
    // The link name and role come from the helper's answer for "document", not from literal names.
    strategy.SetLink(CDocumentationMetaHelper().GetMetaMascmp("document")->GetInternalName());
    strategy.SetRole(CDocumentationMetaHelper().GetMetaMascmp("document")->GetRoleA());
    CEntity spec;
    spec.SetInternalName("document");
    spec.SetObjectId(1);
    std::vector<std::shared_ptr<CEntity>> revisions;
    std::vector<std::shared_ptr<CLink>> links;
    CRelatedQuery query(context);
    // From document 1: two revisions and two links, matched by index.
    query.Query(spec, strategy, revisions, links);
    ASSERT_EQ(revisions.size(), 2u);
    ASSERT_EQ(links.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(links[i]->GetRoleBId(), revisions[i]->GetObjectId());  // the n-th link reaches the n-th object
    }
    EXPECT_EQ(revisions[1]->GetStringValue("revision_number"), "B");

    // Many documents at once, the latest revisions only.
    auto latest = strategy.AllocateClauseSharedPtr();
    latest->SetProperty("latest_flag");
    latest->SetOperator("=");
    latest->SetBoolCondition(true);
    latest->SetTarget(2);
    latest->SetLogicalOperator("AND");
    std::vector<std::shared_ptr<CEntity>> documents;
    for (int64_t id : {1, 2, 3}) {
        documents.push_back(std::make_shared<CEntity>());
        documents.back()->SetInternalName("document");
        documents.back()->SetObjectId(id);
    }
    CRelatedQueryResult result;
    // Document 3 adds nothing. Document 1 yields only 11, its latest revision, and document 2
    // yields 20. Objects and links stay aligned by index.
    query.BatchQuery(documents, strategy, true, result);
    ASSERT_EQ(result.GetObjects().size(), 2u);
    EXPECT_EQ(result.GetObjects()[0]->GetObjectId(), 11);
    EXPECT_EQ(result.GetLinks()[0]->GetRoleAId(), 1);
    EXPECT_EQ(result.GetObjects()[1]->GetObjectId(), 20);
    EXPECT_EQ(result.GetLinks()[1]->GetRoleAId(), 2);

    // From the other end: the revision's master.
    CRelatedQueryStrategy back;
    back.SetLink("document_to_revision");
    // This role walks from role B back to role A.
    back.SetRole("revision_for_master");
    CEntity revision;
    revision.SetInternalName("document_revision");
    revision.SetObjectId(20);
    std::vector<std::shared_ptr<CEntity>> masters;
    query.Query(revision, back, masters, links);
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(masters[0]->GetStringValue("name"), "drawing");

    // An unknown role name makes the query throw GeneralFailure. The helper throws
    // MetaLinkNotExist for a class it has no link for.
    back.SetRole("owner");
    EXPECT_EQ(CodeOf([&] { query.Query(revision, back, masters, links); }), KELCode::GeneralFailure);
    EXPECT_EQ(CodeOf([] { CDocumentationMetaHelper().GetMetaMascmp("part"); }), KELCode::MetaLinkNotExist);
}

TEST_F(ObjectLayerTest, IdsAreDrawnFromTheClassSequenceInOneStatement)
{
    // A count of 0 draws nothing, so the next draw still starts at 1.
    EXPECT_TRUE(context.BatchCreateObjectId("part", 0).empty());
    // "Part" matches without regard to case. The three ids come from one draw, and the single draw
    // after them gives 4.
    EXPECT_EQ(context.BatchCreateObjectId("Part", 3), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(context.CreateObjectId("part"), 4);
    // Each class has its own sequence, so cad_bom starts again at 1.
    EXPECT_EQ(context.CreateObjectId("cad_bom"), 1);
    EXPECT_EQ(CodeOf([&] { context.CreateObjectId("gizmo"); }), KELCode::MetaClassNotExist);
    // Ids that do not form one range (another session drew meanwhile; here a
    // sequence that steps by 2) are drawn again and fetched one by one.
    db.Target().Exec("ALTER SEQUENCE seq_id_cad_bom INCREMENT BY 2");
    EXPECT_EQ(context.BatchCreateObjectId("cad_bom", 3), (std::vector<int64_t>{9, 11, 13}));
}

TEST_F(ObjectLayerTest, RawCreateGivesTheClassAndItsDefaults)
{
    CEntity part;
    part.SetStringValue("part_source_type", "buy");
    // The name given in capitals is stored as the class's own internal name.
    part.RawCreate("PART");
    EXPECT_EQ(part.GetInternalName(), "part");
    EXPECT_EQ(part.GetLookupValue("part_source_type"), "buy");  // a member held already stays
    EXPECT_FALSE(part.GetBoolValue("valid_flag"));              // "$false"
    EXPECT_FALSE(part.IsExist("object_id"));
    CEntity document;
    document.RawCreate("document");
    EXPECT_EQ(document.GetStringValue("lifecycle_state"), "design");  // from the concept's property
    // An unknown class throws instead of leaving an empty entity.
    EXPECT_EQ(CodeOf([] { CEntity().RawCreate("gizmo"); }), KELCode::MetaClassNotExist);

    auto a = std::make_shared<CEntity>();
    a->SetInternalName("document");
    a->SetObjectId(1);
    auto b = std::make_shared<CEntity>();
    b->SetInternalName("document_revision");
    CLink link;
    EXPECT_EQ(CodeOf([&] { link.RawCreate("document_to_revision", a, b); }), KELCode::GeneralFailure);  // b has no id
    b->SetObjectId(2);
    // With both ids present, the link takes the internal names of its two ends.
    link.RawCreate("document_to_revision", a, b);
    EXPECT_EQ(link.GetInternalName(), "document_to_revision");
    EXPECT_EQ(link.GetRoleAInternalName() + link.GetRoleBInternalName(), "documentdocument_revision");
    // "document" is a class, not a link.
    EXPECT_EQ(CodeOf([&] { link.RawCreate("document", a, b); }), KELCode::MetaLinkNotExist);
    std::shared_ptr<CLink> none;
    // With a missing end, the factory returns false and leaves the out pointer null instead of
    // throwing.
    EXPECT_FALSE(CLinkFactory(context).RawCreate("document_to_revision", a, nullptr, false, none));
    EXPECT_EQ(none, nullptr);
}

TEST_F(ObjectLayerTest, BadInputIsRefusedAndNothingOfTheBatchIsWritten)
{
    struct Case {
        const char* what;
        std::function<void()> run;
        int32_t code;
    };
    // Each batch queues a valid part before the bad item. t_part stays empty after every case, so
    // the whole batch is refused, not only the bad item.
    auto execute = [&](int32_t operation, const std::shared_ptr<CEntity>& object) {
        CBatchPersistenceHelper batch(context);
        batch.Init(false);
        batch.AddObject(PERSIST_NEW_OBJECT, NewPart("first", "OK-1"));  // would be written first
        batch.AddObject(operation, object);
        batch.Execute();
    };
    auto heavy = NewPart("heavy", "X-1");
    // weight is a float64 property, so the text "very" does not fit its type.
    heavy->SetStringValue("weight", "very");
    auto nameless = std::make_shared<CEntity>();
    nameless->SetStringValue("name", "who");
    // Role A is set but role B is not, so the link is incomplete.
    auto halfLink = std::make_shared<CLink>();
    halfLink->SetInternalName("document_to_revision");
    halfLink->SetRoleAInternalName("document");
    halfLink->SetRoleAId(1);
    auto noId = std::make_shared<CEntity>();
    noId->SetInternalName("part");
    const Case cases[] = {
        {"a value not of its type", [&] { execute(PERSIST_NEW_OBJECT, heavy); }, KELCode::JsonMemberTypeMismatch},
        {"a class stored as a link", [&] { execute(PERSIST_NEW_LINK, NewPart("l", "X-2")); }, KELCode::GeneralFailure},
        {"a link without its role B", [&] { execute(PERSIST_NEW_LINK, halfLink); }, KELCode::GeneralFailure},
        {"an update without an id", [&] { execute(PERSIST_UPDATE_OBJECT, noId); }, KELCode::GeneralFailure},
        {"no internal name", [&] { execute(PERSIST_NEW_OBJECT, nameless); }, KELCode::GeneralFailure},
        {"an unknown operation", [&] { execute(2, noId); }, KELCode::GeneralFailure},
        {"an unknown class", [&] { nameless->SetInternalName("gizmo"); execute(PERSIST_NEW_OBJECT, nameless); },
         KELCode::MetaClassNotExist},
        {"an unknown property in a clause", [&] { Parts([](CSimpleQueryStrategy& s) { Where(s, "colour", "=", "red"); }); },
         KELCode::MetaPropertyNotExist},
        {"an operator that is none", [&] { Parts([](CSimpleQueryStrategy& s) { Where(s, "name", "; drop", "x"); }); },
         KELCode::GeneralFailure},
        {"a logical operator that is none", [&] {
             Parts([](CSimpleQueryStrategy& s) {
                 Where(s, "name", "=", "a");
                 Where(s, "name", "=", "b", "XOR");
             });
         }, KELCode::GeneralFailure},
        {"a condition not of the property's type", [&] { Parts([](CSimpleQueryStrategy& s) { Where(s, "weight", "=", "1 or 1=1"); }); },
         KELCode::JsonMemberTypeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CodeOf(c.run), c.code);
        // Checked by another session after every case.
        EXPECT_EQ(Seen("SELECT count(*) FROM t_part"), "0");
    }
    // A refused statement inside the caller's transaction leaves nothing for its commit.
    db.Target().Exec("ALTER TABLE t_part ADD CONSTRAINT one_name UNIQUE (name)");
    CTransaction tx(context.GetTransaction());
    tx.BeginTrans();
    CBatchPersistenceHelper batch(context);
    batch.Init(false);
    batch.AddObject(PERSIST_NEW_OBJECT, NewPart("same", "S-1"));
    batch.AddObject(PERSIST_NEW_OBJECT, NewPart("same", "S-2"));
    // The batch throws DatabaseError, and the commit of that transaction then also reports
    // DatabaseError, so neither row is committed.
    EXPECT_EQ(CodeOf([&] { batch.Execute(); }), KELCode::DatabaseError);
    EXPECT_EQ(CodeOf([&] { (void)tx.CommitTrans(); }), KELCode::DatabaseError);
    EXPECT_EQ(Seen("SELECT count(*) FROM t_part"), "0");
}
