/*
 * Tests CJsonObject and the free accessor helpers built on it: error codes and texts, tolerant and
 * allocating reads, case-insensitive member lookup, shared views versus deep copies, typed values,
 * date numbers, and loading and saving files. Most tests parse a literal with Parse, call
 * accessors, and compare ToJson output, which is compact and keeps member order, so one comparison
 * checks both content and order. Failure cases catch CKELException, compare GetCode and
 * GetDescription, and often confirm that the object is unchanged afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "kel/date.h"
#include "kel/entity.h"
#include "kel/json.h"
#include "kel/log.h"
#include "testsupport/TempDir.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// kNotExist is the code expected for an absent member, and kMismatch is the code for a member of
// the wrong kind.
constexpr int32_t kNotExist = static_cast<int32_t>(0xA4C0003E);
constexpr int32_t kMismatch = static_cast<int32_t>(0xA4C00004);

// CreateFrom throws on text that does not parse, so Parse only suits valid literals.
CJsonObject Parse(const std::string& text)
{
    CJsonObject o;
    o.CreateFrom(text);
    return o;
}

// Member names come back in document order and in their stored spelling, which the order and
// spelling checks depend on.
std::vector<std::string> Keys(const CJsonObject& o)
{
    std::vector<std::string> keys;
    o.GetAllKey(keys);
    return keys;
}

int g_logRecords = 0;
// Log observer that counts every record and ignores what the record says.
void CountRecords(const char*, int, const char*, const char*, int, const std::string&, void*) { ++g_logRecords; }

}  // namespace

// Every accessor failure carries its exact code and text, and none writes a log record.
TEST(JsonAccessors, ErrorCodesAndTextsWithoutLogRecord)
{
    struct Case {
        const char* name;
        const char* json;
        std::function<void(CJsonObject&)> call;
        int32_t code;
        std::string text;
    };
    // Lookup ignores case, so "A" finds "a" and fails as a kind mismatch, not as absence. The
    // message quotes the key as the caller spelled it, and the allocators put their own name in
    // front.
    const std::vector<Case> cases = {
        {"copy missing", R"({"a":{}})", [](CJsonObject& o) { GetJsonObject(o, "Missing"); }, kNotExist,
         "json member [Missing] not exist!"},
        {"copy of a number", R"({"a":1})", [](CJsonObject& o) { GetJsonObject(o, "A"); }, kMismatch,
         "json member [A] is not Object!"},
        {"copy of null", R"({"a":null})", [](CJsonObject& o) { GetJsonObject<CEntity>(o, "a"); }, kMismatch,
         "json member [a] is not Object!"},
        {"copy alias of null", R"({"a":null})", [](CJsonObject& o) { GetJsonObjectCopy(o, "a"); }, kMismatch,
         "json member [a] is not Object!"},
        {"view missing", R"({})", [](CJsonObject& o) { GetSharedJsonObject(o, "x"); }, kNotExist,
         "json member [x] not exist!"},
        {"view of an array", R"({"x":[]})", [](CJsonObject& o) { GetSharedJsonObject(o, "x"); }, kMismatch,
         "json member [x] is not Object!"},
        {"list missing", R"({})", [](CJsonObject& o) { GetJsonObjectList(o, "items"); }, kNotExist,
         "json member [items] not exist!"},
        {"list of an object", R"({"items":{}})", [](CJsonObject& o) { GetJsonObjectList(o, "Items"); }, kMismatch,
         "json member [Items] is not Array!"},
        {"list with a text element", R"({"items":[{},"x"]})", [](CJsonObject& o) { GetJsonObjectList(o, "items"); },
         kMismatch, "json member [items] is not Array Object!"},
        {"copied list with a null element", R"({"items":[null]})",
         [](CJsonObject& o) { GetJsonObjectListCopy(o, "items"); }, kMismatch,
         "json member [items] is not Array Object!"},
        {"tolerant list with a number element", R"({"vault_paths":[{},1]})",
         [](CJsonObject& o) { TryGetJsonObjectList(o, "vault_paths"); }, kMismatch,
         "json member [vault_paths] is not Array Object!"},
        {"allocate object over an array", R"({"content":[1]})",
         [](CJsonObject& o) { AllocateObjectValueUniquePtr(o, "content"); }, kMismatch,
         "AllocateObjectValueUniquePtr json member [content] is not Object!"},
        {"allocate list element over an object", R"({"links":{}})",
         [](CJsonObject& o) { AllocateObjectListValueUniquePtr(o, "links"); }, kMismatch,
         "AllocateObjectListValueUniquePtr json member [links] is not array!"},
        {"allocate list element beside a text", R"({"links":[{},"x"]})",
         [](CJsonObject& o) { AllocateObjectListValueUniquePtr<CLink>(o, "links"); }, kMismatch,
         "AllocateObjectListValueUniquePtr json member [links] is not object array!"},
        {"plain int read of a missing member", R"({})", [](CJsonObject& o) { o.GetInt64Value("object_id"); },
         kNotExist, "json member [object_id] not exist!"},
    };
    g_logRecords = 0;
    // The observer counts any record the failing calls write. It is removed before the final check
    // so later tests log as usual.
    CLog::SetObserver(&CountRecords, nullptr);
    for (const Case& c : cases) {
        CJsonObject o = Parse(c.json);
        // The snapshot lets each case prove that a throwing call left no partial change behind.
        const std::string before = o.ToJson();
        try {
            c.call(o);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), c.code) << c.name;
            EXPECT_EQ(e.GetDescription(), c.text) << c.name;
        }
        EXPECT_EQ(o.ToJson(), before) << c.name << ": a failed call changed the object";
    }
    CLog::SetObserver(nullptr, nullptr);
    EXPECT_EQ(g_logRecords, 0);
}

TEST(JsonAccessors, TolerantReadsAndNullMembers)
{
    CJsonObject o = Parse(R"({"n":null,"num":5,"obj":{"k":1},"arr":[{"k":2}]})");

    struct ListCase {
        const char* key;
        bool found;
        int32_t status;
        size_t count;
    };
    // TryGetJsonObjectList reports through its pair and through GetStatusCode. An absent or null
    // member gives kNotExist, a number or object gives kMismatch, and "ARR" finds "arr" with
    // status 0. These cases return rather than throw, although a wrong element kind still throws,
    // as the first test shows.
    for (const ListCase& c : std::vector<ListCase>{{"missing", false, kNotExist, 0},
                                                    {"n", false, kNotExist, 0},
                                                    {"num", false, kMismatch, 0},
                                                    {"obj", false, kMismatch, 0},
                                                    {"ARR", true, 0, 1}}) {
        auto [found, list] = TryGetJsonObjectList(o, c.key);
        EXPECT_EQ(found, c.found) << c.key;
        EXPECT_EQ(o.GetStatusCode(), c.status) << c.key;
        EXPECT_EQ(list.size(), c.count) << c.key;
    }

    // An absent member, null, a number or an array all give nullptr. For an object,
    // TryGetJsonObject returns a copy, so the write through it leaves o unchanged.
    for (const char* key : {"missing", "n", "num", "arr"}) EXPECT_EQ(TryGetJsonObject(o, key), nullptr) << key;
    auto copy = TryGetJsonObject(o, "OBJ");
    ASSERT_NE(copy, nullptr);
    copy->SetInt32Value("k", 9);
    EXPECT_EQ(o.ToJson(), R"({"n":null,"num":5,"obj":{"k":1},"arr":[{"k":2}]})");

    // Unlike GetJsonObject, which throws kMismatch on null, the view and list readers treat a null
    // member as empty.
    EXPECT_EQ(GetSharedJsonObject(o, "n"), nullptr);
    EXPECT_TRUE(GetJsonObjectList(o, "n").empty());

    // A missing or null member is created by the allocating accessors.
    AllocateObjectValueUniquePtr(o, "n")->SetStringValue("made", "yes");
    AllocateObjectListValueUniquePtr(o, "fresh")->SetInt32Value("i", 1);
    // GetStringValue on an object or array member returns its compact JSON text.
    EXPECT_EQ(o.GetStringValue("n"), R"({"made":"yes"})");
    EXPECT_EQ(o.GetStringValue("fresh"), R"([{"i":1}])");

    // The list allocation also reads as (created, new element), the element
    // viewing the document as its class.
    auto [created, link] = AllocateObjectListValueUniquePtr<CLink>(o, "FRESH");
    EXPECT_TRUE(created);
    link->SetRoleAId(3);
    // The new element is appended after {"i":1}, and SetRoleAId writes the rolea_object_id member.
    EXPECT_EQ(o.GetStringValue("fresh"), R"([{"i":1},{"rolea_object_id":3}])");

    // A member set to null keeps its place and reads as null again.
    o.SetNullValue("NUM");
    o.SetNullValue("added");
    EXPECT_EQ(o.ToJson(), R"({"n":{"made":"yes"},"num":null,"obj":{"k":1},"arr":[{"k":2}],)"
                          R"("fresh":[{"i":1},{"rolea_object_id":3}],"added":null})");
    EXPECT_TRUE(o.IsExist("added"));
    EXPECT_EQ(GetSharedJsonObject(o, "added"), nullptr);
}

// A handle into an array stays valid and writable while siblings are appended.
TEST(JsonDocument, HandlesStayValidAcrossThousandAppends)
{
    CJsonObject root;
    std::unique_ptr<CJsonObject> first = AllocateObjectListValueUniquePtr(root, "activities");
    first->SetStringValue("name", "first");
    auto viewsBefore = GetJsonObjectList(root, "activities");
    auto content = AllocateObjectValueUniquePtr(*first, "content");

    // Each pass grows both the array and the root's member list. The writes after the loop check
    // that handles taken before stay tied to their members however much the containers grew.
    for (int i = 0; i < 1000; ++i) {
        AllocateObjectListValueUniquePtr(root, "activities")->SetInt32Value("n", i);
        root.SetInt32Value("member" + std::to_string(i), i);  // the root's member list grows too
    }

    first->SetStringValue("name", "renamed");
    content->SetBoolValue("done", true);
    viewsBefore[0]->SetInt32Value("extra", 7);

    auto now = GetJsonObjectList(root, "ACTIVITIES");
    // The first element plus 1000 appended ones.
    ASSERT_EQ(now.size(), 1001u);
    EXPECT_EQ(now[0]->GetStringValue("name"), "renamed");
    EXPECT_EQ(now[0]->GetInt32Value("extra"), 7);
    EXPECT_TRUE(GetSharedJsonObject(*now[0], "content")->GetBoolValue("done"));
    EXPECT_EQ(now[1000]->GetInt32Value("n"), 999);
    EXPECT_EQ(root.GetInt32Value("MEMBER999"), 999);
    EXPECT_EQ(viewsBefore.size(), 1u) << "a returned list is a container of its own";
}

TEST(JsonDocument, MemberLookupFoldsAsciiCaseOnly)
{
    // Small objects are searched in order, large ones through an index: both
    // must give the same answers.
    for (int filler : {0, 40}) {
        CJsonObject o;
        for (int i = 0; i < filler; ++i) o.SetInt32Value("f" + std::to_string(i), i);
        o.CreateArrayFrom("[]", "placeholder");
        o.SetStringValue("Name", "first");
        o.SetStringValue("\xC3\x84", "upper umlaut");  // "Ä": not folded, only A-Z are
        struct Case {
            const char* key;
            bool exists;
        };
        // Near-misses in length never match. The lowercase "ä" does not find "Ä", because only A-Z
        // fold.
        for (const Case& c : std::vector<Case>{{"name", true},
                                                {"NAME", true},
                                                {"nAmE", true},
                                                {"Nam", false},
                                                {"Names", false},
                                                {"\xC3\x84", true},
                                                {"\xC3\xA4", false},
                                                {"PLACEHOLDER", true}}) {
            EXPECT_EQ(o.IsExist(c.key), c.exists) << c.key << " filler " << filler;
        }
        EXPECT_EQ(o.GetStringValue("nAmE"), "first");
        o.SetStringValue("NAME", "third");  // replaces the value in place
        std::vector<std::string> keys = Keys(o);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "Name"), 1) << "the setter kept the member's spelling";
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "NAME"), 0);
        EXPECT_EQ(o.GetStringValue("name"), "third");
    }

    // Of two members that differ only in case, the first in member order wins,
    // in small and in indexed objects alike.
    for (int filler : {0, 40}) {
        // The same three colliding members are parsed with 0 or 40 members in front, so ordered
        // search and the index are both tried.
        std::string text = "{";
        for (int i = 0; i < filler; ++i) text += "\"f" + std::to_string(i) + "\":0,";
        CJsonObject both = Parse(text + R"("Key":"one","key":"two","KEY":{"x":1}})");
        // "Key" comes first in member order, so both reads and SetStringValue act on it and not on
        // "key" or "KEY".
        EXPECT_EQ(both.GetStringValue("key"), "one");
        both.SetStringValue("kEy", "changed");
        EXPECT_EQ(both.GetStringValue("KEY"), "changed");
        EXPECT_EQ(both.ToJson(), text + R"("Key":"changed","key":"two","KEY":{"x":1}})");
        EXPECT_THROW(GetJsonObject(both, "KEY"), CKELException) << "the first match is a text, not the object";

        // Member replacement removes only the first match and appends at the end.
        CJsonObject result = Parse(R"({"v":1})");
        // The first call removes "Key" and appends a copy of result as "KEY", leaving key,
        // KEY{x:1}, KEY{v:1}. The second call removes "key", which is now the first match, so
        // "key" then resolves to KEY{x:1}.
        ReplaceJsonMember(both, "KEY", result);
        EXPECT_EQ(both.GetStringValue("key"), "two");
        ReplaceJsonMember(both, "KEY", result);
        EXPECT_EQ(GetJsonObject(both, "key")->GetInt32Value("x"), 1);
        EXPECT_EQ(both.ToJson(), text + R"("KEY":{"x":1},"KEY":{"v":1},"KEY":{"v":1}})");
    }
}

TEST(JsonDocument, InsertionOrderSurvivesFileRoundTrip)
{
    TempDir dir;
    const std::string path = (dir / "order.json").string();

    CJsonObject o = Parse(R"({"zeta":1,"alpha":{"y":true,"b":null},"Mid":[3,{"q":"w","a":2.5}]})");
    o.SetStringValue("beta", "added last");
    // The object under "alpha" becomes the number 7 in the same position.
    o.SetInt32Value("ALPHA", 7);  // replaced in place: keeps its position and spelling
    CJsonObject result;
    result.SetStringValue("v", "new");
    // "zeta" leaves the front and the new member goes last, so the key order becomes alpha, Mid,
    // beta, ZETA.
    ReplaceJsonMember(o, "ZETA", result);  // removed and appended under the new spelling
    o.SaveToFile(path);

    CJsonObject back;
    back.CreateFromFile(path);
    EXPECT_EQ(Keys(back), (std::vector<std::string>{"alpha", "Mid", "beta", "ZETA"}));
    EXPECT_EQ(back.ToJson(), R"({"alpha":7,"Mid":[3,{"q":"w","a":2.5}],"beta":"added last","ZETA":{"v":"new"}})");
    EXPECT_EQ(back.ToJson(), o.ToJson());

    // Saving over an existing file replaces it whole.
    CJsonObject small = Parse(R"({"only":1})");
    // The file is smaller than before, so a save that wrote in place without truncating would
    // leave old text behind and fail to parse.
    small.SaveToFile(path);
    back.CreateFromFile(path);
    EXPECT_EQ(back.ToJson(), R"({"only":1})");
}

TEST(JsonDocument, SharedViewsAndDeepCopies)
{
    CJsonObject root = Parse(R"({"cfg":{"connection_param":{"driver":"${windows_driver}"}},"list":[{"i":1},{"i":2}]})");

    // Views write into the shared document.
    auto cfgView = GetSharedJsonObject(root, "CFG");
    auto paramView = GetSharedJsonObject(*cfgView, "connection_param");
    paramView->SetStringValue("driver", "PostgreSQL Unicode");
    // Share() identifies the underlying document. Views return the root's document, while copies
    // get a document of their own.
    EXPECT_EQ(cfgView->Share(), root.Share());
    // A handle built from the root's document and one element's value acts as a view, so the
    // change to i shows up in root.
    CJsonObject handle(root.Share(), GetJsonObjectList(root, "list")[1]->GetValue());
    handle.SetInt32Value("i", 20);

    // Copies do not.
    auto cfgCopy = GetJsonObject(root, "cfg");
    GetSharedJsonObject(*cfgCopy, "connection_param")->SetStringValue("driver", "copy only");
    auto listCopy = GetJsonObjectListCopy(root, "list");
    listCopy[0]->SetInt32Value("i", 100);
    // Copy-constructing a CJsonObject, like GetJsonObject and the list copy, yields an independent
    // document.
    CJsonObject whole(root);
    whole.SetBoolValue("extra", true);
    CEntity entity = *GetJsonObject<CEntity>(root, "cfg");
    entity.SetInternalName("person");

    EXPECT_EQ(root.ToJson(),
              R"({"cfg":{"connection_param":{"driver":"PostgreSQL Unicode"}},"list":[{"i":1},{"i":20}]})");
    EXPECT_NE(cfgCopy->Share(), root.Share());

    // Setting an object member copies it; later changes of the source stay out.
    CJsonObject target;
    SetJsonObject(target, "param", *paramView);
    // Both setters store copies, so the two later changes to paramView and root do not show up in
    // target.
    SetJsonObjectList(target, "items", GetJsonObjectList(root, "list"));
    paramView->SetStringValue("driver", "changed later");
    GetJsonObjectList(root, "list")[0]->SetInt32Value("i", -1);
    EXPECT_EQ(target.ToJson(), R"({"param":{"driver":"PostgreSQL Unicode"},"items":[{"i":1},{"i":20}]})");

    // Assignment writes a copy into the viewed place.
    *cfgView = Parse(R"({"replaced":true})");
    EXPECT_EQ(root.GetStringValue("cfg"), R"({"replaced":true})");
    EXPECT_TRUE(paramView->IsExist("driver")) << "a handle on a replaced value stays usable";
}

TEST(JsonValues, GeneralValuesCarryAnyKindAsCopies)
{
    CJsonObject source = Parse(R"({"n":5,"t":"x","o":{"a":[1,{"b":null}]},"z":null})");
    CJsonObject target = Parse(R"({"N":3,"keep":true})");
    std::vector<std::string> keys;
    source.GetAllKey(keys);
    // GetGeneralValue hands over any kind of value, null included, as a copy. SetGeneralValue
    // replaces "N" in place and appends the others in source order.
    for (const std::string& key : keys) target.SetGeneralValue(key, source.GetGeneralValue(key));
    // A matching member is replaced in place, under its first spelling.
    EXPECT_EQ(target.ToJson(), R"({"N":5,"keep":true,"t":"x","o":{"a":[1,{"b":null}]},"z":null})");
    // Copies: later changes of either side stay on that side.
    GetSharedJsonObject(source, "o")->SetStringValue("c", "source only");
    EXPECT_EQ(target.GetStringValue("o"), R"({"a":[1,{"b":null}]})");
    // A null general value still creates the member, which then reads as empty text.
    target.SetGeneralValue("none", nullptr);
    EXPECT_EQ(target.GetStringValue("none"), "");
    EXPECT_TRUE(target.IsExist("none"));
    try {
        source.GetGeneralValue("missing");
        ADD_FAILURE() << "no exception";
    } catch (const CKELException& e) {
        EXPECT_EQ(e.GetCode(), static_cast<int32_t>(0xA4C0003E));
    }
}

TEST(JsonValues, ReadsAndWritesOfEachKind)
{
    CJsonObject o = Parse(
        R"({"text":"abc","int":-42,"big":9007199254740991,"huge":18446744073709551615,"whole":3.0,)"
        R"("real":2.5,"flag":true,"one":1,"names":["a",2,null],"none":null,"obj":{"k":[1]}})");

    struct TextCase {
        const char* key;
        const char* text;
    };
    // Numbers and bools are turned into their text, null and absent both read as "", and objects
    // read as compact JSON.
    for (const TextCase& c : std::vector<TextCase>{{"TEXT", "abc"},
                                                    {"int", "-42"},
                                                    {"big", "9007199254740991"},
                                                    {"huge", "18446744073709551615"},
                                                    {"real", "2.5"},
                                                    {"flag", "true"},
                                                    {"none", ""},
                                                    {"missing", ""},
                                                    {"obj", R"({"k":[1]})"}}) {
        EXPECT_EQ(o.GetStringValue(c.key), c.text) << c.key;
    }
    EXPECT_EQ(o.GetInt32Value("int"), -42);
    EXPECT_EQ(o.GetInt64Value("big"), 9007199254740991LL);
    // 3.0 has no fraction, so it passes as an Int32, while 2.5 fails as an Int64 below.
    EXPECT_EQ(o.GetInt32Value("whole"), 3);
    EXPECT_EQ(o.GetUInt64Value("huge"), 18446744073709551615ULL);
    EXPECT_EQ(o.GetUInt64Value("big"), 9007199254740991ULL);
    EXPECT_EQ(o.GetDoubleValue("int"), -42.0);
    EXPECT_TRUE(o.GetBoolValue("one"));
    // Array elements are turned to text one by one, with null becoming "".
    EXPECT_EQ(o.GetStringArrayValue("names"), (std::vector<std::string>{"a", "2", ""}));

    struct ThrowCase {
        const char* name;
        std::function<void()> call;
        std::string text;
    };
    // Each typed read checks both range and kind, and every failure throws kMismatch with the
    // expected kind in its text.
    for (const ThrowCase& c : std::vector<ThrowCase>{
             {"int32 overflow", [&] { o.GetInt32Value("big"); }, "json member [big] is not Int32!"},
             {"uint32 of negative", [&] { o.GetUInt32Value("int"); }, "json member [int] is not UInt32!"},
             {"int64 of huge", [&] { o.GetInt64Value("huge"); }, "json member [huge] is not Int64!"},
             {"uint64 of negative", [&] { o.GetUInt64Value("int"); }, "json member [int] is not UInt64!"},
             {"int of fraction", [&] { o.GetPropertyInt64Value("real"); }, "json member [real] is not Int64!"},
             {"int of text", [&] { o.GetInt32Value("text"); }, "json member [text] is not Int32!"},
             {"bool of text", [&] { o.GetPropertyBoolValue("text"); }, "json member [text] is not Bool!"},
             {"array of object", [&] { o.GetStringArrayValue("obj"); }, "json member [obj] is not Array!"},
         }) {
        try {
            c.call();
            ADD_FAILURE() << c.name;
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), kMismatch) << c.name;
            EXPECT_EQ(e.GetDescription(), c.text) << c.name;
        }
    }

    // The GetProperty forms return (found, value): absent or null gives false with a zero or empty
    // value. A wrong kind still throws, as the "real" and "text" cases above show.
    EXPECT_EQ(o.GetPropertyStringValue("missing"), std::make_pair(false, std::string()));
    EXPECT_EQ(o.GetPropertyStringValue("int"), std::make_pair(true, std::string("-42")));
    EXPECT_EQ(o.GetPropertyInt32Value("none"), std::make_pair(false, 0));
    EXPECT_EQ(o.GetPropertyBoolValue("FLAG"), std::make_pair(true, true));
    EXPECT_EQ(o.GetPropertyDoubleValue("absent"), std::make_pair(false, 0.0));
    EXPECT_EQ(o.GetPropertyStringArrayValue("names").second.size(), 3u);

    CJsonObject w;
    w.SetStringValue("s", "x\"y\n");
    w.SetInt32Value("i32", -5);
    w.SetUInt32Value("u32", 4000000000u);
    w.SetInt64Value("i64", -9007199254740991LL);
    w.SetBoolValue("b", false);
    w.SetDoubleValue("d", 0.1);
    w.SetStringArrayValue("sa", {"p", "q"});
    w.SetInt32ArrayValue("ia", {3, -1});
    w.CreateArrayFrom(R"([{"k":1}])", "parsed");
    // Quotes and newlines are escaped in the output. The double 0.1 is written so that parsing it
    // back gives exactly 0.1.
    EXPECT_EQ(w.ToJson(),
              R"({"s":"x\"y\n","i32":-5,"u32":4000000000,"i64":-9007199254740991,"b":false,"d":0.1,)"
              R"("sa":["p","q"],"ia":[3,-1],"parsed":[{"k":1}]})");
    EXPECT_EQ(w.GetUInt32Value("u32"), 4000000000u);
    EXPECT_EQ(Parse(w.ToJson()).GetDoubleValue("d"), 0.1);

    // An unsigned value that fits the signed range reads back as either.
    CJsonObject u;
    u.SetUInt64Value("small", 7);
    u.SetUInt64Value("top", 18446744073709551615ULL);
    // The top unsigned value is written as an unsigned number, while 7 also reads back as Int64.
    EXPECT_EQ(u.ToJson(), R"({"small":7,"top":18446744073709551615})");
    EXPECT_EQ(u.GetInt64Value("small"), 7);
    EXPECT_EQ(u.GetUInt64Value("top"), 18446744073709551615ULL);
}

TEST(JsonValues, DateNumbersAreStoredAsText)
{
    struct Case {
        double date;
        const char* date_text;
        const char* datetime_text;
    };
    // The whole part counts days from the day shown for 0.0, and the fraction is the time of day,
    // so 1.25 is the next day at 06:00:00. -1.5 lands two days earlier at 12:00:00. 60 and 61 are
    // consecutive days. The last case adds 3723.5 seconds, 1 h 2 min 3.5 s, and milliseconds are
    // printed only when they are not zero.
    for (const Case& c : std::vector<Case>{{0.0, "1899-12-30", "1899-12-30 00:00:00"},
                                           {45292.5, "2024-01-01", "2024-01-01 12:00:00"},
                                           {1.25, "1899-12-31", "1899-12-31 06:00:00"},
                                           {-1.5, "1899-12-28", "1899-12-28 12:00:00"},
                                           {60.0, "1900-02-28", "1900-02-28 00:00:00"},
                                           {61.0, "1900-03-01", "1900-03-01 00:00:00"},
                                           {45351.0 + 1.0 / 86400.0 * 3723.5, "2024-02-29", "2024-02-29 01:02:03.500"}}) {
        CJsonObject o;
        o.SetDateValue("d", c.date);
        o.SetDateTimeValue("dt", c.date);
        EXPECT_EQ(o.GetStringValue("d"), c.date_text) << c.date;
        EXPECT_EQ(o.GetStringValue("dt"), c.datetime_text) << c.date;
        double back = 0;
        // Parsing the datetime text back must give the same number to within 1e-9.
        ASSERT_TRUE(KELDateFromText(c.datetime_text, back)) << c.datetime_text;
        EXPECT_NEAR(back, c.date, 1e-9);
    }

    CDateTime when;
    // A month and day without leading zeros are accepted, and output is always zero-padded.
    EXPECT_TRUE(when.ParseDateTime("2024-1-31 23:59:58", "%Y-%m-%d %H:%M:%S"));
    EXPECT_EQ(KELDateToText(when.GetDateNumber(), true), "2024-01-31 23:59:58");
    // A day that does not exist, month 13, hour 24, a missing time and trailing text all fail and
    // leave when as it was.
    for (const char* bad : {"2023-02-29 00:00:00", "2024-13-01 00:00:00", "2024-01-01 24:00:00", "2024-01-01",
                            "2024-01-01 00:00:00 extra"}) {
        EXPECT_FALSE(when.ParseDateTime(bad, "%Y-%m-%d %H:%M:%S")) << bad;
        EXPECT_EQ(KELDateToText(when.GetDateNumber(), true), "2024-01-31 23:59:58") << "left unchanged";
    }
    double date = 0;
    EXPECT_FALSE(KELDateFromText("2024-02-30", date));
    EXPECT_FALSE(KELDateFromText("24-02-01", date));

    CJsonObject o;
    // NaN, infinity and 1e12 are refused with kMismatch, and no member is created for them.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e12}) {
        try {
            o.SetDateTimeValue("dt", bad);
            ADD_FAILURE() << bad;
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), kMismatch);
        }
    }
    EXPECT_FALSE(o.IsExist("dt"));
}

TEST(JsonFiles, BadFilesAndTextsFailCleanly)
{
    TempDir dir;
    CJsonObject o = Parse(R"({"kept":1})");

    struct Case {
        const char* name;
        std::string content;  // empty: no file
        int32_t code;
    };
    // 600 nested arrays, deeper than the parser accepts.
    std::string deep(600, '[');
    deep += std::string(600, ']');
    const std::vector<Case> cases = {
        {"missing file", "", KELCode::FileError},
        {"malformed", R"({"a":)", KELCode::JsonFormatError},
        {"top-level array", "[1,2]", KELCode::JsonFormatError},
        {"trailing text", R"({"a":1} x)", KELCode::JsonFormatError},
        {"nested too deep", "{\"a\":" + deep + "}", KELCode::JsonFormatError},
        {"empty text", " ", KELCode::JsonFormatError},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / (std::string(c.name) + ".json")).string();
        // The missing-file case writes nothing, so loading finds no file.
        if (!c.content.empty()) WriteFile(path, c.content);
        try {
            o.CreateFromFile(path);
            ADD_FAILURE() << c.name;
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), c.code) << c.name;
            // Every load failure names the file's path and leaves o as it was before.
            EXPECT_NE(e.GetDescription().find(path), std::string::npos) << c.name << ": " << e.GetDescription();
        }
        EXPECT_EQ(o.ToJson(), R"({"kept":1})") << c.name;
    }
    EXPECT_THROW(o.CreateFrom("not json"), CKELException);

    // A text that does not parse is not quoted back: a connection record or a
    // context may hold a password just where the text breaks off.
    const std::vector<std::string> broken = {R"({"pwd": "Pa55markerWord)", R"({"pwd": Pa55markerWord})",
                                             "{\"pwd\": \"Pa55marker\xFF\"}", R"({"pwd": "Pa55markerWord\q"})"};
    for (const std::string& text : broken) {
        try {
            o.CreateFrom(text);
            ADD_FAILURE() << text;
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), KELCode::JsonFormatError) << text;
            // The message gives only a generic reason and a position, never the text itself.
            EXPECT_NE(e.GetDescription().find("is not valid JSON"), std::string::npos) << e.GetDescription();
            EXPECT_NE(e.GetDescription().find("parse error at line 1"), std::string::npos) << e.GetDescription();
            EXPECT_EQ(e.GetDescription().find("Pa55"), std::string::npos) << e.GetDescription();
        }
    }
    // Array text is required here: an object fails and adds no member.
    EXPECT_THROW(o.CreateArrayFrom(R"({"a":1})", "arr"), CKELException);
    EXPECT_FALSE(o.IsExist("arr"));

    // A byte-order mark in front of a file is accepted.
    const std::string bom = (dir / "bom.json").string();
    // The three bytes in front are dropped before parsing, and the UTF-8 text value comes back
    // intact.
    WriteFile(bom, "\xEF\xBB\xBF{\"k\":\"\xE4\xB8\xAD\"}");
    o.CreateFromFile(bom);
    EXPECT_EQ(o.GetStringValue("k"), "\xE4\xB8\xAD");

    // A failed save leaves the old file as it was and no stray file behind.
    const std::string target = (dir / "target.json").string();
    Parse(R"({"old":true})").SaveToFile(target);
    CJsonObject bad;
    // The two bytes are not valid UTF-8, so the save fails. target keeps its earlier content,
    // written as indented JSON with a trailing newline.
    bad.SetStringValue("k", std::string("\xFF\xFE", 2));
    EXPECT_THROW(bad.SaveToFile(target), CKELException);
    EXPECT_EQ(ReadFile(target), "{\n    \"old\": true\n}\n");
    EXPECT_THROW(o.SaveToFile((dir / "no" / "such" / "folder.json").string()), CKELException);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file() ? 1 : 0;
    // Five fixtures, since the missing-file case wrote none, plus bom.json and target.json. The
    // failed saves left no extra file behind.
    EXPECT_EQ(files, cases.size() - 1 + 2) << "only the written fixtures, bom.json and target.json";
}

TEST(JsonEntity, EntityAndLinkRecords)
{
    CJsonObject ctx = Parse(
        R"({"user":{"internal_name":"person","object_id":9007199254740991,"name":"upgrade","person_type":"user"}})");
    // "USER" finds "user", and the copy is read through CEntity's accessors.
    auto user = GetJsonObject<CEntity>(ctx, "USER");
    EXPECT_EQ(user->GetInternalName(), "person");
    // 9007199254740991 is 2^53 - 1, and it survives both as an integer and as text.
    EXPECT_EQ(user->GetObjectId(), 9007199254740991LL);
    EXPECT_EQ(user->GetObjectIdString(), "9007199254740991");
    // Lookup values are found regardless of case, and a missing one reads as "".
    EXPECT_EQ(user->GetLookupValue("PERSON_TYPE"), "user");
    EXPECT_EQ(user->GetLookupValue("missing"), "");

    CJsonObject batch;
    auto link = AllocateObjectListValueUniquePtr<CLink>(batch, "links");
    link->SetInternalName("object_classification_group_to_classification");
    link->SetObjectId(-3);
    link->SetRoleAId(0);
    link->SetRoleAInternalName("object_classification_group");
    link->SetRoleBInternalName("classification");
    link->SetRoleBId(12);
    // The setters append members in call order, so roleb_internal_name precedes roleb_object_id,
    // and a zero role id is still written.
    EXPECT_EQ(batch.ToJson(),
              R"({"links":[{"internal_name":"object_classification_group_to_classification","object_id":-3,)"
              R"("rolea_object_id":0,"rolea_internal_name":"object_classification_group",)"
              R"("roleb_internal_name":"classification","roleb_object_id":12}]})");
    auto back = GetJsonObjectList<CLink>(batch, "links")[0];
    EXPECT_EQ(back->GetRoleAInternalName(), "object_classification_group");
    EXPECT_EQ(back->GetRoleBId(), 12);
    EXPECT_EQ(back->GetObjectIdString(), "-3");

    // A default entity reads 0 and "" without throwing.
    CEntity empty;
    EXPECT_EQ(empty.GetObjectId(), 0);
    EXPECT_EQ(empty.GetInternalName(), "");
}
