/*
 * Loads AES-256 key and IV pairs from environment variables or the installation's keys.json, and
 * uses them to encrypt and decrypt stored passwords. Each setting is hex text that FromHex
 * decodes, and Load requires a 32-byte key and a 16-byte IV. AesCtr runs AES-256-CTR through
 * OpenSSL; because CTR mode is its own inverse, the same call both encrypts and decrypts.
 * EncryptPassword encrypts and then base64-encodes, DecryptStoredPassword reverses both steps, and
 * both turn empty input into empty output without loading any key.
 */
#include "kel/secrets.h"

#include "kel/exception.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace kelsecrets {
namespace {

std::string FromHex(const std::string& hex, const char* what)
{
    // Each hex digit gives four bits, high digit first, so "0a" becomes the byte 10; any other
    // character throws an error naming the setting.
    auto nibble = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw CKELException(KELCode::GeneralFailure, std::string("installation secret ") + what + " is not hexadecimal");
    };
    // An odd length cannot form whole bytes, so it is rejected before any decoding.
    if (hex.size() % 2 != 0)
        throw CKELException(KELCode::GeneralFailure, std::string("installation secret ") + what + " is not hexadecimal");
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    return out;
}

std::string Setting(const std::string& root, const char* member, const char* envName)
{
    // A non-empty environment variable wins over the file; an empty one counts as unset.
    if (const char* v = std::getenv(envName); v != nullptr && *v != '\0') return v;
    const std::string path = root + "/install/setup_info/keys.json";
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields "", so Load reports the secret as not configured, while
    // a file that exists but is not a JSON object throws FileError.
    if (!in) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    // Parsing with exceptions off gives a discarded value on malformed JSON, which the next check
    // catches.
    nlohmann::json doc = nlohmann::json::parse(ss.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        throw CKELException(KELCode::FileError, "installation secrets file is not a JSON object. path:" + path);
    auto it = doc.find(member);
    // An absent or non-string member also yields "".
    if (it == doc.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

AesKey Load(const std::string& root, const char* keyMember, const char* ivMember, const char* keyEnv, const char* ivEnv)
{
    // Key and IV are looked up separately, so one may come from the environment and the other from
    // the file, and the file is read again for each lookup.
    std::string keyHex = Setting(root, keyMember, keyEnv);
    std::string ivHex = Setting(root, ivMember, ivEnv);
    if (keyHex.empty() || ivHex.empty())
        throw CKELException(KELCode::GeneralFailure,
                            std::string("installation secret not configured: ") + keyMember + "/" + ivMember);
    AesKey k{FromHex(keyHex, keyMember), FromHex(ivHex, ivMember)};
    // The key needs 64 hex digits to make 32 bytes, and the IV needs 32 hex digits to make 16
    // bytes.
    if (k.key.size() != 32) throw CKELException(KELCode::GeneralFailure, "key length should be 32");
    if (k.iv.size() != 16) throw CKELException(KELCode::GeneralFailure, "iv length should be 16");
    return k;
}

}  // namespace

AesKey PasswordKey(const std::string& workspaceRoot)
{
    return Load(workspaceRoot, "password_key", "password_iv", "UPGRADE_PASSWORD_KEY", "UPGRADE_PASSWORD_IV");
}

AesKey PkiKey(const std::string& workspaceRoot)
{
    return Load(workspaceRoot, "pki_key", "pki_iv", "UPGRADE_PKI_KEY", "UPGRADE_PKI_IV");
}

std::string AesCtr(const AesKey& key, const std::string& data)
{
    // Sizes are checked again here because an AesKey can be built directly, not only through Load.
    if (key.key.size() != 32) throw CKELException(KELCode::GeneralFailure, "key length should be 32");
    if (key.iv.size() != 16) throw CKELException(KELCode::GeneralFailure, "iv length should be 16");
    // Empty input returns empty output without creating a cipher context.
    if (data.empty()) return {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::string out(data.size(), '\0');
    int len = 0;
    // CTR is a stream mode, so a single update writes as many bytes as it reads and no final step
    // is needed; the resize trims the output to the count reported.
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, reinterpret_cast<const unsigned char*>(key.key.data()),
                           reinterpret_cast<const unsigned char*>(key.iv.data())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                          reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) != 1)
        throw CKELException(KELCode::GeneralFailure, "AES-256-CTR failed");
    out.resize(static_cast<size_t>(len));
    return out;
}

std::string Base64Encode(const std::string& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Each full group of 3 bytes becomes 4 characters, taking 6 bits at a time from the 24-bit
    // value.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // Leftover bytes are padded: 1 byte gives two characters plus "==", and 2 bytes give three
    // characters plus "=". Four input bytes therefore encode to 8 characters.
    if (size_t rest = bytes.size() - i; rest > 0) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        if (rest == 2) v |= uint8_t(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64Decode(const std::string& text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string clean;
    // Only CR and LF are removed, so line-wrapped text decodes, but spaces or tabs are rejected as
    // illegal characters.
    for (char c : text)
        if (c != '\r' && c != '\n') clean += c;
    // The length after cleaning must be a multiple of 4, so unpadded input is rejected.
    if (clean.size() % 4 != 0) throw CKELException(KELCode::GeneralFailure, "illegal base64 data: wrong length");
    std::string out;
    for (size_t i = 0; i < clean.size(); i += 4) {
        int pad = 0;
        uint32_t v = 0;
        for (size_t j = 0; j < 4; ++j) {
            char c = clean[i + j];
            if (c == '=') {
                // Padding only in the last group, only in its last two places, and only at the end.
                if (i + 4 != clean.size() || j < 2) throw CKELException(KELCode::GeneralFailure, "illegal base64 data: misplaced padding");
                ++pad;
                v <<= 6;
                continue;
            }
            int d = value(c);
            // A real character after '=' in the same group is rejected through pad > 0. The
            // reported index counts positions in the cleaned text.
            if (d < 0 || pad > 0) throw CKELException(KELCode::GeneralFailure, "illegal base64 data at input byte " + std::to_string(i + j));
            v = (v << 6) | uint32_t(d);
        }
        // Each group yields three bytes, minus one for each '='.
        out += char((v >> 16) & 0xFF);
        if (pad < 2) out += char((v >> 8) & 0xFF);
        if (pad < 1) out += char(v & 0xFF);
    }
    return out;
}

std::string DecryptStoredPassword(const std::string& workspaceRoot, const std::string& stored)
{
    // An empty stored value means no password and returns "" without loading the key.
    if (stored.empty()) return {};
    return AesCtr(PasswordKey(workspaceRoot), Base64Decode(stored));
}

std::string EncryptPassword(const std::string& workspaceRoot, const std::string& plain)
{
    if (plain.empty()) return {};
    return Base64Encode(AesCtr(PasswordKey(workspaceRoot), plain));
}

}  // namespace kelsecrets
