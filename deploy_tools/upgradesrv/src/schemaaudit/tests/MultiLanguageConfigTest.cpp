// Display texts by message key and language, on message files given as text.
#include "MultiLanguageConfig.h"
#include "kel/json.h"
#include "testsupport/KelTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::CodeOf;

// Fixture messages: "cad_bom" holds three languages in an order that is not alphabetical,
// "nothing" is null, "text", "number" and "list" are members of other kinds for the mismatch
// cases, and the "en-us" key lets swapped arguments land on a real key.
const char* const kMessages = R"({
    "cad_bom": {"zh-cn": "CAD物料清单", "en-us": "CAD BOM", "de-de": "CAD-Stückliste"},
    "nothing": null,
    "text": "CAD BOM",
    "number": 7,
    "list": ["CAD BOM"],
    "en-us": {"en-us": "a key that reads like a language"}
})";

// Parses the text into a new object on each call, so a test shares one object only when it keeps
// the pointer itself.
std::shared_ptr<CJsonObject> Messages(const std::string& text = kMessages)
{
    auto json = std::make_shared<CJsonObject>();
    json->CreateFrom(text);
    return json;
}

}  // namespace

TEST(MultiLanguageConfig, DisplayStringTakesTheLanguageFirstThenTheKey)
{
    const CMultiLanguageConfig config(Messages());
    // A case expects a text when code is 0, and otherwise that code with that error text.
    struct Case {
        const char* label;
        std::string language, key;
        std::string text;  // when code is 0
        int32_t code = 0;
        std::string error = {};
    };
    // The language is looked up inside the key's object: "fr-fr" missing from "cad_bom" and a null
    // value give "" rather than an error, but a missing key throws. Swapped, "zh-cn" is read as
    // the key, so the error names it; with key "en-us" the object exists but lacks "cad_bom", so
    // the result is "".
    const std::vector<Case> cases = {
        {"the language's text", "en-us", "cad_bom", "CAD BOM"},
        {"another language", "zh-cn", "cad_bom", "CAD物料清单"},
        {"a language the key lacks", "fr-fr", "cad_bom", ""},
        {"a key whose value is null", "en-us", "nothing", ""},
        {"a key the file lacks", "en-us", "bom", "", KELCode::JsonMemberNotExist, "json member [bom] not exist!"},
        // Swapped arguments read the language as the key.
        {"swapped", "cad_bom", "zh-cn", "", KELCode::JsonMemberNotExist, "json member [zh-cn] not exist!"},
        {"swapped onto a key of that name", "cad_bom", "en-us", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The text starts as "untouched" so a throwing call can be told apart: the assignment in
        // the lambda never runs then.
        std::string text = "untouched", error;
        EXPECT_EQ(CodeOf([&] { text = config.GetDisplayString(c.language, c.key); }, &error), c.code);
        if (c.code == 0) {
            EXPECT_EQ(text, c.text);
        } else {
            EXPECT_EQ(text, "untouched");
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(MultiLanguageConfig, DisplayStringsInTheFilesMemberOrder)
{
    const CMultiLanguageConfig config(Messages());
    // The order is zh-cn, en-us, de-de as written in the file; sorting would put de-de first.
    EXPECT_EQ(config.GetDisplayStrings("cad_bom"), (std::vector<std::string>{"CAD物料清单", "CAD BOM", "CAD-Stückliste"}));
    // A null value gives an empty list, not an error.
    EXPECT_TRUE(config.GetDisplayStrings("nothing").empty());
}

TEST(MultiLanguageConfig, DisplayJsonIsTheFilesObjectAndANewOneForNull)
{
    const std::shared_ptr<CJsonObject> messages = Messages();
    const CMultiLanguageConfig config(messages);
    // The copy is made before the write below, so seeing the write through it shows that copies
    // share the parsed object.
    const CMultiLanguageConfig copy = config;

    std::shared_ptr<CJsonObject> texts = config.GetDisplayJson("cad_bom");
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->ToJson(), R"({"zh-cn":"CAD物料清单","en-us":"CAD BOM","de-de":"CAD-Stückliste"})");
    // Shared, not copied: a write shows in the file's object and through copies.
    texts->SetStringValue("fr-fr", "nomenclature CAO");
    EXPECT_EQ(copy.GetDisplayString("fr-fr", "cad_bom"), "nomenclature CAO");
    EXPECT_NE(messages->ToJson().find("nomenclature CAO"), std::string::npos);

    // A null value gives a new empty object on each call; writes to it reach neither the file's
    // object nor later calls.
    std::shared_ptr<CJsonObject> empty = config.GetDisplayJson("nothing");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->ToJson(), "{}");
    empty->SetStringValue("en-us", "written");
    EXPECT_EQ(config.GetDisplayJson("nothing")->ToJson(), "{}");  // a new object each time
    EXPECT_EQ(config.GetDisplayString("en-us", "nothing"), "");
}

TEST(MultiLanguageConfig, EveryOperationRefusesAMissingKeyOrAValueOfAnotherKind)
{
    const CMultiLanguageConfig config(Messages());
    // Each of the three operations runs against each of the four keys, so all twelve pairs must
    // throw the same code and text.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> operations = {
        {"GetDisplayString", [&](const std::string& key) { config.GetDisplayString("en-us", key); }},
        {"GetDisplayStrings", [&](const std::string& key) { config.GetDisplayStrings(key); }},
        {"GetDisplayJson", [&](const std::string& key) { config.GetDisplayJson(key); }},
    };
    struct Case {
        std::string key;
        int32_t code;
        std::string error;
    };
    // Null is left out here because every operation accepts it; only strings, numbers and arrays
    // count as the wrong kind.
    const std::vector<Case> cases = {
        {"missing", KELCode::JsonMemberNotExist, "json member [missing] not exist!"},
        {"text", KELCode::JsonMemberTypeMismatch, "json member [text] is not Object!"},
        {"number", KELCode::JsonMemberTypeMismatch, "json member [number] is not Object!"},
        {"list", KELCode::JsonMemberTypeMismatch, "json member [list] is not Object!"},
    };
    for (const auto& [name, operation] : operations) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.key);
            std::string error;
            EXPECT_EQ(CodeOf([&] { operation(c.key); }, &error), c.code);
            EXPECT_EQ(error, c.error);
        }
    }
}
