/*
 * Checks the element model end to end. The JSON that new and filled elements of every kind encode
 * to is compared byte for byte in compact and indented form. Other tests cover the decoding rules
 * for keys, nulls, lists, maps and errors, NUL handling by elements and by records, record columns
 * and element sharing, DateTime text, QueryMetaType, and a round trip of stored fixtures. Expected
 * JSON is written out literally, so any change in member order, escaping or null handling shows up
 * as a mismatch.
 */
#include "pkg/meta/model/Element.h"
#include "pkg/meta/model/Keys.h"
#include "pkg/meta/model/Record.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using meta::Elementer;

// The members every new element starts with.
std::string Common(const std::string& type)
{
    // Gives the open prefix, with no closing brace, that every kind starts with; callers append
    // their own members and the "}". The display and description maps are never set, so they are
    // null; the texts are empty.
    return R"({"meta_type":")" + type + R"(","internal_name":"","display_name":null,"description":null,"visibility":"")";
}

// Joins the lines with '\n' and adds no trailing newline, because the indented writer's output
// ends right at the last bracket.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string out;
    for (const char* l : lines) {
        if (!out.empty()) out += '\n';
        out += l;
    }
    return out;
}

// EXPECT rather than ASSERT lets the caller go on. On an encoding error the empty data then fails
// the caller's comparison as well.
std::string Compact(const Elementer& e)
{
    meta::Encoded enc = e.Marshal();
    EXPECT_FALSE(enc.err) << enc.err.Text();
    return enc.data;
}

}  // namespace

TEST(ElementModel, NewElementsEncodeWithEveryMemberInOrder)
{
    struct Case {
        std::string type;
        std::string json;
    };
    // Ends with the closing brace. history_property_sets is null because NewElement sets only the
    // other three class lists.
    const std::string classLists = R"("behaviors":[],"concepts":[],"property_sets":[],"history_property_sets":null})";
    const std::vector<Case> cases = {
        // Lists and maps never set are null; the class lists that NewElement sets are [];
        // the members omitted when empty are absent.
        {"class", Common("class") + R"(,"table_name":"","history_table_name":"","db_name":"",)" + classLists},
        {"link", Common("link") +
                     R"(,"table_name":"","history_table_name":"","db_name":"","rolea":"","rolea_name":"","roleb":"","roleb_name":"",)" +
                     classLists},
        // "is_from_system" and "is_system" are false, so absent.
        {"property", Common("property") +
                         R"(,"field":"","data_type":"","length":0,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""})"},
        {"property_set", Common("property_set") +
                             R"(,"properties":null,"queryable_properties":null,"property_details":null,"property_lookups":null})"},
        {"lookup", Common("lookup") + R"(,"items":null})"},
        {"behavior", Common("behavior") + R"(,"authorizable":0,"authorize_type":0,"methods":null})"},
        {"method", Common("method") + R"(,"authorizable":0})"},
        {"concept", Common("concept") + R"(,"behaviors":null,"property_sets":null,"history_property_sets":null})"},
        {"domain", Common("domain") + R"(,"db_kind":""})"},
    };
    // The element from NewElement and the record's element must encode the same, which shows the
    // record's columns never enter the document.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto e = meta::NewElement(c.type);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->GetType(), c.type);
        EXPECT_EQ(Compact(*e), c.json);
        auto rec = meta::NewElementRecord(c.type, 7);
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->MarshalMeta().data, c.json);
        EXPECT_EQ(rec->ToElementer()->GetType(), c.type);
    }
    // Near misses of a kind (case changes, a trailing blank, an empty text) and unknown kinds give
    // null from both factories.
    for (const char* unknown : {"Class", "index", "", "class ", "CLASS"}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(meta::NewElement(unknown));
        EXPECT_FALSE(meta::NewElementRecord(unknown, 1));
    }
}

