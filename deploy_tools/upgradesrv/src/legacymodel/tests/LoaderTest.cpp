// Reading the index files, class files, behaviour files and property elements.
#include "ClassHierarchy2024Loader.h"
#include "MetaFixture.h"
#include "Meta2024Loader.h"
#include "MetaBehavior2024.h"
#include "MetaBehavior2024Loader.h"
#include "MetaClass2024.h"
#include "MetaClass2024Loader.h"
#include "MetaMethod2024.h"
#include "MetaProperty2024.h"
#include "MetaProperty2024Loader.h"
#include "kel/exception.h"
#include "kel/xml.h"

#include <testsupport/TempDir.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

using testsupport::CopyTree;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Codes are held as signed int32 to compare with CKELException::GetCode. The casts keep the hex
// bit patterns unchanged.
constexpr int32_t kInvalidData = static_cast<int32_t>(0xA4C00001);
constexpr int32_t kAttributeMissing = static_cast<int32_t>(0xA4C00044);
constexpr int32_t kNodeMissing = static_cast<int32_t>(0xA4C0004A);

// Replaces every occurrence of `from` in a file of the folder.
void Edit(const std::string& folder, const std::string& file, const std::string& from, const std::string& to)
{
    // The file name is joined to the folder with "/", so file may hold a subfolder such as
    // "Class/Item.xml".
    const std::string path = folder + "/" + file;
    std::string text = ReadFile(path);
    size_t at = text.find(from);
    // A fatal assertion here returns from Edit only. The calling test then runs its load on the
    // unedited copy.
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    // Each search resumes after the text just inserted. A `to` that contains `from` therefore
    // cannot be matched again and loop forever.
    for (; at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    WriteFile(path, text);
}

// A flat copy of a property's readable fields, so two properties compare with == and a mismatch
// prints every field.
struct PropertyView {
    std::string name, field, type, lookup, defaultValue, maxValue, minValue;
    uint32_t length;
    uint16_t precision;
    bool operator==(const PropertyView&) const = default;
};

PropertyView View(const CMetaProperty2024& p)
{
    // maxValue and minValue start empty and are filled next, because GetMaxMinValue writes through
    // its two reference arguments.
    PropertyView v{p.GetInternalName(), p.GetField(), p.GetType(), p.GetLookupClass(), p.GetDefaultValue(), "", "",
                   p.GetLength(), p.GetPrecision()};
    p.GetMaxMinValue(v.maxValue, v.minValue);
    return v;
}

// gtest uses this to print both sides of a failed PropertyView comparison, with fields in
// declaration order, split by "/".
std::ostream& operator<<(std::ostream& os, const PropertyView& v)
{
    return os << v.name << "/" << v.field << "/" << v.type << "/" << v.lookup << "/" << v.defaultValue << "/"
              << v.maxValue << "/" << v.minValue << "/" << v.length << "/" << v.precision;
}

// Loads a property from the first "Property" element of an XML text.
std::shared_ptr<CMetaProperty2024> PropertyFrom(const std::string& xml)
{
    // The reader loads from a file, so the text is first written to a temporary one. The node is
    // found anywhere in the document, so the Property need not be the root.
    TempDir dir;
    WriteFile(dir / "p.xml", xml);
    CXmlReader reader;
    reader.LoadFile((dir / "p.xml").string());
    CXmlNode node;
    // Non-fatal: if no Property element is found, the loader still runs on the untouched node and
    // the caller's checks fail.
    EXPECT_TRUE(reader.FindSingleNode("Property", node));
    return CMetaProperty2024Loader::Load(node);
}

}  // namespace

