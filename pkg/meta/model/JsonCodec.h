#pragma once
// The encoding and decoding of documents made of plain members, shared by the
// metadata element model and the workflow documents. Include it only from .cpp
// files: it brings nlohmann-json.
//
// A document type T describes its members with a function found by
// argument-dependent lookup in T's namespace:
//   template <class F> void Visit(T& v, F& f) { f("key", v.Member); f("other", v.Other, meta::Omit::Empty); ... }
// Members are written in that order. Omit::Empty leaves a member out when it is
// false, 0, an empty text or an empty (or null) list.
//
// Reading: a key matches a member exactly or else without regard to ASCII case;
// unknown members are ignored, absent ones keep their value; null clears a list
// or map and leaves other members alone; a list is replaced, a map gains the
// keys read. The first value of the wrong JSON type is the decoding's error;
// the rest of the document is still read.
//
// A leaf type of its own (a date-time, say) provides, found the same way,
//   void WriteJson(meta::JsonWriter&, const T&);
//   void ReadJson(const meta::JsonNode&, T&, meta::Decoding&, std::string_view key);
#include "pkg/meta/model/Json.h"
#include "pkg/meta/model/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace meta {

using JsonNode = nlohmann::ordered_json;

enum class Omit { Never, Empty };

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<Nullable<std::vector<T>>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class V>
struct IsMap<Nullable<std::map<std::string, V>>> : std::true_type {};

// The first failure of a decoding; decoding goes on past it.
struct Decoding {
    std::string error;
    void Mismatch(const JsonNode& n, std::string_view key, const char* want)
    {
        Fail("json: cannot unmarshal " + std::string(n.type_name()) + " into member \"" + std::string(key) +
             "\" of type " + want);
    }
    void Fail(std::string text)
    {
        if (error.empty()) error = std::move(text);
    }
};

template <class T>
concept JsonLeaf = requires(JsonWriter& w, const T& c, T& m, const JsonNode& n, Decoding& d, std::string_view k) {
    WriteJson(w, c);
    ReadJson(n, m, d, k);
};

// ---- Any value ----

// Writes a parsed value with the writer's rules, object members in byte order.
inline void WriteNode(JsonWriter& w, const JsonNode& n)
{
    switch (n.type()) {
    case JsonNode::value_t::object: {
        std::vector<std::pair<std::string_view, const JsonNode*>> members;
        for (auto it = n.begin(); it != n.end(); ++it) members.emplace_back(it.key(), &it.value());
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        w.BeginObject();
        for (const auto& [key, value] : members) {
            w.Key(key);
            WriteNode(w, *value);
        }
        w.EndObject();
        break;
    }
    case JsonNode::value_t::array:
        w.BeginArray();
        for (const JsonNode& entry : n) WriteNode(w, entry);
        w.EndArray();
        break;
    case JsonNode::value_t::string: w.String(n.get_ref<const std::string&>()); break;
    case JsonNode::value_t::boolean: w.Bool(n.get<bool>()); break;
    case JsonNode::value_t::number_integer: w.Int(n.get<int64_t>()); break;
    case JsonNode::value_t::number_unsigned:
    case JsonNode::value_t::number_float: w.Raw(n.dump()); break;
    default: w.Null();
    }
}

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
    } else if constexpr (std::is_same_v<T, AnyValue>) {
        if (v.json.empty()) return w.Null();
        w.Raw(v.json);
    } else if constexpr (JsonLeaf<T>) {
        WriteJson(w, v);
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
            if (omit == Omit::Empty) {
                if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, int64_t>) {
                    if (!value) return;
                } else if constexpr (std::is_same_v<V, std::string> || IsList<V>::value) {
                    if (value.empty()) return;
                }
            }
            w.Key(key);
            Write(w, value);
        };
        Visit(const_cast<T&>(v), member);
        w.EndObject();
    }
}

// The document's JSON text, or the writer's error.
template <class T>
Encoded Encode(const T& document, bool indent = false)
{
    JsonWriter w(indent);
    Write(w, document);
    if (!w.Error().empty()) return {std::string(), JsonError(w.Error())};
    return {w.Take(), JsonError()};
}

// ---- Reading ----

inline bool EqualFold(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

template <class T>
void Read(const JsonNode& n, T& v, Decoding& d, std::string_view key)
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
    } else if constexpr (std::is_same_v<T, AnyValue>) {
        JsonWriter w(false);
        WriteNode(w, n);
        v.json = w.Take();
    } else if constexpr (JsonLeaf<T>) {
        ReadJson(n, v, d, key);
    } else if constexpr (IsList<T>::value) {
        if (n.is_null()) {
            v.SetNull();
        } else if (n.is_array()) {
            T fresh = T::Empty();
            for (const JsonNode& entry : n) {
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

// Parses the text and reads it into the document: null reads as nothing, any
// other value than an object is an error.
template <class T>
JsonError Decode(std::string_view data, T& document)
{
    // The parser would take a NUL byte for the end of the input and ignore what follows.
    if (size_t at = data.find('\0'); at != std::string_view::npos)
        return JsonError("json: invalid character '\\x00' at byte " + std::to_string(at));
    JsonNode n;
    try {
        n = JsonNode::parse(data.begin(), data.end());
    } catch (const JsonNode::exception& e) {
        return JsonError(std::string("json: ") + e.what());
    }
    if (!n.is_null() && !n.is_object())
        return JsonError("json: cannot unmarshal " + std::string(n.type_name()) + " into a document");
    Decoding d;
    Read(n, document, d, "");
    return d.error.empty() ? JsonError() : JsonError(d.error);
}

}  // namespace meta
