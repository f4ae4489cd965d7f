#pragma once
// Stored element records: an element together with the columns of its
// "meta_element" row that lie outside the JSON document.
//
// Typical use:
//   auto rec = meta::NewElementRecord("domain", 2);   // state "design", owner type 2; null for an unknown kind
//   rec->UnmarshalMeta(document);                     // NUL bytes dropped for every kind
//   rec->PersistenceColumns().State = "release";
//   std::shared_ptr<meta::Elementer> e = rec->ToElementer();   // the record's own element
#include "pkg/meta/model/Element.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace meta {

inline constexpr const char* kStateDesign = "design";
inline constexpr const char* kStateRelease = "release";

// A local date and time without zone. The zero value is 0001-01-01 00:00:00.
struct DateTime {
    int Year = 1;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Nanosecond = 0;

    static DateTime Now();
    // "YYYY-MM-DD HH:MM:SS" (fractions of a second are not written).
    std::string Text() const;
    bool IsZero() const { return *this == DateTime{}; }
    // "YYYY-MM-DD HH:MM:SS" with an optional fraction (or "T" in place of the
    // blank), as databases write a timestamp; nullopt for anything else.
    static std::optional<DateTime> Parse(std::string_view text);
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The columns of a row outside its document.
struct PersistenceBase {
    std::string State;
    int64_t OwnerType = 0;
    std::string Creator;
    std::string Lastmodifier;
    DateTime CreationDate;
    DateTime LastmodifyDate;
};

// State "design", the owner type, everything else empty.
PersistenceBase NewPersistenceBase(int64_t ownerType);

class ElementRecorder {
public:
    virtual ~ElementRecorder() = default;
    // The compact JSON of the record's element.
    virtual Encoded MarshalMeta() const = 0;
    // The element's common part, shared with the record.
    virtual std::shared_ptr<Element> MetaElement() const = 0;
    virtual PersistenceBase& PersistenceColumns() = 0;
    virtual const PersistenceBase& PersistenceColumns() const = 0;
    // The record's own element, shared with the record.
    virtual std::shared_ptr<Elementer> ToElementer() const = 0;
    // Decodes into the record's element after dropping NUL bytes.
    virtual JsonError UnmarshalMeta(std::string_view data) = 0;
};

template <class Kind>
class Record final : public ElementRecorder {
public:
    PersistenceBase Persistence;
    std::shared_ptr<Kind> Meta;

    Record(PersistenceBase persistence, std::shared_ptr<Kind> element)
        : Persistence(std::move(persistence)), Meta(std::move(element))
    {
    }
    Encoded MarshalMeta() const override { return Meta->Marshal(); }
    std::shared_ptr<Element> MetaElement() const override
    {
        return std::shared_ptr<Element>(Meta, static_cast<Element*>(Meta.get()));
    }
    PersistenceBase& PersistenceColumns() override { return Persistence; }
    const PersistenceBase& PersistenceColumns() const override { return Persistence; }
    std::shared_ptr<Elementer> ToElementer() const override { return Meta; }
    JsonError UnmarshalMeta(std::string_view data) override { return Meta->Unmarshal(WithoutNul(data)); }
};

using ClassRecord = Record<Class>;
using LinkRecord = Record<Link>;
using PropertyRecord = Record<Property>;
using PropertySetRecord = Record<PropertySet>;
using LookupRecord = Record<Lookup>;
using BehaviorRecord = Record<Behavior>;
using MethodRecord = Record<Method>;
using ConceptRecord = Record<Concept>;
using DomainRecord = Record<Domain>;

// A new record of the kind named exactly by one of the nine meta_type texts
// (its element as NewElement makes it, its columns from NewPersistenceBase),
// else null.
std::shared_ptr<ElementRecorder> NewElementRecord(std::string_view metaType, int64_t ownerType);
std::shared_ptr<ClassRecord> NewClassRecord(int64_t ownerType);
std::shared_ptr<LinkRecord> NewLinkRecord(int64_t ownerType);
std::shared_ptr<PropertyRecord> NewPropertyRecord(int64_t ownerType);
std::shared_ptr<PropertySetRecord> NewPropertySetRecord(int64_t ownerType);
std::shared_ptr<LookupRecord> NewLookupRecord(int64_t ownerType);
std::shared_ptr<BehaviorRecord> NewBehaviorRecord(int64_t ownerType);
std::shared_ptr<MethodRecord> NewMethodRecord(int64_t ownerType);
std::shared_ptr<ConceptRecord> NewConceptRecord(int64_t ownerType);
std::shared_ptr<DomainRecord> NewDomainRecord(int64_t ownerType);

}  // namespace meta
