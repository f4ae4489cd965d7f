// The process-configuration strategy in the step "UpgradeConfig" as the
// panel runs it: the fixture's plan types and template files in PostgreSQL,
// its process templates, the stand-in's vault and configuration services.
#include "SettingsFixture.h"

#include "kel/crypto.h"
#include "kel/log.h"
#include "kel/string.h"

#include <functional>
#include <map>

namespace {

using settingstest::SettingsFixture;
using testsupport::LogCapture;

// Prefix of the log function names; Logged appends an operation name to it, as in
// "CUpgradeProcessConfigStrategy2024::UpgradeProcessMapping".
const char* const kFunction = "CUpgradeProcessConfigStrategy2024::";
// Cards are written and compared below the management path; each card's name is appended.
const std::string kCards =
    "/api/config/management/service_config/service/process_management/config_directory/process_card/config_name/";
// Views are read below the path without "management/" and written below kViewWrites, which has it;
// the expected request list pairs GET kViews with PUT kViewWrites.
const std::string kViews =
    "/api/config/service_config/service/process_management/config_directory/process_template_view/config_name/";
const std::string kViewWrites = "/api/config/management/service_config/service/process_management/"
                                "config_directory/process_template_view/config_name/";

class ProcessConfigTest : public SettingsFixture {
protected:
    // Loads target.sql into the target database. The step's strategy list names the configuration
    // strategy first and the process-configuration strategy second.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        db.Target().Exec(testsupport::ReadFile(Fixtures() / "settings/sql/target.sql"));
        testsupport::WriteFile(Version() / "upgrade_strategy.json", R"({"UpgradeConfig": [
            {"package": "settingsmover", "class": "CUpgradeConfigStrategy2024", "parameters": {}},
            {"package": "settingsmover", "class": "CUpgradeProcessConfigStrategy2024", "parameters": {}}]})");
    }

    std::filesystem::path Templates() const
    {
        return ClientCfg() / "AppCfg/ProcessManagement/PPM";
    }

    // A failed CRC read marks the test failed but still returns 0, so the comparison that follows
    // also fails.
    uint32_t CrcOf(const std::string& name) const
    {
        uint32_t crc = 0;
        EXPECT_TRUE(CCrc32Static::CalculateFileCrc32((Templates() / name).string(), crc).Succeeded());
        return crc;
    }

    // The template-file records: object id, name, file type, crc, classification, local path, vault, disk, path.
    testsupport::Rows Records()
    {
        // Ordered by object_id so that row-by-row comparisons with a literal table are stable.
        return Query("SELECT object_id, name, file_type, crc, template_classification, local_path, vault, virtual_disk, "
                     "path FROM t_template_file ORDER BY object_id");
    }

    // Each process template record's stored file, by record name (a record
    // whose file was not stored yet has none).
    std::map<std::string, std::string> StoredFiles()
    {
        // Keyed by record name, so a later row with the same name replaces an earlier one. Each
        // file is fetched from the vault by disk, path and file name.
        std::map<std::string, std::string> files;
        for (const auto& row :
             Query("SELECT name, virtual_disk, path, file_name FROM t_template_file "
                   "WHERE template_classification = 'process_template' AND file_name IS NOT NULL")) {
            // Each value goes through EncodePathSegment, so a stored path such as "/vault01/files"
            // stays within one segment of the URL.
            const std::string path = "/api/vault_vault01/files/" + CHttpRequest::EncodePathSegment(*row[1]) + "/" +
                                     CHttpRequest::EncodePathSegment(*row[2]) + "/" +
                                     CHttpRequest::EncodePathSegment(*row[3]);
            // The same local file is reused for every fetch and read back at once.
            const std::filesystem::path local = ws / "fetched";
            const CKELStatus got = CHttpRequest::GetFile(services->Address(), path,
                                                         CGlobalContext::Instance().GetServerToken(nullptr), local.string());
            // A failed fetch becomes "<message>", so a mismatch shows the error in place of a
            // missing entry.
            files[*row[0]] = got.Succeeded() ? testsupport::ReadFile(local) : "<" + got.GetErrorMessage() + ">";
        }
        return files;
    }
    // Every file the stand-in's vault holds, by its path below the store,
    // with its content.
    std::map<std::string, std::string> VaultFiles() const
    {
        // Returns an empty map while the vault folder does not exist yet; the keys are relative
        // paths, so two stores can be compared.
        std::map<std::string, std::string> files;
        const std::filesystem::path vault = services->Store() / "vault";
        if (!std::filesystem::exists(vault)) return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(vault))
            if (entry.is_regular_file())
                files[std::filesystem::relative(entry.path(), vault).string()] = testsupport::ReadFile(entry.path());
        return files;
    }
    // Builds what StoredFiles should return for the given source files.
    std::map<std::string, std::string> SourceFiles(std::initializer_list<const char*> names) const
    {
        std::map<std::string, std::string> files;
        for (const char* name : names) {
            std::string stored = name;
            // Assembly's record is named ASSEMBLY.xml (row 700), and StoredFiles keys by record
            // name, so the expected key is renamed the same way.
            if (stored == "Assembly.xml") stored = "ASSEMBLY.xml";
            files[stored] = testsupport::ReadFile(Templates() / name);
        }
        return files;
    }

    // "<method> <target>" of the process-management requests, with the body for writes.
    std::vector<std::string> ProcessRequests() const
    {
        std::vector<std::string> out;
        for (const auto& r : services->StandIn().Requests()) {
            // Only process-management requests count; the configuration writes of the first
            // strategy are ignored here.
            if (r.target.find("/process_management/") == std::string::npos) continue;
            out.push_back(r.method + " " + r.target + (r.method == "PUT" ? " " + Compact(r.body) : ""));
        }
        return out;
    }

    // The names of the items PUT below the prefix, in order; only the ones
    // the service stored when `stored`.
    std::vector<std::string> PutNames(const std::string& prefix, bool stored = false) const
    {
        // With `stored`, a request the service answered with status 300 or above is left out. The
        // default counts every PUT that was attempted.
        std::vector<std::string> names;
        for (const auto& r : services->StandIn().Requests())
            if (r.method == "PUT" && r.target.rfind(prefix, 0) == 0 && (!stored || r.status < 300))
                names.push_back(r.target.substr(prefix.size()));
        return names;
    }

    void PutView(const std::string& name, const std::string& body)
    {
        // Writes a view before the step runs, as an existing view. ASSERT_TRUE in this void helper
        // returns only from the helper, not from the test.
        CJsonObject view, reply;
        view.CreateFrom(body);
        ASSERT_TRUE(CHttpRequest::Put(services->Address(), kViewWrites + name,
                                      CGlobalContext::Instance().GetServerToken(nullptr), view, reply)
                        .Succeeded());
    }

    // Keeps only this operation's "errormsg" texts and drops those starting with "map cfg card" or
    // "to add template view", so the tests do not depend on those lines.
    std::vector<std::string> Logged(const LogCapture& log, const std::string& operation) const
    {
        std::vector<std::string> texts;
        for (const auto& r : log.WithKey("errormsg"))
            if (r.function == kFunction + operation && r.text.rfind("map cfg card", 0) != 0 &&
                r.text.rfind("to add template view", 0) != 0)
                texts.push_back(r.text);
        return texts;
    }
};