// The index lists keep the fixture's order. The hierarchy map is keyed by the lower-cased child
// name, and the parent name stays as written.
TEST(Meta2024Loader, IndexListsAndHierarchyOfTheFixture)
{
    const std::string folder = FixtureMeta();
    EXPECT_EQ(CMeta2024Loader::LoadBehaviors(folder),
              (std::vector<std::string>{"BaseBehavior", "VersionBehavior", "FileBehavior", "DisableSnapshot"}));
    EXPECT_EQ(CMeta2024Loader::LoadClasses(folder),
              (std::vector<std::string>{"Item", "Part", "Product", "Document", "FileObject", "DocFile", "Person",
                                        "PartStatus", "Unit"}));
    EXPECT_EQ(CMeta2024Loader::LoadLinks(folder),
              (std::vector<std::string>{"BOM", "PartDocLink", "DocumentExternRef"}));
    EXPECT_EQ(CMeta2024Loader::LoadDomains(folder), (std::vector<std::string>{"Engineering"}));
    EXPECT_EQ(CClassHierarchy2024Loader::Load(folder),
              (std::map<std::string, std::string>{
                  {"docfile", "FileObject"}, {"document", "Item"}, {"part", "Item"}, {"product", "Part"}}));
}

// Entries come back as written. The attribute name matches in any case (INTERNALNAME), a repeated
// name is kept, and a Class without a name gives "". The Link element inside CommonClasses is
// skipped, and an empty CommonRelationships gives an empty list.
TEST(Meta2024Loader, EntriesAsWrittenAndOddSections)
{
    TempDir dir;
    const std::string folder = dir.Str();
    WriteFile(dir / "Meta.xml", R"(<Meta>
  <CommonClasses>
    <Class internalName="Part"/>
    <Class INTERNALNAME="Part"/>
    <Class/>
    <Link internalName="NotAClass"/>
  </CommonClasses>
  <CommonRelationships></CommonRelationships>
  <CommonBehaviors><Behavior InternalName="Base"/></CommonBehaviors>
</Meta>)");
    WriteFile(dir / "Relationship/ClassHierarchy.xml", R"(<LinkMeta><ClassHierarchy>
  <Parent internalName="Item"><Child>Part</Child><Child>DOCUMENT</Child></Parent>
  <Parent internalName="Other"><Child>part</Child><Note>skipped</Note></Parent>
  <Parent><Child>Orphan</Child></Parent>
  <Parent internalName="Empty"/>
</ClassHierarchy></LinkMeta>)");
    EXPECT_EQ(CMeta2024Loader::LoadClasses(folder), (std::vector<std::string>{"Part", "Part", ""}));
    EXPECT_TRUE(CMeta2024Loader::LoadLinks(folder).empty());
    EXPECT_EQ(CMeta2024Loader::LoadBehaviors(folder), (std::vector<std::string>{"Base"}));
    // The first parent of a child wins; a parent without a name maps to "".
    EXPECT_EQ(CClassHierarchy2024Loader::Load(folder),
              (std::map<std::string, std::string>{{"document", "Item"}, {"orphan", ""}, {"part", "Item"}}));

    // This Meta.xml has no Domains element, so LoadDomains throws and writes one record naming the
    // file.
    LogCapture log;
    try {
        CMeta2024Loader::LoadDomains(folder);
        FAIL() << "no exception";
    } catch (const CKELException& e) {
        EXPECT_EQ(e.GetCode(), kNodeMissing);
    }
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].function, "CMeta2024Loader::LoadDomains");
    EXPECT_EQ(log.Records()[0].text, "Domains node not exists. file:" + folder + "/Meta.xml<hr=0xA4C0004A>");
}

