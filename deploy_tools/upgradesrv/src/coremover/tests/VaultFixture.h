#pragma once
// The vault steps' installation: the mapping fixture with the vault fixture of
// tests/fixtures/mapping/vault over it (the 2024 vaults, the file classes File
// and DrawingFile with their files and history, the new class "file", the
// mapping tables U_VAULT and U_VAULT_PATH, the steps "CheckVault" and
// "UpgradeVault"), and the platform services stand-in with the vault
// instances a test gives it.
#include "testsupport/MappingFixture.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/http.h"
#include "kel/json.h"

#include "testsupport/PlatformServices.h"

#include <optional>
#include <vector>

namespace coremovertest {

class VaultFixture : public MappingFixture {
protected:
    void SetUp() override
    {
        MappingFixture::SetUp();
        const std::filesystem::path vault = std::filesystem::path(UPGRADE_FIXTURES_DIR) / "mapping/vault";
        // Only the vault fixture's file classes: their 2024 tables are the
        // ones installed here.
        std::filesystem::remove_all(Version() / "vault/class");
        testsupport::CopyTree(vault / "workspace", ws.Path());
        testsupport::CopyTree(vault / "meta2024", Version() / "client/client_config/meta_en-us");
        // The engine loads the released elements when it starts: the new
        // class "file" must be there before.
        platform.reset();
        testsupport::InstallMetaElements(db.Target(), vault / "meta_elements");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
        InstallLegacyData();
        db.Target().Exec(testsupport::ReadFile(vault / "sql/target.sql"));
    }

    // The fixture's 2024 tables and rows, made anew.
    void InstallLegacyData()
    {
        db.Legacy().Exec(
            "DROP TABLE IF EXISTS t_vault, t_file, t_drawingfile, h_drawingfile, t_vaultfile, h_file, h_vaultfile");
        db.Legacy().Exec(
            testsupport::ReadFile(std::filesystem::path(UPGRADE_FIXTURES_DIR) / "mapping/vault/sql/legacy.sql"));
    }

    // A stand-in with these instances, and the discovery entries of its
    // services only.
    void StartServices(std::vector<platformservices::VaultInstance> instances)
    {
        services.reset();
        CGlobalContext::Instance().GetSDInterface()->Clear();
        services = std::make_unique<testsupport::PlatformServices>(std::move(instances));
    }

    // Stores a file in the stand-in's vault instance as the 2024 installation
    // left it there.
    void PutStoredFile(const std::string& instance, const std::string& disk, const std::string& path,
                       const std::string& fileName, const std::string& bytes)
    {
        const std::filesystem::path local = ws / "stored.tmp";
        testsupport::WriteFile(local, bytes);
        std::string reply;
        const CKELStatus status =
            CHttpRequest::PutFile(services->Address(), StoredPath(instance, disk, path, fileName),
                                  CGlobalContext::Instance().GetServerToken(nullptr), local.string(), reply);
        ASSERT_TRUE(status.Succeeded()) << status.GetErrorMessage();
        std::filesystem::remove(local);
    }

    // The bytes of a stored file; nullopt when the instance does not hold it.
    std::optional<std::string> StoredFile(const std::string& instance, const std::string& disk,
                                          const std::string& path, const std::string& fileName)
    {
        const std::filesystem::path local = ws / "fetched.tmp";
        const CKELStatus status =
            CHttpRequest::GetFile(services->Address(), StoredPath(instance, disk, path, fileName),
                                  CGlobalContext::Instance().GetServerToken(nullptr), local.string());
        if (status.Failed()) return std::nullopt;
        std::string bytes = testsupport::ReadFile(local);
        std::filesystem::remove(local);
        return bytes;
    }

    static std::string StoredPath(const std::string& instance, const std::string& disk, const std::string& path,
                                  const std::string& fileName)
    {
        return "/api/vault_" + CHttpRequest::EncodePathSegment(instance) + "/files/" +
               CHttpRequest::EncodePathSegment(disk) + "/" + CHttpRequest::EncodePathSegment(path) + "/" +
               CHttpRequest::EncodePathSegment(fileName);
    }

    // The requests the stand-in answered with this method.
    std::vector<platformservices::RecordedRequest> RequestsOf(const std::string& method) const
    {
        std::vector<platformservices::RecordedRequest> out;
        for (const auto& r : services->StandIn().Requests())
            if (r.method == method) out.push_back(r);
        return out;
    }

    // A handler context and migration state as the runner makes them, for
    // calls of the helpers themselves.
    struct Contexts {
        CHandlerContext handler;
        CMigrationState state;
    };
    std::unique_ptr<Contexts> MakeContexts() const
    {
        auto contexts = std::make_unique<Contexts>();
        InitializeContexts(contexts->handler, contexts->state);
        return contexts;
    }

    std::unique_ptr<testsupport::PlatformServices> services;
};

}  // namespace coremovertest
