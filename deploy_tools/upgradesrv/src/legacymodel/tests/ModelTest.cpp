// The model classes: attaching, looking up by name in any letter case, lookups.
#include "MetaFixture.h"
#include "MetaBehavior2024.h"
#include "MetaClass2024.h"
#include "MetaLink2024.h"
#include "MetaLookup2024.h"
#include "MetaMethod2024.h"
#include "MetaProperty2024.h"
#include "NameIndex2024.h"
#include "kel/exception.h"

#include <gtest/gtest.h>

namespace {

// Builds a property whose field defaults to empty, so most tests pass only the name.
std::shared_ptr<CMetaProperty2024> Prop(const std::string& name, const std::string& field = "")
{
    auto p = std::make_shared<CMetaProperty2024>();
    p->SetInternalName(name);
    p->SetField(field);
    return p;
}

// Builds an unattached behaviour with only its internal name set.
std::shared_ptr<CMetaBehavior2024> Behavior(const std::string& name)
{
    auto b = std::make_shared<CMetaBehavior2024>();
    b->SetInternalName(name);
    return b;
}

// Builds a method with only its internal name set.
std::shared_ptr<CMetaMethod2024> Method(const std::string& name)
{
    auto m = std::make_shared<CMetaMethod2024>();
    m->SetInternalName(name);
    return m;
}

}  // namespace

// A few names are searched in place, more through a table that grows: the
// answers are the same at every size, reserved or not, and in a copy.
TEST(NameIndex2024, FirstOfANameWinsAtEverySize)
{
    // Each case is how many names to add and how many slots to reserve first; the reservation may
    // be below, equal to or above the count.
    struct Case {
        size_t names;
        size_t reserved;
    };
    // Counts run from 1 to 300, with 8 and 9 side by side, and reservations of 0, under, equal and
    // over the count, so both ways of searching and growth past a reservation are run.
    const std::vector<Case> cases = {{1, 0}, {8, 0}, {9, 0}, {40, 0}, {300, 0}, {5, 12}, {40, 40}, {12, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.names) + " names, room for " + std::to_string(c.reserved));
        CNameIndex2024<CMetaProperty2024> index;
        index.Reserve(c.reserved);
        std::vector<std::shared_ptr<CMetaProperty2024>> first;
        for (size_t i = 0; i < c.names; ++i) {
            // Each accepted object is kept so that identity, not just name, can be compared later.
            first.push_back(Prop("Name" + std::to_string(i)));
            ASSERT_TRUE(index.Add(first.back()->GetInternalName(), first.back()));
            // Another spelling of a name already there is not added.
            EXPECT_FALSE(index.Add("NAME" + std::to_string(i / 2), Prop("late")));
        }
        // The same checks run on the filled index through a const reference and on a copy made
        // from it.
        const CNameIndex2024<CMetaProperty2024>& filled = index;
        const CNameIndex2024<CMetaProperty2024> copy = index;
        for (const auto* answers : {&filled, &copy}) {
            // Items keep insertion order and hold none of the refused duplicates.
            ASSERT_EQ(answers->Items(), first);
            for (size_t i = 0; i < c.names; ++i) {
                std::shared_ptr<CMetaProperty2024> found;
                // A mixed-case spelling finds the object; KeyAt gives the lower-cased key at the
                // same position.
                ASSERT_TRUE(answers->Find("nAmE" + std::to_string(i), found));
                EXPECT_EQ(found, first[i]);
                EXPECT_EQ(answers->KeyAt(i), "name" + std::to_string(i));
                // Among the first i items only, the i-th is not there yet.
                EXPECT_FALSE(answers->FindKey("name" + std::to_string(i), i, found));
                EXPECT_EQ(found, first[i]) << "untouched by the miss";
            }
            std::shared_ptr<CMetaProperty2024> none;
            // "Name" followed by the count was never added, e.g. "Name8" for 8 names; the empty
            // name never was either.
            EXPECT_FALSE(answers->Find("Name" + std::to_string(c.names), none));
            EXPECT_FALSE(answers->Contains(""));
            EXPECT_EQ(none, nullptr);
            // The index holds one entry per accepted name.
            EXPECT_EQ(answers->Index().size(), c.names);
        }
    }
}

TEST(MetaClass2024, FirstPropertyOfANameWinsAndIsFoundInAnyCase)
{
    CMetaClass2024 c;
    auto first = Prop("Code", "CODE");
    c.AddProperty(first);
    // Refused because its lower-cased key "code" is already taken, so the first property keeps the
    // name.
    c.AddProperty(Prop("CODE", "OTHER"));
    c.AddProperty(Prop("Name"));
    ASSERT_EQ(c.GetProperties().size(), 2u);
    EXPECT_EQ(c.GetProperties()[0], first);
    const auto dict = c.GetPropertyDict();
    ASSERT_EQ(dict.size(), 2u);
    // Keys are lower-cased; "code" comes before "name", so it is the first key.
    EXPECT_EQ(dict.begin()->first, "code");
    for (const char* name : {"code", "Code", "CODE"}) {
        std::shared_ptr<CMetaProperty2024> found;
        ASSERT_TRUE(c.GetProperty(name, found)) << name;
        EXPECT_EQ(found, first);
    }
    // A miss empties the out-argument even when it held a property.
    std::shared_ptr<CMetaProperty2024> out = first;
    EXPECT_FALSE(c.GetProperty("Missing", out));
    EXPECT_EQ(out, nullptr);
}

