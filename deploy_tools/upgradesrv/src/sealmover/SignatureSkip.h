#pragma once
// The signature migrations depend on tables other steps fill (the workflow
// templates' activities, the signatures, the document revisions). Work whose
// table is not there yet is skipped with an "infomsg" record under the
// caller's operation, file and line, so that a step that leaves it undone says
// so: once a file's middle table holds rows, a later run does not come back.
//
//   if (SkippedForEmptyTable(*layer, connection, "U_WORKFLOW_META_ACTIVITY", kFunction, "fromClass:" + name)) return;
#include <memory>
#include <source_location>
#include <string>

class CDBConnection;
class CUpgradeDatabase2024;

// True, after the record "table " + table + " is empty, skipped. " + element,
// when the table holds no row.
bool SkippedForEmptyTable(CUpgradeDatabase2024& layer, const std::shared_ptr<CDBConnection>& connection,
                          const std::string& table, const char* function, const std::string& element,
                          const std::source_location& where = std::source_location::current());

// True, after the record "table " + table + " not exist, class skipped. class:"
// + documentClass + " fromLink:" + link, when the middle table of a document
// class's revisions does not exist.
bool SkippedForMissingRevisions(CUpgradeDatabase2024& layer, const std::shared_ptr<CDBConnection>& connection,
                                const std::string& table, const std::string& documentClass, const std::string& link,
                                const char* function,
                                const std::source_location& where = std::source_location::current());
