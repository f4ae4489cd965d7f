/*
 * Builds the JSON texts and the signed token that the hostcore server engine is started with, and
 * drives the engine's start-up calls in a fixed order. Initialize first pre-initialises the engine
 * with the workspace folders, SD type and database driver. It then feeds each etcd entry under the
 * services prefix to SyncSD and each entry under the runtime prefix to SyncRuntimeParameter. Last,
 * it initialises the engine with upgrade.json's services and dbkind plus a token signed with the
 * RSA key pair read from etcd. Each engine call returns a CallStatus that CheckedCall or
 * SyncPrefix turns into a logged KELError, and UnInitialize is the matching shutdown call.
 */
#include "deploy_tools/pkg/upgrade/upgradeinterop/ServerEngine.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/etcd/Etcd.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "deploy_tools/pkg/setupkit/language/Language.h"
#include "deploy_tools/pkg/setupkit/sd/Sd.h"
#include "deploy_tools/pkg/setupkit/server/LocalFolder.h"
#include "hostcore/hostcore.h"
#include "pkg/crypto/Aes.h"
#include "pkg/crypto/Base64.h"
#include "pkg/crypto/Rsa.h"
#include "pkg/web/Bind.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace upgradeinterop {

using errorhandler::KELError;
using nlohmann::json;
using nlohmann::ordered_json;
using setupkit::AdminLogger;

namespace {

constexpr int64_t kUpgradeUserId = 9007199254740991;  // 2^53 - 1

// Compact dump with no indent and no ASCII escaping; ordered_json keeps members in insertion
// order, and invalid UTF-8 is replaced instead of throwing, so a stray byte in a path or value
// cannot abort building an engine text.
std::string Dump(const ordered_json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// A failed status of an engine call as the error record of the panel.
Error StatusError(const CallStatus& s, const char* message)
{
    // Code and level are narrowed to unsigned 32-bit and the scope is copied as is; the message is
    // the caller's label, so the error shows which engine call failed, e.g. Msg "C.SyncSD".
    return KELError{static_cast<uint32_t>(s.code), message, static_cast<uint32_t>(s.level), s.scope};
}

// None when the engine call succeeded; otherwise its error, logged under the call's name.
Error CheckedCall(const CallStatus& s, const char* call)
{
    if (CallStatusSucceeded(s)) return {};
    Error e = StatusError(s, call);
    AdminLogger().ErrErr(call, e);
    return e;
}

// Joins a configured folder to the workspace root.
std::string Absolute(const std::string& root, const std::string& path)
{
    // Absolute paths pass through unchanged; any other path, including an empty one, is joined
    // with a slash, so an empty configured folder yields root + "/".
    if (!path.empty() && path[0] == '/') return path;
    return root + "/" + path;
}

}  // namespace

// ---- token ----

std::string FormatRFC3339Nano(int64_t seconds, int64_t nanoseconds)
{
    time_t t = static_cast<time_t>(seconds);
    struct tm local{};
    // Converts to local time, so the text follows the process's TZ; tm_gmtoff from the same call
    // supplies the offset written at the end.
    localtime_r(&t, &local);
    char date[32];
    std::strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local);
    std::string out = date;
    // The fraction is printed as nine digits and then trimmed of trailing zeros, e.g. 120000000
    // gives "120000000" and then ".12", 5000 gives ".000005"; zero nanoseconds prints no fraction
    // at all.
    if (nanoseconds > 0) {
        char frac[32];
        std::snprintf(frac, sizeof(frac), "%09lld", static_cast<long long>(nanoseconds));
        std::string f = frac;
        while (!f.empty() && f.back() == '0') f.pop_back();
        out += "." + f;
    }
    long off = local.tm_gmtoff;
    // A zero offset is written as Z rather than +00:00.
    if (off == 0) return out + "Z";
    char zone[32];
    char sign = off < 0 ? '-' : '+';
    if (off < 0) off = -off;
    // Hours and minutes are taken from the absolute offset and any leftover seconds are dropped,
    // e.g. -12600 seconds gives '-', 3 and 30, printed as "-03:30".
    std::snprintf(zone, sizeof(zone), "%c%02ld:%02ld", sign, off / 3600, (off % 3600) / 60);
    return out + zone;
}