// IsLookup answers from the class file's type attribute without loading the whole class.
TEST(MetaClass2024Loader, ClassFileOfTheFixture)
{
    const std::string folder = FixtureMeta();
    EXPECT_FALSE(CMetaClass2024Loader::IsLookup(folder, "Part"));
    EXPECT_TRUE(CMetaClass2024Loader::IsLookup(folder, "PartStatus"));

    // Part.xml is written in GBK; names come out as UTF-8.
    const auto part = CMetaClass2024Loader::Load(folder, "Part");
    EXPECT_EQ(part->GetInternalName(), "Part");
    // The expected display name is given as the UTF-8 bytes of the text stored in GBK.
    EXPECT_EQ(part->GetDisplayName(), "\xE9\x9B\xB6\xE4\xBB\xB6");
    EXPECT_EQ(part->GetClassId(), 1001u);
    EXPECT_EQ(part->GetTableName(), "T_PART");
    EXPECT_EQ(part->GetHistoryTableName(), "H_PART");
    EXPECT_EQ(part->GetBehaviors(), (std::vector<std::string>{"VersionBehavior"}));
    // Part lists VersionBehavior, yet SupportBehavior is false after a plain file load.
    EXPECT_FALSE(part->SupportBehavior("VersionBehavior")) << "behaviour objects are attached by the dictionary";

    // Fields follow PropertyView order: name, field, type, lookup class, default, max, min,
    // length, precision. Only Quantity carries default and range values, and only Color a length.
    const std::vector<PropertyView> expected = {
        {"Quantity", "QUANTITY", "int32", "", "1", "1000", "0", 0, 0},
        {"Weight", "WEIGHT", "float64", "", "", "", "", 0, 4},
        {"Ratio", "RATIO", "float32", "", "", "", "", 0, 0},
        {"Level", "PART_LEVEL", "int8", "", "", "", "", 0, 0},
        {"Status", "STATUS", "lookup", "PartStatus", "", "", "", 0, 0},
        {"Unit", "UNIT", "lookup", "Unit", "", "", "", 0, 0},
        {"ReleaseDate", "RELEASE_DATE", "date", "", "", "", "", 0, 0},
        {"Color", "COLOR", "string", "", "", "", "", 16, 0},
    };
    const auto properties = part->GetProperties();
    ASSERT_EQ(properties.size(), expected.size());
    // The index is streamed into the message so the failing row can be identified.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(View(*properties[i]), expected[i]) << i;
    // A name listed in another letter case than its file still finds the file.
    EXPECT_EQ(CMetaClass2024Loader::Load(folder, "PART")->GetClassId(), 1001u);
    // The lower-case name still finds BaseBehavior.xml, and the internal name comes from inside
    // the file.
    EXPECT_EQ(CMetaBehavior2024Loader::Load(folder, "basebehavior")->GetInternalName(), "BaseBehavior");
    // A fault then names the file that was read.
    {
        LogCapture log;
        try {
            // "partstatus" finds PartStatus.xml, which is a lookup, so Load refuses it. The
            // message gives the file's real name, not the name asked for.
            CMetaClass2024Loader::Load(folder, "partstatus");
            ADD_FAILURE() << "no exception";
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), kInvalidData);
        }
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].text, "class is lookup. class:" + folder + "/Class/PartStatus.xml<hr=0xA4C00001>");
    }

    std::shared_ptr<CMetaProperty2024> quantity, color;
    // Property lookup by name ignores letter case for both "quantity" and "COLOR".
    ASSERT_TRUE(part->GetProperty("quantity", quantity));
    EXPECT_EQ(quantity->GetDisplayName(), "\xE6\x95\xB0\xE9\x87\x8F");
    ASSERT_TRUE(part->GetProperty("COLOR", color));
    std::vector<std::string> colors;
    // Enum values come back in file order.
    color->GetEnumValues(colors);
    EXPECT_EQ(colors, (std::vector<std::string>{"Red", "Green", "Blue"}));
}

// recycleable="" and authorizable="no" are accepted, so those attributes only need to be present.
TEST(MetaClass2024Loader, TypeAndClassIdConversions)
{
    TempDir dir;
    auto write = [&](const std::string& type, const std::string& classId) {
        WriteFile(dir / "Class/C.xml", "<ClassMeta><Class type=\"" + type + "\" internalName=\"C\" displayname=\"C\" classid=\"" +
                                           classId + "\" table=\"T_C\" recycleable=\"\" authorizable=\"no\"/></ClassMeta>");
    };
    // Only the exact text "1" marks a lookup. The values "0", "01", " 1", "2" and the empty type
    // all count as plain classes and load.
    for (const char* type : {"0", "01", " 1", "2", ""}) {
        write(type, "1");
        EXPECT_FALSE(CMetaClass2024Loader::IsLookup(dir.Str(), "C")) << "type '" << type << "'";
        EXPECT_NO_THROW(CMetaClass2024Loader::Load(dir.Str(), "C")) << "type '" << type << "'";
    }
    // The id takes the leading number of the text. Trailing letters are ignored ("12ab" gives 12),
    // and leading blanks and "+" are allowed ("  +7" gives 7). -1 wraps to 4294967295, and
    // 2147483647 is the largest accepted.
    const std::vector<std::pair<std::string, uint32_t>> ids = {
        {"1001", 1001u}, {"12ab", 12u}, {"-1", 4294967295u}, {"  +7", 7u}, {"2147483647", 2147483647u}};
    for (const auto& [text, id] : ids) {
        write("0", text);
        EXPECT_EQ(CMetaClass2024Loader::Load(dir.Str(), "C")->GetClassId(), id) << text;
    }
    // Conversion failures are the standard ones and write no record.
    LogCapture log;
    write("0", "abc");
    EXPECT_THROW(CMetaClass2024Loader::Load(dir.Str(), "C"), std::invalid_argument);
    write("0", "");
    EXPECT_THROW(CMetaClass2024Loader::Load(dir.Str(), "C"), std::invalid_argument);
    // 2147483648 is one past the signed 32-bit maximum. It is refused with std::out_of_range even
    // though the unsigned id could hold it.
    write("0", "2147483648");
    EXPECT_THROW(CMetaClass2024Loader::Load(dir.Str(), "C"), std::out_of_range);
    EXPECT_TRUE(log.Records().empty());
}

