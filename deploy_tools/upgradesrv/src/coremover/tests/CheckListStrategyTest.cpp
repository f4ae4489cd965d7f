// The documentation check lists, end to end through the strategy runner on
// the product-data fixture's 2024 entries (t_insttmpdoclist: 901 and 902
// share a list, 903's name differs only in letter case).
#include "ProductDataFixture.h"

#include "kel/exception.h"
#include "kel/log.h"

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

class CheckListStrategyTest : public coremovertest::ProductDataFixture {
protected:
    int32_t Invoke(std::string* result = nullptr) { return InvokeStep("UpgradeCheckLists", result); }

    Rows Lists() { return Query("SELECT object_id, internal_name, name FROM t_documentation_check_list ORDER BY 1"); }
    Rows Items()
    {
        return Query("SELECT object_id, internal_name, name FROM t_documentation_check_list_item ORDER BY 1");
    }
    Rows Links()
    {
        return Query("SELECT object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id "
                     "FROM t_documentation_check_list_to_item ORDER BY 1");
    }
    Rows Middle()
    {
        return Query("SELECT source_object_id, source_class_id, internal_name, object_id FROM u_insttmpdoclist "
                     "ORDER BY 1");
    }
    void ExpectMigrated()
    {
        // The lists in the order of their first entries, the links in the entries' order.
        EXPECT_EQ(Lists(), (Rows{{"1", "documentation_check_list", "Drawing set"},
                                 {"2", "documentation_check_list", "drawing set"}}));
        EXPECT_EQ(Items(), (Rows{{"901", "documentation_check_list_item", "assembly.dwg"},
                                 {"902", "documentation_check_list_item", "parts.dwg"},
                                 {"903", "documentation_check_list_item", "notes.txt"}}));
        EXPECT_EQ(Links(), (Rows{{"1", "documentation_check_list", "1", "documentation_check_list_item", "901"},
                                 {"2", "documentation_check_list", "1", "documentation_check_list_item", "902"},
                                 {"3", "documentation_check_list", "2", "documentation_check_list_item", "903"}}));
        EXPECT_EQ(Middle(), (Rows{{"901", "1600", "documentation_check_list_item", "901"},
                                  {"902", "1600", "documentation_check_list_item", "902"},
                                  {"903", "1600", "documentation_check_list_item", "903"}}));
    }
};

TEST_F(CheckListStrategyTest, OneListPerNameAndOneItemPerEntryAndASecondRunWritesNothing)
{
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(result, "{}");
    ExpectMigrated();
    // The kept item ids moved their sequence past them.
    EXPECT_EQ(Query("SELECT nextval('seq_id_documentation_check_list_item')"), (Rows{{"904"}}));

    LogCapture log;
    ASSERT_EQ(Invoke(), 200);
    ExpectMigrated();
    EXPECT_TRUE(log.WithKey("infomsg").empty());

    // A 2024 entry added since: noted, not migrated.
    db.Legacy().Exec("INSERT INTO t_insttmpdoclist VALUES (904, 1600, 'Drawing set', 'late.dwg')");
    ASSERT_EQ(Invoke(), 200);
    ExpectMigrated();
    const auto info = log.WithKey("infomsg");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].function, "CUpgradeInstTmpDocListStrategy2024::Invoke");
    EXPECT_EQ(info[0].text,
              "tableDataCount != middleDataCount. fromClass:InstTmpDocList tableDataCount=4 middleDataCount=3");
}

// A middle table the version's scripts created empty is used as it is.
TEST_F(CheckListStrategyTest, AnEmptyMiddleTableIsFilled)
{
    db.Target().Exec("CREATE TABLE U_InstTmpDocList (source_object_id int NOT NULL, source_class_id int NOT NULL, "
                     "internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, from_history_flag smallint "
                     "DEFAULT 0, primary key(source_object_id))");
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    ExpectMigrated();
}

// A refused item leaves neither lists, items, links nor the middle table,
// and the next run migrates everything.
TEST_F(CheckListStrategyTest, AFailureLeavesNothingAndTheNextRunCompletes)
{
    db.Target().Exec("ALTER TABLE t_documentation_check_list_item ADD CONSTRAINT refuse_all CHECK (false)");
    EXPECT_EQ(Invoke(), KELCode::DatabaseError);
    EXPECT_FALSE(Exists("u_insttmpdoclist"));
    EXPECT_EQ(Query("SELECT count(*) FROM t_documentation_check_list"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_documentation_check_list_to_item"), (Rows{{"0"}}));

    db.Target().Exec("ALTER TABLE t_documentation_check_list_item DROP CONSTRAINT refuse_all");
    db.Target().Exec("ALTER SEQUENCE seq_id_documentation_check_list RESTART WITH 1");
    db.Target().Exec("ALTER SEQUENCE seq_id_documentation_check_list_to_item RESTART WITH 1");
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    ExpectMigrated();
}

// Without 2024 entries the new database is not looked at.
TEST_F(CheckListStrategyTest, WithoutEntriesNothingIsWritten)
{
    db.Legacy().Exec("DELETE FROM t_insttmpdoclist");
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_FALSE(Exists("u_insttmpdoclist"));
    EXPECT_EQ(Query("SELECT count(*) FROM t_documentation_check_list"), (Rows{{"0"}}));
}

}  // namespace
