/*
 * Turns PEM texts into OpenSSL keys and runs RSA PKCS#1 v1.5 encryption and decryption with them.
 * Both parsers start from the DER bytes of the first PEM block and try several encodings in turn.
 * Each attempt uses a fresh copy of the start pointer, because the d2i functions advance it.
 * Errors are either KELError values carrying one of the header's codes or plain errors built from
 * OpenSSL's error queue. NewRSACipher parses both keys and keeps them, together with the PEM
 * texts, in one RSACipher.
 */
#include "pkg/crypto/Rsa.h"

#include "pkg/crypto/Base64.h"
#include "pkg/log/Logger.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <vector>

namespace crypto {

namespace {

using errorhandler::KELError;

std::string OpenSslError(const char* what)
{
    // Takes the earliest queued OpenSSL error for the message and then drops the rest of the
    // queue; with no queued error, only the given text is returned.
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return what;
    char buf[256];
    ERR_error_string_n(code, buf, sizeof(buf));
    return std::string(what) + ": " + buf;
}

// The shared pointer owns the key and frees it with EVP_PKEY_free when the last copy goes.
PKey Wrap(EVP_PKEY* k) { return PKey(k, EVP_PKEY_free); }

// DER bytes of the first PEM block.
Result<std::string> FirstPemBlock(std::string_view pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long len = 0;
    // The block's type label is not checked, so any first PEM block is accepted here and the key
    // parsers decide.
    int ok = bio ? PEM_read_bio(bio, &name, &header, &data, &len) : 0;
    if (bio) BIO_free(bio);
    ERR_clear_error();
    // The trailing 1 and 0 show up as Level and Scope in the error text.
    if (ok != 1) return Error(KELError{kErrKeyMustBePEMEncoded, "Key must be a PEM encoded PKCS1 or PKCS8 key", 1, 0});
    std::string der(reinterpret_cast<char*>(data), static_cast<size_t>(len));
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
    return der;
}

bool IsRSA(EVP_PKEY* k) { return k && EVP_PKEY_get_base_id(k) == EVP_PKEY_RSA; }

}  // namespace

Result<PKey> ParseRSAPrivateKeyFromPEM(std::string_view pem)
{
    auto der = FirstPemBlock(pem);
    if (!der.Ok()) return der.err;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.value.data());
    long n = static_cast<long>(der.value.size());
    // PKCS#1 RSAPrivateKey.
    {
        const unsigned char* q = p;
        if (EVP_PKEY* k = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &q, n)) {
            // The whole DER must be consumed; otherwise the key is freed and the bytes are tried
            // again as PKCS#8.
            if (q == p + n && IsRSA(k)) return Wrap(k);
            EVP_PKEY_free(k);
        }
        ERR_clear_error();
    }
    // PKCS#8 PrivateKeyInfo.
    const unsigned char* q = p;
    PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &q, n);
    if (!info) return Error::New(OpenSslError("x509: failed to parse private key"));
    EVP_PKEY* k = EVP_PKCS82PKEY(info);
    PKCS8_PRIV_KEY_INFO_free(info);
    if (!k) return Error::New(OpenSslError("x509: failed to parse PKCS#8 private key"));
    // Wrapped before the type check so that a non-RSA key, such as an EC one, is still freed when
    // the error returns.
    PKey key = Wrap(k);
    if (!IsRSA(k)) return Error(KELError{kErrNotRSAPrivateKey, "key is not a valid RSA private key", 1, 0});
    return key;
}

