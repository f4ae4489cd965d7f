// The class, link and behaviour checks on the element pairs of the shipped and
// uploaded fixture folders: the result objects as JSON text, member order
// included, and the records of the log flavour.
#include "MetaCheckFixture.h"
#include "CheckBehavior2024Helper.h"
#include "CheckClass2024Helper.h"
#include "CheckLink2024Helper.h"
#include "MetaBehavior2024.h"
#include "MetaBehavior2024Loader.h"
#include "MetaClass2024.h"
#include "MetaLink2024.h"
#include "kel/json.h"

#include <testsupport/TempDir.h>

#include <gtest/gtest.h>

namespace {

// Selects which helper both check functions use and which named pair they take from the uploaded
// and shipped fixtures.
enum class Kind { Class, Link, Behavior };

// Runs the record flavour on the pair of that name; the result object as text.
bool CheckRecord(Kind kind, const std::string& name, std::string& json)
{
    // A ready object, so the helper writes into it; when client and original match it stays {}.
    auto result = std::make_shared<CJsonObject>();
    bool same = false;
    switch (kind) {
        case Kind::Class:
            // Each helper takes the uploaded element as client first and the shipped one as
            // original second. The check returns true when nothing that counts differs.
            same = CCheckClass2024Helper(*Uploaded().GetClass(name), *Shipped().GetClass(name)).CheckClass(result);
            break;
        case Kind::Link:
            same = CCheckLink2024Helper(*Uploaded().GetLink(name), *Shipped().GetLink(name)).CheckLink(result);
            break;
        case Kind::Behavior:
            same = CCheckBehavior2024Helper(*Uploaded().GetBehavior(name), *Shipped().GetBehavior(name))
                       .CheckBehavior(result);
            break;
    }
    // The result as text, member order included, for exact comparison.
    json = result->ToJson();
    return same;
}

// The flavour without a result object: its differences show only as log records, which the caller
// captures.
bool CheckLog(Kind kind, const std::string& name)
{
    switch (kind) {
        case Kind::Class:
            return CCheckClass2024Helper(*Uploaded().GetClass(name), *Shipped().GetClass(name)).CheckClass();
        case Kind::Link:
            return CCheckLink2024Helper(*Uploaded().GetLink(name), *Shipped().GetLink(name)).CheckLink();
        case Kind::Behavior:
            return CCheckBehavior2024Helper(*Uploaded().GetBehavior(name), *Shipped().GetBehavior(name))
                .CheckBehavior();
    }
    // Reached only for a value outside the three kinds.
    return false;
}

// Joins raw JSON texts with commas: {"a","b"} gives [a,b], and an empty list gives [].
std::string Array(const std::vector<std::string>& items)
{
    std::string text = "[";
    for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
    return text + "]";
}

// Property forms of the fixture.
const PropertyForm kQuantityClient{"Quantity", "Quantity", "QUANTITY", "int32", 0, "", 0, "100", "0", ""};
// Fields in order: internal name, display name, column, type, length, default, precision, max, min
// and lookup. Against the client only the name's case and the max differ ("100.0" against "100"),
// and only the max is reported, so the textual difference counts but the case does not.
const PropertyForm kQuantityOriginal{"quantity", "Quantity", "QUANTITY", "int32", 0, "", 0, "100.0", "0", ""};
const PropertyForm kWeightClient{"Weight", "Weight", "WEIGHT", "float64", 10, "0", 2, "999", "1", ""};
// Differs from the client in type, length, precision, max, min and default, which the Part case
// expects as six differences in that order.
const PropertyForm kWeightOriginal{"Weight", "Weight", "WEIGHT", "float32", 8, "1", 4, "500", "0", ""};
const PropertyForm kLevelClient{"Level", "Level", "PART_LEVEL", "int8", 0, "", 0, "", "", ""};
// An empty client default against "0" counts as a default difference.
const PropertyForm kLevelOriginal{"Level", "Level", "PART_LEVEL", "int8", 0, "0", 0, "", "", ""};
const PropertyForm kSheet{"Sheet", "Sheet", "SHEET", "int16", 0, "", 0, "", "", ""};
const PropertyForm kScale{"Scale", "Scale", "SCALE", "string", 16, "", 0, "", "", ""};
const PropertyForm kPosition{"Position", "Position", "POSITION", "string", 16, "", 0, "", "", ""};
const PropertyForm kRemark{"Remark", "Remark", "REMARK", "string", 255, "", 0, "", "", ""};
const PropertyForm kBomQuantityClient{"Quantity", "Quantity", "QUANTITY", "float64", 0, "", 0, "", "", ""};
// Only the type differs: float64 in the client against int32.
const PropertyForm kBomQuantityOriginal{"Quantity", "Quantity", "QUANTITY", "int32", 0, "", 0, "", "", ""};
const PropertyForm kReviewer{"Reviewer", "Reviewer", "REVIEWER", "int64", 0, "", 0, "", "", ""};
const PropertyForm kTrackedClient{"TrackedAt", "Tracked at", "TRACKED_AT", "date", 0, "", 0, "", "", ""};
// Only the type differs: date against datetime.
const PropertyForm kTrackedOriginal{"TrackedAt", "Tracked at", "TRACKED_AT", "datetime", 0, "", 0, "", "", ""};

}  // namespace

