#include "SignatureSkip.h"

#include "EmptyTable.h"
#include "UpgradeDatabase2024.h"

#include "kel/log.h"

namespace {

void Skipped(const std::source_location& where, const char* function, const std::string& text)
{
    CLog::Print(where.file_name(), static_cast<int>(where.line()), function, "infomsg", KELLogLevel::Info, text);
}

}  // namespace

bool SkippedForEmptyTable(CUpgradeDatabase2024& layer, const std::shared_ptr<CDBConnection>& connection,
                          const std::string& table, const char* function, const std::string& element,
                          const std::source_location& where)
{
    if (layer.QueryCount(connection, table) != 0) return false;
    LogEmptyTable(function, table, element, where);
    return true;
}

bool SkippedForMissingRevisions(CUpgradeDatabase2024& layer, const std::shared_ptr<CDBConnection>& connection,
                                const std::string& table, const std::string& documentClass, const std::string& link,
                                const char* function, const std::source_location& where)
{
    if (layer.ExistTable(connection, table)) return false;
    Skipped(where, function, "table " + table + " not exist, class skipped. class:" + documentClass + " fromLink:" + link);
    return true;
}
