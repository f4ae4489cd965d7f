// The report of a check result, with the fixture's message file whose "en-us"
// texts are the words of the worked example: "Inserted ", "Deleted ",
// "Updated ", "class", "link", "behavior", "method", "property", "name",
// "display name", " changed to".
#include "CheckResultConverter.h"
#include "CheckRunFixture.h"
#include "MultiLanguageConfig.h"
#include "SchemaAuditCodes.h"

namespace {

using namespace metachecktest;
using testsupport::CodeOf;

// Parses the text into a new object that the converter reads as its record; the parse outcome is
// not checked, so each test's JSON text has to be well formed for its expected report to mean
// anything.
std::shared_ptr<const CJsonObject> Record(const std::string& text)
{
    auto json = std::make_shared<CJsonObject>();
    json->CreateFrom(text);
    return json;
}

// Builds the two-member form the report prints as one entry: Element("x_tool", "Tool") gives
// {"internal_name":"x_tool","display_name":"Tool"}, which the report prints as "
// name:x_tool,display name:Tool". Nothing is escaped, so names must hold no quotes or backslashes.
std::string Element(const std::string& name, const std::string& display)
{
    return R"({"internal_name":")" + name + R"(","display_name":")" + display + R"("})";
}

// A property difference record; the forms hold only what the report reads.
std::string Difference(const std::string& property, const std::string& display, const std::string& field,
                       const std::string& original, const std::string& client)
{
    // original and client are pasted in as raw JSON values, so strings bring their own quotes and
    // "8" stays a number. The report prints the original before the client: Difference("code",
    // "Code", "type", "\"int32\"", "\"int64\"") comes out as "     type:int32 changed to:int64".
    return R"({"updated_field":")" + field + R"(","client_property":{"internal_name":")" + property +
           R"(","display_name":")" + display + R"(",")" + field + R"(":)" + client +
           R"(},"original_property":{"internal_name":")" + property + R"(","display_name":")" + display + R"(",")" +
           field + R"(":)" + original + "}}";
}

// Pairs a type word with the record text whose members use that word's plural keys.
struct Block {
    std::string type;  // "class", "link" or "behavior"
    std::string record;
};

// The keys the strategy hands over for a type word.
void Convert(CCheckResultConverter& converter, const Block& block, std::string& text)
{
    // "class" becomes "classes" and every other word just gains an s, so "link" gives
    // "inserted_links" and the unknown "domain" gives "inserted_domains".
    const std::string plural = block.type == "class" ? "classes" : block.type + "s";
    // Hands over the type word, the three list keys and the record, and appends the block to text
    // rather than replacing it.
    converter.ConversionMetaInfo(block.type, "inserted_" + plural, "deleted_" + plural, "updated_" + plural,
                                 Record(block.record), text);
}

// Each Report call builds its own state and converter, so every call reads the message file
// afresh.
class CheckResultConverterTest : public CheckRunTest {
protected:
    // One block from a new converter of a run in `language`.
    std::string Report(const Block& block, const std::string& language = "en-us")
    {
        // The state carries the language whose texts the converter picks from the message file;
        // "fr-fr" has none there.
        auto state = State(language);
        CCheckResultConverter converter(handler, *state);
        std::string text;
        Convert(converter, block, text);
        return text;
    }
};

}  // namespace

TEST_F(CheckResultConverterTest, TheWorkedExampleComesOutByteForByte)
{
    // One record with all three lists. The updated class has both a behaviour part and a property
    // part, so its name line appears twice in the report.
    const Block block = {
        "class",
        R"({"inserted_classes": [)" + Element("x_tool", "Tool") + R"(], "deleted_classes": [)" +
            Element("tooling", "Tooling") +
            R"(], "updated_classes": [{"internal_name": "part", "display_name": "Part", "deleted_behaviors": ["lockable"],
                "updated_properties": [)" +
            Difference("code", "Code", "type", R"("int32")", R"("int64")") + "]}]}"};
    // The block opens with a newline and each section with "<verb> <type>:". Entries sit one blank
    // in, updated elements two and their sub-headings three. Property entries sit four in,
    // behaviour names and difference lines five. Each section closes with a newline.
    EXPECT_EQ(Report(block), "\n"
                             "Inserted class:\n"
                             " name:x_tool,display name:Tool\n"
                             "\n"
                             "Deleted class:\n"
                             " name:tooling,display name:Tooling\n"
                             "\n"
                             "Updated class:\n"
                             "  name:part,display name:Part\n"
                             "   Deleted behavior:\n"
                             "     lockable\n"
                             "  name:part,display name:Part\n"
                             "   Updated property:\n"
                             "    name:code,display name:Code\n"
                             "     type:int32 changed to:int64\n"
                             "\n");
}

