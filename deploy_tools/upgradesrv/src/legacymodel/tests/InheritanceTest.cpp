// What classes and links take over from parents and behaviours, checked against
// the plain rule on a folder full of awkward cases: each class, in list order,
// copies what its parent holds at that moment (properties, then behaviour names)
// and then the properties of every behaviour its names resolve to; the first
// property of a name wins. The dictionary shares instead of copying, and must
// give the same answers.
#include "FixtureEdit.h"
#include "MetaFixture.h"
#include "MetaBehavior2024.h"
#include "MetaBehavior2024Loader.h"
#include "MetaClass2024.h"
#include "MetaClass2024Loader.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaLink2024Loader.h"
#include "MetaProperty2024.h"

#include <testsupport/TempDir.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// A property told apart by its column: the columns below are unique per
// definition, so the column says which definition a class ended up with.
std::string Ident(const CMetaProperty2024& p) { return p.GetInternalName() + "@" + p.GetField(); }

struct ClassSpec {
    std::string name;
    std::vector<std::string> behaviors;
    std::vector<std::string> properties;  // internal names; the column is name + "_" + class
};

std::string ClassFile(const ClassSpec& c, const char* root, const char* element)
{
    std::ostringstream x;
    x << "<" << root << "><" << element << " type=\"0\" internalName=\"" << c.name << "\" displayname=\"" << c.name
      << "\" classid=\"" << std::hash<std::string>()(c.name) % 100000 << "\" table=\"T_" << c.name
      << "\" recycleable=\"1\" authorizable=\"1\"><Behaviors>";
    for (const auto& b : c.behaviors) x << "<Behavior internalName=\"" << b << "\"/>";
    x << "</Behaviors><Properties>";
    for (const auto& p : c.properties) {
        x << "<Property internalName=\"" << p << "\" displayname=\"\" field=\"" << p << "_" << c.name
          << "\"><DataType type=\"9\"/></Property>";
    }
    x << "</Properties></" << element << "></" << root << ">";
    return x.str();
}

// The folder: classes in list order (parents after children, a class its own
// parent, a ring of two, a chain), behaviours named in several letter cases,
// missing, repeated, and two files that declare the same behaviour name.
struct Folder {
    TempDir dir;
    std::vector<ClassSpec> classes = {
        {"Leaf", {"Audit", "ghost"}, {"Code", "LeafOnly"}},
        {"Mid", {"VERSION", "Audit"}, {"code", "Rev", "MidOnly"}},
        {"Root", {"Base", "Ghost", "Ghost"}, {"CODE", "Name", "Creator"}},
        {"Kid", {"Stamp"}, {"KidOnly"}},
        {"Self", {"Base", "Missing"}, {"Name", "SelfOnly"}},
        {"RingA", {"Audit"}, {"A", "Shared"}},
        {"RingB", {"Stamp2"}, {"B", "shared"}},
        {"Deep1", {"Base"}, {"D1"}},
        {"Deep2", {"base", "Version"}, {"D2", "d1"}},
        {"Deep3", {"Phantom"}, {"D3"}},
        {"Deep4", {}, {"D4", "REV"}},
        {"Lone", {}, {}},
    };
    // child -> parent
    std::map<std::string, std::string> parents = {
        {"Leaf", "Mid"},   {"Mid", "Root"},     {"Kid", "Leaf"},   {"Self", "Self"},   {"RingA", "RingB"},
        {"RingB", "RingA"}, {"Deep2", "Deep1"}, {"Deep3", "Deep2"}, {"Deep4", "Deep3"},
    };
    std::vector<ClassSpec> links = {
        {"LinkA", {"Audit", "Nowhere", "Base", "AUDIT"}, {"Qty", "creator"}},
        {"LinkB", {}, {"Qty"}},
    };
    // name as listed -> (internal name in the file, properties)
    std::vector<std::pair<std::string, std::pair<std::string, std::vector<std::string>>>> behaviors = {
        {"Base", {"Base", {"Creator", "Modifier", "name"}}},
        {"Version", {"Version", {"Rev", "Iteration"}}},
        {"Audit", {"Audit", {"AuditLog", "modifier"}}},
        {"Stamp", {"Stamp", {"StampedAt"}}},
        {"Stamp2", {"Stamp", {"StampedBy", "stampedat"}}},  // same name inside as Stamp
    };