// Each pair runs the record flavour; the test checks the flag, the exact JSON text and that the
// log stays empty.
TEST(ElementChecks, ResultObjectsOfTheFixturePairs)
{
    struct Case {
        Kind kind;
        const char* name;
        bool same;
        std::string json;
    };
    const std::vector<Case> cases = {
        // Lifecycle against lifecycle, Code against code; display name, table and
        // a property's column differ: nothing that counts.
        {Kind::Class, "Item", true, "{}"},
        // Only properties differ: their members, then the class.
        {Kind::Class, "Part", false,
         "{\"updated_properties\":" +
             Array({Difference("max", kQuantityClient, kQuantityOriginal),
                    Difference("type", kWeightClient, kWeightOriginal),
                    Difference("length", kWeightClient, kWeightOriginal),
                    Difference("precision", kWeightClient, kWeightOriginal),
                    Difference("max", kWeightClient, kWeightOriginal), Difference("min", kWeightClient, kWeightOriginal),
                    Difference("default_value", kWeightClient, kWeightOriginal),
                    Difference("default_value", kLevelClient, kLevelOriginal)}) +
             "," + ClassMembers("Part", "Part", 1001, "T_PART") + "}"},
        // Behaviours a, b against b, c: the class first, names lower-cased.
        {Kind::Class, "Document", false,
         "{" + ClassMembers("Document", "Document", 1003, "T_DOCUMENT") +
             R"(,"deleted_behaviors":["archive"],"inserted_behaviors":["annotate"]})"},
        // Behaviours and properties differ: the class once, first; the
        // original's twice-listed behaviour reported twice.
        {Kind::Class, "Drawing", false,
         "{" + ClassMembers("Drawing", "Drawing", 1004, "T_DRAWING") +
             R"(,"deleted_behaviors":["archive","archive"],"deleted_properties":)" + Array({kSheet.Json()}) +
             ",\"inserted_properties\":" + Array({kScale.Json()}) + "}"},
        // Only the roles and role classes differ.
        {Kind::Link, "PartDoc", true, "{}"},
        // Properties first, then the client link (its id and table); its other
        // behaviour list is not compared.
        {Kind::Link, "BOM", false,
         "{\"deleted_properties\":" + Array({kPosition.Json()}) + ",\"inserted_properties\":" +
             Array({kRemark.Json()}) + ",\"updated_properties\":" +
             Array({Difference("type", kBomQuantityClient, kBomQuantityOriginal)}) + "," +
             ClassMembers("BOM", "BOM line", 2012, "T_BOMLINE") + "}"},
        // Methods Open, close against open, Close.
        {Kind::Behavior, "Lifecycle", true, "{}"},
        // Methods a, b against b, c and an inserted property: the behaviour once, first.
        {Kind::Behavior, "Workflow", false,
         "{" + NameMembers("Workflow", "Approval flow") + ",\"deleted_methods\":[{" + NameMembers("c", "Step c") +
             "}],\"inserted_methods\":[{" + NameMembers("a", "Step a") + "}],\"inserted_properties\":" +
             Array({kReviewer.Json()}) + "}"},
        // Only a property differs: its members, then the behaviour.
        {Kind::Behavior, "Tracking", false,
         "{\"updated_properties\":" + Array({Difference("type", kTrackedClient, kTrackedOriginal)}) + "," +
             NameMembers("Tracking", "Tracking") + "}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string json;
        LogCapture log;
        // The flag must agree with the one the log flavour gives for the same pair in the next
        // test.
        EXPECT_EQ(CheckRecord(c.kind, c.name, json), c.same);
        EXPECT_EQ(json, c.json);
        EXPECT_TRUE(log.Records().empty()) << "the record flavour writes no log record";
    }
}

// The same pairs through the log flavour, compared record by record.
TEST(ElementChecks, LogRecordsOfTheFixturePairs)
{
    // Function names as the log records them, to match each record's origin.
    const std::string property = "CCheckProperty2024Helper::CheckProperty";
    const std::string classCheck = "CCheckClass2024Helper::CheckClass";
    const std::string classProperties = "CCheckClass2024Helper::CheckPropertiesOfClass";
    const std::string link = "CCheckLink2024Helper::CheckLink";
    const std::string behaviorCheck = "CCheckBehavior2024Helper::CheckBehavior";
    const std::string behaviorProperties = "CCheckBehavior2024Helper::CheckPropertiesOfBehavior";
    struct Case {
        Kind kind;
        const char* name;
        bool same;
        std::vector<std::pair<std::string, std::string>> records;  // function, text
    };
    // Property records come before the record of the element check that found them. Class and
    // behaviour checks add a summary record from the outer check after their part checks, while
    // the link's own records all come from CheckLink.
    const std::vector<Case> cases = {
        {Kind::Class, "Item", true, {}},
        {Kind::Class,
         "Part",
         false,
         {{property, "property CheckMaxMinValue error.property:Quantity<hr=0xA4520003>"},
          {property, "property check CheckPropertyType error.property:Weight<hr=0xA4520003>"},
          {property, "property check CheckPropertyLength error.property:Weight<hr=0xA4520003>"},
          {property, "property check CheckPrecision error.property:Weight<hr=0xA4520003>"},
          {property, "property CheckMaxMinValue error.property:Weight<hr=0xA4520003>"},
          {property, "property CheckDefaultValue error.property:Weight<hr=0xA4520003>"},
          {property, "property CheckDefaultValue error.property:Level<hr=0xA4520003>"},
          {classProperties, "class check HasUpdatedProperties error.class:Part<hr=0xA4520005>"},
          {classCheck, "class check CheckPropertiesOfClass error.class:Part<hr=0xA4520005>"}}},
        {Kind::Class, "Document", false, {{classCheck, "class check CheckBehaviorsOfClass error.class:Document<hr=0xA4520005>"}}},
        {Kind::Class,
         "Drawing",
         false,
         {{classCheck, "class check CheckBehaviorsOfClass error.class:Drawing<hr=0xA4520005>"},
          {classProperties, "class check HasDeletedProperties error.class:Drawing<hr=0xA4520005>"},
          {classProperties, "class check HasInsertedProperties error.class:Drawing<hr=0xA4520005>"},
          {classCheck, "class check CheckPropertiesOfClass error.class:Drawing<hr=0xA4520005>"}}},
        {Kind::Link, "PartDoc", true, {}},
        {Kind::Link,
         "BOM",
         false,
         {{link, "link check HasDeletedProperties error.link:BOM<hr=0xA4520006>"},
          {link, "link check HasInsertedProperties error.link:BOM<hr=0xA4520006>"},
          {property, "property check CheckPropertyType error.property:Quantity<hr=0xA4520003>"},
          {link, "link check HasUpdatedProperties error.link:BOM<hr=0xA4520006>"}}},
        {Kind::Behavior, "Lifecycle", true, {}},
        {Kind::Behavior,
         "Workflow",
         false,
         {{behaviorCheck, "behavior check CheckMethodsOfBehavior error.behavior:Workflow<hr=0xA4520004>"},
          {behaviorProperties, "behavior check HasInsertedProperties error.behavior:Workflow<hr=0xA4520004>"},
          {behaviorCheck, "behavior check CheckPropertiesOfBehavior error.behavior:Workflow<hr=0xA4520004>"}}},
        {Kind::Behavior,
         "Tracking",
         false,
         {{property, "property check CheckPropertyType error.property:TrackedAt<hr=0xA4520003>"},
          {behaviorProperties, "behavior check HasUpdatedProperties error.behavior:Tracking<hr=0xA4520004>"},
          {behaviorCheck, "behavior check CheckPropertiesOfBehavior error.behavior:Tracking<hr=0xA4520004>"}}},
    };
    // Every record is expected under the errormsg key at level 40000; only function and text vary
    // between them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per pair, so the records of one pair never mix into the next.
        LogCapture log;
        EXPECT_EQ(CheckLog(c.kind, c.name), c.same);
        std::vector<std::pair<std::string, std::string>> records;
        for (const LogRecord& r : log.Records()) {
            EXPECT_EQ(r.key, "errormsg");
            EXPECT_EQ(r.level, 40000);
            records.emplace_back(r.function, r.text);
        }
        // Records are compared in order, so this test fixes the sequence of checks within each
        // helper.
        EXPECT_EQ(records, c.records);
    }
}

