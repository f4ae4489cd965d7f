// The server engine stand-in: fills the process-wide platform context
// (CGlobalContext) with what the control panel hands it (folders,
// service-discovery entries, runtime parameters, the initialisation settings and
// the server token) for the strategy runner that runs in the same process, and
// keeps a record of every call. When the workspace holds the settings of the
// platform services stand-in, initialisation starts it in this process.
#include "hostcore/hostcore.h"
#include "hostcore/record.h"

#include "kel/context.h"
#include "kel/exception.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/os.h"
#include "platformservices/ServicesStandIn.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace hostcore {
namespace {

using json = nlohmann::json;

// The one engine of the process. mutex guards record and services, while journalMutex only keeps
// journal appends from interleaving.
struct Engine {
    std::mutex mutex;
    EngineRecord record;
    std::mutex journalMutex;
    std::unique_ptr<platformservices::ServicesStandIn> services;  // while initialised, when configured
};

Engine& TheEngine()
{
    // A function-local static, built on first use and shared by every call in the process.
    static Engine e;
    return e;
}

// Success status with code 200.
CallStatus Ok() { return CallStatus{200, 0, 0}; }

// Logs under the calling function's name and returns the code with level 1 and scope 0.
CallStatus Failure(const char* function, int32_t code, const std::string& text)
{
    KEL_LOG_ERROR(function, text, code);
    return CallStatus{code, 1, 0};
}

// A null pointer or a zero length gives an empty text; otherwise exactly n bytes are copied, zero
// bytes included.
std::string Text(const char* p, uint64_t n) { return (p == nullptr || n == 0) ? std::string() : std::string(p, n); }

// Appends one record to the journal file, when one is asked for. The records
// hold the server token and the databases' connection records: a journal the
// engine creates is readable by its owner only.
void Journal(json entry, const CallStatus& status)
{
    // Without the variable, or with it empty, nothing is written.
    const char* path = std::getenv("HOSTCORE_JOURNAL");
    if (path == nullptr || *path == '\0') return;
    entry["code"] = status.code;
    // One compact line; the replace handler turns invalid UTF-8 into replacement characters
    // instead of throwing, so an odd byte in a key cannot break the call.
    const std::string line = entry.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.journalMutex);
    // Each write lands at the current end of the file; 0600 applies only when the file is created.
    // A failed open is ignored, and the call's status stays as it was.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // Writes until the whole line is out, retrying on EINTR and giving up on any other error or a
    // zero-byte write.
    for (size_t done = 0; done < line.size();) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

// A text member; absent counts as empty; any other type is refused.
bool ReadText(const json& obj, const char* name, std::string& out, std::string& error)
{
    // Null counts as absent, so "Kind": null clears the value just like a missing member.
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) {
        out.clear();
        return true;
    }
    if (!it->is_string()) {
        error = std::string("member [") + name + "] is not a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

// Starts the services stand-in when the workspace configures it; throws
// CKELException when it is configured but cannot start.
std::unique_ptr<platformservices::ServicesStandIn> StartServices(const std::string& rootPath)
{
    // The settings file is looked up below the RootPath given at pre-initialisation.
    const std::string settingsPath = CFilePathHelper::AppendPath(rootPath, kServicesSettingsFile);
    if (!CFilePathHelper::FilePathExists(settingsPath)) return nullptr;
    platformservices::Settings settings = platformservices::LoadSettingsFile(settingsPath, rootPath);
    std::string host;
    int port = 0;
    // A port of 0 is refused even when the address parses.
    if (!platformservices::ParseLoopbackAddress(settings.address, host, port) || port == 0)
        throw CKELException(kInvalidSettings, "platform services settings: [address] is not http://127.0.0.1:<port> (" +
                                                  settingsPath + ")");
    platformservices::UseEngineDatabases(settings);
    auto services = std::make_unique<platformservices::ServicesStandIn>(std::move(settings));
    // If Start throws, the unique_ptr destroys the services before the exception reaches
    // Initialize.
    services->Start(host, port);
    return services;
}

CallStatus PreInitialize(const std::string& text)
{
    static const char* kFn = "ServerEnginePreInitialize";
    // Parses without exceptions: malformed text yields a discarded value.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        return Failure(kFn, kInvalidSettings, "pre-initialisation settings are not a JSON object");
    }
    // The new record is built apart from the engine, so a refused call leaves the previous session
    // as it was.
    EngineRecord r;
    std::string error;
    if (!ReadText(doc, "Kind", r.kind, error) || !ReadText(doc, "Instance", r.instance, error) ||
        !ReadText(doc, "RootPath", r.rootPath, error) || !ReadText(doc, "ConfigPath", r.configPath, error) ||
        !ReadText(doc, "LogPath", r.logPath, error) || !ReadText(doc, "TempPath", r.tempPath, error) ||
        !ReadText(doc, "LogName", r.logName, error) || !ReadText(doc, "SDType", r.sdType, error) ||
        !ReadText(doc, "DatabaseDriver", r.databaseDriver, error) ||
        !ReadText(doc, "AffinityLabel", r.affinityLabel, error) ||
        !ReadText(doc, "AntiAffinityLabel", r.antiAffinityLabel, error)) {
        return Failure(kFn, kInvalidSettings, "pre-initialisation settings: " + error);
    }
    // RootPath and Kind are required; every other member may be empty or absent.
    if (r.rootPath.empty()) return Failure(kFn, kInvalidSettings, "pre-initialisation settings: RootPath is empty");
    if (r.kind.empty()) return Failure(kFn, kInvalidSettings, "pre-initialisation settings: Kind is empty");
    r.preInitialized = true;
    r.preInitializeJson = text;

    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // Services from an earlier initialisation are released before the context is pre-initialised
    // again.
    e.services.reset();
    CGlobalContext::Instance().PreInitialize(r);  // the settings part of the record
    // Only the uninitialise count carries over; synchronised entries and initialisation data are
    // dropped.
    r.uninitializeCount = e.record.uninitializeCount;
    e.record = std::move(r);
    return Ok();
}

// Replaces the first matching entry in place, or appends; e.g. keys a, b, then a again leave the
// order a, b with a's new value.
template <class Entry, class Match>
void Upsert(std::vector<Entry>& list, Entry entry, Match same)
{
    for (auto& existing : list) {
        if (same(existing, entry)) {
            existing = std::move(entry);
            return;
        }
    }
    list.push_back(std::move(entry));
}

CallStatus Sync(const char* function, const std::string& key, const std::string& value, const int64_t* version)
{
    // An empty key is refused before the lock, even when the engine is not pre-initialised.
    if (key.empty()) return Failure(function, kInvalidSettings, "empty key");
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.record.preInitialized) {
        return Failure(function, kNotPreInitialized, "the engine is not pre-initialised");
    }
    // A null version marks a service-discovery entry; a present one marks a runtime parameter.
    if (version == nullptr) {
        CKELStatus s = CGlobalContext::Instance().SyncSD(key, value);
        // An entry the context refuses is not recorded.
        if (s.Failed()) return Failure(function, s.GetErrorCode(), s.GetErrorMessage() + " key=" + key);
        Upsert(e.record.serviceEntries, std::make_pair(key, value),
               [](const auto& a, const auto& b) { return a.first == b.first; });
    } else {
        CGlobalContext::Instance().SyncRuntimeParameter(key, value, *version);
        Upsert(e.record.runtimeParameters, RuntimeParameter{key, value, *version},
               [](const auto& a, const auto& b) { return a.key == b.key; });
    }
    return Ok();
}

