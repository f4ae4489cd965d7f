// The process-wide manager: one dictionary per folder, guarded loads, fresh
// dictionaries after a new upload, nothing kept of a failed load.
#include "FixtureEdit.h"
#include "MetaFixture.h"
#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"
#include "kel/context.h"
#include "kel/exception.h"
#include "kel/json.h"

#include <testsupport/Env.h>
#include <testsupport/PgDatabase.h>
#include <testsupport/TempDir.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using testsupport::CopyTree;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Counts the notes that a load writes for the class "Person" when it names a
// behaviour that does not exist: one note per load of the folder. Thread-safe.
struct LoadCounter {
    // Atomic because the concurrent test calls Observe from eight threads at once.
    std::atomic<int> loads{0};
    static void Observe(const char*, int, const char*, const char* key, int, const std::string& text, void* self)
    {
        // Only this exact key and text count, so other notes written during the same load leave
        // the number unchanged.
        if (std::string(key) == "infomsg" && text == "class behavior abnormal.class:Person behavior:Counter") {
            ++static_cast<LoadCounter*>(self)->loads;
        }
    }
    // Both this and LogCapture install themselves through CLog::SetObserver, and no test here
    // keeps both alive at once.
    LoadCounter() { CLog::SetObserver(&LoadCounter::Observe, this); }
    ~LoadCounter() { CLog::SetObserver(nullptr, nullptr); }
};

// A copy of the fixture whose every load leaves one countable note.
void CountedCopy(const std::filesystem::path& to)
{
    CopyTree(FixtureMeta(), to);
    // Only Person.xml changes, so the copy otherwise loads exactly like the plain fixture.
    Replace(to / "Class/Person.xml", R"(<Behavior internalName="BaseBehavior"/>)",
            R"(<Behavior internalName="BaseBehavior"/><Behavior internalName="Counter"/>)");
}

}  // namespace

TEST(MetaMgr2024, OneDictionaryPerFolderReadOnce)
{
    TempDir dir;
    const auto folder = dir / "client/meta";
    CountedCopy(folder);
    LoadCounter counter;
    CMetaMgr2024& mgr = CMetaMgr2024::Instance();
    const auto first = mgr.LoadClientMeta(folder.string());
    const auto second = CMetaMgr2024::Instance().LoadClientMeta(folder.string());
    // Comparing the shared pointers checks identity: both calls got the same dictionary object,
    // not two equal ones.
    EXPECT_EQ(first, second);
    EXPECT_EQ(counter.loads.load(), 1);
    // Letter case of the path does not matter; a trailing separator makes another entry.
    std::string upper = folder.string();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(mgr.LoadClientMeta(upper), first);
    const auto trailing = mgr.LoadClientMeta(folder.string() + "/");
    EXPECT_NE(trailing, first);
    // The count reaches 2 only because of the trailing-separator path; the upper-case lookup added
    // no read.
    EXPECT_EQ(counter.loads.load(), 2);
    EXPECT_TRUE(first->ExistClass("ChangeRequest"));
}

TEST(MetaMgr2024, OriginalMetaIsTheVersionFoldersMetaAndServedFromTheCache)
{
    TempDir dir;
    const auto version = dir / "supported_version/2025";
    CountedCopy(version / "Meta");
    LoadCounter counter;
    // Given the version folder, the manager reads its "Meta" subfolder, which is where CountedCopy
    // put the fixture.
    const auto original = CMetaMgr2024::Instance().LoadOriginalMeta(version.string());
    EXPECT_EQ(counter.loads.load(), 1);
    EXPECT_TRUE(original->ExistClass("Part"));
    // Also the client load of the same folder gets this dictionary.
    EXPECT_EQ(CMetaMgr2024::Instance().LoadClientMeta((version / "Meta").string()), original);
    // Still 1: the client call with the path of that Meta folder reused the cached dictionary
    // instead of reading it again.
    EXPECT_EQ(counter.loads.load(), 1);
}

