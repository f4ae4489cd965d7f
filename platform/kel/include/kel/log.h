#pragma once
// The platform logger.
#include <string>

#include "kel/exception.h"  // KELHrText, used by KEL_LOG_ERROR

namespace KELLogLevel {
constexpr int Info = 20000;
constexpr int Error = 40000;
}  // namespace KELLogLevel

class CLog {
public:
    // One record: source file, line, qualified function ("Class::Operation"),
    // key ("errormsg", "infomsg", "tickmsg"), level (20000 info, 40000 error), text.
    // Written to the log folder; error-level records also go to standard error.
    static void Print(const char* file, int line, const char* function, const char* key, int level, const std::string& text);

    // Folder of the log file; empty (the default) writes no file. Set from the
    // environment variable KEL_LOG_DIR at first use, or by the host.
    static void SetLogFolder(const std::string& folder);
    // A process-wide observer of every record (tests check what was logged).
    using Observer = void (*)(const char* file, int line, const char* function, const char* key, int level,
                              const std::string& text, void* userData);
    static void SetObserver(Observer observer, void* userData);
};

// Convenience for the common failure record: text + "<hr=0x...>".
#define KEL_LOG_ERROR(function, text, code) \
    CLog::Print(__FILE__, __LINE__, function, "errormsg", KELLogLevel::Error, std::string(text) + KELHrText(code))
