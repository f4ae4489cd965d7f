/*
 * Converts between calendar parts, text and a floating date number: whole days from the origin
 * given by kEpochOffsetDays, plus the time of day as a fraction. The calendar math uses integer
 * day counts relative to 1970, shifted by kEpochOffsetDays, and covers years 1..9999 at
 * millisecond precision. KELDateFromParts is the one validating path that the text parsers,
 * KELDateNow and CDateTime::ParseDateTime all end in. KELDateToParts rounds a number to the
 * nearest millisecond before splitting it.
 */
#include "kel/date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Days from 1970-01-01 back to the date number's origin 1899-12-30.
constexpr int64_t kEpochOffsetDays = 25569;

// Gregorian rule: every fourth year is leap, but century years are leap only when divisible by
// 400.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12. ValidParts checks the month before calling this, so the table is never
    // indexed out of range.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counts years from March, so the leap day falls at the end of the counted year.
    y -= m <= 2;
    // Floors the division for negative years so each era spans exactly 400 years, which is 146097
    // days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Maps March to day 0 and February to the end of the year, giving the day within the
    // March-based year.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The final constant makes the count zero at the 1970 origin.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: it finds the 400-year era, then the year of the era, then the
// March-based month and day.
void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year in the March-based count, hence the
    // correction.
    y = static_cast<int>(yy + (m <= 2));
}

bool ValidParts(const KELDateParts& p)
{
    // The && chain checks the month before DaysInMonth is reached.
    return p.year >= 1 && p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
           p.day <= DaysInMonth(p.year, p.month) && p.hour >= 0 && p.hour <= 23 && p.minute >= 0 && p.minute <= 59 &&
           p.second >= 0 && p.second <= 59 && p.millisecond >= 0 && p.millisecond <= 999;
}

// Reads 1..maxDigits decimal digits at text[pos]; exactly maxDigits when exact.
bool ReadNumber(const std::string& text, size_t& pos, int maxDigits, bool exact, int& value)
{
    int n = 0;
    value = 0;
    while (pos < text.size() && n < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++n;
    }
    // Digits beyond maxDigits are left in the text for the caller to reject or read.
    return exact ? n == maxDigits : n > 0;
}

}  // namespace

bool KELDateFromParts(const KELDateParts& parts, double& date)
{
    // A rejected part leaves date unchanged and returns false.
    if (!ValidParts(parts)) return false;
    const int64_t days = DaysFromCivil(parts.year, static_cast<unsigned>(parts.month), static_cast<unsigned>(parts.day)) +
                         kEpochOffsetDays;
    const int64_t ms = ((parts.hour * 60 + parts.minute) * 60 + parts.second) * 1000LL + parts.millisecond;
    // For example, 18:00:00.000 is 64800000 ms, which adds 0.75 to the day count.
    date = static_cast<double>(days) + static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    return true;
}

bool KELDateToParts(double date, KELDateParts& parts)
{
    if (!std::isfinite(date)) return false;
    // Years 1..9999 lie between these day numbers; checked before any integer conversion.
    if (date < -693594.0 || date >= 2958466.0) return false;
    // Rounds to the nearest millisecond, so binary fractions like 0.1 of a day land on whole
    // milliseconds.
    const int64_t totalMs = std::llround(date * static_cast<double>(kMsPerDay));
    int64_t days = totalMs / kMsPerDay;
    int64_t ms = totalMs % kMsPerDay;
    // Integer division truncates toward zero, so negative numbers need this fix. For -0.25,
    // totalMs is -21600000, days is 0 and ms is -21600000; after the fix ms is 64800000 and days
    // is -1, which is 18:00 on the day before the origin.
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    KELDateParts p;
    CivilFromDays(days - kEpochOffsetDays, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    // Rounding near the range edges can still yield a year outside 1..9999, so the result is
    // checked again.
    if (!ValidParts(p)) return false;
    parts = p;
    return true;
}

std::string KELDateToText(double date, bool withTime)
{
    KELDateParts p;
    // An out-of-range number gives empty text.
    if (!KELDateToParts(date, p)) return {};
    char buf[40];
    if (!withTime) {
        std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d", p.year, p.month, p.day);
    } else if (p.millisecond == 0) {
        std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                      p.second);
    } else {
        std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour, p.minute,
                      p.second, p.millisecond);
    }
    return buf;
}

