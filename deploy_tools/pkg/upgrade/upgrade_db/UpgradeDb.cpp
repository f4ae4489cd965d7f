/*
 * Prepares and runs database scripts for an upgrade. Connection data comes from the installation
 * records through ReadDBCfg, passwords are decrypted when flagged, and a database tool chosen by
 * type runs the files. InitializeUpgradeDb fills a per-version template with the old and new names
 * and runs it as administrator on the system database. InitializeDb runs the script list of the
 * business database under the version folder, and runPostScript runs the lists of every database
 * kind under the 2024 folder. Names spliced into scripts must pass IsSafeName, and type or kind
 * strings must be single path components.
 */
#include "deploy_tools/pkg/upgrade/upgrade_db/UpgradeDb.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/db/ExecutePathFiles.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "deploy_tools/pkg/setupkit/utils/Text.h"
#include "deploy_tools/pkg/upgrade/db_tool/DbTool.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Version.h"
#include "pkg/web/Bind.h"
#include "pkg/web/Context.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace upgrade_db {

namespace fs = std::filesystem;
using errorhandler::Sprintf;
using setupkit::AdminLogger;

namespace {

const char* kTemplateName = "initializeupgraedbtemplate.sql";
const char* kScriptName = "initializeupgraedb.sql";

// A failure before any client ran: its text is the output.
Result<std::string> Failed(const Error& err) { return Result<std::string>(err.Text(), err); }

// Creates or truncates the file with mode 0666 before umask. A close failure is reported only when
// the write itself succeeded, so the first error is the one returned.
Error WriteWholeFile(const std::string& path, const std::string& content)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errorhandler::SysError("open", path, errno);
    Error e = setupkit::filesystem::WriteAll(fd, content, path);
    if (::close(fd) != 0 && !e) e = errorhandler::SysError("close", path, errno);
    return e;
}

// Any stat failure counts as absent, not only a missing file.
bool Exists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

// A database type (or kind) names a folder: one path component.
Error CheckTypeFolder(const std::string& type, const char* what = "database type")
{
    if (!setupkit::filesystem::IsPlainName(type)) {
        return Error::New(std::string("the ") + what + " [" + type + "] is not valid");
    }
    return {};
}

// The "sqlfiles" of a script list.
Result<std::vector<std::string>> ReadScriptList(const std::string& path)
{
    auto& log = AdminLogger();
    if (!Exists(path)) {
        Error e = errorhandler::SysError("stat", path, ENOENT);
        log.ErrErrf("file not exists.path=%s", e, path);
        return Result<std::vector<std::string>>(e);
    }
    Result<std::string> text = setupkit::filesystem::ReadFileByPath(path);
    if (text.err) {
        log.ErrErrf("os.ReadFile failed.path=%s", text.err, path);
        return Result<std::vector<std::string>>(text.err);
    }
    // The file must be a JSON object whose sqlfiles member is a list of texts. The names are
    // returned as written, in file order.
    auto body = web::BindJSON(text.value);
    std::vector<std::string> names;
    Error err = body.err;
    if (!err) err = web::BindStringList(body.value, "sqlfiles", names);
    if (err) {
        log.ErrErrf("json.Unmarshal failed.path=%s", err, path);
        return Result<std::vector<std::string>>(err);
    }
    return names;
}

Result<std::string> Decrypted(const std::string& password, bool stored)
{
    // Only a stored password goes through Decrypt. A decryption failure is logged here and also
    // returned to the caller.
    if (!stored) return password;
    Result<std::string> plain = setupkit::encrypt::Decrypt(password);
    if (plain.err) AdminLogger().ErrErr("encrypt.Decrypt", plain.err);
    return plain;
}