std::string ServerToken::ToJSON() const
{
    // Members are written in this assignment order; signature stays empty until
    // createServerTokenString fills it.
    ordered_json j = ordered_json::object();
    j["uid"] = uid;
    j["uname"] = uname;
    j["utype"] = utype;
    j["ip"] = ip;
    j["kind"] = kind;
    j["ct"] = ct;
    j["signature"] = signature;
    return Dump(j);
}

ServerToken newServerToken(int64_t uid, const std::string& uname, const std::string& utype)
{
    ServerToken t;
    // Each fallback applies on its own, so newServerToken(42) keeps uid 42 but still gets the
    // default name and type.
    t.uid = uid == 0 ? kUpgradeUserId : uid;
    t.uname = uname.empty() ? "upgrade" : uname;
    t.utype = utype.empty() ? "system" : utype;
    t.ip = "127.0.0.1";
    t.kind = "upgrade";
    // Splits the epoch time into whole seconds and the nanosecond remainder below one second, the
    // two arguments FormatRFC3339Nano expects.
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
    t.ct = FormatRFC3339Nano(seconds.count(), std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count());
    return t;
}

// For the default token this is "upgrade_9007199254740991"; for uid 42 it is "upgrade_42".
std::string SignedText(const ServerToken& token) { return token.kind + "_" + std::to_string(token.uid); }

Result<std::shared_ptr<crypto::RSACipher>> createRSACipher()
{
    using R = Result<std::shared_ptr<crypto::RSACipher>>;
    auto& log = AdminLogger();
    // The pki record is base64 of AES-encrypted JSON whose two members are base64 PEM keys; each
    // layer is undone in turn below, and any failure is logged and returned with no cipher.
    auto record = setupkit::etcd::GetStringFromEtcdRuntimeGlobal("pki");
    if (record.err) {
        log.ErrErr("etcd.GetStringFromEtcdRuntimeGlobal pki failed", record.err);
        return R(record.err);
    }
    // An empty record is its own error, separate from the etcd read failing.
    if (record.value.empty()) {
        Error e = KELError{0xa4c000ce, "pki config not found", 1, 0};
        log.ErrErr("pki is empty", e);
        return R(e);
    }
    auto cipherText = crypto::DeCodeBase64(record.value);
    if (cipherText.err) {
        log.ErrErr("crypto.DeCodeBase64 failed", cipherText.err);
        return R(cipherText.err);
    }
    auto key = setupkit::encrypt::PKIKey();
    if (key.err) {
        log.ErrErr("crypto.NewAESReader failed", key.err);
        return R(key.err);
    }
    std::string source = cipherText.value;
    // The source lambda holds its own copy of the ciphertext, so the data it returns does not
    // depend on this frame.
    auto reader = crypto::AESReader::New(key.value.key, key.value.iv, [source]() -> Result<std::string> { return source; });
    if (reader.err) {
        log.ErrErr("crypto.NewAESReader failed", reader.err);
        return R(reader.err);
    }
    auto plain = reader.value->ReadAll();
    if (plain.err) {
        log.ErrErr("rawPKI.ReadFrom failed", plain.err);
        return R(plain.err);
    }
    auto doc = web::BindJSON(plain.value);
    std::string publicKey, privateKey;
    // The bind steps are chained so that the first error wins and the later steps are skipped.
    Error err = doc.err;
    if (!err) err = web::BindString(doc.value, "public_key", publicKey);
    if (!err) err = web::BindString(doc.value, "private_key", privateKey);
    if (err) {
        log.ErrErr("json.Unmarshal failed", err);
        return R(err);
    }
    auto publicPem = crypto::DeCodeBase64(publicKey);
    if (publicPem.err) {
        log.ErrErr("crypto.DeCodeBase64 public key failed", publicPem.err);
        return R(publicPem.err);
    }
    auto privatePem = crypto::DeCodeBase64(privateKey);
    if (privatePem.err) {
        log.ErrErr("crypto.DeCodeBase64 private key failed", privatePem.err);
        return R(privatePem.err);
    }
    auto cipher = crypto::NewRSACipher(privatePem.value, publicPem.value, log);
    if (cipher.err) {
        log.ErrErr("crypto.NewRSACipher failed", cipher.err);
        return R(cipher.err);
    }
    return cipher;
}

