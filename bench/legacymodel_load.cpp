// Loading a generated 2024 metadata folder, measured against what the files
// alone cost: every XML file of the same folder parsed with pugixml and nothing
// else ("x_pugixml" = load time / that time). A single chain of classes (each the
// parent of the next) against the same number of classes in a tree eight wide
// ("x_tree" = chain load time / tree load time) shows whether inheritance grows
// with the depth of the hierarchy. "heap_mb" is what a loaded dictionary holds.
// The cached look-up that every later caller pays closes the list.
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"

#include <testsupport/TempDir.h>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

constexpr int kBehaviors = 40;
constexpr int kLookups = 100;
constexpr int kPropertiesPerClass = 10;
constexpr int kTreeWidth = 8;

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
// behaviours) in a hierarchy `width` wide (1: one chain, every class the parent
// of the next), a link per five classes, lookups, behaviours with methods and
// properties, and one domain. Parents are listed before their children, so
// every class inherits all that its ancestors gathered.
void Generate(const std::filesystem::path& root, int classes, int width)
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
    for (int p = 0; p * width + 1 < classes; ++p) {
        hierarchy << "<Parent internalName=\"Class" << p << "\">";
        for (int c = p * width + 1; c <= p * width + width && c < classes; ++c) {
            hierarchy << "<Child>Class" << c << "</Child>";
        }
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

// One generated folder per shape, kept for the whole run.
const std::string& Folder(int classes, int width)
{
    static std::map<std::pair<int, int>, std::pair<std::unique_ptr<testsupport::TempDir>, std::string>> folders;
    auto& slot = folders[{classes, width}];
    if (!slot.first) {
        slot.first = std::make_unique<testsupport::TempDir>("metabench");
        slot.second = (slot.first->Path() / "Meta").string();
        Generate(slot.second, classes, width);
    }
    return slot.second;
}

std::vector<std::string> XmlFiles(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".xml") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void ParseWithPugixml(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        pugi::xml_document document;
        if (!document.load_file(file.c_str())) throw std::runtime_error("cannot parse " + file);
        benchmark::DoNotOptimize(document.first_child());
    }
}

void LoadDictionary(const std::string& folder)
{
    CMetaDictionary2024 dictionary;
    dictionary.Load(folder);
    benchmark::DoNotOptimize(dictionary.GetClasses().size());
}

// The fastest of a few timed runs (the reference a benchmark compares itself to).
double BestSeconds(const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Runs the benchmark's iterations; the fastest one, in seconds.
double FastestIteration(benchmark::State& state, const std::function<void()>& run)
{
    double fastest = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run();
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
}

// Heap bytes that a loaded dictionary keeps, in MB.
double HeapMegabytes(const std::string& folder)
{
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    CMetaDictionary2024 dictionary;
    dictionary.Load(folder);
    const size_t after = mallinfo2().uordblks;
    return after > before ? static_cast<double>(after - before) / (1024.0 * 1024.0) : 0.0;
}

// The load against the same files parsed with pugixml alone. The fastest
// iteration is compared, as the reference is the fastest of its runs.
void BM_DictionaryLoad(benchmark::State& state)
{
    const int classes = static_cast<int>(state.range(0));
    const std::string& folder = Folder(classes, kTreeWidth);
    const std::vector<std::string> files = XmlFiles(folder);
    const double fastest = FastestIteration(state, [&] { LoadDictionary(folder); });
    const double pugixml = BestSeconds([&] { ParseWithPugixml(files); });
    state.counters["pugixml_ms"] = pugixml * 1000.0;
    state.counters["x_pugixml"] = fastest / pugixml;
    state.counters["heap_mb"] = HeapMegabytes(folder);
    state.SetItemsProcessed(state.iterations() * classes);
}
BENCHMARK(BM_DictionaryLoad)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Every class one level below the one before it, against the same count in the tree.
void BM_ChainLoad(benchmark::State& state)
{
    const int classes = static_cast<int>(state.range(0));
    const std::string& chain = Folder(classes, 1);
    const std::string& tree = Folder(classes, kTreeWidth);
    const double fastest = FastestIteration(state, [&] { LoadDictionary(chain); });
    const double treeSeconds = BestSeconds([&] { LoadDictionary(tree); });
    state.counters["tree_ms"] = treeSeconds * 1000.0;
    state.counters["x_tree"] = fastest / treeSeconds;
    state.counters["heap_mb"] = HeapMegabytes(chain);
    state.SetItemsProcessed(state.iterations() * classes);
}
BENCHMARK(BM_ChainLoad)->Arg(1000)->Unit(benchmark::kMillisecond);

// What every caller after the first pays: the cache look-up with its freshness check.
void BM_CachedClientMeta(benchmark::State& state)
{
    const std::string& folder = Folder(4000, kTreeWidth);
    CMetaMgr2024::Instance().LoadClientMeta(folder);
    for (auto _ : state) benchmark::DoNotOptimize(CMetaMgr2024::Instance().LoadClientMeta(folder));
}
BENCHMARK(BM_CachedClientMeta);

void BM_CachedOriginalMeta(benchmark::State& state)
{
    const std::string& folder = Folder(4000, kTreeWidth);
    const std::string version = folder.substr(0, folder.size() - 5);  // without "/Meta"
    CMetaMgr2024::Instance().LoadOriginalMeta(version);
    for (auto _ : state) benchmark::DoNotOptimize(CMetaMgr2024::Instance().LoadOriginalMeta(version));
}
BENCHMARK(BM_CachedOriginalMeta);

}  // namespace

BENCHMARK_MAIN();
