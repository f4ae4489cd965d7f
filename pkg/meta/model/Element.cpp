/*
 * Lists, for each element kind, the JSON members in written order as Visit overloads that the
 * codec calls with a member functor. Marshalling and the factories are built on these overloads.
 * Most kinds visit Element's five common members first, then their own. Class and Link then add
 * the shared lists through VisitClassLists, while AllDomainProp writes classes and links before
 * the domain's members. ElementOf<Self> casts to the concrete kind so that Encode and Decode use
 * that kind's full Visit.
 */
#include "pkg/meta/model/Element.h"

#include "pkg/meta/model/JsonCodec.h"
#include "pkg/meta/model/Keys.h"

#include <type_traits>

namespace meta {

// ---- The members of each document, in the order they are written ----
// (in namespace meta itself, where the codec finds them)

template <class F>
void Visit(Element& e, F& f)
{
    f("meta_type", e.Type);
    f("internal_name", e.InternalName);
    f("display_name", e.DisplayName);
    f("description", e.Description);
    f("visibility", e.Visibility);
}

template <class F>
void Visit(Property& p, F& f)
{
    Visit(static_cast<Element&>(p), f);
    f("field", p.Field);
    f("data_type", p.DataType);
    f("length", p.Length);
    f("ref_lookup", p.RefLookup);
    f("default_val", p.DefaultVal);
    f("enum_values", p.EnumValues);
    f("min", p.Min);
    f("max", p.Max);
    f("precision", p.Precision);
    f("array_element_type", p.ArrayElementType);
    f("use_type", p.UseType);
    // With Omit::Empty these flags are left out when false, so ordinary properties do not carry
    // them.
    f("is_from_system", p.IsFromSystem, Omit::Empty);
    f("is_system", p.IsSystem, Omit::Empty);
}

template <class F>
void Visit(Index& i, F& f)
{
    // Index does not visit the common Element part; it writes only its own three members.
    f("internal_name", i.InternalName);
    f("properties", i.Properties);
    f("unique_flag", i.UniqueFlag);
}

template <class F>
void Visit(Lookup& l, F& f)
{
    Visit(static_cast<Element&>(l), f);
    f("items", l.Items);
}

template <class F>
void VisitClassLists(ClassLists& c, F& f)
{
    f("behaviors", c.Behaviors);
    f("concepts", c.Concepts);
    f("property_sets", c.PropertySets);
    f("history_property_sets", c.HistoryPropertySets);
    // The first four lists are always written, as null when unset; the last four are dropped when
    // empty.
    f("properties", c.Properties, Omit::Empty);
    f("history_properties", c.HistoryProperties, Omit::Empty);
    f("indexes", c.Indexes, Omit::Empty);
    f("lookups", c.Lookups, Omit::Empty);
}

template <class F>
void Visit(Class& c, F& f)
{
    Visit(static_cast<Element&>(c), f);
    f("table_name", c.TableName);
    f("history_table_name", c.HistoryTableName);
    f("db_name", c.DbName);
    VisitClassLists(c, f);
}

template <class F>
void Visit(Link& l, F& f)
{
    Visit(static_cast<Element&>(l), f);
    f("table_name", l.TableName);
    f("history_table_name", l.HistoryTableName);
    f("db_name", l.DbName);
    f("rolea", l.RoleA);
    f("rolea_name", l.RoleAName);
    f("roleb", l.RoleB);
    f("roleb_name", l.RoleBName);
    VisitClassLists(l, f);
}

template <class F>
void Visit(PropertySet& s, F& f)
{
    Visit(static_cast<Element&>(s), f);
    f("properties", s.Properties);
    f("queryable_properties", s.QueryableProperties);
    f("property_details", s.PropertyDetails);
    f("property_lookups", s.PropertyLookups);
}

template <class F>
void Visit(Method& m, F& f)
{
    Visit(static_cast<Element&>(m), f);
    f("authorizable", m.Authorizable);
}

template <class F>
void Visit(Behavior& b, F& f)
{
    Visit(static_cast<Element&>(b), f);
    f("authorizable", b.Authorizable);
    f("authorize_type", b.AuthorizeType);
    f("methods", b.Methods);
}

template <class F>
void Visit(Concept& c, F& f)
{
    Visit(static_cast<Element&>(c), f);
    f("behaviors", c.Behaviors);
    f("property_sets", c.PropertySets);
    f("history_property_sets", c.HistoryPropertySets);
    f("properties", c.Properties, Omit::Empty);
    f("history_properties", c.HistoryProperties, Omit::Empty);
}

template <class F>
void Visit(Domain& d, F& f)
{
    Visit(static_cast<Element&>(d), f);
    f("db_kind", d.DbKind);
}

template <class F>
void Visit(AllDomainProp& a, F& f)
{
    // Unlike the other kinds, the extra members come before the common and domain members.
    f("classes", a.Classes);
    f("links", a.Links);
    Visit(static_cast<Domain&>(a), f);
}

template <class F>
void Visit(QueryMetaType& q, F& f)
{
    // EleName and EleType read from the same keys as an element's common part, so this type can
    // take those two values from any element document.
    f("internal_name", q.EleName);
    f("meta_type", q.EleType);
}

// ---- The kinds ----

template <class Self>
Encoded ElementOf<Self>::Marshal() const
{
    // The cast is needed for Encode to pick the kind's Visit; encoding as Element would lose every
    // member of the kind.
    return Encode(static_cast<const Self&>(*this), false);
}

template <class Self>
Encoded ElementOf<Self>::MarshalIndent() const
{
    return Encode(static_cast<const Self&>(*this), true);
}

template <class Self>
JsonError ElementOf<Self>::Unmarshal(std::string_view data)
{
    // A method's documents are read as they come.
    if constexpr (std::is_same_v<Self, Method>) {
        return Decode(data, static_cast<Self&>(*this));
    } else {
        // Every kind except Method has its NUL bytes stripped before decoding.
        return Decode(WithoutNul(data), static_cast<Self&>(*this));
    }
}

// These explicit instantiations match the extern template declarations, so other units do not
// instantiate these members themselves.
template class ElementOf<Property>;
template class ElementOf<Lookup>;
template class ElementOf<Class>;
template class ElementOf<Link>;
template class ElementOf<PropertySet>;
template class ElementOf<Method>;
template class ElementOf<Behavior>;
template class ElementOf<Concept>;
template class ElementOf<Domain>;

// This overrides the inherited ElementOf<Domain> methods, which would encode and decode only the
// Domain members and so drop classes and links.
Encoded AllDomainProp::Marshal() const { return Encode(*this, false); }
Encoded AllDomainProp::MarshalIndent() const { return Encode(*this, true); }
JsonError AllDomainProp::Unmarshal(std::string_view data) { return Decode(data, *this); }

JsonError QueryMetaType::Unmarshal(std::string_view data) { return Decode(data, *this); }

std::string WithoutNul(std::string_view data)
{
    std::string out(data);
    // Every NUL byte is removed, not just the trailing ones; "a\0b" becomes "ab".
    std::erase(out, '\0');
    return out;
}

// ---- Factories ----

namespace {

template <class Kind>
std::shared_ptr<Kind> Make(const char* metaType)
{
    auto e = std::make_shared<Kind>();
    e->Type = metaType;
    // The three lists are marked as set so a new class or link writes them as [] rather than null.
    if constexpr (std::is_same_v<Kind, Class> || std::is_same_v<Kind, Link>) {
        e->Behaviors.SetEmpty();
        e->Concepts.SetEmpty();
        e->PropertySets.SetEmpty();
    }
    return e;
}

}  // namespace

std::shared_ptr<Class> NewClass() { return Make<Class>(kClass); }
std::shared_ptr<Link> NewLink() { return Make<Link>(kLink); }
std::shared_ptr<Property> NewProperty() { return Make<Property>(kProperty); }
std::shared_ptr<PropertySet> NewPropertySet() { return Make<PropertySet>(kPropertySet); }
std::shared_ptr<Lookup> NewLookup() { return Make<Lookup>(kLookup); }
std::shared_ptr<Behavior> NewBehavior() { return Make<Behavior>(kBehavior); }
std::shared_ptr<Method> NewMethod() { return Make<Method>(kMethod); }
std::shared_ptr<Concept> NewConcept() { return Make<Concept>(kConcept); }
std::shared_ptr<Domain> NewDomain() { return Make<Domain>(kDomain); }

// Matching is exact and case-sensitive, so "Class" or an unknown text returns null.
std::shared_ptr<Elementer> NewElement(std::string_view metaType)
{
    if (metaType == kLink) return NewLink();
    if (metaType == kClass) return NewClass();
    if (metaType == kDomain) return NewDomain();
    if (metaType == kLookup) return NewLookup();
    if (metaType == kMethod) return NewMethod();
    if (metaType == kConcept) return NewConcept();
    if (metaType == kBehavior) return NewBehavior();
    if (metaType == kProperty) return NewProperty();
    if (metaType == kPropertySet) return NewPropertySet();
    return nullptr;
}

}  // namespace meta
