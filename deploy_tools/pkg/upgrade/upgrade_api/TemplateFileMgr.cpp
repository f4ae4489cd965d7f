/*
 * Imports converted workflow template files into the configuration database and keeps the business
 * database's workflow middle tables in step. InitDB must run first: initConfigDB gets or builds
 * the factory and the "config_db" connection and sets wfmeta's database type, then initPlmDB adds
 * "business_db" to that same factory. ImportFiles walks both subfolders before importing anything.
 * importFiles commits each file in its own configuration transaction, then marks its middle rows
 * in a separate business transaction. It also collects the ids of failed files, whose rows it
 * deletes at the end in one transaction.
 */
#include "deploy_tools/pkg/upgrade/upgrade_api/TemplateFileMgr.h"

#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/etcd/Etcd.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/ConfigDb.h"
#include "pkg/config/ConfigItem.h"
#include "pkg/rdb/ConnectionString.h"
#include "pkg/rdb/DBFactory.h"
#include "pkg/rdb/Odbc.h"
#include "pkg/web/Bind.h"
#include "pkg/wfmeta/ElementPersitence.h"
#include "pkg/wfmeta/ImportTemplate.h"
#include "pkg/wfmeta/Statements.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace upgrade_api {

using errorhandler::KELError;

namespace {

// Each statement text repeats its statement once per table, in this order. That is why
// MarkImported binds the template id four times and DeleteRowsOf binds the class and object pair
// four times.
const char* const kMiddleTables[] = {"U_WORKFLOW_META_TEMPLATE", "U_WORKFLOW_META_PROCESS", "U_WORKFLOW_META_ACTIVITY",
                                     "U_WORKFLOW_META_TRANSITION"};

// The statement for each middle table in turn ("%s" is the table), as one text
// that ends with two blanks.
std::string OnEveryMiddleTable(const char* statement)
{
    std::string text;
    // For example, "delete from %s where ..." becomes "delete from U_WORKFLOW_META_TEMPLATE where
    // ...; delete from U_WORKFLOW_META_PROCESS where ...; " and so on for the four tables, then
    // one more blank.
    for (const char* table : kMiddleTables) text += errorhandler::Sprintf(statement, table) + "; ";
    return text + " ";
}

const std::string& DeleteUnfinishedText()
{
    // A function-local static is built once, on the first call; C++ makes that first
    // initialisation safe across threads.
    static const std::string text =
        OnEveryMiddleTable("delete from %s where UPGRADE_SUCCESS_FLAG=0 or IMPORT_SUCCESS_FLAG=0");
    return text;
}

const std::string& MarkImportedText()
{
    static const std::string text =
        OnEveryMiddleTable("update %s set IMPORT_SUCCESS_FLAG=1 where workflow_meta_template_id=?");
    return text;
}

const std::string& DeleteRowsText()
{
    static const std::string text =
        OnEveryMiddleTable("delete from %s where SOURCE_CLASS_ID=? and SOURCE_OBJECT_ID = ?");
    return text;
}

// The text as sent: the stored text is never changed, so repeated runs send
// one block each.
std::string AsSent(const std::string& text) { return rdb::StatementBlock(wfmeta::CurrentDatabaseType, text); }

// The block wrapping is applied at every call from wfmeta's current database type, so that type
// must already be set by initConfigDB. Only the error of the execution is kept.
Error Exec(rdb::Conner& executor, const std::string& text, const rdb::Args& args)
{
    auto r = executor.ExecContext(AsSent(text), args);
    return r.err;
}

// This error is returned when the etcd key of the business database exists but holds an empty
// value.
const KELError kConnectionConfigError{0xa4c000b5, "Connection config error", 1, 0};

// The value of the first etcd pair under the prefix (the key itself when it
// exists, pairs coming in key order); empty when there is none.
Result<std::string> FirstValueUnder(const std::string& prefix)
{
    auto kvs = setupkit::etcd::GetKVWithPrefixFromEtcd(prefix);
    if (kvs.err) return kvs.err;
    // A prefix with no pairs gives an empty string, not an error. initConfigDB hands that string
    // on to DecodeConfigdRecord, while initPlmDB refuses it.
    if (kvs.value.empty()) return std::string();
    return kvs.value.front().Value;
}

// The installation record of the business database, whose passwords count as
// stored (encrypted) unless the record says otherwise.
Result<setupkit::db::DBParams> ParseBusinessRecord(const nlohmann::json& j)
{
    setupkit::db::DBParams p;
    p.PasswordEncryptedFlag = true;
    p.NewUserPasswordEncryptedFlag = true;
    // The binds stop at the first failing field, whose error is returned; the later fields stay at
    // their defaults.
    Error e;
    if (!e) e = web::BindString(j, "db_kind", p.DBKind);
    if (!e) e = web::BindString(j, "db_type", p.DBType);
    if (!e) e = web::BindString(j, "connection_mode", p.ConnectionMode);
    if (!e) e = web::BindString(j, "driver", p.Driver);
    if (!e) e = web::BindString(j, "host", p.Host);
    if (!e) e = web::BindInt(j, "port", p.Port);
    if (!e) e = web::BindString(j, "service_name", p.ServiceName);
    if (!e) e = web::BindString(j, "user", p.User);
    if (!e) e = web::BindString(j, "password", p.Password);
    if (!e) e = web::BindBool(j, "password_encrypted_flag", p.PasswordEncryptedFlag);
    if (!e) e = web::BindString(j, "dbname", p.DBName);
    if (!e) e = web::BindString(j, "lang", p.Lang);
    if (!e) e = web::BindString(j, "exec_lang", p.ExecLang);
    if (!e) e = web::BindString(j, "new_user", p.NewUser);
    if (!e) e = web::BindString(j, "new_user_password", p.NewUserPass);
    if (!e) e = web::BindString(j, "new_dbname", p.NewDBName);
    if (!e) e = web::BindBool(j, "new_user_password_encrypted_flag", p.NewUserPasswordEncryptedFlag);
    if (!e) e = web::BindString(j, "sql_file", p.SqlFile);
    if (e) return e;
    return p;
}

// The business database's connection configuration from its installation
// record: built from the record's parameters, then overridden by the
// "connection_mode", "connection_param" and "database_type" the record holds;
// the password decoded and the installation's ODBC driver put in.
Result<rdb::ConnectionConfig> BusinessConnection(const std::string& value, logging::Logger& log)
{
    auto j = web::BindJSON(value);
    if (j.err) {
        log.ErrErr("json.Unmarshal DBParams", j.err);
        return j.err;
    }
    auto params = ParseBusinessRecord(j.value);
    if (params.err) {
        log.ErrErr("json.Unmarshal DBParams", params.err);
        return params.err;
    }
    auto cfg = setupkit::db::GetConnectionCfg(params.value);
    if (cfg.err) {
        log.ErrErr("setupkitdb.GetConnectionCfg", cfg.err);
        return cfg.err;
    }
    // The record is applied after GetConnectionCfg, so the record's own connection fields win over
    // those derived from its parameters.
    if (Error e = rdb::FromJSON(j.value, cfg.value)) {
        log.ErrErr("json.Unmarshal ConnectionConfig", e);
        return e;
    }
    if (Error e = ReadyForOpen(cfg.value, log)) return e;
    return cfg;
}

}  // namespace

