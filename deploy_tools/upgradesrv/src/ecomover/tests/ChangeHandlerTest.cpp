// The change handlers' own decisions, on a recording connection whose answers
// the tests script: the middle-table test and its failure record, paging by
// rows read, the merging and conversion of form data, the handler chosen for
// a database type and its boolean literal.
#include "ChangeRecording.h"
#include "UpgradeChangeDataMgr2024.h"

#include "testsupport/KelTest.h"

#include "kel/exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ecomovertest::RecordedHandler;
using testsupport::CodeOf;
using testsupport::LogCapture;

// The code the handlers throw when a middle table is absent; the records in the first test end
// with the same value in the form "<hr=0xA4C00001>".
constexpr int32_t kGeneralFailure = static_cast<int32_t>(0xA4C00001);

// Each operation that needs a change object's middle table must throw and log once when the table
// is absent. It must run nothing but the two table lookups before it throws.
TEST(ChangeHandlerTest, AMissingMiddleTableIsLoggedAndThrownBeforeAnyStatement)
{
    using Operation = std::function<void(CChangeDatabaseHandler2024&)>;
    // One scripted call, with the database type that picks the handler and the function, text and
    // source file its error record must name.
    struct Case {
        DBType type;
        Operation operation;
        const char* function;
        const char* text;
        const char* file;  // the source the record names
    };
    // The row count the two classification queries write back. The lambdas capture it by
    // reference, so it must outlive the case array.
    int32_t rows = 0;
    // Oracle cases name CChangeOracleHandler2024 and its source, so the Oracle handler has its own
    // versions of these operations; the others come from the shared base.
    const Case cases[] = {
        {DBTYPE_POSTGRESQL, [](auto& h) { h.UpdateApplicant("U_ecn"); }, "CChangeDatabaseHandler2024::UpdateApplicant",
         "middleTable is not exist, the table name is U_ecn", "ChangeDatabaseHandler2024.cpp"},
        {DBTYPE_POSTGRESQL, [](auto& h) { h.UpdateDepartment("U_ecr"); },
         "CChangeDatabaseHandler2024::UpdateDepartment", "middleTable is not exist, the table name is U_ecr",
         "ChangeDatabaseHandler2024.cpp"},
        {DBTYPE_SQLSERVER, [](auto& h) { h.UpdateEcnState("U_ecn"); }, "CChangeDatabaseHandler2024::UpdateEcnState",
         "middleTable is not exist, the table name is U_ecn", "ChangeDatabaseHandler2024.cpp"},
        {DBTYPE_POSTGRESQL, [](auto& h) { h.UpdateWfProcessTemplate("U_ecr"); },
         "CChangeDatabaseHandler2024::UpdateWfProcessTemplate", "middleTable is not exist, the table name is U_ecr",
         "ChangeDatabaseHandler2024.cpp"},
        {DBTYPE_POSTGRESQL, [](auto& h) { h.UpdateClassification("U_ecn", true); },
         "CChangeDatabaseHandler2024::UpdateClassification", "middleTable is not exist, the table name is U_ecn",
         "ChangeDatabaseHandler2024.cpp"},
        {DBTYPE_SQLSERVER, [&](auto& h) { h.QueryClassificationForEcr("U_ecr", 1, 10, rows); },
         "CChangeDatabaseHandler2024::QueryClassificationForEcr", "middleTable is not exist, the table name is U_ecr",
         "ChangeDatabaseHandler2024.cpp"},
        {DBTYPE_ORACLE, [](auto& h) { h.UpdateEcrState("U_ecr"); }, "CChangeOracleHandler2024::UpdateEcrState",
         "middleTable is not exist, the table name is U_ecr", "ChangeOracleHandler2024.cpp"},
        {DBTYPE_ORACLE, [](auto& h) { h.UpdateWfTemplate("U_ecn"); }, "CChangeOracleHandler2024::UpdateWfTemplate",
         "middleTable is not exist, the table name is U_ecn", "ChangeOracleHandler2024.cpp"},
        {DBTYPE_ORACLE, [](auto& h) { h.UpdateClassification("U_ecr", false); },
         "CChangeOracleHandler2024::UpdateClassification", "middleTable is not exist, the table name is U_ecr",
         "ChangeOracleHandler2024.cpp"},
        {DBTYPE_ORACLE, [&](auto& h) { h.QueryClassificationForEcn("U_ecn", 1, 10, rows); },
         "CChangeOracleHandler2024::QueryClassificationForEcn", "middleTable is not exist, the table name is U_ecn",
         "ChangeOracleHandler2024.cpp"},
    };
    // A fresh handler and log capture per case, so neither scripted answers nor records carry over
    // to the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        RecordedHandler r(c.type);
        LogCapture log;
        std::string ran;
        // CodeOf runs the lambda and yields the thrown exception's code, or 0 when nothing was
        // thrown.
        EXPECT_EQ(CodeOf([&] { ran = r.Run([&] { c.operation(*r.handler); }); }), kGeneralFailure);
        EXPECT_EQ(r.Ran().size(), 2u);  // the name, then its upper-case form
        // Exactly one error record must come out, so a handler that both logs and rethrows through
        // another logging layer would fail here.
        const auto records = log.WithKey("errormsg");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].function, c.function);
        // The record's text carries the exception code appended after the message.
        EXPECT_EQ(records[0].text, std::string(c.text) + "<hr=0xA4C00001>");
        // ends_with, since the recorded file may carry a directory path before the source name.
        EXPECT_TRUE(records[0].file.ends_with(c.file)) << records[0].file;
    }
}

