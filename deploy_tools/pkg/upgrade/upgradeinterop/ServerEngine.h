#pragma once
// The panel's side of the platform's server engine (hostcore): pre-initialise it
// with the workspace's folders, hand it every service-discovery entry and runtime
// parameter of etcd, initialise it with upgrade.json and a server token, and
// uninitialise it at program end.
#include "pkg/errors/Error.h"

#include <cstdint>
#include <memory>
#include <string>

namespace crypto {
class RSACipher;
}

namespace upgradeinterop {

using errorhandler::Error;
using errorhandler::Result;

// preInitialize, initializeSD, initializeRuntimeParameter, initialize, in this
// order; the first failure is logged under the step's name and returned.
Error Initialize(const std::string& databaseDriver);
Error UnInitialize();

Error preInitialize(const std::string& databaseDriver);
Error initializeSD();
Error initializeRuntimeParameter();
Error initialize();

// The JSON texts handed to the engine.
Result<std::string> PreInitializeJSON(const std::string& databaseDriver);
Result<std::string> InitializeJSON();

struct ServerToken {
    int64_t uid = 0;
    std::string uname;
    std::string utype;
    std::string ip;
    std::string kind;
    std::string ct;  // RFC 3339 with up to nanoseconds and the local zone offset
    std::string signature;

    std::string ToJSON() const;
};

// The panel's token: uid 9007199254740991, "upgrade", "system" in place of a zero
// uid, an empty name and an empty type; ip "127.0.0.1", kind "upgrade", ct now.
ServerToken newServerToken(int64_t uid = 0, const std::string& uname = "", const std::string& utype = "");
// The text the signature encrypts, as the engine checks it: kind + "_" + uid.
std::string SignedText(const ServerToken& token);
// URL-safe base64 (no padding) of the token's JSON with its signature filled in.
Result<std::string> createServerTokenString(ServerToken token);
// The RSA cipher over the platform's key pair ("/vorn/plm/runtime/global/pki").
Result<std::shared_ptr<crypto::RSACipher>> createRSACipher();

// "2006-01-02T15:04:05.999999999-07:00" of a time (seconds, nanoseconds).
std::string FormatRFC3339Nano(int64_t seconds, int64_t nanoseconds);

}  // namespace upgradeinterop
