// The favourites step end to end through the strategy runner, after the data
// step of the product-data fixture has migrated its parts, products and
// documents; the persons are recorded in U_person (1201 -> 11, 1202 ->
// 5000000000).
#include "ProductDataFixture.h"

#include "kel/exception.h"
#include "kel/log.h"

namespace {

using testsupport::LogCapture;
using testsupport::Row;
using testsupport::Rows;

const char* const kFunction = "CUpgradeFavoriteMgrStrategy2024::Invoke";

class FavoriteStrategyTest : public coremovertest::ProductDataFixture {
protected:
    void SetUp() override
    {
        ProductDataFixture::SetUp();
        std::string result;
        ASSERT_EQ(InvokeStep("UpgradeData", &result), 200) << result;
    }

    int32_t Invoke(std::string* result = nullptr) { return InvokeStep("UpgradeFavorite", result); }

    Rows Links()
    {
        return Query("SELECT internal_name, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id "
                     "FROM t_person_to_followable_object ORDER BY 3, 4");
    }
    // Each recorded 2024 link with the ends of the new link it names.
    Rows Recorded()
    {
        return Query("SELECT m.source_object_id, m.source_class_id, m.source_rolea_id, m.source_rolea_class_id, "
                     "m.source_roleb_id, m.source_roleb_class_id, m.internal_name, l.rolea_object_id, "
                     "l.roleb_internal_name, l.roleb_object_id FROM u_personfavoriteitem m "
                     "JOIN t_person_to_followable_object l ON l.object_id = m.object_id "
                     "AND l.rolea_object_id = m.rolea_object_id AND l.roleb_object_id = m.roleb_object_id "
                     "AND l.roleb_internal_name = m.roleb_internal_name ORDER BY 1");
    }
    static std::vector<testsupport::LogRecord> OwnRecords(const LogCapture& log)
    {
        std::vector<testsupport::LogRecord> own;
        for (const auto& r : log.Records())
            if (r.function == kFunction) own.push_back(r);
        return own;
    }

    const Rows kPartLinks = {{"person_to_followable_object", "person", "11", "part", "100"},
                             {"person_to_followable_object", "person", "5000000000", "part", "100"}};
    const Rows kDocumentLink = {{"person_to_followable_object", "person", "11", "document", "201"}};
    const Rows kPartRecords = {
        {"701", "2020", "1201", "1200", "601", "1500", "person_to_followable_object", "11", "part", "100"},
        {"702", "2020", "1202", "1200", "602", "1500", "person_to_followable_object", "5000000000", "part", "100"},
        {"703", "2020", "1201", "1200", "602", "1500", "person_to_followable_object", "11", "part", "100"}};
    const Row kDocumentRecord = {"705",  "2020", "1201", "1200", "605", "1500", "person_to_followable_object",
                                 "11",   "document", "201"};
};

TEST_F(FavoriteStrategyTest, OneLinkPerPersonAndFollowedObjectAndASecondRunWritesNothing)
{
    LogCapture log;
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(result, "{}");
    // Two persons favouring part 1 through two items get two links; 1201's
    // second way to it (703) adds none.
    EXPECT_EQ(Links(), (Rows{kDocumentLink[0], kPartLinks[0], kPartLinks[1]}));
    Rows records = kPartRecords;
    records.push_back(kDocumentRecord);
    EXPECT_EQ(Recorded(), records);
    // The product is no followable object: reported, its link not migrated;
    // the item of a class the 2024 model does not know passes silently.
    auto expectProductNoted = [&] {
        const auto own = OwnRecords(log);
        ASSERT_EQ(own.size(), 2u);
        EXPECT_EQ(own[0].key, "errormsg");
        EXPECT_EQ(own[0].text, "Item object can not be followed! internal_name is product<hr=0xA4140004>");
        EXPECT_EQ(own[1].key, "infomsg");
        EXPECT_EQ(own[1].text, "There is not a key=603 in followedObjs");
    };
    expectProductNoted();

    // The favourite of the product is still not migrated, and noted again.
    log.Clear();
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Links(), (Rows{kDocumentLink[0], kPartLinks[0], kPartLinks[1]}));
    EXPECT_EQ(Recorded(), records);
    expectProductNoted();
}