    Folder()
    {
        std::ostringstream meta;
        meta << "<Meta><CommonBehaviors>";
        for (const auto& [listed, _] : behaviors) meta << "<Behavior internalName=\"" << listed << "\"/>";
        meta << "</CommonBehaviors><CommonClasses>";
        for (const auto& c : classes) meta << "<Class internalName=\"" << c.name << "\"/>";
        meta << "</CommonClasses><CommonRelationships>";
        for (const auto& l : links) meta << "<Relationship internalName=\"" << l.name << "\"/>";
        meta << "</CommonRelationships><Domains/></Meta>";
        WriteFile(dir / "Meta.xml", meta.str());

        std::ostringstream hierarchy;
        hierarchy << "<LinkMeta><ClassHierarchy>";
        for (const auto& [child, parent] : parents) {
            hierarchy << "<Parent internalName=\"" << parent << "\"><Child>" << child << "</Child></Parent>";
        }
        hierarchy << "</ClassHierarchy></LinkMeta>";
        WriteFile(dir / "Relationship/ClassHierarchy.xml", hierarchy.str());

        for (const auto& [listed, spec] : behaviors) {
            std::ostringstream x;
            x << "<BehaviorMeta><Behavior internalName=\"" << spec.first
              << "\" displayname=\"\" authorizable=\"1\"><Properties>";
            for (const auto& p : spec.second) {
                x << "<Property internalName=\"" << p << "\" displayname=\"\" field=\"" << p << "_" << listed
                  << "\"><DataType type=\"9\"/></Property>";
            }
            x << "</Properties></Behavior></BehaviorMeta>";
            WriteFile(dir / ("Behavior/" + listed + ".xml"), x.str());
        }
        for (const auto& c : classes) WriteFile(dir / ("Class/" + c.name + ".xml"), ClassFile(c, "ClassMeta", "Class"));
        for (const auto& l : links) {
            WriteFile(dir / ("Relationship/" + l.name + ".xml"), ClassFile(l, "LinkMeta", "Link"));
        }
    }
};

// The plain rule, on copies.
struct Expected {
    std::vector<std::shared_ptr<CMetaProperty2024>> properties;
    std::map<std::string, std::shared_ptr<CMetaProperty2024>> dict;
    std::vector<std::string> names;
    std::set<std::string> supported;

    void Add(const std::shared_ptr<CMetaProperty2024>& p)
    {
        if (dict.emplace(Lower(p->GetInternalName()), p).second) properties.push_back(p);
    }
};

void ExpectSame(const CMetaClass2024& actual, const Expected& expected, const std::vector<std::string>& probes)
{
    std::vector<std::string> got, want;
    for (const auto& p : actual.GetProperties()) got.push_back(Ident(*p));
    for (const auto& p : expected.properties) want.push_back(Ident(*p));
    EXPECT_EQ(got, want);
    std::map<std::string, std::string> gotDict, wantDict;
    for (const auto& [k, p] : actual.GetPropertyDict()) gotDict[k] = Ident(*p);
    for (const auto& [k, p] : expected.dict) wantDict[k] = Ident(*p);
    EXPECT_EQ(gotDict, wantDict);
    EXPECT_EQ(actual.GetBehaviors(), expected.names);
    for (const auto& [key, p] : expected.dict) {
        for (const std::string& spelling : {key, p->GetInternalName()}) {
            std::shared_ptr<CMetaProperty2024> found;
            ASSERT_TRUE(actual.GetProperty(spelling, found)) << spelling;
            EXPECT_EQ(Ident(*found), Ident(*p)) << spelling;
        }
    }
    std::shared_ptr<CMetaProperty2024> none;
    EXPECT_FALSE(actual.GetProperty("NoSuchProperty", none));
    for (const std::string& probe : probes) {
        EXPECT_EQ(actual.SupportBehavior(probe), expected.supported.count(Lower(probe)) != 0) << probe;
    }
}

}  // namespace

