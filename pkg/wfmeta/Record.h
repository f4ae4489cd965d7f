#pragma once
// The in-memory records of the workflow metadata rows: an element record (a row
// of "workflow_meta_element") is its columns, its content document and the
// empty SeparateFields; a link record (a row of "workflow_meta_element_link")
// likewise with the link columns.
//
// Typical use:
//   auto rec = wfmeta::NewElementRecord("activity");   // null for any other text
//   rec->UnmarshalContent(text);
//   rec->PersistenceColumns().Objid = "...";
#include "pkg/meta/model/Record.h"
#include "pkg/wfmeta/Content.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wfmeta {

// "template", "templateins", "participant", "script", "process", "activity",
// "transition", or a link type of a template file.
using ElementType = std::string;

// A point in time as the local date and time of the zone it carries.
struct Time {
    meta::DateTime Local;
    int OffsetSeconds = 0;  // east of UTC

    bool IsZero() const { return *this == Time{}; }
    // "YYYY-MM-DD HH:MM:SS" in the time's own zone (the zero time:
    // "0001-01-01 00:00:00").
    std::string Text() const;
    // RFC 3339 with the fraction as needed: "2025-03-04T05:06:07.5+08:00",
    // "Z" for UTC.
    std::string RFC3339() const;
    // RFC 3339: "YYYY-MM-DDTHH:MM:SS", an optional fraction of 1 to 9 digits,
    // and "Z" or "+hh:mm" / "-hh:mm".
    static std::optional<Time> ParseRFC3339(std::string_view text);
    // A date-time column as a database hands it over: RFC 3339, or a blank in
    // place of the "T", with or without the zone ("+hh" also); without a zone
    // the time is taken as written, at offset 0.
    static std::optional<Time> ParseColumn(std::string_view text);
    friend bool operator==(const Time&, const Time&) = default;
};

// The columns that element and link rows share.
struct PersistenceCommon {
    std::string Objid;
    std::string OwnerObjid;
    int64_t OwnerType = 0;  // stored as 1 whatever it holds
    wfmeta::ElementType ElementType;
    std::string Name;
    std::string Description;
    std::string Creator;
    std::string Lastmodifier;
    Time CreationDate;
    Time LastmodifyDate;
    AnyMap UIInfo;
    std::string ID;  // "mark"
};

// The columns of an element row.
struct PersistenceBase : PersistenceCommon {
    std::string SourceTemplate;
    int64_t DefaultInstance = 0;
    // Carried with the record, never stored here.
    wfmeta::Permission Permission;
};

// The columns of a link row.
struct PersistenceLink : PersistenceCommon {
    std::string RoleaObjId;
    std::string RolebObjId;
};

PersistenceBase NewPersistenceBase();

// The documents of a record, element or link.
class ContentRecorder {
public:
    virtual ~ContentRecorder() = default;
    // The content document's compact JSON.
    virtual Encoded MarshalContent() const = 0;
    // Always {}.
    virtual Encoded MarshalLink() const = 0;
    virtual JsonError UnmarshalContent(std::string_view data) = 0;
    // Any JSON object is accepted and nothing of it kept.
    virtual JsonError UnmarshalLink(std::string_view data) = 0;
};

class ElementRecorder : public ContentRecorder {
public:
    // The record's own columns.
    virtual PersistenceBase& PersistenceColumns() = 0;
    virtual const PersistenceBase& PersistenceColumns() const = 0;
};

class LinkRecorder : public ContentRecorder {
public:
    virtual PersistenceLink& PersistenceLinks() = 0;
    virtual const PersistenceLink& PersistenceLinks() const = 0;
};

// A record of either kind: its columns, its content document, SeparateFields.
template <class Recorder, class Columns, class C>
class RecordOf : public Recorder {
public:
    Columns Persistence;
    C Content;
    SeparateFields Separate;

    Encoded MarshalContent() const override { return Content.Marshal(); }
    Encoded MarshalLink() const override { return Separate.Marshal(); }
    JsonError UnmarshalContent(std::string_view data) override { return Content.Unmarshal(data); }
    JsonError UnmarshalLink(std::string_view data) override { return Separate.Unmarshal(data); }
};

template <class C>
class ElementRecord final : public RecordOf<ElementRecorder, PersistenceBase, C> {
public:
    PersistenceBase& PersistenceColumns() override { return this->Persistence; }
    const PersistenceBase& PersistenceColumns() const override { return this->Persistence; }
};

template <class C>
class LinkRecord final : public RecordOf<LinkRecorder, PersistenceLink, C> {
public:
    PersistenceLink& PersistenceLinks() override { return this->Persistence; }
    const PersistenceLink& PersistenceLinks() const override { return this->Persistence; }
};

using WFMetaRecord = ElementRecord<WFMeta>;
using ParticipantRecord = ElementRecord<Participant>;
using ProcessRecord = ElementRecord<Process>;
using ActivityRecord = ElementRecord<Activity>;
using ScriptRecord = ElementRecord<Script>;
using TransitionRecord = LinkRecord<Transition>;
using EventRecord = LinkRecord<Event>;
using RelationRecord = LinkRecord<Relation>;

using ElementList = std::vector<std::shared_ptr<ElementRecorder>>;
using LinkList = std::vector<std::shared_ptr<LinkRecorder>>;

std::shared_ptr<WFMetaRecord> NewWFMetaRecord();
std::shared_ptr<ParticipantRecord> NewParticipantRecord();
std::shared_ptr<ProcessRecord> NewProcessRecord();
std::shared_ptr<ActivityRecord> NewActivityRecord();
std::shared_ptr<ScriptRecord> NewScriptRecord();

// A zero record for "template" or "templateins" (WFMetaRecord), "participant",
// "process", "activity" or "script", spelled exactly so; else null. Its
// ElementType stays empty.
std::shared_ptr<ElementRecorder> NewElementRecord(std::string_view elementType);

// ---- Keys of the persistence operations ----

struct ElementKey {
    std::string ObjId;
    wfmeta::ElementType ElementType;
};

struct RoleABinary {
    std::string RoleaObjid;
    ElementType LinkType;
};

// A row of "workflow_meta_templateconstraint_link".
struct ConstraintLink {
    std::string Objid;
    std::string Templateid;
    std::string RolebClassName;
    int64_t RolebObjid = 0;
    bool Inherit = false;
    std::string Creator;
    std::string Lastmodifier;
    Time CreationDate;
    Time LastmodifyDate;
};

}  // namespace wfmeta
