// The stored-password form below the setup kit: the config package decrypts
// with the installation's keys and logs through the program logger, with no
// part of the setup kit involved.
#include "pkg/config/DecodeDBPwd.h"
#include "pkg/rt/Logger.h"
#include "pkg/secrets/StoredPassword.h"
#include "pkg/workspace/Workspace.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A workspace holding only install/setup_info/keys.json, taken as the program's
// workspace, with the program logger keeping its records.
struct KeysWorkspace {
    testsupport::TempDir dir{"keysws"};
    std::string logs;
    KeysWorkspace()
    {
        testsupport::WriteFile(dir / "install/setup_info/keys.json",
                               R"({"password_key": "ebc378fc656cc1988cde237e6dac4186c7baddd4dba0ebaedcd2a9155db8e89d",)"
                               R"( "password_iv": "d28542c32cccb3ef2d375bd29fe4092c"})");
        std::filesystem::create_directories(dir / "bin");
        workspace::SetProgramFolderOverride((dir / "bin").string());
        for (const char* name : {"UPGRADE_PASSWORD_KEY", "UPGRADE_PASSWORD_IV"}) ::unsetenv(name);
        logging::Logger::Options o;
        o.write = [this](std::string_view line) { logs.append(line).append("\n"); };
        rt::SetLogger(std::make_shared<logging::Logger>(o));
    }
    ~KeysWorkspace()
    {
        workspace::SetProgramFolderOverride("");
        rt::SetLogger(nullptr);
    }
};

}  // namespace

TEST(StoredPasswordBelowTheSetupKit, ConfigDecodesWithTheInstallationsKeysAndLogsThroughTheProgramLogger)
{
    KeysWorkspace ws;
    auto plain = config::DecodeDBPwd("VllIYWrv0UFSsMM=");
    ASSERT_TRUE(plain.Ok()) << plain.err.Text();
    EXPECT_TRUE(plain.value == "Tq;pw}x{y=z");
    auto nop = logging::NewNopLogger();
    EXPECT_EQ(secrets::Encrypt("Tq;pw}x{y=z", *nop).value, "VllIYWrv0UFSsMM=");
    EXPECT_EQ(workspace::Root().value, ws.dir.Str());

    // Not the stored form: the error, an empty result, and the program logger's record.
    auto bad = config::DecodeDBPwd("not*base64");
    EXPECT_TRUE(bad.err);
    EXPECT_EQ(bad.value, "");
    EXPECT_NE(ws.logs.find("\"msg\":\"outputBuffer.ReadFrom\""), std::string::npos) << ws.logs;

    // No keys: a clear error, nothing built in.
    std::filesystem::remove(ws.dir / "install/setup_info/keys.json");
    auto none = config::DecodeDBPwd("VllIYWrv0UFSsMM=");
    ASSERT_TRUE(none.err);
    EXPECT_NE(none.err.Text().find("encryption key setting \"password_key\" not found"), std::string::npos)
        << none.err.Text();
    EXPECT_NE(ws.logs.find("\"msg\":\"encrypt.PasswordKey\""), std::string::npos) << ws.logs;
}
