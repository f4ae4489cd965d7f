/*
 * Converts captured client output to UTF-8 with iconv when the language maps to GBK or Big5, and
 * otherwise copies the bytes unchanged. Write cuts the input into 4096-byte pieces. Convert
 * carries an incomplete trailing character in m_pending into the next piece. After the last Write,
 * Flush turns any leftover into U+FFFD and resets the converter; then TakeOutput hands over the
 * text and empties it.
 */
#include "deploy_tools/pkg/setupkit/executor/DecodedWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iconv.h>

namespace setupkit::executor {

namespace {
constexpr size_t kBufferSize = 4096;
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
}  // namespace

std::string EncodingOfLanguage(const std::string& language)
{
    std::string lower = language;
    // The comparison ignores case, so "ZH-CN" and "zh-cn" both give GBK, while any other text,
    // "zh" included, gives empty.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "zh-cn") return "GBK";
    if (lower == "zh-tw") return "BIG5";
    return {};
}

DecodedWriter::DecodedWriter(std::string language) : m_encoding(EncodingOfLanguage(language))
{
    if (!m_encoding.empty()) {
        iconv_t cd = iconv_open("UTF-8", m_encoding.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            // Clearing the encoding keeps Encoding() in line with m_cd staying null.
            m_encoding.clear();  // no converter: pass the bytes through
        } else {
            m_cd = cd;
        }
    }
}

DecodedWriter::~DecodedWriter()
{
    if (m_cd) iconv_close(static_cast<iconv_t>(m_cd));
}

void DecodedWriter::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        size_t n = std::min(bytes.size(), kBufferSize);
        Convert(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
}

void DecodedWriter::Convert(std::string_view bytes)
{
    if (!m_cd) {
        m_out.append(bytes);
        return;
    }
    std::string in = m_pending;
    in.append(bytes);
    m_pending.clear();
    auto cd = static_cast<iconv_t>(m_cd);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    // The buffer is twice the largest input piece, so one call usually suffices; E2BIG simply
    // loops for another buffer.
    char buf[kBufferSize * 2];
    while (inLeft > 0) {
        char* outPtr = buf;
        size_t outLeft = sizeof(buf);
        size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        m_out.append(buf, sizeof(buf) - outLeft);
        // A non-error return means all the input has been converted.
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        if (errno == EINVAL) {  // incomplete character at the end: wait for more
            m_pending.assign(inPtr, inLeft);
            break;
        }
        // An invalid byte: one replacement character, then go on after it.
        m_out.append(kReplacement);
        // Skipping one byte and then resetting the shift state makes each invalid byte yield
        // exactly one U+FFFD, after which decoding resumes.
        ++inPtr;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

void DecodedWriter::Flush()
{
    if (!m_pending.empty()) {
        m_out.append(kReplacement);
        m_pending.clear();
    }
    if (m_cd) iconv(static_cast<iconv_t>(m_cd), nullptr, nullptr, nullptr, nullptr);
}

std::string DecodedWriter::TakeOutput()
{
    std::string s;
    s.swap(m_out);
    return s;
}

}  // namespace setupkit::executor
