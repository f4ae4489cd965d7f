/*
 * Allocates and frees the zero-terminated result buffers through malloc and free, so they pair
 * with each other.
 */
#include "carrierlib/Carrier.h"

#include <cstdlib>
#include <cstring>

extern "C" char* CarrierAllocateString(const char* data, size_t size)
{
    if (size == 0) return nullptr;
    auto* buffer = static_cast<char*>(std::malloc(size + 1));
    if (buffer == nullptr) return nullptr;
    // Null data with a non-zero size gives a zero-filled buffer of that size.
    if (data != nullptr) std::memcpy(buffer, data, size);
    else std::memset(buffer, 0, size);
    buffer[size] = '\0';
    return buffer;
}

extern "C" void FreeString(char* buffer)
{
    std::free(buffer);
}
