// The code-data step on an installation that left an area unused: its 2024
// tables are there and empty. The step passes the area over with an
// "infomsg" record, moves every other area, changes nothing on a second run,
// and moves the area's rows once they appear.
#include "CodeDataFixture.h"

#include "kel/log.h"

#include <map>
#include <ostream>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

// What one area looks like once moved, without the ids a later run draws.
struct Probe {
    const char* label;
    const char* sql;
    Rows moved;
};

const std::vector<Probe> kProbes = {
    {"code table", "SELECT object_id, name, code FROM t_code_material ORDER BY 1",
     {{"1000", "bolt", "M-0001"}, {"1002", "nut's cap", "M-0002"}}},
    {"shared codes", "SELECT name, code_rule_segment_content FROM t_enum_code_segment ORDER BY 1",
     {{"colours", R"({"values":[{"name":"red","value":"R"},{"name":"blue","value":"B"}]})"},
      {"sizes", R"({"values":[{"name":"small","value":"S"}]})"}}},
    {"coding rules",
     "SELECT r.name, count(l.object_id) FROM t_code_rule r LEFT JOIN t_code_rule_to_code_rule_segment l "
     "ON l.rolea_object_id = r.object_id GROUP BY r.name ORDER BY 1",
     {{"0_upgrade_code_rule", "3"}, {"10_upgrade_code_rule", "8"}, {"20_upgrade_code_rule", "2"}}},
    {"code requests",
     "SELECT r.title, i.title, i.code_content FROM t_code_request_to_item l "
     "JOIN t_code_request r ON r.object_id = l.rolea_object_id "
     "JOIN t_code_request_item i ON i.object_id = l.roleb_object_id ORDER BY 1",
     {{"need bolts", "item 1", R"({"code":"M-0001","quantity":"12"})"},
      {"need nuts", "item 2", R"({"name":"nut","spec":"M6"})"}}},
    {"change requests",
     "SELECT r.title, i.title, i.code_content, i.code_change_detail FROM t_code_change_request_to_item l "
     "JOIN t_code_change_request r ON r.object_id = l.rolea_object_id "
     "JOIN t_code_change_request_item i ON i.object_id = l.roleb_object_id",
     {{"change bolts", "change item", R"({"code":"M-0001"})", R"({"spec":"M10","made":"2024-05-06"})"}}},
};

const char* const kTables = "CUpgradeCodeDataStrategy2024::UpgradeCodeTableData";
const char* const kShares = "CUpgradeCodeDataStrategy2024::UpgradeShareCodeData";
const char* const kRules = "CUpgradeCodeDataStrategy2024::UpgradeCodeRule";
const char* const kRequests = "CUpgradeCodeDataStrategy2024::UpgradeCodeRequest";
const char* const kPartSync = "CUpgradeCodeDataStrategy2024::UpgradeItemCodeAndPartSync";

struct Area {
    const char* label;
    std::vector<const char*> tables;  // the 2024 tables emptied
    std::vector<std::string> passed;  // the pass-over records, "function: text"
    const char* probe;                // the probe that shows the area moved
};

void PrintTo(const Area& area, std::ostream* out) { *out << area.label; }

class CodeDataEmptyAreaTest : public numberingmovertest::CodeDataFixture {
protected:
    // Sets the 2024 rows of the tables aside, leaving the tables empty.
    void Empty(const std::vector<const char*>& tables)
    {
        for (const char* table : tables)
            db.Legacy().Exec(std::string("CREATE TABLE kept_") + table + " AS SELECT * FROM " + table + "; DELETE FROM " +
                             table);
    }
    // Gives them their rows back.
    void Refill(const std::vector<const char*>& tables)
    {
        for (const char* table : tables)
            db.Legacy().Exec(std::string("INSERT INTO ") + table + " SELECT * FROM kept_" + table);
    }

    // Every table the step writes, whole.
    std::map<std::string, Rows> Written()
    {
        std::map<std::string, Rows> all;
        for (const char* table :
             {"t_code_material", "t_code_product", "t_code_part", "u_code_material", "u_code_product",
              "t_enum_code_segment", "u_enum_code_segment", "t_code_rule", "t_code_rule_segment",
              "t_code_rule_to_code_rule_segment", "t_code_rule_segment_to_child",
              "t_code_rule_segment_to_enum_code_segment", "t_code_request", "t_code_request_item",
              "t_code_change_request", "t_code_change_request_item", "t_code_request_to_item",
              "t_code_change_request_to_item", "u_mdmrequest", "u_mdmrequestitem", "u_mdmchangerequest",
              "u_mdmchangerequestitem"})
            all[table] = Exists(table) ? Query(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2") : Rows{};
        return all;
    }

    Rows Probed(const char* label)
    {
        for (const Probe& p : kProbes)
            if (std::string(p.label) == label) return Query(p.sql);
        ADD_FAILURE() << "no probe " << label;
        return {};
    }

    // The pass-over records: "function: text" of the "infomsg" records that
    // name a table passed over.
    static std::vector<std::string> Passed(const LogCapture& log)
    {
        std::vector<std::string> out;
        for (const auto& r : log.WithKey("infomsg"))
            if (r.level == KELLogLevel::Info && r.text.find("skipped.") != std::string::npos)
                out.push_back(r.function + ": " + r.text);
        return out;
    }
};

class CodeDataEmptyArea : public CodeDataEmptyAreaTest, public ::testing::WithParamInterface<Area> {};

TEST_P(CodeDataEmptyArea, IsPassedOverAndMovedOnceItHasRows)
{
    const Area& area = GetParam();
    Empty(area.tables);

    LogCapture log;
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Passed(log), area.passed);
    EXPECT_EQ(Probed(area.probe), Rows{});
    // Every other area moved.
    for (const Probe& p : kProbes) {
        if (std::string(p.label) == area.probe) continue;
        SCOPED_TRACE(p.label);
        EXPECT_EQ(Query(p.sql), p.moved);
    }

