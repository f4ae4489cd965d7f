/*
 * Converts Time to and from text, and makes zero records by element type. ParseRFC3339 and
 * ParseColumn share one parser that differs only by form. RFC 3339 needs a 'T' at index 10 and a
 * zone. The column form leaves index 10 unchecked, and it also takes a missing zone or a "+hh"
 * zone. RFC3339 builds on Text: it swaps the separator, then appends the fraction and the zone.
 */
#include "pkg/wfmeta/Record.h"

#include <cstdio>

namespace wfmeta {

namespace {

enum class Form { RFC3339, Column };

// The fraction is read first, so end marks where the zone starts: for "2025-03-04 05:06:07.25+08",
// end stops at 22 and the zone is "+08". A dot followed by no digit, or by more than nine digits,
// rejects the text.
std::optional<Time> Parse(std::string_view s, Form form)
{
    // Date, time and fraction as the element store reads them; the zone after them.
    size_t end = 19;
    if (end < s.size() && s[end] == '.') {
        ++end;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
        if (end - 20 > 9 || end == 20) return std::nullopt;
    }
    if (s.size() < 19 || (form == Form::RFC3339 && s[10] != 'T')) return std::nullopt;
    auto local = meta::DateTime::Parse(s.substr(0, end));
    if (!local) return std::nullopt;
    Time t{*local, 0};

    std::string_view zone = s.substr(end);
    if (zone == "Z") return t;
    if (zone.empty()) {
        if (form == Form::RFC3339) return std::nullopt;
        return t;
    }
    // "+hh:mm", or "+hh" as PostgreSQL writes a whole-hour zone.
    const bool shortZone = form == Form::Column && zone.size() == 3;
    if ((zone[0] != '+' && zone[0] != '-') || (!shortZone && (zone.size() != 6 || zone[3] != ':')))
        return std::nullopt;
    for (size_t i : {1, 2, 4, 5}) {
        if (i < zone.size() && (zone[i] < '0' || zone[i] > '9')) return std::nullopt;
    }
    const int hours = (zone[1] - '0') * 10 + (zone[2] - '0');
    const int minutes = shortZone ? 0 : (zone[4] - '0') * 10 + (zone[5] - '0');
    if (hours > 23 || minutes > 59) return std::nullopt;
    // The offset is in signed seconds east: "+05:30" gives 5*3600 + 30*60 = 19800, and the
    // column-form "-08" gives -28800.
    t.OffsetSeconds = (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return t;
}

}  // namespace

std::string Time::Text() const { return Local.Text(); }

std::string Time::RFC3339() const
{
    std::string out = Text();
    out[10] = 'T';
    // The fraction is printed with nine digits and its trailing zeros cut, so 500000000 ns becomes
    // ".5". Offset seconds below a whole minute are not printed, since minutes come from off %
    // 3600 / 60.
    if (Local.Nanosecond != 0) {
        char frac[16];
        std::snprintf(frac, sizeof(frac), ".%09d", Local.Nanosecond);
        std::string f = frac;
        while (f.back() == '0') f.pop_back();
        out += f;
    }
    if (OffsetSeconds == 0) return out + "Z";
    const int off = OffsetSeconds < 0 ? -OffsetSeconds : OffsetSeconds;
    char zone[16];
    std::snprintf(zone, sizeof(zone), "%c%02d:%02d", OffsetSeconds < 0 ? '-' : '+', off / 3600, off % 3600 / 60);
    return out + zone;
}

std::optional<Time> Time::ParseRFC3339(std::string_view text) { return Parse(text, Form::RFC3339); }

std::optional<Time> Time::ParseColumn(std::string_view text) { return Parse(text, Form::Column); }

PersistenceBase NewPersistenceBase() { return {}; }

std::shared_ptr<WFMetaRecord> NewWFMetaRecord() { return std::make_shared<WFMetaRecord>(); }
std::shared_ptr<ParticipantRecord> NewParticipantRecord() { return std::make_shared<ParticipantRecord>(); }
std::shared_ptr<ProcessRecord> NewProcessRecord() { return std::make_shared<ProcessRecord>(); }
std::shared_ptr<ActivityRecord> NewActivityRecord() { return std::make_shared<ActivityRecord>(); }
std::shared_ptr<ScriptRecord> NewScriptRecord() { return std::make_shared<ScriptRecord>(); }

std::shared_ptr<ElementRecorder> NewElementRecord(std::string_view elementType)
{
    // Only exact matches count; "transition" or any other text gives null.
    if (elementType == "script") return NewScriptRecord();
    if (elementType == "process") return NewProcessRecord();
    if (elementType == "activity") return NewActivityRecord();
    if (elementType == "template" || elementType == "templateins") return NewWFMetaRecord();
    if (elementType == "participant") return NewParticipantRecord();
    return nullptr;
}

}  // namespace wfmeta