// Stricter than StringToDate: exactly four, two and two digits with '-' separators, and one space
// or 'T' before an exact two-digit hour and minute. Seconds are optional. A fraction of one to
// nine digits is rounded to milliseconds.
bool KELDateFromText(const std::string& text, double& date)
{
    KELDateParts p;
    size_t pos = 0;
    if (!ReadNumber(text, pos, 4, true, p.year) || pos >= text.size() || text[pos++] != '-') return false;
    if (!ReadNumber(text, pos, 2, true, p.month) || pos >= text.size() || text[pos++] != '-') return false;
    if (!ReadNumber(text, pos, 2, true, p.day)) return false;
    p.hour = p.minute = p.second = p.millisecond = 0;
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T') return false;
        ++pos;
        if (!ReadNumber(text, pos, 2, true, p.hour) || pos >= text.size() || text[pos++] != ':') return false;
        if (!ReadNumber(text, pos, 2, true, p.minute)) return false;
        if (pos < text.size()) {
            if (text[pos++] != ':' || !ReadNumber(text, pos, 2, true, p.second)) return false;
            if (pos < text.size()) {
                if (text[pos++] != '.') return false;
                const size_t start = pos;
                int fraction = 0;
                if (!ReadNumber(text, pos, 9, false, fraction)) return false;
                size_t digits = pos - start;
                double scaled = fraction;
                // Scales the fraction to three digits. For example, ".5" becomes 500, and ".1234"
                // becomes 123.4, rounded to 123.
                for (; digits < 3; ++digits) scaled *= 10;
                for (; digits > 3; --digits) scaled /= 10;
                p.millisecond = static_cast<int>(std::lround(scaled));
                // ".9996" rounds to 1000 ms, which is clamped to 999 so the second does not roll
                // over.
                if (p.millisecond == 1000) p.millisecond = 999;
                // Any text after the fraction is rejected.
                if (pos != text.size()) return false;
            }
        }
    }
    return KELDateFromParts(p, date);
}

double KELDateNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    KELDateParts p;
    p.year = local.tm_year + 1900;
    p.month = local.tm_mon + 1;
    p.day = local.tm_mday;
    p.hour = local.tm_hour;
    p.minute = local.tm_min;
    // A leap second reported as 60 is clamped to 59 to stay within ValidParts.
    p.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    // Milliseconds come from the same clock reading, as the remainder of the epoch count.
    p.millisecond =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    double date = 0;
    KELDateFromParts(p, date);
    return date;
}

// Walks the format one character at a time. %Y needs exactly four digits; %m, %d, %H, %M and %S
// take one or two; %% matches a literal '%'. Any other directive fails. Other characters,
// including a '%' at the very end of the format, must match the text exactly. So "9:05" under
// "%H:%M" reads hour 9 and minute 5.
bool CDateTime::ParseDateTime(const std::string& text, const std::string& format)
{
    KELDateParts p;
    p.hour = p.minute = p.second = p.millisecond = 0;
    size_t pos = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            const char directive = format[++i];
            bool ok = true;
            switch (directive) {
                case 'Y': ok = ReadNumber(text, pos, 4, true, p.year); break;
                case 'm': ok = ReadNumber(text, pos, 2, false, p.month); break;
                case 'd': ok = ReadNumber(text, pos, 2, false, p.day); break;
                case 'H': ok = ReadNumber(text, pos, 2, false, p.hour); break;
                case 'M': ok = ReadNumber(text, pos, 2, false, p.minute); break;
                case 'S': ok = ReadNumber(text, pos, 2, false, p.second); break;
                case '%': ok = pos < text.size() && text[pos++] == '%'; break;
                default: return false;
            }
            if (!ok) return false;
        } else {
            if (pos >= text.size() || text[pos] != c) return false;
            ++pos;
        }
    }
    // The whole text must be consumed. m_date changes only after KELDateFromParts accepts the
    // parts.
    if (pos != text.size()) return false;
    double date = 0;
    if (!KELDateFromParts(p, date)) return false;
    m_date = date;
    return true;
}
