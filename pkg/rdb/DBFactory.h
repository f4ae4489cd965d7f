#pragma once
// A connection factory per database kind ("config_db", "business_db"): the
// kind's configuration is kept as JSON text, its pooled handle is opened on first
// use and kept; callers take single connections wrapped with their transaction.
#include "pkg/errors/Error.h"
#include "pkg/log/Logger.h"
#include "pkg/rdb/Odbc.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace rdb {

struct ConnectionConfig;

// One connection and its transaction. Belongs to the caller that obtained it;
// used by one task at a time.
class DBWrapper {
public:
    std::string TxId;               // the open transaction's identifier, empty when none
    std::shared_ptr<rdb::Conn> Conn;
    std::shared_ptr<rdb::Tx> Tx;
    logging::LoggerPtr logger;

    // A new transaction with a random UUID as identifier; when one is open already
    // nothing is started and the empty identifier is returned. Without a
    // connection: KELError 0xa4081006.
    errorhandler::Result<std::string> BeginTx();
    // Commit or roll back the open transaction (the identifiers are not compared).
    // Empty identifier: 0xa4081008; none open: 0xa4081007. A failed commit keeps
    // the transaction's identifier.
    errorhandler::Error CommitTx(const std::string& id);
    errorhandler::Error RollbackTx(const std::string& id);
    // Rolls back an open transaction (its failure is returned and the connection
    // stays), then gives the connection back to its pool.
    errorhandler::Error Destruct();
    // The open transaction, else the connection.
    Conner& GetConner();
};

class DBFactory {
public:
    explicit DBFactory(logging::LoggerPtr logger);

    void AddConnectionString(const std::string& kind, const std::string& json);
    bool IsExist(const std::string& kind);
    // A wrapper over a new dedicated connection of the kind (looked up exactly as given).
    errorhandler::Result<std::shared_ptr<DBWrapper>> GetDBWrapper(const std::string& kind);
    // The "database_type" of the kind's configuration (the kind lower-cased).
    errorhandler::Result<std::string> GetDBType(const std::string& kind);

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_dbConnStrings;  // kind -> ConnectionConfig JSON, plain "pwd"
    std::map<std::string, std::shared_ptr<DB>> m_dbConn;  // kind -> pooled handle
    logging::LoggerPtr m_logger;
};

// A new factory holding the configuration under "config_db"; it also becomes the
// package-wide ConfigdDBFactory (replacing an earlier one).
std::shared_ptr<DBFactory> CreateDBFactoryForConfigd(const ConnectionConfig& cfg, logging::LoggerPtr logger);
std::shared_ptr<DBFactory> ConfigdDBFactory();

}  // namespace rdb
