#pragma once
// Result buffers that the platform's C functions hand out to their callers.
// A buffer comes from CarrierAllocateString and is released, once, by FreeString.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// A new buffer holding a copy of the bytes (followed by a zero byte that is not
// counted); null when size is 0 or memory runs out.
char* CarrierAllocateString(const char* data, size_t size);

// Releases a buffer handed out by a platform function; null is ignored.
void FreeString(char* buffer);

#ifdef __cplusplus
}
#endif
