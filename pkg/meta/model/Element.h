#pragma once
// The metadata element model: the nine element kinds (classes, links,
// properties, property sets, lookups, behaviours, methods, concepts, domains)
// and their JSON documents, as stored in the "meta" column of "meta_element".
//
// Typical use:
//   std::shared_ptr<meta::Elementer> e = meta::NewElement("class");   // null for an unknown kind
//   if (meta::JsonError err = e->Unmarshal(document)) { ... err.Text() ... }
//   auto& cls = static_cast<meta::Class&>(*e);
//   meta::Encoded json = cls.Marshal();                              // compact; MarshalIndent: tabs
//
// Writing: members in declaration order, map keys in byte order, unset lists and
// maps as null, members marked "omitted when empty" left out, "<", ">" and "&"
// as \u003c, \u003e, \u0026. A text that is not UTF-8 is an encoding error.
// Reading: a key matches a member exactly or else without regard to ASCII case;
// unknown members are ignored, absent ones keep their value; null clears a list
// or map and leaves other members alone; a list is replaced, a map gains the
// keys read. NUL bytes in the input are dropped first, except by Method, whose
// documents are read as they come. A failed decoding leaves the element partly
// filled.
#include "pkg/meta/model/Json.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace meta {

// The meta_type texts.
inline constexpr const char* kClass = "class";
inline constexpr const char* kLink = "link";
inline constexpr const char* kProperty = "property";
inline constexpr const char* kPropertySet = "property_set";
inline constexpr const char* kLookup = "lookup";
inline constexpr const char* kBehavior = "behavior";
inline constexpr const char* kMethod = "method";
inline constexpr const char* kConcept = "concept";
inline constexpr const char* kDomain = "domain";

// The common part of every element; alone, an item of a lookup.
struct Element {
    std::string Type;  // "meta_type"
    std::string InternalName;
    TextMap DisplayName;  // language -> text
    TextMap Description;
    std::string Visibility;

    const std::string& GetType() const { return Type; }
    const std::string& Name() const { return InternalName; }
};

// What every element kind offers.
class Elementer {
public:
    virtual ~Elementer() = default;
    virtual const std::string& GetType() const = 0;
    virtual Encoded Marshal() const = 0;
    virtual Encoded MarshalIndent() const = 0;
    virtual const std::string& Name() const = 0;
    virtual JsonError Unmarshal(std::string_view data) = 0;
    // The element's common part (not a copy).
    virtual Element& Common() = 0;
    virtual const Element& Common() const = 0;
};

// The shared implementation of the kinds; Self is the kind.
template <class Self>
class ElementOf : public Element, public Elementer {
public:
    const std::string& GetType() const final { return Type; }
    const std::string& Name() const final { return InternalName; }
    Encoded Marshal() const override;
    Encoded MarshalIndent() const override;
    JsonError Unmarshal(std::string_view data) override;
    Element& Common() final { return *this; }
    const Element& Common() const final { return *this; }
};

struct Property;
struct Lookup;
struct Class;
struct Link;
struct PropertySet;
struct Method;
struct Behavior;
struct Concept;
struct Domain;
extern template class ElementOf<Property>;
extern template class ElementOf<Lookup>;
extern template class ElementOf<Class>;
extern template class ElementOf<Link>;
extern template class ElementOf<PropertySet>;
extern template class ElementOf<Method>;
extern template class ElementOf<Behavior>;
extern template class ElementOf<Concept>;
extern template class ElementOf<Domain>;

struct Property final : ElementOf<Property> {
    std::string Field;
    std::string DataType;
    int64_t Length = 0;
    std::string RefLookup;
    std::string DefaultVal;
    Map<TextList> EnumValues;
    std::string Min;
    std::string Max;
    std::string Precision;
    std::string ArrayElementType;
    std::string UseType;
    bool IsFromSystem = false;  // omitted when false
    bool IsSystem = false;      // omitted when false
};

struct Index {
    std::string InternalName;
    TextList Properties;
    bool UniqueFlag = false;
};

struct Lookup final : ElementOf<Lookup> {
    List<Element> Items;
};

// The lists that classes and links share; written after their own members.
struct ClassLists {
    TextList Behaviors;
    TextList Concepts;
    TextList PropertySets;
    TextList HistoryPropertySets;
    List<Property> Properties;         // omitted when empty
    List<Property> HistoryProperties;  // omitted when empty
    List<Index> Indexes;               // omitted when empty
    List<Lookup> Lookups;              // omitted when empty
};

struct Class final : ElementOf<Class>, ClassLists {
    std::string TableName;
    std::string HistoryTableName;
    std::string DbName;
};

struct Link final : ElementOf<Link>, ClassLists {
    std::string TableName;
    std::string HistoryTableName;
    std::string DbName;
    std::string RoleA;  // "rolea"
    std::string RoleAName;
    std::string RoleB;
    std::string RoleBName;
};

struct PropertySet final : ElementOf<PropertySet> {
    TextList Properties;
    TextList QueryableProperties;
    List<Property> PropertyDetails;
    List<Lookup> PropertyLookups;
};

struct Method final : ElementOf<Method> {
    int64_t Authorizable = 0;
};

struct Behavior final : ElementOf<Behavior> {
    int64_t Authorizable = 0;
    int64_t AuthorizeType = 0;
    List<Method> Methods;
};

struct Concept final : ElementOf<Concept> {
    TextList Behaviors;
    TextList PropertySets;
    TextList HistoryPropertySets;
    List<Property> Properties;         // omitted when empty
    List<Property> HistoryProperties;  // omitted when empty
};

struct Domain : ElementOf<Domain> {
    std::string DbKind;
};

// A domain document completed with its members: "classes", "links", then the
// domain's own members. Its documents are read as they come (NUL bytes kept).
struct AllDomainProp final : Domain {
    TextList Classes;
    TextList Links;

    Encoded Marshal() const override;
    Encoded MarshalIndent() const override;
    JsonError Unmarshal(std::string_view data) override;
};

// A new element of the kind named exactly by one of the nine meta_type texts,
// else null. Classes and links start with "behaviors", "concepts" and
// "property_sets" set and empty; every other list and map is null.
std::shared_ptr<Elementer> NewElement(std::string_view metaType);
std::shared_ptr<Class> NewClass();
std::shared_ptr<Link> NewLink();
std::shared_ptr<Property> NewProperty();
std::shared_ptr<PropertySet> NewPropertySet();
std::shared_ptr<Lookup> NewLookup();
std::shared_ptr<Behavior> NewBehavior();
std::shared_ptr<Method> NewMethod();
std::shared_ptr<Concept> NewConcept();
std::shared_ptr<Domain> NewDomain();

// The input without its NUL bytes.
std::string WithoutNul(std::string_view data);

}  // namespace meta
