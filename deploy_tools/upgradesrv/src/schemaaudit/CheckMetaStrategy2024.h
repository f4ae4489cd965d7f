#pragma once
// The step "CheckMeta": compares the uploaded client metadata with the shipped
// 2024 metadata of the version folder for the element types its parameter
// names, {"execute_elements": ["class", "link", "behavior"]} (checked in list
// order, words in any letter case; an unknown word is logged with 0xA4520008
// and skipped).
//
// Every run writes the whole check result to <version folder>/checkMetaError.json
// ({} when nothing failed), before any report is built. When a check failed the
// result is {"error_info": report} (blocks behavior, class, link); otherwise
// the strategy sets none. A failed check is no failure of the step: only errors
// (unreadable metadata or message file, a missing message key, a file that
// cannot be written) throw, and a throw during the checks leaves the previous
// run's file as it was.
#include <memory>
#include <string>

#include "UpgradeStrategy.h"

class CCheckResultConverter;

class CCheckMetaStrategy2024 : public CUpgradeStrategy {
public:
    CCheckMetaStrategy2024();
    CCheckMetaStrategy2024(const CCheckMetaStrategy2024& other);
    CCheckMetaStrategy2024& operator=(const CCheckMetaStrategy2024& other);
    ~CCheckMetaStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

private:
    static std::string ConversionCheckResultToString(const std::shared_ptr<const CJsonObject>& checkResult,
                                                     CCheckResultConverter& converter);
};
