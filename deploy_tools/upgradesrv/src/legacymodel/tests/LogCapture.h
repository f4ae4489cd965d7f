/*
 * An observer function registered with CLog in the constructor turns each message into one
 * LogRecord and appends it to a vector, which Records and WithKey read and Clear empties.
 */
#pragma once
// Records what the platform logger receives while the object lives.
#include "kel/log.h"

#include <string>
#include <vector>

struct LogRecord {
    std::string function;
    std::string key;
    int level = 0;
    std::string text;
};

class LogCapture {
public:
    LogCapture() { CLog::SetObserver(&LogCapture::Observe, this); }
    // Sets the observer to none instead of putting back any observer that was installed before
    // this object.
    ~LogCapture() { CLog::SetObserver(nullptr, nullptr); }
    // Copying is deleted because the logger holds this object's address as the observer argument.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogRecord>& Records() const { return m_records; }
    std::vector<LogRecord> WithKey(const std::string& key) const
    {
        std::vector<LogRecord> out;
        for (const auto& r : m_records) {
            if (r.key == key) out.push_back(r);
        }
        return out;
    }
    void Clear() { m_records.clear(); }

private:
    // The first two arguments are dropped; self is the LogCapture pointer the constructor passed
    // to SetObserver.
    static void Observe(const char*, int, const char* function, const char* key, int level, const std::string& text,
                        void* self)
    {
        static_cast<LogCapture*>(self)->m_records.push_back({function, key, level, text});
    }
    std::vector<LogRecord> m_records;
};

// The folder of the shared 2024 metadata fixture.
inline std::string FixtureMeta() { return std::string(UPGRADE_FIXTURES_DIR) + "/meta2024"; }
