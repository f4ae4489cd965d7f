/*
 * Per-kind database access. DBFactory keeps each kind's configuration JSON and, under m_mutex,
 * opens one pooled DB handle per kind on the first request. Every GetDBWrapper call then draws a
 * fresh connection from that handle into a new DBWrapper. The wrapper tracks at most one
 * transaction under a generated identifier, and GetConner routes statements to it while it is
 * open. The factory for the configuration database is kept process-wide in g_configd, set by
 * CreateDBFactoryForConfigd and read by ConfigdDBFactory.
 */
#include "pkg/rdb/DBFactory.h"

#include "pkg/crypto/Uuid.h"
#include "pkg/rdb/ConnectionConfig.h"
#include "pkg/rdb/ConnectionString.h"

#include <algorithm>
#include <cctype>

namespace rdb {

using errorhandler::Error;
using errorhandler::KELError;
using errorhandler::Result;

namespace {

logging::Logger& Log(const logging::LoggerPtr& p)
{
    // A function-local static no-op logger lets objects built without a logger log without null
    // checks; C++11 initialises it once, thread-safely.
    static logging::LoggerPtr nop = logging::NewNopLogger();
    return p ? *p : *nop;
}

std::mutex g_configdMutex;
std::shared_ptr<DBFactory> g_configd;

}  // namespace

// ---- DBWrapper ----

Result<std::string> DBWrapper::BeginTx()
{
    // Passing that empty identifier to CommitTx or RollbackTx yields 0xa4081008, so the nested
    // caller cannot end the outer transaction with it.
    if (!TxId.empty()) return std::string();
    if (!Conn) return Result<std::string>(KELError{0xa4081006, "", 1, 0});
    // The id first, so that no transaction is left open without one.
    Result<std::string> id = crypto::NewUUID();
    if (id.err) return id;
    Result<std::shared_ptr<rdb::Tx>> tx = Conn->BeginTx();
    if (tx.err) {
        Log(logger).ErrErr("transfication begin failed", tx.err);
        return Result<std::string>(tx.err);
    }
    // Tx and TxId are set only after both steps succeed, so a failure leaves the wrapper without a
    // transaction.
    Tx = tx.value;
    TxId = id.value;
    return TxId;
}

Error DBWrapper::CommitTx(const std::string& id)
{
    if (id.empty()) return KELError{0xa4081008, "", 1, 0};
    if (TxId.empty() || !Tx) return KELError{0xa4081007, "", 1, 0};
    // On failure Tx and TxId stay set, so the caller can still roll back.
    if (Error err = Tx->Commit()) {
        Log(logger).ErrErr("Tx commit failed,ID is " + id, err);
        return err;
    }
    // Clearing both lets BeginTx start again and makes GetConner return the plain connection.
    Tx.reset();
    TxId.clear();
    return {};
}

Error DBWrapper::RollbackTx(const std::string& id)
{
    if (id.empty()) return KELError{0xa4081008, "", 1, 0};
    if (TxId.empty() || !Tx) return KELError{0xa4081007, "", 1, 0};
    if (Error err = Tx->Rollback()) return err;
    Tx.reset();
    TxId.clear();
    return {};
}

Error DBWrapper::Destruct()
{
    if (!TxId.empty()) {
        // A failed rollback returns before Close, so the connection is not given back to its pool.
        if (Error err = RollbackTx(TxId)) return err;
    }
    if (Conn) {
        Conn->Close();
        Conn.reset();
    }
    return {};
}

Conner& DBWrapper::GetConner()
{
    if (!TxId.empty() && Tx) return *Tx;
    return *Conn;
}

// ---- DBFactory ----

DBFactory::DBFactory(logging::LoggerPtr logger) : m_logger(std::move(logger)) {}

void DBFactory::AddConnectionString(const std::string& kind, const std::string& json)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the text is replaced; a handle already cached for the kind in m_dbConn stays in use by
    // GetDBWrapper.
    m_dbConnStrings[kind] = json;
}

