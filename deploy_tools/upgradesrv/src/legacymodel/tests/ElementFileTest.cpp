// Reading link, lookup and domain files.
#include "MetaFixture.h"
#include "MetaClass2024.h"
#include "MetaDomain2024.h"
#include "MetaDomain2024Loader.h"
#include "MetaLink2024.h"
#include "MetaLink2024Loader.h"
#include "MetaLookup2024.h"
#include "MetaLookup2024Loader.h"
#include "MetaProperty2024.h"
#include "kel/exception.h"

#include <testsupport/TempDir.h>

#include <gtest/gtest.h>

#include <stdexcept>

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// What one failing load leaves behind: the code of the CKELException, plus the function and text
// of the single log record. Code 0 and empty strings remain when nothing is thrown or nothing is
// logged, so a comparison by the caller then fails too.
struct Failure {
    int32_t code;
    std::string function;
    std::string text;
};

// Runs `call`, expecting one error record and a CKELException.
template <typename Call>
Failure Fails(Call call)
{
    // Created before the call, so the record count checked below covers what the call logged.
    LogCapture log;
    Failure f{0, "", ""};
    try {
        call();
        // Reached only when the call returns normally. ADD_FAILURE does not stop the test, so the
        // log checks still run.
        ADD_FAILURE() << "no exception";
    } catch (const CKELException& e) {
        f.code = e.GetCode();
    }
    // One record is expected. With none, function and text stay empty, and the caller's
    // comparisons report the gap a second time.
    EXPECT_EQ(log.Records().size(), 1u);
    if (!log.Records().empty()) {
        f.function = log.Records()[0].function;
        f.text = log.Records()[0].text;
    }
    return f;
}

}  // namespace

// Attribute names are matched in any letter case here (classa, ROLEA, ClassB, roleb). A Behavior
// without a name is kept as an empty entry, and the unknown Other child adds nothing.
TEST(MetaLink2024Loader, RolesBehavioursAndProperties)
{
    TempDir dir;
    WriteFile(dir / "Relationship/L.xml", R"(<LinkMeta><Link internalName="L" displayname="Link" classid="-1" table="T_L">
  <Relationship classa="Part" ROLEA="parent" ClassB="Item" roleb="child"/>
  <Behaviors><Behavior internalName="BaseBehavior"/><Behavior/></Behaviors>
  <Properties><Property internalName="Qty" displayname="" field="QTY"><DataType type="5"/></Property></Properties>
  <Other/>
</Link></LinkMeta>)");
    // The written path shows what Load reads: it takes the folder and the link name and reads
    // Relationship/<name>.xml.
    const auto link = CMetaLink2024Loader::Load(dir.Str(), "L");
    EXPECT_EQ(link->GetInternalName(), "L");
    EXPECT_EQ(link->GetDisplayName(), "Link");
    // The text -1 comes back as 4294967295, which is -1 wrapped into a 32-bit unsigned id.
    EXPECT_EQ(link->GetClassId(), 4294967295u);
    EXPECT_EQ(link->GetTableName(), "T_L");
    EXPECT_EQ(link->GetRoleAClassName(), "Part");
    EXPECT_EQ(link->GetRoleA(), "parent");
    EXPECT_EQ(link->GetRoleBClassName(), "Item");
    EXPECT_EQ(link->GetRoleB(), "child");
    EXPECT_EQ(link->GetBehaviors(), (std::vector<std::string>{"BaseBehavior", ""}));
    ASSERT_EQ(link->GetProperties().size(), 1u);
    // Data type code 5 is stored as the type text "float64".
    EXPECT_EQ(link->GetProperties()[0]->GetType(), "float64");

    // A later Relationship replaces all four texts, with empty ones where it has none.
    WriteFile(dir / "Relationship/L.xml", R"(<LinkMeta><Link internalName="L" displayname="" classid="1001" table="T">
  <Relationship ClassA="A" roleA="a" classB="B" roleB="b"/>
  <Relationship ClassA="C" roleA="c"/>
</Link></LinkMeta>)");
    const auto second = CMetaLink2024Loader::Load(dir.Str(), "L");
    EXPECT_EQ(second->GetClassId(), 1001u);
    EXPECT_EQ(second->GetRoleAClassName(), "C");
    EXPECT_EQ(second->GetRoleA(), "c");
    // The second Relationship has no ClassB or roleB, so both end empty rather than keeping "B"
    // and "b" from the first.
    EXPECT_EQ(second->GetRoleBClassName(), "");
    EXPECT_EQ(second->GetRoleB(), "");

    // With no Relationship element at all, every role and role class is empty.
    WriteFile(dir / "Relationship/Bare.xml", R"(<LinkMeta><Link internalName="Bare" displayname="" classid="1" table="T"/></LinkMeta>)");
    const auto bare = CMetaLink2024Loader::Load(dir.Str(), "Bare");
    EXPECT_EQ(bare->GetRoleA() + bare->GetRoleB() + bare->GetRoleAClassName() + bare->GetRoleBClassName(), "");
}

