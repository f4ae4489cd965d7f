/*
 * Error codes that the 2024 loaders and dictionary throw, such as ClassNotExist when GetClass
 * misses by name or by id. Each is written as a 32-bit pattern and cast, because a value with the
 * top bit set does not fit a signed 32-bit literal.
 */
#pragma once
// Error codes of the 2024 metadata model and its loaders.
#include <cstdint>

namespace MetaCode2024 {
constexpr int32_t InvalidData = static_cast<int32_t>(0xA4C00001);
constexpr int32_t XmlAttributeNotExist = static_cast<int32_t>(0xA4C00044);
constexpr int32_t XmlNodeNotExist = static_cast<int32_t>(0xA4C0004A);
constexpr int32_t ElementNotExist = static_cast<int32_t>(0xA4C0004F);
constexpr int32_t ClassNotExist = static_cast<int32_t>(0xA4C00050);
constexpr int32_t LinkNotExist = static_cast<int32_t>(0xA4C00051);
constexpr int32_t BehaviorNotExist = static_cast<int32_t>(0xA4C0010C);
}  // namespace MetaCode2024
