/*
 * Defines the element store's error values, each built by Record from a code and a message. Each
 * named error is a function-local static, built once on its first call and returned by reference.
 * ErrResEmpty builds a new value on every call and reuses the not-found code, so code comparison
 * treats it as not found.
 */
#include "pkg/meta/Errors.h"

namespace meta {

using errorhandler::KELError;

namespace {

Error Record(uint32_t code, const char* message) { return Error(KELError{code, message, 1, 0}); }

}  // namespace

const Error& ErrDataCorruption()
{
    static const Error e = Record(0xa4082000, "meta: data corruption");
    return e;
}

const Error& ErrDataExist()
{
    static const Error e = Record(0xa4082001, "meta: data exist");
    return e;
}

const Error& ErrNotFound()
{
    static const Error e = Record(0xa4082002, "meta: not found");
    return e;
}

const Error& ErrNotSupport()
{
    static const Error e = Record(0xa4082003, "meta: not support");
    return e;
}

const Error& ErrDataPublished()
{
    static const Error e = Record(0xa4082004, "meta: data is published");
    return e;
}

Error ErrResEmpty() { return Record(0xa4082002, "res is empty"); }

}  // namespace meta
