// The whole model of a folder: inheritance, behaviours, lookups, links, domains.
#include "FixtureEdit.h"
#include "MetaFixture.h"
#include "MetaBehavior2024.h"
#include "MetaClass2024.h"
#include "MetaClass2024Loader.h"
#include "MetaDictionary2024.h"
#include "MetaDomain2024.h"
#include "MetaLink2024.h"
#include "MetaLookup2024.h"
#include "MetaProperty2024.h"
#include "kel/exception.h"

#include <testsupport/TempDir.h>

#include <gtest/gtest.h>

#include <functional>

using testsupport::CopyTree;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Collects the internal names in list order, so comparing with a vector checks both which
// properties there are and their order.
std::vector<std::string> Names(const std::vector<std::shared_ptr<CMetaProperty2024>>& properties)
{
    std::vector<std::string> names;
    for (const auto& p : properties) names.push_back(p->GetInternalName());
    return names;
}

// The same as Names for any element list that has GetInternalName, such as classes, lookups,
// behaviours and links.
template <typename T>
std::vector<std::string> ElementNames(const std::vector<std::shared_ptr<T>>& elements)
{
    std::vector<std::string> names;
    for (const auto& e : elements) names.push_back(e->GetInternalName());
    return names;
}

// Loads the fixture folder once for the whole suite into one shared dictionary. Its tests reach it
// only through the const Dict(), so no test can change what another sees. Tests that edit the
// metadata copy it to a TempDir and load their own dictionary instead.
class FixtureDictionary : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dictionary = new CMetaDictionary2024();
        s_dictionary->Load(FixtureMeta());
    }
    static void TearDownTestSuite()
    {
        // Reset to null so that no later suite reaches a deleted dictionary through the static
        // pointer.
        delete s_dictionary;
        s_dictionary = nullptr;
    }
    const CMetaDictionary2024& Dict() const { return *s_dictionary; }
    static CMetaDictionary2024* s_dictionary;
};
CMetaDictionary2024* FixtureDictionary::s_dictionary = nullptr;

}  // namespace

TEST_F(FixtureDictionary, ElementListsInLoadOrder)
{
    // Members that only the domain lists come after those of Meta.xml.
    EXPECT_EQ(ElementNames(Dict().GetClasses()),
              (std::vector<std::string>{"Item", "Part", "Product", "Document", "FileObject", "DocFile", "Person",
                                        "ChangeRequest"}));
    // Of these element lists, ChangeRequest, ChangeBehavior and ChangeAffects come last because
    // only the Engineering domain names them.
    EXPECT_EQ(ElementNames(Dict().GetLookups()), (std::vector<std::string>{"PartStatus", "Unit"}));
    EXPECT_EQ(ElementNames(Dict().GetBehaviors()),
              (std::vector<std::string>{"BaseBehavior", "VersionBehavior", "FileBehavior", "DisableSnapshot",
                                        "ChangeBehavior"}));
    EXPECT_EQ(ElementNames(Dict().GetLinks()),
              (std::vector<std::string>{"BOM", "PartDocLink", "DocumentExternRef", "ChangeAffects"}));
    // The fixture defines a single domain.
    ASSERT_EQ(Dict().GetDomains().size(), 1u);
}

