/*
 * Finds the JSON mapping file of a class or link under the subfolders of the version's upgrade
 * configuration, reads its target name and property list, then passes the list on to the client
 * metadata's parent and behaviour property steps. It also builds description and source-property
 * indexes, and writes one item to the configuration service by PUT. FindMappingFile only logs a
 * miss, so each reader checks for an empty path and leaves its outputs unchanged.
 */
#include "SettingsMoverHelper.h"

#include "ConfigItemPath.h"
#include "LoggedFailure.h"
#include "PlatformCall.h"

#include "MetaLookup2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/http.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/os.h"
#include "kel/string.h"

#include <vector>

CSettingsMoverHelper::CSettingsMoverHelper(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CUpgradeDataMgr2024(handlerContext, migrationState)
{
}

CSettingsMoverHelper::CSettingsMoverHelper(const CSettingsMoverHelper& other) = default;

CSettingsMoverHelper::~CSettingsMoverHelper() = default;

std::string CSettingsMoverHelper::FindMappingFile(const std::string& name, const std::string& folder,
                                                  const char* function)
{
    const std::string version = GetMigrationState().GetVersionUpgradeCfgPath();
    std::vector<std::string> subfolders;
    // A failure to list the subfolders goes through CPlatformCall::Check with the version path in
    // its message, before any file name is tried.
    CPlatformCall::Check(CFileHelper::GetSubDir(version, subfolders), "CFileHelper::GetSubDir. path:" + version,
                         function);
    const std::string fileName = MappingFileName(name);
    if (!fileName.empty()) {
        // Subfolders are tried in the order listed and the first that holds the file wins, e.g.
        // subfolder + "/link/" + file name. An empty file name skips the search and logs the miss.
        for (const std::string& subfolder : subfolders) {
            const std::string candidate = subfolder + folder + fileName;
            if (CFilePathHelper::FilePathExists(candidate)) return candidate;
        }
    }
    CLog::Print(__FILE__, __LINE__, function, "errormsg", KELLogLevel::Error, name + " config not found.");
    return std::string();
}

void CSettingsMoverHelper::ReadMapping(const std::string& file, const char* targetKey, std::string& target,
                                       PropertyList& properties)
{
    CJsonObject config;
    config.CreateFromFile(file);
    // Both outputs change only once the whole file was read.
    PropertyList items = GetJsonObjectList(config, "properties");
    target = config.GetStringValue(targetKey);
    properties = std::move(items);
}

void CSettingsMoverHelper::GetClassAllPropertyUpgradeMap(const std::string& className, std::string& toClass,
                                                         PropertyList& properties)
{
    static const char* const kFunction = "CSettingsMoverHelper::GetClassAllPropertyUpgradeMap";
    const bool part = CStringHelper::StringCompare(className, "part", false) == 0;
    // A part's mapping lies directly in each subfolder, every other class's in its class folder.
    const std::string file = FindMappingFile(className, part ? "/" : "/class/", kFunction);
    if (file.empty()) return;
    ReadMapping(file, "to_class", toClass, properties);
    const Meta2024Ptr meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    // Metadata is loaded only after a mapping was read, and its parent and behaviour steps are
    // then handed the list the file filled.
    GetParentClassProperties(meta, className, properties);
    GetClassBehaviorsProperties(meta, className, toClass, properties);
}

void CSettingsMoverHelper::GetLinkAllPropertyUpgradeMap(const std::string& linkName, std::string& toLink,
                                                        PropertyList& properties)
{
    static const char* const kFunction = "CSettingsMoverHelper::GetLinkAllPropertyUpgradeMap";
    const std::string file = FindMappingFile(linkName, "/link/", kFunction);
    if (file.empty()) return;
    ReadMapping(file, "to_link", toLink, properties);
    const Meta2024Ptr meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    // Links take no parent properties, only their behaviours'.
    GetLinkBehaviorsProperties(meta, linkName, toLink, properties);
}

void CSettingsMoverHelper::GetLookupDescToIndexDict(const std::shared_ptr<CMetaLookup2024>& lookup,
                                                    LookupDescriptionIndex& index)
{
    std::map<int32_t, std::string> items;
    lookup->GetAllLooupItem(items);
    // Items come in ascending index order; an item whose value and description cannot be read is
    // left out of the index.
    for (const auto& item : items) {
        std::string value, description;
        if (lookup->GetLookupItem(item.first, value, description)) index.emplace(description, item.first);
    }
}

void CSettingsMoverHelper::GetPropertyUpgradeMapInfoDict(const PropertyList& properties, PropertyIndex& index)
{
    for (const auto& item : properties) {
        std::string from = item->GetStringValue("from_property");
        if (from.empty()) continue;
        // Keys are lowercased, so lookups into this index must lowercase the source property name
        // too; entries with no name are skipped.
        CStringHelper::ToLower(from);
        index.emplace(from, item);
    }
}

void CSettingsMoverHelper::UpdateDbConfig(const std::string& service, const std::string& directory,
                                          const std::string& name, const std::shared_ptr<CJsonObject>& value)
{
    static const char* const kFunction = "CSettingsMoverHelper::UpdateDbConfig";
    CHandlerContext& context = GetHandlerContext();
    const std::string path = CConfigItemPath::Write(service, directory, name);
    // Only the write's status decides: a service that cannot be found fails the PUT.
    std::string address;
    (void)CGlobalContext::Instance().GetSDInterface()->Discover("config", context.GetAffinityLabel(),
                                                                context.GetAntiAffinityLabel(), address);
    CJsonObject reply;
    const CKELStatus status = CHttpRequest::Put(address, path, context.GetAuth(), *value, reply);
    // On failure FailLogged receives the path, the reply as JSON and the status's error code; on
    // success the function returns without looking at the reply.
    if (status.Failed())
        FailLogged(kFunction, "CHttpRequest::Put " + path + ".info is " + reply.ToJson(), status.GetErrorCode());
}