// The comment and unknown elements add nothing, and behaviour names keep repeats and blanks.
// Properties from several Properties elements are merged, and the first of a name wins regardless
// of case. So "p1" (F2) is dropped, while P2 (F3) is kept.
TEST(MetaClass2024Loader, ChildrenOfOtherNamesAndEmptyLists)
{
    TempDir dir;
    WriteFile(dir / "Class/C.xml", R"(<ClassMeta><Class type="0" internalName="C" displayname="C" classid="5" table="T_C" recycleable="1" authorizable="1">
  <!-- comment -->
  <Behaviors><Behavior internalName="A"/><Behavior/><Other internalName="X"/><Behavior internalName="A"/></Behaviors>
  <Unknown><Property internalName="Skipped" displayname="" field=""/></Unknown>
  <Properties><Property internalName="P1" displayname="" field="F1"/></Properties>
  <Properties><Property internalName="p1" displayname="" field="F2"/><Property internalName="P2" displayname="" field="F3"/></Properties>
</Class></ClassMeta>)");
    const auto c = CMetaClass2024Loader::Load(dir.Str(), "C");
    EXPECT_EQ(c->GetBehaviors(), (std::vector<std::string>{"A", "", "A"}));
    const auto properties = c->GetProperties();
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0]->GetField(), "F1");
    EXPECT_EQ(properties[1]->GetField(), "F3");
    // A Property with no DataType child loads with an empty type instead of failing.
    EXPECT_EQ(properties[0]->GetType(), "") << "no DataType: empty type";

    // A class element with no children gives empty behaviour and property lists.
    WriteFile(dir / "Class/Bare.xml",
              R"(<ClassMeta><Class type="0" internalName="Bare" displayname="" classid="6" table="" recycleable="" authorizable=""/></ClassMeta>)");
    const auto bare = CMetaClass2024Loader::Load(dir.Str(), "Bare");
    EXPECT_TRUE(bare->GetBehaviors().empty());
    EXPECT_TRUE(bare->GetProperties().empty());
}

// Methods keep file order, and GetMethod finds "checkout" regardless of case.
TEST(MetaBehavior2024Loader, BehaviourFileOfTheFixture)
{
    const auto base = CMetaBehavior2024Loader::Load(FixtureMeta(), "BaseBehavior");
    EXPECT_EQ(base->GetInternalName(), "BaseBehavior");
    EXPECT_EQ(base->GetDisplayName(), "Base");
    EXPECT_EQ(base->GetMethodsInternalName(), (std::vector<std::string>{"Create", "Delete", "CheckOut"}));
    EXPECT_EQ(base->GetMethod("checkout")->GetDisplayName(), "Check out");
    const auto properties = base->GetProperties();
    ASSERT_EQ(properties.size(), 4u);
    EXPECT_EQ(View(*properties[0]), (PropertyView{"Creator", "CREATOR", "int64", "", "", "", "", 0, 0}));
    EXPECT_EQ(View(*properties[1]), (PropertyView{"CreateTime", "CREATE_TIME", "datetime", "", "", "", "", 0, 0}));

    // A behaviour file with no Methods or Properties gives empty lists, not a failure.
    const auto none = CMetaBehavior2024Loader::Load(FixtureMeta(), "DisableSnapshot");
    EXPECT_TRUE(none->GetMethods().empty());
    EXPECT_TRUE(none->GetProperties().empty());
}

