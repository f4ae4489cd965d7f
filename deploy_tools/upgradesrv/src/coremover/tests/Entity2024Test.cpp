// The 2024 entity record: its reserved members and the identity rules.
#include "Entity2024.h"

#include "kel/exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Parses the JSON text into a new shared entity, so each case starts from a record of its own.
std::shared_ptr<CEntity2024> FromJson(const std::string& text)
{
    auto e = std::make_shared<CEntity2024>();
    e->CreateFrom(text);
    return e;
}

// An object id is reported for any nonzero ObjectID. For ObjectID 0 it is reported only under
// classes 3211 and 3278. A negative or missing ObjectID, or a missing ClassID, reports none.
TEST(Entity2024, ObjectIdExistsByItsValueAndTheTwoZeroIdClasses)
{
    struct Case {
        std::string json;
        std::optional<uint32_t> objId;  // nullopt: no object id
    };
    const std::vector<Case> cases = {
        {R"({"ClassID": 10, "ObjectID": 5})", 5u},
        {R"({"ClassID": 3211, "ObjectID": 0})", 0u},
        {R"({"ClassID": 3278, "ObjectID": 0})", 0u},
        {R"({"ClassID": 10, "ObjectID": 0})", std::nullopt},
        {R"({"ObjectID": 0})", std::nullopt},
        {R"({"ClassID": 3211, "ObjectID": -3})", std::nullopt},
        {R"({"ClassID": 10})", std::nullopt},
        {R"({"ClassID": 10, "ObjectID": 4294967301})", 5u},  // low 32 bits
        {R"({"classid": 3211, "objectid": 0})", 0u},       // member names ignore case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto e = FromJson(c.json);
        // The 777 shows that the out value is written only when an id exists. For example,
        // 4294967301 is 4294967296 + 5, so its low 32 bits give 5.
        uint32_t id = 777;
        EXPECT_EQ(e->IsExistObjID(id), c.objId.has_value());
        EXPECT_EQ(id, c.objId.value_or(777));  // untouched when there is none
    }
}

// Only ClassID and ObjectID are compared; raw ids and properties are ignored. A record without an
// object id matches nothing, not even itself.
TEST(Entity2024, IdentifyComparesClassAndObjectIdsOnly)
{
    auto a = FromJson(R"({"ClassID": 10, "ObjectID": 5, "__RawID__": "r1", "name": "bolt"})");
    auto b = FromJson(R"({"ClassID": 10, "ObjectID": 5, "__RawID__": "r2", "name": "nut"})");
    auto otherClass = FromJson(R"({"ClassID": 11, "ObjectID": 5})");
    auto otherObject = FromJson(R"({"ClassID": 10, "ObjectID": 6})");
    auto noId = FromJson(R"({"ClassID": 10, "ObjectID": 0})");
    EXPECT_TRUE(a->Identify(*b));
    EXPECT_TRUE(b->Identify(*a));
    EXPECT_FALSE(a->Identify(*otherClass));
    EXPECT_FALSE(a->Identify(*otherObject));
    EXPECT_FALSE(a->Identify(*noId));
    EXPECT_FALSE(noId->Identify(*noId));
}

// A new entity gives empty strings for both ids, yet GetClassID throws because the member is
// absent. 4294967295 comes back unchanged from the 64-bit storage, and negative JSON values keep
// their sign in the string forms.
TEST(Entity2024, IdsReadAndWrite)
{
    CEntity2024 e;
    EXPECT_EQ(e.GetClassIDString(), "");
    EXPECT_EQ(e.GetObjIDString(), "");
    EXPECT_THROW(e.GetClassID(), CKELException);  // the JSON object's plain read of a missing member
    e.SetClassID(4294967295u);
    e.SetObjID(12);
    EXPECT_EQ(e.GetClassID(), 4294967295u);
    EXPECT_EQ(e.GetClassIDString(), "4294967295");
    EXPECT_EQ(e.GetObjID(), 12u);
    EXPECT_EQ(e.GetInt64Value("ClassID"), 4294967295);  // stored as a 64-bit integer

    auto negative = FromJson(R"({"ClassID": -7, "ObjectID": -1})");
    EXPECT_EQ(negative->GetClassIDString(), "-7");
    EXPECT_EQ(negative->GetObjIDString(), "-1");
}

// Each RawCreate call sets a new 36-character raw id and also sets the class id. SetRawID and
// SetMatchKey store their values as given.
TEST(Entity2024, RawIdAndMatchKey)
{
    CEntity2024 e;
    EXPECT_EQ(e.GetRawID(), "");
    EXPECT_TRUE(e.GetMatchKey().empty());

    e.RawCreate(42);
    const std::string first = e.GetRawID();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(e.GetClassID(), 42u);
    e.RawCreate(43);
    EXPECT_NE(e.GetRawID(), first);
    EXPECT_EQ(e.GetClassID(), 43u);

    e.SetRawID("fixed");
    EXPECT_EQ(e.GetRawID(), "fixed");
    e.SetMatchKey({"code", "version"});
    EXPECT_EQ(e.GetMatchKey(), (std::vector<std::string>{"code", "version"}));
}

// Reserved members are skipped in any letter case, but "classid " with its trailing space counts
// as a property. Names are appended after what the vector already holds.
TEST(Entity2024, PropertyMembersLeaveOutTheReservedOnesInAnyCase)
{
    auto e = FromJson(
        R"({"name": "bolt", "ClassID": 1, "OBJECTID": 2, "__rawid__": "x", "__KeyWord__": [], "classid ": 3, "code": "B-1"})");
    std::vector<std::string> names = {"already"};
    e->GetPropertyMemberName(names);
    EXPECT_EQ(names, (std::vector<std::string>{"already", "name", "classid ", "code"}));

    // A date is stored as the double it is given, so 45351.5 reads back exactly.
    e->SetDatePropertyValue("createdate", 45351.5);
    EXPECT_DOUBLE_EQ(e->GetDoubleValue("createdate"), 45351.5);
}

// The returned entities view the document's own items, so a change made through one is seen by a
// later read of the same document.
TEST(Entity2024, ViewsAValueOfASharedDocument)
{
    CJsonObject doc;
    doc.CreateFrom(R"({"items": [{"ClassID": 7, "ObjectID": 9}]})");
    auto items = GetJsonObjectList<CEntity2024>(doc, "items");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->GetObjID(), 9u);
    items[0]->SetObjID(10);
    EXPECT_EQ(GetJsonObjectList(doc, "items")[0]->GetInt64Value("ObjectID"), 10);
}

}  // namespace
