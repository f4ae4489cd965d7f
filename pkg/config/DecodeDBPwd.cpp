#include "pkg/config/DecodeDBPwd.h"

#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "pkg/crypto/Aes.h"
#include "pkg/crypto/Base64.h"
#include "pkg/rt/Logger.h"

namespace config {

errorhandler::Result<std::string> DecodeDBPwd(const std::string& stored)
{
    logging::Logger& log = rt::GetLogger();
    auto pair = setupkit::encrypt::PasswordKey();
    if (!pair.Ok()) {
        log.ErrErr("encrypt.PasswordKey", pair.err);
        return pair.err;
    }
    auto r = crypto::AESReader::New(pair.value.key, pair.value.iv, [&]() { return crypto::DecodeStdBase64Stream(stored); });
    if (!r.Ok()) {
        log.ErrErr("crypto.NewAESReader", r.err);
        return r.err;
    }
    auto plain = r.value->ReadAll();
    if (!plain.Ok()) {
        log.ErrErr("outputBuffer.ReadFrom", plain.err);
        return {std::string(), plain.err};
    }
    return plain;
}

}  // namespace config
