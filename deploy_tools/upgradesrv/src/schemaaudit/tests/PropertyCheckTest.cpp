// Comparing one property pair attribute by attribute, and the property lists of
// one element pair.
#include "MetaCheckFixture.h"
#include "CheckProperty2024Helper.h"
#include "CheckProperty2024Interface.h"
#include "MetaClass2024.h"
#include "MetaProperty2024.h"
#include "kel/json.h"

#include <gtest/gtest.h>

namespace {

using PropertyList = CCheckProperty2024Interface::PropertyList;
using PropertyDict = CCheckProperty2024Interface::PropertyDict;

// A property with every compared attribute set; `edit` changes some.
std::shared_ptr<CMetaProperty2024> Prop(const std::string& name,
                                        const std::function<void(CMetaProperty2024&)>& edit = nullptr)
{
    // Every compared attribute gets the same fixed value, so two properties built here differ only
    // in name until `edit` changes them; display name and field come from the name too.
    auto p = std::make_shared<CMetaProperty2024>();
    p->SetInternalName(name);
    p->SetDisplayName(name);
    p->SetField("F_" + name);
    p->SetType("string");
    p->SetLength(64);
    p->SetPrecision(0);
    p->SetMaxMinValue("", "");
    p->SetDefaultValue("");
    // The edit runs last, so it overrides any default above.
    if (edit) edit(*p);
    return p;
}

// Keys are lower-cased, as the interface's lookup expects, so "Code" and "code" meet under "code";
// the cast to unsigned char keeps std::tolower defined for bytes above 127.
PropertyDict Dict(const PropertyList& list)
{
    PropertyDict dict;
    for (const auto& p : list) {
        std::string key = p->GetInternalName();
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        dict.emplace(key, p);
    }
    return dict;
}

std::vector<std::string> Fields(const std::vector<std::shared_ptr<CJsonObject>>& records)
{
    std::vector<std::string> fields;
    for (const auto& r : records) fields.push_back(r->GetStringValue("updated_field"));
    return fields;
}

// Besides collecting "function text" lines, it checks that every captured record has key
// "errormsg" and level 40000.
std::vector<std::string> Texts(const LogCapture& log)
{
    std::vector<std::string> texts;
    for (const LogRecord& r : log.Records()) {
        EXPECT_EQ(r.key, "errormsg");
        EXPECT_EQ(r.level, 40000);
        texts.push_back(r.function + " " + r.text);
    }
    return texts;
}

std::vector<std::string> Names(const PropertyList& list)
{
    std::vector<std::string> names;
    for (const auto& p : list) names.push_back(p->GetInternalName());
    return names;
}

// The helper's function name and the space that Texts puts between function and text.
const std::string kHelper = "CCheckProperty2024Helper::CheckProperty ";

}  // namespace

