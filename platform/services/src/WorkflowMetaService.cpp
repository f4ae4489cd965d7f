/*
 * Stores workflow-template registrations as one JSON file per organisation unit (internal name
 * plus object id) or per metadata class, below the service's folder. Handle matches the request
 * path against the two patterns, rejects empty captures, and builds the file path from the
 * captured names passed through StoredName. Registrations then reads that file. It answers GET
 * with the stored document, or merges a POSTed list into it by template id and rewrites the whole
 * file. The mutex is held for the full read, merge and write, so two concurrent POSTs to one file
 * cannot both start from the old list and lose entries.
 */
#include "WorkflowMetaService.h"

#include "StoreFolder.h"

#include <nlohmann/json.hpp>

namespace platformservices {
namespace {

using json = nlohmann::ordered_json;

}  // namespace

WorkflowMetaService::WorkflowMetaService(std::filesystem::path folder) : m_folder(std::move(folder)) {}

Answer WorkflowMetaService::Handle(const Exchange& exchange)
{
    // Receives the "*" captures in pattern order; it is reused by the second match.
    std::vector<std::string> c;
    if (MatchPath(exchange.segments,
                  {"api", "workflow_meta", "management", "organizations", "internal_name", "*", "object_id", "*",
                   "templates"},
                  c)) {
        // An empty capture comes from two slashes in a row, as in ".../internal_name//templates",
        // and is refused before any file is touched.
        if (c[0].empty() || c[1].empty()) return ErrorAnswer(400, "an organisation needs an internal name and an object id");
        return Registrations(exchange, m_folder / "organizations" / StoredName(c[0]) / StoredName(c[1]));
    }
    if (MatchPath(exchange.segments,
                  {"api", "workflow_meta", "management", "meta_classes", "internal_name", "*", "templates"}, c)) {
        if (c[0].empty()) return ErrorAnswer(400, "a metadata class needs an internal name");
        return Registrations(exchange, m_folder / "meta_classes" / StoredName(c[0]));
    }
    return ErrorAnswer(404, "no such workflow metadata resource");
}

Answer WorkflowMetaService::Registrations(const Exchange& exchange, const std::filesystem::path& file)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // This is the starting document when no file exists yet, so the first POST begins from an
    // empty list.
    json stored = {{"templates", json::array()}};
    std::string text;
    const bool exists = ReadWholeFile(file, text);
    if (exists) stored = json::parse(text, nullptr, false);
    // Only a failed parse of an existing file is discarded; the default document never is.
    if (stored.is_discarded()) return ErrorAnswer(500, "the stored registrations cannot be read");

    if (exchange.method == "GET") {
        // A GET on a unit or class with nothing registered is 404, not an empty list.
        if (!exists) return ErrorAnswer(404, "no registrations");
        return JsonAnswer(stored.dump());
    }
    if (exchange.method != "POST") return ErrorAnswer(405, "POST or GET");
    json body = json::parse(exchange.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("templates") || !body["templates"].is_array())
        return ErrorAnswer(400, "the body is not {\"templates\": [...]}");
    json& templates = stored["templates"];
    for (const json& entry : body["templates"]) {
        // A bad entry returns before the write, so the earlier entries of the same body, already
        // merged in memory, are dropped too.
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() ||
            entry["id"].get<std::string>().empty())
            return ErrorAnswer(400, "a template registration needs an \"id\"");
        bool replaced = false;
        // Merges by id, in place. With [T1, T2] stored, a POST of T1 with new flags overwrites T1
        // in first position and leaves T2 after it. Ids not yet present are appended.
        for (json& existing : templates)
            if (existing["id"] == entry["id"]) {
                existing = entry;
                replaced = true;
            }
        if (!replaced) templates.push_back(entry);
    }
    // The whole merged document replaces the file.
    if (!WriteWholeFile(file, stored.dump())) return ErrorAnswer(500, "the registrations could not be stored");
    return JsonAnswer("{}");
}

}  // namespace platformservices
