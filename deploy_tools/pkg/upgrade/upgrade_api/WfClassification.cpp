/*
 * Serves the workflow template classification data of the upgrade tool.
 * QueryWorkflowTemplateClassification joins a released classification lookup with a release config
 * that maps classifications to use-type lookups. For each use type found, it returns the
 * classification together with that use type's items. QueryOriginalWorkflowTemplate runs the
 * QueryWorkflowTemplate upgrade strategy and returns its template list. SaveWorkflowTemplateInfo
 * merges posted items into wftemplate_classification.json of the current version, under a
 * process-wide mutex. The strategy's result, the posted body and the stored file all share the
 * same lenient decoding of template items.
 */
#include "deploy_tools/pkg/upgrade/upgrade_api/WfClassification.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "deploy_tools/pkg/setupkit/utils/Text.h"
#include "deploy_tools/pkg/upgrade/jsontext/JsonText.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/ConfigDb.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Strategy.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Version.h"
#include "pkg/config/ConfigItem.h"
#include "pkg/meta/Errors.h"
#include "pkg/meta/OdbcQuery.h"
#include "pkg/rdb/Odbc.h"
#include "pkg/web/Bind.h"
#include "pkg/web/Context.h"
#include "pkg/web/Reply.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <map>
#include <mutex>

namespace upgrade_api {

using errorhandler::KELError;
using kelwebserverhelper::RespondError;
using nlohmann::json;
using setupkit::AdminLogger;

namespace {

// Used by both element queries. It sets ByState and ByInternalName and leaves ByOwnerType unset.
const meta::QueryElementFilter kReleasedByName{.ByState = true, .ByOwnerType = false, .ByInternalName = true,
                                               .IgnoreType = false};

// {"internal_name", "display_name"} of a lookup or a lookup item.
nlohmann::ordered_json OrderedElement(const meta::Element& e)
{
    // Keys come out as internal_name, then display_name. A null display name is sent as JSON null,
    // otherwise as an object whose keys, coming from a std::map, are ascending.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["internal_name"] = e.InternalName;
    if (e.DisplayName.IsNull()) {
        j["display_name"] = nullptr;
    } else {
        j["display_name"] = nlohmann::ordered_json(static_cast<const std::map<std::string, std::string>&>(e.DisplayName));
    }
    return j;
}

const meta::Lookup* AsLookup(const std::shared_ptr<meta::ElementRecorder>& record)
{
    // Null for a record that is not a LookupRecord; callers skip such records.
    auto lookup = std::dynamic_pointer_cast<meta::LookupRecord>(record);
    return lookup ? lookup->Meta.get() : nullptr;
}

// ---- Old templates and the classification file ----

struct WfTemplateItem {
    // Stays 0 when absent. Its decimal text is the item's key in the classification file.
    int32_t object_id = 0;
    std::string name;
    std::string file_name;
    std::string classification;
    std::string use_type;
};

// An item of a JSON text; members match exactly or without regard to case,
// unknown ones are ignored, missing or null ones stay empty.
Error DecodeItem(const json& j, WfTemplateItem& out)
{
    // A null item is no error and leaves out untouched, so it decodes as all defaults.
    if (j.is_null()) return {};
    if (!j.is_object()) return Error::New("json: a workflow template item must be an object");
    if (const json* id = jsontext::FoldedMember(j, "object_id"); id != nullptr && !id->is_null()) {
        const bool integer = id->is_number_integer() || id->is_number_unsigned();
        // Floats are refused and integers must fit int32. Example: 3000000000 parses as unsigned
        // and exceeds INT32_MAX, so it is refused; -5 parses as signed and is kept.
        if (!integer || (id->is_number_unsigned() && id->get<uint64_t>() > INT32_MAX) ||
            (!id->is_number_unsigned() && (id->get<int64_t>() < INT32_MIN || id->get<int64_t>() > INT32_MAX))) {
            return web::MemberKindError("object_id", "a 32-bit integer");
        }
        // Reading through int64 is exact for both kinds here, since the range was checked above.
        out.object_id = static_cast<int32_t>(id->get<int64_t>());
    }
    Error e;
    if (!e) e = jsontext::FoldedString(j, "name", out.name);
    if (!e) e = jsontext::FoldedString(j, "file_name", out.file_name);
    if (!e) e = jsontext::FoldedString(j, "classification", out.classification);
    if (!e) e = jsontext::FoldedString(j, "use_type", out.use_type);
    return e;
}

Result<std::vector<WfTemplateItem>> DecodeItems(const json* list, const char* key)
{
    std::vector<WfTemplateItem> items;
    // An absent or null list is an empty result, not an error, while one bad item fails the whole
    // list.
    if (list == nullptr || list->is_null()) return items;
    if (!list->is_array()) return web::MemberKindError(key, "an array");
    for (const auto& j : *list) {
        WfTemplateItem item;
        if (Error e = DecodeItem(j, item)) return e;
        items.push_back(std::move(item));
    }
    return items;
}

nlohmann::ordered_json ItemJson(const WfTemplateItem& item)
{
    nlohmann::ordered_json j;
    // Members are written in this fixed order, whatever order they arrived in.
    j["object_id"] = item.object_id;
    j["name"] = item.name;
    j["file_name"] = item.file_name;
    j["classification"] = item.classification;
    j["use_type"] = item.use_type;
    return j;
}

std::string ClassificationFileText(const std::map<std::string, WfTemplateItem>& items)
{
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    // The map orders keys as text, so id 10 is written before 9. The dump is indented by two
    // before EscapeMarkup is applied.
    for (const auto& [key, item] : items) root[key] = ItemJson(item);
    return jsontext::EscapeMarkup(root.dump(2, ' ', false, json::error_handler_t::replace));
}

// Saves of one process take turns, so none loses what another merged.
std::mutex g_saveMutex;

Result<std::map<std::string, WfTemplateItem>> ReadClassificationFile(const std::string& path)
{
    std::map<std::string, WfTemplateItem> items;
    struct stat st{};
    // A file that does not exist yet is an empty map, so the first save creates it; any other stat
    // failure is an error.
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return items;
        return errorhandler::SysError("stat", path, errno);
    }
    auto text = setupkit::filesystem::ReadFileByPath(path);
    if (text.err) return text.err;
    json j = json::parse(text.value, nullptr, false);
    if (j.is_discarded()) return Error::New("json: " + path + " is not valid JSON");
    // A file holding only null also counts as empty. Keys of an object are kept as found, whatever
    // object_id their items carry.
    if (j.is_null()) return items;
    if (!j.is_object()) return Error::New("json: " + path + " must hold an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        WfTemplateItem item;
        if (Error e = DecodeItem(it.value(), item)) return e;
        items[it.key()] = std::move(item);
    }
    return items;
}

Result<std::string> ClassificationFilePath()
{
    auto root = setupkit::filesystem::GetWorkSpacePath();
    if (root.err) return root.err;
    auto version = readVersion();
    if (version.err) return version.err;
    // The version names one folder of supported_version.
    if (Error e = CheckVersionName(version.value)) return e;
    // Example: version v2 gives
    // <workspace>/install/upgrade/supported_version/v2/client/workflow_template/wftemplate_classification.json.
    // An empty version gives a double slash that lexically_normal collapses.
    std::filesystem::path client = root.value + "/install/upgrade/supported_version/" + version.value + "/client";
    return (client / "workflow_template" / "wftemplate_classification.json").lexically_normal().string();
}

}  // namespace

