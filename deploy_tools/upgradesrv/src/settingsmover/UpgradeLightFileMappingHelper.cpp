/*
 * Converts each uploaded light-file mapping file into one configuration item and writes it through
 * CSettingsMoverHelper. Upgrade lists the files and, for each one, builds a fresh "content" object
 * whose "lightweight_file_mapping" array gets one item per source mapping. It then writes that
 * object, with one helper serving every write. FileTypeNumber turns the text type into an int and
 * rethrows after logging, so a bad value stops the loop while earlier files stay written.
 */
#include "UpgradeLightFileMappingHelper.h"

#include "SettingsMoverHelper.h"
#include "UploadedConfig.h"

#include "kel/json.h"
#include "kel/log.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Function name used in this file's log records and handed to the file lister.
const char* const kUpgrade = "CUpgradeLightFileMappingHelper::Upgrade";

// "FileType" as the standard decimal conversion reads it ("12ab" is 12); a
// text that is no number ends the step with the standard error, after a
// record that names the file and the value.
int32_t FileTypeNumber(const std::string& fileType, const std::string& file)
{
    try {
        // std::stoi reads leading digits after optional whitespace and sign, so "7" gives 7 and "
        // 7x" gives 7. It throws std::invalid_argument when there is no leading number and
        // std::out_of_range past the int range.
        return std::stoi(fileType);
    } catch (const std::exception& e) {
        CLog::Print(__FILE__, __LINE__, kUpgrade, "errormsg", KELLogLevel::Error,
                    "FileType [" + fileType + "] of " + file + " is not a 32-bit number: " + e.what());
        // Rethrows the same exception object, so the step ends with the standard error type rather
        // than a wrapped one.
        throw;
    }
}

}  // namespace

CUpgradeLightFileMappingHelper::CUpgradeLightFileMappingHelper(CHandlerContext& handlerContext,
                                                               CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CUpgradeLightFileMappingHelper::CUpgradeLightFileMappingHelper(const CUpgradeLightFileMappingHelper& other) = default;

CUpgradeLightFileMappingHelper::~CUpgradeLightFileMappingHelper() = default;

void CUpgradeLightFileMappingHelper::Upgrade()
{
    const std::vector<std::string> files = UploadedConfigFiles(GetHandlerContext(), GetMigrationState(), "client_config",
                                                               "PlatformCfg/UICfg/LightFileMapping", kUpgrade);
    CSettingsMoverHelper helper(GetHandlerContext(), GetMigrationState());
    for (const std::string& file : files) {
        CJsonObject document;
        document.CreateFromFile(file);
        const auto value = std::make_shared<CJsonObject>();
        auto content = AllocateObjectValueUniquePtr(*value, "content");
        // The array is set empty first, so a file with no mappings still writes
        // "lightweight_file_mapping": [] instead of omitting the member.
        SetJsonObjectList(*content, "lightweight_file_mapping", std::vector<std::shared_ptr<CJsonObject>>{});
        for (const auto& mapping : GetJsonObjectList(document, "LightFileMapping")) {
            auto item = AllocateObjectListValueUniquePtr(*content, "lightweight_file_mapping");
            item->SetStringValue("file_type", mapping->GetStringValue("FileExt"));
            item->SetInt32Value("file_type_number", FileTypeNumber(mapping->GetStringValue("FileType"), file));
            // The single light extension is wrapped in a one-element array: "pdf" becomes ["pdf"].
            item->SetStringArrayValue("lightweight_file_type", {mapping->GetStringValue("LightFileExt")});
            // Always an empty string; the source mapping has no value for it.
            item->SetStringValue("redline_markup_lightweight_file_type", "");
        }
        // One write per file, so each item holds only that file's mappings and a later file writes
        // the same item name again.
        helper.UpdateDbConfig("documentation_management", "lightweight", "file_type_to_lightweight_file_type", value);
    }
}
