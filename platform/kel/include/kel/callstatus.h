#pragma once
// The status record that every C function of the platform's engine and strategy
// runner returns by value: three signed 32-bit integers, 12 bytes.
// Success exactly when the code is 200 or 201; otherwise the code is the error code.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CallStatus {
    int32_t code;
    int32_t level;
    int32_t scope;
} CallStatus;

#ifdef __cplusplus
}

inline bool CallStatusSucceeded(const CallStatus& s) { return s.code == 200 || s.code == 201; }
#endif