// ---- Statements ----

Error DeleteUnfinishedRows(rdb::Conner& executor) { return Exec(executor, DeleteUnfinishedText(), {}); }

Error MarkImported(rdb::Conner& executor, const std::string& templateId)
{
    // Four copies of the id, one for each table's "?" in kMiddleTables order.
    return Exec(executor, MarkImportedText(), {templateId, templateId, templateId, templateId});
}

Error DeleteRowsOf(rdb::Conner& executor, int64_t classId, int64_t objectId)
{
    // The class and object ids alternate, one pair per table, which makes eight arguments for four
    // tables.
    return Exec(executor, DeleteRowsText(), {classId, objectId, classId, objectId, classId, objectId, classId, objectId});
}

// ---- Files ----

std::optional<int64_t> getfileNameByPath(const std::string& path)
{
    // With no '/' in the path, npos + 1 wraps to 0 and the whole path is the base name. For
    // example, "out/WFTemplate/12345.json" gives "12345".
    std::string base = path.substr(path.find_last_of('/') + 1);
    const size_t dot = base.find_last_of('.');
    // Only the last extension is cut, so "7.tar.json" leaves "7.tar", which is not a number and
    // gives nullopt.
    if (dot != std::string::npos) base.resize(dot);
    int64_t id = 0;
    // A failing conversion returns a truthy error, and the file then has no id.
    if (config::ConversionType(base, id)) return std::nullopt;
    return id;
}