TEST_F(FixtureDictionary, OwnInheritedAndBehaviourPropertiesInOrder)
{
    // Item's own Code, Name and Extra, then the four BaseBehavior properties (the same four close
    // the BOM and ChangeRequest lists below).
    const std::vector<std::string> item = {"Code", "Name", "Extra", "Creator", "CreateTime", "Modifier", "ModifyTime"};
    const std::vector<std::string> partOwn = {"Quantity", "Weight", "Ratio", "Level", "Status", "Unit", "ReleaseDate",
                                              "Color"};
    const std::vector<std::string> version = {"Revision", "Iteration", "IsLatest"};
    // Concatenates the groups in the order given, to spell out own, then inherited, then behaviour
    // properties.
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* name;
        std::vector<std::string> properties;
        std::vector<std::string> behaviourNames;
    };
    // The names are looked up in mixed case on purpose, while the expected lists keep each file's
    // own spelling. Worked example for Product: its own "code" and "Series" come first, then
    // Part's completed list. Item's Code drops out of that list because "code" matches it without
    // regard to case. The list keeps its order, so VersionBehavior's three come last.
    const std::vector<Case> cases = {
        {"Item", item, {"BaseBehavior"}},
        {"part", join({partOwn, item, version}), {"VersionBehavior", "BaseBehavior"}},
        // Product redefines "code"; its parent Part was completed before it.
        {"PRODUCT", join({{"code", "Series"}, partOwn, {"Name", "Extra", "Creator", "CreateTime", "Modifier", "ModifyTime"},
                          version}),
         {"VersionBehavior", "BaseBehavior"}},
        // Document's own Revision wins over VersionBehavior's.
        {"Document", join({{"DocType", "Revision"}, item, {"Iteration", "IsLatest"}}),
         {"VersionBehavior", "DisableSnapshot", "BaseBehavior"}},
        {"FileObject", {"FileName", "FileSize", "Vault", "CompressFlag"}, {"FileBehavior"}},
        {"DocFile", {"Checksum", "FileName", "FileSize", "Vault", "CompressFlag"}, {"FileBehavior"}},
        {"ChangeRequest", {"Title", "ChangeReason", "Creator", "CreateTime", "Modifier", "ModifyTime"},
         {"ChangeBehavior", "BaseBehavior"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto metaClass = Dict().GetClass(c.name);
        EXPECT_EQ(Names(metaClass->GetProperties()), c.properties);
        // The behaviour names are the class's own ones first, then those it inherits, each listed
        // once; DocFile gets only FileObject's FileBehavior.
        EXPECT_EQ(metaClass->GetBehaviors(), c.behaviourNames);
        for (const std::string& b : c.behaviourNames) EXPECT_TRUE(metaClass->SupportBehavior(b)) << b;
    }

    std::shared_ptr<CMetaProperty2024> p;
    // The field PRODUCT_CODE proves that the look-up finds Product's redefinition and not the
    // inherited Code.
    ASSERT_TRUE(Dict().GetClass("Product")->GetProperty("CODE", p));
    EXPECT_EQ(p->GetField(), "PRODUCT_CODE");
    ASSERT_TRUE(Dict().GetClass("Document")->GetProperty("revision", p));
    EXPECT_EQ(p->GetField(), "DOC_REV");
    ASSERT_TRUE(Dict().GetClass("Part")->GetProperty("Status", p));
    EXPECT_EQ(p->GetLookupClass(), "PartStatus");
    EXPECT_TRUE(Dict().ExistLookup(p->GetLookupClass()));
    EXPECT_FALSE(Dict().GetClass("Part")->SupportBehavior("FileBehavior"));

    // Behaviour and inherited properties are the very objects of their source.
    std::shared_ptr<CMetaProperty2024> fromBehaviour, fromClass;
    ASSERT_TRUE(Dict().GetBehavior("basebehavior")->GetProperty("Creator", fromBehaviour));
    ASSERT_TRUE(Dict().GetClass("Product")->GetProperty("creator", fromClass));
    // Compares the shared_ptr values themselves, so the test passes only when the class holds the
    // behaviour's very object.
    EXPECT_EQ(fromBehaviour, fromClass);

    // Links take their behaviours' properties after their own.
    const auto bom = Dict().GetLink("bom");
    // BOM's own Quantity and FindNumber come first, then the four BaseBehavior properties.
    EXPECT_EQ(Names(bom->GetProperties()),
              (std::vector<std::string>{"Quantity", "FindNumber", "Creator", "CreateTime", "Modifier", "ModifyTime"}));
    ASSERT_TRUE(bom->GetProperty("quantity", p));
    EXPECT_EQ(p->GetType(), "float64");
}

TEST_F(FixtureDictionary, LookUpsInAnyCaseByIdAndThroughTheHierarchy)
{
    // The same shared_ptr comes back whatever the case of the name, so the index holds one object
    // for each class.
    EXPECT_EQ(Dict().GetClass("PART"), Dict().GetClass("Part"));
    EXPECT_EQ(Dict().GetClass(1001u), Dict().GetClass("part"));
    EXPECT_EQ(Dict().GetClass(1300u)->GetTableName(), "T_CHANGEREQUEST");
    EXPECT_TRUE(Dict().ExistClass(1101u));
    // 3001 is PartStatus's own id (checked below): ids of lookups are not found among the class
    // ids.
    EXPECT_FALSE(Dict().ExistClass(3001u)) << "a lookup is no class";
    EXPECT_FALSE(Dict().ExistClass("PartStatus"));
    EXPECT_TRUE(Dict().ExistLookup("PARTSTATUS"));
    EXPECT_TRUE(Dict().ExistBehavior("changebehavior"));
    EXPECT_TRUE(Dict().ExistDomain("engineering"));
    EXPECT_FALSE(Dict().ExistLink("Part"));

    std::shared_ptr<CMetaClass2024> keep = Dict().GetClass("Item");
    // The failed call must not reset `keep`, so the test can still read Item's name through it
    // afterwards.
    EXPECT_FALSE(Dict().ExistClass("Nothing", keep));
    EXPECT_EQ(keep->GetInternalName(), "Item") << "a miss leaves the out-parameter";
    EXPECT_TRUE(Dict().ExistClass("docfile", keep));
    EXPECT_EQ(keep->GetClassId(), 1101u);
    std::shared_ptr<CMetaLink2024> link;
    ASSERT_TRUE(Dict().ExistLink("DOCUMENTEXTERNREF", link));
    EXPECT_TRUE(link->SupportBehavior("disablesnapshot"));
    EXPECT_EQ(link->GetHistoryTableName(), "H_DOCEXTREF");
    std::shared_ptr<CMetaBehavior2024> behavior;
    ASSERT_TRUE(Dict().ExistBehavior("VersionBehavior", behavior));
    // Method names keep the order the behaviour file gives them.
    EXPECT_EQ(behavior->GetMethodsInternalName(), (std::vector<std::string>{"Revise", "CheckIn"}));

    struct Roles {
        const char* link;
        const char* roleA;
        const char* classA;
        const char* roleB;
        const char* classB;
        uint32_t id;
    };
    // Each link's roles carry the class names as the link file spells them; the link is looked up
    // in mixed case.
    for (const Roles& r : {Roles{"BOM", "parent", "Part", "child", "Part", 2001},
                           Roles{"partdoclink", "part", "Part", "document", "Document", 2002},
                           Roles{"ChangeAffects", "change", "ChangeRequest", "affected", "Item", 2004}}) {
        const auto l = Dict().GetLink(r.link);
        EXPECT_EQ(l->GetRoleA(), r.roleA) << r.link;
        EXPECT_EQ(l->GetRoleAClassName(), r.classA) << r.link;
        EXPECT_EQ(l->GetRoleB(), r.roleB) << r.link;
        EXPECT_EQ(l->GetRoleBClassName(), r.classB) << r.link;
        EXPECT_EQ(l->GetClassId(), r.id) << r.link;
    }

    const auto status = Dict().GetLookup("partstatus");
    EXPECT_EQ(status->GetClassId(), 3001);
    std::string value, description;
    // Item 1 of PartStatus holds the value and its description; the index of "KG" in Unit is 2.
    ASSERT_TRUE(status->GetLookupItem(1, value, description));
    EXPECT_EQ(value, "Released");
    EXPECT_EQ(description, "Released for production");
    int32_t index = 0;
    ASSERT_TRUE(Dict().GetLookup("UNIT")->GetLookupIndex("KG", index));
    EXPECT_EQ(index, 2);

    const auto domain = Dict().GetDomain("Engineering");
    EXPECT_EQ(domain->GetInternalName(), "Engineering");
    // The domain's lists keep the spelling and order of its own file, so ChangeRequest comes
    // before Part here.
    EXPECT_EQ(domain->GetClasses(), (std::vector<std::string>{"ChangeRequest", "Part"}));
    EXPECT_EQ(domain->GetLinks(), (std::vector<std::string>{"ChangeAffects"}));
    EXPECT_EQ(domain->GetBehaviors(), (std::vector<std::string>{"ChangeBehavior", "BaseBehavior"}));

    // Subclass names come back lower-cased and in name order. The later test proves the order:
    // "kit", which is added after Product in the file, still comes first.
    EXPECT_EQ(Dict().GetSubClasses("ITEM"), (std::vector<std::string>{"document", "part"}));
    EXPECT_EQ(Dict().GetSubClasses("Part"), (std::vector<std::string>{"product"}));
    EXPECT_TRUE(Dict().GetSubClasses("Product").empty());
    EXPECT_TRUE(Dict().GetSubClasses("Unknown").empty());
    EXPECT_EQ(Dict().GetParentClass("PRODUCT"), "Part");
    EXPECT_EQ(Dict().GetParentClass("docfile"), "FileObject");
    // A root class has the empty text as its parent; parent names keep the class's own spelling.
    EXPECT_EQ(Dict().GetParentClass("Item"), "");

    // A copy hands out the very same objects.
    const CMetaDictionary2024 copy = Dict();
    // A copy of the dictionary shares its element objects instead of loading them again.
    EXPECT_EQ(copy.GetClass("Part"), Dict().GetClass("Part"));
}

TEST_F(FixtureDictionary, MissesLogAndThrowWithTheCallersSpelling)
{
    struct Case {
        const char* label;
        std::function<void()> call;
        int32_t code;
        const char* function;
        const char* text;
    };
    // Each miss must throw one CKELException and log exactly one record that names the dictionary
    // method. The record text repeats the name as the caller spelled it and ends with the code.
    // The codes are larger than INT32_MAX, so they are cast to int32_t to compare with GetCode.
    const std::vector<Case> cases = {
        {"class", [&] { Dict().GetClass("NoSuchPart"); }, static_cast<int32_t>(0xA4C00050),
         "CMetaDictionary2024::GetClass", "class not exist.class:NoSuchPart<hr=0xA4C00050>"},
        {"lookup as class", [&] { Dict().GetClass("PartStatus"); }, static_cast<int32_t>(0xA4C00050),
         "CMetaDictionary2024::GetClass", "class not exist.class:PartStatus<hr=0xA4C00050>"},
        {"class id", [&] { Dict().GetClass(42u); }, static_cast<int32_t>(0xA4C00050), "CMetaDictionary2024::GetClass",
         "class not exist.class,classID=:42<hr=0xA4C00050>"},
        {"link", [&] { Dict().GetLink("Bom2"); }, static_cast<int32_t>(0xA4C00051), "CMetaDictionary2024::GetLink",
         "link not exist.link:Bom2<hr=0xA4C00051>"},
        {"lookup", [&] { Dict().GetLookup("Part"); }, static_cast<int32_t>(0xA4C0004F), "CMetaDictionary2024::GetLookup",
         "lookup not exist.lookup:Part<hr=0xA4C0004F>"},
        {"domain", [&] { Dict().GetDomain("Sales"); }, static_cast<int32_t>(0xA4C0004F), "CMetaDictionary2024::GetDomain",
         "domain not exist.domain:Sales<hr=0xA4C0004F>"},
        {"behaviour", [&] { Dict().GetBehavior("WorkflowBehavior"); }, static_cast<int32_t>(0xA4C0010C),
         "CMetaDictionary2024::GetBehavior", "behavior not exist.behavior:WorkflowBehavior<hr=0xA4C0010C>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh capture for each case, so the count of one record covers this call only.
        LogCapture log;
        try {
            c.call();
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << "no exception";
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), c.code);
        }
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].function, c.function);
        EXPECT_EQ(log.Records()[0].key, "errormsg");
        EXPECT_EQ(log.Records()[0].level, 40000);
        EXPECT_EQ(log.Records()[0].text, c.text);
    }
}

