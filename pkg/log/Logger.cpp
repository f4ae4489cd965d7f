/*
 * Builds one JSON object per record and passes it to the caller-supplied write function, and
 * provides the console, no-op and process-wide slot loggers. Each level method goes through Write,
 * which drops records below info, asks Sample whether this record falls inside the per-second
 * quota for its level and message, then joins the fixed members, the pre-encoded fields and, from
 * dpanic up, a stack trace. Sample's counter map is guarded by the logger's mutex. Panic and Fatal
 * write, flush through Sync, and then throw or exit.
 */
#include "pkg/log/Logger.h"

#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace logging {

namespace {

// A key's first 100 records in a second are written; after that only counts 200, 300 and so on.
constexpr uint64_t kSampleFirst = 100;
constexpr uint64_t kSampleThereafter = 100;

// Encodes a string as a quoted JSON string without escaping non-ASCII; the replace handler puts
// U+FFFD in place of invalid UTF-8 instead of throwing.
std::string JsonText(std::string_view s)
{
    return nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// "folder/file.cpp:line" from the full source path.
std::string ShortCaller(const std::source_location& where)
{
    std::string file = where.file_name();
    size_t last = file.find_last_of('/');
    // Keeps the text after the second-to-last slash, so "/src/pkg/log/tests/LoggerTest.cpp"
    // becomes "tests/LoggerTest.cpp". A path with a single slash, or one that starts at that
    // slash, is kept whole.
    if (last != std::string::npos && last > 0) {
        size_t prev = file.find_last_of('/', last - 1);
        file = prev == std::string::npos ? file : file.substr(prev + 1);
    }
    return file + ":" + std::to_string(where.line());
}

std::string StackTrace()
{
    void* frames[64];
    int n = backtrace(frames, 64);
    // backtrace_symbols returns one malloc'd block, freed below. If it returns null, each frame is
    // written as "?" and the trace is still returned.
    char** symbols = backtrace_symbols(frames, n);
    std::string out;
    // Skip the frames of the logger itself.
    for (int i = 2; i < n; ++i) {
        if (!out.empty()) out += "\n";
        out += symbols ? symbols[i] : "?";
    }
    std::free(symbols);
    return out;
}

}  // namespace

const char* LevelName(Level level)
{
    switch (level) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warn: return "warn";
    case Level::Error: return "error";
    case Level::DPanic: return "dpanic";
    case Level::Panic: return "panic";
    case Level::Fatal: return "fatal";
    }
    // Reached only for a value outside the enumerators.
    return "info";
}

Field String(std::string_view key, std::string_view value) { return {std::string(key), JsonText(value)}; }
Field Int(std::string_view key, int64_t value) { return {std::string(key), std::to_string(value)}; }
Field Bool(std::string_view key, bool value) { return {std::string(key), value ? "true" : "false"}; }
Field Strings(std::string_view key, const std::vector<std::string>& values)
{
    return {std::string(key), nlohmann::json(values).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}
Field Err(const Error& err) { return String("error", err.Text()); }

std::string FormatTimestamp(std::chrono::system_clock::time_point t)
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    time_t secs = static_cast<time_t>(ms / 1000);
    int millis = static_cast<int>(ms % 1000);
    // Division truncates toward zero, so before the epoch the remainder is negative. For -1 ms
    // this gives secs 0 and millis -1, which become secs -1 and millis 999.
    if (millis < 0) {
        millis += 1000;
        --secs;
    }
    struct tm local {};
    localtime_r(&secs, &local);
    char date[32];
    std::strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local);
    long off = local.tm_gmtoff;
    char zone[24];
    if (off == 0) {
        std::snprintf(zone, sizeof(zone), "Z");
    } else {
        char sign = off < 0 ? '-' : '+';
        // tm_gmtoff is in seconds east of UTC. For -12600, a is 12600, which is 3 hours and 30
        // minutes, giving "-0330".
        long a = off < 0 ? -off : off;
        std::snprintf(zone, sizeof(zone), "%c%02ld%02ld", sign, a / 3600, (a % 3600) / 60);
    }
    char out[64];
    std::snprintf(out, sizeof(out), "%s.%03d%s", date, millis, zone);
    return out;
}

Logger::Logger(Options options) : m_options(std::move(options))
{
    // Falls back to the system clock, so Write can always call clock.
    if (!m_options.clock) m_options.clock = [] { return std::chrono::system_clock::now(); };
}

