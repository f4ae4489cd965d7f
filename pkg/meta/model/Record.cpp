/*
 * Builds the model's local date-times and its stored element records. DateTime::Now reads the
 * system clock in the local zone; Text and Parse convert to and from the database timestamp text.
 * NewElementRecord picks one of nine record kinds by exact meta_type. Each kind's factory pairs a
 * fresh element with columns from NewPersistenceBase through MakeRecord, so the record and whoever
 * later takes its element share one element.
 */
#include "pkg/meta/model/Record.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace meta {

DateTime DateTime::Now()
{
    // One clock reading feeds both the calendar fields and the nanoseconds, so the two describe
    // the same instant.
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    // localtime_r is the reentrant POSIX form that fills a caller-owned tm in the local zone,
    // which matches DateTime having no zone.
    localtime_r(&t, &tm);
    DateTime d;
    // tm counts years from 1900 and months from 0. For example, tm_year 124 and tm_mon 2 give 2024
    // and 3.
    d.Year = tm.tm_year + 1900;
    d.Month = tm.tm_mon + 1;
    d.Day = tm.tm_mday;
    d.Hour = tm.tm_hour;
    d.Minute = tm.tm_min;
    d.Second = tm.tm_sec;
    // The remainder of the nanoseconds since the epoch is the fraction within the current second.
    // It can be negative only for instants before the epoch, and it is then clamped to 0.
    d.Nanosecond = static_cast<int>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() % 1000000000);
    if (d.Nanosecond < 0) d.Nanosecond = 0;
    return d;
}

std::string DateTime::Text() const
{
    char buf[64];
    // Only whole seconds are written, so Parse followed by Text drops any fraction.
    std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d", Year, Month, Day, Hour, Minute, Second);
    return buf;
}

std::optional<DateTime> DateTime::Parse(std::string_view s)
{
    // Reads a field of exactly n decimal digits starting at the position at. It fails when the
    // text is too short or a byte is not a digit; for example, at 0 with n 4 reads "2024" as 2024.
    auto digits = [&](size_t at, size_t n, int& out) {
        if (at + n > s.size()) return false;
        out = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    DateTime d;
    // The size check comes first, so the fixed positions read afterwards (4, 7, 10, 13, 16) are
    // all in range. Position 10 may be a blank or 'T'.
    if (s.size() < 19 || !digits(0, 4, d.Year) || s[4] != '-' || !digits(5, 2, d.Month) || s[7] != '-' ||
        !digits(8, 2, d.Day) || (s[10] != ' ' && s[10] != 'T') || !digits(11, 2, d.Hour) || s[13] != ':' ||
        !digits(14, 2, d.Minute) || s[16] != ':' || !digits(17, 2, d.Second))
        return std::nullopt;
    size_t i = 19;
    if (i < s.size() && s[i] == '.') {
        // The first fraction digit is worth 100000000 ns: ".5" gives 500000000 and ".123456" gives
        // 123456000. After nine digits scale reaches 0, so further digits add nothing; a lone '.'
        // gives 0.
        int scale = 100000000;
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            d.Nanosecond += (s[i] - '0') * scale;
            scale /= 10;
        }
    }
    // Any text left after the seconds or fraction, such as "+08", rejects the whole text. Fields
    // are range-checked individually, so the day may be up to 31 in any month, and the second may
    // be up to 60.
    if (i != s.size() || d.Month < 1 || d.Month > 12 || d.Day < 1 || d.Day > 31 || d.Hour > 23 || d.Minute > 59 ||
        d.Second > 60)
        return std::nullopt;
    return d;
}

PersistenceBase NewPersistenceBase(int64_t ownerType)
{
    PersistenceBase p;
    // The remaining columns keep their defaults: empty creator and modifier, and the zero DateTime
    // for both dates.
    p.State = kStateDesign;
    p.OwnerType = ownerType;
    return p;
}

namespace {

// The record holds the same element pointer it was given, so the element is shared rather than
// copied.
template <class Kind>
std::shared_ptr<Record<Kind>> MakeRecord(std::shared_ptr<Kind> element, int64_t ownerType)
{
    return std::make_shared<Record<Kind>>(NewPersistenceBase(ownerType), std::move(element));
}

}  // namespace

std::shared_ptr<ClassRecord> NewClassRecord(int64_t ownerType) { return MakeRecord(NewClass(), ownerType); }
std::shared_ptr<LinkRecord> NewLinkRecord(int64_t ownerType) { return MakeRecord(NewLink(), ownerType); }
std::shared_ptr<PropertyRecord> NewPropertyRecord(int64_t ownerType) { return MakeRecord(NewProperty(), ownerType); }
std::shared_ptr<PropertySetRecord> NewPropertySetRecord(int64_t ownerType)
{
    return MakeRecord(NewPropertySet(), ownerType);
}
std::shared_ptr<LookupRecord> NewLookupRecord(int64_t ownerType) { return MakeRecord(NewLookup(), ownerType); }
std::shared_ptr<BehaviorRecord> NewBehaviorRecord(int64_t ownerType) { return MakeRecord(NewBehavior(), ownerType); }
std::shared_ptr<MethodRecord> NewMethodRecord(int64_t ownerType) { return MakeRecord(NewMethod(), ownerType); }
std::shared_ptr<ConceptRecord> NewConceptRecord(int64_t ownerType) { return MakeRecord(NewConcept(), ownerType); }
std::shared_ptr<DomainRecord> NewDomainRecord(int64_t ownerType) { return MakeRecord(NewDomain(), ownerType); }

// The comparison is exact and case-sensitive, so "Class", "CLASS" or "class " give null, as does
// an empty text.
std::shared_ptr<ElementRecorder> NewElementRecord(std::string_view metaType, int64_t ownerType)
{
    if (metaType == kLink) return NewLinkRecord(ownerType);
    if (metaType == kClass) return NewClassRecord(ownerType);
    if (metaType == kDomain) return NewDomainRecord(ownerType);
    if (metaType == kLookup) return NewLookupRecord(ownerType);
    if (metaType == kMethod) return NewMethodRecord(ownerType);
    if (metaType == kConcept) return NewConceptRecord(ownerType);
    if (metaType == kBehavior) return NewBehaviorRecord(ownerType);
    if (metaType == kProperty) return NewPropertyRecord(ownerType);
    if (metaType == kPropertySet) return NewPropertySetRecord(ownerType);
    return nullptr;
}

}  // namespace meta