// Only the last Methods element sets the list of method names. The Ignored and Note elements are
// skipped, and the second "Code" property (C2) loses to the first.
TEST(MetaBehavior2024Loader, LastMethodsElementAndFirstPropertyOfAName)
{
    TempDir dir;
    WriteFile(dir / "Behavior/B.xml", R"(<BehaviorMeta><Behavior internalName="B" displayname="B" authorizable="x">
  <Methods><Method internalName="Old" displayname="" authorizable=""/></Methods>
  <Ignored/>
  <Methods><Note/><Method internalName="New" displayname="" authorizable=""/></Methods>
  <Properties><Property internalName="Code" displayname="" field="C1"/><Property internalName="CODE" displayname="" field="C2"/></Properties>
</Behavior></BehaviorMeta>)");
    const auto b = CMetaBehavior2024Loader::Load(dir.Str(), "B");
    EXPECT_EQ(b->GetMethodsInternalName(), (std::vector<std::string>{"New"}));
    // The method index adds each "Methods" element to the one before.
    EXPECT_TRUE(b->ExistMethod("Old"));
    EXPECT_TRUE(b->ExistMethod("new"));
    EXPECT_EQ(b->GetMethod("old")->GetInternalName(), "Old");
    ASSERT_EQ(b->GetProperties().size(), 1u);
    EXPECT_EQ(b->GetProperties()[0]->GetField(), "C1");
}

