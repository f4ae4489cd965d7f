#pragma once
// The value tree behind CJsonObject (inside the library only).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kel/json.h"

struct CJsonValue {
    enum class Kind : uint8_t { Null, Bool, Int, UInt, Double, String, Array, Object };

    Kind kind = Kind::Object;
    bool boolean = false;
    int64_t integer = 0;
    uint64_t uinteger = 0;
    double real = 0.0;
    std::string text;
    std::vector<JsonValuePtr> items;                                 // Array
    std::vector<std::pair<std::string, JsonValuePtr>> members;       // Object, in member order

    static JsonValuePtr Make(Kind kind)
    {
        auto v = std::make_shared<CJsonValue>();
        v->kind = kind;
        return v;
    }

    // Position of the first member whose name matches `key` without regard to
    // ASCII case, or npos.
    size_t Find(const std::string& key) const;
    // Appends a member (the name as given).
    void Append(std::string key, JsonValuePtr value);
    // Removes the member at `pos`.
    void RemoveAt(size_t pos);
    // Clears the content and makes the value an empty one of `kind`.
    void Reset(Kind newKind);
    // Takes over the content of `other` (identity of this value is kept).
    void AssignContent(CJsonValue&& other);

private:
    // Folded name -> first position; built for large objects on first lookup,
    // dropped when a member is removed.
    mutable std::unique_ptr<std::unordered_map<std::string, size_t>> m_index;
};

namespace KELJsonInner {
inline char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool KeyEquals(const std::string& a, const std::string& b);
std::string FoldKey(const std::string& key);
JsonValuePtr DeepCopy(const CJsonValue& value);
// The text of a value as GetStringValue gives it (an object or array as compact JSON).
std::string MemberText(const CJsonValue& value);
}  // namespace KELJsonInner
