/*
 * Wraps an OpenSSL AES-256-CTR context in CTRMode and builds a writer and a reader on it.
 * CTRMode::New checks the key and IV sizes, copies them into Key and IV, and sets up the context
 * once. Each XORKeyStream call then continues the same keystream, so bytes must pass through in
 * stream order. AESWriter encrypts each Write before handing it to its sink. AESReader pulls the
 * whole remaining input from its source in one call and decrypts it. Writer and reader each create
 * their own CTRMode, so each starts counting at the IV.
 */
#include "pkg/crypto/Aes.h"

#include <openssl/evp.h>

#include <algorithm>

namespace crypto {

namespace {
// An empty Error means both sizes fit: the key must be exactly 32 bytes for AES-256 and the IV
// exactly one 16-byte block.
Error CheckSizes(std::string_view key, std::string_view iv)
{
    if (key.size() != 32) return Error::New("key length should be 32");
    if (iv.size() != 16) return Error::New("iv length should be 16");
    return {};
}
}  // namespace

Result<std::shared_ptr<CTRMode>> CTRMode::New(std::string_view key, std::string_view iv)
{
    if (Error e = CheckSizes(key, iv)) return e;
    std::shared_ptr<CTRMode> m(new CTRMode());
    m->Key = std::string(key);
    m->IV = std::string(iv);
    // If allocation or initialisation fails, the half-built object is dropped and its destructor
    // frees any context already made.
    m->m_ctx = EVP_CIPHER_CTX_new();
    if (!m->m_ctx ||
        EVP_EncryptInit_ex(m->m_ctx, EVP_aes_256_ctr(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           reinterpret_cast<const unsigned char*>(iv.data())) != 1) {
        return Error::New("crypto/aes: cannot set up AES-256-CTR");
    }
    return m;
}

CTRMode::~CTRMode()
{
    if (m_ctx) EVP_CIPHER_CTX_free(m_ctx);
}

std::string CTRMode::XORKeyStream(std::string_view in)
{
    // CTR output is as long as its input, so the buffer is sized up front and filled in place.
    std::string out(in.size(), '\0');
    size_t done = 0;
    // EVP lengths are int; feed large inputs in pieces.
    while (done < in.size()) {
        // Pieces of at most 1 << 30 bytes fit in an int; a 3 GiB input, for example, goes through
        // as three such pieces.
        int chunk = static_cast<int>(std::min<size_t>(in.size() - done, 1 << 30));
        int len = 0;
        EVP_EncryptUpdate(m_ctx, reinterpret_cast<unsigned char*>(out.data() + done), &len,
                          reinterpret_cast<const unsigned char*>(in.data() + done), chunk);
        done += static_cast<size_t>(chunk);
    }
    return out;
}

Result<std::shared_ptr<AESWriter>> AESWriter::New(std::string_view key, std::string_view iv, Sink sink,
                                                  std::function<void()> close)
{
    auto mode = CTRMode::New(key, iv);
    if (!mode.Ok()) return mode.err;
    auto w = std::make_shared<AESWriter>();
    w->m_mode = mode.value;
    w->m_sink = std::move(sink);
    w->m_close = std::move(close);
    return w;
}

void AESWriter::Write(std::string_view bytes)
{
    // Without a sink nothing is encrypted, so the keystream does not advance.
    if (m_sink) m_sink(m_mode->XORKeyStream(bytes));
}

void AESWriter::Close()
{
    if (m_close) m_close();
}

Result<std::shared_ptr<AESReader>> AESReader::New(std::string_view key, std::string_view iv, Source source)
{
    auto mode = CTRMode::New(key, iv);
    if (!mode.Ok()) return mode.err;
    auto r = std::make_shared<AESReader>();
    r->m_mode = mode.value;
    r->m_source = std::move(source);
    return r;
}

Result<std::string> AESReader::ReadAll()
{
    // A missing source reads as empty input and yields an empty result; source errors pass through
    // unchanged.
    Result<std::string> in = m_source ? m_source() : Result<std::string>(std::string());
    if (!in.Ok()) return in.err;
    return m_mode->XORKeyStream(in.value);
}

}  // namespace crypto
