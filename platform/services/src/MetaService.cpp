/*
 * Answers GET /api/meta/property_sets/internal_name/<name> with the JSON document stored for that
 * property set in the meta_element table of the configuration database. A connection is taken from
 * the factory on each request.
 */
#include "MetaService.h"

#include "kel/database.h"

#include <nlohmann/json.hpp>

namespace platformservices {

MetaService::MetaService(std::function<std::shared_ptr<CDBConnection>()> configDatabase)
    : m_configDatabase(std::move(configDatabase))
{
}

Answer MetaService::Handle(const Exchange& exchange)
{
    std::vector<std::string> c;
    if (!MatchPath(exchange.segments, {"api", "meta", "property_sets", "internal_name", "*"}, c))
        return ErrorAnswer(404, "no such metadata resource");
    if (exchange.method != "GET") return ErrorAnswer(405, "GET only");
    // An empty factory means no configuration database was given. Database exceptions are not
    // caught here and leave Handle.
    if (!m_configDatabase) return ErrorAnswer(503, "the metadata service has no configuration database");

    // Of several rows of one element the one of the largest owner type holds.
    CDatabaseWrapper db(m_configDatabase());
    // The name is compared case-insensitively. Only the first row is read, and the descending
    // order makes it the row with the largest owner_type.
    db.InitializeSQL(
        "select owner_type, meta from meta_element where State = ? and meta_type = ? and lower(internal_name) = lower(?) "
        "order by owner_type desc");
    db.AddParameter("@STATE", std::string("release"));
    db.AddParameter("@META_TYPE", std::string("property_set"));
    db.AddParameter("@INTERNAL_NAME", c[0]);
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    if (rs.IsEof()) return ErrorAnswer(404, "no property set [" + c[0] + "]");
    std::string document = rs.GetStringField("meta");
    // The document is checked to be a JSON object but is answered as the stored text.
    nlohmann::json parsed = nlohmann::json::parse(document, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return ErrorAnswer(500, "the stored property set [" + c[0] + "] is not a JSON object");
    return JsonAnswer(std::move(document));
}

}  // namespace platformservices