Result<std::shared_ptr<meta::ElementRecorder>> queryEnableElement(rdb::Conner& executor, const std::string& type,
                                                                  const std::string& internalName)
{
    meta::OdbcQuery query = meta::NewOdbcQueryWithConner(executor, setupkit::AdminLoggerPtr());
    auto records = query.QueryElementRecord({meta::kStateRelease, 0, type, internalName}, kReleasedByName);
    if (records.err) return records.err;
    // Exactly one released record is required. Zero or several give the data-corruption error,
    // wrapped with the name and keeping it as the cause.
    if (records.value.size() != 1) {
        const Error& corruption = meta::ErrDataCorruption();
        return Error::WithCause(
            errorhandler::Sprintf("%s has too many meta elements %s", corruption.Text(), internalName), corruption);
    }
    return records.value.front();
}

Result<std::vector<std::shared_ptr<meta::ElementRecorder>>> queryEnableElements(
    rdb::Conner& executor, const std::string& type, const std::vector<std::string>& internalNames, bool reduce)
{
    using List = std::vector<std::shared_ptr<meta::ElementRecorder>>;
    // No names, no query.
    if (internalNames.empty()) return List{};
    meta::OdbcQuery query = meta::NewOdbcQueryWithConner(executor, setupkit::AdminLoggerPtr());
    auto records = query.QueryElementRecords({meta::kStateRelease, 0, type, internalNames}, kReleasedByName);
    if (records.err) return records.err;
    // Without reduce every record comes back in the query's order, duplicates included.
    if (!reduce) return List(records.value.begin(), records.value.end());
    // One per name, in the order the names first came.
    List reduced;
    std::map<std::string, size_t> at;
    for (const auto& record : records.value) {
        const std::string& name = record->MetaElement()->InternalName;
        auto found = at.find(name);
        if (found == at.end()) {
            at[name] = reduced.size();
            reduced.push_back(record);
        } else if (record->PersistenceColumns().OwnerType <= reduced[found->second]->PersistenceColumns().OwnerType) {
            reduced[found->second] = record;
        }
    }
    return reduced;
}