// No 2024 person (organisation) left a middle table: the map stays empty,
// with a record naming the class and its middle table, and the applicants
// (departments) are then written as none.
TEST(ChangeHandlerTest, AMissingPersonOrDepartmentMiddleTableLeavesItsMapEmptyWithARecord)
{
    using Operation = std::function<void(CChangeDatabaseHandler2024&)>;
    // query looks up a 2024 person or organisation middle table; update is the write that later
    // reads the map the query filled.
    struct Case {
        DBType type;
        Operation query;
        Operation update;
        const char* function;
        const char* text;
    };
    const Case cases[] = {
        {DBTYPE_POSTGRESQL, [](auto& h) { h.QueryPersonMiddleTableForEcn("person"); },
         [](auto& h) { h.UpdateApplicant("U_ecn"); }, "CChangeDatabaseHandler2024::QueryPersonMiddleTableForEcn",
         "middleTable is not exist, the class name is person, the ecn applicants are left empty. midTable:U_person"},
        {DBTYPE_SQLSERVER, [](auto& h) { h.QueryPersonMiddleTableForEcr("person"); },
         [](auto& h) { h.UpdateApplicant("U_ecr"); }, "CChangeDatabaseHandler2024::QueryPersonMiddleTableForEcr",
         "middleTable is not exist, the class name is person, the ecr applicants are left empty. midTable:U_person"},
        {DBTYPE_ORACLE, [](auto& h) { h.QueryDepartmentMiddleTableForEcn("organization"); },
         [](auto& h) { h.UpdateDepartment("U_ecn"); }, "CChangeDatabaseHandler2024::QueryDepartmentMiddleTableForEcn",
         "middleTable is not exist, the class name is organization, the ecn applying departments are left empty. "
         "midTable:U_organization"},
        {DBTYPE_POSTGRESQL, [](auto& h) { h.QueryDepartmentMiddleTableForEcr("organization"); },
         [](auto& h) { h.UpdateDepartment("U_ecr"); }, "CChangeDatabaseHandler2024::QueryDepartmentMiddleTableForEcr",
         "middleTable is not exist, the class name is organization, the ecr applying departments are left empty. "
         "midTable:U_organization"},
    };
    // With no answer scripted, both lookups of the person or organisation table find nothing,
    // which is the case under test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        RecordedHandler r(c.type);
        LogCapture log;
        std::string ran;
        // Unlike the change objects' tables, a missing person or department table is not an error:
        // the query returns normally and issues no statement.
        EXPECT_EQ(CodeOf([&] { ran = r.Run([&] { c.query(*r.handler); }); }), 0);
        EXPECT_EQ(ran, "");
        EXPECT_EQ(r.TablesTested().size(), 2u);  // the name, then its upper-case form
        // The record is informational, so no errormsg key may appear.
        EXPECT_TRUE(log.WithKey("errormsg").empty());
        const auto records = log.WithKey("infomsg");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].function, c.function);
        EXPECT_EQ(records[0].text, c.text);
        EXPECT_EQ(records[0].level, KELLogLevel::Info);

        // The change objects' middle table is there; nothing is written to it.
        r.Present();
        EXPECT_EQ(r.Run([&] { c.update(*r.handler); }), "");
    }
}

