#pragma once
// Installation secrets of the platform layer: the AES-256 key/IV pairs that
// protect stored passwords and the platform key-pair record. They are settings
// of the installation, read from <workspace>/install/setup_info/keys.json
// ({"password_key", "password_iv", "pki_key", "pki_iv"}, hex) or from the
// environment (UPGRADE_PASSWORD_KEY, UPGRADE_PASSWORD_IV, UPGRADE_PKI_KEY,
// UPGRADE_PKI_IV), which wins. No key is built in.
#include <string>

namespace kelsecrets {

struct AesKey {
    std::string key;  // 32 bytes
    std::string iv;   // 16 bytes
};

// The pair that protects stored passwords; throws CKELException when it is not
// configured or malformed.
AesKey PasswordKey(const std::string& workspaceRoot);
// The pair that protects the platform key-pair record.
AesKey PkiKey(const std::string& workspaceRoot);

// AES-256-CTR with the counter starting at the IV; the same operation both ways.
std::string AesCtr(const AesKey& key, const std::string& data);
// Standard base64 with padding; Decode skips CR/LF and throws on anything else
// outside the alphabet.
std::string Base64Encode(const std::string& bytes);
std::string Base64Decode(const std::string& text);

// A password in its stored form (base64 of the AES-256-CTR ciphertext under the
// password key) back to plain text, and the reverse.
std::string DecryptStoredPassword(const std::string& workspaceRoot, const std::string& stored);
std::string EncryptPassword(const std::string& workspaceRoot, const std::string& plain);

}  // namespace kelsecrets