bool Logger::Sample(Level level, const std::string& msg, int64_t second)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once more than 4096 keys exist, counters from earlier seconds are removed. This caps memory
    // with many distinct messages without clearing keys active in the current second.
    if (m_counters.size() > 4096) {
        for (auto it = m_counters.begin(); it != m_counters.end();) {
            it = it->second.second != second ? m_counters.erase(it) : std::next(it);
        }
    }
    // The unit separator keeps level and message apart, so "warn" and "same message" form a key
    // distinct from "error" and "same message".
    std::string key = std::string(LevelName(level)) + '\x1f' + msg;
    Counter& c = m_counters[key];
    if (c.second != second) {
        c.second = second;
        c.n = 0;
    }
    uint64_t n = ++c.n;
    if (n <= kSampleFirst) return true;
    // For n 200 this is 100 % 100, which is 0, so the record is written; for n 101 through 199 it
    // is dropped.
    return (n - kSampleFirst) % kSampleThereafter == 0;
}

void Logger::Write(Level level, const Msg& msg, const std::vector<Field>& fields)
{
    // Debug is rejected before the clock is read or a counter is touched. A logger without write,
    // such as the no-op one, returns here too.
    if (level < Level::Info || !m_options.write) return;
    auto now = m_options.clock();
    int64_t second = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // Sampling runs before formatting, so dropped records cost no string building.
    if (!Sample(level, msg.text, second)) return;
    std::string line;
    line.reserve(128 + msg.text.size());
    line += "{\"level\":";
    line += JsonText(LevelName(level));
    line += ",\"ts\":";
    line += JsonText(FormatTimestamp(now));
    line += ",\"caller\":";
    line += JsonText(ShortCaller(msg.where));
    line += ",\"msg\":";
    line += JsonText(msg.text);
    for (const Field& f : fields) {
        line += ",";
        line += JsonText(f.key);
        line += ":";
        // Field values are already JSON text from the builders above and are appended unquoted.
        line += f.json;
    }
    if (level >= Level::DPanic) {
        line += ",\"stacktrace\":";
        // The trace is one JSON string with frames separated by newlines.
        line += JsonText(StackTrace());
    }
    line += "}";
    m_options.write(line);
}

void Logger::Debug(Msg msg, std::initializer_list<Field> fields) { Write(Level::Debug, msg, fields); }
void Logger::Info(Msg msg, std::initializer_list<Field> fields) { Write(Level::Info, msg, fields); }
void Logger::Warn(Msg msg, std::initializer_list<Field> fields) { Write(Level::Warn, msg, fields); }
void Logger::Error(Msg msg, std::initializer_list<Field> fields) { Write(Level::Error, msg, fields); }
void Logger::DPanic(Msg msg, std::initializer_list<Field> fields) { Write(Level::DPanic, msg, fields); }

void Logger::Panic(Msg msg, std::initializer_list<Field> fields)
{
    Write(Level::Panic, msg, fields);
    // Flushing before the throw keeps the record from being lost if the exception ends the
    // process.
    Sync();
    throw PanicError(msg.text);
}

void Logger::Fatal(Msg msg, std::initializer_list<Field> fields)
{
    Write(Level::Fatal, msg, fields);
    Sync();
    std::exit(1);
}

void Logger::ErrErr(Msg msg, const errorhandler::Error& err) { Write(Level::Error, msg, {Err(err)}); }

void Logger::Sync()
{
    if (m_options.flush) m_options.flush();
}

errorhandler::Result<LoggerPtr> NewConsoleLogger()
{
    try {
        auto sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
        auto out = std::make_shared<spdlog::logger>("console", sink);
        // "%v" makes spdlog print only the record text, so each output line is exactly the JSON
        // object.
        out->set_pattern("%v");
        out->set_level(spdlog::level::trace);
        // Flushing at trace level pushes every record to stdout at once.
        out->flush_on(spdlog::level::trace);
        out->set_error_handler([](const std::string& what) { std::fprintf(stderr, "logger failure: %s\n", what.c_str()); });
        Logger::Options o;
        // The lambdas hold the spdlog logger by shared_ptr, which keeps it alive as long as the
        // Logger's options.
        o.write = [out](std::string_view line) { out->info(std::string(line)); };
        o.flush = [out] { out->flush(); };
        return LoggerPtr(std::make_shared<Logger>(std::move(o)));
    } catch (const std::exception& e) {
        // Failures while building the sink or logger come back as an Error instead of an
        // exception.
        return errorhandler::Error::New(std::string("console logger: ") + e.what());
    }
}

LoggerPtr NewNopLogger() { return std::make_shared<Logger>(Logger::Options{}); }

LoggerSlot::LoggerSlot() : m_logger(NewNopLogger()) {}

// The atomic load and store let Get and Set run from different threads without tearing the
// shared_ptr.
LoggerPtr LoggerSlot::Get() const { return std::atomic_load(&m_logger); }

void LoggerSlot::Set(LoggerPtr logger)
{
    // Replacing null with a no-op logger means Get never hands out null.
    if (!logger) logger = NewNopLogger();
    std::atomic_store(&m_logger, std::move(logger));
}

}  // namespace logging