    // Again, the area still empty: nothing changes.
    const auto before = Written();
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Written(), before);

    // Its rows appear: the next run moves them and leaves the rest.
    Refill(area.tables);
    log.Clear();
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Probed(area.probe), [&] {
        for (const Probe& p : kProbes)
            if (std::string(p.label) == area.probe) return p.moved;
        return Rows{};
    }());
    // What was moved before stays as it was.
    auto now = Written();
    for (const auto& [table, rows] : before) {
        if (rows.empty()) continue;
        SCOPED_TRACE(table);
        EXPECT_EQ(now[table], rows);
    }
    EXPECT_EQ(Passed(log), std::vector<std::string>{});

    // And once more: nothing changes.
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Written(), now);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, CodeDataEmptyArea,
    ::testing::Values(
        Area{"CodeTable",
             {"code2_code"},
             {std::string(kTables) + ": table code2_code is empty, skipped. toClass:code_material",
              std::string(kTables) + ": table code2_code is empty, skipped. toClass:code_product"},
             "code table"},
        Area{"SharedCodes",
             {"code2_share_class", "code2_share_value"},
             {std::string(kShares) + ": table code2_share_class is empty, skipped. toClass:enum_code_segment"},
             "shared codes"},
        Area{"CodingRules",
             {"code2_value"},
             {std::string(kRules) + ": table code2_value is empty, skipped. toClass:code_rule"},
             "coding rules"},
        // The change requests come first: a later run must pass their middle
        // tables over and still reach these.
        Area{"CodeRequests",
             {"t_MDMRequest", "t_MDMRequestItem", "t_mdmrequestlink"},
             {std::string(kRequests) + ": table t_MDMRequest is empty, skipped. toClass:code_request",
              std::string(kRequests) + ": table t_MDMRequestItem is empty, skipped. toClass:code_request_item"},
             "code requests"},
        Area{"ChangeRequests",
             {"t_MDMChangeRequest", "t_MDMChangeRequestItem", "t_mdmchangerequestlink"},
             {std::string(kRequests) + ": table t_MDMChangeRequest is empty, skipped. toClass:code_change_request",
              std::string(kRequests) +
                  ": table t_MDMChangeRequestItem is empty, skipped. toClass:code_change_request_item"},
             "change requests"},
        // Requests without items: their links wait for the items' run.
        Area{"RequestItems",
             {"t_MDMRequestItem"},
             {std::string(kRequests) + ": table t_MDMRequestItem is empty, skipped. toClass:code_request_item",
              std::string(kRequests) + ": midTable U_MDMRequestItem is not exist, skipped. link:code_request_to_item"},
             "code requests"}),
    [](const ::testing::TestParamInfo<Area>& info) { return std::string(info.param.label); });

// Every 2024 table present and empty: the step succeeds, writes no row, names
// each table it passed over; a second run changes nothing; once the rows are
// there one run moves them all.
TEST_F(CodeDataEmptyAreaTest, TheAllEmptyInstallation)
{
    const std::vector<const char*> all = {"code2_code",       "code2_share_class",      "code2_share_value",
                                          "code2_value",      "t_MDMRequest",           "t_MDMRequestItem",
                                          "t_mdmrequestlink", "t_MDMChangeRequest",     "t_MDMChangeRequestItem",
                                          "t_mdmchangerequestlink", "code2_pdm_sync",   "code2_unique"};
    Empty(all);
    LogCapture log;
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(result, "{}");
    EXPECT_EQ(Passed(log),
              (std::vector<std::string>{
                  std::string(kTables) + ": table code2_code is empty, skipped. toClass:code_material",
                  std::string(kTables) + ": table code2_code is empty, skipped. toClass:code_product",
                  std::string(kShares) + ": table code2_share_class is empty, skipped. toClass:enum_code_segment",
                  std::string(kRules) + ": table code2_value is empty, skipped. toClass:code_rule",
                  std::string(kRequests) +
                      ": table t_MDMChangeRequest is empty, skipped. toClass:code_change_request",
                  std::string(kRequests) +
                      ": table t_MDMChangeRequestItem is empty, skipped. toClass:code_change_request_item",
                  std::string(kRequests) + ": table t_MDMRequest is empty, skipped. toClass:code_request",
                  std::string(kRequests) + ": table t_MDMRequestItem is empty, skipped. toClass:code_request_item",
                  std::string(kPartSync) +
                      ": table code2_unique is empty, skipped. toConfig:code_management/item_code_match/rule"}));
    const auto empty = Written();
    for (const auto& [table, rows] : empty) EXPECT_EQ(rows, Rows{}) << table;
    for (const char* middle : {"u_code_material", "u_code_product", "u_enum_code_segment", "u_mdmrequest",
                               "u_mdmrequestitem", "u_mdmchangerequest", "u_mdmchangerequestitem"})
        EXPECT_FALSE(Exists(middle)) << middle;
    for (const std::string& r : Requests()) EXPECT_EQ(r.find("/api/config/"), std::string::npos) << r;

    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Written(), empty);

    Refill(all);
    ASSERT_EQ(Invoke(&result), 200) << result;
    for (const Probe& p : kProbes) {
        SCOPED_TRACE(p.label);
        EXPECT_EQ(Query(p.sql), p.moved);
    }
    const auto moved = Written();
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Written(), moved);
}

}  // namespace