TEST(MetaLink2024Loader, Faults)
{
    TempDir dir;
    struct Case {
        const char* xml;
        int32_t code;
        const char* function;
        std::string text;
    };
    // The loader's message must carry this exact path, so it is built the same way the loader
    // joins the folder and the file.
    const std::string path = dir.Str() + "/Relationship/L.xml";
    // The internalName and displayname messages name nothing after them, while the classid and
    // table messages add "link:L". So internalName is known by the time those later attributes are
    // read. A refused property type is reported from the property loader, not the link loader.
    const std::vector<Case> cases = {
        {R"(<LinkMeta><Class internalName="L"/></LinkMeta>)", static_cast<int32_t>(0xA4C0004A),
         "CMetaLink2024Loader::Load", "link node not exists. link:" + path + "<hr=0xA4C0004A>"},
        {R"(<LinkMeta><Link displayname="" classid="1" table="T"/></LinkMeta>)", static_cast<int32_t>(0xA4C00044),
         "CMetaLink2024Loader::LoadMetaLink", "link node attribute (internalName) not exists.<hr=0xA4C00044>"},
        {R"(<LinkMeta><Link internalName="L" classid="1" table="T"/></LinkMeta>)", static_cast<int32_t>(0xA4C00044),
         "CMetaLink2024Loader::LoadMetaLink", "link node attribute (displayname) not exists.<hr=0xA4C00044>"},
        {R"(<LinkMeta><Link internalName="L" displayname="" table="T"/></LinkMeta>)", static_cast<int32_t>(0xA4C00044),
         "CMetaLink2024Loader::LoadMetaLink", "link node attribute (classid) not exists. link:L<hr=0xA4C00044>"},
        {R"(<LinkMeta><Link internalName="L" displayname="" classid="1"/></LinkMeta>)", static_cast<int32_t>(0xA4C00044),
         "CMetaLink2024Loader::LoadMetaLink", "link node attribute (table) not exists. link:L<hr=0xA4C00044>"},
        {R"(<LinkMeta><Link internalName="L" displayname="" classid="1" table="T"><Properties><Property internalName="P" displayname="" field="F"><DataType type="6"/></Property></Properties></Link></LinkMeta>)",
         static_cast<int32_t>(0xA4C00001), "CMetaProperty2024Loader::ConvertDataType",
         "Data type not support.type:6<hr=0xA4C00001>"},
    };
    for (const Case& c : cases) {
        // Each failure is labelled with the expected message, so the failing case is identifiable.
        SCOPED_TRACE(c.text);
        WriteFile(path, c.xml);
        const Failure f = Fails([&] { CMetaLink2024Loader::Load(dir.Str(), "L"); });
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(f.function, c.function);
        EXPECT_EQ(f.text, c.text);
    }
    // A classid with no leading digit ends the load with std::invalid_argument, not a
    // CKELException, so Fails cannot be used here.
    WriteFile(path, R"(<LinkMeta><Link internalName="L" displayname="" classid="abc" table="T"/></LinkMeta>)");
    EXPECT_THROW(CMetaLink2024Loader::Load(dir.Str(), "L"), std::invalid_argument);
}

