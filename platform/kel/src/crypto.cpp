/*
 * Computes a SHA-256 digest as lowercase hex text through OpenSSL's one-shot EVP call, and a
 * CRC-32 of a file's bytes through zlib, reading the file in 64 KiB blocks.
 */
#include "kel/crypto.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>

CKELStatus CHashHelper::sha256(const std::string& input, std::string& output)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return CKELStatus(false, KELCode::GeneralFailure, "sha256 digest failed");
    static const char* const hex = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    // Each byte becomes two hex digits, high nibble first, so a 32-byte digest gives 64
    // characters; for example, byte 0x3C yields "3c".
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0xF];
    }
    output = std::move(text);
    return CKELStatus::OK();
}

CKELStatus CCrc32Static::CalculateFileCrc32(const std::string& path, uint32_t& crc)
{
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    if (!in || !std::filesystem::is_regular_file(path, ec)) return CKELStatus(false, KELCode::FileError, "cannot open the file: " + path);
    // crc32 with a null buffer returns the start value, so an empty file yields that value
    // unchanged.
    uLong value = crc32(0L, Z_NULL, 0);
    auto buffer = std::make_unique<char[]>(1 << 16);
    while (in) {
        in.read(buffer.get(), 1 << 16);
        // The last read is usually short and sets failbit, but gcount still reports the bytes
        // read, so they are included before the loop ends.
        const std::streamsize got = in.gcount();
        if (got > 0) value = crc32(value, reinterpret_cast<const Bytef*>(buffer.get()), static_cast<uInt>(got));
    }
    if (in.bad()) return CKELStatus(false, KELCode::FileError, "cannot read the file: " + path);
    crc = static_cast<uint32_t>(value);
    return CKELStatus::OK();
}
