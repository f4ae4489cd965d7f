/*
 * Resolves which login a database description stands for, and writes the description out as JSON.
 * The effective-login getters all hinge on HasNewUser. A NewUser of only blanks therefore falls
 * back to User, Password and PasswordEncryptedFlag together, while the strict getters return the
 * new-user fields trimmed either way.
 */
#include "deploy_tools/pkg/setupkit/db/DBParams.h"

#include <nlohmann/json.hpp>

namespace setupkit::db {

namespace {
// Strips the six ASCII whitespace characters from both ends; an empty or all-blank string gives
// "", and " ab " gives "ab".
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n\v\f");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(b, e - b + 1);
}
}  // namespace

bool DBParams::HasNewUser() const { return !Trim(NewUser).empty(); }
std::string DBParams::GetNewUser() const { return HasNewUser() ? NewUser : User; }
std::string DBParams::GetNewUserPw() const { return HasNewUser() ? NewUserPass : Password; }
bool DBParams::GetIsNewUserPwEncrypted() const { return HasNewUser() ? NewUserPasswordEncryptedFlag : PasswordEncryptedFlag; }
std::string DBParams::GetStrictNewUser() const { return Trim(NewUser); }
std::string DBParams::GetStrictNewUserPw() const { return Trim(NewUserPass); }

std::string DBParams::ToJSON() const
{
    // ordered_json keeps keys in insertion order, so the output follows the member order below.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    auto s = [&](const char* k, const std::string& v) {
        if (!v.empty()) j[k] = v;
    };
    s("db_kind", DBKind);
    s("db_type", DBType);
    s("connection_mode", ConnectionMode);
    s("driver", Driver);
    s("host", Host);
    if (Port != 0) j["port"] = Port;
    s("service_name", ServiceName);
    s("user", User);
    s("password", Password);
    if (PasswordEncryptedFlag) j["password_encrypted_flag"] = true;
    s("dbname", DBName);
    s("lang", Lang);
    s("exec_lang", ExecLang);
    s("new_user", NewUser);
    s("new_user_password", NewUserPass);
    s("new_dbname", NewDBName);
    if (NewUserPasswordEncryptedFlag) j["new_user_password_encrypted_flag"] = true;
    s("sql_file", SqlFile);
    // Compact output; invalid UTF-8 is replaced instead of making dump throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace setupkit::db