TEST(MetaClass2024, BehaviourNamesAndAttachedBehaviours)
{
    CMetaClass2024 c;
    // Names are stored as given, duplicates and all, whether or not a behaviour object exists for
    // them.
    c.AddBehavior(std::string("BaseBehavior"));
    c.AddBehavior(std::string("BaseBehavior"));
    c.AddBehavior(std::string("Unresolved"));
    EXPECT_EQ(c.GetBehaviors(), (std::vector<std::string>{"BaseBehavior", "BaseBehavior", "Unresolved"}));
    // Only attached objects count for SupportBehavior.
    EXPECT_FALSE(c.SupportBehavior("BaseBehavior"));
    auto base = Behavior("BaseBehavior");
    c.AddBehavior(base);
    // The same name in another letter case is attached as well; lookup below ignores case either
    // way.
    c.AddBehavior(Behavior("BASEBEHAVIOR"));
    EXPECT_TRUE(c.SupportBehavior("basebehavior"));
    EXPECT_TRUE(c.SupportBehavior("BASEBEHAVIOR"));
    // A name with no attached object is not supported.
    EXPECT_FALSE(c.SupportBehavior("Unresolved"));
    EXPECT_EQ(c.GetBehaviors().size(), 3u) << "attaching an object adds no name";
}

TEST(MetaClass2024, HistoryTableName)
{
    // The expected history name is the table name with its first character replaced by "H"; an
    // empty table name stays empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"T_ITEM", "H_ITEM"}, {"T_PART", "H_PART"}, {"", ""}, {"X", "H"}};
    for (const auto& [table, history] : cases) {
        CMetaClass2024 c;
        c.SetTableName(table);
        EXPECT_EQ(c.GetHistoryTableName(), history) << table;
        EXPECT_EQ(c.GetTableName(), table);
    }
}

TEST(MetaLink2024, IsAClassWithFourIndependentRoleTexts)
{
    CMetaLink2024 link;
    link.SetInternalName("BOM");
    link.SetTableName("T_BOM");
    link.SetClassId(2001);
    link.SetRoleA("parent");
    link.SetRoleB("child");
    link.SetRoleAClassName("Part");
    link.SetRoleBClassName("Item");
    link.AddProperty(Prop("Quantity"));
    // A link is used as a class through a base reference: name, history table, id and properties
    // all work as for a class.
    const CMetaClass2024& asClass = link;
    EXPECT_EQ(asClass.GetInternalName(), "BOM");
    EXPECT_EQ(asClass.GetHistoryTableName(), "H_BOM");
    EXPECT_EQ(asClass.GetClassId(), 2001u);
    std::shared_ptr<CMetaProperty2024> p;
    EXPECT_TRUE(asClass.GetProperty("QUANTITY", p));
    EXPECT_EQ(link.GetRoleA(), "parent");
    EXPECT_EQ(link.GetRoleB(), "child");
    EXPECT_EQ(link.GetRoleAClassName(), "Part");
    EXPECT_EQ(link.GetRoleBClassName(), "Item");
}

TEST(MetaBehavior2024, MethodsByNameInAnyCase)
{
    CMetaBehavior2024 b;
    auto check = Method("Check");
    auto checkUpper = Method("CHECK");
    auto checkOut = Method("CheckOut");
    // Both "Check" and "CHECK" stay in the list even though they share a lookup key.
    b.SetMethods({check, checkUpper, checkOut});
    EXPECT_EQ(b.GetMethods(), (std::vector<std::shared_ptr<CMetaMethod2024>>{check, checkUpper, checkOut}));
    EXPECT_EQ(b.GetMethodsInternalName(), (std::vector<std::string>{"Check", "CHECK", "CheckOut"}));
    EXPECT_TRUE(b.ExistMethod("check"));
    EXPECT_TRUE(b.ExistMethod("CHECK"));
    // The lookup key "check" belongs to the first method added under it, not the later "CHECK".
    EXPECT_EQ(b.GetMethod("cHeCk"), check);
    EXPECT_EQ(b.GetMethod("CHECKOUT"), checkOut);

    // A failed lookup must both throw the code and leave exactly one error record with the text
    // and the code appended.
    LogCapture log;
    try {
        b.GetMethod("Approve");
        FAIL() << "no exception";
    } catch (const CKELException& e) {
        EXPECT_EQ(e.GetCode(), static_cast<int32_t>(0xA4C0004F));
    }
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].function, "CMetaBehavior2024::GetMethod");
    EXPECT_EQ(log.Records()[0].key, "errormsg");
    EXPECT_EQ(log.Records()[0].level, 40000);
    EXPECT_EQ(log.Records()[0].text, "method not exists.method:Approve<hr=0xA4C0004F>");

    // A second list replaces the list; the index keeps what the first indexed.
    auto revise = Method("Revise");
    // The new list replaces the names, but the index is only added to.
    b.SetMethods({revise, Method("CHECK")});
    EXPECT_EQ(b.GetMethodsInternalName(), (std::vector<std::string>{"Revise", "CHECK"}));
    EXPECT_TRUE(b.ExistMethod("revise"));
    EXPECT_TRUE(b.ExistMethod("Check"));
    // "CheckOut" is no longer in the list yet is still found through the index.
    EXPECT_TRUE(b.ExistMethod("checkout"));
    EXPECT_EQ(b.GetMethod("check"), check) << "the first indexed under a name stays";
    EXPECT_EQ(b.GetMethod("REVISE"), revise);
}

