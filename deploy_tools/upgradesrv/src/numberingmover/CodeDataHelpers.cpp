/*
 * Stateless helpers for the code-data step's units. They lower-case names, complete a property
 * item's new column from a class's field dictionary, classify a middle table by existence and row
 * count, and discover a service address. Problems are reported under the caller's function name.
 */
#include "CodeDataHelpers.h"

#include "PlatformCall.h"
#include "UpgradeCodeDatabase2024.h"

#include "kel/context.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/string.h"

namespace codedata {

std::string Lower(std::string text)
{
    // The parameter is a copy, so the caller's string keeps its case.
    CStringHelper::ToLower(text);
    return text;
}

void CompleteNewColumn(CJsonObject& item,
                       const std::unordered_map<std::string, std::shared_ptr<CMetaProperty>>& fields)
{
    const std::string toProperty = Lower(item.GetStringValue("to_property"));
    const auto field = fields.find(toProperty);
    // A key present with a null pointer counts as unknown. For example, "to_property" "Price"
    // missing from fields gives to_field "price" and type "string".
    const bool known = field != fields.end() && field->second;
    item.SetStringValue("to_field", known ? field->second->GetField() : toProperty);
    item.SetStringValue("to_property_type", known ? field->second->GetType() : "string");
}

MiddleTable CheckMiddleTable(CUpgradeCodeDatabase2024& database, const std::shared_ptr<CDBConnection>& target,
                             const std::string& middleTable, int64_t legacyCount, const std::string& fromClass,
                             const char* function)
{
    // Existence is checked first, so QueryCount never runs against an absent table.
    if (!database.ExistTable(target, middleTable)) return MiddleTable::Missing;
    const int64_t middleCount = database.QueryCount(target, middleTable);
    if (middleCount == 0) return MiddleTable::Empty;
    // A count mismatch only writes an info record; the result is still Filled.
    if (middleCount != legacyCount)
        CLog::Print(__FILE__, __LINE__, function, "infomsg", KELLogLevel::Info,
                    "tableDataCount != middleDataCount.fromclass:" + fromClass + " tableDataCount=" +
                        std::to_string(legacyCount) + " middleDataCount=" + std::to_string(middleCount));
    return MiddleTable::Filled;
}

std::string DiscoverService(const std::string& service, const char* function)
{
    CGlobalContext& global = CGlobalContext::Instance();
    std::string base;
    // Discover writes the address into base, which is returned only after Check accepts the
    // status.
    CPlatformCall::Check(
        global.GetSDInterface()->Discover(service, global.GetAffinityLabel(), global.GetAntiAffinityLabel(), base),
        "KELCONTEXT->GetSDInterface()->Discover(" + service + ")", function);
    return base;
}

}  // namespace codedata