std::string generateFaildInfo(const std::string& kind, const std::string& path, int64_t id, const Error& err)
{
    return "import transfed " + kind + " " + std::to_string(id) + "failed, file path is:" + path +
           ", reason is:" + err.Text();
}

namespace {

Error Walk(const std::filesystem::path& path, std::vector<std::string>& out)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    // symlink_status does not follow links, so a link to a folder is treated as a file and kept
    // only if its own name ends in ".json".
    if (ec) return errorhandler::SysError("lstat", path.string(), ec.value());
    if (!fs::is_directory(status)) {
        const std::string name = path.filename().string();
        // The suffix check is case-sensitive: "12.json" is kept and "12.JSON" is not.
        if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".json") == 0) out.push_back(path.string());
        return {};
    }
    std::vector<fs::path> entries;
    // A failure either to open the folder or to advance the iterator ends the loop with ec set.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) return errorhandler::SysError("open", path.string(), ec.value());
    // Sorting by file name makes the import order the same on every run, whatever order the
    // filesystem lists entries in.
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    for (const auto& entry : entries) {
        // The first error ends the whole walk, and WalkJsonFiles then drops the paths gathered so
        // far.
        if (Error e = Walk(entry, out)) return e;
    }
    return {};
}

}  // namespace

Result<std::vector<std::string>> WalkJsonFiles(const std::string& folder)
{
    std::vector<std::string> files;
    // "WFTemplate/" names the folder itself.
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Trailing slashes are stripped down to one character, so "/" stays the root, and an empty
    // folder string walks the current directory.
    if (Error e = Walk(root.empty() ? "." : root, files)) return e;
    return files;
}

// ---- TemplateFileMgr ----

TemplateFileMgr::TemplateFileMgr(logging::LoggerPtr logger) : m_logger(std::move(logger)) {}

void TemplateFileMgr::Destruct()
{
    // Each wrapper is reset after its Destruct, so a second call, such as the destructor after an
    // explicit Destruct, does nothing. A failure is only logged, and both wrappers are still
    // handled.
    for (auto* wrapper : {&m_config, &m_plm}) {
        if (*wrapper) {
            if (Error e = (*wrapper)->Destruct()) m_logger->ErrErr("DBWrapper.Destruct", e);
            wrapper->reset();
        }
    }
}

Error TemplateFileMgr::InitDB()
{
    // The configuration database comes first because initPlmDB uses the factory that initConfigDB
    // sets.
    if (Error e = initConfigDB()) return e;
    return initPlmDB();
}

