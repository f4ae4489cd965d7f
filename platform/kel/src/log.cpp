/*
 * Writes log records through a process-wide state that is set up on first use: a file logger in a
 * folder taken from KEL_LOG_DIR or SetLogFolder, a stderr logger for error-level records, and an
 * optional observer callback. Print formats one record under the state's mutex and calls the
 * observer only after releasing it. Fail logs an error record and then throws CKELException with
 * the same text.
 */
#include "kel/log.h"

#include "fail.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

struct LogState {
    std::mutex mutex;
    bool initialised = false;
    std::string folder;
    std::shared_ptr<spdlog::logger> file;
    std::shared_ptr<spdlog::logger> err;
    CLog::Observer observer = nullptr;
    void* userData = nullptr;
};

LogState& State()
{
    static LogState s;
    return s;
}

void OpenFileLocked(LogState& s)
{
    s.file.reset();
    // An empty folder leaves no file logger, so records reach only stderr and the observer.
    if (s.folder.empty()) return;
    std::error_code ec;
    // The error_code overload keeps a failed directory creation from throwing; the sink
    // constructor then fails and its exception is caught below.
    std::filesystem::create_directories(s.folder, ec);
    try {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(s.folder + "/kel.log");
        s.file = std::make_shared<spdlog::logger>("kel.file", sink);
        s.file->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
        // Print logs every record at info, so each record is flushed to disk as it is written.
        s.file->flush_on(spdlog::level::info);
    } catch (const spdlog::spdlog_ex&) {
        s.file.reset();
    }
}

void InitLocked(LogState& s)
{
    if (s.initialised) return;
    s.initialised = true;
    // The environment is read once; a later SetLogFolder replaces this folder.
    if (const char* d = std::getenv("KEL_LOG_DIR"); d && *d) s.folder = d;
    auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    s.err = std::make_shared<spdlog::logger>("kel.err", sink);
    s.err->set_pattern("%v");
    OpenFileLocked(s);
}

}  // namespace

void CLog::Print(const char* file, int line, const char* function, const char* key, int level, const std::string& text)
{
    LogState& s = State();
    Observer observer = nullptr;
    void* userData = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        InitLocked(s);
        std::string record = fmt::format("[{}] [{}] {}:{} {} {}", key ? key : "", level, file ? file : "", line,
                                         function ? function : "", text);
        if (s.file) s.file->info(record);
        // Records keyed "tickmsg" never go to stderr, even at error level.
        if (level >= KELLogLevel::Error && s.err && (key == nullptr || std::string(key) != "tickmsg")) s.err->info(record);
        observer = s.observer;
        userData = s.userData;
    }
    // Called outside the lock, so the observer may log again without deadlocking on the
    // non-recursive mutex.
    if (observer) observer(file, line, function, key, level, text, userData);
}

void CLog::SetLogFolder(const std::string& folder)
{
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Initialising first stops a later first Print from replacing this folder with the environment
    // value.
    InitLocked(s);
    s.folder = folder;
    OpenFileLocked(s);
}

void CLog::SetObserver(Observer observer, void* userData)
{
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.observer = observer;
    s.userData = userData;
}

void kelinner::Fail(const char* function, const std::string& text, int32_t code, const std::source_location& where)
{
    CLog::Print(where.file_name(), static_cast<int>(where.line()), function, "errormsg", KELLogLevel::Error,
                text + KELHrText(code));
    throw CKELException(code, text + KELHrText(code));
}
