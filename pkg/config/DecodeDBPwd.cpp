/*
 * Recovers a database password from its stored form, logging failures through the program logger.
 */
#include "pkg/config/DecodeDBPwd.h"

#include "pkg/rt/Logger.h"
#include "pkg/secrets/StoredPassword.h"

namespace config {

errorhandler::Result<std::string> DecodeDBPwd(const std::string& stored)
{
    return secrets::Decrypt(stored, rt::GetLogger());
}

}  // namespace config