Error TemplateFileMgr::initConfigDB()
{
    // A factory that is missing or lacks "config_db" is replaced, for this manager, by one built
    // from the etcd configuration record.
    m_factory = rdb::ConfigdDBFactory();
    if (!m_factory || !m_factory->IsExist("config_db")) {
        auto value = FirstValueUnder(setupkit::etcd::kConfigDatasourceKey);
        if (value.err) {
            m_logger->ErrErr("etcd.GetKVWithPrefixFromEtcd " + setupkit::etcd::kConfigDatasourceKey, value.err);
            return value.err;
        }
        auto cfg = DecodeConfigdRecord(value.value);
        if (cfg.err) return cfg.err;
        m_factory = rdb::CreateDBFactoryForConfigd(cfg.value.content, m_logger);
    }
    auto wrapper = m_factory->GetDBWrapper("config_db");
    if (wrapper.err) {
        m_logger->ErrErr("GetDBWrapper config_db", wrapper.err);
        return wrapper.err;
    }
    m_config = wrapper.value;
    auto type = m_factory->GetDBType("config_db");
    if (type.err) {
        m_logger->ErrErr("GetDBType config_db", type.err);
        return type.err;
    }
    // This sets the database type that AsSent reads for every middle-table statement, including
    // those run on the business database.
    rdb::UseDatabaseType(wfmeta::CurrentDatabaseType, type.value);
    return {};
}

Error TemplateFileMgr::initPlmDB()
{
    // A factory that already holds "business_db" is reused as it is, so etcd is read only when the
    // connection is first added.
    if (!m_factory->IsExist("business_db")) {
        const std::string key = setupkit::etcd::kInstallPlatformPrefix + "business_db";
        auto value = FirstValueUnder(key);
        if (value.err) {
            m_logger->ErrErr("etcd.GetKVWithPrefixFromEtcd " + key, value.err);
            return value.err;
        }
        if (value.value.empty()) {
            Error err = kConnectionConfigError;
            m_logger->ErrErr("the business database's record is empty", err);
            return err;
        }
        auto cfg = BusinessConnection(value.value, *m_logger);
        if (cfg.err) return cfg.err;
        // The connection string is stored on the factory, so later managers that share it skip the
        // etcd read.
        m_factory->AddConnectionString("business_db", rdb::ToJSON(cfg.value));
    }
    auto wrapper = m_factory->GetDBWrapper("business_db");
    if (wrapper.err) {
        m_logger->ErrErr("GetDBWrapper business_db", wrapper.err);
        return wrapper.err;
    }
    m_plm = wrapper.value;
    return {};
}

Error TemplateFileMgr::DeleteFailedData()
{
    // This needs InitDB to have succeeded, because m_plm is used without a check.
    auto tx = m_plm->BeginTx();
    if (tx.err) {
        m_logger->ErrErr("BeginTx", tx.err);
        return tx.err;
    }
    if (Error e = DeleteUnfinishedRows(m_plm->GetConner())) {
        m_logger->ErrErr("delete failed data failed", e);
        return e;
    }
    if (Error e = m_plm->CommitTx(tx.value)) {
        m_logger->ErrErr("CommitTx", e);
        return e;
    }
    return {};
}

Result<ImportFailures> TemplateFileMgr::ImportFiles(const std::string& folder)
{
    // Both subfolders are walked before any import, so a missing one fails before anything is
    // written. Index 0 holds templates and index 1 holds instances.
    std::vector<std::string> lists[2];
    const char* const subfolders[2] = {"WFTemplate/", "WfTemplateIns/"};
    for (int i = 0; i < 2; ++i) {
        auto files = WalkJsonFiles(folder + subfolders[i]);
        if (files.err) {
            m_logger->ErrErr("filepath.Walk failed,path is" + folder, files.err);
            return files.err;
        }
        lists[i] = std::move(files.value);
    }
    ImportFailures failures;
    // Templates are imported before instances, and a hard error among the templates means the
    // instances are never tried.
    auto templates = importFiles(lists[0], kWfTemplateClassId, "wftemplate", wfmeta::ImportWfTemplate);
    if (templates.err) {
        m_logger->ErrErr("importTemplateFiles", templates.err);
        return templates.err;
    }
    auto instances = importFiles(lists[1], kWfTemplateInsClassId, "wftemplateins", wfmeta::ImportWfTemplateins);
    if (instances.err) {
        m_logger->ErrErr("importTemplateInstFiles", instances.err);
        return instances.err;
    }
    failures.templates = std::move(templates.value);
    failures.instances = std::move(instances.value);
    return failures;
}