TEST(ElementModel, FilledElementsEncodeByteExact)
{
    struct Case {
        std::string name;
        std::function<std::shared_ptr<Elementer>()> make;
        std::string json;
    };
    const std::vector<Case> cases = {
        {"map keys in ascending byte order; markup characters and controls escaped",
         [] {
             auto d = meta::NewDomain();
             d->InternalName = "a<b>&c\"d\\e\n\t\x01\x7f";
             // Map keys are written in byte order whatever order they were given in. "Z" (0x5A)
             // comes before "en-us" because uppercase letters sort below lowercase ones, and the
             // key starting with a byte of 0x80 or more comes last.
             d->DisplayName = {{"zh-cn", "\xE9\x9B\xB6"}, {"en-us", "Part"}, {"Z", ""}, {"\xC3\xA9", "x"}};
             // A set but empty map is written as {} rather than null.
             d->Description.SetEmpty();
             d->DbKind = "</script>";
             return d;
         },
         R"({"meta_type":"domain","internal_name":"a\u003cb\u003e\u0026c\"d\\e\n\t\u0001)"
         "\x7f"
         R"(","display_name":{"Z":"","en-us":"Part","zh-cn":")"
         "\xE9\x9B\xB6"
         R"(",")"
         "\xC3\xA9"
         R"(":"x"},"description":{},"visibility":"","db_kind":"\u003c/script\u003e"})"},
        {"members omitted when empty appear once they hold an entry; a set empty list is []",
         [] {
             auto c = meta::NewConcept();
             c->Behaviors.SetEmpty();
             meta::Property p;
             p.Type = "property";
             p.InternalName = "code";
             // INT64_MIN is spelled as an expression because the literal 9223372036854775808 does
             // not fit in int64_t. The writer prints it through std::to_string.
             p.Length = -9223372036854775807 - 1;
             // An Omit::Empty bool appears once it is true, and it is written after all the other
             // property members.
             p.IsFromSystem = true;
             // A never-set list entry is written as null and one made with Empty() as []. The keys
             // come out as a, b, c.
             p.EnumValues = {{"b", {"x", "y"}}, {"a", meta::TextList()}, {"c", meta::TextList::Empty()}};
             // history_properties is left out while empty and is written once it has an entry.
             c->HistoryProperties.push_back(p);
             return c;
         },
         Common("concept") +
             R"(,"behaviors":[],"property_sets":null,"history_property_sets":null,"history_properties":[{"meta_type":"property","internal_name":"code","display_name":null,"description":null,"visibility":"","field":"","data_type":"","length":-9223372036854775808,"ref_lookup":"","default_val":"","enum_values":{"a":null,"b":["x","y"],"c":[]},"min":"","max":"","precision":"","array_element_type":"","use_type":"","is_from_system":true}]})"},
        {"indexes and lookups of a class; lookup items are common parts only",
         [] {
             auto c = meta::NewClass();
             c->Indexes.push_back(meta::Index{"ix", {"a", "b"}, true});
             meta::Lookup l;
             l.Type = "lookup";
             // The Element members are given in the order the expected JSON shows: meta_type,
             // internal_name, display_name, description, visibility.
             l.Items.push_back(meta::Element{"", "user", {}, {}, "public"});
             c->Lookups.push_back(l);
             // A set but empty Properties list is still left out, because Omit::Empty tests
             // empty(), not IsNull(); it is absent from the expected JSON.
             c->Properties.SetEmpty();
             return c;
         },
         Common("class") +
             R"(,"table_name":"","history_table_name":"","db_name":"","behaviors":[],"concepts":[],"property_sets":[],"history_property_sets":null,"indexes":[{"internal_name":"ix","properties":["a","b"],"unique_flag":true}],"lookups":[{"meta_type":"lookup","internal_name":"","display_name":null,"description":null,"visibility":"","items":[{"meta_type":"","internal_name":"user","display_name":null,"description":null,"visibility":"public"}]}]})"},
        {"behaviour with methods",
         [] {
             auto b = meta::NewBehavior();
             b->Authorizable = 1;
             b->AuthorizeType = 2;
             auto m = meta::NewMethod();
             m->InternalName = "open";
             m->Authorizable = 1;
             // The method is copied into the list. Later changes to m would not show in b.
             b->Methods.push_back(*m);
             return b;
         },
         Common("behavior") +
             R"(,"authorizable":1,"authorize_type":2,"methods":[{"meta_type":"method","internal_name":"open","display_name":null,"description":null,"visibility":"","authorizable":1}]})"},
        {"completed domain: classes and links first",
         [] {
             // AllDomainProp writes classes and links ahead of the common members. links was never
             // set, so it is null.
             auto a = std::make_shared<meta::AllDomainProp>();
             a->Type = "domain";
             a->InternalName = "d1";
             a->Classes = {"c1"};
             a->DbKind = "config_db";
             return a;
         },
         R"({"classes":["c1"],"links":null,"meta_type":"domain","internal_name":"d1","display_name":null,"description":null,"visibility":"","db_kind":"config_db"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Compact(*c.make()), c.json);
    }
}

