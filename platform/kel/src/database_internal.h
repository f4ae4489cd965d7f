#pragma once
// Helpers shared by the database sources (not part of the public headers).
#include "kel/database.h"
#include "kel/date.h"

#include <memory>
#include <string>

namespace keldb {

// Date number <-> calendar parts (kel/date.h) with sub-millisecond parts rounded;
// out-of-range values throw CKELException.
double DateNumberFromParts(const KELDateParts& parts, int microsecond);
KELDateParts PartsFromDateNumber(double dateNumber);

std::string ToLowerAscii(std::string text);
// The text without blanks, tabs, carriage returns and line feeds at either end.
std::string Trim(const std::string& text);

// An ODBC connection; throws CKELException when the driver refuses it.
std::shared_ptr<CDBConnection> OpenOdbcConnection(const std::string& connectionString, const std::string& databaseType,
                                                  int32_t loginTimeoutSeconds);

}  // namespace keldb
