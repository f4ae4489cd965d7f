#include "pkg/config/DecodeDBPwd.h"

#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "pkg/rt/Logger.h"

namespace config {

errorhandler::Result<std::string> DecodeDBPwd(const std::string& stored)
{
    return setupkit::encrypt::Decrypt(stored, rt::GetLogger());
}

}  // namespace config
