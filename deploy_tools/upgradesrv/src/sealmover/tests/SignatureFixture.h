#pragma once
// The installation of tests/fixtures/signature for the signature step's
// tests: the 2024 signatures, location configurations, document signatures
// and their history, the activities the workflow-template step wrote, the
// middle tables the document step and the version's scripts left, and a
// strategy configuration whose step "UpgradeSignature" runs the signature
// strategy. See the fixture's README for what each row is built to show.
#include "testsupport/MappingFixture.h"

#include <filesystem>
#include <string>

namespace sealmovertest {

using testsupport::LogCapture;
using testsupport::LogRecord;
using testsupport::Rows;

class SignatureFixture : public coremovertest::MappingFixture {
protected:
    void SetUp() override
    {
        Install("signature", {"meta2024", "mapping/meta2024", "signature/meta2024"});
        InstallData("signature");
    }

    int32_t RunStep(std::string* text = nullptr) { return InvokeStep("UpgradeSignature", text); }

    // A statement on the 2024 schema, as its owner.
    void Legacy(const std::string& sql) { db.Legacy().Exec(sql); }
    void Target(const std::string& sql) { db.Target().Exec(sql); }

    std::filesystem::path ClassFolder() const { return Version() / "signature/class"; }
    std::filesystem::path LinkFolder() const { return Version() / "signature/link"; }
    std::filesystem::path Meta2024() const { return Version() / "client/client_config/meta_en-us"; }

    // (function, text) of the "infomsg" records.
    static std::vector<std::pair<std::string, std::string>> Infos(const LogCapture& log)
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const LogRecord& r : log.WithKey("infomsg")) out.emplace_back(r.function, r.text);
        return out;
    }

    // The new id the signature middle table gives a 2024 signature.
    std::string SignatureId(int sourceObjectId)
    {
        const Rows rows =
            Query("SELECT object_id FROM u_signature WHERE source_object_id = " + std::to_string(sourceObjectId));
        return rows.size() == 1 && rows[0][0] ? *rows[0][0] : std::string("<none>");
    }
};

}  // namespace sealmovertest