TEST_F(CheckResultConverterTest, SectionsNestByOneTwoAndFourBlanks)
{
    // language defaults to "en-us", so only the last case names another.
    struct Case {
        const char* label;
        Block block;
        std::string report;
        std::string language = "en-us";
    };
    // Inserted and deleted method or property lists close with a blank line of their own, while
    // updated property lists and behaviour-name lists do not. Behaviours and methods come out
    // inserted before deleted, whatever their order in the record. Empty and null lists print
    // nothing, and an updated element without differences prints no name line. A language missing
    // from the message file leaves every word empty but keeps the colons and commas.
    const std::vector<Case> cases = {
        {"two deleted links",
         {"link", R"({"deleted_links": [)" + Element("Supersedes", "Supersedes") + "," + Element("Cites", "Cites") + "]}"},
         "\nDeleted link:\n name:Supersedes,display name:Supersedes\n name:Cites,display name:Cites\n\n"},
        {"an updated class with property differences only: no behaviour part",
         {"class", R"({"updated_classes": [{"internal_name": "Part", "display_name": "Part", "deleted_properties": [)" +
                       Element("Sheet", "Sheet") + "]}]}"},
         "\nUpdated class:\n  name:Part,display name:Part\n   Deleted property:\n    name:Sheet,display name:Sheet\n\n\n"},
        {"two updated classes with a deleted behaviour each",
         {"class", R"({"updated_classes": [{"internal_name": "A", "display_name": "a", "deleted_behaviors": ["x"]},
                                          {"internal_name": "B", "display_name": "b", "deleted_behaviors": ["y", "z"],
                                           "inserted_behaviors": ["w"]}]})"},
         "\nUpdated class:\n"
         "  name:A,display name:a\n   Deleted behavior:\n     x\n"
         "  name:B,display name:b\n   Inserted behavior:\n     w\n   Deleted behavior:\n     y\n     z\n"
         "\n"},
        {"an updated link: properties only, lengths and precisions as numbers",
         {"link", R"({"updated_links": [{"internal_name": "BOM", "display_name": "BOM line", "updated_properties": [)" +
                      Difference("Weight", "Weight", "length", "8", "10") + "," +
                      Difference("Weight", "Weight", "precision", "4", "2") + "]}]}"},
         "\nUpdated link:\n  name:BOM,display name:BOM line\n   Updated property:\n"
         "    name:Weight,display name:Weight\n     length:8 changed to:10\n"
         "    name:Weight,display name:Weight\n     precision:4 changed to:2\n\n"},
        {"an updated behaviour: methods before properties",
         {"behavior", R"({"updated_behaviors": [{"internal_name": "Workflow", "display_name": "Approval flow",
                          "inserted_properties": [)" +
                          Element("Reviewer", "Reviewer") + R"(], "deleted_methods": [)" + Element("c", "C") +
                          R"(], "inserted_methods": [)" + Element("a", "A") + "]}]}"},
         "\nUpdated behavior:\n"
         "  name:Workflow,display name:Approval flow\n"
         "   Inserted method:\n    name:a,display name:A\n\n"
         "   Deleted method:\n    name:c,display name:C\n\n"
         "\n"
         "  name:Workflow,display name:Approval flow\n"
         "   Inserted property:\n    name:Reviewer,display name:Reviewer\n\n"
         "\n"},
        {"lists present but empty, and a record without differences",
         {"class", R"({"inserted_classes": [], "deleted_classes": null,
                       "updated_classes": [{"internal_name": "Same", "display_name": "Same"}]})"},
         "\nUpdated class:\n\n"},
        {"a language without texts",
         {"link", R"({"inserted_links": [)" + Element("Reference", "Reference") + "]}"},
         "\n:\n :Reference,:Reference\n\n", "fr-fr"},
    };
    // Each case goes through Report, so it gets a new state and converter and no texts carry over
    // between languages.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Report(c.block, c.language), c.report);
    }
}

TEST_F(CheckResultConverterTest, BlocksAppendAndTheMessageFileIsReadOnce)
{
    // One converter over three blocks in zh-cn: it takes its texts from the message file when the
    // first block is converted and keeps them for the later ones.
    auto state = State("zh-cn");
    CCheckResultConverter converter(handler, *state);
    std::string text = "head";
    Convert(converter, {"behavior", R"({"deleted_behaviors": [)" + Element("Archive", "Archive") + "]}"}, text);
    // Read at the first block: a message file gone afterwards changes nothing.
    std::filesystem::remove(MessageFile(ws.Path()));
    Convert(converter, {"class", R"({"inserted_classes": [)" + Element("CustomPart", "Custom part") + "]}"}, text);
    Convert(converter, {"link", R"({"deleted_links": [)" + Element("Supersedes", "Supersedes") + "]}"}, text);
    // Each block opens with its own newline right after the previous block's closing one.
    EXPECT_EQ(text, "head"
                    "\n删除行为:\n 内部名称:Archive,显示名称:Archive\n\n"
                    "\n新增类:\n 内部名称:CustomPart,显示名称:Custom part\n\n"
                    "\n删除关联:\n 内部名称:Supersedes,显示名称:Supersedes\n\n");
}

