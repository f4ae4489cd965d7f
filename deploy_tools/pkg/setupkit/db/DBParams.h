#pragma once
// The description of one database, as the setup kit passes it around.
#include <cstdint>
#include <string>

namespace setupkit::db {

struct DBParams {
    std::string DBKind;          // "db_kind", such as "business_db"
    std::string DBType;          // "db_type": "postgres", "sqlserver", "oracle", "dm"
    std::string ConnectionMode;  // "connection_mode": "ODBC"
    std::string Driver;          // "driver": ODBC driver name
    std::string Host;
    int64_t Port = 0;
    std::string ServiceName;
    std::string User;
    std::string Password;
    bool PasswordEncryptedFlag = false;  // true: Password is in the stored form
    std::string DBName;
    std::string Lang;
    std::string ExecLang;  // decides how a SQL client's output is decoded
    std::string NewUser;
    std::string NewUserPass;
    std::string NewDBName;
    bool NewUserPasswordEncryptedFlag = false;
    std::string SqlFile;

    // The effective login: NewUser (as written) when it is not blank, else User.
    std::string GetNewUser() const;
    std::string GetNewUserPw() const;
    bool GetIsNewUserPwEncrypted() const;
    std::string GetStrictNewUser() const;    // NewUser trimmed
    std::string GetStrictNewUserPw() const;  // NewUserPass trimmed
    bool GetStrictIsNewUserPwEncrypted() const { return NewUserPasswordEncryptedFlag; }
    const std::string& GetUser() const { return User; }
    const std::string& GetPassword() const { return Password; }
    bool GetPasswordEncryptedFlag() const { return PasswordEncryptedFlag; }

    // JSON with every empty member left out.
    std::string ToJSON() const;

private:
    bool HasNewUser() const;
};

}  // namespace setupkit::db
