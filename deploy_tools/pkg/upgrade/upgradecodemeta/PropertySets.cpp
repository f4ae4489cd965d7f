/*
 * Builds one property set per class or link from its custom fields and attaches it to the stored
 * class or link, writing a mapping file for classes. For links, readDefinitions loads the shipped
 * and uploaded definitions, requestCustomProperties runs GetRequestUpgradeProp over the uploaded
 * properties, and the list becomes a "<new>_upgrade_propertyset" record. Classes reach
 * StoreProSetAndCustomedClass with their list ready. QueueSetAndCustomise then queues the set and,
 * only when the set is new, a customised copy of the class or link, all on the shared RunState
 * lists and name register.
 */
#include "deploy_tools/pkg/upgrade/upgradecodemeta/PropertySets.h"

#include "deploy_tools/pkg/upgrade/jsontext/JsonText.h"
#include "deploy_tools/pkg/upgrade/upgradecodemeta/CustomProps.h"
#include "pkg/log/Logger.h"
#include "pkg/meta/Errors.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace upgradecodemeta {

namespace {

constexpr const char* kSetSuffix = "_upgrade_propertyset";

// The three language keys, each with empty text, for set labels that have no translation.
meta::TextMap EmptyLanguageMap()
{
    meta::TextMap m;
    m["en-us"] = "";
    m["zh-cn"] = "";
    m["zh-tw"] = "";
    return m;
}

// The stored row to customise: the greatest owner type, a released one first
// among equals, else the first read.
std::shared_ptr<meta::ElementRecorder> Customisable(const meta::RecordList& records)
{
    // Example: rows (owner 0, release), (1, draft), (1, release) give the third. Of two released
    // rows of owner 1 the earlier stays, and an empty list gives null.
    std::shared_ptr<meta::ElementRecorder> best;
    for (const auto& r : records) {
        if (!best) {
            best = r;
            continue;
        }
        const auto& a = r->PersistenceColumns();
        const auto& b = best->PersistenceColumns();
        if (a.OwnerType > b.OwnerType ||
            (a.OwnerType == b.OwnerType && a.State == meta::kStateRelease && b.State != meta::kStateRelease)) {
            best = r;
        }
    }
    return best;
}

// Queues the set; when it is new to the store and to this run, the class or link
// (kind) of that name gets it as a customised element of owner type 1.
Error QueueSetAndCustomise(RunState& run, std::shared_ptr<meta::PropertySetRecord> set, const std::string& kind,
                           const std::string& name)
{
    const std::string setName = set->Meta->InternalName;
    // Only the internal name filters, so a stored set of any owner type or state counts as
    // present, and the class is then left as it is.
    const meta::QueryElementFilter byName{.ByInternalName = true};
    auto found = run.querier.QueryElementRecord({"", 0, meta::kPropertySet, setName}, byName);
    if (found.err && !errorhandler::ErrorIs(found.err, meta::ErrNotFound())) {
        run.log.ErrErr("querier.QueryElementRecord " + setName, found.err);
        return found.err;
    }
    if (!found.err && !found.value.empty()) {
        if (!StoredUnchanged(*set, found.value)) run.updateList.push_back(std::move(set));
        return {};
    }
    if (run.isUpgraded(setName, meta::kPropertySet)) return {};
    run.storeList.push_back(std::move(set));
    run.addUpgraded(setName, meta::kPropertySet);

    // Reached only for a set new to both the store and this run, so one set is appended per class
    // per run.
    auto element = run.querier.QueryElementRecord({"", 0, kind, name}, byName);
    if (element.err) {
        // The set was queued for a class or link that must exist to carry it.
        Error err = errorhandler::ErrorIs(element.err, meta::ErrNotFound())
                        ? Error::WithCause("the metadata store holds no " + kind + " \"" + name + "\"", element.err)
                        : element.err;
        run.log.ErrErr("querier.QueryElementRecord " + name, err);
        return err;
    }
    std::shared_ptr<meta::ElementRecorder> record = Customisable(element.value);
    // Only elements that expose property set lists can carry the set.
    auto* lists = dynamic_cast<meta::ClassLists*>(record->ToElementer().get());
    if (!lists) return Error::New("the stored " + kind + " \"" + name + "\" has no property sets");
    lists->PropertySets.push_back(setName);
    // Owner type is read before it is forced to 1. A row already customised is updated in place;
    // any other copy goes in as a new owner-type-1 row beside the original.
    const bool customisedAlready = record->PersistenceColumns().OwnerType == 1;
    record->PersistenceColumns().OwnerType = 1;
    // A class or link this run already queued is not queued again.
    if (run.isUpgraded(name, kind)) return {};
    // A row of owner type 1 gets the set in place rather than a second row beside it.
    if (customisedAlready) {
        run.updateList.push_back(std::move(record));
    } else {
        run.storeList.push_back(std::move(record));
        run.addUpgraded(name, kind);
    }
    return {};
}

Error WriteClassMapping(RunState& run, const std::string& outputFolder, const std::string& fromClass,
                        const std::string& newClass, const std::vector<std::string>& propertyList)
{
    std::error_code ec;
    std::filesystem::create_directories(outputFolder, ec);
    if (ec) {
        Error err = Error::New("mkdir " + outputFolder + ": " + ec.message());
        run.log.ErrErr("os.MkdirAll failed", err);
        return err;
    }
    ::chmod(outputFolder.c_str(), 0755);
    auto text = classMappingText(fromClass, newClass, propertyList);
    if (text.err) {
        run.log.ErrErr("json.Marshal error", text.err);
        return text.err;
    }
    // outputFolder ends in "/", as OutputFolder does, so the file is <folder><newClass>.json,
    // replaced whole.
    const std::string path = outputFolder + newClass + ".json";
    if (Error err = writeReplacing(path, text.value)) {
        run.log.ErrErr("os.WriteFile failed", err);
        return err;
    }
    return {};
}

}  // namespace