// Worked values: precision 70000 keeps its low 16 bits, 70000 − 65536 = 4464. Length -1 wraps to
// 4294967295. The type "3abc" is read as code 3, which gives int32. In the two-DataType case the
// second sets type 3 but not ref_class, so "Unit" survives. Reference attributes match in any case
// (REF_CLASS_TYPE="Lookup").
TEST(MetaProperty2024Loader, DataTypeTable)
{
    struct Case {
        const char* label;
        const char* dataTypes;  // the DataType (and EnumValues) children
        PropertyView expected;
        std::vector<std::string> enums;
    };
    const std::vector<Case> cases = {
        {"string", R"(<DataType type="9" length="255"/>)", {"P", "F", "string", "", "", "", "", 255, 0}, {}},
        {"every code", R"(<DataType type="13"/>)", {"P", "F", "json_object", "", "", "", "", 0, 0}, {}},
        {"digits then text", R"(<DataType type="3abc"/>)", {"P", "F", "int32", "", "", "", "", 0, 0}, {}},
        {"precision cut to 16 bits", R"(<DataType type="5" precision="70000" length=""/>)",
         {"P", "F", "float64", "", "", "", "", 0, 4464}, {}},
        {"negative length wraps", R"(<DataType type="9" length="-1"/>)",
         {"P", "F", "string", "", "", "", "", 4294967295u, 0}, {}},
        {"lookup", R"(<DataType type="11" REF_CLASS_TYPE="Lookup" ref_class="PartStatus" ref_by_value="no"/>)",
         {"P", "F", "lookup", "PartStatus", "", "", "", 0, 0}, {}},
        {"lookup without class", R"(<DataType type="11" ref_class_type="lookup"/>)",
         {"P", "F", "lookup", "", "", "", "", 0, 0}, {}},
        {"references ignored for other types", R"(<DataType type="9" ref_by_value="yes" ref_class="X"/>)",
         {"P", "F", "string", "", "", "", "", 0, 0}, {}},
        {"second DataType overwrites what it sets",
         R"(<DataType type="11" ref_class_type="lookup" ref_class="Unit" length="8" precision="2" defaultval="d" max="9" min="1"/><DataType type="3"/>)",
         {"P", "F", "int32", "Unit", "", "", "", 8, 2}, {}},
        {"enum values", R"(<DataType type="9"/><EnumValues><VALUE>A</VALUE><VALUE/><Other/><VALUE>A</VALUE></EnumValues><EnumValues/>)",
         {"P", "F", "string", "", "", "", "", 0, 0}, {"A", "", "A"}},
        {"no DataType", R"(<Other type="9"/>)", {"P", "F", "", "", "", "", "", 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case is wrapped in the same Property element, so name P, field F and display name D
        // are shared.
        const auto p = PropertyFrom(std::string(R"(<Property internalName="P" displayname="D" field="F">)") +
                                    c.dataTypes + "</Property>");
        EXPECT_EQ(View(*p), c.expected);
        // A property counts as a lookup exactly when it holds a lookup class. So "lookup without
        // class" has type lookup, yet IsLookupProperty is false.
        EXPECT_EQ(p->IsLookupProperty(), !c.expected.lookup.empty());
        std::vector<std::string> enums;
        p->GetEnumValues(enums);
        EXPECT_EQ(enums, c.enums);
    }
    // Display name is read from the Property element itself, even when it has no children.
    EXPECT_EQ(PropertyFrom(R"(<Property internalName="P" displayname="D" field="F"/>)")->GetDisplayName(), "D");
}

// Codes 6, 10, 14 and -1 are refused by the type conversion. Type 11 is refused when it is marked
// ref by value, or when ref_class_type is not lookup, and both of those checks report from
// LoadPropertyDataType.
TEST(MetaProperty2024Loader, RefusedDataTypes)
{
    struct Case {
        const char* dataType;
        const char* function;
        std::string text;
    };
    const std::vector<Case> cases = {
        {R"(type="6")", "CMetaProperty2024Loader::ConvertDataType", "Data type not support.type:6"},
        {R"(type="10")", "CMetaProperty2024Loader::ConvertDataType", "Data type not support.type:10"},
        {R"(type="14")", "CMetaProperty2024Loader::ConvertDataType", "Data type not support.type:14"},
        {R"(type="-1")", "CMetaProperty2024Loader::ConvertDataType", "Data type not support.type:-1"},
        {R"(type="11" ref_by_value="yes" ref_class_type="no")", "CMetaProperty2024Loader::LoadPropertyDataType",
         "Property ref class type is ref by value.property:P"},
        {R"(type="11" ref_class="X")", "CMetaProperty2024Loader::LoadPropertyDataType",
         "Property ref class type is not lookup.property:P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataType);
        // A new capture per case, so each case sees only its own single record.
        LogCapture log;
        try {
            PropertyFrom(std::string(R"(<Property internalName="P" displayname="D" field="F"><DataType )") +
                         c.dataType + "/></Property>");
            ADD_FAILURE() << "no exception";
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), kInvalidData);
        }
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].function, c.function);
        EXPECT_EQ(log.Records()[0].key, "errormsg");
        EXPECT_EQ(log.Records()[0].level, 40000);
        EXPECT_EQ(log.Records()[0].text, c.text + "<hr=0xA4C00001>");
    }
    // A type with no leading digit gives std::invalid_argument. A length of 4294967296 (2^32), one
    // past what -1 wraps to, gives std::out_of_range. Neither is a CKELException.
    EXPECT_THROW(PropertyFrom(R"(<Property internalName="P" displayname="D" field="F"><DataType type="x"/></Property>)"),
                 std::invalid_argument);
    EXPECT_THROW(
        PropertyFrom(R"(<Property internalName="P" displayname="D" field="F"><DataType type="9" length="4294967296"/></Property>)"),
        std::out_of_range);
}