TEST(MetaDictionary2024, SharedInheritanceAnswersAsCopyingWould)
{
    Folder folder;
    LogCapture log;
    CMetaDictionary2024 dictionary;
    dictionary.Load(folder.dir.Str());

    // The plain rule on the files read one by one.
    std::vector<std::string> expectedNotes;
    std::map<std::string, Expected> done;  // lower-cased class name -> state after its turn
    std::map<std::string, Expected> before;  // own file only
    for (const auto& spec : folder.classes) {
        const auto own = CMetaClass2024Loader::Load(folder.dir.Str(), spec.name);
        Expected e;
        for (const auto& p : own->GetProperties()) e.Add(p);
        e.names = own->GetBehaviors();
        before[Lower(spec.name)] = e;
    }
    const auto resolve = [&](const std::string& subject, const char* text, Expected& e) {
        for (const std::string& name : std::vector<std::string>(e.names)) {
            std::shared_ptr<CMetaBehavior2024> behavior;
            if (!dictionary.ExistBehavior(name, behavior)) {
                expectedNotes.push_back(std::string(text) + subject + " behavior:" + name);
                continue;
            }
            e.supported.insert(Lower(behavior->GetInternalName()));
            for (const auto& p : behavior->GetProperties()) e.Add(p);
        }
    };
    for (const auto& spec : folder.classes) {
        Expected e = before[Lower(spec.name)];
        const auto parent = folder.parents.find(spec.name);
        if (parent != folder.parents.end()) {
            const std::string key = Lower(parent->second);
            // The parent as it stands now: completed, or its file only (itself included).
            const Expected& p = done.count(key) ? done[key] : before[key];
            for (const auto& property : p.properties) e.Add(property);
            e.names.insert(e.names.end(), p.names.begin(), p.names.end());
        }
        resolve(spec.name, "class behavior abnormal.class:", e);
        done[Lower(spec.name)] = e;
    }
    std::map<std::string, Expected> links;
    for (const auto& spec : folder.links) {
        const auto own = CMetaLink2024Loader::Load(folder.dir.Str(), spec.name);
        Expected e;
        for (const auto& p : own->GetProperties()) e.Add(p);
        e.names = own->GetBehaviors();
        resolve(spec.name, "link behavior abnormal.link:", e);
        links[spec.name] = e;
    }

    const std::vector<std::string> probes = {"base", "VERSION", "audit", "Stamp", "Stamp2", "ghost", "Missing"};
    for (const auto& spec : folder.classes) {
        SCOPED_TRACE(spec.name);
        ExpectSame(*dictionary.GetClass(spec.name), done[Lower(spec.name)], probes);
    }
    for (const auto& spec : folder.links) {
        SCOPED_TRACE(spec.name);
        ExpectSame(*dictionary.GetLink(spec.name), links[spec.name], probes);
    }
    std::vector<std::string> notes;
    for (const auto& record : log.WithKey("infomsg")) notes.push_back(record.text);
    EXPECT_EQ(notes, expectedNotes);

    // A copy answers the same, and what is added to it stays its own.
    const auto leaf = dictionary.GetClass("Leaf");
    CMetaClass2024 copy = *leaf;
    ExpectSame(copy, done["leaf"], probes);
    auto extra = std::make_shared<CMetaProperty2024>();
    extra->SetInternalName("Extra");
    copy.AddProperty(extra);
    auto shadowed = std::make_shared<CMetaProperty2024>();
    shadowed->SetInternalName("REV");  // taken over already: the earlier one stays
    shadowed->SetField("late");
    copy.AddProperty(shadowed);
    copy.AddBehavior("Late");
    EXPECT_EQ(copy.GetProperties().size(), done["leaf"].properties.size() + 1);
    EXPECT_EQ(copy.GetProperties().back(), extra);
    std::shared_ptr<CMetaProperty2024> rev;
    ASSERT_TRUE(copy.GetProperty("rev", rev));
    EXPECT_NE(rev->GetField(), "late");
    EXPECT_EQ(copy.GetBehaviors().back(), "Late");
    ExpectSame(*leaf, done["leaf"], probes);
}

// A chain far deeper than any real hierarchy: answers stay right, and walking
// it needs no deep recursion.
TEST(MetaDictionary2024, LongChainOfClasses)
{
    constexpr int kDepth = 3000;
    TempDir dir;
    std::ostringstream meta, hierarchy;
    meta << "<Meta><CommonBehaviors><Behavior internalName=\"Base\"/></CommonBehaviors><CommonClasses>";
    hierarchy << "<LinkMeta><ClassHierarchy>";
    for (int i = 0; i < kDepth; ++i) {
        const std::string name = "C" + std::to_string(i);
        meta << "<Class internalName=\"" << name << "\"/>";
        if (i > 0) hierarchy << "<Parent internalName=\"C" << i - 1 << "\"><Child>" << name << "</Child></Parent>";
        WriteFile(dir / ("Class/" + name + ".xml"),
                  ClassFile({name, i == 0 ? std::vector<std::string>{"Base"} : std::vector<std::string>{},
                             {"P" + std::to_string(i), "Shared"}},
                            "ClassMeta", "Class"));
    }
    meta << "</CommonClasses><CommonRelationships/><Domains/></Meta>";
    hierarchy << "</ClassHierarchy></LinkMeta>";
    WriteFile(dir / "Meta.xml", meta.str());
    WriteFile(dir / "Relationship/ClassHierarchy.xml", hierarchy.str());
    WriteFile(dir / "Behavior/Base.xml",
              R"(<BehaviorMeta><Behavior internalName="Base" displayname="" authorizable="1"><Properties>
<Property internalName="Creator" displayname="" field="CREATOR"><DataType type="12"/></Property>
</Properties></Behavior></BehaviorMeta>)");
    CMetaDictionary2024 dictionary;
    dictionary.Load(dir.Str());
    const auto last = dictionary.GetClass("C" + std::to_string(kDepth - 1));
    const auto properties = last->GetProperties();
    // Its own two, then each ancestor's own one (Shared is the last class's), then Creator.
    ASSERT_EQ(properties.size(), static_cast<size_t>(kDepth + 2));
    EXPECT_EQ(properties[0]->GetInternalName(), "P" + std::to_string(kDepth - 1));
    EXPECT_EQ(properties[1]->GetField(), "Shared_C" + std::to_string(kDepth - 1));
    EXPECT_EQ(properties[2]->GetInternalName(), "P" + std::to_string(kDepth - 2));
    EXPECT_EQ(properties.back()->GetInternalName(), "Creator");
    EXPECT_EQ(last->GetBehaviors(), std::vector<std::string>{"Base"});
    EXPECT_TRUE(last->SupportBehavior("BASE"));
    std::shared_ptr<CMetaProperty2024> p;
    ASSERT_TRUE(last->GetProperty("p0", p));
    EXPECT_EQ(p->GetField(), "P0_C0");
    EXPECT_EQ(last->GetPropertyDict().size(), static_cast<size_t>(kDepth + 2));
}