Result<std::string> classMappingText(const std::string& fromClass, const std::string& newClass,
                                     const std::vector<std::string>& propertyList)
{
    // ordered_json keeps insertion order, so from_class, to_class and properties appear in that
    // order. Each field maps to itself with conversion_method "none": ["code"] gives one entry
    // from "code" to "code".
    nlohmann::ordered_json doc;
    doc["from_class"] = fromClass;
    doc["to_class"] = newClass;
    doc["properties"] = nlohmann::ordered_json::array();
    for (const std::string& p : propertyList) {
        nlohmann::ordered_json entry;
        entry["from_property"] = p;
        entry["to_property"] = p;
        entry["conversion_method"] = "none";
        doc["properties"].push_back(std::move(entry));
    }
    std::string compact;
    try {
        // dump indents by three spaces and throws on text that is not valid UTF-8; that exception
        // becomes the returned error.
        compact = doc.dump(3);
    } catch (const nlohmann::json::exception& e) {
        return Error::New(e.what());
    }
    return jsontext::EscapeMarkup(compact);
}

Result<std::optional<std::pair<Class, Class>>> readDefinitions(RunState& run, const std::string& shippedPath,
                                                               const std::string& clientPath, bool link)
{
    using R = Result<std::optional<std::pair<Class, Class>>>;
    Class read[2];
    const std::string* paths[2] = {&shippedPath, &clientPath};
    for (int i = 0; i < 2; ++i) {
        auto file = readConfigFile(*paths[i], run.log);
        // Missing is tested first because a missing file also carries ErrNotExist. Either file
        // missing skips this class or link without error, and a missing shipped file leaves the
        // uploaded one unread.
        if (file.value.missing) return R(std::nullopt);
        if (file.err) return R(file.err);
        auto parsed = link ? parseLinkMeta(file.value.text) : parseClassMeta(file.value.text);
        if (parsed.err) run.log.ErrErr("error unmarshalling XML:" + file.value.text, parsed.err);
        // After a logged XML failure the partly read definition is still used.
        read[i] = std::move(parsed.value);
    }
    return R(std::make_pair(std::move(read[0]), std::move(read[1])));
}

Result<std::vector<std::string>> requestCustomProperties(RunState& run, const Class& shipped, const Class& client)
{
    // One seen list covers the whole uploaded definition, so a field listed twice, in any case,
    // yields one property.
    SeenList seen;
    std::vector<std::string> propertyList;
    for (const ClassProperty& p : client.properties) {
        if (Error err = GetRequestUpgradeProp(run, seen, shipped.properties, p, propertyList)) {
            run.log.ErrErr("Error GetRequestUpgradeProp: " + p.field, err);
            return err;
        }
    }
    return propertyList;
}

Error StoreProSetAndCustomedClass(RunState& run, const std::string& outputFolder,
                                  const std::vector<std::string>& propertyList, const std::string& fromClass,
                                  const std::string& newClass)
{
    // The set is queued before the file is written, so a queueing failure leaves no mapping file.
    if (propertyList.empty()) return {};
    auto set = NewUpgradeRecord(meta::NewPropertySet());
    set->Meta->InternalName = newClass + kSetSuffix;
    set->Meta->Properties.assign(propertyList.begin(), propertyList.end());
    set->Meta->DisplayName = EmptyLanguageMap();
    set->Meta->Description = EmptyLanguageMap();
    if (Error err = QueueSetAndCustomise(run, std::move(set), meta::kClass, newClass)) return err;
    return WriteClassMapping(run, outputFolder, fromClass, newClass, propertyList);
}

Error upgradeRequsetLinkMeta(RunState& run, const std::string& shippedFolder, const std::string& clientFolder)
{
    // A missing link file skips that link, and an empty custom list makes no set.
    for (const auto& [oldLink, newLink] : kRequestLinks) {
        auto links = readDefinitions(run, shippedFolder + "Relationship/" + oldLink + ".xml",
                                     clientFolder + "Relationship/" + oldLink + ".xml", true);
        if (links.err) return links.err;
        if (!links.value) continue;
        auto propertyList = requestCustomProperties(run, links.value->first, links.value->second);
        if (propertyList.err) return propertyList.err;
        if (propertyList.value.empty()) continue;
        auto set = NewUpgradeRecord(meta::NewPropertySet());
        set->Meta->InternalName = newLink + kSetSuffix;
        set->Meta->Properties.assign(propertyList.value.begin(), propertyList.value.end());
        set->Meta->DisplayName = EmptyLanguageMap();
        if (Error err = QueueSetAndCustomise(run, std::move(set), meta::kLink, newLink)) return err;
    }
    return {};
}

}  // namespace upgradecodemeta
