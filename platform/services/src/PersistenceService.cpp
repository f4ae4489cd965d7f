#include "PersistenceService.h"

#include "kel/database.h"
#include "kel/meta.h"
#include "kel/string.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace platformservices {
namespace {

using json = nlohmann::ordered_json;

// A refusal of the request itself (its answer status and text).
struct Refusal {
    int status;
    std::string text;
};

// Names from the metadata go into statement text: letters, digits and "_" only.
const std::string& Identifier(const std::string& name, const std::string& what)
{
    const bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9') &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                       });
    if (!plain) throw Refusal{500, "the metadata names an invalid " + what + " [" + name + "]"};
    return name;
}

int64_t NextObjectId(const std::shared_ptr<CDBConnection>& connection, const std::string& className)
{
    const std::string sequence = Identifier("seq_id_" + className, "sequence");
    std::string sql;
    switch (connection->GetDatabaseType()) {
        case DBTYPE_POSTGRESQL: sql = "select nextval('" + sequence + "')"; break;
        case DBTYPE_SQLSERVER: sql = "select next value for " + sequence; break;
        case DBTYPE_ORACLE: sql = "select " + sequence + ".nextval from dual"; break;
        default: throw Refusal{500, "unsupported database type [" + connection->GetDatabaseTypeName() + "]"};
    }
    CRecordsetWrapper rs(connection->Execute(sql, {}, true));
    if (rs.IsEof()) throw Refusal{500, "the sequence [" + sequence + "] gave no value"};
    return rs.GetInt64FieldByIndex(0);
}

DBVariantValue ValueOf(const json& value)
{
    if (value.is_null()) return DBVariantValue();
    if (value.is_string()) return DBVariantValue(value.get<std::string>());
    if (value.is_boolean()) return DBVariantValue(value.get<bool>());
    if (value.is_number_integer()) return DBVariantValue(value.get<int64_t>());
    if (value.is_number()) return DBVariantValue(value.get<double>());
    return DBVariantValue(value.dump());  // objects and arrays as JSON text
}

// Inserts the object's members into the class's table; every member must be a
// property of the class.
void Insert(const std::shared_ptr<CDBConnection>& connection, const CMetaClass& cls, const json& object)
{
    std::string columns, marks;
    std::vector<DBParameter> parameters;
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::shared_ptr<CMetaProperty> property = cls.FindProperty(it.key());
        if (!property) throw Refusal{400, "[" + it.key() + "] is not a property of [" + cls.GetInternalName() + "]"};
        columns += (columns.empty() ? "" : ", ") + Identifier(property->GetField(), "column");
        marks += marks.empty() ? "?" : ", ?";
        parameters.push_back({"@" + property->GetField(), ValueOf(it.value())});
    }
    connection->Execute("insert into " + Identifier(cls.GetTableName(), "table") + " (" + columns + ") values (" + marks +
                            ")",
                        parameters, false);
}

// The member of `object` whose name matches `key` without regard to case, set to
// `value` (added when there is none).
void SetMember(json& object, const std::string& key, json value)
{
    for (auto it = object.begin(); it != object.end(); ++it)
        if (CStringHelper::StringCompare(it.key(), key, false) == 0) {
            it.value() = std::move(value);
            return;
        }
    object[key] = std::move(value);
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

    json request = json::parse(exchange.body, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("entity") || !request["entity"].is_object())
        return ErrorAnswer(400, "the body is not {\"entity\": {...}, ...}");
    json links = request.value("links", json::object());
    if (!links.is_object()) return ErrorAnswer(400, "\"links\" is not an object");
    for (auto it = links.begin(); it != links.end(); ++it)
        if (!it->is_object()) return ErrorAnswer(400, "the link [" + it.key() + "] is not an object");

    try {
        std::shared_ptr<CMetaDictionary> dictionary = m_dictionary();
        if (!dictionary) return ErrorAnswer(503, "the persistence service has no metadata dictionary");
        std::shared_ptr<CMetaClass> cls;
        try {
            cls = dictionary->QueryClass(c[0]);
        } catch (const CKELException&) {
            return ErrorAnswer(404, "unknown class [" + c[0] + "]");
        }
        std::shared_ptr<CDBConnection> connection = m_businessDatabase();
        std::shared_ptr<CDBTransaction> shared;
        CKELStatus status = connection->GetTransaction(shared);
        if (status.Failed()) throw CKELException(status.GetErrorCode(), status.GetErrorMessage());
        CTransaction transaction(shared);
        transaction.BeginTrans();

        json entity = request["entity"];
        const int64_t id = NextObjectId(connection, cls->GetInternalName());
        SetMember(entity, "internal_name", cls->GetInternalName());
        SetMember(entity, "object_id", id);
        Insert(connection, *cls, entity);

        json storedLinks = json::object();
        for (auto it = links.begin(); it != links.end(); ++it) {
            std::shared_ptr<CMetaLink> link;
            try {
                link = dictionary->QueryLink(it.key());
            } catch (const CKELException&) {
                return ErrorAnswer(404, "unknown link [" + it.key() + "]");
            }
            json value = it.value();
            SetMember(value, "internal_name", link->GetInternalName());
            SetMember(value, "object_id", NextObjectId(connection, link->GetInternalName()));
            SetMember(value, "roleb_internal_name", cls->GetInternalName());
            SetMember(value, "roleb_object_id", id);
            Insert(connection, *link, value);
            storedLinks[it.key()] = std::move(value);
        }
        status = transaction.CommitTrans();
        if (status.Failed()) throw CKELException(status.GetErrorCode(), status.GetErrorMessage());
        request["entity"] = std::move(entity);
        request["links"] = std::move(storedLinks);
        return JsonAnswer(request.dump(-1, ' ', false, json::error_handler_t::replace));
    } catch (const Refusal& refusal) {
        return ErrorAnswer(refusal.status, refusal.text);
    }
}

}  // namespace platformservices