TEST(MetaBehavior2024, PropertiesFirstWinsAndAMissKeepsTheOutArgument)
{
    CMetaBehavior2024 b;
    auto creator = Prop("Creator");
    b.AddProperty(creator);
    // Refused: "creator" is already a key.
    b.AddProperty(Prop("CREATOR"));
    EXPECT_EQ(b.GetProperties().size(), 1u);
    EXPECT_EQ(b.GetPropertyDict().count("creator"), 1u);
    std::shared_ptr<CMetaProperty2024> out;
    EXPECT_TRUE(b.GetProperty("creator", out));
    EXPECT_EQ(out, creator);
    // Unlike the class, a behaviour leaves the out-argument as it was on a miss.
    EXPECT_FALSE(b.GetProperty("Missing", out));
    EXPECT_EQ(out, creator) << "a behaviour's miss leaves the out-argument alone";
}

TEST(MetaProperty2024, LimitsEnumValuesAndLookupReference)
{
    CMetaProperty2024 p;
    // Length and precision start at zero.
    EXPECT_EQ(p.GetLength(), 0u);
    EXPECT_EQ(p.GetPrecision(), 0u);
    p.SetMaxMinValue("100", "1");
    std::string maxValue, minValue;
    p.GetMaxMinValue(maxValue, minValue);
    EXPECT_EQ(maxValue, "100");
    EXPECT_EQ(minValue, "1");
    p.SetEnumValues({"A", "", "A"});
    std::vector<std::string> values = {"stale"};
    // The stale entry is replaced; empty and repeated values come back as they were set.
    p.GetEnumValues(values);
    EXPECT_EQ(values, (std::vector<std::string>{"A", "", "A"}));
    p.SetType("lookup");
    EXPECT_FALSE(p.IsLookupProperty()) << "the type name alone does not make a lookup property";
    // Only setting a lookup class makes the property a lookup property.
    p.SetLookupClass("PartStatus");
    EXPECT_TRUE(p.IsLookupProperty());
}

TEST(MetaLookup2024, FirstValueOfAnIndexAndFirstIndexOfAValueWin)
{
    CMetaLookup2024 l;
    l.SetLookupItem(1, "Yes", "On");
    // Index 1 keeps "Yes"; this second value for it is not returned by index.
    l.SetLookupItem(1, "No", "Off");
    // "yes" differs from "Yes" only in case, so value searches below give index 1, the first index
    // holding it.
    l.SetLookupItem(2, "yes", "lower");
    l.SetLookupItem(3, "Maybe", "");

    std::string value = "untouched", description = "untouched";
    EXPECT_TRUE(l.GetLookupValue(1, value));
    EXPECT_EQ(value, "Yes");
    EXPECT_TRUE(l.GetLookupItem(2, value, description));
    EXPECT_EQ(value, "yes");
    EXPECT_EQ(description, "lower");
    value = description = "untouched";
    // Both misses leave the out-arguments untouched.
    EXPECT_FALSE(l.GetLookupItem(9, value, description));
    EXPECT_FALSE(l.GetLookupValue(9, value));
    EXPECT_EQ(value, "untouched");
    EXPECT_EQ(description, "untouched");

    struct IndexCase {
        const char* value;
        bool found;
        int32_t index;
    };
    // Value search ignores case; "no" finds index 1 because the refused value is still recorded
    // under it, and a miss writes -1 into the out-argument.
    for (const IndexCase& c : {IndexCase{"yes", true, 1}, IndexCase{"YES", true, 1}, IndexCase{"no", true, 1},
                               IndexCase{"maybe", true, 3}, IndexCase{"never", false, -1}}) {
        int32_t index = 42;
        EXPECT_EQ(l.GetLookupIndex(c.value, index), c.found) << c.value;
        EXPECT_EQ(index, c.index) << c.value;
        EXPECT_EQ(l.ExistLookupItem(std::string(c.value)), c.found) << c.value;
    }
    EXPECT_TRUE(l.ExistLookupItem(3));
    EXPECT_FALSE(l.ExistLookupItem(4));

    std::map<int32_t, std::string> all = {{7, "stale"}};
    // The map is replaced, not merged: the stale key 7 is gone and each index shows its first
    // value.
    l.GetAllLooupItem(all);
    EXPECT_EQ(all, (std::map<int32_t, std::string>{{1, "Yes"}, {2, "yes"}, {3, "Maybe"}}));
}