// The first lookup answers with an empty result under the column "name", so the lower-case name is
// not found. Present then answers the upper-case lookup as found.
TEST(ChangeHandlerTest, AMiddleTableFoundInUpperCaseIsNotCreatedAgain)
{
    RecordedHandler r(DBTYPE_SQLSERVER);
    r.connection->PushResult({"name"}, {});
    r.Present();
    const std::string ran = r.Run([&] { r.handler->InsertEcnMiddleTable("U_ecn", "ecn"); });
    // Both spellings were tried, lower case first.
    EXPECT_EQ(r.TablesTested(), (std::vector<std::string>{"U_ecn", "U_ECN"}));
    EXPECT_EQ(ran.find("CREATE"), std::string::npos);
    // The insert targets the name as passed, not the upper-case spelling that matched, and is the
    // first statement Run reports.
    EXPECT_EQ(ran.rfind("INSERT INTO U_ecn (", 0), 0u);
}

// The rows of a classification query: row_num, 2024 id, classification,
// property set, form data, form name.
std::vector<std::vector<DBVariantValue>> ClassificationRows(std::initializer_list<std::pair<int64_t, int64_t>> rows)
{
    // row_num counts from 1 across the list, so {{3, 1}, {3, 2}} gives rows 3 and 4, both for
    // object 3, with classes 1 and 2.
    std::vector<std::vector<DBVariantValue>> out;
    int64_t number = 0;
    for (const auto& [id, cls] : rows)
        out.push_back({++number, id, cls, std::string("set"), std::string(R"({"g": {"a": 1}})"), std::string("F")});
    return out;
}

// Column names in the same order as the values ClassificationRows builds.
const std::vector<std::string> kClassificationColumns = {"row_num",         "source_object_id",
                                                         "cls_id",          "cls_meta_property_set",
                                                         "attribute_value", "form_meta_template_internal_name"};

