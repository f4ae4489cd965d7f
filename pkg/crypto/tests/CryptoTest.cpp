/*
 * Tests the base64 helpers and the RSA key parsers against fixed cases and PEM fixtures. The
 * tolerant and strict base64 decoders each run a table of inputs, where a null output means an
 * error is expected. The RSA test builds a cipher for every pair of private and public key forms
 * and checks a base64 round trip. It then checks which KEL code each kind of bad key yields.
 */
#include "pkg/crypto/Base64.h"
#include "pkg/crypto/Rsa.h"
#include "pkg/log/Logger.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
std::string Pem(const std::string& name)
{
    // Fixtures are read from the panel/keys folder under UPGRADE_FIXTURES_DIR.
    return testsupport::ReadFile(std::filesystem::path(UPGRADE_FIXTURES_DIR) / "panel/keys" / name);
}
}  // namespace

TEST(Base64, EncodingsAndTolerantDecoding)
{
    EXPECT_EQ(crypto::EnCodeBase64(""), "");
    EXPECT_EQ(crypto::EnCodeBase64("\xfb\xff"), "+/8=");
    EXPECT_EQ(crypto::EnCodeRawURLBase64("\xfb\xff"), "-_8");
    EXPECT_EQ(crypto::EnCodeBase64("abcd"), "YWJjZA==");

    // "YW*j" must fail in both alphabets, and "Y" cannot be completed by padding.
    struct Case {
        const char* in;
        const char* out;  // nullptr: an error
    } cases[] = {
        {"YWJjZA==", "abcd"}, {"YWJjZA", "abcd"},  // padding added
        {"-_8", "\xfb\xff"},  {"+/8=", "\xfb\xff"},  // URL-safe alphabet as a fall-back
        {"", ""},             {"YW*j", nullptr},     {"Y", nullptr},
    };
    for (const Case& c : cases) {
        auto r = crypto::DeCodeBase64(c.in);
        if (c.out) {
            EXPECT_TRUE(r.Ok()) << c.in;
            EXPECT_EQ(r.value, c.out) << c.in;
        } else {
            EXPECT_FALSE(r.Ok()) << c.in;
        }
    }
}

TEST(Base64, StrictStreamDecoding)
{
    // Unlike the tolerant decoder, these inputs get no added padding and no URL-safe fall-back, so
    // "YWJjZA" and "-_8=" fail.
    struct Case {
        const char* in;
        const char* out;  // nullptr: an error
    } cases[] = {
        {"YWJj\r\nZA==", "abcd"}, {"Y\nW\nJ\nj", "abc"},  {"YWJjZA", nullptr},  // padding required
        {"-_8=", nullptr},        {"YWJjZA=a", nullptr},  {"YQ==YQ==", nullptr}, {"Y===", nullptr},
    };
    for (const Case& c : cases) {
        auto r = crypto::DecodeStdBase64Stream(c.in);
        if (c.out) {
            EXPECT_TRUE(r.Ok()) << c.in;
            EXPECT_EQ(r.value, c.out) << c.in;
        } else {
            EXPECT_FALSE(r.Ok()) << c.in;
        }
    }
}

TEST(RsaKeys, PemFormsAndTheirCodes)
{
    auto log = logging::NewNopLogger();
    // Two private forms times three public forms give six key pairs, each checked separately.
    for (const char* priv : {"rsa_pkcs1.pem", "rsa_pkcs8.pem"}) {
        for (const char* pub : {"rsa_public_pkix.pem", "rsa_public_pkcs1.pem", "rsa_cert.pem"}) {
            auto c = crypto::NewRSACipher(Pem(priv), Pem(pub), *log);
            ASSERT_TRUE(c.Ok()) << priv << " " << pub << ": " << c.err.Text();
            auto a = c.value->EnCodeWithBase64("upgrade_9007199254740991");
            auto b = c.value->EnCodeWithBase64("upgrade_9007199254740991");
            ASSERT_TRUE(a.Ok() && b.Ok());
            // Two encryptions of the same text must differ because PKCS#1 v1.5 padding is random.
            EXPECT_NE(a.value, b.value);  // random padding
            auto plain = c.value->DeCodeWithBase64(a.value);
            ASSERT_TRUE(plain.Ok()) << plain.err.Text();
            EXPECT_EQ(plain.value, "upgrade_9007199254740991");
        }
    }

    // Errors without a KEL payload read as code 0.
    auto codeOf = [](const errorhandler::Error& e) { return e.AsKEL() ? e.AsKEL()->Code : 0u; };
    auto ecPriv = crypto::ParseRSAPrivateKeyFromPEM(Pem("ec_pkcs8.pem"));
    EXPECT_EQ(codeOf(ecPriv.err), 0xa4c000ca);
    // The KEL text prints the code in upper-case hex together with the level and scope.
    EXPECT_EQ(ecPriv.err.Text(), "<Msg:key is not a valid RSA private key, Code:0xA4C000CA, Level:1, Scope:0>");
    EXPECT_EQ(codeOf(crypto::ParseRSAPublicKeyFromPEM(Pem("ec_public.pem")).err), 0xa4c000cb);
    EXPECT_EQ(codeOf(crypto::ParseRSAPrivateKeyFromPEM("no pem here").err), 0xa4c000cd);
    // Empty input has no PEM block, so it gets the PEM code rather than a parse failure.
    EXPECT_EQ(codeOf(crypto::ParseRSAPublicKeyFromPEM("").err), 0xa4c000cd);
    // A PEM block of garbage is a parse failure without one of those codes.
    auto garbage = crypto::ParseRSAPublicKeyFromPEM("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
    EXPECT_FALSE(garbage.Ok());
    // The block decodes but holds no key or certificate, so the certificate attempt fails with a
    // plain error.
    EXPECT_EQ(codeOf(garbage.err), 0u);
    // A private key given as the public one is not accepted.
    EXPECT_FALSE(crypto::NewRSACipher(Pem("rsa_pkcs1.pem"), Pem("rsa_pkcs1.pem"), *log).Ok());
}
