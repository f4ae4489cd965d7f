// The step "QueryWorkflowTemplate" through the strategy runner: the 2024
// templates with the classification the panel saved for them.
#include "WorkflowFixture.h"

#include "QueryWorkflowTemplateStrategy2024.h"

#include "kel/exception.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace {

// Adds to the workflow fixture only the path of the classification that the panel saves for the
// templates. The tests create its folder before writing the file, and each run of the step reads
// whatever the file holds at that moment.
class QueryWorkflowTemplateTest : public routemovertest::WorkflowFixture {
protected:
    std::string ClassificationFile() const
    {
        return VersionFile("client/workflow_template/wftemplate_classification.json");
    }
};

// Three rows are inserted, and the saved file names 17, 99 and -5. The result keeps every row in
// the order 17, 18, -5, and JSON arrays compare in order. Row 17 takes A and B but keeps its own
// name and file name. Row 18 has no entry and gets empty texts. Row -5 takes E even though its
// last column holds 0. Entry 99 has no row and is dropped.
TEST_F(QueryWorkflowTemplateTest, TheTemplatesCarryTheSavedClassificationByTheirId)
{
    db.Legacy().Exec("INSERT INTO T_WFTEMPLATE VALUES (2463, 17, 'Change review', 'review.xml', 1), "
                     "(2463, 18, 'Release', 'release.xml', 1), (2463, -5, 'Old', 'old.xml', 0)");
    std::filesystem::create_directories(Version() / "client/workflow_template");
    // The saved entry's name does not replace the row's; 99 names no row.
    testsupport::WriteFile(ClassificationFile(), R"({
        "17": {"object_id": 17, "name": "Renamed", "file_name": "x.xml", "classification": "A", "use_type": "B"},
        "99": {"object_id": 99, "name": "Gone", "file_name": "gone.xml", "classification": "C", "use_type": "D"},
        "-5": {"object_id": -5, "name": "Old", "file_name": "old.xml", "classification": "E", "use_type": ""}})");
    std::string result;
    // ASSERT, so that a failed run stops here and prints the result rather than handing an error
    // text to the JSON parser below.
    ASSERT_EQ(InvokeStep("QueryWorkflowTemplate", &result), 200) << result;
    EXPECT_EQ(nlohmann::json::parse(result), nlohmann::json::parse(R"({"QueryWorkflowTemplate": {"workflow_template": [
        {"object_id": 17, "name": "Change review", "file_name": "review.xml", "classification": "A", "use_type": "B"},
        {"object_id": 18, "name": "Release", "file_name": "release.xml", "classification": "", "use_type": ""},
        {"object_id": -5, "name": "Old", "file_name": "old.xml", "classification": "E", "use_type": ""}]}})"));

    // Without the file every item keeps empty texts.
    std::filesystem::remove(ClassificationFile());
    // This is the same fixture on a second run. With the file gone, the first item, 17, loses the
    // A it had above.
    ASSERT_EQ(InvokeStep("QueryWorkflowTemplate", &result), 200) << result;
    EXPECT_EQ(nlohmann::json::parse(result)["QueryWorkflowTemplate"]["workflow_template"][0]["classification"], "");
}

// The fixture's data leaves T_WFTEMPLATE without rows. The step still answers 200, but its result
// has no "QueryWorkflowTemplate" member at all, not even an empty list.
TEST_F(QueryWorkflowTemplateTest, AnEmptyTemplateTableGivesNoResult)
{
    std::string result;
    ASSERT_EQ(InvokeStep("QueryWorkflowTemplate", &result), 200) << result;
    EXPECT_EQ(result.find("QueryWorkflowTemplate"), std::string::npos) << result;
}

// An entry whose value is a text rather than an object does no harm while no row has its id. It
// fails the step once a row does. The second case calls the strategy directly so that the thrown
// code and message can be checked.
TEST_F(QueryWorkflowTemplateTest, ASavedEntryOfARowThatIsNoObjectFailsTheStep)
{
    db.Legacy().Exec("INSERT INTO T_WFTEMPLATE VALUES (2463, 17, 'Change review', 'review.xml', 1)");
    std::filesystem::create_directories(Version() / "client/workflow_template");
    // The same entry without a row of its id is ignored.
    testsupport::WriteFile(ClassificationFile(), R"({"18": "A"})");
    EXPECT_EQ(InvokeStep("QueryWorkflowTemplate"), 200);

    testsupport::WriteFile(ClassificationFile(), R"({"17": "A"})");
    // Prepares the handler and the state as the runner would, with the take-everything parameter,
    // so that the strategy can be invoked directly below.
    Contexts(R"({"state": 0, "from": "", "to": ""})");
    std::string text;
    // CodeOf runs the call, catches what it throws and returns the code, with the message in text.
    // The message names the member by its id in brackets.
    EXPECT_EQ(testsupport::CodeOf([&] { CQueryWorkflowTemplateStrategy2024().Invoke(handler, state); }, &text),
              KELCode::JsonMemberTypeMismatch);
    EXPECT_EQ(text, "json member [17] is not Object!");
}

}  // namespace
