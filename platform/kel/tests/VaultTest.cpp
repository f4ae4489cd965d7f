// The vault helpers against the platform services stand-in on loopback.
#include "kel/context.h"
#include "kel/entity.h"
#include "kel/vault.h"
#include "kel/json.h"

#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/PlatformServices.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testsupport::CodeOf;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Each test gets its own workspace, database, platform context and services; SetUp creates them in
// that order after writing the keys and installing the meta elements.
class VaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::WriteTestKeys(ws.Path());
        testsupport::InstallMetaElements(db.Target(), testsupport::MetaElementFixtures());
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
        services = std::make_unique<testsupport::PlatformServices>();
    }
    // Releases the services before the platform context, the reverse of their creation in SetUp.
    void TearDown() override
    {
        services.reset();
        platform.reset();
    }
    // A file record of object id 5 in vault01; the default disk and path are the place the
    // instance offers, which an upload keeps as they are.
    std::shared_ptr<CEntity> Record(const std::string& disk = "disk01", const std::string& path = "/vault01/files")
    {
        auto record = std::make_shared<CEntity>();
        record->SetInternalName("file");
        record->SetObjectId(5);
        record->SetStringValue("vault", "vault01");
        record->SetStringValue("virtual_disk", disk);
        record->SetStringValue("path", path);
        return record;
    }
    // Counts regular files under the services store's vault folder at any depth, so folders made
    // for disks and paths don't count; each successful upload adds one.
    size_t StoredFiles() const
    {
        size_t n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(services->Store() / "vault"))
            if (e.is_regular_file()) ++n;
        return n;
    }

    testsupport::TempDir ws{"vault"};
    testsupport::PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
    std::unique_ptr<testsupport::PlatformServices> services;
};

}  // namespace

TEST_F(VaultTest, UploadThenDownloadGivesTheSameBytes)
{
    CHandlerContext context;
    CCslVaultHelper vault(context);
    // 70000 bytes following i * 31 % 256, so byte 0 is zero, byte 1 is 31 and byte 9 is 279 % 256
    // = 23; the round trip has to keep the zero bytes too.
    std::string bytes(70000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 256);
    WriteFile(ws / "drawing.dwg", bytes);

    // The record's place stays where the instance offers it; the stored name is new.
    auto record = Record("disk01", "D:\\vault01\\old");
    record->SetStringValue("file_name", "old-stored-name");
    // A stale stored name and algorithm: the upload replaces the name and clears the algorithm.
    record->SetStringValue("encryption_algorithm", "lzma");
    vault.UploadFileToVault((ws / "drawing.dwg").string(), *record);
    EXPECT_EQ(record->GetStringValue("vault"), "vault01");
    EXPECT_EQ(record->GetStringValue("virtual_disk"), "disk01");
    EXPECT_EQ(record->GetStringValue("path"), "D:\\vault01\\old");
    EXPECT_EQ(record->GetStringValue("encryption_algorithm"), "");
    const std::string stored = record->GetStringValue("file_name");
    EXPECT_NE(stored, "old-stored-name");
    // The new stored name keeps the local file's extension.
    EXPECT_EQ(stored.substr(stored.size() - 4), ".dwg");

    vault.DownloadFileFromVault(*record, (ws / "copy.dwg").string());
    EXPECT_EQ(ReadFile(ws / "copy.dwg"), bytes);

    // A place the instance does not offer: its first disk's first path.
    auto elsewhere = Record("disk09", "/nowhere");
    // disk09 is not offered, so the upload falls back to disk01 and /vault01/files, and again
    // chooses a fresh stored name.
    vault.UploadFileToVault((ws / "drawing.dwg").string(), *elsewhere);
    EXPECT_EQ(elsewhere->GetStringValue("virtual_disk"), "disk01");
    EXPECT_EQ(elsewhere->GetStringValue("path"), "/vault01/files");
    EXPECT_NE(elsewhere->GetStringValue("file_name"), stored);

    // What went over the wire: the server token, and the names as path segments.
    bool sawUpload = false;
    // Each PUT recorded by the services must target vault01's files under disk01 and carry the
    // server token header; at least one PUT has to appear.
    for (const auto& r : services->StandIn().Requests()) {
        if (r.method != "PUT") continue;
        sawUpload = true;
        EXPECT_EQ(r.target.rfind("/api/vault_vault01/files/disk01/", 0), 0u) << r.target;
        bool hasToken = false;
        for (const auto& [name, value] : r.headers) hasToken |= name == "X-VORN-ServerAuth" && value == "test-server-token";
        EXPECT_TRUE(hasToken);
    }
    EXPECT_TRUE(sawUpload);
    // One stored file per upload: the first record and the one moved to disk01.
    EXPECT_EQ(StoredFiles(), 2u);
}