TEST_F(CheckResultConverterTest, ErrorsOfTheMessageFileAndOfTheRecordsEndTheReport)
{
    // Needs the "updated" text, since it holds an updated class with a property difference.
    const std::string updatedPart = R"({"updated_classes": [{"internal_name": "Part", "display_name": "Part",
        "updated_properties": [)" + Difference("code", "Code", "type", R"("int32")", R"("int64")") + "]}]}";
    struct Case {
        const char* label;
        std::string messages;  // written over the message file when not empty
        Block block;
        int32_t code;
        std::string error;
    };
    // The first two cases break the message file, whose keys must each map to an object: one lacks
    // "updated", the other gives "deleted" a string. The last three break the record itself,
    // through the difference's client form or an array item that is not an object.
    const std::vector<Case> cases = {
        {"a message key the report needs is missing",
         R"({"inserted": {}, "deleted": {}, "class": {}, "behavior": {}, "property": {}, "internal_name": {},
             "display_name": {}, "updated_to": {}})",
         {"class", updatedPart}, KELCode::JsonMemberNotExist, "json member [updated] not exist!"},
        {"a message key of another kind", R"({"deleted": "Deleted", "link": {}})",
         {"link", R"({"deleted_links": [)" + Element("Supersedes", "Supersedes") + "]}"},
         KELCode::JsonMemberTypeMismatch, "json member [deleted] is not Object!"},
        {"a difference record without the uploaded property", "",
         {"link", R"({"updated_links": [{"internal_name": "BOM", "display_name": "BOM",
                      "updated_properties": [{"updated_field": "type", "original_property": {}}]}]})"},
         KELCode::JsonMemberNotExist, "json member [client_property] not exist!"},
        {"a property form that is no object", "",
         {"link", R"({"updated_links": [{"internal_name": "BOM", "display_name": "BOM",
                      "updated_properties": [{"updated_field": "type", "client_property": null, "original_property": {}}]}]})"},
         KELCode::JsonMemberTypeMismatch, "json member [client_property] is not Object!"},
        {"a list holding something else than objects", "",
         {"link", R"({"deleted_links": [)" + Element("Supersedes", "Supersedes") + R"(, "Cites"]})"},
         KELCode::JsonMemberTypeMismatch, "json member [deleted_links] is not Array Object!"},
    };
    // Kept so that the record cases, whose messages are empty, get the shipped file back after the
    // first two cases have overwritten it.
    const std::string shipped = testsupport::ReadFile(MessageFile(ws.Path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Rewritten every round, so each case starts from its own file whatever the case before
        // left.
        testsupport::WriteFile(MessageFile(ws.Path()), c.messages.empty() ? shipped : c.messages);
        std::string error;
        // Report builds a new converter, so each case reads the file just written. The failure's
        // code is compared here, and its text, through error, below.
        EXPECT_EQ(CodeOf([&] { Report(c.block); }, &error), c.code);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(CheckResultConverterTest, AnUnreadableMessageFileLeavesTheConverterToReadItAgain)
{
    // Saved before the removal so the file can be restored for the second attempt.
    const std::string messages = testsupport::ReadFile(MessageFile(ws.Path()));
    std::filesystem::remove(MessageFile(ws.Path()));
    // The converter is built while the file is missing; the file is needed only once a block is
    // converted.
    auto state = State();
    CCheckResultConverter converter(handler, *state);
    const Block block = {"link", R"({"deleted_links": [)" + Element("Supersedes", "Supersedes") + "]}"};
    std::string text = "head";
    // The failed read surfaces as FileError and text stays "head", so nothing of the block is
    // written before the texts are loaded.
    EXPECT_EQ(CodeOf([&] { Convert(converter, block, text); }), KELCode::FileError);
    EXPECT_EQ(text, "head");

    // With the file back, the same converter reads it again and succeeds, so a failed read is not
    // remembered.
    testsupport::WriteFile(MessageFile(ws.Path()), messages);
    Convert(converter, block, text);
    EXPECT_EQ(text, "head\nDeleted link:\n name:Supersedes,display name:Supersedes\n\n");
}

TEST_F(CheckResultConverterTest, AnUnknownTypeWordIsLoggedAndLeavesTheHeadingOpen)
{
    LogCapture log;
    // The unknown word "domain" has no text, so the heading is just "Inserted " with no type word,
    // colon or line end, and the entry runs on in the same line.
    const std::string report =
        Report({"domain", R"({"inserted_domains": [)" + Element("Parts", "Parts") + "]}"});
    EXPECT_EQ(report, "\nInserted  name:Parts,display name:Parts\n\n");
    // Besides the odd heading, exactly one errormsg record names the rejected type.
    EXPECT_TRUE(log.Has("CCheckResultConverter::ConversionMetaInfoByType",
                        "meta element check type error.meta type:domain<hr=0xA4520008>"));
    EXPECT_EQ(log.WithKey("errormsg").size(), 1u);
}

// The sample workspace's message file gives the report every word it needs, in
// both languages of the installation, and the BOM step its "cad_bom" name.
TEST_F(CheckResultConverterTest, TheSampleWorkspacesMessageFileWritesTheReportInBothLanguages)
{
    // The sample workspace's file, not the fixture's, so the words checked are those shipped with
    // the examples.
    const std::filesystem::path sample =
        std::filesystem::path(UPGRADE_SOURCE_DIR) / "examples/workspace/install/upgrade/multilanguage/strings/info.json";
    testsupport::WriteFile(MessageFile(ws.Path()), testsupport::ReadFile(sample));
    // Between them the blocks use each of the eleven message keys.
    const std::vector<Block> blocks = {
        {"behavior", R"({"updated_behaviors": [{"internal_name": "Workflow", "display_name": "Flow",
                         "inserted_methods": [)" + Element("a", "A") + "]}]}"},
        {"class", R"({"inserted_classes": [)" + Element("x_tool", "Tool") + R"(], "deleted_classes": [)" +
                      Element("tooling", "Tooling") +
                      R"(], "updated_classes": [{"internal_name": "part", "display_name": "Part",
                          "deleted_behaviors": ["lockable"], "updated_properties": [)" +
                      Difference("code", "Code", "type", R"("int32")", R"("int64")") + "]}]}"},
        {"link", R"({"deleted_links": [)" + Element("Supersedes", "Supersedes") + "]}"},
    };
    struct Case {
        std::string language, report;
    };
    // The whole report of the three blocks, per language. In zh-cn the word after the original
    // value has no leading blank, so "int32" and that word run together; the en-us word " changed
    // to" brings its own blank.
    const std::vector<Case> cases = {
        {"en-us",
         "\nUpdated behavior:\n  name:Workflow,display name:Flow\n   Inserted method:\n    name:a,display name:A\n\n\n\n"
         "\nInserted class:\n name:x_tool,display name:Tool\n\nDeleted class:\n name:tooling,display name:Tooling\n\n"
         "Updated class:\n  name:part,display name:Part\n   Deleted behavior:\n     lockable\n"
         "  name:part,display name:Part\n   Updated property:\n    name:code,display name:Code\n"
         "     type:int32 changed to:int64\n\n"
         "\nDeleted link:\n name:Supersedes,display name:Supersedes\n\n"},
        {"zh-cn",
         "\n修改行为:\n  内部名称:Workflow,显示名称:Flow\n   新增方法:\n    内部名称:a,显示名称:A\n\n\n\n"
         "\n新增类:\n 内部名称:x_tool,显示名称:Tool\n\n删除类:\n 内部名称:tooling,显示名称:Tooling\n\n"
         "修改类:\n  内部名称:part,显示名称:Part\n   删除行为:\n     lockable\n"
         "  内部名称:part,显示名称:Part\n   修改属性:\n    内部名称:code,显示名称:Code\n"
         "     type:int32修改为:int64\n\n"
         "\n删除关联:\n 内部名称:Supersedes,显示名称:Supersedes\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // A new state and converter per language, with all three blocks appended into one text in
        // the order of blocks.
        auto state = State(c.language);
        CCheckResultConverter converter(handler, *state);
        std::string text;
        for (const Block& block : blocks) Convert(converter, block, text);
        EXPECT_EQ(text, c.report);
    }

    auto messages = std::make_shared<CJsonObject>();
    messages->CreateFromFile(sample.string());
    const CMultiLanguageConfig config(messages);
    // Two display strings for cad_bom, and a non-empty one under each of zh-cn and en-us.
    EXPECT_EQ(config.GetDisplayStrings("cad_bom").size(), 2u);
    for (const char* language : {"zh-cn", "en-us"}) {
        SCOPED_TRACE(language);
        EXPECT_FALSE(config.GetDisplayString(language, "cad_bom").empty());
    }
}
