#pragma once
// Codes of the metadata check. They stand in the texts of its log records; a
// difference found by a check is never thrown, except by the check driver's
// fail-fast forms.
#include <cstdint>

namespace SchemaAuditCode {
constexpr int32_t PropertyCheckError = static_cast<int32_t>(0xA4520003);
constexpr int32_t BehaviorCheckError = static_cast<int32_t>(0xA4520004);
constexpr int32_t ClassCheckError = static_cast<int32_t>(0xA4520005);
constexpr int32_t LinkCheckError = static_cast<int32_t>(0xA4520006);
// An element type or report word the check does not know.
constexpr int32_t CheckTypeError = static_cast<int32_t>(0xA4520008);
}  // namespace SchemaAuditCode
