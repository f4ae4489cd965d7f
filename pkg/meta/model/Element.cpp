#include "pkg/meta/model/Element.h"

#include "pkg/meta/model/JsonWriter.h"
#include "pkg/meta/model/Keys.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <type_traits>

namespace meta {

namespace {

using Node = nlohmann::ordered_json;

enum class Omit { Never, Empty };

// ---- The members of each document, in the order they are written ----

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
    f("is_from_system", p.IsFromSystem, Omit::Empty);
    f("is_system", p.IsSystem, Omit::Empty);
}

template <class F>
void Visit(Index& i, F& f)
{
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
    f("classes", a.Classes);
    f("links", a.Links);
    Visit(static_cast<Domain&>(a), f);
}

template <class F>
void Visit(QueryMetaType& q, F& f)
{
    f("internal_name", q.EleName);
    f("meta_type", q.EleType);
}

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<Nullable<std::vector<T>>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class V>
struct IsMap<Nullable<std::map<std::string, V>>> : std::true_type {};

// ---- Writing ----

template <class T>
void Write(JsonWriter& w, const T& v)
{
    if constexpr (std::is_same_v<T, std::string>) {
        w.String(v);
    } else if constexpr (std::is_same_v<T, bool>) {
        w.Bool(v);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        w.Int(v);
    } else if constexpr (IsList<T>::value) {
        if (v.IsNull()) return w.Null();
        w.BeginArray();
        for (const auto& entry : v) Write(w, entry);
        w.EndArray();
    } else if constexpr (IsMap<T>::value) {
        if (v.IsNull()) return w.Null();
        w.BeginObject();
        for (const auto& [key, value] : v) {
            w.Key(key);
            Write(w, value);
        }
        w.EndObject();
    } else {
        w.BeginObject();
        auto member = [&w](const char* key, const auto& value, Omit omit = Omit::Never) {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, bool>) {
                if (omit == Omit::Empty && !value) return;
            } else if constexpr (IsList<V>::value) {
                if (omit == Omit::Empty && value.empty()) return;
            }
            w.Key(key);
            Write(w, value);
        };
        Visit(const_cast<T&>(v), member);
        w.EndObject();
    }
}

template <class T>
Encoded Encode(const T& element, bool indent)
{
    JsonWriter w(indent);
    Write(w, element);
    if (!w.Error().empty()) return {std::string(), JsonError(w.Error())};
    return {w.Take(), JsonError()};
}

// ---- Reading ----

bool EqualFold(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The first mismatch of a decoding; decoding goes on past it.
struct Decoding {
    std::string error;
    void Mismatch(const Node& n, std::string_view key, const char* want)
    {
        if (!error.empty()) return;
        error = "json: cannot unmarshal " + std::string(n.type_name()) + " into member \"" + std::string(key) +
                "\" of type " + want;
    }
};

template <class T>
void Read(const Node& n, T& v, Decoding& d, std::string_view key)
{
    if constexpr (std::is_same_v<T, std::string>) {
        if (n.is_string()) {
            v = n.get<std::string>();
        } else if (!n.is_null()) {
            d.Mismatch(n, key, "string");
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        if (n.is_boolean()) {
            v = n.get<bool>();
        } else if (!n.is_null()) {
            d.Mismatch(n, key, "bool");
        }
    } else if constexpr (std::is_same_v<T, int64_t>) {
        if (n.is_number_unsigned() && n.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            d.Mismatch(n, key, "int64");
        } else if (n.is_number_integer()) {
            v = n.get<int64_t>();
        } else if (!n.is_null()) {
            d.Mismatch(n, key, "int64");
        }
    } else if constexpr (IsList<T>::value) {
        if (n.is_null()) {
            v.SetNull();
        } else if (n.is_array()) {
            T fresh = T::Empty();
            for (const Node& entry : n) {
                typename T::value_type item{};
                Read(entry, item, d, key);
                fresh.push_back(std::move(item));
            }
            v = std::move(fresh);
        } else {
            d.Mismatch(n, key, "list");
        }
    } else if constexpr (IsMap<T>::value) {
        if (n.is_null()) {
            v.SetNull();
        } else if (n.is_object()) {
            if (v.IsNull()) v.SetEmpty();
            for (auto it = n.begin(); it != n.end(); ++it) {
                typename T::mapped_type item{};
                Read(it.value(), item, d, key);
                v.insert_or_assign(it.key(), std::move(item));
            }
        } else {
            d.Mismatch(n, key, "map");
        }
    } else {
        if (n.is_null()) return;
        if (!n.is_object()) return d.Mismatch(n, key, "object");
        for (auto it = n.begin(); it != n.end(); ++it) {
            const std::string& name = it.key();
            bool found = false;
            auto exact = [&](const char* member, auto& field, Omit = Omit::Never) {
                if (found || name != member) return;
                found = true;
                Read(it.value(), field, d, member);
            };
            Visit(v, exact);
            if (found) continue;
            auto folded = [&](const char* member, auto& field, Omit = Omit::Never) {
                if (found || !EqualFold(name, member)) return;
                found = true;
                Read(it.value(), field, d, member);
            };
            Visit(v, folded);
        }
    }
}

template <class T>
JsonError Decode(std::string_view data, T& element)
{
    // The parser would take a NUL byte for the end of the input and ignore what follows.
    if (size_t at = data.find('\0'); at != std::string_view::npos)
        return JsonError("json: invalid character '\\x00' at byte " + std::to_string(at));
    Node n;
    try {
        n = Node::parse(data.begin(), data.end());
    } catch (const Node::exception& e) {
        return JsonError(std::string("json: ") + e.what());
    }
    if (!n.is_null() && !n.is_object())
        return JsonError("json: cannot unmarshal " + std::string(n.type_name()) + " into an element document");
    Decoding d;
    Read(n, element, d, "");
    return d.error.empty() ? JsonError() : JsonError(d.error);
}

}  // namespace

// ---- The kinds ----

template <class Self>
Encoded ElementOf<Self>::Marshal() const
{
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
        return Decode(WithoutNul(data), static_cast<Self&>(*this));
    }
}

template class ElementOf<Property>;
template class ElementOf<Lookup>;
template class ElementOf<Class>;
template class ElementOf<Link>;
template class ElementOf<PropertySet>;
template class ElementOf<Method>;
template class ElementOf<Behavior>;
template class ElementOf<Concept>;
template class ElementOf<Domain>;

Encoded AllDomainProp::Marshal() const { return Encode(*this, false); }
Encoded AllDomainProp::MarshalIndent() const { return Encode(*this, true); }
JsonError AllDomainProp::Unmarshal(std::string_view data) { return Decode(data, *this); }

JsonError QueryMetaType::Unmarshal(std::string_view data) { return Decode(data, *this); }

std::string WithoutNul(std::string_view data)
{
    std::string out(data);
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