TEST(MetaMgr2024, ConcurrentFirstCallsShareOneLoad)
{
    TempDir dir;
    const auto folder = dir / "meta";
    CountedCopy(folder);
    LoadCounter counter;
    constexpr int kTasks = 8;
    std::vector<std::shared_ptr<CMetaDictionary2024>> results(kTasks);
    // Each thread bumps ready and spins until all eight have started, so their first calls to the
    // manager overlap.
    std::atomic<int> ready{0};
    std::vector<std::thread> tasks;
    for (int i = 0; i < kTasks; ++i) {
        tasks.emplace_back([&, i] {
            ++ready;
            while (ready.load() < kTasks) std::this_thread::yield();
            results[i] = CMetaMgr2024::Instance().LoadClientMeta(folder.string());
        });
    }
    for (auto& t : tasks) t.join();
    // One load with eight callers means the threads that lost the race waited for the single load
    // and got its result.
    EXPECT_EQ(counter.loads.load(), 1);
    for (const auto& r : results) EXPECT_EQ(r, results[0]);
}

TEST(MetaMgr2024, ManyTasksGetOneManager)
{
    constexpr int kTasks = 8;
    std::vector<CMetaMgr2024*> seen(kTasks);
    std::vector<std::thread> tasks;
    // Every thread stores the address Instance returned, and all eight must match the first.
    for (int i = 0; i < kTasks; ++i) tasks.emplace_back([&, i] { seen[i] = &CMetaMgr2024::Instance(); });
    for (auto& t : tasks) t.join();
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(MetaMgr2024, AFailedLoadKeepsNothingAndTheNextCallAfterAFixLoads)
{
    struct Fault {
        const char* file;
        std::string from, to;
        int32_t code;  // 0: a standard number-conversion error, not logged
        std::string text;
    };
    // Each entry names a fixture file, a text to replace and its replacement, the expected
    // exception code, and the expected start of the single errormsg record.
    const std::vector<Fault> faults = {
        {"Class/Person.xml", R"( table="T_PERSON")", "", static_cast<int32_t>(0xA4C00044),
         "class node attribute (table) not exists. class:Person<hr=0xA4C00044>"},
        {"Meta.xml", "Domains>", "Domainz>", static_cast<int32_t>(0xA4C0004A), "Domains node not exists. file:"},
        {"Relationship/BOM.xml", R"( table="T_BOM")", "", static_cast<int32_t>(0xA4C00044),
         "link node attribute (table) not exists. link:BOM<hr=0xA4C00044>"},
        {"Domain/Engineering.xml", R"(<Domain internalName="Engineering">)", "<Domain>",
         static_cast<int32_t>(0xA4C00044), "domain node attribute (internalName) not exists.<hr=0xA4C00044>"},
        {"Behavior/ChangeBehavior.xml", R"(<DataType type="9")", R"(<DataType type="10")",
         static_cast<int32_t>(0xA4C00001), "Data type not support.type:10<hr=0xA4C00001>"},
        {"Class/Unit.xml", R"(index="2")", R"(index="kg")", 0, ""},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.file);
        TempDir dir;
        const auto folder = dir / "meta";
        CopyTree(FixtureMeta(), folder);
        const std::string good = ReadFile(folder / f.file);
        std::string bad = good;
        // Replaces every occurrence and resumes after the inserted text, so "Domains>" to
        // "Domainz>" changes both the opening and the closing tag.
        for (size_t at = bad.find(f.from); at != std::string::npos; at = bad.find(f.from, at + f.to.size())) {
            bad.replace(at, f.from.size(), f.to);
        }
        // Guards the table: if the fixture no longer contains the searched text, nothing was
        // broken and the case would prove nothing.
        ASSERT_NE(bad, good);
        WriteFile(folder / f.file, bad);
        // Each call reads the folder again (nothing of it was cached) and fails alike.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // A fresh capture per attempt, so the second attempt must log its own error and fail
            // the same way, showing the first failure left nothing cached.
            LogCapture log;
            // The index="kg" case fails in number conversion, which surfaces as
            // std::invalid_argument and writes no errormsg record.
            if (f.code == 0) {
                EXPECT_THROW(CMetaMgr2024::Instance().LoadClientMeta(folder.string()), std::invalid_argument);
                EXPECT_TRUE(log.WithKey("errormsg").empty());
                continue;
            }
            try {
                CMetaMgr2024::Instance().LoadClientMeta(folder.string());
                ADD_FAILURE() << "no exception";
            } catch (const CKELException& e) {
                EXPECT_EQ(e.GetCode(), f.code);
            }
            const auto errors = log.WithKey("errormsg");
            ASSERT_EQ(errors.size(), 1u) << "attempt " << attempt;
            // rfind with position 0 tests for a prefix, so the Meta.xml case can end its text at
            // "file:" whatever path follows.
            EXPECT_EQ(errors[0].text.rfind(f.text, 0), 0u) << errors[0].text;
        }
        WriteFile(folder / f.file, good);
        // After the good file is restored the same folder loads, and the next call returns that
        // very object, so a success is cached again.
        const auto fixed = CMetaMgr2024::Instance().LoadClientMeta(folder.string());
        EXPECT_TRUE(fixed->ExistLink("ChangeAffects"));
        EXPECT_EQ(CMetaMgr2024::Instance().LoadClientMeta(folder.string()), fixed);
    }
}