TEST(MetaDictionary2024, ParentListedAfterTheChildPassesOnlyItsOwnFile)
{
    TempDir dir;
    CopyTree(FixtureMeta(), dir.Path());
    // Meta.xml now lists Product before Part and Item, so Product is completed while Part holds
    // only what its own file gives.
    Replace(dir / "Meta.xml", R"(    <Class internalName="Item"/>
    <Class internalName="Part"/>
    <Class internalName="Product"/>)",
            R"(    <Class internalName="Product"/>
    <Class internalName="Part"/>
    <Class internalName="Item"/>)");
    CMetaDictionary2024 d;
    d.Load(dir.Str());
    const auto product = d.GetClass("Product");
    // Expected: Product's own properties, then Part's own file properties and VersionBehavior's,
    // but none of Item's or BaseBehavior's, since Part had not inherited them yet.
    EXPECT_EQ(Names(product->GetProperties()),
              (std::vector<std::string>{"code", "Series", "Quantity", "Weight", "Ratio", "Level", "Status", "Unit",
                                        "ReleaseDate", "Color", "Revision", "Iteration", "IsLatest"}));
    EXPECT_EQ(product->GetBehaviors(), (std::vector<std::string>{"VersionBehavior"}));
    EXPECT_FALSE(product->SupportBehavior("BaseBehavior"));
}

