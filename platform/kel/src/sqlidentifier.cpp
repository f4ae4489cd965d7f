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

[[noreturn]] void Refuse(const char* function, const std::string& name)
{
    const std::string text = "invalid SQL identifier: [" + name + "]";
    KEL_LOG_ERROR(function, text, KELCode::GeneralFailure);
    throw CKELException(KELCode::GeneralFailure, text);
}

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

}  // namespace

bool CSqlIdentifier::IsPlain(const std::string& name)
{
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
        const size_t dot = name.find('.', start);
        const std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!IsPlain(part) || ++parts > 3) Refuse("CSqlIdentifier::CheckQualified", name);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return name;
}

const std::string& CSqlIdentifier::CheckList(const std::string& names)
{
    size_t start = 0;
    while (true) {
        const size_t comma = names.find(',', start);
        const std::string part =
            Trim(names.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!IsPlain(part)) Refuse("CSqlIdentifier::CheckList", names);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}
