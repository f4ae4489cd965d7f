#pragma once
// The import half of the workflow-template step. The strategy writes one file
// per converted template (folder "WFTemplate/") and template instance
// ("WfTemplateIns/"), each named after the old object id; the manager imports
// every file into the workflow metadata tables of the configuration database,
// one transaction per file, and keeps the workflow middle tables of the
// business database in step: the rows of an imported template get
// IMPORT_SUCCESS_FLAG 1, the rows of a template whose import failed are
// deleted, and rows with either flag 0 are deleted by DeleteFailedData, so
// that the next run converts those templates again.
//
// Typical use (one manager per request):
//   TemplateFileMgr mgr(setupkit::AdminLoggerPtr());
//   if (Error e = mgr.InitDB()) { ... }
//   auto failures = mgr.ImportFiles(folder);    // folder ends with "/"
//   // the destructor rolls back what a failure left open and gives the connections back
//
// A file whose import fails is rolled back and reported; it does not stop the
// others. Failures of reading or decoding a file, of a transaction call or of
// the middle-table statements end the import with that error. Every failure is
// logged through the manager's logger.
#include "pkg/errors/Error.h"
#include "pkg/log/Logger.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rdb {
class Conner;
class DBFactory;
class DBWrapper;
}  // namespace rdb
namespace wfmeta {
class Persitencer;
struct ImportTemplate;
}  // namespace wfmeta

namespace upgrade_api {

using errorhandler::Error;
using errorhandler::Result;

// The 2024 class ids of templates and template instances (SOURCE_CLASS_ID).
inline constexpr int64_t kWfTemplateClassId = 2463;
inline constexpr int64_t kWfTemplateInsClassId = 2464;

struct ImportFailures {
    std::vector<std::string> templates;
    std::vector<std::string> instances;
};

class TemplateFileMgr {
public:
    explicit TemplateFileMgr(logging::LoggerPtr logger);
    ~TemplateFileMgr() { Destruct(); }
    TemplateFileMgr(const TemplateFileMgr&) = delete;
    TemplateFileMgr& operator=(const TemplateFileMgr&) = delete;

    // A connection of the configuration database ("config_db", which also sets
    // the database type of wfmeta) and one of the business database
    // ("business_db"), from the package-wide factory; the installation's
    // records are read from etcd when the factory does not hold them yet.
    Error InitDB();
    // Deletes the middle-table rows with either flag 0, in a transaction of the
    // business database.
    Error DeleteFailedData();
    // Imports the files of folder + "WFTemplate/" and folder + "WfTemplateIns/"
    // (both must exist) and answers the failure texts of the files whose import
    // failed, in file order.
    Result<ImportFailures> ImportFiles(const std::string& folder);
    // Rolls back what is open and gives both connections back.
    void Destruct();

private:
    using ImportFn = Error (*)(rdb::Conner&, wfmeta::Persitencer&, const wfmeta::ImportTemplate&);

    Error initConfigDB();
    Error initPlmDB();
    Result<std::vector<std::string>> importFiles(const std::vector<std::string>& paths, int64_t classId,
                                                 const char* kind, ImportFn import);
    Error updateMidTable(const std::string& templateId);
    Error dealFailedObjects(int64_t classId, const std::vector<int64_t>& ids);

    logging::LoggerPtr m_logger;
    std::shared_ptr<rdb::DBFactory> m_factory;
    std::shared_ptr<rdb::DBWrapper> m_config;
    std::shared_ptr<rdb::DBWrapper> m_plm;
};

// ---- The statements on the workflow middle tables (each runs as one text; on
// ORACLE, by wfmeta's database type, as one "begin ... end;" block) ----

// Rows with UPGRADE_SUCCESS_FLAG or IMPORT_SUCCESS_FLAG 0.
Error DeleteUnfinishedRows(rdb::Conner& executor);
// IMPORT_SUCCESS_FLAG 1 on the rows of the new template id.
Error MarkImported(rdb::Conner& executor, const std::string& templateId);
// The rows of one old object.
Error DeleteRowsOf(rdb::Conner& executor, int64_t classId, int64_t objectId);

// The old object id that a file's name gives: the base name up to its last
// "." as a decimal integer (a sign allowed); none when it is no such number.
std::optional<int64_t> getfileNameByPath(const std::string& path);
// "import transfed <kind> <id>failed, file path is:<path>, reason is:<error>".
std::string generateFaildInfo(const std::string& kind, const std::string& path, int64_t id, const Error& err);
// The paths of the files below the folder (walked depth-first, the entries of
// each folder in byte order) whose names end with ".json"; a folder that
// cannot be walked, a missing one included, is an error.
Result<std::vector<std::string>> WalkJsonFiles(const std::string& folder);

}  // namespace upgrade_api