CallStatus Initialize(const std::string& text)
{
    static const char* kFn = "ServerEngineInitialize";
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        return Failure(kFn, kInvalidSettings, "initialisation settings are not a JSON object");
    }
    std::optional<std::vector<std::string>> services;
    // Absent or null Services stay nullopt in the record and reach the context as an empty list.
    if (auto it = doc.find("Services"); it != doc.end() && !it->is_null()) {
        if (!it->is_array()) return Failure(kFn, kInvalidSettings, "initialisation settings: Services is not a list");
        services.emplace();
        for (const auto& s : *it) {
            if (!s.is_string()) return Failure(kFn, kInvalidSettings, "initialisation settings: a service is not a text");
            services->push_back(s.get<std::string>());
        }
    }
    std::string language, auth, dbKind, hostname, error;
    auto token = doc.find("ServerToken");
    if (token == doc.end() || !token->is_object()) {
        return Failure(kFn, kInvalidSettings, "initialisation settings: ServerToken is missing");
    }
    if (!ReadText(*token, "X-VORN-Lang", language, error) || !ReadText(*token, "X-VORN-ServerAuth", auth, error) ||
        !ReadText(doc, "DBKind", dbKind, error) || !ReadText(doc, "Hostname", hostname, error)) {
        return Failure(kFn, kInvalidSettings, "initialisation settings: " + error);
    }
    int port = 0;
    if (auto it = doc.find("Port"); it != doc.end()) {
        // The range is checked on int64_t before narrowing to int, so 70000 is refused rather than
        // wrapped; an absent Port stays 0.
        if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 65535) {
            return Failure(kFn, kInvalidSettings, "initialisation settings: Port is not a port number");
        }
        port = it->get<int>();
    }

    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // The settings are validated before the lock; only this check needs the record.
    if (!e.record.preInitialized) return Failure(kFn, kNotPreInitialized, "the engine is not pre-initialised");
    // Cleared first, so a failed re-initialisation leaves the engine marked uninitialised with no
    // services, though the previous initialisation data stays in the record.
    e.record.initialized = false;
    e.services.reset();
    // The context opens the configuration database and loads the metadata
    // dictionary; a failure leaves it (and the engine) uninitialised.
    try {
        auto serverToken = std::make_shared<CJsonObject>();
        serverToken->SetStringValue("X-VORN-Lang", language);
        serverToken->SetStringValue("X-VORN-ServerAuth", auth);
        CGlobalContext::Instance().Initialize(services.value_or(std::vector<std::string>{}), serverToken, dbKind,
                                              hostname, port);
    } catch (const CKELException& ex) {
        return Failure(kFn, ex.GetCode(), std::string("the platform context cannot be initialised: ") + ex.what());
    } catch (const std::exception& ex) {
        return Failure(kFn, kInvalidSettings, std::string("the platform context cannot be initialised: ") + ex.what());
    }
    try {
        e.services = StartServices(e.record.rootPath);
    } catch (const CKELException& ex) {
        // Undoes the context's initialisation so that the context and the engine are both
        // uninitialised after the failure.
        CGlobalContext::Instance().Uninitialize();
        return Failure(kFn, ex.GetCode(), std::string("the platform services cannot start: ") + ex.what());
    }
    // The record takes the new settings only after both the context and the services started.
    EngineRecord& r = e.record;
    r.initializeJson = text;
    r.services = std::move(services);
    r.language = std::move(language);
    r.serverAuth = std::move(auth);
    r.dbKind = std::move(dbKind);
    r.hostname = std::move(hostname);
    r.port = port;
    r.initialized = true;
    return Ok();
}

}  // namespace