TEST(MetaDictionary2024, DuplicatesSharedIdsUnlistedChildrenAndMissingBehaviours)
{
    TempDir dir;
    CopyTree(FixtureMeta(), dir.Path());
    // "part" listed again in another case, a second class with Person's id, a
    // hierarchy child that no list names, and a behaviour nobody defines.
    Replace(dir / "Meta.xml", R"(<Class internalName="Person"/>)",
            R"(<Class internalName="part"/><Class internalName="Person"/><Class internalName="Contact"/>)");
    // Contact shares id 1200 with Person.
    WriteFile(dir / "Class/Contact.xml",
              R"(<ClassMeta><Class type="0" internalName="Contact" displayname="" classid="1200" table="T_CONTACT" recycleable="" authorizable=""/></ClassMeta>)");
    Replace(dir / "Relationship/ClassHierarchy.xml", "<Child>Product</Child>", "<Child>Product</Child><Child>Kit</Child>");
    Replace(dir / "Class/Person.xml", R"(<Behavior internalName="BaseBehavior"/>)",
            R"(<Behavior internalName="BaseBehavior"/><Behavior internalName="Ghost"/>)");
    Replace(dir / "Relationship/BOM.xml", R"(<Behavior internalName="BaseBehavior"/>)",
            R"(<Behavior internalName="LinkGhost"/><Behavior internalName="BaseBehavior"/>)");
    LogCapture log;
    CMetaDictionary2024 d;
    d.Load(dir.Str());
    const auto classes = ElementNames(d.GetClasses());
    // The second "part" is not added: Part stays once, at its first place, index 1.
    EXPECT_EQ(std::count(classes.begin(), classes.end(), "Part"), 1);
    EXPECT_EQ(classes[1], "Part");
    // Look-up by id finds Person, the first class with 1200. Contact is still reachable by name
    // and keeps its id.
    EXPECT_EQ(d.GetClass(1200u)->GetInternalName(), "Person");
    EXPECT_EQ(d.GetClass("contact")->GetClassId(), 1200u);
    // A hierarchy child with no class of its own still shows up among the subclasses and has a
    // parent, yet ExistClass stays false for it.
    EXPECT_EQ(d.GetSubClasses("part"), (std::vector<std::string>{"kit", "product"}));
    EXPECT_EQ(d.GetParentClass("KIT"), "Part");
    EXPECT_FALSE(d.ExistClass("Kit"));
    const auto person = d.GetClass("Person");
    // An unresolved behaviour name stays in the class's list, but the class does not support it.
    EXPECT_EQ(person->GetBehaviors(), (std::vector<std::string>{"BaseBehavior", "Ghost"}));
    EXPECT_FALSE(person->SupportBehavior("Ghost"));
    // The link keeps the unresolved name and still takes the behaviour after it.
    const auto bom = d.GetLink("BOM");
    EXPECT_EQ(bom->GetBehaviors(), (std::vector<std::string>{"LinkGhost", "BaseBehavior"}));
    EXPECT_FALSE(bom->SupportBehavior("LinkGhost"));
    EXPECT_TRUE(bom->SupportBehavior("BaseBehavior"));
    // Each unresolved behaviour gives one info note from Load and no error, so the load goes on.
    // The class note comes before the link note.
    const auto notes = log.WithKey("infomsg");
    ASSERT_EQ(notes.size(), 2u);
    for (const auto& note : notes) {
        EXPECT_EQ(note.function, "CMetaDictionary2024::Load");
        EXPECT_EQ(note.level, 20000);
    }
    EXPECT_EQ(notes[0].text, "class behavior abnormal.class:Person behavior:Ghost");
    EXPECT_EQ(notes[1].text, "link behavior abnormal.link:BOM behavior:LinkGhost");
    EXPECT_TRUE(log.WithKey("errormsg").empty());
}

