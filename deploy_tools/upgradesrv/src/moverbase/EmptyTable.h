#pragma once
// The information record of a 2024 table a step passes over because it holds no
// rows: "table <table> is empty, skipped. <label>", the label naming the element
// ("fromClass:Role", "fromLink:OrganizationChild", "toClass:code_rule"). The
// record carries the caller's file and line.
#include <source_location>
#include <string>

void LogEmptyTable(const char* function, const std::string& table, const std::string& label,
                   const std::source_location& where = std::source_location::current());
