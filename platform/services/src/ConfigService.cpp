/*
 * Serves two kinds of resource under /api/config: the list of vault instance names given at
 * construction, and configuration items kept as files below m_folder, one file per (service,
 * directory, name). Handle matches the path and passes item requests to ItemAnswer, which only
 * reads on the plain route and only writes on the management route. m_mutex serializes all item
 * file access of one instance.
 */
#include "ConfigService.h"

#include "StoreFolder.h"

#include <nlohmann/json.hpp>

namespace platformservices {

ConfigService::ConfigService(std::filesystem::path folder, std::vector<std::string> vaultInstances)
    : m_folder(std::move(folder)), m_vaultInstances(std::move(vaultInstances))
{
}

Answer ConfigService::Handle(const Exchange& exchange)
{
    std::vector<std::string> c;
    // The answer is a JSON array of the names in the order given, e.g. ["main","archive"].
    if (MatchPath(exchange.segments, {"api", "config", "server_config", "kind", "vaultd", "instances"}, c)) {
        if (exchange.method != "GET") return ErrorAnswer(405, "GET only");
        return JsonAnswer(nlohmann::json(m_vaultInstances).dump());
    }
    // c is reused across matches: MatchPath overwrites it only on a match, so c[0..2] are the
    // service, directory and name of the route that matched. The two item routes have 9 and 10
    // segments, so at most one of them matches.
    if (MatchPath(exchange.segments,
                  {"api", "config", "service_config", "service", "*", "config_directory", "*", "config_name", "*"}, c))
        return ItemAnswer(exchange, c[0], c[1], c[2], false);
    if (MatchPath(exchange.segments,
                  {"api", "config", "management", "service_config", "service", "*", "config_directory", "*",
                   "config_name", "*"},
                  c))
        return ItemAnswer(exchange, c[0], c[1], c[2], true);
    return ErrorAnswer(404, "no such configuration resource");
}

Answer ConfigService::ItemAnswer(const Exchange& exchange, const std::string& service, const std::string& directory,
                                 const std::string& name, bool management)
{
    if (service.empty() || directory.empty() || name.empty())
        return ErrorAnswer(400, "a configuration item needs a service, a directory and a name");
    // Each part becomes one level through StoredName, e.g. service "s", directory "d" and name "n"
    // give m_folder/_s/_d/_n.
    const std::filesystem::path file = m_folder / StoredName(service) / StoredName(directory) / StoredName(name);
    // The lock covers both the read and the write, so a GET and a PUT on this service never
    // interleave.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!management) {
        if (exchange.method != "GET") return ErrorAnswer(405, "GET only; items are written below /api/config/management");
        std::string content;
        // The stored text is returned as it is, without parsing it again; a missing or unreadable
        // file answers 404.
        if (!ReadWholeFile(file, content))
            return ErrorAnswer(404, "configuration item not found: " + service + "/" + directory + "/" + name);
        return JsonAnswer(std::move(content));
    }
    if (exchange.method != "PUT") return ErrorAnswer(405, "PUT only");
    // Parsing without exceptions: a malformed or empty body gives a discarded value instead of
    // throwing.
    nlohmann::json item = nlohmann::json::parse(exchange.body, nullptr, false);
    if (item.is_discarded() || !item.is_object()) return ErrorAnswer(400, "the body is not a JSON object");
    // The raw body is stored, not a re-serialized form, so a later GET returns exactly the bytes
    // that were PUT.
    if (!WriteWholeFile(file, exchange.body)) return ErrorAnswer(500, "the configuration item could not be stored");
    return JsonAnswer("{}");
}

}  // namespace platformservices
