// The vault check, as the panel runs the step "CheckVault" through the
// strategy runner, on the vault fixture's 2024 vaults ("main" holding files in
// "/data" and "/more", "archive" one in "/old") against the vault instances
// of the services stand-in; and the report of CVaultHelper2024::CheckVault
// itself.
#include "VaultFixture.h"

#include "VaultHelper2024.h"

#include "kel/exception.h"
#include "kel/log.h"

#include "testsupport/Process.h"

namespace {

using platformservices::VaultInstance;
using testsupport::LogCapture;

class CheckVaultTest : public coremovertest::VaultFixture {
protected:
    // The texts of the "errormsg" records a function wrote.
    static std::vector<std::string> Errors(const LogCapture& log, const std::string& function)
    {
        std::vector<std::string> texts;
        for (const auto& r : log.WithKey("errormsg")) {
            if (r.function != function) continue;
            EXPECT_EQ(r.level, KELLogLevel::Error);
            texts.push_back(r.text);
        }
        return texts;
    }

    // A 2024 file of File in a vault's folder.
    void AddFile(int id, int vault, const std::string& path)
    {
        db.Legacy().Exec("INSERT INTO t_file (obj_id, class_id, name, path, file_name, compressflag) VALUES (" +
                         std::to_string(id) + ", 1500, 'x.txt', '" + path + "', 'x.bin', 0); " +
                         "INSERT INTO t_vaultfile VALUES (" + std::to_string(100 + id) + ", 2100, " +
                         std::to_string(vault) + ", 900, " + std::to_string(id) + ", 1500)");
    }
};

const std::string kPathMissing = KELHrText(CoreMoverCode::VaultInstancePathNotFound);
const std::string kNotInstalled = KELHrText(CoreMoverCode::VaultInstanceNotFound);

TEST_F(CheckVaultTest, TheStepFailsOnAMissingInstanceBeforeMissingPaths)
{
    struct Case {
        const char* label;
        std::vector<VaultInstance> instances;
        std::function<void()> prepare;  // changes of the 2024 data, or nothing
        int32_t code;
        std::vector<std::string> findings;  // CheckVault's records, in order
        std::string verdict;                // the strategy's record; empty: none
    };
    const VaultInstance main{"main", {{"disk1", {"/data", "/data2"}}, {"disk2", {"/more"}}}};
    const VaultInstance archive{"archive", {{"disk1", {"/old"}}}};
    const std::vector<Case> cases = {
        {"every vault and folder served", {main, archive}, nullptr, 200, {}, ""},
        {"no 2024 vault", {}, [&] { db.Legacy().Exec("DELETE FROM t_vault"); }, 200, {}, ""},
        {"a missing instance and a missing path",
         {{"main", {{"disk1", {"/data"}}}}},
         nullptr,
         CoreMoverCode::VaultInstanceNotFound,
         {"vault instance(main) path(/more) not exists." + kPathMissing,
          "vault instance(archive) is not installed." + kNotInstalled},
         "vault instance not found" + kNotInstalled},
        {"no instance at all",
         {},
         nullptr,
         CoreMoverCode::VaultInstanceNotFound,
         {"vault instance(main) is not installed." + kNotInstalled,
          "vault instance(archive) is not installed." + kNotInstalled},
         "vault instance not found" + kNotInstalled},
        {"only missing paths",
         {{"main", {{"disk1", {"/data"}}}}, {"archive", {{"disk1", {"/elsewhere"}}}}},
         nullptr,
         CoreMoverCode::VaultInstancePathNotFound,
         {"vault instance(main) path(/more) not exists." + kPathMissing,
          "vault instance(archive) path(/old) not exists." + kPathMissing},
         "vault instance path not found" + kPathMissing},
        // The 2024 paths are trimmed (a blank one counts as none), the
        // instance's are not; the rest compares byte for byte, and the
        // missing ones are listed once, in byte order.
        {"paths compared exactly after trimming the 2024 side",
         {{"main", {{"disk1", {"/data"}}, {"disk2", {"/more "}}}}, archive},
         [&] {
             db.Legacy().Exec("UPDATE t_file SET path = ' /data ' WHERE obj_id = 1");
             AddFile(5, 1, "\\data");
             AddFile(6, 1, "/Data");
             AddFile(7, 1, "/Data");
             AddFile(8, 1, "   ");
         },
         CoreMoverCode::VaultInstancePathNotFound,
         {"vault instance(main) path(/Data;/more;\\data) not exists." + kPathMissing},
         "vault instance path not found" + kPathMissing},
        // Letter case aside, names must be equal; an empty name matches nothing.
        {"vault names matched without regard to letter case",
         {{"MAIN", main.disks}, archive},
         [&] { db.Legacy().Exec("INSERT INTO t_vault VALUES (3, 900, '')"); },
         CoreMoverCode::VaultInstanceNotFound,
         {"vault instance() is not installed." + kNotInstalled},
         "vault instance not found" + kNotInstalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InstallLegacyData();
        if (c.prepare) c.prepare();
        StartServices(c.instances);
        LogCapture log;
        std::string result;
        EXPECT_EQ(InvokeStep("CheckVault", &result), c.code) << result;
        if (c.code == 200) {
            EXPECT_EQ(result, "{}");
        }
        EXPECT_EQ(Errors(log, "CVaultHelper2024::CheckVault"), c.findings);
        const auto verdict = Errors(log, "CCheckVaultStrategy2024::Invoke");
        EXPECT_EQ(verdict, c.verdict.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.verdict});
        // The check writes nothing.
        EXPECT_EQ(db.Target().Query("SELECT count(*) FROM u_vault_path"), (testsupport::Rows{{"0"}}));
    }
}

TEST_F(CheckVaultTest, TheReportListsEachInstanceOnceInByteOrder)
{
    // A second vault of the instance "Main" with a folder of its own, and a
    // vault "backup" whose instance lacks its folder.
    db.Legacy().Exec("INSERT INTO t_vault VALUES (3, 900, 'MAIN'), (4, 900, 'backup')");
    AddFile(5, 3, "/x");
    AddFile(6, 4, "/b");
    StartServices({{"backup", {{"disk1", {"/c"}}}}, {"Main", {{"disk1", {"/data"}}}}});
    const auto contexts = MakeContexts();
    LogCapture log;
    const auto report = CVaultHelper2024().CheckVault(contexts->handler, contexts->state);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->ToJson(),
              R"({"vaults":["archive"],"vault_paths":[{"vault":"Main","paths":["/more"]},)"
              R"({"vault":"backup","paths":["/b"]}]})");
    EXPECT_EQ(Errors(log, "CVaultHelper2024::CheckVault"),
              (std::vector<std::string>{"vault instance(Main) path(/more) not exists." + kPathMissing,
                                        "vault instance(archive) is not installed." + kNotInstalled,
                                        "vault instance(Main) path(/x) not exists." + kPathMissing,
                                        "vault instance(backup) path(/b) not exists." + kPathMissing}));
    // One request for the instances, one per matched vault; none for "archive".
    std::vector<std::string> targets;
    for (const auto& r : RequestsOf("GET")) targets.push_back(r.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/api/config/server_config/kind/vaultd/instances",
                                                 "/api/vault_Main/virtual_disk", "/api/vault_Main/virtual_disk",
                                                 "/api/vault_backup/virtual_disk"}));
}