// Each fault written into a copy of the fixture: the loader that meets it logs one
// error record and throws its code.
TEST(MetaLoaders, FaultsInACopyOfTheFixture)
{
    using Loader = std::function<void(const std::string&)>;
    // Each loader is bound to the fixture name it reads, so the fault table only needs to supply
    // the folder.
    const Loader isLookupItem = [](const std::string& f) { CMetaClass2024Loader::IsLookup(f, "Item"); };
    const Loader loadItem = [](const std::string& f) { CMetaClass2024Loader::Load(f, "Item"); };
    const Loader loadBase = [](const std::string& f) { CMetaBehavior2024Loader::Load(f, "BaseBehavior"); };
    // The whole opening tag is matched, and Edit replaces every occurrence. Only the class element
    // therefore loses authorizable, while the other authorizable="true" occurrences in the file
    // stay.
    const std::string itemOpen =
        R"(<Class type="0" internalName="Item" displayname="Item" classid="1000" table="T_ITEM" recycleable="true" authorizable="true">)";
    struct Fault {
        const char* label;
        const char* file;
        std::string from, to;
        Loader load;
        int32_t code;
        const char* function;
        std::string text;  // "@" stands for the copied folder
    };
    const std::vector<Fault> faults = {
        {"no Domains", "Meta.xml", "Domains>", "Domainz>", [](const std::string& f) { CMeta2024Loader::LoadDomains(f); },
         kNodeMissing, "CMeta2024Loader::LoadDomains", "Domains node not exists. file:@/Meta.xml"},
        {"no CommonClasses", "Meta.xml", "CommonClasses>", "Classes>",
         [](const std::string& f) { CMeta2024Loader::LoadClasses(f); }, kNodeMissing, "CMeta2024Loader::LoadClasses",
         "CommonClasses node not exists. file:@/Meta.xml"},
        {"no ClassHierarchy", "Relationship/ClassHierarchy.xml", "ClassHierarchy>", "Hierarchy>",
         [](const std::string& f) { CClassHierarchy2024Loader::Load(f); }, kNodeMissing, "CClassHierarchy2024Loader::Load",
         "ClassHierarchy node not exists. file:@/Relationship/ClassHierarchy.xml"},
        {"no class element", "Class/Item.xml", "ClassMeta>", "ClassMetaX>", isLookupItem, kNodeMissing,
         "CMetaClass2024Loader::IsLookup", "class node not exists. class:@/Class/Item.xml"},
        {"no type", "Class/Item.xml", R"( type="0")", "", isLookupItem, kAttributeMissing, "CMetaClass2024Loader::IsLookup",
         "class node attribute (type) not exists. class:@/Class/Item.xml"},
        {"no type, load", "Class/Item.xml", R"( type="0")", "", loadItem, kAttributeMissing, "CMetaClass2024Loader::Load",
         "class node attribute (type) not exists. class:@/Class/Item.xml"},
        {"lookup loaded as class", "Class/Item.xml", R"( type="0")", R"( type="1")", loadItem, kInvalidData,
         "CMetaClass2024Loader::Load", "class is lookup. class:@/Class/Item.xml"},
        {"no internalName", "Class/Item.xml", R"( internalName="Item")", "", loadItem, kAttributeMissing,
         "CMetaClass2024Loader::LoadMetaClass", "class node attribute (internalName) not exists."},
        {"no displayname", "Class/Item.xml", R"( displayname="Item")", "", loadItem, kAttributeMissing,
         "CMetaClass2024Loader::LoadMetaClass", "class node attribute (displayname) not exists."},
        {"no classid", "Class/Item.xml", R"( classid="1000")", "", loadItem, kAttributeMissing,
         "CMetaClass2024Loader::LoadMetaClass", "class node attribute (classid) not exists. class:Item"},
        {"no table", "Class/Item.xml", R"( table="T_ITEM")", "", loadItem, kAttributeMissing,
         "CMetaClass2024Loader::LoadMetaClass", "class node attribute (table) not exists. class:Item"},
        {"no recycleable", "Class/Item.xml", R"( recycleable="true")", "", loadItem, kAttributeMissing,
         "CMetaClass2024Loader::LoadMetaClass", "class node attribute (recycleable) not exists. class:Item"},
        {"no authorizable", "Class/Item.xml", itemOpen, R"(<Class type="0" internalName="Item" displayname="Item" classid="1000" table="T_ITEM" recycleable="true">)",
         loadItem, kAttributeMissing, "CMetaClass2024Loader::LoadMetaClass",
         "class node attribute (authorizable) not exists. class:Item"},
        {"property without internalName", "Class/Item.xml", R"(internalName="Code" )", "", loadItem, kAttributeMissing,
         "CMetaProperty2024Loader::Load", "property node attribute (internalName) not exists."},
        {"property without field", "Class/Item.xml", R"( field="CODE")", "", loadItem, kAttributeMissing,
         "CMetaProperty2024Loader::Load", "property node attribute (field) not exists. property:Code"},
        {"data type without type", "Class/Item.xml", R"(<DataType type="9" length="64"/>)", R"(<DataType length="64"/>)",
         loadItem, kAttributeMissing, "CMetaProperty2024Loader::LoadPropertyDataType",
         "property data type  node attribute (type) not exists.property:Code"},
        {"unsupported data type", "Class/Item.xml", R"(<DataType type="13"/>)", R"(<DataType type="6"/>)", loadItem,
         kInvalidData, "CMetaProperty2024Loader::ConvertDataType", "Data type not support.type:6"},
        {"no behavior element", "Behavior/BaseBehavior.xml", "BehaviorMeta>", "BehaviorMetaX>", loadBase, kNodeMissing,
         "CMetaBehavior2024Loader::Load", "behavior node not exists. behavior:@/Behavior/BaseBehavior.xml"},
        {"behaviour without internalName", "Behavior/BaseBehavior.xml", R"(<Behavior internalName="BaseBehavior")",
         "<Behavior", loadBase, kAttributeMissing, "CMetaBehavior2024Loader::LoadMetaBehavior",
         "Behavior node attribute (internalName) not exists."},
        {"behaviour without displayname", "Behavior/BaseBehavior.xml", R"( displayname="Base")", "", loadBase,
         kAttributeMissing, "CMetaBehavior2024Loader::LoadMetaBehavior",
         "behavior node attribute (dislayName) not exists. behavior:BaseBehavior"},
        {"method without authorizable", "Behavior/BaseBehavior.xml",
         R"(displayname="Check out" authorizable="true")", R"(displayname="Check out")", loadBase, kAttributeMissing,
         "CMetaBehavior2024Loader::LoadMetaMethod", "behavior node attribute (authorizable) not exists. behavior:CheckOut"},
        {"method without internalName", "Behavior/BaseBehavior.xml", R"(internalName="Delete" )", "", loadBase,
         kAttributeMissing, "CMetaBehavior2024Loader::LoadMetaMethod", "Behavior node attribute (internalName) not exists."},
        {"behaviour property refused", "Behavior/BaseBehavior.xml", R"(<DataType type="12"/>)", R"(<DataType type="10"/>)",
         loadBase, kInvalidData, "CMetaProperty2024Loader::ConvertDataType", "Data type not support.type:10"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.label);
        // Each fault gets its own fresh copy under dir/Meta, so an edit never carries into the
        // next case.
        TempDir dir;
        const std::string folder = (dir / "Meta").string();
        CopyTree(FixtureMeta(), folder);
        Edit(folder, f.file, f.from, f.to);
        LogCapture log;
        try {
            f.load(folder);
            ADD_FAILURE() << "no exception";
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), f.code);
        }
        std::string text = f.text;
        // The first "@" in the expected text is replaced by the copied folder.
        if (const size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, folder);
        char hr[32];
        // The code is cast to unsigned for %X, so a code printed from kNodeMissing ends the
        // message as "<hr=0xA4C0004A>". Uppercase hex matches the suffix the loaders write.
        std::snprintf(hr, sizeof(hr), "<hr=0x%X>", static_cast<uint32_t>(f.code));
        // Fatal inside the loop: a wrong record count stops the test before the record is indexed.
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].function, f.function);
        EXPECT_EQ(log.Records()[0].key, "errormsg");
        EXPECT_EQ(log.Records()[0].level, 40000);
        EXPECT_EQ(log.Records()[0].text, text + hr);
    }
}

TEST(MetaLoaders, AFileThatCannotBeReadEndsTheLoad)
{
    TempDir dir;
    CopyTree(FixtureMeta(), dir.Path());
    // Item.xml is malformed XML with an unclosed Class. The second name has no file at all, and
    // both end with FileError.
    WriteFile(dir / "Class/Item.xml", "<ClassMeta><Class type=\"0\"></ClassMeta>");
    for (const char* name : {"Item", "Missing"}) {
        LogCapture log;
        try {
            CMetaClass2024Loader::Load(dir.Str(), name);
            ADD_FAILURE() << "no exception for " << name;
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), KELCode::FileError);
            // The description names the file that could not be read, built from the name as asked.
            EXPECT_NE(e.GetDescription().find(dir.Str() + "/Class/" + name + ".xml"), std::string::npos);
        }
        EXPECT_EQ(log.Records().size(), 1u);
    }
}