TEST_F(ProcessConfigTest, StoresTemplateFilesWritesCardsAndOnlyMissingViews)
{
    // Machining gets its own view first; clearing the requests afterwards keeps this PUT out of
    // ProcessRequests.
    PutView("Machining", R"({"content": {"layout": "own"}})");
    services->StandIn().ClearRequests();
    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeConfig", &result), 200) << result;
    EXPECT_EQ(result, "{}");

    // Assembly's definition reuses its record, whose checksum of another
    // content becomes its file's; Inspect, shared with Machining, gets one
    // record; the crc is the file's unsigned CRC-32.
    const testsupport::Rows records = {
        {"700", "ASSEMBLY.xml", "xml", std::to_string(CrcOf("Assembly.xml")), "process_template", "/ASSEMBLY.xml",
         "vault01", "disk01", "/vault01/files"},
        {"701", "Mill.txp", "txp", "1", "report_template", "/Mill.txp", "vault01", "disk01", "/vault01/files"},
        {"800", "Weld.txp", "txp", "2784939295", "process_template", "/Weld.txp", "vault01", "disk01",
         "/vault01/files"},
        {"801", "Inspect.txp", "txp", "3522535536", "process_template", "/Inspect.txp", "vault01", "disk01",
         "/vault01/files"},
        {"802", "Machining.xml", "xml", std::to_string(CrcOf("Machining.xml")), "process_template", "/Machining.xml",
         "vault01", "disk01", "/vault01/files"},
        {"803", "Mill.txp", "txp", std::to_string(CrcOf("Mill.txp")), "process_template", "/Mill.txp", "vault01", "disk01",
         "/vault01/files"},
    };
    // Ids 800 to 803 are new records. 701 is a report_template named Mill.txp and keeps its crc of
    // 1; Mill as a process template gets its own record, 803.
    EXPECT_EQ(Records(), records);
    EXPECT_EQ(StoredFiles(),
              SourceFiles({"Assembly.xml", "Inspect.txp", "Machining.xml", "Mill.txp", "Weld.txp"}));

    // Every view the step writes has this same body, whatever the template.
    const std::string view = Expected("template_view.json");
    // Cards come in name order. Machining is only read, since PutView stored it. Assembly is read
    // twice but written once. Nowhere's view is written even though Nowhere.xml is missing.
    const std::vector<std::string> requests = {
        "PUT " + kCards + "Inspect " + Expected("card_inspect.json"),
        "PUT " + kCards + "Mill " + Expected("card_mill.json"),
        "PUT " + kCards + "Weld " + Expected("card_weld.json"),
        "GET " + kViews + "Assembly",
        "PUT " + kViewWrites + "Assembly " + view,
        "GET " + kViews + "Machining",
        "GET " + kViews + "Assembly",
        "GET " + kViews + "Draft",
        "PUT " + kViewWrites + "Draft " + view,
        "GET " + kViews + "Nowhere",
        "PUT " + kViewWrites + "Nowhere " + view,
    };
    // The list is compared as a whole, so an extra or reordered process-management request fails
    // the test.
    EXPECT_EQ(ProcessRequests(), requests);
    // The server's own token, not the run's language.
    for (const auto& r : services->StandIn().Requests()) {
        // A request without an X-VORN-Lang header passes this loop unchecked; only a header that
        // is present must be zh-cn.
        if (r.target.find("/process_management/") == std::string::npos) continue;
        for (const auto& [key, value] : r.headers)
            if (CStringHelper::StringCompare(key, "X-VORN-Lang", false) == 0) EXPECT_EQ(value, "zh-cn") << r.target;
    }
    EXPECT_EQ(Logged(log, "GetProcessTemplates"), std::vector<std::string>{"invalid process_template."});
    // Each missing template file is logged once; neither missing file gets a record.
    EXPECT_EQ(Logged(log, "UpgradeProcessTemplate"),
              (std::vector<std::string>{"Template path is not exist while path=" + (Templates() / "Paint.txp").string(),
                                        "Template path is not exist while path=" + (Templates() / "Nowhere.xml").string()}));
    EXPECT_EQ(Logged(log, "UpgradeProcessMapping"),
              std::vector<std::string>{"Process mapping path is not exist while path=" +
                                       (Templates() / "Paint(cfg).xml").string()});
    EXPECT_TRUE(Logged(log, "UpgradeProcessView").empty());

    // Each file was stored once, though Assembly and Inspect are named twice.
    const auto stored = VaultFiles();
    // Only the count is checked here; the contents are compared after the second run.
    EXPECT_EQ(stored.size(), 5u);

    // Again: the same records and stored files, nothing stored anew, the same
    // cards, no view.
    const auto rows = Query("SELECT * FROM t_template_file ORDER BY object_id");
    // The rows are taken before the requests are cleared and before the rerun, so every column of
    // every record is compared.
    services->StandIn().ClearRequests();
    ASSERT_EQ(InvokeStep("UpgradeConfig", &result), 200) << result;
    EXPECT_EQ(Query("SELECT * FROM t_template_file ORDER BY object_id"), rows);
    EXPECT_EQ(VaultFiles(), stored);
    // On a rerun the cards and all view reads repeat; only the view PUTs disappear, since each
    // view now exists.
    std::vector<std::string> again;
    for (const std::string& r : requests)
        if (r.rfind("PUT " + kViewWrites, 0) != 0) again.push_back(r);
    EXPECT_EQ(ProcessRequests(), again);
    // The view the test wrote itself is still what the service holds.
    EXPECT_EQ(Item(kViews + "Machining"), R"({"content":{"layout":"own"}})");

    // A changed task file is stored anew and its record follows it; the
    // other records and stored files stay.
    testsupport::WriteFile(Templates() / "Weld.txp", "weld, second edition");
    // Only the task file Weld.txp changed before this third run.
    ASSERT_EQ(InvokeStep("UpgradeConfig", &result), 200) << result;
    testsupport::Rows changed = records;
    // Row index 2 is record 800, Weld.txp, and column 3 is its crc, now the CRC-32 of the new
    // content.
    changed[2][3] = std::to_string(CrcOf("Weld.txp"));
    EXPECT_EQ(Records(), changed);
    const auto now = Query("SELECT * FROM t_template_file ORDER BY object_id");
    // Compares by index, which relies on the same number and order of rows; only record 800 may
    // differ, in its crc and stored-file columns.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (*rows[i][0] == "800") {
            EXPECT_NE(now[i], rows[i]);
        } else {
            EXPECT_EQ(now[i], rows[i]);
        }
    }
    EXPECT_EQ(StoredFiles(), SourceFiles({"Assembly.xml", "Inspect.txp", "Machining.xml", "Mill.txp", "Weld.txp"}));
    auto grown = VaultFiles();
    // The new Weld content is one more vault file; every earlier file keeps its path and content,
    // including Weld's earlier one.
    EXPECT_EQ(grown.size(), stored.size() + 1);
    for (const auto& [path, content] : stored) EXPECT_EQ(grown[path], content) << path;
}