TEST(MetaDictionary2024, ParentThatIsNoClassEndsTheLoad)
{
    // A lookup's name, an unknown name and the empty name all fail as parents; each ends the load
    // with one error record.
    for (const char* parent : {"PartStatus", "Nowhere", ""}) {
        SCOPED_TRACE(parent);
        TempDir dir;
        CopyTree(FixtureMeta(), dir.Path());
        // Inserts a Parent entry with Person as its child at the head of the hierarchy file.
        Replace(dir / "Relationship/ClassHierarchy.xml", "<ClassHierarchy>",
                std::string("<ClassHierarchy><Parent internalName=\"") + parent + "\"><Child>Person</Child></Parent>");
        LogCapture log;
        CMetaDictionary2024 d;
        try {
            d.Load(dir.Str());
            ADD_FAILURE() << "no exception";
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), static_cast<int32_t>(0xA4C00050));
        }
        ASSERT_EQ(log.WithKey("errormsg").size(), 1u);
        EXPECT_EQ(log.WithKey("errormsg")[0].text, std::string("class not exist.class:") + parent + "<hr=0xA4C00050>");
    }
}

// Names read out of the metadata become file names; none may lead out of the folder.
TEST(MetaDictionary2024, NamesThatWouldLeaveTheFolderAreRefused)
{
    TempDir dir;
    const auto folder = dir / "meta";
    CopyTree(FixtureMeta(), folder);
    // A well-formed class file outside the metadata folder that a crafted name reaches.
    WriteFile(dir / "Outside.xml",
              R"(<ClassMeta><Class type="0" internalName="Outside" displayname="" classid="9" table="T" recycleable="" authorizable=""/></ClassMeta>)");
    struct Case {
        const char* file;
        std::string from;
        std::string to;
        const char* function;
        std::string name;
    };
    // The cases use forward-slash and backslash climbs, an absolute path, a path into another
    // element folder, and a link name read from a domain file. The logged function is the loader
    // that met the name.
    const std::vector<Case> cases = {
        {"Meta.xml", R"(<Class internalName="Person"/>)", R"(<Class internalName="../../Outside"/>)",
         "CMetaClass2024Loader::IsLookup", "../../Outside"},
        {"Meta.xml", R"(<Behavior internalName="FileBehavior"/>)", R"(<Behavior internalName="..\..\Outside"/>)",
         "CMetaBehavior2024Loader::Load", "..\\..\\Outside"},
        {"Meta.xml", R"(<Relationship internalName="BOM"/>)", R"(<Relationship internalName="/etc/passwd"/>)",
         "CMetaLink2024Loader::Load", "/etc/passwd"},
        {"Meta.xml", R"(<Domain internalName="Engineering"/>)", R"(<Domain internalName="../Class/Item"/>)",
         "CMetaDomain2024Loader::Load", "../Class/Item"},
        {"Domain/Engineering.xml", R"(<Link internalName="ChangeAffects"/>)", R"(<Link internalName="../../Outside"/>)",
         "CMetaLink2024Loader::Load", "../../Outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is rebuilt each round, so only this case's edit is present.
        std::filesystem::remove_all(folder);
        CopyTree(FixtureMeta(), folder);
        Replace(folder / c.file, c.from, c.to);
        LogCapture log;
        CMetaDictionary2024 d;
        try {
            d.Load(folder.string());
            ADD_FAILURE() << "no exception";
        } catch (const CKELException& e) {
            // Every refused name throws the same code, whatever element kind it names.
            EXPECT_EQ(e.GetCode(), static_cast<int32_t>(0xA4C00001));
        }
        ASSERT_EQ(log.WithKey("errormsg").size(), 1u);
        EXPECT_EQ(log.WithKey("errormsg")[0].function, c.function);
        EXPECT_EQ(log.WithKey("errormsg")[0].text,
                  "element name is not a plain file name. name:" + c.name + "<hr=0xA4C00001>");
    }
}

// The load lists each element folder once instead of asking for every file; it
// reads the files that the loader of a single element reads: the exact name
// (also through a link), else the first file in name order whose name differs
// only in letter case (also when the exact name is a link that leads nowhere).
TEST(MetaDictionary2024, ElementFilesAreTheOnesASingleLoaderReads)
{
    TempDir dir;
    CopyTree(FixtureMeta(), dir.Path());
    // Writes a Person class under the given file name, with the given id telling apart which file
    // was read.
    const auto writeClass = [&](const std::string& file, uint32_t classId) {
        WriteFile(dir / "Class" / file,
                  R"(<ClassMeta><Class type="0" internalName="Person" displayname="" classid=")" +
                      std::to_string(classId) + R"(" table="T_PERSON" recycleable="" authorizable=""/></ClassMeta>)");
    };
    std::filesystem::remove(dir / "Class/Person.xml");
    // Person.xml becomes a link to a missing file. The exact name then leads nowhere, and the
    // case-insensitive listing decides which file is read.
    std::filesystem::create_symlink(dir / "Class/Gone.xml", dir / "Class/Person.xml");
    writeClass("person.xml", 1201);
    // Upper-case ASCII letters sort before lower-case ones, so PERSON.xml is the first match and
    // gives 1202.
    writeClass("PERSON.xml", 1202);  // before "person.xml" in name order
    std::filesystem::rename(dir / "Class/Document.xml", dir / "Class/Target.xml");
    // Document.xml is now a link to Target.xml; the exact name is followed through it and still
    // gives Document's id 1003.
    std::filesystem::create_symlink(dir / "Class/Target.xml", dir / "Class/Document.xml");
    // Meta.xml lists "ITEM" and there is no ITEM.xml, so Item.xml is read by the case-insensitive
    // match and gives 1000.
    Replace(dir / "Meta.xml", R"(<Class internalName="Item"/>)", R"(<Class internalName="ITEM"/>)");
    Replace(dir / "Meta.xml", R"(<Behavior internalName="BaseBehavior"/>)",
            R"(<Behavior internalName="basebehavior"/>)");

    CMetaDictionary2024 d;
    d.Load(dir.Str());
    struct Case {
        const char* listed;
        uint32_t classId;
    };
    const std::vector<Case> cases = {{"Person", 1202}, {"Document", 1003}, {"ITEM", 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        EXPECT_EQ(d.GetClass(c.listed)->GetClassId(), c.classId);
        // The loader of a single class must read the same file as the whole-folder load.
        EXPECT_EQ(CMetaClass2024Loader::Load(dir.Str(), c.listed)->GetClassId(), c.classId);
    }
    // The behaviour is listed in lower case, but its internal name comes from the file it was read
    // from.
    EXPECT_EQ(d.GetBehavior("basebehavior")->GetInternalName(), "BaseBehavior");
    EXPECT_TRUE(d.GetClass("Part")->SupportBehavior("BaseBehavior"));
}
