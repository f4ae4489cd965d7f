/*
 * Builds a random version 4 UUID from 16 OpenSSL random bytes, sets its version and variant bits,
 * and formats it as 36 lower-case hex-and-dash characters.
 */
#include "pkg/crypto/Uuid.h"

#include <openssl/rand.h>

#include <cstdio>

namespace crypto {

errorhandler::Result<std::string> NewUUID()
{
    unsigned char b[16];
    if (RAND_bytes(b, sizeof(b)) != 1) return errorhandler::Error::New("crypto: no random bytes for a UUID");
    // The high nibble of byte 6 becomes 4, the version; for example, 0xab turns into 0x4b.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    // The top two bits of byte 8 become 10, the variant; for example, 0xff turns into 0xbf.
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    // Room for 32 hex digits, 4 dashes and the terminating NUL.
    char s[37];
    std::snprintf(s, sizeof(s), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return std::string(s);
}

}  // namespace crypto