TEST(ElementModel, IndentedFormPutsEveryEntryOnItsOwnLine)
{
    auto c = meta::NewClass();
    c->InternalName = "part";
    // The keys are given out of order so the test also shows that map sorting holds in the
    // indented form.
    c->DisplayName = {{"zh-cn", "Teil"}, {"en-us", "Part"}};
    // An empty object is written as {} on the key's line, with no line break inside.
    c->Description.SetEmpty();
    meta::Property p;
    p.Type = "property";
    // A null map entry stays on one line as "a": null, while "b" opens a nested array.
    p.EnumValues = {{"b", {"x"}}, {"a", meta::TextList()}};
    // is_system is the last member and carries no trailing comma; is_from_system is false, so it
    // is absent.
    p.IsSystem = true;
    c->Properties.push_back(p);
    const std::string want = Lines({
        "{",
        "\t\"meta_type\": \"class\",",
        "\t\"internal_name\": \"part\",",
        "\t\"display_name\": {",
        "\t\t\"en-us\": \"Part\",",
        "\t\t\"zh-cn\": \"Teil\"",
        "\t},",
        "\t\"description\": {},",
        "\t\"visibility\": \"\",",
        "\t\"table_name\": \"\",",
        "\t\"history_table_name\": \"\",",
        "\t\"db_name\": \"\",",
        "\t\"behaviors\": [],",
        "\t\"concepts\": [],",
        "\t\"property_sets\": [],",
        "\t\"history_property_sets\": null,",
        "\t\"properties\": [",
        "\t\t{",
        "\t\t\t\"meta_type\": \"property\",",
        "\t\t\t\"internal_name\": \"\",",
        "\t\t\t\"display_name\": null,",
        "\t\t\t\"description\": null,",
        "\t\t\t\"visibility\": \"\",",
        "\t\t\t\"field\": \"\",",
        "\t\t\t\"data_type\": \"\",",
        "\t\t\t\"length\": 0,",
        "\t\t\t\"ref_lookup\": \"\",",
        "\t\t\t\"default_val\": \"\",",
        "\t\t\t\"enum_values\": {",
        "\t\t\t\t\"a\": null,",
        "\t\t\t\t\"b\": [",
        "\t\t\t\t\t\"x\"",
        "\t\t\t\t]",
        "\t\t\t},",
        "\t\t\t\"min\": \"\",",
        "\t\t\t\"max\": \"\",",
        "\t\t\t\"precision\": \"\",",
        "\t\t\t\"array_element_type\": \"\",",
        "\t\t\t\"use_type\": \"\",",
        "\t\t\t\"is_system\": true",
        "\t\t}",
        "\t]",
        "}",
    });
    meta::Encoded enc = c->MarshalIndent();
    ASSERT_FALSE(enc.err);
    EXPECT_EQ(enc.data, want);
}

