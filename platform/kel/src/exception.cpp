/*
 * Provides the platform's exception and status values. An exception given no text uses a generic
 * "<hr=0x...>" rendering of its code as its message. A status is either success with code 0, or
 * failure with a code and an optional message.
 */
#include "kel/exception.h"

#include <cstdio>

CKELException::CKELException(int32_t code) : CKELException(code, std::string()) {}

CKELException::CKELException(int32_t code, std::string text) : m_code(code), m_text(std::move(text))
{
    m_what = m_text.empty() ? KELHrText(m_code) : m_text;
}

CKELStatus::CKELStatus() : m_success(true), m_code(0) {}
CKELStatus::CKELStatus(int32_t code) : m_success(false), m_code(code) {}
CKELStatus::CKELStatus(bool success, int32_t code, std::string message)
    : m_success(success), m_code(code), m_message(std::move(message))
{
}

CKELStatus CKELStatus::OK() { return CKELStatus(); }
CKELStatus CKELStatus::Fail() { return CKELStatus(KELCode::GeneralFailure); }

std::string KELHrText(int32_t code)
{
    char buf[32];
    // The code is printed as unsigned hex, so -1 gives "<hr=0xFFFFFFFF>". The 32-byte buffer holds
    // the longest form.
    std::snprintf(buf, sizeof(buf), "<hr=0x%X>", static_cast<uint32_t>(code));
    return buf;
}