TEST(CheckProperty2024Helper, SixAttributesComparedAsTextsInAnyCase)
{
    struct Case {
        const char* label;
        std::function<void(CMetaProperty2024&)> client;
        std::function<void(CMetaProperty2024&)> original;
        // One record per differing attribute, named by its updated_field.
        std::vector<std::string> fields;  // record flavour
        // One log line per failing check; max and min share a single check.
        std::vector<std::string> logged;  // log flavour, after "...error.property:"
    };
    // Display name, field, lookup class and enum values are not compared. Type and the min/max
    // texts are compared ignoring case, and "100" against "100.0" differs because the texts are
    // never read as numbers. Max and min differing give two records but one log line, so "all six"
    // gives six records and five log lines.
    const std::vector<Case> cases = {
        {"equal", nullptr, nullptr, {}, {}},
        {"only names, column and lookup class differ",
         [](auto& p) {
             p.SetDisplayName("Other");
             p.SetField("OTHER");
             p.SetLookupClass("Unit");
             p.SetEnumValues({"x"});
         },
         nullptr, {}, {}},
        {"type in another letter case", [](auto& p) { p.SetType("STRING"); }, nullptr, {}, {}},
        {"type", [](auto& p) { p.SetType("text"); }, nullptr, {"type"}, {"property check CheckPropertyType"}},
        {"length", [](auto& p) { p.SetLength(65); }, nullptr, {"length"}, {"property check CheckPropertyLength"}},
        {"precision", [](auto& p) { p.SetPrecision(2); }, nullptr, {"precision"}, {"property check CheckPrecision"}},
        // Texts are never parsed as numbers.
        {"max 100 against 100.0", [](auto& p) { p.SetMaxMinValue("100", ""); },
         [](auto& p) { p.SetMaxMinValue("100.0", ""); }, {"max"}, {"property CheckMaxMinValue"}},
        {"min", [](auto& p) { p.SetMaxMinValue("", "1"); }, [](auto& p) { p.SetMaxMinValue("", "0"); }, {"min"},
         {"property CheckMaxMinValue"}},
        {"min in another letter case", [](auto& p) { p.SetMaxMinValue("", "abc"); },
         [](auto& p) { p.SetMaxMinValue("", "ABC"); }, {}, {}},
        {"max and min: two records, one log record", [](auto& p) { p.SetMaxMinValue("9", "1"); },
         [](auto& p) { p.SetMaxMinValue("8", "0"); }, {"max", "min"}, {"property CheckMaxMinValue"}},
        {"empty default against 0", nullptr, [](auto& p) { p.SetDefaultValue("0"); }, {"default_value"},
         {"property CheckDefaultValue"}},
        {"all six",
         [](auto& p) {
             p.SetType("float64");
             p.SetLength(10);
             p.SetPrecision(2);
             p.SetMaxMinValue("999", "1");
             p.SetDefaultValue("0");
         },
         [](auto& p) {
             p.SetType("float32");
             p.SetLength(8);
             p.SetPrecision(4);
             p.SetMaxMinValue("500", "0");
             p.SetDefaultValue("1");
         },
         {"type", "length", "precision", "max", "min", "default_value"},
         {"property check CheckPropertyType", "property check CheckPropertyLength", "property check CheckPrecision",
          "property CheckMaxMinValue", "property CheckDefaultValue"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The names differ only in case, so the pair is still compared; the log shows the client's
        // "Code".
        const auto client = Prop("Code", c.client);
        const auto original = Prop("code", c.original);

        // Record flavour: appended after what the list held.
        std::vector<std::shared_ptr<CJsonObject>> records{std::make_shared<CJsonObject>()};
        // True only when nothing differs; the list starts with an empty object to show that
        // records are appended and existing entries stay as they were.
        EXPECT_EQ(CCheckProperty2024Helper(*client, *original).CheckProperty(records), c.fields.empty());
        ASSERT_EQ(records.size(), c.fields.size() + 1);
        EXPECT_EQ(records[0]->ToJson(), "{}");
        records.erase(records.begin());
        EXPECT_EQ(Fields(records), c.fields);
        for (const auto& r : records) {
            // Every record holds the full forms of both properties whatever its field, so records
            // differ only in updated_field.
            EXPECT_EQ(r->ToJson(), Difference(r->GetStringValue("updated_field"), FormOf(*client), FormOf(*original)));
        }

        // Log flavour: the client property's name as loaded.
        LogCapture log;
        // Called without a list, it returns the same result and logs each failing check, ending
        // with the client's name and hr=0xA4520003.
        EXPECT_EQ(CCheckProperty2024Helper(*client, *original).CheckProperty(), c.logged.empty());
        std::vector<std::string> expected;
        for (const auto& text : c.logged) expected.push_back(kHelper + text + " error.property:Code<hr=0xA4520003>");
        EXPECT_EQ(Texts(log), expected);
    }
}

TEST(CheckProperty2024Interface, DeletedInsertedAndUpdatedByLowerCasedName)
{
    // Lower-cased, original has code, sheet, weight, old and client has scale, weight, code, new.
    // So Sheet and Old are deleted, Scale and New inserted, and Weight (type) and CODE (max "1"
    // against "") updated, in the client list's order.
    const PropertyList original = {Prop("code"), Prop("Sheet"), Prop("Weight"), Prop("Old")};
    const PropertyList client = {Prop("Scale"), Prop("Weight", [](auto& p) { p.SetType("float64"); }),
                                 Prop("CODE", [](auto& p) { p.SetMaxMinValue("1", ""); }), Prop("New")};

    // Record flavour: the three members in this order, written into the object
    // the caller holds.
    auto result = std::make_shared<CJsonObject>();
    // A member already there stays, and the three arrays follow it.
    result->SetStringValue("kept", "yes");
    // False because differences exist.
    EXPECT_FALSE(CCheckProperty2024Interface::CheckProperties(client, original, Dict(client), Dict(original), result));
    const auto form = [](const std::shared_ptr<CMetaProperty2024>& p) { return FormOf(*p); };
    // The updated entries pair client[1] with original[2] and client[2] with original[0], matched
    // by lower-cased name.
    EXPECT_EQ(result->ToJson(), "{\"kept\":\"yes\",\"deleted_properties\":[" + form(original[1]).Json() + "," +
                                    form(original[3]).Json() + "],\"inserted_properties\":[" + form(client[0]).Json() +
                                    "," + form(client[3]).Json() + "],\"updated_properties\":[" +
                                    Difference("type", form(client[1]), form(original[2])) + "," +
                                    Difference("max", form(client[2]), form(original[0])) + "]}");

    // An extra client property alone: only "inserted_properties".
    auto onlyInserted = std::make_shared<CJsonObject>();
    // "code" matches "Code" ignoring case, so only Extra is new, and members for empty arrays are
    // not written at all.
    const PropertyList plusOne = {Prop("code"), Prop("Extra")};
    const PropertyList base = {Prop("Code")};
    EXPECT_FALSE(CCheckProperty2024Interface::CheckProperties(plusOne, base, Dict(plusOne), Dict(base), onlyInserted));
    EXPECT_EQ(onlyInserted->ToJson(), "{\"inserted_properties\":[" + form(plusOne[1]).Json() + "]}");

    // Nothing to compare, or nothing differs: true, and nothing written.
    for (const auto& [c, o] : {std::pair<PropertyList, PropertyList>{{}, {}}, {base, {Prop("code")}}}) {
        auto untouched = std::make_shared<CJsonObject>();
        untouched->SetInt32Value("x", 1);
        EXPECT_TRUE(CCheckProperty2024Interface::CheckProperties(c, o, Dict(c), Dict(o), untouched));
        EXPECT_EQ(untouched->ToJson(), R"({"x":1})");
    }
    std::shared_ptr<CJsonObject> none;
    // A null result pointer is replaced by a new object that receives the members.
    EXPECT_FALSE(CCheckProperty2024Interface::CheckProperties(plusOne, base, Dict(plusOne), Dict(base), none));
    ASSERT_NE(none, nullptr) << "an empty result pointer gets an object";

    // List flavour: appended to what the lists held; each differing attribute logged.
    LogCapture log;
    const auto marker = Prop("Marker");
    // Each output list starts with a marker to show that results are appended after it.
    PropertyList deleted{marker}, inserted{marker}, updatedClient{marker}, updatedOriginal{marker};
    EXPECT_FALSE(CCheckProperty2024Interface::CheckProperties(client, original, Dict(client), Dict(original), deleted,
                                                              inserted, updatedClient, updatedOriginal));
    EXPECT_EQ(Names(deleted), (std::vector<std::string>{"Marker", "Sheet", "Old"}));
    EXPECT_EQ(Names(inserted), (std::vector<std::string>{"Marker", "Scale", "New"}));
    EXPECT_EQ(Names(updatedClient), (std::vector<std::string>{"Marker", "Weight", "CODE"}));
    // The original list's own pointers are stored, compared here by pointer, in client order:
    // Weight's original before code's.
    EXPECT_EQ(updatedOriginal, (PropertyList{marker, original[2], original[0]}));
    // Only the differing attributes are logged, under the client properties' names.
    EXPECT_EQ(Texts(log), (std::vector<std::string>{
                              kHelper + "property check CheckPropertyType error.property:Weight<hr=0xA4520003>",
                              kHelper + "property CheckMaxMinValue error.property:CODE<hr=0xA4520003>"}));

    // One test under two names: the arguments decide what it finds.
    PropertyList a, b;
    // Given the client list and the original dictionary, both calls collect the client properties
    // absent from the original, Scale and New; `a == b` compares the pointers.
    EXPECT_EQ(CCheckProperty2024Interface::HasDeletedProperties(client, Dict(original), a),
              CCheckProperty2024Interface::HasInsertedProperties(client, Dict(original), b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(Names(a), (std::vector<std::string>{"Scale", "New"}));
}