// Only LookupItem children of Lookup elements count: the LookupItem placed directly under Class
// and the Other element are skipped. Items from several Lookup elements are merged. For a repeated
// index the first item wins, so index 5 keeps its empty value instead of "Again". Indexes take
// their leading number: "7x" gives 7, and " -2" gives -2.
TEST(MetaLookup2024Loader, ItemsAndTheirRules)
{
    TempDir dir;
    WriteFile(dir / "Class/L.xml", R"(<ClassMeta><Class type="1" internalName="L" classid="3001">
  <LookupItem index="99" value="Skipped"/>
  <Lookup>
    <LookupItem index="0" value="No" description="Off"/>
    <LookupItem index="1" value="Yes" description="On"/>
    <LookupItem index="5"/>
    <LookupItem index="5" value="Again" description="Again"/>
    <Other index="6" value="Skipped"/>
  </Lookup>
  <Lookup><LookupItem index="7x" value="Seven"/><LookupItem index=" -2" value="Minus"/></Lookup>
</Class></ClassMeta>)");
    const auto lookup = CMetaLookup2024Loader::Load(dir.Str(), "L");
    EXPECT_EQ(lookup->GetInternalName(), "L");
    EXPECT_EQ(lookup->GetClassId(), 3001);
    std::map<int32_t, std::string> items;
    // Fills the map from index to value, so the entries come out ordered by index.
    lookup->GetAllLooupItem(items);
    EXPECT_EQ(items, (std::map<int32_t, std::string>{{-2, "Minus"}, {0, "No"}, {1, "Yes"}, {5, ""}, {7, "Seven"}}));
    int32_t index = 0;
    // A search by value ignores letter case: "yes" finds the item written "Yes", at index 1.
    ASSERT_TRUE(lookup->GetLookupIndex("yes", index));
    EXPECT_EQ(index, 1);
    // description starts as "kept" to show that GetLookupItem overwrites it with the item's stored
    // empty description.
    std::string value, description = "kept";
    ASSERT_TRUE(lookup->GetLookupItem(5, value, description));
    EXPECT_EQ(value, "");
    EXPECT_EQ(description, "");

    WriteFile(dir / "Class/Empty.xml", R"(<ClassMeta><Class type="1" internalName="Empty" classid="1"/></ClassMeta>)");
    // The map is cleared before it is filled: the stale entry is gone even though Empty has no
    // items.
    std::map<int32_t, std::string> none = {{1, "stale"}};
    CMetaLookup2024Loader::Load(dir.Str(), "Empty")->GetAllLooupItem(none);
    EXPECT_TRUE(none.empty());
}

