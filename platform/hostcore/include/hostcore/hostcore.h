#pragma once
// The platform's server engine as the control panel calls it. Texts are passed
// as pointer and length in bytes, without a closing zero byte. Every function
// returns a CallStatus (success: code 200 or 201).
#include "kel/callstatus.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Pre-initialisation settings (JSON object): Kind, Instance, RootPath, ConfigPath,
// LogPath, TempPath, LogName, SDType, AffinityLabel, AntiAffinityLabel,
// DatabaseDriver, pprof. Starts a fresh engine session: entries synchronised
// before are forgotten.
CallStatus ServerEnginePreInitialize(const char* json, uint64_t length);

// One service-discovery entry (key and value as etcd holds them).
CallStatus SyncSD(int32_t flag, const char* key, uint64_t keyLength, const char* value, uint64_t valueLength);

// One runtime parameter (key, value and the key's version in etcd).
CallStatus SyncRuntimeParameter(int32_t flag, const char* key, uint64_t keyLength, const char* value,
                                uint64_t valueLength, int64_t version);

// Initialisation settings (JSON object): Services (list or null), ServerToken
// {"X-VORN-Lang", "X-VORN-ServerAuth"}, DBKind (optional), Hostname, Port.
// When the workspace holds install/setup_info/platform_services.json (the
// settings of the platform services stand-in, platformservices/ServicesStandIn.h),
// the stand-in is started on its "address" in this process, with the
// configuration and business databases and the metadata dictionary of the
// engine, and runs until the engine is uninitialised or pre-initialised again;
// a stand-in that cannot start fails the initialisation.
CallStatus ServerEngineInitialize(const char* json, uint64_t length);

// Ends the engine session; succeeds also when nothing was initialised.
CallStatus ServerEngineUninitialize(void);

#ifdef __cplusplus
}
#endif
