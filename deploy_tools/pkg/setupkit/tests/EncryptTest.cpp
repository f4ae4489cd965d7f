/*
 * Checks stored-password encryption against fixed AES-256-CTR vectors, the parsing of the stored
 * base64 form, and where the key and IV come from. Pair turns hex constants into a KeyPair that
 * EncryptWith and DecryptWith take directly. Encrypt and PKIKey instead read keys.json of a
 * paneltest::Workspace, unless UPGRADE_PASSWORD_KEY or UPGRADE_PASSWORD_IV override it value by
 * value. Each variable is unset right after the call it affects, so later calls see only the
 * workspace file.
 */
#include "TestWorkspace.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "pkg/config/DecodeDBPwd.h"
#include "pkg/crypto/Base64.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

using setupkit::encrypt::KeyPair;

namespace {

// Only .value of each decode is kept and no decode error is checked, so the hex constants passed
// in must be valid hex.
KeyPair Pair(const char* keyHex, const char* ivHex)
{
    return {crypto::HexDecode(keyHex).value, crypto::HexDecode(ivHex).value};
}

// 64 hex digits give the 32-byte key; the 32 hex digits of kIv give the 16-byte IV that
// EncryptWith requires.
const char* kKey = "ebc378fc656cc1988cde237e6dac4186c7baddd4dba0ebaedcd2a9155db8e89d";
const char* kIv = "d28542c32cccb3ef2d375bd29fe4092c";

// Stored forms made independently of this code (AES-256-CTR, standard base64).
struct Vector {
    const char* plain;
    const char* stored;
    // A hex IV per vector lets the last vector start its counter with the low 64 bits all ones, so
    // the second block needs a carry into the high half.
    const char* iv;
} kVectors[] = {
    {"", "", kIv},
    {"a", "Yw==", kIv},
    {"Tq;pw}x{y=z", "VllIYWrv0UFSsMM=", kIv},
    {"\xe5\xaf\x86\xe7\xa0\x81-Pass", "54f19r0ThGpK/so=", kIv},
    {"a-forty-character-password-over-2-blocks", "YwKEwh/x8QhF0tkIqY9WqT/H4Vo+yutUcFa9i3cqBGn0NQWN9GrKvg==", kIv},
    // The counter carries over all 128 bits.
    {"0123456789abcdef0123456789abcdef", "vMvfb9Ez83htv7K73JNxEfT7profTJqOQqz7au8v7V8=", "0000000000000000ffffffffffffffff"},
};

}  // namespace

TEST(StoredPassword, FixedVectorsBothWays)
{
    // CTR keeps the length, so each stored form is the base64 of as many bytes as the plain text:
    // the empty password stores as the empty string, and one byte as four characters with two
    // pads.
    for (const Vector& v : kVectors) {
        KeyPair pair = Pair(kKey, v.iv);
        auto stored = setupkit::encrypt::EncryptWith(pair, v.plain);
        ASSERT_TRUE(stored.Ok()) << stored.err.Text();
        EXPECT_EQ(stored.value, v.stored);
        auto plain = setupkit::encrypt::DecryptWith(pair, v.stored);
        ASSERT_TRUE(plain.Ok()) << plain.err.Text();
        EXPECT_TRUE(plain.value == v.plain) << "vector " << v.stored;
    }
}

TEST(StoredPassword, ReadingTheStoredForm)
{
    KeyPair pair = Pair(kKey, kIv);
    // Broken across lines: read as if on one line.
    auto split = setupkit::encrypt::DecryptWith(pair, "VllIYWrv\r\n0UFSsMM=\n");
    ASSERT_TRUE(split.Ok());
    EXPECT_TRUE(split.value == "Tq;pw}x{y=z");
    // Not the standard alphabet, or not padded: an error and no text.
    for (const char* bad : {"VllIYWrv0UFSsMM", "VllIYWrv0UFSsMM-", "Vll*YWrv0UFSsMM=", "VllIYWrv0UFSsMM=="}) {
        auto r = setupkit::encrypt::DecryptWith(pair, bad);
        EXPECT_FALSE(r.Ok()) << bad;
        // On failure the value stays empty, so no partly decrypted text reaches the caller.
        EXPECT_EQ(r.value, "");
    }
    // Key and IV lengths are checked, the key first.
    EXPECT_EQ(setupkit::encrypt::EncryptWith({"short", "short"}, "x").err.Text(), "key length should be 32");
    EXPECT_EQ(setupkit::encrypt::EncryptWith({std::string(32, 'k'), "short"}, "x").err.Text(), "iv length should be 16");
}

TEST(KeySettings, FromKeysJsonOrFromTheEnvironment)
{
    paneltest::Workspace ws;
    // keys.json of the workspace.
    auto stored = setupkit::encrypt::Encrypt("Tq;pw}x{y=z");
    ASSERT_TRUE(stored.Ok()) << stored.err.Text();
    // Same result as the kIv vector, so keys.json of the workspace yields the same password key
    // and IV as kKey and kIv.
    EXPECT_EQ(stored.value, "VllIYWrv0UFSsMM=");
    // The config module decodes the same stored form, so it and setupkit use the same password key
    // and IV.
    auto viaConfig = config::DecodeDBPwd("VllIYWrv0UFSsMM=");
    ASSERT_TRUE(viaConfig.Ok());
    EXPECT_TRUE(viaConfig.value == "Tq;pw}x{y=z");
    auto pki = setupkit::encrypt::PKIKey();
    ASSERT_TRUE(pki.Ok());
    // The PKI key differs from kKey, so it is a separate value from the password key.
    EXPECT_EQ(crypto::HexEncode(pki.value.key), "73d943a1b20d7a5b6f9234ddc5d05bc6d925335d3a377084c6493c3576156bae");

    // The environment wins, value by value.
    setenv("UPGRADE_PASSWORD_IV", "0000000000000000ffffffffffffffff", 1);
    auto env = setupkit::encrypt::Encrypt("0123456789abcdef0123456789abcdef");
    // Unset before the assertions so that a failing ASSERT does not leave the IV set for later
    // tests.
    unsetenv("UPGRADE_PASSWORD_IV");
    ASSERT_TRUE(env.Ok());
    EXPECT_EQ(env.value, "vMvfb9Ez83htv7K73JNxEfT7profTJqOQqz7au8v7V8=");

    // Without keys.json and without the environment: a clear error, nothing built in.
    std::filesystem::remove(ws / "install/setup_info/keys.json");
    auto none = setupkit::encrypt::Encrypt("x");
    EXPECT_FALSE(none.Ok());
    // With no keys.json, the error names the first setting it could not find.
    EXPECT_NE(none.err.Text().find("password_key"), std::string::npos) << none.err.Text();
    setenv("UPGRADE_PASSWORD_KEY", kKey, 1);
    // The key is valid and the IV is not, so the error must name password_iv: values from the
    // environment are checked like those from the file.
    setenv("UPGRADE_PASSWORD_IV", "not hex", 1);
    auto badHex = setupkit::encrypt::Encrypt("x");
    unsetenv("UPGRADE_PASSWORD_KEY");
    unsetenv("UPGRADE_PASSWORD_IV");
    EXPECT_FALSE(badHex.Ok());
    EXPECT_NE(badHex.err.Text().find("password_iv"), std::string::npos) << badHex.err.Text();
}