// A page ends the paging only when it held fewer than 10 rows, whatever the
// entries it gave; an object whose rows straddle two pages keeps its first.
TEST(ChangeHandlerTest, PagingEndsAfterAPageOfFewerThanTenRows)
{
    using Rows = std::vector<std::vector<DBVariantValue>>;
    // Each case scripts every answer the handler reads, runs one update and then counts the paged
    // queries and the writes among the statements run.
    struct Case {
        const char* label;
        std::function<void(RecordedHandler&)> script;  // every answer, table tests included
        std::function<void(CChangeDatabaseHandler2024&)> run;
        size_t queries;      // paged queries run
        size_t writes;       // statements that write
        const char* first;   // a text the first write holds
        const char* absent;  // a text no write holds
    };
    // Scripts UpdateClassification's own table lookup, then a table lookup before each page query,
    // with the answers for the first and second pages.
    auto classification = [](RecordedHandler& r, const Rows& first, const Rows& second) {
        r.Present();  // UpdateClassification
        r.Present();
        r.connection->PushResult(kClassificationColumns, first);
        r.Present();
        r.connection->PushResult(kClassificationColumns, second);
    };
    const Case cases[] = {
        {"classification, ten rows of nine objects",
         [&](RecordedHandler& r) {
             // Ten rows fill the page, so a second, empty page is read. Object 3 appears twice and
             // keeps class 1, giving nine writes and none for class 2.
             classification(
                 r,
                 ClassificationRows({{1, 1}, {2, 1}, {3, 1}, {3, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}),
                 {});
         },
         [](auto& h) { h.UpdateClassification("U_ecn", true); }, 2, 9, "cls_id = 1 where source_object_id = 1;",
         "cls_id = 2 where"},
        {"classification, an object over two pages",
         [&](RecordedHandler& r) {
             // Object 10 gets class 7 on the first page and class 8 on the second; the first wins.
             // The second page's two rows end the paging, giving eleven writes, one per object 1
             // to 11.
             classification(
                 r,
                 ClassificationRows({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 7}}),
                 ClassificationRows({{10, 8}, {11, 1}}));
         },
         [](auto& h) { h.UpdateClassification("U_ecn", true); }, 2, 11, "cls_id = 1 where source_object_id = 1;",
         "cls_id = 8 where"},
        {"related objects, exactly ten rows",
         [](RecordedHandler& r) {
             // Ten rows for change object 1001, relating objects 13001 to 13010; the second page
             // has no scripted rows.
             Rows rows;
             for (int64_t i = 1; i <= 10; ++i) rows.push_back({i, int64_t(1001), 13000 + i, std::string("part")});
             r.Present();
             r.connection->PushResult({"row_num", "source_object_id", "object_id", "internal_name"}, rows);
         },
         [](auto& h) {
             h.UpdateEcmRelatedObjs("U_ecn", "ecn", "ecn", "t_ecmrelatedobj", "ecn_to_changeable_object",
                                    "t_ecn_to_changeable_object", {"part"});
         },
         2, 10, "13001 as roleb_object_id", "13011"},
        {"documents, ten rows of which two name no version",
         [](RecordedHandler& r) {
             // Rows 1 and 2 hold only a version object id, and rows 3 to 10 also hold class 1004
             // and objects 4103 to 4110. The first two give no write, hence eight, and the first
             // write carries 1004 and 4103 as parameters.
             Rows rows;
             for (int64_t i = 1; i <= 10; ++i)
                 rows.push_back({i, int64_t(1001),
                                 std::string(i <= 2 ? R"({"current_version_objectid": "5"})"
                                                    : R"({"current_version_objectid": ")" + std::to_string(4100 + i) +
                                                          R"(", "current_version_classid": "1004"})")});
             r.Present();
             r.connection->PushResult({"row_num", "source_object_id", "extendmsg"}, rows);
         },
         [](auto& h) {
             h.UpdateEcmRelatedObjsForDoc("U_ecn", "ecn", "ecn", "t_ecmrelatedobj", "ecn_to_changeable_object",
                                          "t_ecn_to_changeable_object", {"document"});
         },
         2, 8, "[1004] [4103]", "[5]"},
    };
    // Every case runs under each of the three database types with the same script, so each type
    // must page alike.
    for (const Case& c : cases) {
        // Oracle's own queries and inserts page as the base's do.
        for (DBType type : {DBTYPE_SQLSERVER, DBTYPE_ORACLE, DBTYPE_POSTGRESQL}) {
            SCOPED_TRACE(std::string(c.label) + ", type " + std::to_string(type));
            RecordedHandler r(type);
            c.script(r);
            r.Run([&] { c.run(*r.handler); });
            std::vector<std::string> queries, writes;
            for (const auto& s : r.Ran()) {
                std::string text = s.sql;
                // Parameter values are appended in brackets so a case can match bound values such
                // as "[1004] [4103]" as well as SQL text.
                for (const DBParameter& p : s.parameters)
                    text += " [" + CDBVariantHelper::VariantToString(p.value) + "]";
                // Paged queries are recognised by their "select * from (" prefix. Any other
                // statement not marked as a query counts as a write, so table lookups are in
                // neither list.
                if (s.sql.rfind("select * from (", 0) == 0)
                    queries.push_back(text);
                else if (!s.query)
                    writes.push_back(text);
            }
            ASSERT_EQ(queries.size(), c.queries);
            // Pages of ten rows: the second page covers rows 11 to 20, and no third page follows.
            EXPECT_TRUE(queries.back().ends_with("between 11 and 20")) << queries.back();
            ASSERT_EQ(writes.size(), c.writes);
            EXPECT_NE(writes.front().find(c.first), std::string::npos) << writes.front();
            for (const std::string& w : writes) EXPECT_EQ(w.find(c.absent), std::string::npos) << w;
        }
    }
}

