// The batch operations on PostgreSQL; statements are counted by a recording
// Conner around the real connection.
#include "pkg/wfmeta/ElementPersitence.h"

#include "WfStoreFixture.h"

#include <gtest/gtest.h>

using wfmetatest::Element;
using wfmetatest::Link;
using wfmetatest::RecordingConner;
using wfmetatest::WfDb;

namespace {

// Makes n processes with id prefix+i, owner "t1", name "process i" and priority i, so each row can
// be checked against its index: i = 249 gives "p249", "process 249" and priority 249.
wfmeta::ElementList Processes(size_t n, const std::string& prefix = "p")
{
    wfmeta::ElementList out;
    for (size_t i = 0; i < n; ++i) {
        auto rec = Element<wfmeta::ProcessRecord>(prefix + std::to_string(i), "t1", "process");
        rec->Persistence.Name = "process " + std::to_string(i);
        rec->Content.Priority = static_cast<int64_t>(i);
        out.push_back(rec);
    }
    return out;
}

// Makes n transitions chained by index: "tr i" runs from "p i" to "p i+1", so tr199 joins p199 to
// p200.
wfmeta::LinkList Transitions(size_t n)
{
    wfmeta::LinkList out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(Link<wfmeta::TransitionRecord>("tr" + std::to_string(i), "t1", "transition",
                                                     "p" + std::to_string(i), "p" + std::to_string(i + 1)));
    return out;
}

}  // namespace

TEST(WfBatchPersistence, TwoHundredFiftyStoresAreThreeStatements)
{
    WfDb db;
    // The recording Conner wraps the real connection, so every statement it passes on is counted
    // in calls and still runs.
    RecordingConner counted(db.Conner());
    auto store = wfmeta::NewElementPersitenceWithConner(counted, db.log.logger);
    ASSERT_FALSE(store.BatchStore(Processes(250)));
    ASSERT_EQ(counted.calls.size(), 3u);  // 100, 100 and 50 rows
    ASSERT_FALSE(store.BatchStoreLinks(Transitions(250)));
    // calls is not cleared between batches, so 6 means three statements for each batch of 250.
    ASSERT_EQ(counted.calls.size(), 6u);
    EXPECT_EQ(db.Count("workflow_meta_element"), 250);
    EXPECT_EQ(db.Count("workflow_meta_element_link"), 250);
    // Every row as its record was: the last one of the third batch too.
    EXPECT_EQ(db.Scalar("SELECT name || '/' || owner_type || '/' || (content->>'priority') FROM workflow_meta_element "
                        "WHERE object_id = 'p249'"),
              "process 249/1/249");
    // tr199 is the last row of the second link batch (indexes 100 to 199), and it keeps both of
    // its roles.
    EXPECT_EQ(db.Scalar("SELECT rolea_object_id || roleb_object_id FROM workflow_meta_element_link WHERE object_id = "
                        "'tr199'"),
              "p199p200");
    // Nothing was logged at any level.
    EXPECT_TRUE(db.log.records.empty());
}

TEST(WfBatchPersistence, UpdatesAndDeletesInBatches)
{
    WfDb db;
    RecordingConner counted(db.Conner());
    auto store = wfmeta::NewElementPersitenceWithConner(counted, db.log.logger);
    auto processes = Processes(150);
    auto transitions = Transitions(150);
    ASSERT_FALSE(store.BatchStore(processes));
    ASSERT_FALSE(store.BatchStoreLinks(transitions));
    // A link whose role B is a listed link goes with it on PostgreSQL.
    ASSERT_FALSE(store.StoreLink(*Link<wfmeta::EventRecord>("ev", "t1", "transition_event", "x", "tr0")));

    // Changing every name and role B gives each updated row a checkable mark: " changed" or "end".
    for (auto& p : processes) p->PersistenceColumns().Name += " changed";
    for (auto& t : transitions) t->PersistenceLinks().RolebObjId = "end";
    counted.calls.clear();
    ASSERT_FALSE(store.BatchUpdate(processes));
    ASSERT_FALSE(store.BatchUpdateLinks(transitions));
    EXPECT_EQ(counted.calls.size(), 4u);
    EXPECT_EQ(db.Count("workflow_meta_element", "name LIKE '% changed'"), 150);
    EXPECT_EQ(db.Count("workflow_meta_element_link", "roleb_object_id = 'end'"), 150);

    counted.calls.clear();
    ASSERT_FALSE(store.BatchDelete(wfmeta::ElementList(processes.begin(), processes.begin() + 120)));
    ASSERT_FALSE(store.BatchDeleteLinks({transitions[0]}));
    EXPECT_EQ(counted.calls.size(), 3u);
    // 150 - 120 = 30 elements remain. 151 links were stored (150 transitions plus "ev"), and
    // deleting tr0 also removes "ev", whose role B is tr0, leaving 149.
    EXPECT_EQ(db.Count("workflow_meta_element"), 30);
    EXPECT_EQ(db.Count("workflow_meta_element_link"), 149);
    EXPECT_EQ(db.Count("workflow_meta_element_link", "object_id IN ('tr0', 'ev')"), 0);
}

TEST(WfBatchPersistence, AFailedStepStopsTheChangeSet)
{
    WfDb db;
    RecordingConner failing(db.Conner());
    // Fails only statements that begin "update workflow_meta_element "; the trailing blank leaves
    // link updates, which begin "update workflow_meta_element_link", unaffected.
    failing.fail = [](const std::string& sql) { return sql.rfind("update workflow_meta_element ", 0) == 0; };
    auto store = wfmeta::NewElementPersitenceWithConner(failing, db.log.logger);
    auto stored = Processes(3, "old");
    // The three "old" rows are stored before any update runs, so the failure hook does not affect
    // them.
    ASSERT_FALSE(store.BatchStore(stored));

    wfmeta::PersistenceElementsAndLinks changes;
    changes.StoreElements = Processes(2);
    changes.StoreLinks = Transitions(2);
    changes.UpdateElements = {stored[0]};
    changes.DeleteElements = {stored[1]};
    errorhandler::Error err = store.BatchPersistence(changes);
    ASSERT_TRUE(err);
    EXPECT_TRUE(err.Is(failing.failure));
    // Stores before the failure stay (the caller's transaction undoes them); no delete ran.
    EXPECT_EQ(db.Count("workflow_meta_element"), 5);
    EXPECT_EQ(db.Count("workflow_meta_element_link"), 2);
    // The failed statement's text comes first, logged at info level, followed by two fixed failure
    // messages; BatchPersistence logs nothing more.
    EXPECT_EQ(db.log.Messages(),
              (std::vector<std::string>{"update workflow_meta_element set name=?, description=?, lastmodifier=?, "
                                        "lastmodify_datetime=?, content=?, ui_info=? where object_id=?",
                                        "persitence.conner.ExecContext", "persitence.BatchUpdate err %s"}));
    EXPECT_EQ(db.log.records[0]["level"], "info");
}
