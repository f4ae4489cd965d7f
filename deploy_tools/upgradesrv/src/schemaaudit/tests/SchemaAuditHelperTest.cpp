// The check driver on the shipped and uploaded fixture folders laid out in a
// version folder, as a run reads them through legacymodel's cache.
#include "CheckBehavior2024Helper.h"
#include "CheckClass2024Helper.h"
#include "CheckLink2024Helper.h"
#include "CheckRunFixture.h"
#include "Meta2024ToJsonConverter.h"
#include "MetaBehavior2024.h"
#include "MetaClass2024.h"
#include "MetaLink2024.h"
#include "SchemaAuditHelper.h"

#include <functional>

namespace {

using namespace metachecktest;
using testsupport::CodeOf;

// What the element checks and the conversions give for the fixture's elements.
std::string ClassRecord(const std::string& name)
{
    // Runs the class check on the uploaded and shipped classes of one name from the fixture
    // dictionaries; the name must exist on both sides, since both lookups are dereferenced.
    auto record = std::make_shared<CJsonObject>();
    CCheckClass2024Helper(*Uploaded().GetClass(name), *Shipped().GetClass(name)).CheckClass(record);
    return record->ToJson();
}
std::string LinkRecord(const std::string& name)
{
    auto record = std::make_shared<CJsonObject>();
    CCheckLink2024Helper(*Uploaded().GetLink(name), *Shipped().GetLink(name)).CheckLink(record);
    return record->ToJson();
}
std::string BehaviorRecord(const std::string& name)
{
    auto record = std::make_shared<CJsonObject>();
    CCheckBehavior2024Helper(*Uploaded().GetBehavior(name), *Shipped().GetBehavior(name)).CheckBehavior(record);
    return record->ToJson();
}
std::string ClassForm(const CMetaDictionary2024& dictionary, const std::string& name)
{
    // Starts null; the converter fills the pointer with the element's form.
    std::shared_ptr<CJsonObject> form;
    CMeta2024ToJsonConverter::ConversionClass2024ToJson(*dictionary.GetClass(name), form);
    return form->ToJson();
}
std::string LinkForm(const CMetaDictionary2024& dictionary, const std::string& name)
{
    std::shared_ptr<CJsonObject> form;
    CMeta2024ToJsonConverter::ConversionLink2024ToJson(*dictionary.GetLink(name), form);
    return form->ToJson();
}
std::string BehaviorForm(const CMetaDictionary2024& dictionary, const std::string& name)
{
    std::shared_ptr<CJsonObject> form;
    CMeta2024ToJsonConverter::ConversionBehavior2024ToJson(*dictionary.GetBehavior(name), form);
    return form->ToJson();
}

class SchemaAuditHelperTest : public CheckRunTest {
protected:
    // The base SetUp runs first so the workspace and handler exist before a fresh state is built
    // for each test.
    void SetUp() override
    {
        CheckRunTest::SetUp();
        state = State();
    }

    std::unique_ptr<CMigrationState> state;
};

}  // namespace

TEST_F(SchemaAuditHelperTest, EachFailedTypeAddsItsRecordInCheckOrder)
{
    LogCapture log;
    CSchemaAuditHelper helper(handler, *state);
    auto result = std::make_shared<CJsonObject>();
    // The collecting checks return false when anything differs and add one member per type, so the
    // members come out as link, class, behavior, the order of these calls.
    EXPECT_FALSE(helper.CheckMetaLinks(result));
    EXPECT_FALSE(helper.CheckMetaClasses(result));
    EXPECT_FALSE(helper.CheckMetaBehaviors(result));

    // Inserted entries are forms of the uploaded elements, deleted ones of the
    // shipped elements, updated ones the element checks' records; arrays in the
    // order inserted, updated, deleted; entries in the uploaded dictionary's order.
    const std::string expected =
        R"({"link":{"inserted_links":[)" + LinkForm(Uploaded(), "Reference") + R"(],"updated_links":[)" +
        LinkRecord("BOM") + R"(],"deleted_links":[)" + LinkForm(Shipped(), "Supersedes") + "]}," +
        R"("class":{"inserted_classes":[)" + ClassForm(Uploaded(), "CustomPart") + R"(],"updated_classes":[)" +
        ClassRecord("Part") + "," + ClassRecord("Document") + "," + ClassRecord("Drawing") +
        R"(],"deleted_classes":[)" + ClassForm(Shipped(), "Obsolete") + "]}," +
        R"("behavior":{"inserted_behaviors":[)" + BehaviorForm(Uploaded(), "Annotate") +
        R"(],"updated_behaviors":[)" + BehaviorRecord("Workflow") + "," + BehaviorRecord("Tracking") +
        R"(],"deleted_behaviors":[)" + BehaviorForm(Shipped(), "Archive") + "]}}";
    EXPECT_EQ(result->ToJson(), expected);
    EXPECT_TRUE(log.Records().empty()) << "the collecting checks write no log record";
}

