#pragma once
// Small pieces the code-data step's operations share.
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <unordered_map>

class CDBConnection;
class CJsonObject;
class CMetaProperty;
class CUpgradeCodeDatabase2024;

namespace codedata {

std::string Lower(std::string text);

// Completes a property item with its new column: "to_field" and
// "to_property_type" of the lower-cased "to_property" in the class's field
// dictionary, or that name itself and "string" when the class lacks it.
void CompleteNewColumn(CJsonObject& item,
                       const std::unordered_map<std::string, std::shared_ptr<CMetaProperty>>& fields);

// The middle table of a 2024 table the step moves. Filled: it holds rows, so
// the table was moved before (an "infomsg" record under `function` when their
// number differs from the 2024 table's).
enum class MiddleTable { Missing, Empty, Filled };
MiddleTable CheckMiddleTable(CUpgradeCodeDatabase2024& database, const std::shared_ptr<CDBConnection>& target,
                             const std::string& middleTable, int64_t legacyCount, const std::string& fromClass,
                             const char* function);

// The base address of a platform service; a failed discovery ends with the
// record "KELCONTEXT->GetSDInterface()->Discover(<service>)" under `function`
// and the status code.
std::string DiscoverService(const std::string& service, const char* function);

}  // namespace codedata