// Documents are not migrated at the first run: their favourite waits, and a
// later run adds it, once.
TEST_F(FavoriteStrategyTest, AFavouriteOfAClassNotMigratedYetIsAddedByALaterRun)
{
    db.Target().Exec("ALTER TABLE u_document RENAME TO u_document_later");
    LogCapture log;
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Links(), kPartLinks);
    EXPECT_EQ(Recorded(), kPartRecords);
    const auto info = log.WithKey("infomsg");
    std::vector<std::string> texts;
    for (const auto& r : info)
        if (r.function == kFunction) texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"FavoritedItem midTable is not exist, the Document class is not upgraded!",
                                               "There is not a key=603 in followedObjs",
                                               "There is not a key=605 in followedObjs"}));

    db.Target().Exec("ALTER TABLE u_document_later RENAME TO u_document");
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Links(), (Rows{kDocumentLink[0], kPartLinks[0], kPartLinks[1]}));
    Rows records = kPartRecords;
    records.push_back(kDocumentRecord);
    EXPECT_EQ(Recorded(), records);

    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Query("SELECT count(*) FROM t_person_to_followable_object"), (Rows{{"3"}}));
}

TEST_F(FavoriteStrategyTest, APersonWithoutAMiddleTableRowFailsTheStepAndStoresNothing)
{
    db.Target().Exec("DELETE FROM U_person WHERE source_object_id = 1202");
    LogCapture log;
    EXPECT_EQ(Invoke(), static_cast<int32_t>(0xA4C0002E));
    EXPECT_TRUE(log.Has(kFunction, "Database data is not true! There is no data,sql is<select * from U_person where "
                                   "source_object_id=1202><hr=0xA4C0002E>"));
    EXPECT_EQ(Query("SELECT count(*) FROM t_person_to_followable_object"), (Rows{{"0"}}));
    EXPECT_FALSE(Exists("u_personfavoriteitem"));
}

// A person or a favoured object the new model no longer holds (the person
// step removes the 2024 built-in logins it copied): that favourite is left out
// with a record naming it, the others migrate, and a later run does the same.
TEST_F(FavoriteStrategyTest, AFavouriteOfAnObjectNoLongerStoredIsLeftOutAndTheOthersMigrate)
{
    db.Target().Exec("DELETE FROM plm_person WHERE object_id = 5000000000; DELETE FROM t_document WHERE object_id = 201");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        LogCapture log;
        std::string result;
        ASSERT_EQ(Invoke(&result), 200) << result;
        EXPECT_EQ(Links(), (Rows{kPartLinks[0]}));
        EXPECT_EQ(Recorded(), (Rows{kPartRecords[0], kPartRecords[2]}));
        std::vector<std::string> info;
        for (const auto& r : log.WithKey("infomsg"))
            if (r.function == kFunction) info.push_back(r.text);
        // 1202 (5000000000) has two favourites, 1201 the document's (605).
        const std::string person = "Entity is not exist, its favorite is left out! internal_name is: person object_id "
                                   "is: 5000000000";
        EXPECT_EQ(info, (std::vector<std::string>{
                            "Entity is not exist, its favorite is left out! internal_name is: document object_id is: 201",
                            person, person, "There is not a key=605 in followedObjs"}));
        EXPECT_EQ(log.WithKey("errormsg").size(), 1u);  // the product, which cannot be followed
    }
}

// Nothing to migrate from, or nobody to migrate for: noted, and nothing is
// written, so a later run starts over.
TEST_F(FavoriteStrategyTest, WithoutFavouritesOrPersonsTheStepOnlyNotesIt)
{
    struct Case {
        const char* what;
        bool legacy;  // the statements run on the 2024 database
        const char* prepare;
        const char* undo;
        const char* text;
    };
    const Case cases[] = {
        {"no 2024 favourites", true, "ALTER TABLE t_personfavitem RENAME TO t_personfavitem_all; "
                                     "CREATE TABLE t_personfavitem (LIKE t_personfavitem_all)",
         "DROP TABLE t_personfavitem; ALTER TABLE t_personfavitem_all RENAME TO t_personfavitem",
         "The table is empty! table is : T_PERSONFAVITEM"},
        {"persons not migrated", false, "ALTER TABLE U_person RENAME TO u_person_later",
         "ALTER TABLE u_person_later RENAME TO U_person",
         "person midTable is not exist, the person class is not upgraded!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::OdbcSession& session = c.legacy ? db.Legacy() : db.Target();
        session.Exec(c.prepare);
        LogCapture log;
        EXPECT_EQ(Invoke(), 200);
        const auto own = OwnRecords(log);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own[0].key, "infomsg");
        EXPECT_EQ(own[0].level, KELLogLevel::Info);
        EXPECT_EQ(own[0].text, c.text);
        EXPECT_FALSE(Exists("u_personfavoriteitem"));
        session.Exec(c.undo);
    }
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Query("SELECT count(*) FROM t_person_to_followable_object"), (Rows{{"3"}}));
}

}  // namespace
