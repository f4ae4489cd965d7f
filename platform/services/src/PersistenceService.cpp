/*
 * Stores one new business object, together with links that point to it, through the platform's
 * batch persistence in one transaction, and answers with what was stored. Handle checks the route
 * and the body's shape and looks up the class and each link in the metadata dictionary. It refuses
 * unknown members through CheckMembers before any write, then builds the records with RecordOf,
 * gives them new ids, runs the batch and commits. Refusal carries a refusal out of the helpers to
 * Handle's catch.
 */
#include "PersistenceService.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/meta.h"
#include "kel/persistence.h"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

namespace platformservices {
namespace {

using json = nlohmann::ordered_json;

// A refusal of the request itself (its answer status and text).
struct Refusal {
    int status;
    std::string text;
};

// The platform's persistence stores only the members that are properties and
// passes over the others; a request that names any other member is refused
// before anything is written.
void CheckMembers(const CMetaClass& cls, const json& object)
{
    // Each top-level member must be a property of the class. The first one that is not throws a
    // Refusal with status 400, e.g. {"colour":1} on a class without that property.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!cls.FindProperty(it.key()))
            throw Refusal{400, "[" + it.key() + "] is not a property of [" + cls.GetInternalName() + "]"};
}

template <class Record>
std::shared_ptr<Record> RecordOf(const json& object)
{
    auto record = std::make_shared<Record>();
    // The record is built from the object's JSON text; the replace handler keeps dump from
    // throwing on invalid UTF-8.
    record->CreateFrom(object.dump(-1, ' ', false, json::error_handler_t::replace));
    return record;
}

json JsonOf(const CEntity& record)
{
    // Parses the record's own JSON form, so the answer shows the fields as the record holds them
    // after storing, including its new id.
    return json::parse(record.ToJson());
}

}  // namespace

PersistenceService::PersistenceService(std::function<std::shared_ptr<CDBConnection>()> businessDatabase,
                                       std::function<std::shared_ptr<CMetaDictionary>()> dictionary)
    : m_businessDatabase(std::move(businessDatabase)), m_dictionary(std::move(dictionary))
{
}

Answer PersistenceService::Handle(const Exchange& exchange)
{
    std::vector<std::string> c;
    if (!MatchPath(exchange.segments, {"api", "persistence", "nodes", "internal_name", "*", "func", "store"}, c))
        return ErrorAnswer(404, "no such persistence resource");
    if (exchange.method != "POST") return ErrorAnswer(405, "POST only");
    if (!m_businessDatabase || !m_dictionary) return ErrorAnswer(503, "the persistence service has no business database");

    // The body must be an object whose "entity" is an object. "links", when present, must be an
    // object mapping each link's internal name to an object.
    json request = json::parse(exchange.body, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("entity") || !request["entity"].is_object())
        return ErrorAnswer(400, "the body is not {\"entity\": {...}, ...}");
    json links = request.value("links", json::object());
    if (!links.is_object()) return ErrorAnswer(400, "\"links\" is not an object");
    for (auto it = links.begin(); it != links.end(); ++it)
        if (!it->is_object()) return ErrorAnswer(400, "the link [" + it.key() + "] is not an object");

    try {
        // The dictionary is asked for on every request; with ServicesStandIn's default factory it
        // is loaded anew from the configuration database each time.
        std::shared_ptr<CMetaDictionary> dictionary = m_dictionary();
        if (!dictionary) return ErrorAnswer(503, "the persistence service has no metadata dictionary");
        std::shared_ptr<CMetaClass> cls;
        try {
            cls = dictionary->QueryClass(c[0]);
        } catch (const CKELException&) {
            return ErrorAnswer(404, "unknown class [" + c[0] + "]");
        }
        // The entity and every link are checked before the transaction begins, so a refusal writes
        // nothing.
        CheckMembers(*cls, request["entity"]);
        std::vector<std::pair<std::string, std::shared_ptr<CMetaLink>>> linkClasses;
        for (auto it = links.begin(); it != links.end(); ++it) {
            std::shared_ptr<CMetaLink> link;
            try {
                link = dictionary->QueryLink(it.key());
            } catch (const CKELException&) {
                return ErrorAnswer(404, "unknown link [" + it.key() + "]");
            }
            CheckMembers(*link, it.value());
            linkClasses.emplace_back(it.key(), link);
        }

        // The platform's own writer, on a context of this request's connection
        // that reads the service's dictionary.
        CHandlerContext context;
        context.SetMetaDictionary(dictionary);
        context.Initialize(m_businessDatabase());
        CTransaction transaction(context.GetTransaction());
        CKELStatus status = transaction.BeginTrans();
        // A failed begin or commit is raised as a CKELException, which leaves this method.
        if (status.Failed()) throw CKELException(status.GetErrorCode(), status.GetErrorMessage());

        // Every stored object and link gets a new id, whatever the request holds.
        auto entity = RecordOf<CEntity>(request["entity"]);
        entity->SetInternalName(cls->GetInternalName());
        entity->SetObjectId(context.CreateObjectId(cls->GetInternalName()));
        CBatchPersistenceHelper batch(context);
        batch.Init(true);
        batch.AddObject(PERSIST_NEW_OBJECT, entity);
        std::vector<std::pair<std::string, std::shared_ptr<CLink>>> stored;
        for (const auto& [key, link] : linkClasses) {
            auto record = RecordOf<CLink>(links[key]);
            record->SetInternalName(link->GetInternalName());
            record->SetObjectId(context.CreateObjectId(link->GetInternalName()));
            // Every link gets the new entity as its role B, by class name and id, whatever the
            // request held for role B.
            record->SetRoleBInternalName(cls->GetInternalName());
            record->SetRoleBId(entity->GetObjectId());
            batch.AddObject(PERSIST_NEW_LINK, record);
            stored.emplace_back(key, record);
        }
        // If the batch throws, CommitTrans is never reached.
        batch.Execute();
        status = transaction.CommitTrans();
        if (status.Failed()) throw CKELException(status.GetErrorCode(), status.GetErrorMessage());

        // The answer is the request with "entity" and "links" replaced by the stored records, so
        // it carries the new ids. Other top-level members are returned as sent.
        request["entity"] = JsonOf(*entity);
        json storedLinks = json::object();
        for (const auto& [key, record] : stored) storedLinks[key] = JsonOf(*record);
        request["links"] = std::move(storedLinks);
        return JsonAnswer(request.dump(-1, ' ', false, json::error_handler_t::replace));
    } catch (const Refusal& refusal) {
        return ErrorAnswer(refusal.status, refusal.text);
    }
}

}  // namespace platformservices