Result<std::vector<std::string>> TemplateFileMgr::importFiles(const std::vector<std::string>& paths, int64_t classId,
                                                              const char* kind, ImportFn import)
{
    std::vector<int64_t> failedIds;
    std::vector<std::string> failures;
    for (const std::string& path : paths) {
        auto id = getfileNameByPath(path);
        // A file whose name is not a number is logged and skipped. It is not reported as a
        // failure, and its middle rows are left as they are.
        if (!id) {
            m_logger->Error("parase filePath failed,filePath is" + path);
            continue;
        }
        auto text = setupkit::filesystem::ReadFileByPath(path);
        if (text.err) {
            m_logger->ErrErr("os.ReadFile " + path, text.err);
            return text.err;
        }
        // One configuration transaction is begun per file.
        auto tx = m_config->BeginTx();
        if (tx.err) {
            m_logger->ErrErr("BeginTx", tx.err);
            return tx.err;
        }
        auto record = wfmeta::DecodeImportTemplate(text.value);
        if (record.err) {
            m_logger->ErrErr("json.Unmarshal ImportTemplate " + path, record.err);
            return record.err;
        }
        // Everything of one file runs in its transaction, so a failed import
        // leaves nothing of the file behind.
        rdb::Conner& executor = m_config->GetConner();
        wfmeta::ElementPersitence persistence = wfmeta::NewElementPersitenceWithConner(executor, m_logger);
        // The importer and the persistence both write through the transaction's connection, so a
        // rollback undoes all of the file's rows.
        if (Error e = import(executor, persistence, record.value)) {
            m_logger->ErrErr("import file failed, file path is:" + path, e);
            if (Error r = m_config->RollbackTx(tx.value)) {
                m_logger->ErrErr("RollbackTx", r);
                return r;
            }
            // A failure is recorded under the old object id from the file name, which matches the
            // SOURCE_OBJECT_ID that dealFailedObjects deletes by.
            failedIds.push_back(*id);
            failures.push_back(generateFaildInfo(kind, path, *id, e));
            continue;
        }
        // The configuration commit comes before the business transaction, so the two are separate.
        // If the marking fails, the template stays imported while its rows keep flag 0, and
        // DeleteFailedData removes those rows on the next run.
        if (Error e = m_config->CommitTx(tx.value)) {
            m_logger->ErrErr("CommitTx", e);
            return e;
        }
        auto plmTx = m_plm->BeginTx();
        if (plmTx.err) {
            m_logger->ErrErr("BeginTx", plmTx.err);
            return plmTx.err;
        }
        // Success is marked by the new template id from the file's content, not by the id in the
        // file name.
        if (Error e = updateMidTable(record.value.Id)) return e;
        if (Error e = m_plm->CommitTx(plmTx.value)) {
            m_logger->ErrErr("CommitTx", e);
            return e;
        }
    }
    // This runs even with no failures, and then begins and commits an empty transaction.
    if (Error e = dealFailedObjects(classId, failedIds)) {
        m_logger->ErrErr("dealFailedObjects", e);
        return e;
    }
    return failures;
}

Error TemplateFileMgr::updateMidTable(const std::string& templateId)
{
    if (Error e = MarkImported(m_plm->GetConner(), templateId)) {
        m_logger->ErrErr("update mid table failed", e);
        return e;
    }
    return {};
}

// All of a class's failed ids are deleted in one transaction, and the first failing delete stops
// the rest.
Error TemplateFileMgr::dealFailedObjects(int64_t classId, const std::vector<int64_t>& ids)
{
    auto tx = m_plm->BeginTx();
    if (tx.err) {
        m_logger->ErrErr("BeginTx", tx.err);
        return tx.err;
    }
    for (int64_t id : ids) {
        if (Error e = DeleteRowsOf(m_plm->GetConner(), classId, id)) {
            m_logger->ErrErr("delete upgrade table failed", e);
            return e;
        }
    }
    if (Error e = m_plm->CommitTx(tx.value)) {
        m_logger->ErrErr("CommitTx", e);
        return e;
    }
    return {};
}

}  // namespace upgrade_api