Result<std::string> createServerTokenString(ServerToken token)
{
    auto& log = AdminLogger();
    // A new cipher is built from etcd for each token, so a changed or blanked pki record takes
    // effect on the next call.
    auto cipher = createRSACipher();
    if (cipher.err) {
        log.ErrErr("createRSACipher failed", cipher.err);
        return Result<std::string>(cipher.err);
    }
    // Only SignedText is encrypted; the signature is then stored in the token as text.
    auto signature = cipher.value->EnCodeWithBase64(SignedText(token));
    if (signature.err) {
        log.ErrErr("GetRSACipher().EnCodeWithBase64 failed", signature.err);
        return Result<std::string>(signature.err);
    }
    // The signature is set on the by-value copy, so the caller's token is unchanged; the result is
    // URL-safe base64 of the compact JSON.
    token.signature = signature.value;
    return crypto::EnCodeRawURLBase64(token.ToJSON());
}

// ---- engine sequence ----

Result<std::string> PreInitializeJSON(const std::string& databaseDriver)
{
    auto& log = AdminLogger();
    auto root = setupkit::filesystem::GetWorkSpacePath();
    if (root.err) {
        log.ErrErr("filesystem.GetWorkSpacePath", root.err);
        return Result<std::string>(root.err);
    }
    auto folders = setupkit::server::GetLocalFolderPathCfg();
    if (folders.err) {
        log.ErrErr("server.GetLocalFolderPathCfg", folders.err);
        return Result<std::string>(folders.err);
    }
    auto sdType = setupkit::sd::GetSDType();
    if (sdType.err) {
        log.ErrErr("sd.GetSDType", sdType.err);
        return Result<std::string>(sdType.err);
    }
    // Member order is fixed by ordered_json; Instance and both label fields are always empty, and
    // pprof is always false.
    ordered_json j = ordered_json::object();
    j["Kind"] = "upgrade";
    j["Instance"] = "";
    j["RootPath"] = root.value;
    j["ConfigPath"] = Absolute(root.value, folders.value.configPath);
    j["LogPath"] = Absolute(root.value, folders.value.logPath);
    j["TempPath"] = Absolute(root.value, folders.value.tempPath);
    j["LogName"] = "upgrade";
    j["SDType"] = sdType.value;
    j["AffinityLabel"] = "";
    j["AntiAffinityLabel"] = "";
    j["DatabaseDriver"] = databaseDriver;
    j["pprof"] = false;
    return Dump(j);
}

Error preInitialize(const std::string& databaseDriver)
{
    auto text = PreInitializeJSON(databaseDriver);
    if (text.err) return text.err;
    // The engine receives the text as a pointer and length; text lives in this frame for the whole
    // call.
    return CheckedCall(ServerEnginePreInitialize(text.value.data(), text.value.size()), "C.ServerEnginePreInitialize");
}

namespace {

// Hands each key-value pair under prefix to the engine one call at a time, in the order etcd
// returns them, and stops at the first refusal, so later entries are never sent. Runtime entries
// also pass their version; service entries do not. An empty listing succeeds with no calls.
Error SyncPrefix(const std::string& prefix, bool runtime)
{
    auto& log = AdminLogger();
    auto kvs = setupkit::etcd::GetKVWithPrefixFromEtcd(prefix);
    if (kvs.err) {
        log.ErrErrf("etcd.GetKVWithPrefixFromEtcd %s", kvs.err, prefix);
        return kvs.err;
    }
    for (const auto& kv : kvs.value) {
        CallStatus s = runtime ? SyncRuntimeParameter(0, kv.Key.data(), kv.Key.size(), kv.Value.data(), kv.Value.size(),
                                                      kv.Version)
                               : SyncSD(0, kv.Key.data(), kv.Key.size(), kv.Value.data(), kv.Value.size());
        if (!CallStatusSucceeded(s)) {
            const char* message = runtime ? "C.SyncRuntimeParameter" : "C.SyncSD";
            Error e = StatusError(s, message);
            // Runtime parameters include the databases' connection records (connection
            // strings, stored passwords): their values stay out of the log.
            log.ErrErrf(runtime ? "C.SyncRuntimeParameter key=%s value=%s" : "C.SyncSD key=%s value=%s", e, kv.Key,
                        runtime ? std::string("<not logged>") : kv.Value);
            return e;
        }
    }
    return {};
}

}  // namespace

