// Loading a generated 2024 metadata folder of several thousand classes, and the
// cached look-up that every later caller pays.
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"

#include <testsupport/TempDir.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

constexpr int kBehaviors = 40;
constexpr int kLookups = 100;
constexpr int kPropertiesPerClass = 10;

void Write(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << text;
}

std::string Property(const std::string& name, int code, const std::string& extra = "")
{
    return "<Property internalName=\"" + name + "\" displayname=\"" + name + "\" field=\"" + name +
           "\"><DataType type=\"" + std::to_string(code) + "\"" + extra + "/></Property>";
}

// A metadata folder with `classes` classes (each with ten properties and two
// behaviours, in a hierarchy eight wide), a link per five classes, lookups,
// behaviours with methods and properties, and one domain.
void Generate(const std::filesystem::path& root, int classes)
{
    const int links = classes / 5;
    static const int kCodes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 13};
    std::ostringstream meta;
    meta << "<Meta><CommonBehaviors>";
    for (int b = 0; b < kBehaviors; ++b) meta << "<Behavior internalName=\"Behavior" << b << "\"/>";
    meta << "</CommonBehaviors><CommonClasses>";
    for (int c = 0; c < classes; ++c) meta << "<Class internalName=\"Class" << c << "\"/>";
    for (int l = 0; l < kLookups; ++l) meta << "<Class internalName=\"Lookup" << l << "\"/>";
    meta << "</CommonClasses><CommonRelationships>";
    for (int l = 0; l < links; ++l) meta << "<Relationship internalName=\"Link" << l << "\"/>";
    meta << "</CommonRelationships><Domains><Domain internalName=\"Main\"/></Domains></Meta>";
    Write(root / "Meta.xml", meta.str());

    std::ostringstream hierarchy;
    hierarchy << "<LinkMeta><ClassHierarchy>";
    for (int p = 0; p * 8 + 1 < classes; ++p) {
        hierarchy << "<Parent internalName=\"Class" << p << "\">";
        for (int c = p * 8 + 1; c <= p * 8 + 8 && c < classes; ++c) hierarchy << "<Child>Class" << c << "</Child>";
        hierarchy << "</Parent>";
    }
    hierarchy << "</ClassHierarchy></LinkMeta>";
    Write(root / "Relationship/ClassHierarchy.xml", hierarchy.str());

    for (int b = 0; b < kBehaviors; ++b) {
        std::ostringstream x;
        x << "<BehaviorMeta><Behavior internalName=\"Behavior" << b << "\" displayname=\"B\" authorizable=\"1\"><Methods>";
        for (int m = 0; m < 3; ++m) {
            x << "<Method internalName=\"Method" << m << "\" displayname=\"M\" authorizable=\"1\"/>";
        }
        x << "</Methods><Properties>";
        for (int p = 0; p < 4; ++p) x << Property("B" + std::to_string(b) + "P" + std::to_string(p), kCodes[p]);
        x << "</Properties></Behavior></BehaviorMeta>";
        Write(root / ("Behavior/Behavior" + std::to_string(b) + ".xml"), x.str());
    }
    for (int c = 0; c < classes; ++c) {
        std::ostringstream x;
        x << "<ClassMeta><Class type=\"0\" internalName=\"Class" << c << "\" displayname=\"Class " << c
          << "\" classid=\"" << 10000 + c << "\" table=\"T_CLASS" << c
          << "\" recycleable=\"1\" authorizable=\"1\"><Behaviors><Behavior internalName=\"Behavior" << c % kBehaviors
          << "\"/><Behavior internalName=\"Behavior" << (c * 7) % kBehaviors << "\"/></Behaviors><Properties>";
        for (int p = 0; p < kPropertiesPerClass - 1; ++p) {
            x << Property("C" + std::to_string(c) + "P" + std::to_string(p), kCodes[p % 11], " length=\"64\"");
        }
        x << Property("C" + std::to_string(c) + "Status", 11,
                      " ref_class_type=\"lookup\" ref_class=\"Lookup" + std::to_string(c % kLookups) + "\"");
        x << "</Properties></Class></ClassMeta>";
        Write(root / ("Class/Class" + std::to_string(c) + ".xml"), x.str());
    }
    for (int l = 0; l < kLookups; ++l) {
        std::ostringstream x;
        x << "<ClassMeta><Class type=\"1\" internalName=\"Lookup" << l << "\" displayname=\"L\" classid=\""
          << 90000 + l << "\" table=\"\" recycleable=\"0\" authorizable=\"0\"><Lookup>";
        for (int i = 0; i < 8; ++i) {
            x << "<LookupItem index=\"" << i << "\" value=\"Value" << i << "\" description=\"Item " << i << "\"/>";
        }
        x << "</Lookup></Class></ClassMeta>";
        Write(root / ("Class/Lookup" + std::to_string(l) + ".xml"), x.str());
    }
    for (int l = 0; l < links; ++l) {
        std::ostringstream x;
        x << "<LinkMeta><Link internalName=\"Link" << l << "\" displayname=\"L\" classid=\"" << 50000 + l
          << "\" table=\"T_LINK" << l << "\"><Relationship ClassA=\"Class" << l << "\" roleA=\"a\" classB=\"Class"
          << (l * 3) % classes << "\" roleB=\"b\"/><Behaviors><Behavior internalName=\"Behavior" << l % kBehaviors
          << "\"/></Behaviors><Properties>" << Property("Quantity", 5) << "</Properties></Link></LinkMeta>";
        Write(root / ("Relationship/Link" + std::to_string(l) + ".xml"), x.str());
    }
    Write(root / "Domain/Main.xml",
          "<DomainMeta><Domain internalName=\"Main\"><Classes><Class internalName=\"Class0\"/></Classes></Domain></DomainMeta>");
}

const std::string& Folder(int classes)
{
    static std::map<int, std::pair<std::unique_ptr<testsupport::TempDir>, std::string>> folders;
    auto& slot = folders[classes];
    if (!slot.first) {
        slot.first = std::make_unique<testsupport::TempDir>("metabench");
        slot.second = (slot.first->Path() / "Meta").string();
        Generate(slot.second, classes);
    }
    return slot.second;
}

void BM_DictionaryLoad(benchmark::State& state)
{
    const int classes = static_cast<int>(state.range(0));
    const std::string& folder = Folder(classes);
    for (auto _ : state) {
        CMetaDictionary2024 dictionary;
        dictionary.Load(folder);
        benchmark::DoNotOptimize(dictionary.GetClasses().size());
    }
    state.SetItemsProcessed(state.iterations() * classes);
    state.counters["classes"] = classes;
}
BENCHMARK(BM_DictionaryLoad)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// What every caller after the first pays: the cache look-up with its freshness check.
void BM_CachedClientMeta(benchmark::State& state)
{
    const std::string& folder = Folder(4000);
    CMetaMgr2024::Instance().LoadClientMeta(folder);
    for (auto _ : state) benchmark::DoNotOptimize(CMetaMgr2024::Instance().LoadClientMeta(folder));
}
BENCHMARK(BM_CachedClientMeta);

void BM_CachedOriginalMeta(benchmark::State& state)
{
    const std::string& folder = Folder(4000);
    const std::string version = folder.substr(0, folder.size() - 5);  // without "/Meta"
    CMetaMgr2024::Instance().LoadOriginalMeta(version);
    for (auto _ : state) benchmark::DoNotOptimize(CMetaMgr2024::Instance().LoadOriginalMeta(version));
}
BENCHMARK(BM_CachedOriginalMeta);

}  // namespace

BENCHMARK_MAIN();
