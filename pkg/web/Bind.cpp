#include "pkg/web/Bind.h"

namespace web {

namespace {
Error KindError(const char* key, const char* kind)
{
    return Error::New(std::string("json: member \"") + key + "\" must be " + kind);
}
}  // namespace

Result<nlohmann::json> BindJSON(const std::string& body)
{
    if (body.find_first_not_of(" \t\r\n") == std::string::npos) return Error::New("EOF");
    try {
        nlohmann::json j = nlohmann::json::parse(body);
        if (j.is_null()) return nlohmann::json::object();
        if (!j.is_object()) return Error::New("json: the body must be a JSON object");
        return j;
    } catch (const nlohmann::json::parse_error& e) {
        return Error::New("json: invalid JSON at byte " + std::to_string(e.byte));
    }
}

Error BindString(const nlohmann::json& obj, const char* key, std::string& out)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_string()) return KindError(key, "a text");
    out = it->get<std::string>();
    return {};
}

Error BindInt(const nlohmann::json& obj, const char* key, int64_t& out)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_number_integer()) return KindError(key, "an integer");
    out = it->get<int64_t>();
    return {};
}

Error BindBool(const nlohmann::json& obj, const char* key, bool& out)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_boolean()) return KindError(key, "true or false");
    out = it->get<bool>();
    return {};
}

Error BindStringMap(const nlohmann::json& obj, const char* key, std::optional<std::map<std::string, std::string>>& out)
{
    out.reset();
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (!it->is_object()) return KindError(key, "an object of texts");
    std::map<std::string, std::string> m;
    for (auto& [k, v] : it->items()) {
        if (!v.is_string()) return KindError(key, "an object of texts");
        m[k] = v.get<std::string>();
    }
    out = std::move(m);
    return {};
}

}  // namespace web
