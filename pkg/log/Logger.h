#pragma once
// The program's logging interface and its JSON console logger.
//
// A record is one JSON object per line with the members, in this order:
// "level", "ts", "caller", "msg", the record's fields, and "stacktrace" on
// records of level "dpanic" and more severe. Records below info are dropped;
// of the records with the same level and message, within each second the first
// 100 are written and after that every 100th.
#include "pkg/errors/Error.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace logging {

using errorhandler::Error;

enum class Level { Debug, Info, Warn, Error, DPanic, Panic, Fatal };
const char* LevelName(Level level);

// One structured field; the value is kept as JSON text.
struct Field {
    std::string key;
    std::string json;
};
Field String(std::string_view key, std::string_view value);
Field Int(std::string_view key, int64_t value);
Field Bool(std::string_view key, bool value);
Field Strings(std::string_view key, const std::vector<std::string>& values);
// The member "error" with the error's text.
Field Err(const Error& err);

// A message together with the place of the call that logged it.
struct Msg {
    std::string text;
    std::source_location where;
    Msg(const char* t, std::source_location w = std::source_location::current()) : text(t), where(w) {}  // NOLINT
    Msg(std::string t, std::source_location w = std::source_location::current()) : text(std::move(t)), where(w) {}  // NOLINT
    Msg(std::string_view t, std::source_location w = std::source_location::current()) : text(t), where(w) {}  // NOLINT
};

// Thrown by Panic after its record is written.
class PanicError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Logger {
public:
    struct Options {
        // Receives each complete record (without the line end).
        std::function<void(std::string_view line)> write;
        std::function<void()> flush;
        // The clock of the "ts" member and of the sampling windows.
        std::function<std::chrono::system_clock::time_point()> clock;
    };
    explicit Logger(Options options);
    virtual ~Logger() = default;

    void Debug(Msg msg, std::initializer_list<Field> fields = {});
    void Info(Msg msg, std::initializer_list<Field> fields = {});
    void Warn(Msg msg, std::initializer_list<Field> fields = {});
    void Error(Msg msg, std::initializer_list<Field> fields = {});
    void DPanic(Msg msg, std::initializer_list<Field> fields = {});
    void Panic(Msg msg, std::initializer_list<Field> fields = {});  // throws PanicError
    [[noreturn]] void Fatal(Msg msg, std::initializer_list<Field> fields = {});  // exits with status 1
    // An error record whose field "error" holds the error's text.
    void ErrErr(Msg msg, const errorhandler::Error& err);
    // The same with a printf-style message made from the format and the arguments.
    template <class... A>
    void ErrErrf(Msg format, const errorhandler::Error& err, const A&... args)
    {
        format.text = errorhandler::Sprintf(format.text.c_str(), args...);
        ErrErr(std::move(format), err);
    }
    void Sync();

    // Writes a record (used by the operations above).
    void Write(Level level, const Msg& msg, const std::vector<Field>& fields);

private:
    bool Sample(Level level, const std::string& msg, int64_t second);

    Options m_options;
    std::mutex m_mutex;
    struct Counter {
        int64_t second = 0;
        uint64_t n = 0;
    };
    std::unordered_map<std::string, Counter> m_counters;
};

using LoggerPtr = std::shared_ptr<Logger>;

// The console logger: records on standard output; failures of the logger itself
// are reported on standard error.
errorhandler::Result<LoggerPtr> NewConsoleLogger();
// A logger that writes nothing (the slots' value before start-up fills them).
LoggerPtr NewNopLogger();

// A process-wide logger slot: a logger that writes nothing until one is stored;
// storing none puts that one back. Safe to read while another task stores.
class LoggerSlot {
public:
    LoggerSlot();
    LoggerPtr Get() const;
    void Set(LoggerPtr logger);

private:
    LoggerPtr m_logger;
};

// "ts" text: local time with milliseconds and the zone offset ("Z" for UTC).
std::string FormatTimestamp(std::chrono::system_clock::time_point t);

}  // namespace logging