Result<config::ConfigItem> queryReleaseConfig(rdb::DB& db, const std::string& topLevelCatalog,
                                              const std::string& secondLevelCatalog,
                                              const std::string& thirdLevelCatalog, const std::string& configDirectory,
                                              const std::string& configName)
{
    // Each catalog part is lowercased, so callers may pass any case.
    config::ConfigKey key{0,
                          "",
                          setupkit::utils::ToLower(topLevelCatalog),
                          setupkit::utils::ToLower(secondLevelCatalog),
                          setupkit::utils::ToLower(thirdLevelCatalog),
                          setupkit::utils::ToLower(configDirectory),
                          setupkit::utils::ToLower(configName)};
    auto mgr = config::NewConfigMgr(db);
    if (mgr.err) return mgr.err;
    auto item = config::QueryReleaseItemsWithMaxOwnerType(*mgr.value, 2, AdminLogger(), key);
    if (item.err) return item.err;
    // Having no released item is an error whose text carries the lowercased parts.
    if (!item.value) {
        return Error(KELError{0xa4c00025,
                              "Config is invalid path is" + key.TopLevelCatalog + " " + key.SecondLevelCatalog + " " +
                                  key.ThirdLevelCatalog + " " + key.ConfigDirectory + " " + key.ConfigName,
                              1, 0});
    }
    return *item.value;
}

void QueryWorkflowTemplateClassification(web::Context& c)
{
    logging::Logger& log = AdminLogger();
    auto db = setDbInfoFromEtcd();
    if (db.err) {
        log.ErrErr("setDbInfoFromEtcd", db.err);
        c.ErrorObject(500, db.err.Text());
        return;
    }
    // The request's own handle and connection, closed on every way out.
    struct Closer {
        std::shared_ptr<rdb::DB> db;
        std::shared_ptr<rdb::Conn> conn;
        // The connection is closed before the database. conn stays null until GetConn succeeds, so
        // an earlier return closes only the database.
        ~Closer()
        {
            if (conn) conn->Close();
            db->Close();
        }
    } owned{db.value, nullptr};
    auto conn = db.value->GetConn();
    if (conn.err) {
        log.ErrErr("db.Conn", conn.err);
        RespondError(c, 500, conn.err);
        return;
    }
    owned.conn = conn.value;

    // The classification lookup must exist as exactly one released record, otherwise the request
    // ends with 500.
    auto classification = queryEnableElement(*conn.value, meta::kLookup, kClassificationLookup);
    if (classification.err) {
        log.ErrErr("queryEnableElement " + std::string(kClassificationLookup), classification.err);
        RespondError(c, 500, classification.err);
        return;
    }
    auto item = queryReleaseConfig(*db.value, "plm", "service_config", "workflow_meta", "template",
                                   "classification_to_use_type");
    if (item.err) {
        log.ErrErr("queryReleaseConfig", item.err);
        c.ErrorObject(500, item.err.Text());
        return;
    }
    // The content maps a classification to its use-type lookup; every value is a text.
    std::map<std::string, std::string> useTypeOf;
    // Content that is not an object leaves the map empty and the reply null, while one non-text
    // value fails the whole request.
    if (item.value.Content.is_object()) {
        for (auto it = item.value.Content.begin(); it != item.value.Content.end(); ++it) {
            if (!it.value().is_string()) {
                Error e = web::MemberKindError(it.key(), "a text");
                log.ErrErr("json.Unmarshal templateClassCfgResult", e);
                RespondError(c, 500, e);
                return;
            }
            useTypeOf[it.key()] = it.value().get<std::string>();
        }
    }
    std::vector<std::string> useTypeNames;
    std::map<std::string, const meta::Element*> classificationOf;  // use-type lookup -> the last classification naming it
    const meta::Lookup* lookup = AsLookup(classification.value);
    if (lookup != nullptr) {
        // Classifications are visited in the lookup's item order and only mapped ones are kept. A
        // use-type name is pushed twice when two classifications share it; reduce in the query
        // removes the duplicate.
        for (const meta::Element& cls : lookup->Items) {
            auto found = useTypeOf.find(cls.InternalName);
            if (found == useTypeOf.end()) continue;
            useTypeNames.push_back(found->second);
            classificationOf[found->second] = &cls;
        }
    }
    auto useTypes = queryEnableElements(*conn.value, meta::kLookup, useTypeNames, true);
    if (useTypes.err) {
        log.ErrErr("queryEnableElements", useTypes.err);
        RespondError(c, 500, useTypes.err);
        return;
    }
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    // Entries follow the order of the reduced records, not of the classifications. Example: config
    // {"doc": "doc_use"} with lookup items doc and part queries only doc_use and sends one entry,
    // for doc.
    for (const auto& record : useTypes.value) {
        auto cls = classificationOf.find(record->MetaElement()->InternalName);
        const meta::Lookup* useTypeLookup = AsLookup(record);
        if (cls == classificationOf.end() || useTypeLookup == nullptr) continue;
        nlohmann::ordered_json entry = OrderedElement(*cls->second);
        // items starts as null and push_back turns it into an array, so a use-type lookup without
        // items gives use_types null, not [].
        nlohmann::ordered_json items = nullptr;
        for (const meta::Element& useType : useTypeLookup->Items) items.push_back(OrderedElement(useType));
        entry["use_types"] = items;
        entries.push_back(std::move(entry));
    }
    // No entries at all are answered with the text null.
    c.JSONText(200, entries.empty() ? "null" : entries.dump(-1, ' ', false, json::error_handler_t::replace));
}

