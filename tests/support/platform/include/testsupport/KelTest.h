#pragma once
// Helpers for tests of code written on the platform layer: the records the
// platform logger receives while a scope runs, and the code of a thrown
// platform exception.
#include "kel/exception.h"
#include "kel/log.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct LogRecord {
    std::string function;
    std::string key;
    int level = 0;
    std::string text;
    std::string file;  // where the record was written
    int line = 0;
};

// Collects every record written to the platform log while it lives (from any
// thread); only one capture can be active at a time.
class LogCapture {
public:
    LogCapture() { CLog::SetObserver(&LogCapture::Observe, this); }
    ~LogCapture() { CLog::SetObserver(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy of the records so far, in the order written.
    std::vector<LogRecord> Records() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    // The records under one key ("errormsg", "infomsg", "tickmsg", ...).
    std::vector<LogRecord> WithKey(const std::string& key) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<LogRecord> out;
        for (const auto& r : m_records)
            if (r.key == key) out.push_back(r);
        return out;
    }
    // The "infomsg" records at the information level, each as (function, text):
    // one at another level is left out, so a comparison with the expected list fails.
    std::vector<std::pair<std::string, std::string>> Infos() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& r : WithKey("infomsg"))
            if (r.level == KELLogLevel::Info) out.emplace_back(r.function, r.text);
        return out;
    }
    // True when the function wrote exactly this text as an error record.
    bool Has(const std::string& function, const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& r : m_records)
            if (r.function == function && r.text == text && r.key == "errormsg" && r.level == KELLogLevel::Error)
                return true;
        return false;
    }
    // True when the function wrote a record (any key) whose text starts so.
    bool HasPrefix(const std::string& function, const std::string& prefix) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& r : m_records)
            if (r.function == function && r.text.rfind(prefix, 0) == 0) return true;
        return false;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.clear();
    }

private:
    static void Observe(const char* file, int line, const char* function, const char* key, int level,
                        const std::string& text, void* self)
    {
        auto* capture = static_cast<LogCapture*>(self);
        std::lock_guard<std::mutex> lock(capture->m_mutex);
        capture->m_records.push_back({function ? function : "", key ? key : "", level, text, file ? file : "", line});
    }

    mutable std::mutex m_mutex;
    std::vector<LogRecord> m_records;
};

// The code of the CKELException that f throws (its text into *text when
// given); 0 when f returns.
inline int32_t CodeOf(const std::function<void()>& f, std::string* text = nullptr)
{
    try {
        f();
    } catch (const CKELException& e) {
        if (text) *text = e.what();
        return e.GetCode();
    }
    return 0;
}

}  // namespace testsupport
