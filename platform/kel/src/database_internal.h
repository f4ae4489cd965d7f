#pragma once
// Helpers shared by the database sources (not part of the public headers).
#include "kel/database.h"

#include <memory>
#include <string>

namespace keldb {

// A calendar date and time of day (microsecond precision).
struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    int microsecond = 0;
};

// Date number <-> calendar. The number is rounded to the millisecond.
double DateNumberFromParts(const DateTimeParts& parts);
DateTimeParts PartsFromDateNumber(double dateNumber);
// "YYYY-MM-DD HH:MM:SS" (with ".fff" when the milliseconds are not zero).
std::string DateNumberToText(double dateNumber);
// Valid calendar date and time of day.
bool ValidParts(const DateTimeParts& parts);

std::string ToLowerAscii(std::string text);

// An ODBC connection; throws CKELException when the driver refuses it.
std::shared_ptr<CDBConnection> OpenOdbcConnection(const std::string& connectionString, const std::string& databaseType,
                                                  int32_t loginTimeoutSeconds);

}  // namespace keldb
