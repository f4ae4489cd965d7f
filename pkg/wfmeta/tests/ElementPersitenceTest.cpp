// The one-row operations of the workflow metadata store on PostgreSQL.
#include "pkg/wfmeta/ElementPersitence.h"

#include "WfStoreFixture.h"

#include <gtest/gtest.h>

using wfmetatest::Element;
using wfmetatest::Link;
using wfmetatest::WfDb;

namespace {

// Bytes that the tests expect the JSON writer to refuse with an error mentioning UTF-8. They are
// placed in content texts and in UI map keys.
const std::string kBadUtf8 = "caf\xe9";

}  // namespace

TEST(WfElementPersitence, StoreWritesEveryColumnWithOwnerTypeOne)
{
    WfDb db;
    // The store gets the fixture's connection and its capturing logger, so the tests can see
    // logged failures in db.log.records.
    auto store = wfmeta::NewElementPersitenceWithConner(db.Conner(), db.log.logger);

    auto proc = Element<wfmeta::ProcessRecord>("p1", "t1", "process");
    auto& p = proc->Persistence;
    // Set to 2, yet the owner_type column reads back 1: Store writes 1 whatever the record holds.
    p.OwnerType = 2;
    p.SourceTemplate = "src";
    p.Name = "Main";
    p.Description = "d";
    p.Creator = "admin";
    p.Lastmodifier = "editor";
    // The column keeps the wall time as written, "2025-03-04 05:06:07". The .89 fraction and the
    // +08:00 offset are not in its text.
    p.CreationDate = *wfmeta::Time::ParseRFC3339("2025-03-04T05:06:07.89+08:00");
    p.DefaultInstance = 1;
    p.ID = "mark-1";
    proc->Content.Priority = 3;
    ASSERT_FALSE(store.Store(*proc));

    // Every column is cast to text so it compares as a string. SQL NULL shows as "<NULL>" through
    // value_or.
    auto rows = db.pg.Target().Query(
        "SELECT object_id, owner_object_id, owner_type, element_type, source_template_object_id, name, description, "
        "creator, creation_datetime::text, lastmodifier, lastmodify_datetime::text, content::text, ui_info::text, "
        "default_instance_flag, mark FROM workflow_meta_element");
    ASSERT_EQ(rows.size(), 1u);
    // Lastmodify time was never set, so it is the zero Time. Content equals the record's own
    // MarshalContent. ui_info is the JSON text null, not SQL NULL, because UIInfo was never set.
    const std::vector<std::string> want = {"p1",     "t1", "1", "process", "src", "Main", "d", "admin",
                                           "2025-03-04 05:06:07", "editor", "0001-01-01 00:00:00",
                                           proc->MarshalContent().data, "null", "1", "mark-1"};
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[0][i].value_or("<NULL>"), want[i]);
    }

    // A set but empty UI map is stored as {}.
    auto act = Element<wfmeta::ActivityRecord>("a1", "t1", "activity");
    act->Persistence.UIInfo.SetEmpty();
    ASSERT_FALSE(store.Store(*act));
    EXPECT_EQ(db.Scalar("SELECT ui_info::text FROM workflow_meta_element WHERE object_id = 'a1'"), "{}");

    auto tr = Link<wfmeta::TransitionRecord>("tr1", "t1", "transition", "a1", "a2");
    // Links also get owner_type 1. The concatenation "1a1a2" is owner_type 1, role A a1 and role B
    // a2.
    tr->Persistence.OwnerType = 3;
    ASSERT_FALSE(store.StoreLink(*tr));
    EXPECT_EQ(db.Scalar("SELECT owner_type || rolea_object_id || roleb_object_id FROM workflow_meta_element_link"),
              "1a1a2");
    // Successful stores log nothing.
    EXPECT_TRUE(db.log.records.empty());
}

