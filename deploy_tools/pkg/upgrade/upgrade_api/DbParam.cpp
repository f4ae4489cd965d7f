/*
 * The 2024 database record in both directions. ParseDbParams binds each member and keeps the port
 * as the raw JSON text of whatever value was sent. ToJSON writes the members in a fixed order,
 * leaving out empty optional ones; this is the text that saveDBParam stores in etcd and
 * readDBParam parses back. toDBParams turns the record into setup-kit parameters, using PortNumber
 * to read the port.
 */
#include "deploy_tools/pkg/upgrade/upgrade_api/DbParam.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/etcd/Etcd.h"
#include "pkg/web/Bind.h"

#include <cctype>
#include <cmath>

namespace upgrade_api {

using nlohmann::json;

std::string dbParams::ToJSON() const
{
    // An ordered object keeps insertion order, so the stored text always has this member order.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["db_type"] = db_type;
    j["odbc"] = odbc;
    j["host"] = host;
    // The port's JSON text is parsed back, so 5432 stays a number and "5432" stays a string; no
    // port is written as null.
    j["port"] = port ? nlohmann::ordered_json::parse(*port, nullptr, false) : nlohmann::ordered_json();
    if (!service_name.empty()) j["service_name"] = service_name;
    if (!db_name.empty()) j["db_name"] = db_name;
    j["user"] = user;
    j["password"] = password;
    if (password_encrypted_flag) j["password_encrypted_flag"] = true;
    if (!exec_lang.empty()) j["exec_lang"] = exec_lang;
    // Invalid UTF-8 bytes are replaced instead of making the dump throw.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

int64_t dbParams::PortNumber() const
{
    // Examples: 5432 and 5432.0 give 5432; "+15" gives 15; "54a", true or no port give 0, logged
    // with the text "<nil>" when there is no port.
    json v = port ? json::parse(*port, nullptr, false) : json();
    std::string text;
    if (v.is_number_integer()) {
        return v.get<int64_t>();
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e21) return static_cast<int64_t>(d);
        text = v.dump();
    } else if (v.is_string()) {
        text = v.get<std::string>();
        // An optional sign followed only by digits; "" and "-" fail because nothing follows the
        // sign.
        size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
        bool digits = i < text.size();
        for (size_t k = i; k < text.size(); ++k) digits = digits && std::isdigit(static_cast<unsigned char>(text[k]));
        // At most 18 digits, so std::stoll cannot overflow int64.
        if (digits && text.size() - i <= 18) return std::stoll(text);
    } else {
        text = v.is_null() ? "<nil>" : v.dump();
    }
    setupkit::AdminLogger().Error("strconv.Atoi port", {logging::String("port", text)});
    return 0;
}

setupkit::db::DBParams dbParams::toDBParams() const
{
    setupkit::db::DBParams p;
    // The kind and the ODBC mode are fixed, and NewDBName repeats DBName.
    p.DBKind = "business_db";
    p.DBType = db_type;
    p.ConnectionMode = "ODBC";
    p.Driver = odbc;
    p.Host = host;
    p.Port = PortNumber();
    p.ServiceName = service_name;
    p.User = user;
    p.Password = password;
    p.PasswordEncryptedFlag = password_encrypted_flag;
    p.DBName = db_name;
    p.NewDBName = db_name;
    p.Lang = exec_lang.empty() ? "zh-cn" : exec_lang;
    p.ExecLang = p.Lang;
    return p;
}

Result<dbParams> ParseDbParams(const std::string& text)
{
    auto body = web::BindJSON(text);
    if (!body.Ok()) return body.err;
    const json& j = body.value;
    dbParams r;
    Error e;
    if ((e = web::BindString(j, "db_type", r.db_type))) return e;
    if ((e = web::BindString(j, "odbc", r.odbc))) return e;
    if ((e = web::BindString(j, "host", r.host))) return e;
    // Any non-null value is kept as its dump; for example, 5432 is kept as 5432 and "5432" as
    // "5432" with its quotes.
    if (auto it = j.find("port"); it != j.end() && !it->is_null()) r.port = it->dump();
    // The first member with a wrong kind stops parsing with its error.
    if ((e = web::BindString(j, "service_name", r.service_name))) return e;
    if ((e = web::BindString(j, "db_name", r.db_name))) return e;
    if ((e = web::BindString(j, "user", r.user))) return e;
    if ((e = web::BindString(j, "password", r.password))) return e;
    if ((e = web::BindBool(j, "password_encrypted_flag", r.password_encrypted_flag))) return e;
    if ((e = web::BindString(j, "exec_lang", r.exec_lang))) return e;
    return r;
}

Error saveDBParam(const dbParams& record)
{
    std::string text = record.ToJSON();
    if (Error e = setupkit::etcd::PutToEtcd(setupkit::etcd::kUpgradeDatabaseKey, text)) {
        setupkit::AdminLogger().ErrErrf("etcd.PutToEtcd %s %s", e, setupkit::etcd::kUpgradeDatabaseKey, text);
        return e;
    }
    return {};
}

Result<dbParams> readDBParam()
{
    auto text = setupkit::etcd::GetStringFromEtcd(setupkit::etcd::kUpgradeDatabaseKey);
    if (!text.Ok()) return text.err;
    // Empty stored text reads as the empty record, not as an error.
    if (text.value.empty()) return dbParams{};
    return ParseDbParams(text.value);
}

}  // namespace upgrade_api
