#pragma once
// The first work of the configuration step: each light-file mapping file of
// the uploaded client configuration ("<version>/client/client_config/Cfg/
// <language>/GlobalCfg/PlatformCfg/UICfg/LightFileMapping/*") becomes the
// configuration item "documentation_management"/"lightweight"/
// "file_type_to_lightweight_file_type":
//   {"LightFileMapping": [{"FileType": "7", "FileExt": "dwg", "LightFileExt": "pdf"}]}
//   -> {"content": {"lightweight_file_mapping": [{"file_type": "dwg", "file_type_number": 7,
//        "lightweight_file_type": ["pdf"], "redline_markup_lightweight_file_type": ""}]}}
// One write per file, in name order, each carrying that file's mappings only.
//
// Failures end the step: a folder that cannot be listed (nothing written), a
// file without the array, a "FileType" that does not start with a number
// (std::invalid_argument) or leaves the 32-bit range (std::out_of_range), a
// refused write; items written for earlier files stay.
#include "SupportUpgradeHandler.h"

class CUpgradeLightFileMappingHelper : public CSupportUpgradeHandler {
public:
    CUpgradeLightFileMappingHelper(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeLightFileMappingHelper(const CUpgradeLightFileMappingHelper& other);
    ~CUpgradeLightFileMappingHelper() override;

    void Upgrade();
};
