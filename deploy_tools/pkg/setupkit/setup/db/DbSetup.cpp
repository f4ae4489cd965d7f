/*
 * Loads the catalog of database kinds from install/setup_info/db_kind.json and decodes the
 * installation's database records from etcd. GetDbSetupInfo fetches the record text and hands it
 * to StringToDatabaseSetupInfo. That function runs Parse over a fresh Defaults record, first in
 * the current form and then in the older one. JSON is parsed without exceptions throughout, and
 * the first bind error ends a parse.
 */
#include "deploy_tools/pkg/setupkit/setup/db/DbSetup.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/etcd/Etcd.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "pkg/web/Bind.h"

#include <nlohmann/json.hpp>

namespace setupkit::setup {

using nlohmann::json;

namespace {

using web::BindBool;
using web::BindInt;
using web::BindString;
using web::MemberKindError;

// The kind comes from the caller and is set before parsing; a "db_kind" member in the record is
// then bound over it.
DatabaseSetupInfo Defaults(const std::string& kind)
{
    DatabaseSetupInfo d;
    d.db_kind = kind;
    d.password_encrypted_flag = true;
    d.new_user_password_encrypted_flag = true;
    return d;
}

// Parses over the defaults; the older form also reads the driver from "odbc".
Error Parse(const std::string& text, bool olderForm, DatabaseSetupInfo& out)
{
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return Error::New("json: the database record is not valid JSON");
    // A JSON null is accepted and leaves the defaults as they are.
    if (j.is_null()) return {};
    if (!j.is_object()) return Error::New("json: the database record must be an object");
    Error e;
    if ((e = BindString(j, "db_kind", out.db_kind))) return e;
    if ((e = BindString(j, "db_type", out.db_type))) return e;
    if ((e = BindString(j, "connection_mode", out.connection_mode))) return e;
    // The older form reads the driver only from "odbc", and the current form only from "driver";
    // the other member is not looked at.
    if (olderForm) {
        if ((e = BindString(j, "odbc", out.driver))) return e;
    } else {
        if ((e = BindString(j, "driver", out.driver))) return e;
    }
    if ((e = BindString(j, "host", out.host))) return e;
    if ((e = BindInt(j, "port", out.port))) return e;
    if ((e = BindString(j, "service_name", out.service_name))) return e;
    if ((e = BindString(j, "user", out.user))) return e;
    if ((e = BindString(j, "password", out.password))) return e;
    if ((e = BindBool(j, "password_encrypted_flag", out.password_encrypted_flag))) return e;
    if ((e = BindString(j, "new_dbname", out.new_dbname))) return e;
    if ((e = BindString(j, "new_user", out.new_user))) return e;
    if ((e = BindString(j, "new_user_password", out.new_user_password))) return e;
    if ((e = BindBool(j, "new_user_password_encrypted_flag", out.new_user_password_encrypted_flag))) return e;
    return {};
}

}  // namespace

Result<std::vector<DbKind>> GetDbKinds()
{
    logging::Logger& log = AdminLogger();
    auto content = filesystem::ReadInstallFile(filesystem::kSetupInfo, {"db_kind.json"});
    if (!content.Ok()) {
        log.ErrErr("read db_kind.json", content.err);
        return content.err;
    }
    json j = json::parse(content.value, nullptr, false);
    Error err;
    std::vector<DbKind> kinds;
    // The top level must be an object or null; null, like a missing or null "db_kinds", gives an
    // empty list without error.
    if (j.is_discarded() || !(j.is_object() || j.is_null())) {
        err = Error::New("json: db_kind.json must hold an object");
    } else if (j.is_object()) {
        auto list = j.find("db_kinds");
        if (list != j.end() && !list->is_null()) {
            // A non-array sets err, and the loop condition then stops before the first element.
            if (!list->is_array()) err = MemberKindError("db_kinds", "an array");
            for (size_t i = 0; !err && i < list->size(); ++i) {
                const json& k = (*list)[i];
                if (!k.is_object()) {
                    err = MemberKindError("db_kinds", "an array of objects");
                    break;
                }
                DbKind kind;
                if ((err = BindString(k, "internal_name", kind.internal_name))) break;
                if ((err = BindString(k, "etcd_key", kind.etcd_key))) break;
                if ((err = BindString(k, "dbcfg_directory", kind.dbcfg_directory))) break;
                if ((err = web::BindStringMap(k, "display_name", kind.display_name))) break;
                // "db_types" is optional; when it is missing or null, the kind keeps an empty type
                // list.
                if (auto ts = k.find("db_types"); ts != k.end() && !ts->is_null()) {
                    if (!ts->is_array()) {
                        err = MemberKindError("db_types", "an array of objects");
                        break;
                    }
                    for (const json& t : *ts) {
                        DbKindType kt;
                        if (!t.is_object()) {
                            err = MemberKindError("db_types", "an array of objects");
                            break;
                        }
                        if ((err = BindString(t, "db_type", kt.db_type))) break;
                        if ((err = BindString(t, "default_new_dbname", kt.default_new_dbname))) break;
                        if ((err = BindString(t, "default_new_user", kt.default_new_user))) break;
                        kind.db_types.push_back(kt);
                    }
                    // The inner break leaves only the loop over types; this check carries the
                    // error out of the loop over kinds.
                    if (err) break;
                }
                kinds.push_back(std::move(kind));
            }
        }
    }
    // On any error the whole list is dropped, including kinds that were already parsed.
    if (err) {
        log.ErrErr("json.Unmarshal db_kind.json", err);
        return err;
    }
    return kinds;
}

Result<DatabaseSetupInfo> StringToDatabaseSetupInfo(const std::string& text, const std::string& kind)
{
    DatabaseSetupInfo first = Defaults(kind);
    Error firstErr = Parse(text, false, first);
    // The current form is accepted only if it parsed and names a connection mode or a driver. For
    // example, {"odbc":"X","host":"h"} parses here with both fields empty, so it falls through to
    // the older form. That form takes driver "X" and sets the mode to "ODBC".
    if (!firstErr && !(first.connection_mode.empty() && first.driver.empty())) return first;
    DatabaseSetupInfo older = Defaults(kind);
    Error olderErr = Parse(text, true, older);
    if (!olderErr) {
        if (older.connection_mode.empty()) older.connection_mode = "ODBC";
        return older;
    }
    logging::Logger& log = AdminLogger();
    if (firstErr) log.ErrErr("json.Unmarshal DatabaseSetupInfo", firstErr);
    log.ErrErr("json.Unmarshal DatabaseSetupInfo (older form)", olderErr);
    // When both forms fail, the first-form record and its error are returned. If the first form
    // parsed and was passed over only for lacking a mode and a driver, firstErr is empty, and that
    // record comes back without an error.
    return {first, firstErr};
}

Result<DbSetupLookup> GetDbSetupInfo(const std::string& kind, const std::string& key)
{
    logging::Logger& log = AdminLogger();
    DbSetupLookup out;
    out.info = Defaults(kind);
    // Unreachable etcd: the defaults are returned with found false and no error.
    if (Error e = etcd::CheckEtcdExist(log)) {
        log.ErrErr("etcd.CheckEtcdExist", e);
        return out;
    }
    auto value = etcd::GetStringFromEtcdInstallPlatform(key);
    if (!value.Ok()) {
        log.Info("etcd.GetStringFromEtcdInstallPlatform " + value.err.Text());
        // The read error is returned together with the defaults, and found stays false.
        return {out, value.err};
    }
    if (value.value.empty()) return out;
    auto info = StringToDatabaseSetupInfo(value.value, kind);
    // found is set even when decoding fails; info then holds whatever the decode produced, and the
    // error is returned with it.
    out.found = true;
    out.info = info.value;
    if (!info.Ok()) {
        log.ErrErr("StringToDatabaseSetupInfo", info.err);
        return {out, info.err};
    }
    return out;
}

}  // namespace setupkit::setup