// In the collecting form an extra uploaded element or a name that differs only in case still
// passes and writes nothing; only a missing or differing shipped element fails. With a class both
// added and dropped, the record has inserted and deleted arrays but no updated array.
TEST_F(SchemaAuditHelperTest, ATypePassesWithoutATraceUnlessAShippedElementIsMissingOrDiffers)
{
    struct Case {
        const char* label;
        std::function<void(const fs::path& uploaded)> edit;  // on a copy of the shipped folder
        std::string classRecord;                             // "" when the classes pass
    };
    const std::vector<Case> cases = {
        {"equal", [](const fs::path&) {}, ""},
        {"one extra class", [](const fs::path& uploaded) { AddClass(uploaded, "Gadget"); }, ""},
        {"a class name in other letter case",
         [](const fs::path& uploaded) { Replace(uploaded / "Class/Part.xml", R"(internalName="Part")", R"(internalName="PART")"); },
         ""},
        {"an extra class and a missing one: no updated array",
         [](const fs::path& uploaded) {
             AddClass(uploaded, "Gadget");
             DropClass(uploaded, "Obsolete");
         },
         R"({"class":{"inserted_classes":[{"internal_name":"Gadget","display_name":"Gadget","class_id":1099,)"
         R"("table_name":"T_EXTRA"}],"deleted_classes":[)" + ClassForm(Shipped(), "Obsolete") + "]}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case uploads the shipped folder again, undoing the previous case's edits.
        Upload(ws.Path(), "shipped");
        c.edit(UploadedFolder(ws.Path()));
        // A new driver per case, since a driver keeps the dictionaries it loaded first.
        CSchemaAuditHelper helper(handler, *state);
        auto result = std::make_shared<CJsonObject>();
        EXPECT_EQ(helper.CheckMetaClasses(result), c.classRecord.empty());
        EXPECT_TRUE(helper.CheckMetaLinks(result));
        EXPECT_TRUE(helper.CheckMetaBehaviors(result));
        EXPECT_EQ(result->ToJson(), c.classRecord.empty() ? "{}" : c.classRecord);
    }
}

TEST_F(SchemaAuditHelperTest, ADriverKeepsItsDictionariesAndReplacesItsTypeRecordInPlace)
{
    CSchemaAuditHelper helper(handler, *state);
    auto result = std::make_shared<CJsonObject>();
    // A stale "link" member of another kind and an unrelated member are present, to show which of
    // them survive the checks.
    result->CreateFrom(R"({"link": "stale", "other": 1})");
    EXPECT_FALSE(helper.CheckMetaClasses(result));

    // A new upload after the first check: this driver and its copies go on
    // comparing what they loaded; a new driver reads the new upload.
    Upload(ws.Path(), "shipped");
    // Still false after the new upload, because the driver compares the dictionaries it loaded at
    // its first check.
    EXPECT_FALSE(helper.CheckMetaLinks(result));
    CSchemaAuditHelper copy(helper);
    auto copied = std::make_shared<CJsonObject>();
    EXPECT_FALSE(copy.CheckMetaBehaviors(copied));
    CSchemaAuditHelper fresh(handler, *state);
    auto freshResult = std::make_shared<CJsonObject>();
    // A new driver reads the shipped copy just uploaded, so links pass and nothing is written.
    EXPECT_TRUE(fresh.CheckMetaLinks(freshResult));
    EXPECT_EQ(freshResult->ToJson(), "{}");

    std::vector<std::string> keys;
    result->GetAllKey(keys);
    // "link" keeps its first position although its value was replaced; the class record is
    // appended after "other".
    EXPECT_EQ(keys, (std::vector<std::string>{"link", "other", "class"}));
    EXPECT_NE(result->GetStringValue("link").find("updated_links"), std::string::npos);

    // A second class check replaces the first one's record.
    const std::string once = result->ToJson();
    EXPECT_FALSE(helper.CheckMetaClasses(result));
    EXPECT_EQ(result->ToJson(), once);
}

// Without a result object the checks throw at the first difference. An extra uploaded class throws
// here, although the collecting form lets it pass. Those "not exist" cases expect no driver
// record.
TEST_F(SchemaAuditHelperTest, FailFastFormsThrowAtTheFirstDifference)
{
    enum class Type { Class, Link, Behavior };
    struct Case {
        const char* label;
        std::function<void(const fs::path& uploaded)> edit;  // on a copy of the shipped folder; null: the fixture's upload
        Type type;
        int32_t code;
        std::string error;     // the exception's text
        std::string function;  // of the driver's own record, when it writes one
    };
    const std::vector<Case> cases = {
        {"a class that differs", nullptr, Type::Class, static_cast<int32_t>(0xA4520005),
         "meta check class error.class:Part<hr=0xA4520005>", "CSchemaAuditHelper::CheckMetaClasses"},
        {"a link that differs", nullptr, Type::Link, static_cast<int32_t>(0xA4520006),
         "meta check link error.link:BOM<hr=0xA4520006>", "CSchemaAuditHelper::CheckMetaLinks"},
        {"a behaviour that differs", nullptr, Type::Behavior, static_cast<int32_t>(0xA4520004),
         "meta check behavior error.behavior:Workflow<hr=0xA4520004>", "CSchemaAuditHelper::CheckMetaBehaviors"},
        {"an extra uploaded class", [](const fs::path& uploaded) { AddClass(uploaded, "Gadget"); }, Type::Class,
         static_cast<int32_t>(0xA4C00050), "class not exist.class:Gadget<hr=0xA4C00050>", ""},
        {"a shipped class the upload lacks", [](const fs::path& uploaded) { DropClass(uploaded, "Obsolete"); },
         Type::Class, static_cast<int32_t>(0xA4C00050), "class not exist.class:Obsolete<hr=0xA4C00050>", ""},
        {"equal classes", [](const fs::path&) {}, Type::Class, 0, "", ""},
        {"equal links", [](const fs::path&) {}, Type::Link, 0, "", ""},
        {"equal behaviours", [](const fs::path&) {}, Type::Behavior, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A null edit uses the fixture's own upload; otherwise a copy of the shipped folder is
        // edited.
        Upload(ws.Path(), c.edit ? "shipped" : "uploaded");
        if (c.edit) c.edit(UploadedFolder(ws.Path()));
        CSchemaAuditHelper helper(handler, *state);
        LogCapture log;
        // Stays false when the call throws, since the assignment in the lambda never runs.
        bool passed = false;
        std::string error;
        const int32_t code = CodeOf(
            [&] {
                switch (c.type) {
                    case Type::Class: passed = helper.CheckMetaClasses(); break;
                    case Type::Link: passed = helper.CheckMetaLinks(); break;
                    case Type::Behavior: passed = helper.CheckMetaBehaviors(); break;
                }
            },
            &error);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(passed, c.code == 0);
        EXPECT_EQ(error, c.error);
        // When the driver writes its own record, it is the last one captured and repeats the
        // exception's text with key "errormsg" at level 40000.
        if (!c.function.empty()) {
            const std::vector<LogRecord> records = log.Records();
            ASSERT_FALSE(records.empty());
            EXPECT_EQ(records.back().function, c.function);
            EXPECT_EQ(records.back().text, c.error);
            EXPECT_EQ(records.back().key, "errormsg");
            EXPECT_EQ(records.back().level, 40000);
        }
    }
}
