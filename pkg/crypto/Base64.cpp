/*
 * Implements base64 encoding and decoding in the standard and URL-safe alphabets, plus lower-case
 * hex encoding and case-insensitive hex decoding. Encode and Decode are shared by the public
 * functions, which differ only in alphabet, padding and whether CR and LF are skipped.
 * DeCodeBase64 is the tolerant entry point: it pads first and retries in the URL-safe alphabet.
 * DecodeStdBase64Stream decodes strictly.
 */
#include "pkg/crypto/Base64.h"

#include <array>

namespace crypto {

namespace {

constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Encode(std::string_view in, const char* alphabet, bool pad)
{
    std::string out;
    // Four characters per started group of three bytes; this is exact with padding and at most two
    // too many without it.
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        // Three bytes form a 24-bit value that is read out as four 6-bit indexes.
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    size_t rest = in.size() - i;
    if (rest == 1) {
        uint32_t v = uint8_t(in[i]) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (pad) out += "==";
    } else if (rest == 2) {
        // Example: bytes fb ff give v = 0xfbff00, so indexes 62, 63 and 60, and the output "+/8="
        // (or "-_8" unpadded in the URL alphabet).
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        if (pad) out += "=";
    }
    return out;
}

// Reverse lookup: each byte maps to its 6-bit value, or to -1 when it is not in the alphabet.
std::array<int8_t, 256> Table(const char* alphabet)
{
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[uint8_t(alphabet[i])] = int8_t(i);
    return t;
}

Error Corrupt(size_t at) { return Error::New("illegal base64 data at input byte " + std::to_string(at)); }

// Decodes padded base64; skipNewlines drops CR and LF wherever they stand.
Result<std::string> Decode(std::string_view in, const char* alphabet, bool skipNewlines)
{
    static const auto stdTable = Table(kStd);
    static const auto urlTable = Table(kUrl);
    // The choice goes by pointer identity, so any alphabet other than kStd decodes with the
    // URL-safe table.
    const auto& table = alphabet == kStd ? stdTable : urlTable;
    std::string out;
    out.reserve(in.size() / 4 * 3);
    uint32_t quantum[4];
    int n = 0;      // characters of the current quantum
    int pads = 0;   // "=" seen in the current quantum
    bool ended = false;
    for (size_t i = 0; i < in.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (skipNewlines && (c == '\r' || c == '\n')) continue;
        // Once a padded quantum has closed the input, any further character except a skipped
        // newline is an error, so "YQ==YQ==" fails at byte 4.
        if (ended) return Corrupt(i);
        if (c == '=') {
            // Padding may only fill the last one or two places of a quantum.
            if (n < 2) return Corrupt(i);
            ++pads;
            ++n;
            if (n == 4) {
                // One "=" leaves 18 bits, which is two bytes; two leave 12 bits, which is one
                // byte. For example, "ZA==" gives 25 << 18, whose top byte is 100, the letter "d".
                if (pads == 1) {
                    uint32_t v = (quantum[0] << 18) | (quantum[1] << 12) | (quantum[2] << 6);
                    out += char((v >> 16) & 0xff);
                    out += char((v >> 8) & 0xff);
                } else {
                    uint32_t v = (quantum[0] << 18) | (quantum[1] << 12);
                    out += char((v >> 16) & 0xff);
                }
                ended = true;
                n = 0;
            }
            continue;
        }
        // A data character after "=" inside the same quantum, as in "YWJjZA=a", is rejected.
        if (pads > 0) return Corrupt(i);
        int8_t d = table[c];
        if (d < 0) return Corrupt(i);
        quantum[n++] = uint32_t(d);
        if (n == 4) {
            uint32_t v = (quantum[0] << 18) | (quantum[1] << 12) | (quantum[2] << 6) | quantum[3];
            out += char((v >> 16) & 0xff);
            out += char((v >> 8) & 0xff);
            out += char(v & 0xff);
            n = 0;
        }
    }
    // A trailing partial quantum is reported at the end of the input, which is why unpadded
    // "YWJjZA" fails here.
    if (n != 0) return Corrupt(in.size());
    return out;
}

}  // namespace

std::string EnCodeBase64(std::string_view bytes) { return Encode(bytes, kStd, true); }
std::string EnCodeRawURLBase64(std::string_view bytes) { return Encode(bytes, kUrl, false); }

Result<std::string> DeCodeBase64(std::string_view text)
{
    // Padding is added without looking at the content, so "Y" becomes "Y===" and still fails in
    // Decode.
    std::string padded(text);
    while (padded.size() % 4 != 0) padded += '=';
    Result<std::string> r = Decode(padded, kStd, false);
    if (r.Ok()) return r;
    // Only reached when the standard alphabet fails, and its error is the one returned.
    return Decode(padded, kUrl, false);
}

Result<std::string> DecodeStdBase64Stream(std::string_view text) { return Decode(text, kStd, true); }

std::string HexEncode(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

Result<std::string> HexDecode(std::string_view text)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Checked before decoding, so an odd length is reported even if every character is valid.
    if (text.size() % 2 != 0) return Error::New("odd length hex text");
    std::string out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return Error::New("invalid hex text");
        // Example: "A7" gives hi 10 and lo 7, which is the byte 0xa7.
        out += char((hi << 4) | lo);
    }
    return out;
}

}  // namespace crypto
