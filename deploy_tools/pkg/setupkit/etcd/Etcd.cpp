/*
 * Reads and writes the panel's etcd settings file and runs single etcd operations from it.
 * GetEtcdInfo parses etcd.json into an EtcdInfo. ReadEtcdConfigFromFile turns that record into
 * client settings: it picks the endpoints, decrypts the password and makes relative TLS file paths
 * absolute below the file's folder. Each get or put opens a fresh client through OpenClient, makes
 * one call and closes the client before checking the result, logging failures through AdminLogger.
 * CheckEtcdExist builds and closes a client the same way but logs through the caller's logger.
 */
#include "deploy_tools/pkg/setupkit/etcd/Etcd.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "pkg/web/Bind.h"

#include <fcntl.h>

#include <nlohmann/json.hpp>

namespace setupkit::etcd {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

Error ParseInfo(const std::string& text, EtcdInfo& out)
{
    // Parsing without exceptions turns a syntax error into a discarded value, which is checked
    // next, so bad text becomes an Error rather than a throw.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return Error::New("json: etcd.json is not valid JSON");
    // A file holding only JSON null leaves every member empty and counts as success.
    if (j.is_null()) return {};
    if (!j.is_object()) return Error::New("json: etcd.json must hold an object");
    // The first member that fails to bind ends the parse with its error.
    Error e;
    if ((e = web::BindString(j, "schema", out.schema))) return e;
    if ((e = web::BindStringList(j, "default_hosts", out.default_hosts))) return e;
    if ((e = web::BindStringList(j, "installed_hosts", out.installed_hosts))) return e;
    if ((e = web::BindString(j, "user", out.user))) return e;
    if ((e = web::BindString(j, "password", out.password))) return e;
    if ((e = web::BindString(j, "ca_file", out.ca_file))) return e;
    if ((e = web::BindString(j, "cert_file", out.cert_file))) return e;
    if ((e = web::BindString(j, "key_file", out.key_file))) return e;
    return {};
}

::etcd::Config ClientConfig(const EtcdSettings& s)
{
    ::etcd::Config cfg = ::etcd::DefaultConfig(s.endpoints, s.user, s.password);
    // The TLS paths go in as they stand, because ReadEtcdConfigFromFile has already made relative
    // ones absolute; empty paths stay empty.
    cfg.CAFile = s.caFile;
    cfg.CertFile = s.certFile;
    cfg.KeyFile = s.keyFile;
    return cfg;
}

// A client made from the settings file; closed when the holder goes.
Result<std::shared_ptr<::etcd::Client>> OpenClient()
{
    logging::Logger& log = AdminLogger();
    auto settings = ReadEtcdConfigFromFile(true);
    if (!settings.Ok()) {
        log.ErrErr("ReadEtcdConfigFromFile", settings.err);
        return settings.err;
    }
    // This client gets the admin logger, while CheckEtcdExist passes none.
    auto cli = ::etcd::Client::NewClient(ClientConfig(settings.value), AdminLoggerPtr());
    if (!cli.Ok()) {
        log.ErrErr("etcd.NewClient", cli.err);
        return cli.err;
    }
    return cli.value;
}

}  // namespace

Result<EtcdInfo> GetEtcdInfo()
{
    logging::Logger& log = AdminLogger();
    auto content = filesystem::ReadInstallFile(filesystem::kSetupInfo, {"etcd.json"});
    if (!content.Ok()) {
        log.ErrErr("read etcd.json", content.err);
        return content.err;
    }
    EtcdInfo info;
    if (Error e = ParseInfo(content.value, info)) {
        log.ErrErr("json.Unmarshal", e);
        return e;
    }
    return info;
}

Error EtcdInfo::SaveToFile() const
{
    // ordered_json keeps insertion order, so the file lists the members in the order they are set
    // here.
    ordered_json j;
    j["schema"] = schema;
    j["default_hosts"] = default_hosts;
    j["installed_hosts"] = installed_hosts;
    j["user"] = user;
    j["password"] = password;
    // Written only when set, so a file without them keeps its shape.
    if (!ca_file.empty()) j["ca_file"] = ca_file;
    if (!cert_file.empty()) j["cert_file"] = cert_file;
    if (!key_file.empty()) j["key_file"] = key_file;
    // Create and truncate: the record fully replaces the earlier content of the file.
    auto w = filesystem::NewFileWriter(O_CREAT | O_TRUNC | O_WRONLY, "", "install", filesystem::kSetupInfo, {"etcd.json"});
    if (!w.Ok()) {
        AdminLogger().ErrErr("filesystem.NewFileWriter", w.err);
        return w.err;
    }
    // Close runs even after a failed Write. The Write error is returned ahead of the Close error.
    Error e = w.value->Write(j.dump(1, '\t'));
    Error c = w.value->Close();
    if (e) return e;
    return c;
}

