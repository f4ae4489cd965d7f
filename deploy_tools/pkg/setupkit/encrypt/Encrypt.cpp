/*
 * Binds the stored-password operations of the secrets package to the setup kit's AdminLogger, so
 * each encrypt or decrypt failure is logged there. The two key-pair getters pass straight through
 * and take no logger.
 */
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"

namespace setupkit::encrypt {

using errorhandler::Result;

Result<KeyPair> PasswordKey() { return secrets::PasswordKey(); }
Result<KeyPair> PKIKey() { return secrets::PKIKey(); }

Result<std::string> EncryptWith(const KeyPair& pair, const std::string& plain)
{
    return secrets::EncryptWith(pair, plain, AdminLogger());
}

Result<std::string> DecryptWith(const KeyPair& pair, const std::string& stored)
{
    return secrets::DecryptWith(pair, stored, AdminLogger());
}

Result<std::string> Encrypt(const std::string& plain) { return secrets::Encrypt(plain, AdminLogger()); }

Result<std::string> Decrypt(const std::string& stored) { return secrets::Decrypt(stored, AdminLogger()); }


}  // namespace setupkit::encrypt
