#pragma once
// AES-256 in CTR mode: the counter starts at the IV (16 bytes) and runs over the
// whole 128-bit block, big-endian.
#include "pkg/errors/Error.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct evp_cipher_ctx_st;

namespace crypto {

using errorhandler::Error;
using errorhandler::Result;

class CTRMode {
public:
    static Result<std::shared_ptr<CTRMode>> New(std::string_view key, std::string_view iv);
    ~CTRMode();
    CTRMode(const CTRMode&) = delete;
    CTRMode& operator=(const CTRMode&) = delete;
    // Encrypts or decrypts (the same operation) the next bytes of the stream.
    std::string XORKeyStream(std::string_view in);

    std::string Key;
    std::string IV;

private:
    CTRMode() = default;
    evp_cipher_ctx_st* m_ctx = nullptr;
};

// Encrypts what is written and passes it on.
class AESWriter {
public:
    using Sink = std::function<void(std::string_view)>;
    // "key length should be 32" / "iv length should be 16".
    static Result<std::shared_ptr<AESWriter>> New(std::string_view key, std::string_view iv, Sink sink,
                                                  std::function<void()> close = {});
    void Write(std::string_view bytes);
    // Closes what lies below when it can be closed.
    void Close();

private:
    std::shared_ptr<CTRMode> m_mode;
    Sink m_sink;
    std::function<void()> m_close;
};

// Decrypts what it reads from the source below.
class AESReader {
public:
    using Source = std::function<Result<std::string>()>;  // reads everything that remains
    static Result<std::shared_ptr<AESReader>> New(std::string_view key, std::string_view iv, Source source);
    Result<std::string> ReadAll();

private:
    std::shared_ptr<CTRMode> m_mode;
    Source m_source;
};

}  // namespace crypto
