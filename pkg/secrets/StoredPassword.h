#pragma once
// Stored passwords: standard base64 (with "=" padding) of the AES-256-CTR
// ciphertext of the password's bytes under the installation's password key, the
// counter starting at the password IV for every value. No prefix, no per-value IV.
//
// The two key/IV pairs are settings of the installation: install/setup_info/keys.json
// of the workspace {"password_key", "password_iv", "pki_key", "pki_iv"} (hex), or
// the environment variables UPGRADE_PASSWORD_KEY, UPGRADE_PASSWORD_IV,
// UPGRADE_PKI_KEY and UPGRADE_PKI_IV, which win. No key is built in.
//
// The setup kit's encrypt package and the config package both apply this form;
// each logs the failures through its own logger.
#include "pkg/errors/Error.h"

#include <string>

namespace logging {
class Logger;
}

namespace secrets {

struct KeyPair {
    std::string key;  // 32 bytes
    std::string iv;   // 16 bytes
};

// The pair of the stored passwords.
errorhandler::Result<KeyPair> PasswordKey();
// The pair of the platform key-pair record.
errorhandler::Result<KeyPair> PKIKey();

// The stored form of a password, and the password of a stored form, under the
// password pair.
errorhandler::Result<std::string> Encrypt(const std::string& plain, logging::Logger& log);
errorhandler::Result<std::string> Decrypt(const std::string& stored, logging::Logger& log);

// The same two operations with an explicit pair.
errorhandler::Result<std::string> EncryptWith(const KeyPair& pair, const std::string& plain, logging::Logger& log);
errorhandler::Result<std::string> DecryptWith(const KeyPair& pair, const std::string& stored, logging::Logger& log);

}  // namespace secrets