// cls_properties of one classified object: its form data merged, then, for a
// form the property map lists, converted to the new properties.
TEST(ChangeHandlerTest, FormDataIsMergedAndConvertedByThePropertyMap)
{
    // Form F maps attributes a, b, c and d, of types int, bool, string and float, to A, B, C and
    // D.
    const std::string map = R"({"F": {"a": {"type": "int", "new_property": "A"}, "b": {"type": "bool",
        "new_property": "B"}, "c": {"type": "string", "new_property": "C"}, "d": {"type": "float",
        "new_property": "D"}}})";
    // One classified object with its form data and form name, and either the expected
    // cls_properties text or an expected exception code and part of its message.
    struct Case {
        const char* label;
        DBVariantValue attributes;
        std::string form;
        std::string propertyMap;
        std::string properties;  // or, when code is set, the exception's text
        int32_t code = 0;
    };
    // For form "Other", which the map does not list, the groups' members are only merged in order,
    // e.g. a, b, x and then c from three groups; empty, null and absent data give "{}".
    const Case cases[] = {
        {"one group", std::string(R"({"g": {"a": 1, "b": "x"}})"), "Other", map, R"({"a":1,"b":"x"})"},
        {"three groups", std::string(R"({"g": {"a": 1}, "h": {"b": 2, "x": [1]}, "i": {"c": "3"}})"), "Other", map,
         R"({"a":1,"b":2,"x":[1],"c":"3"})"},
        {"empty and null groups add nothing", std::string(R"({"e": {}, "g": {"a": 1}, "n": null, "f": {}})"), "Other",
         map, R"({"a":1})"},
        {"no groups", std::string("{}"), "Other", map, "{}"},
        {"no form data", DBVariantValue(), "Other", map, "{}"},
        // An attribute the form lacks gets the read's value for a missing
        // member; an unknown type is left out.
        {"converted", std::string(R"({"g": {"a": 7}, "h": {"b": true, "z": 0}})"), "F", map,
         R"({"A":7,"B":true,"C":""})"},
        {"form name in another letter case", std::string(R"({"g": {"c": "x"}})"), "f", map,
         R"({"A":0,"B":false,"C":"x"})"},
        {"a group that is no object", std::string(R"({"g": "text"})"), "F", map, "json member [g] is not Object!",
         KELCode::JsonMemberTypeMismatch},
        {"a description that is no object", std::string(R"({"g": {"a": 1}})"), "F", R"({"F": {"a": "int"}})",
         "json member [a] is not Object!", KELCode::JsonMemberTypeMismatch},
        {"an int that is text", std::string(R"({"g": {"a": "7"}})"), "F", map, "json member [a] is not Int64!",
         KELCode::JsonMemberTypeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordedHandler r(DBTYPE_POSTGRESQL);
        // The property map is loaded per case so a malformed description can be tested alongside
        // the shared one.
        r.handler->m_propertyMap->CreateFrom(c.propertyMap);
        r.Present();
        // One row: row_num 1, object 1001, class 9001.
        r.connection->PushResult(kClassificationColumns, {{int64_t(1), int64_t(1001), int64_t(9001), std::string("set"),
                                                           c.attributes, c.form}});
        CChangeDatabaseHandler2024::ClassificationPage page;
        int32_t rows = 0;
        std::string text;
        // When a code is expected, text receives the exception's message so the member named can
        // be checked.
        EXPECT_EQ(CodeOf([&] { page = r.handler->QueryClassificationForEcn("U_ecn", 1, 10, rows); }, &text), c.code);
        if (c.code != 0) {
            EXPECT_NE(text.find(c.properties), std::string::npos) << text;
            continue;
        }
        EXPECT_EQ(rows, 1);
        // The page maps each object id to its record; here just object 1001 from the single row.
        ASSERT_EQ(page.count(1001), 1u);
        EXPECT_EQ(page.at(1001)->GetStringValue("cls_properties"), c.properties);
        EXPECT_EQ(page.at(1001)->GetInt64Value("cls_id"), 9001);
    }
}

