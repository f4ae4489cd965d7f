/*
 * Checks SQL identifiers before they are put into statement text, and quotes names that cannot
 * stand bare. A plain name starts with an ASCII letter or underscore, continues with letters,
 * digits or underscores, and is at most 128 bytes long. Check applies that rule to one name,
 * CheckQualified to a dotted name of up to three parts, and CheckList to a comma list; each
 * returns its argument unchanged or logs and throws through Refuse. Quote returns plain names as
 * they are and wraps any other non-empty name without control bytes in brackets or double quotes,
 * doubling the closing mark inside.
 */
#include "kel/sqlidentifier.h"

#include "kel/exception.h"
#include "kel/log.h"

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Logs the rejected name under the calling function's name, then throws CKELException with the
// same text, so it never returns to the caller.
[[noreturn]] void Refuse(const char* function, const std::string& name)
{
    const std::string text = "invalid SQL identifier: [" + name + "]";
    KEL_LOG_ERROR(function, text, KELCode::GeneralFailure);
    throw CKELException(KELCode::GeneralFailure, text);
}

// Control bytes (below 0x20, and DEL) are refused both inside quoted parts and by Quote.
bool IsControl(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// The end of the quoted part that starts at `start` (just past its closing
// mark), or npos when it is not a well-formed quoted name.
size_t QuotedPartEnd(const std::string& name, size_t start)
{
    // The closing mark matches the opening one. A doubled closing mark is skipped as an escaped
    // character, and the first single one ends the part. Example: for [a]]b].c starting at 0, the
    // pair at 2 and 3 is skipped and 6, the index of the dot, is returned.
    const char close = name[start] == '[' ? ']' : '"';
    size_t i = start + 1;
    for (; i < name.size(); ++i) {
        if (IsControl(name[i])) return std::string::npos;
        if (name[i] != close) continue;
        if (i + 1 < name.size() && name[i + 1] == close) {
            ++i;  // a doubled mark stands for itself
            continue;
        }
        // An empty quoted part such as [] gives npos, and so does a missing closing mark.
        return i == start + 1 ? std::string::npos : i + 1;
    }
    return std::string::npos;
}

std::string Trim(const std::string& s)
{
    // Only spaces are trimmed, so an entry that carries a tab still fails IsPlain.
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

}  // namespace

bool CSqlIdentifier::IsPlain(const std::string& name)
{
    // The first character must be a letter or underscore, so a name never starts with a digit.
    if (name.empty() || name.size() > 128 || !IsLetter(name[0])) return false;
    for (char c : name)
        if (!IsLetter(c) && !IsDigit(c)) return false;
    return true;
}

const std::string& CSqlIdentifier::Check(const std::string& name)
{
    if (!IsPlain(name)) Refuse("CSqlIdentifier::Check", name);
    return name;
}

const std::string& CSqlIdentifier::CheckQualified(const std::string& name)
{
    size_t parts = 0;
    size_t start = 0;
    while (true) {
        size_t end = std::string::npos;
        // A part that opens with '[' or '"' is read as quoted and may contain dots; any other part
        // runs to the next dot and must be plain.
        if (start < name.size() && (name[start] == '[' || name[start] == '"')) {
            end = QuotedPartEnd(name, start);
        } else {
            const size_t dot = name.find('.', start);
            end = dot == std::string::npos ? name.size() : dot;
            if (!IsPlain(name.substr(start, end - start))) end = std::string::npos;
        }
        // The part count is checked on each pass, so a.b.c passes while a.b.c.d is refused on its
        // fourth part.
        if (end == std::string::npos || ++parts > 3) Refuse("CSqlIdentifier::CheckQualified", name);
        if (end == name.size()) break;
        // A quoted part must be followed by a dot or the end. A trailing dot leaves an empty last
        // part, which IsPlain rejects.
        if (name[end] != '.') Refuse("CSqlIdentifier::CheckQualified", name);
        start = end + 1;
    }
    return name;
}

const std::string& CSqlIdentifier::CheckList(const std::string& names)
{
    size_t start = 0;
    while (true) {
        // Each comma-separated entry is trimmed of spaces and must then be plain: "a, b" passes,
        // while "a,,b" or a trailing comma yields an empty entry and is refused.
        const size_t comma = names.find(',', start);
        const std::string part =
            Trim(names.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!IsPlain(part)) Refuse("CSqlIdentifier::CheckList", names);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

std::string CSqlIdentifier::Quote(const std::string& name, QuoteStyle style)
{
    // Plain names come back bare, so quoting is only added when a name needs it.
    if (IsPlain(name)) return name;
    if (name.empty()) Refuse("CSqlIdentifier::Quote", name);
    for (char c : name)
        if (IsControl(c)) Refuse("CSqlIdentifier::Quote", name);
    const char open = style == QuoteStyle::Brackets ? '[' : '"';
    const char close = style == QuoteStyle::Brackets ? ']' : '"';
    // With brackets, a]b becomes [a]]b]; with double quotes, a"b becomes "a""b".
    std::string quoted(1, open);
    for (char c : name) {
        quoted += c;
        if (c == close) quoted += c;
    }
    quoted += close;
    return quoted;
}