TEST(WfElementPersitence, RestoreLooksInTheTableOfTheType)
{
    WfDb db;
    auto store = wfmeta::NewElementPersitenceWithConner(db.Conner(), db.log.logger);
    ASSERT_FALSE(store.Store(*Element<wfmeta::ActivityRecord>("x1", "t1", "activity")));
    // The link's role B is empty.
    ASSERT_FALSE(store.StoreLink(*Link<wfmeta::TransitionRecord>("x2", "t1", "transition", "x1", "")));

    struct Case {
        std::string id, type, want;
    };
    // The type picks the table and the id picks the row. A miss in the chosen table gives an empty
    // value and no error, as for x1 looked up under "transition" and for the absent id.
    const std::vector<Case> cases = {
        {"x1", "activity", "x1"},
        {"x2", "transition", "x2"},
        {"x2", "Transition", ""},  // only the exact "transition" names the link table
        {"x1", "transition", ""},
        {"absent", "process", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id + " " + c.type);
        auto r = store.Restore({c.id, c.type});
        ASSERT_FALSE(r.err) << r.err.Text();
        EXPECT_EQ(r.value, c.want);
    }
}

TEST(WfElementPersitence, UpdatesChangeTheirColumnsOnly)
{
    WfDb db;
    auto store = wfmeta::NewElementPersitenceWithConner(db.Conner(), db.log.logger);
    auto act = Element<wfmeta::ActivityRecord>("a1", "t1", "activity");
    act->Persistence.Creator = "admin";
    ASSERT_FALSE(store.Store(*act));
    auto tr = Link<wfmeta::TransitionRecord>("tr1", "t1", "transition", "a1", "a2");
    ASSERT_FALSE(store.StoreLink(*tr));

    act->Persistence.Name = "Review";
    // Update ignores Creator: the column keeps "admin". It writes name, lastmodifier, lastmodify
    // time and content.
    act->Persistence.Creator = "somebody else";
    act->Persistence.Lastmodifier = "editor";
    act->Persistence.LastmodifyDate = *wfmeta::Time::ParseRFC3339("2025-05-06T07:08:09Z");
    act->Content.Type = "MANUAL";
    ASSERT_FALSE(store.Update(*act));
    // content->>'type' reads the activity's type out of the JSON column.
    EXPECT_EQ(db.Scalar("SELECT name || creator || lastmodifier || lastmodify_datetime || (content->>'type') FROM "
                        "workflow_meta_element"),
              "Reviewadmineditor2025-05-06 07:08:09MANUAL");

    // UpdateTransition changes the name but leaves roleb_object_id at a2. UpdateLink then writes
    // role B, giving a3.
    tr->Persistence.RolebObjId = "a3";
    tr->Persistence.Name = "go";
    ASSERT_FALSE(store.UpdateTransition(*tr));
    EXPECT_EQ(db.Scalar("SELECT name || roleb_object_id FROM workflow_meta_element_link"), "goa2");
    ASSERT_FALSE(store.UpdateLink(*tr));
    EXPECT_EQ(db.Scalar("SELECT name || roleb_object_id FROM workflow_meta_element_link"), "goa3");
}

