#pragma once
// What the engine was handed (the platform context, kel/context.h, holds what
// it made of it), for tests. Every call is also appended as one JSON line
// to the file named by the environment variable HOSTCORE_JOURNAL when it is set,
// so a test can see what a separate process handed its engine.
#include "kel/context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hostcore {

// Failure codes of the engine's status records (level 1, scope 0).
constexpr int32_t kInvalidSettings = static_cast<int32_t>(0xA4C00001);
constexpr int32_t kNotPreInitialized = static_cast<int32_t>(0xA4C00202);

// The settings file of the platform services stand-in, below the workspace root.
constexpr const char* kServicesSettingsFile = "install/setup_info/platform_services.json";

struct RuntimeParameter {
    std::string key;
    std::string value;
    int64_t version = 0;
};

// The pre-initialisation settings (folders, labels, database driver) are the
// base: the engine hands exactly them to the platform context.
struct EngineRecord : CGlobalContextSettings {
    bool preInitialized = false;
    bool initialized = false;

    // Pre-initialisation.
    std::string preInitializeJson;

    // Synchronised entries, in the order received (a key sent twice keeps its
    // first place and its last value).
    std::vector<std::pair<std::string, std::string>> serviceEntries;
    std::vector<RuntimeParameter> runtimeParameters;

    // Initialisation.
    std::string initializeJson;
    std::optional<std::vector<std::string>> services;  // nullopt: "Services" was null
    std::string language;     // "X-VORN-Lang" of the server token
    std::string serverAuth;   // "X-VORN-ServerAuth" of the server token
    std::string dbKind;
    std::string hostname;
    int port = 0;

    int uninitializeCount = 0;
};

// A copy of the current record.
EngineRecord GetEngineRecord();

// The value of one synchronised runtime parameter or service entry.
std::optional<std::string> GetRuntimeParameter(const std::string& key);
std::optional<std::string> GetServiceEntry(const std::string& key);

// Forgets everything (tests that reuse one process).
void ResetEngineRecord();

}  // namespace hostcore