// One text member of a JSON object in the setup information folder ("" when absent).
Result<std::string> ReadSetupInfoText(const char* file, const char* member)
{
    auto text = setupkit::filesystem::ReadInstallFile(setupkit::filesystem::kSetupInfo, {file});
    if (text.err) return Result<std::string>(text.err);
    auto body = web::BindJSON(text.value);
    std::string value;
    Error err = body.err;
    if (!err) err = web::BindString(body.value, member, value);
    if (err) return Result<std::string>(err);
    return value;
}

// The next code point of UTF-8 text; a byte that starts no valid sequence stands
// for itself (it can be no quote, no bracket and no control character).
char32_t NextCodePoint(std::string_view s, size_t& i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: below 0x80 is one byte, 110xxxxx is two, 1110xxxx
    // is three and 11110xxx is four. A continuation byte or any other lead gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // An invalid lead, or a sequence cut off by the end of the text, advances one byte and yields
    // U+FFFD, so the scan always moves forward.
    if (n <= 1 || i + n > s.size()) {
        ++i;
        return n == 1 ? c : 0xFFFD;
    }
    // 0x7F >> n keeps the payload bits of the lead byte, and each continuation byte then adds six
    // more. For n = 2 the mask is 0x1F, so C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        unsigned char b = static_cast<unsigned char>(s[i + k]);
        // A byte that is not 10xxxxxx breaks the sequence. Only the lead is consumed, so the next
        // byte is read again as a start of its own.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += n;
    return cp;
}

// The characters Unicode marks as quotation marks, and the backquote that some
// dialects quote names with.
bool IsQuote(char32_t cp)
{
    switch (cp) {
    case U'"': case U'\'': case U'`': case 0x00AB: case 0x00BB: case 0x2039: case 0x203A: case 0x2E42:
    case 0xFF02: case 0xFF07: case 0xFF62: case 0xFF63:
        return true;
    default:
        return (cp >= 0x2018 && cp <= 0x201F) || (cp >= 0x300C && cp <= 0x300F) || (cp >= 0x301D && cp <= 0x301F) ||
               (cp >= 0xFE41 && cp <= 0xFE44);
    }
}

Error CheckName(const char* what, const std::string& value)
{
    if (IsSafeName(value)) return {};
    return Error::New(std::string("the ") + what + " [" + value +
                      "] may not hold quotes, \"]\", \";\", control characters, \"--\" or \"/*\"");
}

}  // namespace

bool IsSafeName(std::string_view name)
{
    char32_t previous = 0;
    for (size_t i = 0; i < name.size();) {
        char32_t cp = NextCodePoint(name, i);
        // Fullwidth forms are mapped onto ASCII before the checks. U+FF1B becomes ';' (0xFF1B -
        // 0xFEE0 = 0x3B) and is rejected like the plain one.
        if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;  // fullwidth ASCII
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
        if (IsQuote(cp) || cp == U']' || cp == U';') return false;
        // previous holds the mapped code point, so a pair can mix plain and fullwidth forms, such
        // as '-' followed by U+FF0D.
        if ((previous == U'-' && cp == U'-') || (previous == U'/' && cp == U'*')) return false;
        previous = cp;
    }
    return true;
}

Error CheckLegacyNames(const std::string& dbName, const std::string& user)
{
    if (Error e = CheckName("database name", dbName)) return e;
    return CheckName("user", user);
}

Error CheckInstalledNames(const std::string& newDbName, const std::string& newUser)
{
    if (Error e = CheckName("business database's name", newDbName)) return e;
    return CheckName("business database's user", newUser);
}

