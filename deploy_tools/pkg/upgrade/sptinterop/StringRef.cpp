/*
 * Owns one platform-allocated buffer with a view over it. A move hands the pointer over and nulls
 * the source, so a buffer reaches FreeString once, from Destruct or the destructor.
 */
#include "deploy_tools/pkg/upgrade/sptinterop/StringRef.h"

#include "carrierlib/Carrier.h"

#include <utility>

namespace sptinterop {

CStringRef::CStringRef(char* d, uint64_t length) : data(d), ByteArr(d == nullptr ? std::string_view() : std::string_view(d, length)) {}

CStringRef::~CStringRef() { Destruct(); }

CStringRef::CStringRef(CStringRef&& other) noexcept
    : data(std::exchange(other.data, nullptr)), ByteArr(std::exchange(other.ByteArr, std::string_view()))
{
}

CStringRef& CStringRef::operator=(CStringRef&& other) noexcept
{
    if (this != &other) {
        // The self-check keeps a self-move from freeing the buffer it would then keep.
        Destruct();
        data = std::exchange(other.data, nullptr);
        ByteArr = std::exchange(other.ByteArr, std::string_view());
    }
    return *this;
}

void CStringRef::Destruct()
{
    ByteArr = std::string_view();
    if (data != nullptr) FreeString(std::exchange(data, nullptr));
}

}  // namespace sptinterop
