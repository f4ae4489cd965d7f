/*
 * Writes the skipped-empty-table information record under the caller's function, file and line.
 */
#include "EmptyTable.h"

#include "kel/log.h"

void LogEmptyTable(const char* function, const std::string& table, const std::string& label,
                   const std::source_location& where)
{
    CLog::Print(where.file_name(), static_cast<int>(where.line()), function, "infomsg", KELLogLevel::Info,
                "table " + table + " is empty, skipped. " + label);
}