TEST(MetaLookup2024Loader, Faults)
{
    TempDir dir;
    const std::string path = dir.Str() + "/Class/L.xml";
    struct Case {
        const char* xml;
        int32_t code;
        const char* function;
        std::string text;
    };
    // type must be the exact text "1". The values "01", " 1" and "2" are all refused with this
    // same message, which names the file.
    const std::string notLookup = "class is not lookup. class:" + path + "<hr=0xA4C00001>";
    const std::vector<Case> cases = {
        {R"(<ClassMeta><Class type="01" internalName="L" classid="1"/></ClassMeta>)", static_cast<int32_t>(0xA4C00001),
         "CMetaLookup2024Loader::Load", notLookup},
        {R"(<ClassMeta><Class type=" 1" internalName="L" classid="1"/></ClassMeta>)", static_cast<int32_t>(0xA4C00001),
         "CMetaLookup2024Loader::Load", notLookup},
        {R"(<ClassMeta><Class type="2" internalName="L" classid="1"/></ClassMeta>)", static_cast<int32_t>(0xA4C00001),
         "CMetaLookup2024Loader::Load", notLookup},
        {R"(<ClassMeta><Class internalName="L" classid="1"/></ClassMeta>)", static_cast<int32_t>(0xA4C00044),
         "CMetaLookup2024Loader::Load", "class node attribute (type) not exists. class:" + path + "<hr=0xA4C00044>"},
        {R"(<ClassMeta><Klass type="1"/></ClassMeta>)", static_cast<int32_t>(0xA4C0004A), "CMetaLookup2024Loader::Load",
         "class node not exists. class:" + path + "<hr=0xA4C0004A>"},
        {R"(<ClassMeta><Class type="1" classid="1"/></ClassMeta>)", static_cast<int32_t>(0xA4C00044),
         "CMetaLookup2024Loader::LoadMetaLookup", "class node attribute (internalName) not exists.<hr=0xA4C00044>"},
        {R"(<ClassMeta><Class type="1" internalName="L"/></ClassMeta>)", static_cast<int32_t>(0xA4C00044),
         "CMetaLookup2024Loader::LoadMetaLookup", "class node attribute (classid) not exists. class:L<hr=0xA4C00044>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        WriteFile(path, c.xml);
        const Failure f = Fails([&] { CMetaLookup2024Loader::Load(dir.Str(), "L"); });
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(f.function, c.function);
        EXPECT_EQ(f.text, c.text);
    }
    // An item without a usable index ends the load with the standard error, unlogged.
    LogCapture log;
    // No index attribute at all gives std::invalid_argument.
    WriteFile(path, R"(<ClassMeta><Class type="1" internalName="L" classid="1"><Lookup><LookupItem value="x"/></Lookup></Class></ClassMeta>)");
    EXPECT_THROW(CMetaLookup2024Loader::Load(dir.Str(), "L"), std::invalid_argument);
    // 3000000000 is above 2147483647, the largest signed 32-bit value, so std::out_of_range
    // follows.
    WriteFile(path, R"(<ClassMeta><Class type="1" internalName="L" classid="1"><Lookup><LookupItem index="3000000000"/></Lookup></Class></ClassMeta>)");
    EXPECT_THROW(CMetaLookup2024Loader::Load(dir.Str(), "L"), std::out_of_range);
    EXPECT_TRUE(log.Records().empty());
}

// Class names are kept once across every Classes element, compared without letter case, and the
// first spelling stays. So "PART" and "document" drop out, and the two nameless Class entries
// leave one "". A Link inside Classes and the Class inside Other are skipped. Classes and links
// are separate lists, so "Part" can appear in both.
TEST(MetaDomain2024Loader, MembersWithoutRepeats)
{
    TempDir dir;
    WriteFile(dir / "Domain/D.xml", R"(<DomainMeta><Domain internalName="Engineering">
  <Classes><Class internalName="Part"/><Class internalName="PART"/><Class internalName="Document"/><Link internalName="Skipped"/></Classes>
  <Classes><Class internalName="document"/><Class/><Class/></Classes>
  <Links><Link internalName="Part"/></Links>
  <Behaviors><Behavior internalName="Base"/></Behaviors>
  <Other><Class internalName="Skipped"/></Other>
</Domain></DomainMeta>)");
    const auto domain = CMetaDomain2024Loader::Load(dir.Str(), "D");
    EXPECT_EQ(domain->GetInternalName(), "Engineering") << "the file's own name";
    EXPECT_EQ(domain->GetClasses(), (std::vector<std::string>{"Part", "Document", ""}));
    EXPECT_EQ(domain->GetLinks(), (std::vector<std::string>{"Part"}));
    EXPECT_EQ(domain->GetBehaviors(), (std::vector<std::string>{"Base"}));
    // Clearing the returned vector leaves the domain's list at three, so the test expects
    // GetClasses to hand back a copy.
    auto copy = domain->GetClasses();
    copy.clear();
    EXPECT_EQ(domain->GetClasses().size(), 3u);

    WriteFile(dir / "Domain/Empty.xml", R"(<DomainMeta><Domain internalName="E"/></DomainMeta>)");
    const auto empty = CMetaDomain2024Loader::Load(dir.Str(), "Empty");
    EXPECT_TRUE(empty->GetClasses().empty() && empty->GetLinks().empty() && empty->GetBehaviors().empty());

    const std::string path = dir.Str() + "/Domain/D.xml";
    // A Domain element without internalName is reported from LoadMetaDomain, with no path in the
    // text.
    WriteFile(path, R"(<DomainMeta><Domain/></DomainMeta>)");
    Failure f = Fails([&] { CMetaDomain2024Loader::Load(dir.Str(), "D"); });
    EXPECT_EQ(f.code, static_cast<int32_t>(0xA4C00044));
    EXPECT_EQ(f.function, "CMetaDomain2024Loader::LoadMetaDomain");
    EXPECT_EQ(f.text, "domain node attribute (internalName) not exists.<hr=0xA4C00044>");
    // A Domains element is not a Domain, so Load reports the node missing and names the file.
    WriteFile(path, R"(<DomainMeta><Domains/></DomainMeta>)");
    f = Fails([&] { CMetaDomain2024Loader::Load(dir.Str(), "D"); });
    EXPECT_EQ(f.code, static_cast<int32_t>(0xA4C0004A));
    EXPECT_EQ(f.function, "CMetaDomain2024Loader::Load");
    EXPECT_EQ(f.text, "domain node not exists. domain:" + path + "<hr=0xA4C0004A>");
}