Error initializeSD() { return SyncPrefix(setupkit::etcd::kServicesPrefix, false); }

// Runs after initializeSD in Initialize, and its failures log the key without the value.
Error initializeRuntimeParameter() { return SyncPrefix(setupkit::etcd::kRuntimePrefix, true); }

Result<std::string> InitializeJSON()
{
    auto& log = AdminLogger();
    auto root = setupkit::filesystem::GetWorkSpacePath();
    if (root.err) {
        log.ErrErr("filesystem.GetWorkSpacePath", root.err);
        return Result<std::string>(root.err);
    }
    // The path is fixed under the workspace root; a read failure, bad JSON and a bind error all
    // take the single branch below and are logged as a read failure.
    std::string path = root.value + "/install/upgrade/upgrade.json";
    Result<std::string> text = setupkit::filesystem::ReadFileByPath(path);
    std::string dbKind;
    std::optional<std::vector<std::string>> services;  // none when the file has none
    Error err = text.err;
    if (!err) {
        auto doc = web::BindJSON(text.value);
        err = doc.err;
        if (!err) err = web::BindString(doc.value, "dbkind", dbKind);
        if (!err) err = web::BindStringList(doc.value, "services", services);
    }
    if (err) {
        log.ErrErrf("os.ReadFile failed.path=%s", err, path);
        return Result<std::string>(err);
    }

    // Without a token the engine is initialised all the same; the failure stays in the log.
    auto token = createServerTokenString(newServerToken());
    // Unlike a token failure, a failed language lookup aborts the text.
    auto language = setupkit::language::GetLanguageInfo();
    if (language.err) {
        log.ErrErr("language.GetLanguageInfo", language.err);
        return Result<std::string>(language.err);
    }
    ordered_json j = ordered_json::object();
    // Services is written as JSON null, not an empty array, when upgrade.json has no services key.
    j["Services"] = services ? ordered_json(*services) : ordered_json();
    ordered_json serverToken = ordered_json::object();
    serverToken["X-VORN-Lang"] = language.value.preferred;
    // A failed token becomes an empty string rather than a missing member.
    serverToken["X-VORN-ServerAuth"] = token.err ? std::string() : token.value;
    j["ServerToken"] = serverToken;
    // DBKind is left out entirely when empty, so the member order is Services, ServerToken, DBKind
    // if present, Hostname, Port.
    if (!dbKind.empty()) j["DBKind"] = dbKind;
    j["Hostname"] = "127.0.0.1";
    j["Port"] = 9596;
    return Dump(j);
}

Error initialize()
{
    auto text = InitializeJSON();
    if (text.err) return text.err;
    return CheckedCall(ServerEngineInitialize(text.value.data(), text.value.size()), "C.ServerEngineInitialize");
}

Error Initialize(const std::string& databaseDriver)
{
    auto& log = AdminLogger();
    // Each step's own failure is already logged inside the step; it is logged again here under the
    // step's name.
    if (Error e = preInitialize(databaseDriver)) {
        log.ErrErr("preInitialize", e);
        return e;
    }
    if (Error e = initializeSD()) {
        log.ErrErr("initializeSD", e);
        return e;
    }
    if (Error e = initializeRuntimeParameter()) {
        log.ErrErr("initializeRuntimeParameter", e);
        return e;
    }
    if (Error e = initialize()) {
        log.ErrErr("initialize", e);
        return e;
    }
    return {};
}

Error UnInitialize()
{
    // The engine's status is turned into an error and logged by CheckedCall; nothing here checks
    // whether Initialize ran first.
    return CheckedCall(ServerEngineUninitialize(), "C.ServerEngineUninitialize");
}

}  // namespace upgradeinterop
