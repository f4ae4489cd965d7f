// The new model's sample installation: metadata elements and the target tables
// and sequences that the dictionary describes.
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"

#include "MetaElements.h"

#include "kel/meta.h"
#include "kel/string.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace testsupport {

namespace {

// Lower-cases the property type and maps it to a PostgreSQL column type. Any unlisted type becomes
// varchar of the property's length, or varchar(255) when the length is 0 or negative; a length of
// 40 gives varchar(40).
std::string ColumnType(const CMetaProperty& p)
{
    std::string type = p.GetType();
    CStringHelper::ToLower(type);
    if (type == "primary_key" || type == "int64") return "bigint";
    if (type == "int8" || type == "int16" || type == "int32") return "integer";
    if (type == "boolean") return "smallint";
    if (type == "float32" || type == "float64" || type == "money") return "double precision";
    if (type == "date") return "date";
    if (type == "datetime") return "timestamp";
    if (type == "text" || type == "json_object") return "text";
    return "varchar(" + std::to_string(p.GetLength() > 0 ? p.GetLength() : 255) + ")";
}

// Each property appends "field type, ", so the PRIMARY KEY clause closes the list after the
// trailing comma. The key is the last property whose type is exactly "primary_key"; this check is
// case-sensitive, unlike ColumnType. For a history table, snapshot columns are added and
// snapshot_object_id joins the key, so a key "id" becomes "id, snapshot_object_id".
std::string TableDdl(const std::string& table, const CMetaPropertyList& properties, bool history)
{
    std::string sql = "CREATE TABLE IF NOT EXISTS " + table + " (";
    std::string key;
    for (const auto& p : properties) {
        sql += p->GetField() + " " + ColumnType(*p) + ", ";
        if (p->GetType() == "primary_key") key = p->GetField();
    }
    if (history) {
        sql += "snapshot_object_id bigint NOT NULL, snapshot_internal_name varchar(64), ";
        key += key.empty() ? "snapshot_object_id" : ", snapshot_object_id";
    }
    return sql + "PRIMARY KEY (" + key + "))";
}

}  // namespace

void CreatePlatformModel(OdbcSession& target)
{
    CreatePlatformModel(target, {});
}

// Installs the documents from the two fixture folders and then from moreFolders, in that order,
// and keeps one dictionary row per document. All rows are loaded into the dictionary before any
// class is queried. Each "class" or "link" element then gets its table, a history table when it
// names one, and a sequence called seq_id_ followed by its internal name.
void CreatePlatformModel(OdbcSession& target, const std::vector<std::filesystem::path>& moreFolders)
{
    std::vector<CMetaDictionary::Row> rows;
    std::vector<std::string> tableElements;
    std::vector<std::filesystem::path> folders = {MetaElementFixtures(), PlatformModelFixtures()};
    folders.insert(folders.end(), moreFolders.begin(), moreFolders.end());
    for (const auto& folder : folders) {
        for (const nlohmann::json& doc : InstallMetaElementDocuments(target, folder)) {
            // at() throws if meta_type or internal_name is missing. The third field is fixed at 0,
            // and the last field holds the whole document serialised back to JSON text.
            CMetaDictionary::Row row{doc.at("meta_type").get<std::string>(), doc.at("internal_name").get<std::string>(),
                                     0, doc.dump()};
            if (row.metaType == "class" || row.metaType == "link") tableElements.push_back(row.internalName);
            rows.push_back(std::move(row));
        }
    }
    CMetaDictionary dictionary;
    dictionary.LoadRows(rows);
    for (const std::string& name : tableElements) {
        auto cls = dictionary.QueryClass(name);
        target.Exec(TableDdl(cls->GetTableName(), cls->GetProperties(), false));
        // Only classes with a non-empty history table name get the history DDL, which carries the
        // extra snapshot key column.
        if (!cls->GetHistoryTableName().empty())
            target.Exec(TableDdl(cls->GetHistoryTableName(), cls->GetHistoryProperties(), true));
        target.Exec("CREATE SEQUENCE IF NOT EXISTS seq_id_" + cls->GetInternalName());
    }
}

}  // namespace testsupport
