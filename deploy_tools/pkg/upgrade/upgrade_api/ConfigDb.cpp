/*
 * Finds the configuration database through its etcd record: the record text is checked for
 * emptiness, parsed, and then readied by decoding its password and putting in the installation's
 * ODBC driver. setDbInfoFromEtcd opens a new handle from that configuration and sets the config
 * and meta database types. UpgradeCodeData chains these steps: record, a connection factory of its
 * own, version name check, code-metadata upgrade, and finally the "UpgradeCodeData" strategy step.
 * Every failure is logged and stops the chain at that point.
 */
#include "deploy_tools/pkg/upgrade/upgrade_api/ConfigDb.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/etcd/Etcd.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Strategy.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Version.h"
#include "deploy_tools/pkg/upgrade/upgrade_db/UpgradeDb.h"
#include "deploy_tools/pkg/upgrade/upgradecodemeta/UpgradeCodeMeta.h"
#include "pkg/config/ConfigItem.h"
#include "pkg/config/DecodeDBPwd.h"
#include "pkg/meta/Statements.h"
#include "pkg/rdb/ConnectionString.h"
#include "pkg/rdb/DBFactory.h"
#include "pkg/rdb/Odbc.h"
#include "pkg/web/Context.h"

namespace upgrade_api {

using errorhandler::KELError;
using setupkit::AdminLogger;

Result<rdb::ConnectionCfg> DecodeConfigdRecord(const std::string& value)
{
    logging::Logger& log = AdminLogger();
    // Checked before parsing so that an empty record gets its own error instead of a parse error.
    if (value.empty()) {
        Error err = KELError{0xa4c000b5, "Connection config error", 1, 0};
        log.ErrErr("the configuration database's record is empty", err);
        return err;
    }
    auto cfg = rdb::ParseConnectionCfg(value);
    if (cfg.err) {
        log.ErrErr("json.Unmarshal ConnectionCfg", cfg.err);
        return cfg.err;
    }
    // ReadyForOpen changes cfg.value.content in place, so the returned result carries the decoded
    // password and the driver.
    if (Error e = ReadyForOpen(cfg.value.content, log)) return e;
    return cfg;
}

Error ReadyForOpen(rdb::ConnectionConfig& cfg, logging::Logger& log)
{
    auto password = config::DecodeDBPwd(cfg.connection_param.pwd);
    if (password.err) {
        log.ErrErr("config.DecodeDBPwd", password.err);
        return password.err;
    }
    // The password is replaced only after decoding succeeds; if the driver lookup then fails, cfg
    // already holds the decoded password.
    cfg.connection_param.pwd = password.value;
    auto driver = upgrade_db::GetDatabaseDriver();
    if (driver.err) {
        log.ErrErr("upgrade_db.GetDatabaseDriver", driver.err);
        return driver.err;
    }
    rdb::SetDatabaseDriver(&cfg, driver.value);
    return {};
}

Result<rdb::ConnectionCfg> getConfigdDBConnFromEtcd()
{
    const std::string& key = setupkit::etcd::kConfigDatasourceKey;
    auto value = setupkit::etcd::GetStringFromEtcd(key);
    if (value.err) {
        AdminLogger().ErrErrf("etcd.GetStringFromEtcd %s", value.err, key);
        return value.err;
    }
    return DecodeConfigdRecord(value.value);
}

Result<std::shared_ptr<rdb::DB>> setDbInfoFromEtcd()
{
    auto cfg = getConfigdDBConnFromEtcd();
    if (cfg.err) return cfg.err;
    auto handle = rdb::Open(cfg.value.content, AdminLogger());
    if (handle.err) {
        AdminLogger().ErrErr("rdb.Open", handle.err);
        return handle.err;
    }
    // The types are set only after the open succeeds, so a failed open writes neither variable.
    rdb::UseDatabaseType(config::CurrentDatabaseType, cfg.value.content.database_type);
    rdb::UseDatabaseType(meta::CurrentDatabaseType, cfg.value.content.database_type);
    return handle.value;
}

void UpgradeCodeData(web::Context& c)
{
    logging::Logger& log = AdminLogger();
    auto cfg = getConfigdDBConnFromEtcd();
    if (cfg.err) {
        log.ErrErr("getConfigdDBConnFromEtcd", cfg.err);
        c.ErrorObject(500, cfg.err.Text());
        return;
    }
    // This request works on the factory it made, also when a later request
    // replaces the package-wide one.
    std::shared_ptr<rdb::DBFactory> factory = rdb::CreateDBFactoryForConfigd(cfg.value.content, setupkit::AdminLoggerPtr());
    // Runs only after the factory exists; a bad version or version name is logged as "readVersion"
    // and answered with 500.
    auto version = readVersion();
    Error err = version.err;
    // The upgrade reads and writes below the version's folder.
    if (!err) err = CheckVersionName(version.value);
    if (err) {
        log.ErrErr("readVersion", err);
        c.ErrorObject(500, err.Text());
        return;
    }
    if (Error e = upgradecodemeta::UpgradeCodeMeta(*factory, cfg.value.content.database_type, version.value)) {
        log.ErrErr("upgradecodemeta.UpgradeCodeMeta", e);
        c.ErrorObject(500, e.Text());
        return;
    }
    // Reached only when the code-metadata upgrade succeeded; the strategy step writes the response
    // from here on.
    RunStrategyStep(c, "UpgradeCodeData");
}

}  // namespace upgrade_api
