/*
 * Converts text from a named code page to UTF-8 with iconv, in fixed-size output chunks. Input
 * that is invalid or cut off ends the conversion with an error giving the byte offset reached.
 */
#include "pkg/encoding/Decode.h"

#include <cerrno>
#include <iconv.h>

namespace encoding {

using errorhandler::Error;
using errorhandler::Result;

Result<std::string> DecodeToUtf8(std::string_view bytes, const std::string& encoding)
{
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return Error::New("unsupported encoding \"" + encoding + "\"");
    std::string out;
    // Reserves 1.5 times the input size as a guess at the UTF-8 length; the string still grows if
    // the guess is too small.
    out.reserve(bytes.size() + bytes.size() / 2);
    // iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[16384];
    Error err;
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        // iconv moves in and outPtr forward and shrinks inLeft and outLeft, so each pass appends
        // only the bytes it wrote.
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof(buffer) - outLeft);
        // E2BIG only means the buffer filled up, so the loop goes on. Any other failure, such as
        // an invalid sequence or one cut off at the end, stops it, and bytes.size() - inLeft is
        // the offset where the conversion stopped.
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            err = Error::New("bytes not valid in encoding \"" + encoding + "\" at offset " +
                             std::to_string(bytes.size() - inLeft));
            break;
        }
    }
    iconv_close(cd);
    if (err) return err;
    return out;
}

}  // namespace encoding