bool DBFactory::IsExist(const std::string& kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_dbConnStrings.find(kind);
    // An empty JSON text counts as absent, as it does in GetDBWrapper.
    return it != m_dbConnStrings.end() && !it->second.empty();
}

Result<std::shared_ptr<DBWrapper>> DBFactory::GetDBWrapper(const std::string& kind)
{
    using R = Result<std::shared_ptr<DBWrapper>>;
    logging::Logger& log = Log(m_logger);
    std::shared_ptr<DB> db;
    {
        // The lock covers lookup, parsing and Open, so two first calls for one kind open a single
        // handle; GetConn runs after the lock is released.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto text = m_dbConnStrings.find(kind);
        if (text == m_dbConnStrings.end() || text->second.empty()) {
            Error err = Error::New("connection string is not exist,you shoul call AddConnectionString first");
            log.ErrErr("GetDBWrapper", err);
            return R(err);
        }
        auto cached = m_dbConn.find(kind);
        if (cached != m_dbConn.end()) {
            db = cached->second;
        } else {
            // The text is parsed only when no handle is cached yet, so a bad text is noticed at
            // first use.
            Result<ConnectionConfig> cfg = ParseConnectionConfig(text->second);
            if (cfg.err) {
                // The decoder's message may quote the text, which holds a password.
                Error err = Error::New("the connection configuration of the kind cannot be read");
                log.ErrErr("query connection string failed,db_kind is:" + kind, err);
                return R(err);
            }
            // A failed Open leaves nothing cached, so the next call for the kind tries again.
            Result<std::shared_ptr<DB>> opened = Open(cfg.value, log);
            if (opened.err) {
                log.ErrErr("rdb open connection failed", opened.err);
                return R(opened.err);
            }
            db = opened.value;
            m_dbConn[kind] = db;
        }
    }
    // Each call takes its own connection from the kind's shared pooled handle.
    Result<std::shared_ptr<rdb::Conn>> conn = db->GetConn();
    if (conn.err) {
        log.ErrErr("db.Conn failed", conn.err);
        return R(conn.err);
    }
    auto w = std::make_shared<DBWrapper>();
    w->Conn = conn.value;
    // The wrapper shares the factory's logger pointer; a null one falls back to the no-op logger
    // in DBWrapper.
    w->logger = m_logger;
    return w;
}

Result<std::string> DBFactory::GetDBType(const std::string& kind)
{
    std::string lower = kind;
    // For example "Config_DB" looks up "config_db"; kinds are stored as given, so one added with
    // upper-case letters is never found here.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_dbConnStrings.find(lower);
        if (it == m_dbConnStrings.end() || it->second.empty()) {
            return Result<std::string>(
                Error::New("connection string is not exist,you shoul call AddConnectionString first"));
        }
        // The text is copied so that parsing happens outside the lock.
        text = it->second;
    }
    Result<ConnectionConfig> cfg = ParseConnectionConfig(text);
    if (cfg.err) return Result<std::string>(Error::New("the connection configuration of the kind cannot be read"));
    return cfg.value.database_type;
}

std::shared_ptr<DBFactory> CreateDBFactoryForConfigd(const ConnectionConfig& cfg, logging::LoggerPtr logger)
{
    auto f = std::make_shared<DBFactory>(std::move(logger));
    // The configuration is stored as encoded JSON, which ParseConnectionConfig reads back at the
    // first GetDBWrapper call.
    f->AddConnectionString("config_db", ToJSON(cfg));
    std::lock_guard<std::mutex> lock(g_configdMutex);
    // A replaced factory lives on for as long as other holders keep their shared_ptr to it.
    g_configd = f;
    return f;
}

std::shared_ptr<DBFactory> ConfigdDBFactory()
{
    std::lock_guard<std::mutex> lock(g_configdMutex);
    return g_configd;
}

}  // namespace rdb