EngineRecord GetEngineRecord()
{
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // A copy taken under the lock, so the caller sees one consistent state.
    return e.record;
}

std::optional<std::string> GetRuntimeParameter(const std::string& key)
{
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    for (const auto& p : e.record.runtimeParameters) {
        // Upsert keeps keys unique, so the first match is the only one.
        if (p.key == key) return p.value;
    }
    return std::nullopt;
}

std::optional<std::string> GetServiceEntry(const std::string& key)
{
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    for (const auto& p : e.record.serviceEntries) {
        if (p.first == key) return p.second;
    }
    return std::nullopt;
}

// Unlike ServerEngineUninitialize, this also resets uninitializeCount and leaves the context and
// the services as they are.
void ResetEngineRecord()
{
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.record = EngineRecord{};
}

}  // namespace hostcore

extern "C" {

CallStatus ServerEnginePreInitialize(const char* json, uint64_t length)
{
    std::string text = hostcore::Text(json, length);
    CallStatus s = hostcore::PreInitialize(text);
    // Every call is journaled with its status code, refused ones included, and with the raw text
    // as received.
    hostcore::Journal({{"call", "ServerEnginePreInitialize"}, {"json", text}}, s);
    return s;
}

CallStatus SyncSD(int32_t flag, const char* key, uint64_t keyLength, const char* value, uint64_t valueLength)
{
    std::string k = hostcore::Text(key, keyLength), v = hostcore::Text(value, valueLength);
    CallStatus s = hostcore::Sync("SyncSD", k, v, nullptr);
    // flag is only journaled; Sync does not use it.
    hostcore::Journal({{"call", "SyncSD"}, {"flag", flag}, {"key", k}, {"value", v}}, s);
    return s;
}

CallStatus SyncRuntimeParameter(int32_t flag, const char* key, uint64_t keyLength, const char* value,
                                uint64_t valueLength, int64_t version)
{
    std::string k = hostcore::Text(key, keyLength), v = hostcore::Text(value, valueLength);
    CallStatus s = hostcore::Sync("SyncRuntimeParameter", k, v, &version);
    hostcore::Journal({{"call", "SyncRuntimeParameter"}, {"flag", flag}, {"key", k}, {"value", v}, {"version", version}},
                      s);
    return s;
}

CallStatus ServerEngineInitialize(const char* json, uint64_t length)
{
    std::string text = hostcore::Text(json, length);
    CallStatus s = hostcore::Initialize(text);
    hostcore::Journal({{"call", "ServerEngineInitialize"}, {"json", text}}, s);
    return s;
}

CallStatus ServerEngineUninitialize(void)
{
    hostcore::Engine& e = hostcore::TheEngine();
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        // The count is taken before the record is cleared, so it survives the reset.
        int count = e.record.uninitializeCount + 1;
        // The services are released before the context is uninitialised, all under the engine
        // lock.
        e.services.reset();
        CGlobalContext::Instance().Uninitialize();
        e.record = hostcore::EngineRecord{};
        e.record.uninitializeCount = count;
    }
    // Always succeeds, even when nothing was initialised.
    CallStatus s = hostcore::Ok();
    hostcore::Journal({{"call", "ServerEngineUninitialize"}}, s);
    return s;
}

}  // extern "C"
