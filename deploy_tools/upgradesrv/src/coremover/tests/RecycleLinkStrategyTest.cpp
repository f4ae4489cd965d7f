// The recycle-link step through the strategy runner on the business fixture:
// recycled links of PartDocLink (2002) and AssemblyLink (class id 3000000000,
// -1294967296 as the 2024 column holds it), of DocumentExternRef (2003) whose
// middle table is empty, of BOM (2001) that has no middle table and of a class
// id no link carries (9999); PartDocCopy shares PartDocLink's id and comes
// second in the model. Recycle-bin item 7004 has no entry.
#include "BusinessFixture.h"

#include "kel/exception.h"
#include "kel/log.h"

#include <algorithm>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const char* const kFunction = "CUpgradeRecycleLinkStrategy2024::Invoke";

class RecycleLinkStrategyTest : public coremovertest::BusinessFixture {
protected:
    int32_t Invoke() { return InvokeStep("UpgradeRecycleLink"); }

    Rows Links()
    {
        return Query("SELECT internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, "
                     "roleb_internal_name, "
                     "creator, creator_object_id, creator_internal_name, creation_datetime "
                     "FROM t_recycle_bin_item_to_recyclables ORDER BY 4");
    }
    Rows Markers() { return Query("SELECT name FROM u_upgrade_info ORDER BY 1"); }
    Rows Items() { return Query("SELECT object_id FROM t_recycle_bin_item ORDER BY 1"); }

    // The error records of the step, in text order.
    static std::vector<std::string> Errors(const LogCapture& log)
    {
        std::vector<std::string> texts;
        for (const auto& r : log.WithKey("errormsg"))
            if (r.function == kFunction && r.level == KELLogLevel::Error) texts.push_back(r.text);
        std::sort(texts.begin(), texts.end());
        return texts;
    }
};

TEST_F(RecycleLinkStrategyTest, EachLinkClassIsLinkedAndMarkedOnceAndItemsWithoutEntryGo)
{
    LogCapture log;
    ASSERT_EQ(Invoke(), 200);
    // Only rows whose recycle item and link were both migrated; each link with
    // the item's creator and time.
    const Rows links = {
        {"recycle_bin_item_to_recyclables", "7001", "recycle_bin_item", "8021", "part_doc", "alice", "20", "person",
         "2024-03-01 10:00:00"},
        {"recycle_bin_item_to_recyclables", "7002", "recycle_bin_item", "8022", "part_doc", "bob", "21", "person",
         "2024-03-02 11:00:00"},
        {"recycle_bin_item_to_recyclables", "7003", "recycle_bin_item", "8031", "assembly", "alice", "20", "person",
         "2024-03-03 12:00:00"},
    };
    EXPECT_EQ(Links(), links);
    EXPECT_EQ(Query("SELECT count(DISTINCT object_id), min(object_id), max(object_id) FROM "
                    "t_recycle_bin_item_to_recyclables"),
              (Rows{{"3", "9000", "9002"}}));
    EXPECT_EQ(Markers(), (Rows{{"recycle_link_-1294967296"}, {"recycle_link_2002"}}));
    EXPECT_EQ(Items(), (Rows{{"7001"}, {"7002"}, {"7003"}}));
    // The empty middle table gets its record and no marker, so the next run
    // tries again; BOM is passed over without one.
    const std::vector<std::string> errors = {
        "linkClassId:2003 mapping internalname is empty.middletalbeU_DocumentExternRef",
        "linkClassId:9999 link not exist.",
    };
    EXPECT_EQ(Errors(log), errors);
    EXPECT_TRUE(log.WithKey("infomsg").empty());

    // Marked classes are skipped even when rows of theirs appeared since; the
    // items without entry still go.
    db.Legacy().Exec("INSERT INTO t_recyclelink VALUES (9, 1500, 2002, 21, 1400, 3)");
    db.Target().Exec("INSERT INTO t_recycle_bin_item (object_id, internal_name) VALUES (7005, 'recycle_bin_item')");
    log.Clear();
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Links(), links);
    EXPECT_EQ(Markers(), (Rows{{"recycle_link_-1294967296"}, {"recycle_link_2002"}}));
    EXPECT_EQ(Items(), (Rows{{"7001"}, {"7002"}, {"7003"}}));
    EXPECT_EQ(Errors(log), errors);
}

// A refused insert of the second class undoes the first class's links and
// marker and the deletion; the next run does everything. The classes come in
// no set order, so the insert is refused once a link of another class stands.
TEST_F(RecycleLinkStrategyTest, AFailedClassLeavesNoLinkAndNoMarker)
{
    db.Target().Exec(
        "CREATE FUNCTION refuse_second_class() RETURNS trigger AS $$ BEGIN "
        "IF EXISTS (SELECT 1 FROM t_recycle_bin_item_to_recyclables "
        "WHERE roleb_internal_name <> NEW.roleb_internal_name) THEN "
        "RAISE EXCEPTION 'second class refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql;"
        "CREATE TRIGGER refuse_second_class BEFORE INSERT ON t_recycle_bin_item_to_recyclables "
        "FOR EACH ROW EXECUTE FUNCTION refuse_second_class()");
    LogCapture log;
    EXPECT_EQ(Invoke(), KELCode::DatabaseError);
    bool refused = false;
    for (const auto& r : log.WithKey("errormsg")) refused |= r.text.find("second class refused") != std::string::npos;
    EXPECT_TRUE(refused);
    EXPECT_TRUE(Links().empty());
    EXPECT_TRUE(Markers().empty());
    EXPECT_EQ(Items(), (Rows{{"7001"}, {"7002"}, {"7003"}, {"7004"}}));

    db.Target().Exec("DROP TRIGGER refuse_second_class ON t_recycle_bin_item_to_recyclables");
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Links().size(), 3u);
    EXPECT_EQ(Markers().size(), 2u);
}

// Without 2024 recycle links, or without the recycle items' middle table,
// nothing is written (the items without entry stay too).
TEST_F(RecycleLinkStrategyTest, NothingToLinkWritesNothing)
{
    struct Case {
        const char* label;
        const char* legacy;  // run as the 2024 login, when given
        const char* target;  // run as the target login, when given
        std::vector<std::string> info;
    };
    const Case cases[] = {
        {"recycle items not migrated", nullptr, "DROP TABLE U_RcyItm",
         {"midTable<U_RcyItm> is not exist, the RcyItm class is not upgraded! There is no way to upgrade "
          "<t_RecycleLink> table!"}},
        // Counted before the middle table is looked for: no record.
        {"no recycled link", "DELETE FROM t_recyclelink", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.legacy) db.Legacy().Exec(c.legacy);
        if (c.target) db.Target().Exec(c.target);
        LogCapture log;
        ASSERT_EQ(Invoke(), 200);
        std::vector<std::string> info;
        for (const auto& r : log.WithKey("infomsg"))
            if (r.function == kFunction && r.level == KELLogLevel::Info) info.push_back(r.text);
        EXPECT_EQ(info, c.info);
        EXPECT_TRUE(Errors(log).empty());
        EXPECT_TRUE(Links().empty());
        EXPECT_TRUE(Markers().empty());
        EXPECT_EQ(Items().size(), 4u);
    }
}

}  // namespace
