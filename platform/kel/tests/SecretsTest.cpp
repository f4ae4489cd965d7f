/*
 * Tests the kelsecrets password helpers: round trips of stored passwords under the key in a
 * workspace's install/setup_info/keys.json, one AES-256-CTR known-answer block, and the
 * UPGRADE_PASSWORD_KEY and UPGRADE_PASSWORD_IV variables that supply the key without any file.
 */
#include "kel/exception.h"
#include "kel/secrets.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
const char* kKeyHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const char* kIvHex = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

// Writes keys.json into a fresh temporary directory when constructed, so each test's root carries
// the key and IV.
struct Workspace {
    testsupport::TempDir dir{"secrets"};
    Workspace()
    {
        testsupport::WriteFile(dir / "install/setup_info/keys.json",
                               std::string(R"({"password_key":")") + kKeyHex + R"(","password_iv":")" + kIvHex + R"("})");
    }
};
}  // namespace

TEST(InstallSecrets, StoredPasswordsRoundTripUnderTheWorkspaceKey)
{
    Workspace ws;
    const std::string root = ws.dir.Str();
    const std::string stored = kelsecrets::EncryptPassword(root, "Pa55-wörd");
    EXPECT_NE(stored, "Pa55-wörd");
    EXPECT_EQ(stored, kelsecrets::EncryptPassword(root, "Pa55-wörd"));  // no per-value vector
    EXPECT_EQ(kelsecrets::DecryptStoredPassword(root, stored), "Pa55-wörd");
    // Empty text maps to empty text in both directions.
    EXPECT_EQ(kelsecrets::EncryptPassword(root, ""), "");
    EXPECT_EQ(kelsecrets::DecryptStoredPassword(root, ""), "");

    // A stored text broken across lines reads as one line; foreign characters are refused.
    std::string broken = stored.substr(0, 4) + "\r\n" + stored.substr(4);
    EXPECT_EQ(kelsecrets::DecryptStoredPassword(root, broken), "Pa55-wörd");
    // A "_" or "=" in the stored text makes decryption throw instead of skipping the character.
    EXPECT_THROW(kelsecrets::DecryptStoredPassword(root, "ab_c"), CKELException);
    EXPECT_THROW(kelsecrets::DecryptStoredPassword(root, "ab=c"), CKELException);
}

TEST(InstallSecrets, KnownVectorOfAes256Ctr)
{
    // NIST SP 800-38A F.5.5 (CTR-AES256.Encrypt), first block.
    kelsecrets::AesKey k;
    // Turns each pair of hex digits into one byte; every input here has an even length.
    auto hex = [](const std::string& h) {
        std::string out;
        for (size_t i = 0; i < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
        return out;
    };
    k.key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    k.iv = hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    EXPECT_EQ(kelsecrets::AesCtr(k, hex("6bab9f191f9d36096ec4b868c9800f92")), hex("608e5c65bb987297a1136736ccbfdb00"));
}

TEST(InstallSecrets, EnvironmentWinsAndAMissingKeyIsAnError)
{
    testsupport::TempDir empty("secrets-none");
    // An empty root has no keys file and no variables are set yet, so asking for the key throws.
    EXPECT_THROW(kelsecrets::PasswordKey(empty.Str()), CKELException);
    ::setenv("UPGRADE_PASSWORD_KEY", kKeyHex, 1);
    ::setenv("UPGRADE_PASSWORD_IV", "00", 1);
    EXPECT_THROW(kelsecrets::PasswordKey(empty.Str()), CKELException);  // IV of the wrong length
    ::setenv("UPGRADE_PASSWORD_IV", kIvHex, 1);
    // With both variables valid the key comes from the environment although the root has no file;
    // 64 hex digits give 32 bytes.
    EXPECT_EQ(kelsecrets::PasswordKey(empty.Str()).key.size(), 32u);
    ::unsetenv("UPGRADE_PASSWORD_KEY");
    ::unsetenv("UPGRADE_PASSWORD_IV");
}
