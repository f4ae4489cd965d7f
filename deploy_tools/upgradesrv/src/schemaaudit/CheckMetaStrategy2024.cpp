/*
 * Runs the element checks that the step's "execute_elements" parameter names, all feeding one
 * shared JSON object, and saves that object in the version upgrade config folder on every run.
 * Only when some check failed does it turn the object into text and set that text as the step's
 * result. CSchemaAuditHelper does the comparisons per element type, and CCheckResultConverter
 * builds the report from the collected blocks.
 */
#include "CheckMetaStrategy2024.h"

#include "CheckResultConverter.h"
#include "CheckResultKeys.h"
#include "MigrationState.h"
#include "SchemaAuditCodes.h"
#include "SchemaAuditHelper.h"
#include "StrategyRegistry.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/string.h"

#include <vector>

namespace {

// Registers the strategy with the registry under this name during static initialisation.
CStrategyRegistration<CCheckMetaStrategy2024> s_registration("CCheckMetaStrategy2024");

bool Is(const std::string& word, const char* known) { return CStringHelper::StringCompare(word, known, false) == 0; }

}  // namespace

CCheckMetaStrategy2024::CCheckMetaStrategy2024() = default;
CCheckMetaStrategy2024::CCheckMetaStrategy2024(const CCheckMetaStrategy2024& other) = default;
CCheckMetaStrategy2024& CCheckMetaStrategy2024::operator=(const CCheckMetaStrategy2024& other) = default;
CCheckMetaStrategy2024::~CCheckMetaStrategy2024() = default;

void CCheckMetaStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const std::vector<std::string> elements = GetParameter()->GetStringArrayValue("execute_elements");

    // Each check runs even after an earlier one failed, so the saved file holds every difference.
    // An unknown word is only logged and does not clear this flag.
    bool passed = true;
    auto checkResult = std::make_shared<CJsonObject>();
    CSchemaAuditHelper helper(handlerContext, migrationState);
    for (const std::string& element : elements) {
        if (Is(element, "class")) {
            if (!helper.CheckMetaClasses(checkResult)) passed = false;
        } else if (Is(element, "link")) {
            if (!helper.CheckMetaLinks(checkResult)) passed = false;
        } else if (Is(element, "behavior")) {
            if (!helper.CheckMetaBehaviors(checkResult)) passed = false;
        } else {
            KEL_LOG_ERROR("CCheckMetaStrategy2024::Invoke", "meta element check type error.type:" + element,
                          SchemaAuditCode::CheckTypeError);
        }
    }

    checkResult->SaveToFile(migrationState.GetVersionUpgradeCfgPath() + "/checkMetaError.json");
    if (passed) return;

    CCheckResultConverter converter(handlerContext, migrationState);
    auto result = std::make_shared<CJsonObject>();
    result->SetStringValue("error_info", ConversionCheckResultToString(checkResult, converter));
    SetResult(result);
}

std::string CCheckMetaStrategy2024::ConversionCheckResultToString(const std::shared_ptr<const CJsonObject>& checkResult,
                                                                  CCheckResultConverter& converter)
{
    std::string text;
    // The report order is fixed as behaviour, class, link, whatever order the parameter listed. A
    // type that was not checked has no block and is skipped. One converter serves all three, so
    // its message file is read once.
    for (const CheckResultKeys* keys : {&kBehaviorResultKeys, &kClassResultKeys, &kLinkResultKeys}) {
        std::shared_ptr<const CJsonObject> typeRecord = TryGetJsonObject(*checkResult, keys->type);
        if (typeRecord) {
            converter.ConversionMetaInfo(keys->type, keys->inserted, keys->deleted, keys->updated, typeRecord, text);
        }
    }
    return text;
}
