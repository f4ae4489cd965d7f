#pragma once
// The stored-password form (see pkg/secrets/StoredPassword.h) as the setup kit
// and the REST API use it: failures are logged through AdminLogger.
#include "pkg/errors/Error.h"
#include "pkg/secrets/StoredPassword.h"

#include <string>

namespace setupkit::encrypt {

using KeyPair = secrets::KeyPair;

// The pair of the stored passwords.
errorhandler::Result<KeyPair> PasswordKey();
// The pair of the platform key-pair record.
errorhandler::Result<KeyPair> PKIKey();

// The stored form of a password (failures logged through AdminLogger).
errorhandler::Result<std::string> Encrypt(const std::string& plain);
// The password of a stored form.
errorhandler::Result<std::string> Decrypt(const std::string& stored);

// The same two operations with an explicit pair.
errorhandler::Result<std::string> EncryptWith(const KeyPair& pair, const std::string& plain);
errorhandler::Result<std::string> DecryptWith(const KeyPair& pair, const std::string& stored);

}  // namespace setupkit::encrypt