TEST_F(ProcessConfigTest, ARefusedUploadFailsTheStepAfterCardsAndViewsAndTheNextRunCompletesIt)
{
    // Machining's definition was stored before on the second disk, where the
    // stand-in cannot store now: a file stands where the disk's folder goes.
    db.Target().Exec("INSERT INTO t_template_file VALUES (702, 'template_file', NULL, 'Machining.xml', "
                     "'/Machining.xml', 'xml', 5, 'process_template', 'vault01', 'disk02', '/vault01/more', "
                     "'stored-before.xml', '')");
    // A plain file at the path of disk02's folder is what makes the vault upload fail.
    const std::filesystem::path blocker = services->Store() / "vault/_vault01/_disk02";
    testsupport::WriteFile(blocker, "not a folder");
    LogCapture log;
    std::string result;
    EXPECT_EQ(InvokeStep("UpgradeConfig", &result), KELCode::HttpError) << result;
    // The upload error is logged only as "unknown exception!" followed by the HTTP error text.
    EXPECT_TRUE(log.Has(std::string(kFunction) + "UpgradeProcessTemplate",
                        "unknown exception!" + KELHrText(KELCode::HttpError)));

    // Assembly's files and records stay; Machining's new task file has its
    // record, its file not yet; the second Assembly was not reached.
    const auto names = [this] {
        // Record ids and names are joined in SQL, e.g. "702 Machining.xml", so rows compare as
        // plain strings.
        std::vector<std::string> out;
        for (const auto& row : Query("SELECT object_id || ' ' || name FROM t_template_file ORDER BY object_id"))
            out.push_back(*row[0]);
        return out;
    };
    // Machining reuses record 702 and gets no 8xx id. Mill's process record is 802 here, because
    // there is no record 803.
    const std::vector<std::string> records = {"700 ASSEMBLY.xml", "701 Mill.txp",    "702 Machining.xml",
                                              "800 Weld.txp",     "801 Inspect.txp", "802 Mill.txp"};
    EXPECT_EQ(names(), records);
    std::map<std::string, std::string> stored = StoredFiles();
    // erase returns 1 only if Machining had an entry; it is removed so the rest can be compared
    // with the source files.
    EXPECT_EQ(stored.erase("Machining.xml"), 1u);  // its file of before
    // Mill.txp is absent because record 802 has no file_name yet, so StoredFiles skips it.
    EXPECT_EQ(stored, SourceFiles({"Assembly.xml", "Inspect.txp", "Weld.txp"}));
    // The cards and views follow all the same.
    size_t cards = 0, views = 0;
    for (const std::string& r : ProcessRequests()) {
        cards += r.rfind("PUT " + kCards, 0) == 0;
        views += r.rfind("PUT " + kViewWrites, 0) == 0;
    }
    // The three cards and four view writes (Assembly, Machining, Draft, Nowhere) all happen
    // despite the failed upload; Machining has no view of its own in this test.
    EXPECT_EQ(cards, 3u);
    EXPECT_EQ(views, 4u);

    std::filesystem::remove(blocker);
    // The rerun completes the step without adding records; record 702 keeps disk02 and its path.
    ASSERT_EQ(InvokeStep("UpgradeConfig", &result), 200) << result;
    EXPECT_EQ(names(), records);
    EXPECT_EQ(StoredFiles(), SourceFiles({"Assembly.xml", "Inspect.txp", "Machining.xml", "Mill.txp", "Weld.txp"}));
    EXPECT_EQ(Query("SELECT virtual_disk, path FROM t_template_file WHERE object_id = 702"),
              (testsupport::Rows{{"disk02", "/vault01/more"}}));
}

