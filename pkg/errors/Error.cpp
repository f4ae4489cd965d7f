/*
 * Implements the error values declared in the header. Each non-empty Error points to one immutable
 * Impl shared by all its copies; wrapping an error stores the inner Error in the new Impl, which
 * forms a chain. AsKEL and Is walk that chain through Cause, and ErrorIs combines them: it
 * compares codes when both sides carry a KELError record and compares identity otherwise.
 */
#include "pkg/errors/Error.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace errorhandler {

// text is what Text returns. kel is meaningful only when hasKel is set. An empty cause ends the
// chain.
struct Error::Impl {
    std::string text;
    bool hasKel = false;
    KELError kel;
    Error cause;
};

std::string KELError::Error() const
{
    return Sprintf("<Msg:%s, Code:0x%X, Level:%d, Scope:%d>", Msg, Code, static_cast<int>(Level), Scope);
}

Error::Error(KELError record)
{
    auto impl = std::make_shared<Impl>();
    impl->text = record.Error();
    impl->hasKel = true;
    impl->kel = std::move(record);
    m_impl = std::move(impl);
}

Error Error::New(std::string text)
{
    Error e;
    auto impl = std::make_shared<Impl>();
    impl->text = std::move(text);
    e.m_impl = std::move(impl);
    return e;
}

Error Error::WithCause(std::string text, Error cause)
{
    Error e;
    auto impl = std::make_shared<Impl>();
    impl->text = std::move(text);
    impl->cause = std::move(cause);
    e.m_impl = std::move(impl);
    return e;
}

Error Error::Wrap(const std::string& context, Error cause)
{
    std::string text = context + ": " + cause.Text();
    return WithCause(std::move(text), std::move(cause));
}

std::string Error::Text() const { return m_impl ? m_impl->text : std::string(); }

const KELError* Error::AsKEL() const
{
    // Walks this error, then each wrapped cause, and stops at the first link that has no Impl.
    for (const Error* e = this; e && e->m_impl; e = e->Cause()) {
        if (e->m_impl->hasKel) return &e->m_impl->kel;
    }
    return nullptr;
}

const Error* Error::Cause() const
{
    if (!m_impl || !m_impl->cause) return nullptr;
    return &m_impl->cause;
}

bool Error::Is(const Error& target) const
{
    // An empty target matches only an empty error. A non-empty target matches a link only when it
    // is the same shared Impl, so two errors made separately with equal text never match.
    if (!target.m_impl) return !m_impl;
    for (const Error* e = this; e && e->m_impl; e = e->Cause()) {
        if (e->m_impl == target.m_impl) return true;
    }
    return false;
}

bool ErrorIs(const Error& err, const Error& target)
{
    const KELError* a = err.AsKEL();
    const KELError* b = target.AsKEL();
    // Records match by Code alone: Msg, Level and Scope are ignored.
    if (a && b) return a->Code == b->Code;
    return err.Is(target);
}

const Error& ErrNotExist()
{
    // A function-local static gives every caller the same Impl, which is what lets Is recognise
    // ErrNotExist by identity.
    static const Error e = Error::New("file does not exist");
    return e;
}

Error SysError(const std::string& op, const std::string& path, int errnum)
{
    std::string text = op + " " + path + ": " + std::strerror(errnum);
    if (errnum == ENOENT) return Error::WithCause(std::move(text), ErrNotExist());
    return Error::New(std::move(text));
}

namespace detail {
std::string VFormat(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    va_copy(ap2, ap);
    // The first pass measures the output and uses up ap, which is why the arguments were copied
    // into ap2 for the second pass that writes. A length of zero, or a negative one on failure,
    // gives an empty string.
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, ap2);
        out.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(ap2);
    return out;
}
}  // namespace detail

}  // namespace errorhandler
