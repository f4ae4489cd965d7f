#pragma once
// The strategy runner: runs one strategy step of the upgrade framework for a
// caller that speaks C (the upgrade panel).
#include <stdint.h>

// CallStatus: the status record of every runner and server-engine function
// (success exactly when its code is 200 or 201).
#include "kel/callstatus.h"

#ifdef __cplusplus
extern "C" {
#endif

// Runs the step named by stepName with the upgrade context (JSON text).
// Neither text needs a closing zero byte: the lengths bound them. On success
// *result receives the step's result object as JSON text (a buffer the caller
// releases once with FreeString) and *resultLength its length in bytes. On
// failure *result is null and *resultLength 0: there is nothing to release.
CallStatus InvokeUpgradeStrategy(const char* context, int64_t contextLength, const char* stepName,
                                 int64_t stepNameLength, char** result, uint64_t* resultLength);

#ifdef __cplusplus
}
#endif
