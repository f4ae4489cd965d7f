#pragma once
// Digests and checksums of the platform layer.
//  - CHashHelper::sha256: the SHA-256 digest of a text as 64 lower-case hex
//    digits. This is the one text form of the digest: every key made from it
//    (permission item keys, ...) must come from here.
//  - CCrc32Static::CalculateFileCrc32: the CRC-32 (ISO-HDLC, the zip and PNG
//    checksum) of a file's bytes.
#include "kel/exception.h"

#include <cstdint>
#include <string>

class CHashHelper {
public:
    // `output` gets the digest of `input`'s bytes; untouched when hashing fails.
    static CKELStatus sha256(const std::string& input, std::string& output);
};

class CCrc32Static {
public:
    // `crc` gets the checksum of the file's whole content. A file that cannot be
    // read fails (KELCode::FileError) and leaves `crc` as it was.
    static CKELStatus CalculateFileCrc32(const std::string& path, uint32_t& crc);
};
