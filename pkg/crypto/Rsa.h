#pragma once
// RSA with PKCS#1 v1.5 padding over a key pair given as PEM texts.
#include "pkg/errors/Error.h"

#include <memory>
#include <string>
#include <string_view>

struct evp_pkey_st;
namespace logging {
class Logger;
}

namespace crypto {

using errorhandler::Error;
using errorhandler::Result;

using PKey = std::shared_ptr<evp_pkey_st>;

// Codes of the key parsers.
constexpr uint32_t kErrNotRSAPrivateKey = 0xa4c000ca;
constexpr uint32_t kErrNotRSAPublicKey = 0xa4c000cb;
constexpr uint32_t kErrKeyMustBePEMEncoded = 0xa4c000cd;

// The first PEM block, parsed as a PKCS#1 RSA private key, else as PKCS#8.
Result<PKey> ParseRSAPrivateKeyFromPEM(std::string_view pem);
// The first PEM block, parsed as a PKIX public key, else PKCS#1, else an X.509 certificate's key.
Result<PKey> ParseRSAPublicKeyFromPEM(std::string_view pem);

class RSACipher {
public:
    PKey PublicKey;
    PKey PrivateKey;
    std::string PublicKeyBytes;
    std::string PrivateKeyBytes;
    std::string PublicKeyBase64String;

    // Encryption under the public key / decryption with the private key, PKCS#1 v1.5.
    Result<std::string> Encode(std::string_view plain) const;
    Result<std::string> Decode(std::string_view cipher) const;
    // Encode, then standard base64 with padding (randomised: two calls differ).
    Result<std::string> EnCodeWithBase64(std::string_view plain) const;
    Result<std::string> DeCodeWithBase64(std::string_view text) const;
};

Result<std::shared_ptr<RSACipher>> NewRSACipher(std::string_view privatePem, std::string_view publicPem,
                                                logging::Logger& logger);

}  // namespace crypto