// Walks the text once. At each '%' the keys are tried in the map's sorted order, compared
// case-insensitively, and the first key that matches is replaced. Inserted values are not scanned
// again, and a '%' that no key matches is copied as it is. Example: with %to_dbname% mapped to b2,
// 'x%TO_DBNAME%y' becomes 'xb2y'.
std::string ReplaceTemplatePlaceholders(const std::string& text, const std::map<std::string, std::string>& values)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '%') {
            for (const auto& [key, value] : values) {
                // The size check keeps substr inside the text near its end.
                if (key.size() <= text.size() - i &&
                    setupkit::utils::ToLower(text.substr(i, key.size())) == setupkit::utils::ToLower(key)) {
                    out += value;
                    i += key.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

// Looks up the kind's etcd key in the list of database kinds, then reads that kind's setup record.
// If no kind matches, the lookup goes ahead with the key left unset.
Result<DatabaseSetupInfo> ReadDBCfg(const std::string& kind)
{
    auto kinds = setupkit::setup::GetDbKinds();
    if (kinds.err) {
        AdminLogger().ErrErr("setup.GetDbKinds", kinds.err);
        return Result<DatabaseSetupInfo>(kinds.err);
    }
    std::string key;
    for (const auto& k : kinds.value) {
        if (k.internal_name == kind) {
            key = k.etcd_key;
            break;
        }
    }
    auto found = setupkit::setup::GetDbSetupInfo(kind, key);
    if (found.err) {
        AdminLogger().ErrErr("setup.GetDbSetupInfo", found.err);
        return Result<DatabaseSetupInfo>(found.err);
    }
    return found.value.info;
}

// Builds the administrator login from the installation user and its password. No database is set,
// so the caller chooses the one to connect to.
Result<Login> GetDBAdminParam(const DatabaseSetupInfo& info)
{
    Result<std::string> pw = Decrypted(info.password, info.password_encrypted_flag);
    if (pw.err) return Result<Login>(pw.err);
    Login l;
    l.user = info.user;
    l.password = pw.value;
    l.host = info.host;
    l.port = std::to_string(info.port);
    l.serviceName = info.service_name;
    return l;
}

Result<Login> GetDbLinkParam(const DatabaseSetupInfo& info)
{
    // Uses the dedicated new user, with its own password and flag, when one is recorded, and falls
    // back to the installation user otherwise. In both cases the login connects to the new
    // database.
    bool own = !info.new_user.empty();
    Result<std::string> pw = own ? Decrypted(info.new_user_password, info.new_user_password_encrypted_flag)
                                 : Decrypted(info.password, info.password_encrypted_flag);
    if (pw.err) return Result<Login>(pw.err);
    Login l;
    l.user = own ? info.new_user : info.user;
    l.password = pw.value;
    l.host = info.host;
    l.port = std::to_string(info.port);
    l.database = info.new_dbname;
    l.serviceName = info.service_name;
    return l;
}

Result<std::string> InitializeUpgradeDb(const std::string& version, const std::string& dbType, const std::string& dbName,
                                        const std::string& user, const std::string& language)
{
    auto& log = AdminLogger();
    std::string type = setupkit::utils::ToLower(dbType);
    // The lower-cased type names the version's sql/<type> folder, so it must be a single path
    // component.
    if (Error e = CheckTypeFolder(type)) return Failed(e);
    auto folder = upgrade_api::VersionFolder(version);
    if (folder.err) return Failed(folder.err);
    auto root = setupkit::filesystem::GetWorkSpacePath();
    if (root.err) return Failed(root.err);
    std::string dir = folder.value + "/sql/" + type;
    std::string templatePath = dir + "/" + kTemplateName;
    std::string scriptPath = dir + "/" + kScriptName;

    // Nothing to prepare for this version and type.
    if (!Exists(templatePath)) return std::string();

    // The 2024 names go into a script that runs as the administrator.
    if (Error e = CheckLegacyNames(dbName, user)) {
        log.ErrErr("CheckLegacyNames", e);
        return Failed(e);
    }
    // Any script left from an earlier run is deleted before the configuration is read, so a
    // failure before the write leaves no filled-in script behind.
    if (Exists(scriptPath) && ::unlink(scriptPath.c_str()) != 0) {
        Error e = errorhandler::SysError("remove", scriptPath, errno);
        log.ErrErr("os.Remove", e);
        return Failed(e);
    }
    auto business = ReadDBCfg("business_db");
    if (business.err) return Failed(business.err);
    auto link = GetDbLinkParam(business.value);
    if (link.err) return Failed(link.err);
    // The new database's names come from the installation record in etcd and go
    // into the same script: they are held to the same rule as the 2024 names.
    if (Error e = CheckInstalledNames(business.value.new_dbname, link.value.user)) {
        log.ErrErr("CheckInstalledNames", e);
        return Failed(e);
    }

    auto text = setupkit::filesystem::ReadFileByPath(templatePath);
    if (text.err) {
        log.ErrErrf("os.ReadFile failed.path=%s", text.err, templatePath);
        return Failed(text.err);
    }
    // All four values passed CheckName before they are spliced into the script.
    std::string script = ReplaceTemplatePlaceholders(text.value, {{"%from_dbname%", dbName},
                                                                 {"%from_dbuser%", user},
                                                                 {"%to_dbname%", business.value.new_dbname},
                                                                 {"%to_dbuser%", link.value.user}});
    if (Error e = WriteWholeFile(scriptPath, script)) {
        log.ErrErr("os.WriteFile", e);
        return Failed(e);
    }

    auto tool = db_tool::GetDbTool(dbType, root.value);
    if (tool.err) return Failed(tool.err);
    auto admin = GetDBAdminParam(business.value);
    if (admin.err) return Failed(admin.err);
    // The script runs as the server's administrator, connected to the system database.
    tool.value->InitLinkArgs(admin.value.user, admin.value.password, business.value.host,
                             std::to_string(business.value.port), tool.value->GetSystemDb(), business.value.service_name);
    // The tool's output and error are passed on to the caller unchanged.
    auto out = tool.value->ExecSqlFile(scriptPath, language);
    if (out.err) log.ErrErrf("dbTool.ExecSqlFile %s", out.err, scriptPath);
    return out;
}

// Runs the scripts listed in sql/<type>/initializedb.json of the version folder against the
// business database, taking the type from its record. An empty list returns an empty output
// without connecting.
Result<std::string> InitializeDb(const std::string& version, const std::string& language)
{
    auto business = ReadDBCfg("business_db");
    if (business.err) return Failed(business.err);
    std::string type = setupkit::utils::ToLower(business.value.db_type);
    if (Error e = CheckTypeFolder(type)) return Failed(e);
    auto folder = upgrade_api::VersionFolder(version);
    if (folder.err) return Failed(folder.err);
    std::string dir = folder.value + "/sql/" + type;
    auto names = ReadScriptList(dir + "/initializedb.json");
    if (names.err) return Failed(names.err);
    if (names.value.empty()) return std::string();
    std::vector<std::string> paths;
    // Each listed name is normalized and joined to the folder, and the list's order is kept.
    for (const std::string& n : names.value) paths.push_back((fs::path(dir) / fs::path(n).lexically_normal()).string());
    return ExecSqlFiles(paths, language, business.value);
}

// Runs the files in order over a single connection set up from the business login. Each run's
// output is appended. At the first failure, the output so far, including the failing file's, is
// returned together with its error.
Result<std::string> ExecSqlFiles(const std::vector<std::string>& paths, const std::string& language,
                                 const DatabaseSetupInfo& info)
{
    auto link = GetDbLinkParam(info);
    if (link.err) return Failed(link.err);
    auto root = setupkit::filesystem::GetWorkSpacePath();
    if (root.err) return Failed(root.err);
    auto tool = db_tool::GetDbTool(info.db_type, root.value);
    if (tool.err) return Failed(tool.err);
    const Login& l = link.value;
    tool.value->InitLinkArgs(l.user, l.password, l.host, l.port, l.database, l.serviceName);
    std::string output;
    for (const std::string& path : paths) {
        auto out = tool.value->ExecSqlFile(path, language);
        output += out.value;
        if (out.err) {
            AdminLogger().ErrErrf("dbTool.ExecSqlFile %s", out.err, path);
            return Result<std::string>(output, out.err);
        }
    }
    return output;
}

// Reads the server role from server_type.json in the setup information folder, and an empty role
// gives an empty driver. Any role other than masterserver (compared case-insensitively) reads its
// driver from slave_server.json.
Result<std::string> GetDatabaseDriver()
{
    auto type = ReadSetupInfoText("server_type.json", "type");
    if (type.err) return type;
    if (type.value.empty()) return std::string();
    const char* server = setupkit::utils::ToLower(type.value) == "masterserver" ? "master_server.json" : "slave_server.json";
    return ReadSetupInfoText(server, "driver");
}

// Only the list is read here. The caller resolves the names in it under the same 2024 kind and
// type folder.
Result<std::vector<std::string>> GetSqlFileNames(const setupkit::db::DBParams& params)
{
    // Kind and type come from the installation records in etcd and each names one folder.
    if (Error e = CheckTypeFolder(params.DBKind, "database kind")) return Result<std::vector<std::string>>(e);
    if (Error e = CheckTypeFolder(params.DBType)) return Result<std::vector<std::string>>(e);
    auto root = setupkit::filesystem::GetWorkSpacePath();
    if (root.err) return Result<std::vector<std::string>>(root.err);
    std::string path = root.value + "/install/upgrade/supported_version/2024/sql/" + params.DBKind + "/" + params.DBType +
                       "/upgradedb.json";
    return ReadScriptList(path);
}

// For every database kind in the installation records, copies the kind's record into DBParams and
// runs each script of its 2024 upgradedb.json in list order. A kind whose list cannot be read is
// logged and skipped. A failure to read records, build a path or run a script ends the request
// with 500 at once. Success is sent only after every kind has been handled.
void runPostScript(web::Context& c)
{
    auto& log = AdminLogger();
    auto kinds = setupkit::setup::GetDbKinds();
    if (kinds.err) {
        log.ErrErr("setup.GetDbKinds", kinds.err);
        c.ErrorObject(500, kinds.err.Text());
        return;
    }
    for (const auto& kind : kinds.value) {
        auto found = setupkit::setup::GetDbSetupInfo(kind.internal_name, kind.etcd_key);
        if (found.err) {
            log.ErrErr("setup.GetDbSetupInfo", found.err);
            c.ErrorObject(500, found.err.Text());
            return;
        }
        const DatabaseSetupInfo& r = found.value.info;
        setupkit::db::DBParams p;
        p.DBKind = r.db_kind;
        p.DBType = r.db_type;
        p.ConnectionMode = r.connection_mode;
        p.Driver = r.driver;
        p.Host = r.host;
        p.Port = r.port;
        p.ServiceName = r.service_name;
        p.User = r.user;
        p.Password = r.password;
        p.PasswordEncryptedFlag = r.password_encrypted_flag;
        p.NewDBName = r.new_dbname;
        p.NewUser = r.new_user;
        p.NewUserPass = r.new_user_password;
        p.NewUserPasswordEncryptedFlag = r.new_user_password_encrypted_flag;
        setupkit::db::Init();  // reloads the database-type table; its failure shows in the runs

        auto names = GetSqlFileNames(p);
        if (names.err) {
            log.ErrErr("GetSqlFileNames", names.err);
            continue;
        }
        for (const std::string& name : names.value) {
            auto path = setupkit::filesystem::GetPath(
                "", "install", setupkit::filesystem::kUpgrade,
                {"supported_version", "2024", "sql", p.DBKind, p.DBType, name});
            if (path.err) {
                log.ErrErr("filesystem.GetPath", path.err);
                c.ErrorObject(500, path.err.Text());
                return;
            }
            auto out = setupkit::db::ExecutePathFiles(path.value, p);
            if (out.err) {
                log.ErrErr("db.ExecutePathFiles", out.err);
                c.ErrorObject(500, out.err.Text());
                return;
            }
        }
    }
    c.Success();
}

}  // namespace upgrade_db
