/*
 * Reads the platform services' settings from JSON, supplies factories for the engine's own
 * databases and dictionary, and checks loopback addresses. ParseSettings walks the document with
 * Text and List, which raise every format error through Malformed as a CKELException with
 * JsonFormatError. LoadSettingsFile adds the file's path to such errors.
 */
#include "platformservices/ServicesStandIn.h"

#include "StoreFolder.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/exception.h"

#include <nlohmann/json.hpp>

namespace platformservices {
namespace {

using json = nlohmann::json;

[[noreturn]] void Malformed(const std::string& what)
{
    throw CKELException(KELCode::JsonFormatError, "platform services settings: " + what);
}

std::string Text(const json& object, const char* key, bool required)
{
    auto it = object.find(key);
    // A missing member and a JSON null are treated alike: an error if required, otherwise an empty
    // text.
    if (it == object.end() || it->is_null()) {
        if (required) Malformed(std::string("[") + key + "] is missing");
        return {};
    }
    if (!it->is_string()) Malformed(std::string("[") + key + "] is not a text");
    return it->get<std::string>();
}

const json& List(const json& object, const char* key)
{
    // A missing or null list reads as this shared empty array, so callers can loop over it without
    // a check.
    static const json empty = json::array();
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return empty;
    if (!it->is_array()) Malformed(std::string("[") + key + "] is not a list");
    return *it;
}

}  // namespace

void UseEngineDatabases(Settings& settings)
{
    // Each factory asks the global context on every call, so each call of the configuration
    // factory creates a new connection.
    settings.configDatabase = []() {
        CGlobalContext& g = CGlobalContext::Instance();
        return g.GetDatabasMgr()->CreateConnection(*g.GetConfigDatabaseCfg());
    };
    settings.businessDatabase = []() { return CGlobalContext::Instance().CreateBusinessConnection(); };
    settings.dictionary = []() { return CGlobalContext::Instance().GetMetaDictionary(); };
}

Settings ParseSettings(const std::string& text, const std::string& baseFolder)
{
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) Malformed("not a JSON object");
    Settings settings;
    settings.address = Text(doc, "address", false);
    std::filesystem::path store = Text(doc, "store", true);
    // A relative store is placed below baseFolder and normalized: "../data" with base "/srv/app"
    // gives "/srv/data".
    if (store.is_relative()) store = std::filesystem::path(baseFolder) / store;
    settings.storeFolder = store.lexically_normal().string();
    for (const json& i : List(doc, "vault_instances")) {
        if (!i.is_object()) Malformed("a vault instance is not an object");
        VaultInstance instance;
        instance.name = Text(i, "name", true);
        // An instance name must be present and non-empty. Duplicate names are kept, and
        // VaultService uses the first match.
        if (instance.name.empty()) Malformed("a vault instance without a name");
        for (const json& d : List(i, "virtual_disks")) {
            if (!d.is_object()) Malformed("a virtual disk is not an object");
            VirtualDisk disk;
            disk.name = Text(d, "virtual_disk", true);
            for (const json& p : List(d, "paths")) {
                if (!p.is_string()) Malformed("a virtual disk path is not a text");
                disk.paths.push_back(p.get<std::string>());
            }
            instance.disks.push_back(std::move(disk));
        }
        settings.vaultInstances.push_back(std::move(instance));
    }
    return settings;
}

Settings LoadSettingsFile(const std::string& path, const std::string& baseFolder)
{
    std::string text;
    if (!ReadWholeFile(path, text)) throw CKELException(KELCode::FileError, "cannot read the settings file " + path);
    try {
        return ParseSettings(text, baseFolder);
    } catch (const CKELException& e) {
        // The error code is kept and the path is appended to the description.
        throw CKELException(e.GetCode(), e.GetDescription() + " (" + path + ")");
    }
}

bool IsLoopbackHost(const std::string& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

bool ParseLoopbackAddress(const std::string& address, std::string& host, int& port)
{
    const std::string scheme = "http://";
    if (address.compare(0, scheme.size(), scheme) != 0) return false;
    std::string rest = address.substr(scheme.size());
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon + 1 == rest.size()) return false;
    std::string h = rest.substr(0, colon);
    const std::string p = rest.substr(colon + 1);
    // At most five digits, so stoi cannot overflow; port 0 is accepted.
    if (p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    const int number = std::stoi(p);
    if (number > 65535) return false;
    if (h == "[::1]") h = "::1";
    if (!IsLoopbackHost(h)) return false;
    // host and port are set only on success.
    host = h;
    port = number;
    return true;
}

}  // namespace platformservices