TEST(ElementModel, TextThatIsNotUtf8IsAnEncodingError)
{
    // Each of these texts breaks one of the checks in Utf8Length. Each one must make the whole
    // encoding fail with a UTF-8 message and no data.
    for (const char* bad : {"\xff", "a\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(bad)));
        auto l = meta::NewLookup();
        // The bad text sits inside a nested list item, which shows that a writer error raised deep
        // inside still fails the whole Marshal.
        l->Items.push_back(meta::Element{"", bad, {}, {}, ""});
        meta::Encoded enc = l->Marshal();
        EXPECT_TRUE(enc.err);
        EXPECT_NE(enc.err.Text().find("UTF-8"), std::string::npos) << enc.err.Text();
        EXPECT_TRUE(enc.data.empty());
    }
    auto ok = meta::NewDomain();
    ok->InternalName = "\xF0\x9F\x98\x80\xE2\x82\xAC";  // four- and three-byte forms
    EXPECT_FALSE(ok->Marshal().err);
}

TEST(ElementModel, DecodingFollowsTheMemberRules)
{
    struct Case {
        std::string name;
        std::string type;
        std::vector<std::string> inputs;  // decoded in turn into one new element
        std::string json;                 // its compact form afterwards
    };
    const std::string classTail =
        R"(,"table_name":"","history_table_name":"","db_name":"","behaviors":[],"concepts":[],"property_sets":[],"history_property_sets":null})";
    const std::vector<Case> cases = {
        {"null clears a list", "class", {R"({"behaviors": null})"},
         Common("class") +
             R"(,"table_name":"","history_table_name":"","db_name":"","behaviors":null,"concepts":[],"property_sets":[],"history_property_sets":null})"},
        {"an empty document leaves everything", "class", {"{}"}, Common("class") + classTail},
        {"a top-level null leaves everything", "class", {"null"}, Common("class") + classTail},
        {"keys match without regard to case; unknown members are ignored",
         "class",
         {R"({"Internal_Name":"p","TABLE_NAME":"t","extra":{"x":[1,2]},"meta-type":"x"})"},
         R"({"meta_type":"class","internal_name":"p","display_name":null,"description":null,"visibility":"","table_name":"t")"
         R"(,"history_table_name":"","db_name":"","behaviors":[],"concepts":[],"property_sets":[],"history_property_sets":null})"},
        {"an exact key after a folded one wins", "domain", {R"({"DB_KIND":"a","db_kind":"b"})"},
         Common("domain") + R"(,"db_kind":"b"})"},
        {"null leaves a text, a number and a boolean as they were",
         "property",
         {R"({"field":"f","length":3,"is_system":true})", R"({"field":null,"length":null,"is_system":null})"},
         Common("property") +
             R"(,"field":"f","data_type":"","length":3,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":"","is_system":true})"},
        {"a list is replaced, a map gains the keys read", "concept",
         {R"({"behaviors":["a","b"],"display_name":{"en":"E"}})", R"({"behaviors":["c"],"display_name":{"zh":"Z"}})"},
         R"({"meta_type":"concept","internal_name":"","display_name":{"en":"E","zh":"Z"},"description":null,"visibility":"","behaviors":["c"],"property_sets":null,"history_property_sets":null})"},
        {"nested documents decode by the same rules", "property_set",
         {R"({"PROPERTY_DETAILS":[{"Internal_name":"id","is_system":true,"enum_values":{"k":null}},null],"property_lookups":[{"items":[{"internal_name":"u"}]}]})"},
         Common("property_set") +
             R"(,"properties":null,"queryable_properties":null,"property_details":[{"meta_type":"","internal_name":"id","display_name":null,"description":null,"visibility":"","field":"","data_type":"","length":0,"ref_lookup":"","default_val":"","enum_values":{"k":null},"min":"","max":"","precision":"","array_element_type":"","use_type":"","is_system":true},)"
             R"({"meta_type":"","internal_name":"","display_name":null,"description":null,"visibility":"","field":"","data_type":"","length":0,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""}],)"
             R"("property_lookups":[{"meta_type":"","internal_name":"","display_name":null,"description":null,"visibility":"","items":[{"meta_type":"","internal_name":"u","display_name":null,"description":null,"visibility":""}]}]})"},
        {"escaped markup reads back as text", "domain", {R"({"internal_name":"\u003cx\u003e \u0026 <y>"})"},
         R"({"meta_type":"domain","internal_name":"\u003cx\u003e \u0026 \u003cy\u003e","display_name":null,"description":null,"visibility":"","db_kind":""})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = meta::NewElement(c.type);
        // All inputs of a case go into the same element, so later inputs build on what earlier
        // ones left.
        for (const auto& in : c.inputs) {
            meta::JsonError err = e->Unmarshal(in);
            ASSERT_FALSE(err) << err.Text();
        }
        EXPECT_EQ(Compact(*e), c.json);
    }
}

TEST(ElementModel, DecodingErrorsLeaveTheElementPartlyFilled)
{
    struct Case {
        std::string name;
        std::string input;
        std::string message;  // part of the error text
        std::string internalName;
        int64_t length;
    };
    // The text "12" fails for length and the error names the member. The members before and after
    // it are still read, which shows decoding goes on past the first error.
    const std::vector<Case> cases = {
        {"a text where a number belongs; the members around it are read", R"({"internal_name":"a","length":"12","field":"f"})",
         "\"length\"", "a", 0},
        {"a fraction for an integer", R"({"length":1.5})", "number", "", 0},
        {"an integer beyond 64 bits", R"({"length":9223372036854775808,"internal_name":"b"})", "int64", "b", 0},
        {"a list where a text belongs", R"({"internal_name":["x"]})", "array", "", 0},
        {"not JSON", R"({"internal_name":"a",)", "json:", "", 0},
        {"a list instead of an object", R"([{"internal_name":"a"}])", "array", "", 0},
        {"trailing data", R"({"internal_name":"a"} x)", "json:", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = meta::NewProperty();
        meta::JsonError err = p->Unmarshal(c.input);
        ASSERT_TRUE(err);
        EXPECT_NE(err.Text().find(c.message), std::string::npos) << err.Text();
        EXPECT_EQ(p->InternalName, c.internalName);
        EXPECT_EQ(p->Length, c.length);
    }
}

TEST(ElementModel, NulBytesAreDroppedBeforeDecodingExceptByMethod)
{
    const char* kinds[] = {"class", "link", "property", "property_set", "lookup", "behavior", "method", "concept", "domain"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        // The three inputs place a NUL after a complete document, inside a text, and between two
        // documents.
        const std::string afterBrace = std::string(R"({"internal_name":"n1"})") + '\0';
        const std::string inText = std::string(R"({"internal_name":"n)") + '\0' + R"(1"})";
        // With the NUL removed, the two objects run together and the parser reports the second one
        // as trailing data.
        const std::string beforeMore = std::string(R"({"internal_name":"n1"})") + '\0' + R"({"x":1})";
        for (const std::string& doc : {afterBrace, inText}) {
            auto e = meta::NewElement(kind);
            meta::JsonError err = e->Unmarshal(doc);
            // Method's Unmarshal hands the NUL to Decode, which rejects it before parsing, so
            // nothing is read. Every other kind drops the NUL first; "n" NUL "1" then reads as
            // "n1".
            if (std::string(kind) == "method") {
                EXPECT_TRUE(err);
                EXPECT_EQ(e->Name(), "");
            } else {
                ASSERT_FALSE(err) << err.Text();
                EXPECT_EQ(e->Name(), "n1");
            }
            // A record drops them for every kind, the method included.
            auto rec = meta::NewElementRecord(kind, 0);
            err = rec->UnmarshalMeta(doc);
            ASSERT_FALSE(err) << err.Text();
            EXPECT_EQ(rec->MetaElement()->Name(), "n1");
        }
        // What follows a NUL is still read: two documents are no document.
        EXPECT_TRUE(meta::NewElementRecord(kind, 0)->UnmarshalMeta(beforeMore));
    }
}

TEST(ElementRecords, NewRecordsCarryTheDesignStateAndShareTheirElement)
{
    // The document kind and owner type are taken as given; the columns are filled by
    // NewPersistenceBase.
    auto rec = meta::NewElementRecord("domain", 2);
    ASSERT_TRUE(rec);
    const meta::PersistenceBase& p = rec->PersistenceColumns();
    EXPECT_EQ(p.State, "design");
    EXPECT_EQ(p.OwnerType, 2);
    EXPECT_EQ(p.Creator, "");
    EXPECT_EQ(p.Lastmodifier, "");
    EXPECT_TRUE(p.CreationDate.IsZero());
    EXPECT_TRUE(p.LastmodifyDate.IsZero());

    // The common part and the element are the record's own, not copies, and outlive it.
    std::shared_ptr<meta::Element> common = rec->MetaElement();
    std::shared_ptr<Elementer> element = rec->ToElementer();
    // MetaElement returns an aliasing pointer into the same element that ToElementer returns, so a
    // change through one is seen through the other.
    common->InternalName = "d1";
    EXPECT_EQ(element->Name(), "d1");
    EXPECT_NE(rec->MarshalMeta().data.find(R"("internal_name":"d1")"), std::string::npos);
    // The cast is valid because the "domain" kind makes a DomainRecord.
    auto typed = std::static_pointer_cast<meta::DomainRecord>(rec);
    EXPECT_EQ(typed->Meta.get(), element.get());
    // After both record pointers are released, the aliasing pointer still owns the element, so
    // common keeps it alive.
    rec.reset();
    typed.reset();
    EXPECT_EQ(common->InternalName, "d1");
}

TEST(ElementRecords, DateTimesReadAndWriteTheDatabaseText)
{
    EXPECT_EQ(meta::DateTime().Text(), "0001-01-01 00:00:00");
    struct Case {
        std::string text;
        bool ok;
        std::string back;
        int nanos;
    };
    const std::vector<Case> cases = {
        {"2024-03-05 14:07:09", true, "2024-03-05 14:07:09", 0},
        {"2024-03-05 14:07:09.123456", true, "2024-03-05 14:07:09", 123456000},
        {"2024-03-05T14:07:09.5", true, "2024-03-05 14:07:09", 500000000},
        {"0001-01-01 00:00:00", true, "0001-01-01 00:00:00", 0},
        {"2024-03-05", false, "", 0},
        {"2024-13-05 14:07:09", false, "", 0},
        {"2024-03-05 14:07:09+08", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto d = meta::DateTime::Parse(c.text);
        ASSERT_EQ(d.has_value(), c.ok);
        if (!d) continue;
        EXPECT_EQ(d->Text(), c.back);
        EXPECT_EQ(d->Nanosecond, c.nanos);
    }
    // The current local time never falls in year 1, so a working clock read gives a non-zero
    // value.
    EXPECT_FALSE(meta::DateTime::Now().IsZero());
}

TEST(ElementKeys, QueryMetaTypeReadsNameAndKindOfAnyDocument)
{
    meta::QueryMetaType q;
    // "Meta_Type" matches by case folding. The other members, including nested objects and arrays
    // of other shapes, are ignored.
    ASSERT_FALSE(q.Unmarshal(R"({"classes":["x"],"Meta_Type":"class","internal_name":"part","properties":[{"a":1}]})"));
    EXPECT_EQ(q.EleName, "part");
    EXPECT_EQ(q.EleType, "class");
    // Unlike a record, QueryMetaType hands the NUL to Decode, whose check rejects the text.
    meta::QueryMetaType bad;
    EXPECT_TRUE(bad.Unmarshal(std::string(R"({"internal_name":"p"})") + '\0'));  // read as it comes
}

// The released documents that the platform layer's tests install decode into
// their kinds and encode back to the same document.
TEST(ElementModel, StoredFixtureDocumentsRoundTrip)
{
    // The fixture folder comes from the UPGRADE_FIXTURES_DIR build macro; only .json files in it
    // are checked.
    const std::filesystem::path folder = std::filesystem::path(UPGRADE_FIXTURES_DIR) / "meta_elements";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // ordered_json keeps the file's member order, and dump() writes compact text in that
        // order. Because dump does not escape <, > or &, equality holds only for fixtures without
        // those characters.
        const auto doc = nlohmann::ordered_json::parse(text.str());
        auto e = meta::NewElement(doc.at("meta_type").get<std::string>());
        ASSERT_TRUE(e);
        meta::JsonError err = e->Unmarshal(text.str());
        ASSERT_FALSE(err) << err.Text();
        EXPECT_EQ(e->Name(), doc.at("internal_name").get<std::string>());
        EXPECT_EQ(Compact(*e), doc.dump());
        ++seen;
    }
    // The count is fixed, so adding or removing a fixture file means changing this number.
    EXPECT_EQ(seen, 3);
}