TEST(MetaMgr2024, ANewUploadOfTheClientConfigurationIsNotServedStale)
{
    TempDir dir;
    const auto folder = dir / "client_config/meta";
    CopyTree(FixtureMeta(), folder);
    CMetaMgr2024& mgr = CMetaMgr2024::Instance();
    // The first load is cached, so the second call at 244 returns the same object.
    const auto before = mgr.LoadClientMeta(folder.string());
    EXPECT_FALSE(before->ExistClass("Supplier"));
    EXPECT_EQ(mgr.LoadClientMeta(folder.string()), before);

    // The upload empties the folder and unpacks the new archive: here with one more class.
    std::filesystem::remove_all(dir / "client_config");
    // The folder is removed and filled anew, as an upload does, with Meta.xml listing Supplier and
    // a Supplier.xml added.
    CopyTree(FixtureMeta(), folder);
    Replace(folder / "Meta.xml", R"(<Class internalName="Person"/>)",
            R"(<Class internalName="Person"/><Class internalName="Supplier"/>)");
    WriteFile(folder / "Class/Supplier.xml",
              R"(<ClassMeta><Class type="0" internalName="Supplier" displayname="" classid="1400" table="T_SUPPLIER" recycleable="" authorizable=""/></ClassMeta>)");
    const auto after = mgr.LoadClientMeta(folder.string());
    // The manager notices the changed folder and reads it again instead of serving the earlier
    // dictionary.
    EXPECT_NE(after, before);
    EXPECT_TRUE(after->ExistClass("Supplier"));
    EXPECT_EQ(mgr.LoadClientMeta(folder.string()), after);
    // Who held the earlier dictionary keeps a working one.
    EXPECT_FALSE(before->ExistClass("Supplier"));
    // The replaced dictionary still answers queries: the old shared pointer keeps it alive after
    // the cache moved on.
    EXPECT_EQ(before->GetClass("Part")->GetTableName(), "T_PART");

    // An upload that cannot be read fails, and nothing of the folder stays cached.
    std::filesystem::remove_all(dir / "client_config");
    CopyTree(FixtureMeta(), folder);
    // Removing Item.xml makes the new upload unreadable; both calls at 265 and 266 throw, so the
    // failure did not leave a cached entry.
    std::filesystem::remove(folder / "Class/Item.xml");
    EXPECT_THROW(mgr.LoadClientMeta(folder.string()), CKELException);
    EXPECT_THROW(mgr.LoadClientMeta(folder.string()), CKELException);
}

TEST(MetaMgr2024, ANewClientConfigurationIdentifierLoadsAgain)
{
    TempDir dir;
    const auto folder = dir / "meta";
    CountedCopy(folder);
    LoadCounter counter;
    CMetaMgr2024& mgr = CMetaMgr2024::Instance();
    // The optional second argument identifies the client configuration: the same identifier or
    // none returns the cached dictionary, a new one forces a reload.
    const auto a = mgr.LoadClientMeta(folder.string(), "ident-a");
    EXPECT_EQ(mgr.LoadClientMeta(folder.string(), "ident-a"), a);
    EXPECT_EQ(mgr.LoadClientMeta(folder.string()), a) << "no identifier: the cached dictionary";
    const auto b = mgr.LoadClientMeta(folder.string(), "ident-b");
    EXPECT_NE(b, a);
    EXPECT_EQ(mgr.LoadClientMeta(folder.string(), "ident-b"), b);
    // Two reads in all: one for "ident-a" and one for "ident-b"; the calls at 277, 278 and 281
    // were served from the cache.
    EXPECT_EQ(counter.loads.load(), 2);
}