TEST_F(VaultTest, DeleteRemovesStoredFilesAndReportsTheMissingOnes)
{
    CHandlerContext context;
    CCslVaultHelper vault(context);
    WriteFile(ws / "a.txt", "first");
    auto first = Record();
    auto second = Record();
    // Both records come from the same local file yet get separate stored files, hence two.
    vault.UploadFileToVault((ws / "a.txt").string(), *first);
    vault.UploadFileToVault((ws / "a.txt").string(), *second);
    ASSERT_EQ(StoredFiles(), 2u);

    // Answers true when every listed file was deleted.
    EXPECT_TRUE(vault.DeleteVaultFiles("vault01", {first}));
    EXPECT_EQ(StoredFiles(), 1u);
    // Deleted already: reported, and the other one is still deleted.
    testsupport::LogCapture log;
    // first is already gone, so the call answers false, yet second is still deleted and the store
    // ends empty.
    EXPECT_FALSE(vault.DeleteVaultFiles("vault01", {first, second}));
    EXPECT_EQ(StoredFiles(), 0u);
    // The failure is logged with the helper's function name and the HTTP DELETE as prefixes.
    EXPECT_TRUE(log.HasPrefix("CCslVaultHelper::DeleteVaultFiles", "CHttpRequest::Request DELETE"));
    // An unknown vault also answers false instead of throwing.
    EXPECT_FALSE(vault.DeleteVaultFiles("no-such-vault", {second}));

    // A stored file that is gone: not found, and the local file stays as it was.
    WriteFile(ws / "local.txt", "kept");
    // The failed download leaves the existing local.txt with its text.
    EXPECT_EQ(CodeOf([&] { vault.DownloadFileFromVault(*first, (ws / "local.txt").string()); }), KELCode::NotFound);
    EXPECT_EQ(ReadFile(ws / "local.txt"), "kept");
}

TEST_F(VaultTest, RecordsThatCannotBeServedThrow)
{
    CHandlerContext context;
    CCslVaultHelper vault(context);
    WriteFile(ws / "a.txt", "x");
    auto noVault = Record();
    noVault->SetStringValue("vault", "");
    auto unknownVault = Record();
    unknownVault->SetStringValue("vault", "vault99");
    struct Case {
        const char* label;
        std::function<void()> call;
        int32_t code;
    };
    // Each case names the code thrown: a record with no vault gives VaultError, a vault discovery
    // lacks gives ServiceNotFound, and a path climbing out with .. segments is answered NotFound
    // like a stored name never uploaded.
    const std::vector<Case> cases = {
        {"no vault named", [&] { vault.UploadFileToVault((ws / "a.txt").string(), *noVault); }, KELCode::VaultError},
        {"a vault discovery does not know",
         [&] { vault.UploadFileToVault((ws / "a.txt").string(), *unknownVault); }, KELCode::ServiceNotFound},
        {"a local file that is not there", [&] { vault.UploadFileToVault((ws / "absent").string(), *Record()); },
         KELCode::VaultError},
        {"a stored file never uploaded",
         [&] {
             auto r = Record();
             r->SetStringValue("file_name", "never");
             vault.DownloadFileFromVault(*r, (ws / "out").string());
         },
         KELCode::NotFound},
        {"a path the disk does not have",
         [&] {
             auto r = Record("disk01", "/vault01/../../etc");
             r->SetStringValue("file_name", "passwd");
             vault.DownloadFileFromVault(*r, (ws / "out").string());
         },
         KELCode::NotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CodeOf(c.call), c.code);
    }
    // Neither failing download created the output file.
    EXPECT_FALSE(std::filesystem::exists(ws / "out"));
}

