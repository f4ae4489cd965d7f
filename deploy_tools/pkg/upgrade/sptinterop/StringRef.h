#pragma once
// A result text handed out by a platform function, held without copying until
// it is released, once, through the platform's FreeString.
#include <cstdint>
#include <string_view>

namespace sptinterop {

class CStringRef {
public:
    CStringRef() = default;
    CStringRef(char* data, uint64_t length);
    // Releases the buffer when Destruct was not called.
    ~CStringRef();
    CStringRef(CStringRef&& other) noexcept;
    CStringRef& operator=(CStringRef&& other) noexcept;
    CStringRef(const CStringRef&) = delete;
    CStringRef& operator=(const CStringRef&) = delete;

    // Empties the byte view and passes a non-null buffer to FreeString; a
    // second call does nothing.
    void Destruct();

    char* data = nullptr;
    std::string_view ByteArr;
};

}  // namespace sptinterop