TEST_F(ProcessConfigTest, NamesThatAreNoFileNamesAreNeverOpened)
{
    // A definition and a task file beside the template folder.
    testsupport::WriteFile(Templates().parent_path() / "x.xml", R"(<PROCESS><TEMPLATE TemplateName="Secret"/></PROCESS>)");
    // Secret.txp and Secret(cfg).xml sit in the template folder but are named only by "../x" or
    // not at all; Weld(cfg).xml gives Weld a mapping.
    testsupport::WriteFile(Templates() / "Secret.txp", "secret");
    testsupport::WriteFile(Templates() / "Secret(cfg).xml", R"(<CONFIG><COLUMN ColumnName="S"/></CONFIG>)");
    testsupport::WriteFile(Templates() / "Weld(cfg).xml", R"(<CONFIG><COLUMN ColumnName="W"/></CONFIG>)");
    // Plan type 951 now names "../x", which would reach x.xml one folder up, beside "Machining".
    db.Target().Exec("UPDATE t_plan_type SET process_template = '{\"name\": [\"../x\", \"Machining\"]}' "
                     "WHERE object_id = 951");
    // Machining's definition names Weld through "../PPM/", which leads back into the template
    // folder itself, and Mill plainly.
    testsupport::WriteFile(Templates() / "Machining.xml",
                           R"(<PROCESS><TEMPLATE TemplateName="../PPM/Weld"/><TEMPLATE TemplateName="Mill"/></PROCESS>)");
    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeConfig", &result), 200) << result;
    // "../PPM/Weld" is logged twice by the step; each skip happens before any file is read.
    EXPECT_EQ(Logged(log, "UpgradeProcessTemplate"),
              (std::vector<std::string>{"Template name is not a file name, skipped. name=../x",
                                        "Template name is not a file name, skipped. name=../PPM/Weld",
                                        "Template name is not a file name, skipped. name=../PPM/Weld",
                                        "Template path is not exist while path=" +
                                            (Templates() / "Nowhere.xml").string()}));
    // No record exists for x.xml or Secret.txp, so neither file was read.
    EXPECT_EQ(Query("SELECT count(*) FROM t_template_file WHERE name IN ('x.xml', 'Secret.txp')"),
              (testsupport::Rows{{"0"}}));
    // Mill is named by Machining only; Weld and Inspect by Assembly.
    EXPECT_EQ(PutNames(kCards), (std::vector<std::string>{"Inspect", "Mill", "Weld"}));
    // As a configuration name it is one segment like any other.
    EXPECT_NE(Item(kViews + "..%2Fx"), "");
}

