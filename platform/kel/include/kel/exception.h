#pragma once
// Exceptions and call status of the platform layer.
#include <cstdint>
#include <exception>
#include <string>

// Well-known codes of the platform.
namespace KELCode {
constexpr int32_t JsonMemberNotExist = static_cast<int32_t>(0xA4C0003E);
constexpr int32_t JsonMemberTypeMismatch = static_cast<int32_t>(0xA4C00004);
constexpr int32_t GeneralFailure = static_cast<int32_t>(0xA4C00001);
constexpr int32_t NotFound = static_cast<int32_t>(0xA4C0004F);
constexpr int32_t UserNotExist = static_cast<int32_t>(0xA4C00114);
constexpr int32_t DatabaseError = static_cast<int32_t>(0xA4C00200);
constexpr int32_t FileError = static_cast<int32_t>(0xA4C00201);
constexpr int32_t NotInitialized = static_cast<int32_t>(0xA4C00202);
constexpr int32_t JsonFormatError = static_cast<int32_t>(0xA4C00210);  // text that is not the JSON expected
constexpr int32_t LibraryLoadError = static_cast<int32_t>(0xA4C00211);  // a package library cannot be found or loaded
}  // namespace KELCode

class CKELException : public std::exception {
public:
    explicit CKELException(int32_t code);
    CKELException(int32_t code, std::string text);
    CKELException(const CKELException&) = default;
    CKELException& operator=(const CKELException&) = default;
    ~CKELException() override = default;

    int32_t GetCode() const { return m_code; }
    const std::string& GetDescription() const { return m_text; }
    const std::string& GetSolution() const { return m_solution; }
    void SetSolution(std::string s) { m_solution = std::move(s); }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int32_t m_code;
    std::string m_text;
    std::string m_solution;
    std::string m_what;
};

class CKELStatus {
public:
    CKELStatus();  // success
    explicit CKELStatus(int32_t code);  // failure with a code
    CKELStatus(bool success, int32_t code, std::string message);

    static CKELStatus OK();
    static CKELStatus Fail();  // generic failure (KELCode::GeneralFailure)

    bool Failed() const { return !m_success; }
    bool Succeeded() const { return m_success; }
    explicit operator bool() const { return m_success; }
    int32_t GetErrorCode() const { return m_code; }
    const std::string& GetErrorMessage() const { return m_message; }
    void SetErrorMessage(std::string m) { m_message = std::move(m); }

private:
    bool m_success;
    int32_t m_code;
    std::string m_message;
};

// The ending of every error text: "<hr=0x" + code in upper-case hex + ">".
std::string KELHrText(int32_t code);
