#pragma once
// Decodes a SQL client's output into UTF-8 by the language of the run:
// "zh-cn" from GBK, "zh-tw" from Big5, any other language unchanged. Bytes are
// taken through 4096-byte buffers; a character split between two writes is
// joined before it is decoded.
#include <memory>
#include <string>
#include <string_view>

namespace setupkit::executor {

class DecodedWriter {
public:
    // The language as given (any case); the caller resolves an empty language first.
    explicit DecodedWriter(std::string language);
    ~DecodedWriter();
    DecodedWriter(const DecodedWriter&) = delete;
    DecodedWriter& operator=(const DecodedWriter&) = delete;

    void Write(std::string_view bytes);
    // Ends the input: an incomplete character left at the end becomes U+FFFD.
    void Flush();
    const std::string& Output() const { return m_out; }
    std::string TakeOutput();
    // The source encoding, or empty when bytes pass through.
    const std::string& Encoding() const { return m_encoding; }

private:
    void Convert(std::string_view bytes);

    std::string m_encoding;
    void* m_cd = nullptr;  // iconv_t
    std::string m_pending;  // an incomplete character carried to the next write
    std::string m_out;
};

// The source encoding of a language: "GBK", "BIG5" or empty.
std::string EncodingOfLanguage(const std::string& language);

}  // namespace setupkit::executor
