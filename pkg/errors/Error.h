#pragma once
// Errors as values. An Error is empty (no error) or holds a text, optionally a
// KELError record, and optionally the error it wraps. Copies share one record,
// so a sentinel error can be recognised by identity (ErrorIs).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace errorhandler {

// The program's error record. Text form: "<Msg:%s, Code:0x%X, Level:%d, Scope:%d>".
struct KELError {
    uint32_t Code = 0;
    std::string Msg;
    uint32_t Level = 0;
    int32_t Scope = 0;

    std::string Error() const;
};

class Error {
public:
    Error() = default;  // no error
    Error(KELError record);  // NOLINT: a KELError is an error

    static Error New(std::string text);
    // An error with its own text that wraps (and so "is") the cause.
    static Error WithCause(std::string text, Error cause);
    // "context: cause text", wrapping the cause.
    static Error Wrap(const std::string& context, Error cause);

    explicit operator bool() const { return m_impl != nullptr; }
    bool Ok() const { return m_impl == nullptr; }
    // The error's text; empty for no error.
    std::string Text() const;
    // The first KELError record in the chain (this error, then what it wraps).
    const KELError* AsKEL() const;
    const Error* Cause() const;
    // Identity: this error, or an error it wraps, is the target.
    bool Is(const Error& target) const;

private:
    struct Impl;
    std::shared_ptr<const Impl> m_impl;
};

// True when both errors are (or wrap) KELError records with equal codes; otherwise
// whether err, or an error it wraps, is target.
bool ErrorIs(const Error& err, const Error& target);

// The "does not exist" error of the file system; system errors for a missing
// entry wrap it.
const Error& ErrNotExist();
// An error from errno: "<op> <path>: <system text>"; wraps ErrNotExist for ENOENT.
Error SysError(const std::string& op, const std::string& path, int errnum);

// A value with its error, like a pair of results: the value is always present
// (zero when the operation failed, or whatever the operation says it returns).
template <class T>
struct Result {
    T value{};
    Error err;

    Result() = default;
    Result(T v) : value(std::move(v)) {}  // NOLINT
    Result(Error e) : err(std::move(e)) {}  // NOLINT
    Result(KELError e) : err(std::move(e)) {}  // NOLINT
    Result(T v, Error e) : value(std::move(v)), err(std::move(e)) {}
    bool Ok() const { return !err; }
};

namespace detail {
template <class T>
auto FormatArg(const T& v)
{
    if constexpr (std::is_same_v<std::decay_t<T>, std::string>) {
        return v.c_str();
    } else if constexpr (std::is_same_v<std::decay_t<T>, std::string_view>) {
        static_assert(sizeof(T) == 0, "pass std::string, not std::string_view");
    } else {
        return v;
    }
}
std::string VFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace detail

// printf-style formatting that also takes std::string arguments for %s.
template <class... A>
std::string Sprintf(const char* format, const A&... args)
{
    if constexpr (sizeof...(A) == 0) {
        return detail::VFormat("%s", format);
    } else {
        return detail::VFormat(format, detail::FormatArg(args)...);
    }
}

}  // namespace errorhandler