// The element's own members are written at most once per helper, into the
// object the caller passed; an empty result pointer gets an object.
TEST(ElementChecks, OwnMembersOncePerHelper)
{
    const auto client = Uploaded().GetClass("Drawing");
    CCheckClass2024Helper helper(*client, *Shipped().GetClass("Drawing"));
    // An empty pointer: CheckClass is expected to create the object.
    std::shared_ptr<CJsonObject> result;
    EXPECT_FALSE(helper.CheckClass(result));
    ASSERT_NE(result, nullptr);
    // Kept to check below that the first result starts with the class members.
    const std::string first = result->ToJson();
    auto second = std::make_shared<CJsonObject>();
    // The same helper a second time, into a new object: the differences are written again but the
    // class members are not.
    EXPECT_FALSE(helper.CheckClass(second));
    EXPECT_EQ(second->ToJson(), R"({"deleted_behaviors":["archive","archive"],"deleted_properties":)" +
                                    Array({kSheet.Json()}) + ",\"inserted_properties\":" + Array({kScale.Json()}) +
                                    "}");
    // rfind at position 0 is a prefix test, so the first result must begin with the class members.
    EXPECT_EQ(first.rfind("{" + ClassMembers("Drawing", "Drawing", 1004, "T_DRAWING"), 0), 0u);

    // A behaviour pair with method and property differences, checked twice with the same helper.
    CCheckBehavior2024Helper behavior(*Uploaded().GetBehavior("Workflow"), *Shipped().GetBehavior("Workflow"));
    auto once = std::make_shared<CJsonObject>();
    EXPECT_FALSE(behavior.CheckBehavior(once));
    auto again = std::make_shared<CJsonObject>();
    EXPECT_FALSE(behavior.CheckBehavior(again));
    // The second result lacks internal_name but still has deleted_methods, so only the own members
    // are held back.
    EXPECT_FALSE(again->IsExist("internal_name"));
    EXPECT_TRUE(again->IsExist("deleted_methods"));
}

