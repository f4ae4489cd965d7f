/*
 * Parses a body into a JSON object and copies typed members into caller variables. Each binder
 * looks up one key and leaves out untouched when the key is absent or null. A value of another
 * type returns a MemberKindError. The optional overloads reset their output, then delegate to the
 * plain ones.
 */
#include "pkg/web/Bind.h"

namespace web {

Error MemberKindError(const std::string& key, const char* kind)
{
    return Error::New("json: member \"" + key + "\" must be " + kind);
}

Result<nlohmann::json> BindJSON(const std::string& body)
{
    // An empty or whitespace-only body fails with "EOF" before parsing is tried.
    if (body.find_first_not_of(" \t\r\n") == std::string::npos) return Error::New("EOF");
    try {
        nlohmann::json j = nlohmann::json::parse(body);
        // A literal null body becomes an empty object, so every binder finds its member missing.
        if (j.is_null()) return nlohmann::json::object();
        if (!j.is_object()) return Error::New("json: the body must be a JSON object");
        return j;
    } catch (const nlohmann::json::parse_error& e) {
        // Only the byte offset goes into the message, never the body's text.
        return Error::New("json: invalid JSON at byte " + std::to_string(e.byte));
    }
}

Error BindString(const nlohmann::json& obj, const char* key, std::string& out)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_string()) return MemberKindError(key, "a text");
    out = it->get<std::string>();
    return {};
}

Error BindInt(const nlohmann::json& obj, const char* key, int64_t& out)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    // Signed and unsigned integer values both pass; for example, 3 binds but 3.0 is rejected.
    if (!it->is_number_integer()) return MemberKindError(key, "an integer");
    out = it->get<int64_t>();
    return {};
}

Error BindBool(const nlohmann::json& obj, const char* key, bool& out)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_boolean()) return MemberKindError(key, "true or false");
    out = it->get<bool>();
    return {};
}

Error BindStringMap(const nlohmann::json& obj, const char* key, std::map<std::string, std::string>& out)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_object()) return MemberKindError(key, "an object of texts");
    for (auto& [k, v] : it->items()) {
        // Members copied before the bad value stay in out, so a failure can leave the map partly
        // merged.
        if (!v.is_string()) return MemberKindError(key, "an object of texts");
        out[k] = v.get<std::string>();
    }
    return {};
}

Error BindStringMap(const nlohmann::json& obj, const char* key, std::optional<std::map<std::string, std::string>>& out)
{
    // The reset comes first, so a missing or null member yields nullopt even if out held an
    // earlier value.
    out.reset();
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    std::map<std::string, std::string> m;
    // The map is filled locally, so on error out stays nullopt.
    if (Error e = BindStringMap(obj, key, m)) return e;
    out = std::move(m);
    return {};
}

Error BindStringList(const nlohmann::json& obj, const char* key, std::vector<std::string>& out)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_array()) return MemberKindError(key, "an array of texts");
    for (const auto& v : *it) {
        if (!v.is_string()) return MemberKindError(key, "an array of texts");
        out.push_back(v.get<std::string>());
    }
    return {};
}

Error BindStringList(const nlohmann::json& obj, const char* key, std::optional<std::vector<std::string>>& out)
{
    // The reset comes first, so a missing or null member yields nullopt; a failure below also
    // leaves it nullopt.
    out.reset();
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    std::vector<std::string> list;
    if (Error e = BindStringList(obj, key, list)) return e;
    out = std::move(list);
    return {};
}

}  // namespace web