Result<EtcdSettings> ReadEtcdConfigFromFile(bool decrypt)
{
    auto info = GetEtcdInfo();
    if (!info.Ok()) return info.err;
    EtcdSettings s;
    // The non-empty list wins whole and the two are never merged. For example, installed_hosts {}
    // with default_hosts {"a:2379"} gives {"a:2379"}.
    s.endpoints = info.value.installed_hosts.empty() ? info.value.default_hosts : info.value.installed_hosts;
    s.user = info.value.user;
    s.password = info.value.password;
    // An empty stored password stays empty without decryption. A decryption failure fails the
    // whole read.
    if (decrypt && !s.password.empty()) {
        auto plain = encrypt::Decrypt(s.password);
        if (!plain.Ok()) return plain.err;
        s.password = plain.value;
    }
    const EtcdInfo& i = info.value;
    // The folder is looked up only when some TLS file is set, so a file without TLS never depends
    // on that lookup.
    if (!i.ca_file.empty() || !i.cert_file.empty() || !i.key_file.empty()) {
        auto folder = filesystem::GetPath("", "install", filesystem::kSetupInfo);
        if (!folder.Ok()) return folder.err;
        auto below = [&](const std::string& file) {
            // With folder F, "ca.pem" becomes "F/ca.pem", while "/etc/ca.pem" and "" are returned
            // unchanged.
            if (file.empty() || file.front() == '/') return file;
            return folder.value + "/" + file;
        };
        s.caFile = below(i.ca_file);
        s.certFile = below(i.cert_file);
        s.keyFile = below(i.key_file);
    }
    return s;
}

Result<std::string> GetStringFromEtcd(const std::string& key)
{
    auto cli = OpenClient();
    if (!cli.Ok()) return cli.err;
    auto r = cli.value->GetStringValue(key);
    // The client is closed before the result is checked, so it is released on both paths.
    cli.value->Close();
    if (!r.Ok()) {
        AdminLogger().ErrErrf("cli.GetStringValue %s", r.err, key);
        return r.err;
    }
    return r;
}

Result<std::vector<::etcd::KeyValue>> GetKVWithPrefixFromEtcd(const std::string& prefix)
{
    auto cli = OpenClient();
    if (!cli.Ok()) return cli.err;
    auto r = cli.value->GetKVWithPrefix(prefix);
    cli.value->Close();
    if (!r.Ok()) {
        AdminLogger().ErrErrf("cli.GetKVWithPrefix %s", r.err, prefix);
        return r.err;
    }
    // Only the key-value list of the response is returned.
    return r.value.kvs;
}

Error PutToEtcd(const std::string& key, const std::string& value)
{
    auto cli = OpenClient();
    if (!cli.Ok()) return cli.err;
    Error e = cli.value->Put(key, value);
    cli.value->Close();
    if (e) {
        AdminLogger().ErrErrf("cli.Put %s %s", e, key, value);
        return e;
    }
    return {};
}

Result<std::string> GetStringFromEtcdInstallPlatform(const std::string& name)
{
    // The name is appended directly, because the prefix already ends in "/".
    return GetStringFromEtcd(kInstallPlatformPrefix + name);
}

Result<std::string> GetStringFromEtcdRuntimeGlobal(const std::string& name)
{
    return GetStringFromEtcd(kRuntimeGlobalPrefix + name);
}

Error CheckEtcdExist(logging::Logger& logger)
{
    auto settings = ReadEtcdConfigFromFile(true);
    if (!settings.Ok()) {
        logger.ErrErr("ReadEtcdConfigFromFile", settings.err);
        return settings.err;
    }
    // No logger is given to the client, so failures reach only the caller's logger.
    auto cli = ::etcd::Client::NewClient(ClientConfig(settings.value), nullptr);
    if (!cli.Ok()) {
        logger.ErrErr("etcd.NewClient", cli.err);
        return cli.err;
    }
    // Success here means only that the settings were read and a client was made; no key is read.
    cli.value->Close();
    return {};
}

}  // namespace setupkit::etcd
