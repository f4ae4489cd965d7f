/*
 * ASCII-only string helpers: case-insensitive search and replace, case conversion, comparison,
 * splitting, trimming, a digit test and random UUID text. Case folding goes through the local
 * Lower and Upper, which change only A–Z and a–z, so other bytes pass through the case-insensitive
 * functions unchanged.
 */
#include "kel/string.h"

#include <openssl/rand.h>

#include <random>

namespace {
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

size_t FindNoCase(const std::string& text, const std::string& what, size_t from)
{
    // An empty pattern matches at `from` itself whenever `from` is within the string or at its
    // end.
    if (what.empty()) return from <= text.size() ? from : std::string::npos;
    if (what.size() > text.size()) return std::string::npos;
    // last is the final start index at which `what` still fits: with a text of size 5 and a
    // pattern of size 2 it is 3.
    const size_t last = text.size() - what.size();
    for (size_t i = from; i <= last; ++i) {
        size_t j = 0;
        while (j < what.size() && Lower(text[i + j]) == Lower(what[j])) ++j;
        if (j == what.size()) return i;
    }
    return std::string::npos;
}
}  // namespace

uint64_t CStringHelper::FindStringNoCase(const std::string& text, const std::string& what)
{
    const size_t pos = FindNoCase(text, what, 0);
    // No match is reported as UINT64_MAX rather than npos.
    return pos == std::string::npos ? UINT64_MAX : static_cast<uint64_t>(pos);
}

uint64_t CStringHelper::ReplaceStringNoCase(std::string& text, const std::string& what, const std::string& with)
{
    // An empty pattern would match at every position without advancing, so it returns a count of
    // 0.
    if (what.empty()) return 0;
    uint64_t count = 0;
    std::string out;
    size_t from = 0;
    for (;;) {
        const size_t pos = FindNoCase(text, what, from);
        if (pos == std::string::npos) break;
        out.append(text, from, pos - from);
        out += with;
        // Searching resumes after the replaced text, so a replacement that contains the pattern is
        // not rescanned: replacing "a" with "aa" in "aA" gives "aaaa" and a count of 2.
        from = pos + what.size();
        ++count;
    }
    // text is left untouched when nothing matched; otherwise the tail after the last match is
    // appended and the result swapped in.
    if (count == 0) return 0;
    out.append(text, from, std::string::npos);
    text.swap(out);
    return count;
}

std::string CStringHelper::CreateUUIDString()
{
    unsigned char b[16];
    // If OpenSSL cannot supply random bytes, std::random_device fills all 16 bytes instead,
    // keeping the low byte of each draw.
    if (RAND_bytes(b, sizeof(b)) != 1) {
        std::random_device rd;
        for (unsigned char& c : b) c = static_cast<unsigned char>(rd());
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char* const hex = "0123456789abcdef";
    std::string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 layout, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += hex[b[i] >> 4];
        s += hex[b[i] & 0x0F];
    }
    return s;
}

void CStringHelper::ToLower(std::string& text)
{
    for (char& c : text) c = Lower(c);
}

void CStringHelper::ToUpper(std::string& text)
{
    for (char& c : text) c = Upper(c);
}

int CStringHelper::StringCompare(const std::string& a, const std::string& b, bool caseSensitive)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Bytes compare as unsigned, so bytes above 0x7F sort after ASCII. When one string is a
        // prefix of the other, the shorter one sorts first.
        const unsigned char x = static_cast<unsigned char>(caseSensitive ? a[i] : Lower(a[i]));
        const unsigned char y = static_cast<unsigned char>(caseSensitive ? b[i] : Lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::vector<std::string> CStringHelper::SplitWithChar(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    // An empty input gives no pieces, but "," gives two empty pieces, and a trailing separator
    // adds a final empty piece.
    if (text.empty()) return pieces;
    size_t from = 0;
    for (;;) {
        const size_t pos = text.find(separator, from);
        if (pos == std::string::npos) {
            pieces.emplace_back(text, from);
            break;
        }
        pieces.emplace_back(text, from, pos - from);
        from = pos + 1;
    }
    return pieces;
}

void CStringHelper::Trim(std::string& text)
{
    // Trimming the end first lets the leading scan stop at `end`, so an all-blank string becomes
    // empty.
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    size_t begin = 0;
    while (begin < end && IsBlank(text[begin])) ++begin;
    text = text.substr(begin, end - begin);
}

bool CStringHelper::IsDigital(const std::string& text)
{
    // Empty text is not digital; any sign, dot or space also makes it false.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}