TEST_F(CheckVaultTest, AServiceThatCannotBeFoundOrReachedEndsTheCheckWithItsCode)
{
    struct Case {
        const char* label;
        const char* config;  // the configuration service's address: "" none, "closed", "stand-in"
        const char* vault;   // the same for the instance "main"
        int32_t code;
        const char* function;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"configuration service unknown", "", "stand-in", KELCode::ServiceNotFound,
         "CVaultHelper2024::GetAllVaultInstance", "KELCONTEXT->GetSDInterface()->Discover(config)"},
        {"configuration service not answering", "closed", "stand-in", KELCode::HttpError,
         "CVaultHelper2024::GetAllVaultInstance", "Request failed.respond="},
        {"vault instance unknown", "stand-in", "", KELCode::ServiceNotFound,
         "CVaultHelper2024::GetVaultInstanceVirtualDisk", "KELCONTEXT->GetSDInterface()->Discover(vault, main)"},
        {"vault instance not answering", "stand-in", "closed", KELCode::HttpError,
         "CVaultHelper2024::GetVaultInstanceVirtualDisk", "Request failed.respond="},
    };
    StartServices({{"main", {{"disk1", {"/data", "/more"}}}}, {"archive", {{"disk1", {"/old"}}}}});
    const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::FreePort());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CGlobalContext& global = CGlobalContext::Instance();
        global.GetSDInterface()->Clear();
        auto address = [&](const std::string& kind) { return kind == "closed" ? closed : services->Address(); };
        if (*c.config) {
            ASSERT_TRUE(global.SyncSD("/vorn/plm/services/config/1", address(c.config)).Succeeded());
        }
        if (*c.vault) {
            ASSERT_TRUE(global.SyncSD("/vorn/plm/services/vault/main", address(c.vault)).Succeeded());
        }
        LogCapture log;
        EXPECT_EQ(InvokeStep("CheckVault"), c.code);
        EXPECT_EQ(Errors(log, c.function), std::vector<std::string>{c.text + KELHrText(c.code)});
        EXPECT_TRUE(Errors(log, "CCheckVaultStrategy2024::Invoke").empty());
    }
}

}  // namespace