// A behaviour file with two "Methods" elements lists the methods of the last,
// and knows those of both by name: a method of the first is no deleted method.
TEST(ElementChecks, MethodsOfEveryMethodsElementAreKnown)
{
    // Client and original each get a Behavior/Flow.xml under their own folder of a temporary
    // directory.
    testsupport::TempDir dir;
    // Wraps the given Methods markup in a minimal behaviour named Flow.
    const auto write = [&](const std::string& side, const std::string& methods) {
        testsupport::WriteFile(dir / (side + "/Behavior/Flow.xml"),
                               "<BehaviorMeta><Behavior internalName=\"Flow\" displayname=\"Flow\" "
                               "authorizable=\"1\">" + methods + "</Behavior></BehaviorMeta>");
    };
    // Each method gets the same internal and display name.
    const auto method = [](const std::string& name) {
        return "<Method internalName=\"" + name + "\" displayname=\"" + name + "\" authorizable=\"1\"/>";
    };
    // The client has Submit in a first Methods element and Approve in a second; the original lists
    // submit and Approve in one.
    write("client", "<Methods>" + method("Submit") + "</Methods><Methods>" + method("Approve") + "</Methods>");
    write("original", "<Methods>" + method("submit") + method("Approve") + "</Methods>");
    // Both sides are loaded by behaviour name through the loader, each from its own folder.
    const auto client = CMetaBehavior2024Loader::Load((dir / "client").string(), "Flow");
    const auto original = CMetaBehavior2024Loader::Load((dir / "original").string(), "Flow");
    // Only Approve, from the last Methods element, is listed for the client.
    ASSERT_EQ(client->GetMethods().size(), 1u);
    auto result = std::make_shared<CJsonObject>();
    // Equal: Submit, known from the first element, matches submit regardless of case, and Approve
    // is on both sides, so no method is reported inserted or deleted.
    EXPECT_TRUE(CCheckBehavior2024Helper(*client, *original).CheckBehavior(result));
    EXPECT_EQ(result->ToJson(), "{}");
}