Result<PKey> ParseRSAPublicKeyFromPEM(std::string_view pem)
{
    auto der = FirstPemBlock(pem);
    if (!der.Ok()) return der.err;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.value.data());
    long n = static_cast<long>(der.value.size());
    PKey key;
    {
        const unsigned char* q = p;
        // SubjectPublicKeyInfo is tried first, then a bare PKCS#1 RSAPublicKey, then a
        // certificate.
        if (EVP_PKEY* k = d2i_PUBKEY(nullptr, &q, n)) key = Wrap(k);
    }
    if (!key) {
        const unsigned char* q = p;
        if (EVP_PKEY* k = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &q, n)) key = Wrap(k);
    }
    if (!key) {
        const unsigned char* q = p;
        X509* cert = d2i_X509(nullptr, &q, n);
        // Only this last attempt reports a parse failure, so data that fits none of the three
        // forms ends with a plain error that has no KEL code.
        if (!cert) return Error::New(OpenSslError("x509: failed to parse certificate"));
        // X509_get_pubkey returns its own reference, so the key outlives the certificate freed
        // next.
        EVP_PKEY* k = X509_get_pubkey(cert);
        X509_free(cert);
        if (!k) return Error::New(OpenSslError("x509: certificate without a public key"));
        key = Wrap(k);
    }
    // Drops errors queued by the attempts that failed before one succeeded.
    ERR_clear_error();
    if (!IsRSA(key.get())) return Error(KELError{kErrNotRSAPublicKey, "key is not a valid RSA public key", 1, 0});
    return key;
}

namespace {

// One PKCS#1 v1.5 operation with the key: the output size first, then the bytes.
Result<std::string> PkcsTransform(EVP_PKEY* key, int (*init)(EVP_PKEY_CTX*),
                                  int (*transform)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t),
                                  std::string_view in, const char* failure)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    std::string out;
    size_t len = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(in.data());
    // The first transform call, with a null output, only asks for the output size, which is an
    // upper bound for the buffer.
    bool ok = ctx && init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
              transform(ctx, nullptr, &len, data, in.size()) == 1;
    if (ok) {
        out.resize(len);
        ok = transform(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, data, in.size()) == 1;
        // The second call sets len to the bytes actually written, which for decryption can be less
        // than the bound.
        out.resize(len);
    }
    if (ctx) EVP_PKEY_CTX_free(ctx);
    if (!ok) return Error::New(OpenSslError(failure));
    return out;
}

}  // namespace

Result<std::string> RSACipher::Encode(std::string_view plain) const
{
    return PkcsTransform(PublicKey.get(), EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, plain, "crypto/rsa: encryption failed");
}

Result<std::string> RSACipher::Decode(std::string_view cipher) const
{
    return PkcsTransform(PrivateKey.get(), EVP_PKEY_decrypt_init, EVP_PKEY_decrypt, cipher,
                         "crypto/rsa: decryption error");
}

Result<std::string> RSACipher::EnCodeWithBase64(std::string_view plain) const
{
    auto c = Encode(plain);
    if (!c.Ok()) return c.err;
    return EnCodeBase64(c.value);
}

Result<std::string> RSACipher::DeCodeWithBase64(std::string_view text) const
{
    // The tolerant decoder is used, so unpadded or URL-safe text is accepted too.
    auto raw = DeCodeBase64(text);
    if (!raw.Ok()) return raw.err;
    return Decode(raw.value);
}

Result<std::shared_ptr<RSACipher>> NewRSACipher(std::string_view privatePem, std::string_view publicPem,
                                                logging::Logger& logger)
{
    // The private key is parsed first; a failure is logged and returned before the public key is
    // looked at.
    auto priv = ParseRSAPrivateKeyFromPEM(privatePem);
    if (!priv.Ok()) {
        logger.ErrErr("ParseRSAPrivateKeyFromPEM", priv.err);
        return priv.err;
    }
    auto pub = ParseRSAPublicKeyFromPEM(publicPem);
    if (!pub.Ok()) {
        logger.ErrErr("ParseRSAPublicKeyFromPEM", pub.err);
        return pub.err;
    }
    auto c = std::make_shared<RSACipher>();
    c->PrivateKey = priv.value;
    c->PublicKey = pub.value;
    c->PrivateKeyBytes = std::string(privatePem);
    c->PublicKeyBytes = std::string(publicPem);
    // This is base64 of the PEM text itself, header lines included, not of the DER key.
    c->PublicKeyBase64String = EnCodeBase64(publicPem);
    return c;
}

}  // namespace crypto