// Exposes the manager's protected static GetDatabaseHandler so the test can call it without a
// manager.
class ManagerPeer : public CUpgradeChangeDataMgr2024 {
public:
    using CUpgradeChangeDataMgr2024::GetDatabaseHandler;
};

// GetDatabaseHandler picks the handler subclass by database type, and each subclass renders
// booleans as SQL literals its own way.
TEST(ChangeHandlerTest, TheDatabaseTypeChoosesTheHandlerAndItsBooleans)
{
    struct Case {
        DBType type;
        // A captureless lambda per case, converted to a plain function pointer, checks the
        // handler's dynamic type.
        bool (*is)(const CChangeDatabaseHandler2024*);
        const char* yes;
    };
    const Case cases[] = {
        {DBTYPE_SQLSERVER, [](auto* h) { return dynamic_cast<const CChangeSQLServerHandler2024*>(h) != nullptr; }, "1"},
        {DBTYPE_ORACLE, [](auto* h) { return dynamic_cast<const CChangeOracleHandler2024*>(h) != nullptr; }, "-1"},
        {DBTYPE_POSTGRESQL, [](auto* h) { return dynamic_cast<const CChangePGHandler2024*>(h) != nullptr; }, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The factory's database layer for the same type is handed to the handler along with a
        // recording connection.
        const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(c.type);
        const auto handler = ManagerPeer::GetDatabaseHandler(layer, nullptr, CRecordingConnection::Create(c.type),
                                                             "PLM2024", "plmuser", c.type);
        EXPECT_TRUE(c.is(handler.get()));
        // True is "1" for SQL Server and "-1" for Oracle and PostgreSQL; false is "0" for all
        // three.
        EXPECT_EQ(handler->GetBoolSqlValue(true), c.yes);
        EXPECT_EQ(handler->GetBoolSqlValue(false), "0");
    }
    // The base class alone, built with null pointers, returns an empty literal for true.
    CChangeDatabaseHandler2024 base(nullptr, nullptr, nullptr, "PLM2024", "plmuser");
    EXPECT_EQ(base.GetBoolSqlValue(true), "");

    LogCapture log;
    // A type outside the three handled throws with this code and logs the type in its message.
    EXPECT_EQ(
        CodeOf([] { ManagerPeer::GetDatabaseHandler(nullptr, nullptr, nullptr, "PLM2024", "plmuser", DBType(4)); }),
        static_cast<int32_t>(0xA4C00110));
    EXPECT_TRUE(log.Has("CUpgradeChangeDataMgr2024::GetDatabaseHandler",
                        "Not supported database type. dbType=4<hr=0xA4C00110>"));
}

}  // namespace