TEST_F(ProcessConfigTest, WhatAnOperationCatchesFailsTheStepOnceAllThreeRan)
{
    // `records` defaults to 6, the count after a full run; 2 is the count of rows target.sql
    // brings, as in the cases where nothing is upgraded.
    struct Case {
        const char* label;
        std::function<void()> prepare;
        int32_t code;
        std::vector<std::string> cards;  // the cards the service stored
        std::vector<std::string> views;  // the views written
        std::string record;              // an "errormsg" record of the run, "function: text"
        size_t records = 6;              // rows of t_template_file afterwards
    };
    // Replaces all plan types with one, 951, whose process_template column holds `json`.
    const auto process = [this](const std::string& json) {
        db.Target().Exec("DELETE FROM t_plan_type; INSERT INTO t_plan_type (object_id, internal_name, name, "
                         "process_template, process_editting_mode) VALUES (951, 'plan_type', 'One', '" +
                         json + "', 0)");
    };
    const std::string mapping = std::string(kFunction) + "UpgradeProcessMapping: ";
    const std::string view = std::string(kFunction) + "UpgradeProcessView: ";
    const std::vector<Case> cases = {
        {"a refused card ends the cards, not the views",
         [&] {
             // A folder where the Mill card would be stored makes the service refuse that write;
             // Inspect is stored before it and Weld is not, while all views are still written.
             std::filesystem::create_directories(services->Store() /
                                                 "config/_process_management/_process_card/_Mill");
         },
         KELCode::HttpError, {"Inspect"}, {"Assembly", "Machining", "Draft", "Nowhere"},
         mapping + "CHttpRequest::Put url=" + kCards + "Mill" + KELHrText(KELCode::HttpError)},
        {"a role mapping without its list writes no card",
         [&] { testsupport::WriteFile(Version() / "plantype/process_role_mapping.json", "{}"); },
         KELCode::JsonMemberNotExist, {}, {"Assembly", "Machining", "Draft", "Nowhere"},
         mapping + "catch an unknown error!" + KELHrText(KELCode::JsonMemberNotExist)},
        // The service refuses to read a view without a name: it is not
        // written over.
        {"a view that cannot be read is left alone",
         [&] { process(R"({"name": ["", "Assembly"]})"); },
         KELCode::HttpError, {"Inspect", "Weld"}, {"Assembly"},
         view + "CHttpRequest::Get url=" + kViews + KELHrText(KELCode::HttpError), 4},
        // A file that cannot be read gets no record (a checksum of 0 would be
        // stored as the file's); the other files still do.
        {"a task file that cannot be read",
         [&] {
             // Mill.txp becomes a folder, so its CRC cannot be read; it gets no record, so 5 rows
             // remain, while its card is still written.
             std::filesystem::remove(Templates() / "Mill.txp");
             std::filesystem::create_directories(Templates() / "Mill.txp");
         },
         KELCode::FileError, {"Inspect", "Mill", "Weld"}, {"Assembly", "Machining", "Draft", "Nowhere"},
         std::string(kFunction) + "UpgradeProcessTemplate: CCrc32Static::CalculateFileCrc32 path:" +
             (Templates() / "Mill.txp").string() + KELHrText(KELCode::FileError),
         5},
        {"no plan type", [&] { db.Target().Exec("DELETE FROM t_plan_type"); }, 200, {}, {},
         std::string(kFunction) + "Invoke: No plan type to upgrade!", 2},
        {"no template folder", [&] { std::filesystem::remove_all(Templates()); }, 200, {}, {},
         std::string(kFunction) + "Invoke: Template path is not exist while path=" + Templates().string(), 2},
    };
    const std::filesystem::path pristine = ws / "pristine";
    testsupport::CopyTree(Version(), pristine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Recreating the services gives each case an empty request record and an empty store.
        services.reset();
        services = std::make_unique<testsupport::PlatformServices>();
        // The tables and sequences are dropped and recreated from target.sql so that every case
        // starts from the same rows and ids.
        db.Target().Exec("DROP TABLE t_plan_type, t_template_file; DROP SEQUENCE seq_id_plan_type, seq_id_template_file");
        db.Target().Exec(testsupport::ReadFile(Fixtures() / "settings/sql/target.sql"));
        std::filesystem::remove_all(Version());
        testsupport::CopyTree(pristine, Version());
        c.prepare();
        LogCapture log;
        std::string result;
        EXPECT_EQ(InvokeStep("UpgradeConfig", &result), c.code) << result;
        // Only cards the service stored are counted, while every view PUT counts.
        EXPECT_EQ(PutNames(kCards, true), c.cards);
        EXPECT_EQ(PutNames(kViewWrites), c.views);
        bool found = false;
        for (const auto& r : log.WithKey("errormsg")) found = found || r.function + ": " + r.text == c.record;
        EXPECT_TRUE(found) << c.record;
        // The row count shows which template files got records in this case.
        EXPECT_EQ(Query("SELECT count(*) FROM t_template_file"), (testsupport::Rows{{std::to_string(c.records)}}));
    }
}

}  // namespace