TEST_F(VaultTest, SetFileVaultTakesTheContextsVaultElseTheFirstInstance)
{
    CHandlerContext context;
    CCslVaultHelper vault(context);
    CEntity record;
    // With no vault set on the context, the first installed instance, vault01, is taken.
    vault.SetFileVault(record);
    EXPECT_EQ(record.GetStringValue("vault"), "vault01");
    context.SetVault("vault_of_the_step");
    // Once the context names a vault, that name wins even over the value the record already holds.
    vault.SetFileVault(record);
    EXPECT_EQ(record.GetStringValue("vault"), "vault_of_the_step");

    // No instance installed at all.
    services.reset();
    testsupport::PlatformServices none(std::vector<platformservices::VaultInstance>{});
    CHandlerContext bare;
    CCslVaultHelper noVault(bare);
    CEntity other;
    EXPECT_EQ(CodeOf([&] { noVault.SetFileVault(other); }), KELCode::VaultError);
    // The failure leaves the record without a vault member rather than with an empty one.
    EXPECT_FALSE(other.IsExist("vault"));
}

TEST_F(VaultTest, TemplateFilesTakeTheIdentityOfTheOpenUploadTransaction)
{
    CHandlerContext context;
    CCslFileFactory factory(context);
    // With no upload transaction open on the context, asking for the transaction's identity yields
    // no file.
    EXPECT_EQ(factory.RawCreateTemplateFile(true), nullptr);
    auto plain = factory.RawCreateTemplateFile(false);
    // Without that request a fresh template_file record with object id 0 comes back.
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetInternalName(), "template_file");
    EXPECT_EQ(plain->GetObjectId(), 0);

    auto transactionRecord = std::make_shared<CEntity>();
    transactionRecord->SetInternalName("template_file");
    transactionRecord->SetObjectId(9001);
    {
        CCslFileUploadTransactionHelper upload(context);
        ASSERT_TRUE(upload.InitializeFileUploadTransactionContext("fileuploadtransaction_importtemplatefile",
                                                                  transactionRecord)
                        .Succeeded());
        // The open transaction's record lends its name and object id 9001 to the new file.
        auto file = factory.RawCreateTemplateFile(true);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetInternalName(), "template_file");
        EXPECT_EQ(file->GetObjectId(), 9001);

        // One open transaction per context; another context is not affected.
        CCslFileUploadTransactionHelper second(context);
        // A second helper on the same context fails while the first keeps its transaction open.
        EXPECT_TRUE(second.InitializeFileUploadTransactionContext("again", transactionRecord).Failed());
        CHandlerContext otherContext;
        // A different context sees no open transaction, so it yields no file.
        EXPECT_EQ(CCslFileFactory(otherContext).RawCreateTemplateFile(true), nullptr);
    }
    // Closed with the helper that opened it.
    EXPECT_EQ(factory.RawCreateTemplateFile(true), nullptr);
    CCslFileUploadTransactionHelper noIdentity(context);
    // A record without identity is refused and opens nothing, so the next request still yields no
    // file.
    EXPECT_TRUE(noIdentity.InitializeFileUploadTransactionContext("x", std::make_shared<CEntity>()).Failed());
    EXPECT_EQ(factory.RawCreateTemplateFile(true), nullptr);
}