void QueryOriginalWorkflowTemplate(web::Context& c)
{
    logging::Logger& log = AdminLogger();
    auto state = newMigrationState();
    if (state.err) {
        log.ErrErr("newMigrationState failed.", state.err);
        c.ErrorObject(500, state.err.Text());
        return;
    }
    // The runner's buffer is released when this request ends, also after a failure.
    auto result = upgradeinterop::InvokeUpgradeStrategy(state.value, "QueryWorkflowTemplate");
    if (result.err) {
        log.ErrErr("upgradeinterop.InvokeUpgradeStrategy(QueryWorkflowTemplate)", result.err);
        c.ErrorObject(500, result.err.Text());
        return;
    }
    json j = json::parse(result.value.ByteArr, nullptr, false);
    Error err;
    if (j.is_discarded() || !(j.is_object() || j.is_null())) err = Error::New("json: the strategy's result is no object");
    // Each stage runs only while err is unset. A missing or null step leaves list null, and member
    // names are found through FoldedMember.
    const json* step = err ? nullptr : jsontext::FoldedMember(j, "queryworkflowtemplate");
    if (!err && step != nullptr && !step->is_null() && !step->is_object())
        err = web::MemberKindError("queryworkflowtemplate", "an object");
    const json* list = (err || step == nullptr) ? nullptr : jsontext::FoldedMember(*step, "workflow_template");
    auto items = err ? Result<std::vector<WfTemplateItem>>(err) : DecodeItems(list, "workflow_template");
    if (items.err) {
        log.ErrErr("json.Unmarshal resultBody", items.err);
        c.ErrorObject(500, items.err.Text());
        return;
    }
    // A missing or null workflow_template is answered with null, while an empty array is answered
    // with [].
    if (list == nullptr || list->is_null()) {
        c.JSONText(200, "null");
        return;
    }
    nlohmann::ordered_json reply = nlohmann::ordered_json::array();
    for (const WfTemplateItem& item : items.value) reply.push_back(ItemJson(item));
    c.JSONText(200, reply.dump(-1, ' ', false, json::error_handler_t::replace));
}

void SaveWorkflowTemplateInfo(web::Context& c)
{
    logging::Logger& log = AdminLogger();
    auto body = web::BindJSON(c.Body());
    // Items come from the body's data member. A body without data posts nothing but still reads
    // and rewrites the file.
    auto posted = body.err ? Result<std::vector<WfTemplateItem>>(body.err)
                           : DecodeItems(jsontext::FoldedMember(body.value, "data"), "data");
    if (posted.err) {
        log.ErrErr("c.ShouldBindJSON", posted.err);
        c.ErrorObject(400, posted.err.Text());
        return;
    }
    auto path = ClassificationFilePath();
    if (path.err) {
        log.ErrErr("the classification file's path", path.err);
        c.ErrorObject(500, path.err.Text());
        return;
    }
    // The lock covers read, merge and write, so two saves in this process cannot interleave. The
    // path and version are taken before the lock.
    std::lock_guard<std::mutex> lock(g_saveMutex);
    auto items = ReadClassificationFile(path.value);
    if (items.err) {
        log.ErrErr("read " + path.value, items.err);
        c.ErrorObject(500, items.err.Text());
        return;
    }
    // Keys are the object_id as decimal text. A posted item replaces the stored one with the same
    // id, later posted items win over earlier ones, and an item without object_id is keyed 0.
    for (const WfTemplateItem& item : posted.value) items.value[std::to_string(item.object_id)] = item;
    // Read, write and execute for everybody, less the umask, as the file has always been made.
    if (Error e = jsontext::WriteReplacing(path.value, ClassificationFileText(items.value), 0777)) {
        log.ErrErr("os.WriteFile " + path.value, e);
        c.ErrorObject(500, e.Text());
        return;
    }
    c.Success();
}

}  // namespace upgrade_api
