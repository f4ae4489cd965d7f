#pragma once
// Dates and timing of the platform layer.
//
// The platform's date number is a double: the number of days since
// 1899-12-30 00:00:00, the fraction being the time of day (0.5 is noon). For
// dates from 1899-12-30 on this is the OLE automation date; earlier dates
// continue the same line downwards (-0.25 is 1899-12-29 18:00), and no local
// time zone is applied anywhere. The helpers below convert to and from
// calendar parts and text; they handle the years 1 to 9999 and round to whole
// milliseconds.
#include <chrono>
#include <cstdint>
#include <string>

struct KELDateParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Calendar parts -> date number; false (date untouched) when a part is out of range.
bool KELDateFromParts(const KELDateParts& parts, double& date);
// Date number -> calendar parts; false when the number is not finite or outside
// the years 1 to 9999.
bool KELDateToParts(double date, KELDateParts& parts);
// "YYYY-MM-DD" (withTime false) or "YYYY-MM-DD HH:MM:SS" with ".mmm" appended when
// the milliseconds are not zero; empty for a date number KELDateToParts refuses.
std::string KELDateToText(double date, bool withTime);
// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DD HH:MM:SS" and
// "YYYY-MM-DD HH:MM:SS.f" (up to 9 fraction digits; "T" may stand for the blank).
bool KELDateFromText(const std::string& text, double& date);
// The current local wall-clock time as a date number.
double KELDateNow();

// A point in time parsed from text.
class CDateTime {
public:
    CDateTime() = default;  // date number 0
    explicit CDateTime(double date) : m_date(date) {}

    // Parses `text` by `format`, which may hold %Y (4 digits), %m, %d, %H, %M, %S
    // (1 or 2 digits each), %% and literal characters; the whole text must match
    // and the date must exist. On failure the value is left unchanged.
    bool ParseDateTime(const std::string& text, const std::string& format);
    // The date number (what CJsonObject::SetDateTimeValue takes).
    double GetDateNumber() const { return m_date; }

private:
    double m_date = 0.0;
};

// Elapsed-time measurement: construction starts the interval.
class CDateTimeInterval {
public:
    CDateTimeInterval() { Start(); }
    // Restarts the interval.
    void Start() { m_start = std::chrono::steady_clock::now(); }
    // Whole seconds since the last start.
    int64_t GetSeconds() const
    {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start;
};
