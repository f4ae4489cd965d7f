/*
 * Route handlers for the 2024 database record. putDatabase validates the body, puts the password
 * into its stored form, saves the record to etcd, and runs the version's preparation script,
 * sending back the tool's output. getDatabase reads the saved record and overlays the installed
 * business database's type, driver, host, port and service name. connectDatabase builds a
 * connection configuration from the body, decrypts its password, and opens a handle, a connection
 * and a transaction, then rolls back, only to prove a connection can be made. StorePassword is
 * shared by the put and connect routes.
 */
#include "deploy_tools/pkg/upgrade/upgrade_api/Database.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Version.h"
#include "deploy_tools/pkg/upgrade/upgrade_db/UpgradeDb.h"
#include "pkg/rdb/ConnectionString.h"
#include "pkg/rdb/Odbc.h"
#include "pkg/web/Context.h"

namespace upgrade_api {

using setupkit::AdminLogger;

namespace {

// Puts a plain password into the stored form.
Error StorePassword(dbParams& record)
{
    // A password already in stored form is left as it is, so it is not encrypted a second time.
    if (record.password_encrypted_flag) return {};
    auto stored = setupkit::encrypt::Encrypt(record.password);
    if (stored.err) return stored.err;
    record.password = stored.value;
    // The flag is set only after encryption succeeded.
    record.password_encrypted_flag = true;
    return {};
}

}  // namespace

Error initializeDbParam(dbParams& record)
{
    // Only the location fields are replaced; db_name, user and password stay as saved.
    auto info = upgrade_db::ReadDBCfg("business_db");
    if (info.err) return info.err;
    record.db_type = info.value.db_type;
    record.odbc = info.value.driver;
    record.host = info.value.host;
    // Kept as decimal text, which ToJSON parses back as JSON, so 5432 is emitted as the number
    // 5432.
    record.port = std::to_string(info.value.port);
    record.service_name = info.value.service_name;
    return {};
}

void putDatabase(web::Context& c)
{
    auto& log = AdminLogger();
    // Parse, name and type failures are all answered with 400.
    auto record = ParseDbParams(c.Body());
    Error err = record.err;
    // The 2024 names go into the administrator's preparation script.
    if (!err) err = upgrade_db::CheckLegacyNames(record.value.db_name, record.value.user);
    // Refused before anything is stored: the stored record stays usable.
    if (!err) err = setupkit::db::CheckDbType(record.value.db_type);
    if (err) {
        log.ErrErr("c.ShouldBindJSON", err);
        c.ErrorObject(400, err.Text());
        return;
    }
    // Encrypted before saving, so the record written to etcd carries the stored form.
    if (Error e = StorePassword(record.value)) {
        log.ErrErr("encrypt.Encrypt", e);
        c.ErrorObject(500, e.Text());
        return;
    }
    if (Error e = saveDBParam(record.value)) {
        log.ErrErr("saveDBParam", e);
        c.ErrorObject(500, e.Text());
        return;
    }
    // Read only after the save, so a version failure leaves the new record already saved.
    auto version = readVersion();
    if (version.err) {
        log.ErrErr("readVersion", version.err);
        c.ErrorObject(500, version.err.Text());
        return;
    }
    std::string language = c.Header("X-VORN-Lang");
    // Default language when the request sends none; toDBParams uses the same default.
    if (language.empty()) language = "zh-cn";
    auto out = upgrade_db::InitializeUpgradeDb(version.value, record.value.db_type, record.value.db_name,
                                               record.value.user, language);
    if (out.err) {
        log.ErrErr("upgrade_db.InitializeUpgradeDb", out.err);
        // On failure the tool's output is still returned, with status 500.
        c.ToolOutput(500, out.value);
        return;
    }
    c.ToolOutput(200, out.value);
}

void getDatabase(web::Context& c)
{
    auto& log = AdminLogger();
    auto record = readDBParam();
    if (record.err) {
        log.ErrErr("readDBParam", record.err);
        c.ErrorObject(400, record.err.Text());
        return;
    }
    if (Error e = initializeDbParam(record.value)) {
        log.ErrErr("initializeDbParam", e);
        c.ErrorObject(400, e.Text());
        return;
    }
    c.JSONText(200, record.value.ToJSON());
}

void connectDatabase(web::Context& c)
{
    auto& log = AdminLogger();
    auto record = ParseDbParams(c.Body());
    if (record.err) {
        log.ErrErr("c.ShouldBindJSON", record.err);
        c.ErrorObject(400, record.err.Text());
        return;
    }
    if (Error e = StorePassword(record.value)) {
        log.ErrErr("encrypt.Encrypt", e);
        c.ErrorObject(500, e.Text());
        return;
    }
    auto cfg = setupkit::db::GetConnectionCfg(record.value.toDBParams());
    if (cfg.err) {
        log.ErrErr("setupkitdb.GetConnectionCfg", cfg.err);
        c.ErrorObject(500, cfg.err.Text());
        return;
    }
    auto plain = setupkit::encrypt::Decrypt(cfg.value.connection_param.pwd);
    if (plain.err) {
        log.ErrErr("encrypt.Decrypt", plain.err);
        c.ErrorObject(500, plain.err.Text());
        return;
    }
    cfg.value.connection_param.pwd = plain.value;
    auto driver = upgrade_db::GetDatabaseDriver();
    if (driver.err) {
        log.ErrErr("upgrade_db.GetDatabaseDriver", driver.err);
        c.ErrorObject(500, driver.err.Text());
        return;
    }
    rdb::SetDatabaseDriver(&cfg.value, driver.value);

    // The handle, the connection and the transaction end with this request,
    // in reverse order: roll back, give the connection back, close the handle.
    auto db = rdb::Open(cfg.value, log);
    if (db.err) {
        log.ErrErr("rdb.Open", db.err);
        c.ErrorObject(500, db.err.Text());
        return;
    }
    // Declared before CloseConn, so it is destroyed after it: the connection is closed before the
    // handle, on every return path from here on.
    struct CloseHandle {
        std::shared_ptr<rdb::DB> db;
        ~CloseHandle() { db->Close(); }
    } closeHandle{db.value};
    auto conn = db.value->GetConn();
    if (conn.err) {
        log.ErrErr("db.Conn", conn.err);
        c.ErrorObject(500, conn.err.Text());
        return;
    }
    struct CloseConn {
        std::shared_ptr<rdb::Conn> conn;
        ~CloseConn() { conn->Close(); }
    } closeConn{conn.value};
    auto tx = conn.value->BeginTx();
    if (tx.err) {
        log.ErrErr("conn.BeginTx", tx.err);
        c.ErrorObject(500, tx.err.Text());
        return;
    }
    // Nothing is written; only the open, the connection and the start of a transaction are tested.
    tx.value->Rollback();
    c.Success();
}

}  // namespace upgrade_api
