#pragma once
// The element store's error values: KELError records of level 1 and scope 0.
// Compare them with errorhandler::ErrorIs, which compares codes: the "res is
// empty" error of the record queries has the code of ErrNotFound.
#include "pkg/errors/Error.h"

namespace meta {

using errorhandler::Error;

const Error& ErrDataCorruption();  // 0xa4082000 "meta: data corruption"
const Error& ErrDataExist();       // 0xa4082001 "meta: data exist"
const Error& ErrNotFound();        // 0xa4082002 "meta: not found"
const Error& ErrNotSupport();      // 0xa4082003 "meta: not support"
const Error& ErrDataPublished();   // 0xa4082004 "meta: data is published"
// A new 0xa4082002 "res is empty" error.
Error ErrResEmpty();

}  // namespace meta