TEST(MetaMgr2024, DictionariesOutliveTheManager)
{
    TempDir dir;
    const auto folder = dir / "Meta";
    CountedCopy(folder);
    LoadCounter counter;
    const auto before = CMetaMgr2024::Instance().LoadOriginalMeta(dir.Str() + "/");  // folder "<dir>//Meta"
    // Destory drops the manager; dictionaries already handed out stay valid because the caller's
    // shared pointer still holds them.
    CMetaMgr2024::Destory();
    CMetaMgr2024::Destory();  // a second release does nothing
    EXPECT_TRUE(before->ExistClass("Part"));
    const auto after = CMetaMgr2024::Instance().LoadOriginalMeta(dir.Str() + "/");
    EXPECT_NE(after, before) << "a new manager starts with an empty cache";
    // Each manager read the folder once, so the count is 2 and the objects differ.
    EXPECT_EQ(counter.loads.load(), 2);
}

// What the plug-ins call: the folders come from the migration state of the step.
TEST(MetaMgr2024, ThroughTheMigrationStateTheUploadedAndTheShippedFolder)
{
    TempDir ws("metamgr");
    testsupport::PgDatabase db;
    CGlobalContextSettings settings;
    settings.rootPath = ws.Str();
    settings.databaseDriver = testsupport::GetPgServer().odbcDriver;
    // The workspace root set here is where the migration state looks for
    // install/upgrade/supported_version/9.1.
    CGlobalContext::Instance().PreInitialize(settings);

    // The uploaded client metadata of the language of the client configuration,
    // and the shipped 2024 metadata of the version, which lacks "Person".
    const auto version = ws / "install/upgrade/supported_version/9.1";
    // Multi-language config is on, so the client folder is meta_path with $lang$ replaced by the
    // language in lang/client.json: "meta/$lang$" becomes "client/client_config/meta/en-us".
    WriteFile(version / "global.json",
              R"({"support_multilang_config": true, "client_lang_path": "lang/client.json", "meta_path": "meta/$lang$"})");
    WriteFile(version / "client/client_config/lang/client.json", R"({"Lang": "en-us"})");
    const auto clientFolder = version / "client/client_config/meta/en-us";
    CountedCopy(clientFolder);
    CopyTree(FixtureMeta(), version / "Meta");
    Replace(version / "Meta/Meta.xml", R"(<Class internalName="Person"/>)", "");

    // The version "9.1" selects the version folder; the database settings point at the test
    // database, and the context language "zh-cn" is not the one that picks the client folder.
    const std::string context = R"({"version": "9.1", "db_cfg": {"connection_mode": "ODBC", "connection_param": {)"
                                R"("windows_connection_string": "Driver={${windows_driver}};Server=)" +
                                db.Host() + ";Port=" + std::to_string(db.Port()) + ";Database=" + db.Name() +
                                R"(;", "pwd": ")" + db.LegacyPassword() + R"(", "uid": ")" + db.LegacyUser() +
                                R"("}, "database_type": "PostgreSQL"}, "db_user": ")" + db.LegacyUser() +
                                R"(", "db_name": ")" + db.Name() +
                                R"(", "user": {"internal_name": "person", "object_id": 9007199254740991, "name": "upgrade"},)"
                                R"( "lang": "zh-cn", "param": {"state": 0, "from": "", "to": ""}})";
    CJsonObject json;
    json.CreateFrom(context);
    CMigrationState state;
    state.Initialize(json);

    LoadCounter counter;
    CMetaMgr2024& mgr = CMetaMgr2024::Instance();
    // Only the client folder carries the Counter behaviour, so the counter tracks reads of the
    // client folder alone.
    const auto client = mgr.LoadClientMeta(state);
    EXPECT_EQ(counter.loads.load(), 1) << "the client folder was read";
    EXPECT_TRUE(client->ExistClass("Person"));
    // Calling with the path directly returns the same object, so the state resolved to the en-us
    // client folder.
    EXPECT_EQ(mgr.LoadClientMeta(clientFolder.string()), client);

    const auto original = mgr.LoadOriginalMeta(state);
    EXPECT_NE(original, client);
    // The shipped copy had Person removed from Meta.xml, which tells the two dictionaries apart.
    EXPECT_FALSE(original->ExistClass("Person"));
    EXPECT_TRUE(original->ExistClass("Part"));
    // The state resolved the original folder to the version folder, and that call shares the
    // cached entry.
    EXPECT_EQ(mgr.LoadOriginalMeta(version.string()), original);

    EXPECT_EQ(mgr.LoadClientMeta(state), client);
    EXPECT_EQ(mgr.LoadOriginalMeta(state), original);
    // Still 1: the client folder was never read again; the original's reuse is shown by the
    // equality at 348, since its folder has no counted note.
    EXPECT_EQ(counter.loads.load(), 1);
}
