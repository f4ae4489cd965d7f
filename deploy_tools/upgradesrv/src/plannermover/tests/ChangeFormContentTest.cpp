// The change contents of the change-form step: the source content's renames,
// task and project keys and task code, and the change content laid over it.
#include "PrjUpgradeChangeFormStrategy2024.h"

#include "kel/exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Makes the protected static converters callable from the tests; the peer is never instantiated.
class ContentPeer : public CPrjUpgradeChangeFormStrategy2024 {
public:
    using CPrjUpgradeChangeFormStrategy2024::ConvertChangeContent;
    using CPrjUpgradeChangeFormStrategy2024::ConvertSourceChangeContent;
};

// Results are compared as text, so key order is checked too. Source keys stay where they are, new
// renamed keys are appended, and object_id, internal_name, the owner project keys and task_code
// replace existing keys in place or are appended. The task code pads the id to six digits, turning
// 7 into PT_000007, while longer ids keep every digit, as with PT_12345678. Empty or blank content
// converts like an empty object.
TEST(ChangeFormContent, SourceContentGetsTheCurrentKeysTheTaskAndItsProject)
{
    struct Case {
        const char* what;
        std::string content;
        int64_t taskId;
        const char* converted;
    };
    const Case cases[] = {
        {"only the end", R"({"planendtime":"2024-05-01"})", 7,
         R"({"planendtime":"2024-05-01","planned_end_datetime":"2024-05-01","object_id":7,"internal_name":"project_task","owner_project_object_id":31,"owner_project_internal_name":"project","task_code":"PT_000007"})"},
        // The current key is replaced by the old one's value; the old key stays.
        {"all four renames", R"({"estimatedmantime":16,"planstarttime":"2024-04-01","planworkdays":3,"planned_work_days":9,"note":{"a":[1]}})", 12345678,
         R"({"estimatedmantime":16,"planstarttime":"2024-04-01","planworkdays":3,"planned_work_days":3,"note":{"a":[1]},"planned_workload":16,"planned_start_datetime":"2024-04-01","object_id":12345678,"internal_name":"project_task","owner_project_object_id":31,"owner_project_internal_name":"project","task_code":"PT_12345678"})"},
        {"the identity replaced", R"({"object_id":1,"task_code":"old","internal_name":"x"})", 42,
         R"({"object_id":42,"task_code":"PT_000042","internal_name":"project_task","owner_project_object_id":31,"owner_project_internal_name":"project"})"},
        {"empty", "", 7,
         R"({"object_id":7,"internal_name":"project_task","owner_project_object_id":31,"owner_project_internal_name":"project","task_code":"PT_000007"})"},
        {"blank", "  ", 1234567,
         R"({"object_id":1234567,"internal_name":"project_task","owner_project_object_id":31,"owner_project_internal_name":"project","task_code":"PT_1234567"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string content = c.content;
        // Every case uses the owner project 'project' with id 31 and the class project_task; only
        // the task id varies.
        ContentPeer::ConvertSourceChangeContent(content, "project", 31, "project_task", c.taskId);
        EXPECT_EQ(content, c.converted);
    }
}

// The change is laid over the source text. Source keys keep their place, and changed values
// replace theirs: planworkdays 5 also rewrites planned_work_days to 5. New keys and their renamed
// forms follow, and an empty change returns the source unchanged.
TEST(ChangeFormContent, ChangeContentIsTheSourceWithTheChangesLaidOver)
{
    const std::string source =
        R"({"planworkdays":3,"note":"keep","planned_work_days":3,"object_id":9,"internal_name":"project_task","owner_project_object_id":32,"owner_project_internal_name":"project","task_code":"PT_000009"})";
    struct Case {
        const char* what;
        std::string change;
        const char* converted;
    };
    const Case cases[] = {
        {"a changed duration", R"({"planworkdays":5})",
         R"({"planworkdays":5,"note":"keep","planned_work_days":5,"object_id":9,"internal_name":"project_task","owner_project_object_id":32,"owner_project_internal_name":"project","task_code":"PT_000009"})"},
        // A key the source conversion sets keeps the change's value; a new
        // key is added after the source's.
        {"an identity key and a new one", R"({"object_id":70,"planendtime":"2024-06-01"})",
         R"({"planworkdays":3,"note":"keep","planned_work_days":3,"object_id":70,"internal_name":"project_task","owner_project_object_id":32,"owner_project_internal_name":"project","task_code":"PT_000009","planendtime":"2024-06-01","planned_end_datetime":"2024-06-01"})"},
        {"nothing stored", "", source.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string content = c.change;
        // The source here already has the form a converted source content takes.
        ContentPeer::ConvertChangeContent(content, source);
        EXPECT_EQ(content, c.converted);
    }
}

// An array, invalid text and a bare string each make both converters throw CKELException.
TEST(ChangeFormContent, AContentThatIsNoObjectFails)
{
    for (const char* content : {"[1,2]", "not json", "\"text\""}) {
        SCOPED_TRACE(content);
        std::string text = content;
        EXPECT_THROW(ContentPeer::ConvertSourceChangeContent(text, "project", 31, "project_task", 7), CKELException);
        // Reset because the first call takes the text by reference.
        text = content;
        EXPECT_THROW(ContentPeer::ConvertChangeContent(text, "{}"), CKELException);
    }
}

}  // namespace