TEST(WfElementPersitence, DeletesTakeTheirRows)
{
    WfDb db;
    auto store = wfmeta::NewElementPersitenceWithConner(db.Conner(), db.log.logger);
    // Both tables are emptied and refilled before each case, so every case starts from the same
    // rows. Elements: t1, a1 and a2 owned by t1, and b1 owned by t2. Links: l1 runs a1 to a2; l2
    // has l1 as role A and l3 has l1 as role B; e1 and e2 are events of a1, with only e2 typed; l4
    // belongs to t2.
    auto reset = [&] {
        db.pg.Target().Exec("DELETE FROM workflow_meta_element; DELETE FROM workflow_meta_element_link");
        // The template row is its own owner.
        for (auto [id, owner] : {std::pair{"t1", "t1"}, {"a1", "t1"}, {"a2", "t1"}, {"b1", "t2"}})
            ASSERT_FALSE(store.Store(*Element<wfmeta::ActivityRecord>(id, owner, "activity")));
        auto event = Link<wfmeta::EventRecord>("e1", "t1", "activity_event", "a1", "s1");
        auto typed = Link<wfmeta::EventRecord>("e2", "t1", "activity_event", "a1", "s1");
        typed->Content.Type = "mail";
        for (const auto& l : std::vector<std::shared_ptr<wfmeta::LinkRecorder>>{
                 Link<wfmeta::TransitionRecord>("l1", "t1", "transition", "a1", "a2"),
                 Link<wfmeta::RelationRecord>("l2", "t1", "activity_participant", "l1", "p1"),
                 Link<wfmeta::RelationRecord>("l3", "t1", "transition_process", "x", "l1"), event, typed,
                 Link<wfmeta::TransitionRecord>("l4", "t2", "transition", "b1", "b1")})
            ASSERT_FALSE(store.StoreLink(*l));
    };
    auto ids = [&](const std::string& table) {
        return db.Scalar("SELECT string_agg(object_id, ',' ORDER BY object_id) FROM " + table);
    };
    struct Case {
        std::string name;
        std::function<errorhandler::Error()> run;
        std::string elements, links;
    };
    // DeleteElementAll and DeleteLinkAll clear one table by owner and leave the other table alone.
    // DeleteLinkSingle("l1") also takes l2 and l3, which name l1 as a role. DeleteLinkRA takes
    // both events of a1.
    const std::vector<Case> cases = {
        {"all elements of an owner, the template's own row too", [&] { return store.DeleteElementAll("t1"); }, "b1",
         "e1,e2,l1,l2,l3,l4"},
        {"all links of an owner", [&] { return store.DeleteLinkAll("t1"); }, "a1,a2,b1,t1", "l4"},
        {"one element", [&] { return store.DeleteElementSingle("a2"); }, "a1,b1,t1", "e1,e2,l1,l2,l3,l4"},
        {"one link and the links whose role it is", [&] { return store.DeleteLinkSingle("l1"); }, "a1,a2,b1,t1",
         "e1,e2,l4"},
        {"the links of a role A and a type", [&] { return store.DeleteLinkRA({"a1", "activity_event"}); },
         "a1,a2,b1,t1", "l1,l2,l3,l4"},
        // Only the event links without a type; the transition's content has no "type" at all.
        {"the untyped links of a role A", [&] { return store.DeleteLinkEvent("a1"); }, "a1,a2,b1,t1",
         "e2,l1,l2,l3,l4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        ASSERT_FALSE(c.run());
        EXPECT_EQ(ids("workflow_meta_element"), c.elements);
        EXPECT_EQ(ids("workflow_meta_element_link"), c.links);
    }
}

TEST(WfElementPersitence, ConstraintLinks)
{
    WfDb db;
    auto store = wfmeta::NewElementPersitenceWithConner(db.Conner(), db.log.logger);
    // The constraint id is 2^53 − 1 and must come back digit for digit. The inherit flag reads
    // back as "1".
    wfmeta::ConstraintLink c{"c1", "t1", "organization", 9007199254740991, true, "admin", "", {}, {}};
    c.CreationDate = *wfmeta::Time::ParseRFC3339("2025-03-04T05:06:07+08:00");
    ASSERT_FALSE(store.StoreConstraintLink(c));
    ASSERT_FALSE(store.StoreConstraintLink({"c2", "t1", "role", 5, false, "admin", "", {}, {}}));
    ASSERT_FALSE(store.StoreConstraintLink({"c3", "t2", "role", 5, false, "admin", "", {}, {}}));
    EXPECT_EQ(db.Scalar("SELECT template_object_id || constraint_internal_name || constraint_object_id || inherit_flag "
                        "|| creator || creation_datetime FROM workflow_meta_templateconstraint_link WHERE "
                        "object_id = 'c1'"),
              "t1organization90071992547409911admin2025-03-04 05:06:07");

    // The row is the one of the second argument; creator and creation time stay.
    wfmeta::ConstraintLink changed{"ignored", "t9", "person", 7, false, "nobody", "editor", {}, {}};
    // The object id inside the struct is not used to pick the row. Template, name, constraint id,
    // inherit flag and lastmodifier change.
    ASSERT_FALSE(store.UpdateConstraintLink(changed, "c1"));
    EXPECT_EQ(db.Scalar("SELECT template_object_id || constraint_internal_name || constraint_object_id || inherit_flag "
                        "|| creator || lastmodifier || creation_datetime FROM workflow_meta_templateconstraint_link "
                        "WHERE object_id = 'c1'"),
              "t9person70admineditor2025-03-04 05:06:07");

    // The arguments are internal name, template and constraint id. Only c2 goes: c3 has the same
    // name and id but template t2, so the count falls from 3 to 2.
    ASSERT_FALSE(store.DeleteConstraintLink("role", "t1", 5));
    EXPECT_EQ(db.Count("workflow_meta_templateconstraint_link"), 2);
    // Deletes by template id: c3, under t2, goes. c1 stays because the update moved it to t9.
    ASSERT_FALSE(store.DeleteConstraintByObjid("t2"));
    EXPECT_EQ(db.Scalar("SELECT string_agg(object_id, ',') FROM workflow_meta_templateconstraint_link"), "c1");
}

TEST(WfElementPersitence, AFailedUpdateOrDeleteReportsTheFailure)
{
    WfDb db;
    auto store = wfmeta::NewElementPersitenceWithConner(db.Conner(), db.log.logger);
    // With the link table dropped, every link statement fails with an error that names the table.
    db.pg.Target().Exec("DROP TABLE workflow_meta_element_link");
    auto tr = Link<wfmeta::TransitionRecord>("tr1", "t1", "transition", "a1", "a2");

    struct Case {
        std::string name;
        std::function<errorhandler::Error()> run;
        std::string message;
    };
    // Each failing operation logs exactly one record. Its message is the unformatted format
    // string, and its "error" field equals the returned error's text.
    const std::vector<Case> cases = {
        {"update of a transition", [&] { return store.UpdateTransition(*tr); }, "update property err %s"},
        {"delete of the untyped links", [&] { return store.DeleteLinkEvent("a1"); }, "update property err %s"},
        {"update of a link", [&] { return store.UpdateLink(*tr); }, "persitence.conner.ExecContext err %s"},
        {"delete of a link", [&] { return store.DeleteLinkSingle("tr1"); }, "persitence.conner.ExecContext err %s"},
        {"store of a link", [&] { return store.StoreLink(*tr); }, "persitence.conner.ExecContext err %s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that Messages() holds only this case's records.
        db.log.records.clear();
        errorhandler::Error err = c.run();
        ASSERT_TRUE(err);
        EXPECT_NE(err.Text().find("workflow_meta_element_link"), std::string::npos) << err.Text();
        ASSERT_EQ(db.log.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(db.log.records[0]["error"], err.Text());
    }
}

TEST(WfElementPersitence, ARecordThatCannotBeWrittenStoresNothing)
{
    WfDb db;
    auto store = wfmeta::NewElementPersitenceWithConner(db.Conner(), db.log.logger);
    auto badContent = Link<wfmeta::TransitionRecord>("tr1", "t1", "transition", "a1", "a2");
    badContent->Content.Condition.Expression = kBadUtf8;
    auto badUi = Link<wfmeta::TransitionRecord>("tr2", "t1", "transition", "a1", "a2");
    badUi->Persistence.UIInfo[kBadUtf8] = {"1"};
    auto badElement = Element<wfmeta::ScriptRecord>("s1", "t1", "script");
    badElement->Content.BodyName = kBadUtf8;

    struct Case {
        std::string name;
        std::function<errorhandler::Error()> run;
        std::string message;
    };
    // Store, Update and StoreLink all log the same message, even when the bad bytes sit in the UI
    // map. UpdateTransition logs a different message for bad content than for bad UI information.
    const std::vector<Case> cases = {
        {"store", [&] { return store.Store(*badElement); }, "er.MarshalContent() err %s"},
        {"update", [&] { return store.Update(*badElement); }, "er.MarshalContent() err %s"},
        {"store link, UI information", [&] { return store.StoreLink(*badUi); }, "er.MarshalContent() err %s"},
        {"transition content", [&] { return store.UpdateTransition(*badContent); }, "contnet marsharl err %s"},
        {"transition UI information", [&] { return store.UpdateTransition(*badUi); }, "er.MarshalContent() err %s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.log.records.clear();
        errorhandler::Error err = c.run();
        ASSERT_TRUE(err);
        EXPECT_NE(err.Text().find("UTF-8"), std::string::npos) << err.Text();
        EXPECT_EQ(db.log.Messages(), std::vector<std::string>{c.message});
    }
    // Nothing was written by any case: both tables stay empty.
    EXPECT_EQ(db.Count("workflow_meta_element"), 0);
    EXPECT_EQ(db.Count("workflow_meta_element_link"), 0);
}
