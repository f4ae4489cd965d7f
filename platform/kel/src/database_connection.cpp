// Connections, transactions, statements and the property-type configuration.
#include "database_internal.h"

#include "kel/log.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace keldb;

// ---- CPropertyTypeConfig ----

void CPropertyTypeConfig::AddPropertyType(const std::string& name, const std::string& baseType)
{
    // A later call with the same name replaces the earlier entry.
    auto item = std::make_shared<PropertyTypeConfigItem>();
    item->name = name;
    item->base_type = baseType;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_items[name] = std::move(item);
}

std::shared_ptr<CPropertyTypeConfig> CPropertyTypeConfig::LoadFromFile(const std::string& path)
{
    auto config = std::make_shared<CPropertyTypeConfig>();
    std::error_code ec;
    // A missing file is not an error and yields an empty configuration. An existing file that
    // cannot be read, is not a JSON object, or maps a name to anything but a non-empty string is
    // logged and throws JsonFormatError.
    if (!std::filesystem::exists(path, ec)) return config;
    auto refuse = [&](const std::string& why) {
        std::string text = "the property type settings [" + path + "] " + why;
        KEL_LOG_ERROR("CPropertyTypeConfig::LoadFromFile", text, KELCode::JsonFormatError);
        throw CKELException(KELCode::JsonFormatError, text);
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) refuse("cannot be read");
    std::stringstream content;
    content << in.rdbuf();
    nlohmann::json doc = nlohmann::json::parse(content.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) refuse("is not a JSON object");
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it->is_string() || it.key().empty() || it->get<std::string>().empty())
            refuse("names no base type for [" + it.key() + "]");
        config->AddPropertyType(it.key(), it->get<std::string>());
    }
    return config;
}

std::shared_ptr<PropertyTypeConfigItem> CPropertyTypeConfig::FindPropertyTypeConfig(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second;
}

// ---- CDBConnection ----

CDBConnection::CDBConnection(std::string databaseTypeName)
    : m_typeName(std::move(databaseTypeName)),
      m_type(CDatabaseMgr::ParseDBType(m_typeName)),
      m_propertyTypes(std::make_shared<CPropertyTypeConfig>())
{
}

CDBConnection::~CDBConnection() = default;

CKELStatus CDBConnection::GetTransaction(std::shared_ptr<CDBTransaction>& transaction)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The connection keeps only a weak reference. While any holder keeps the transaction alive,
    // every caller gets the same object; after all holders release it, the next call makes a fresh
    // one at depth zero. shared_from_this requires the connection to be owned by a shared_ptr.
    std::shared_ptr<CDBTransaction> tx = m_transaction.lock();
    if (!tx) {
        tx.reset(new CDBTransaction(shared_from_this()));
        m_transaction = tx;
    }
    transaction = std::move(tx);
    return CKELStatus::OK();
}

void CDBConnection::SetStatementTrace(bool enable)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trace = enable;
}

bool CDBConnection::GetStatementTrace() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_trace;
}

std::shared_ptr<CPropertyTypeConfig> CDBConnection::GetPropertyTypeConfig() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_propertyTypes;
}

void CDBConnection::SetPropertyTypeConfig(std::shared_ptr<CPropertyTypeConfig> config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A null config is replaced by an empty one, so GetPropertyTypeConfig never returns null.
    m_propertyTypes = config ? std::move(config) : std::make_shared<CPropertyTypeConfig>();
}

std::shared_ptr<CDBRecordset> CDBConnection::Execute(const std::string& sql, const std::vector<DBParameter>& parameters,
                                                     bool wantResult)
{
    // Tracing logs the statement text and the parameter count, not the parameter values.
    if (GetStatementTrace()) {
        CLog::Print(__FILE__, __LINE__, "CDBConnection::Execute", "infomsg", KELLogLevel::Info,
                    sql + " (" + std::to_string(parameters.size()) + " parameters)");
    }
    return DoExecute(sql, parameters, wantResult);
}

// ---- CDBTransaction ----

CDBTransaction::CDBTransaction(std::shared_ptr<CDBConnection> connection) : m_connection(std::move(connection)) {}

CDBTransaction::~CDBTransaction()
{
    // Destroyed with levels still open, the unit is rolled back; errors are swallowed so the
    // destructor does not throw.
    if (m_depth > 0) {
        try {
            m_connection->EndWork(false);
        } catch (...) {
            // Nothing was committed; the connection closes the unit when it goes.
        }
    }
}

int CDBTransaction::GetDepth() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_depth;
}

CKELStatus CDBTransaction::BeginTrans()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the outermost BeginTrans starts work on the connection, and nested calls only raise the
    // depth. Starting a new unit also clears any doomed mark.
    if (m_depth == 0) {
        m_connection->BeginWork();  // a refusal throws: work must not run on in autocommit
        m_doomed = false;
    }
    ++m_depth;
    return CKELStatus::OK();
}

CKELStatus CDBTransaction::CommitTrans()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_depth == 0) return CKELStatus(false, KELCode::DatabaseError, "commit without an open transaction");
    // Inner commits only lower the depth; the connection commits only when the outermost level
    // commits.
    if (--m_depth > 0) return CKELStatus::OK();
    // If an inner level rolled back, the outermost commit rolls back instead and throws, so the
    // caller cannot mistake the result for success.
    if (m_doomed) {
        m_doomed = false;
        try {
            m_connection->EndWork(false);
        } catch (...) {
        }
        const char* text = "the transaction was rolled back because an inner unit of it was rolled back";
        KEL_LOG_ERROR("CDBTransaction::CommitTrans", text, KELCode::DatabaseError);
        throw CKELException(KELCode::DatabaseError, text);
    }
    try {
        m_connection->EndWork(true);
    } catch (const CKELException&) {
        try {
            m_connection->EndWork(false);
        } catch (...) {
        }
        throw;
    }
    return CKELStatus::OK();
}

CKELStatus CDBTransaction::RollbackTrans()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_depth == 0) return CKELStatus(false, KELCode::DatabaseError, "rollback without an open transaction");
    --m_depth;
    CKELStatus status = CKELStatus::OK();
    // Trace with depth 2: an inner rollback drops depth to 1, ends the unit without committing,
    // marks it doomed and begins a new unit for the outer level. A further rollback then takes
    // depth to 0 and ends that unit too. When the unit is already doomed and levels remain,
    // nothing is sent to the connection.
    if (!m_doomed || m_depth == 0) {
        // Undo the whole unit now; an outer level can no longer commit it.
        try {
            m_connection->EndWork(false);
        } catch (const CKELException& e) {
            status = CKELStatus(false, e.GetCode(), e.GetDescription());
        }
        if (m_depth > 0) {
            m_doomed = true;
            // Statements of the outer levels run on in a unit that the outermost commit discards.
            try {
                m_connection->BeginWork();
            } catch (const CKELException& e) {
                status = CKELStatus(false, e.GetCode(), e.GetDescription());
            }
        }
    }
    // Once the outermost level is done, the doomed mark is cleared for the next unit.
    if (m_depth == 0) m_doomed = false;
    return status;
}

// ---- CTransaction ----

CTransaction::CTransaction(std::shared_ptr<CDBTransaction> transaction) : m_transaction(std::move(transaction)) {}

CTransaction::~CTransaction()
{
    // A guard still open when destroyed rolls back its one level and ignores errors, so an early
    // return or exception does not leave that level counted.
    if (m_open) {
        try {
            m_transaction->RollbackTrans();
        } catch (...) {
        }
    }
}

CKELStatus CTransaction::BeginTrans()
{
    if (!m_transaction) return CKELStatus(false, KELCode::NotInitialized, "the guard has no transaction");
    // Each guard begins at most one level, and it is marked open only when BeginTrans succeeded.
    if (m_open) return CKELStatus(false, KELCode::DatabaseError, "this guard has already begun its transaction");
    CKELStatus status = m_transaction->BeginTrans();
    if (!status.Failed()) m_open = true;
    return status;
}

CKELStatus CTransaction::CommitTrans()
{
    if (!m_open) return CKELStatus(false, KELCode::DatabaseError, "commit without BeginTrans on this guard");
    // Cleared before the call so that a commit that throws does not make the destructor roll back
    // and lower the depth a second time.
    m_open = false;
    return m_transaction->CommitTrans();
}

CKELStatus CTransaction::RollbackTrans()
{
    if (!m_open) return CKELStatus(false, KELCode::DatabaseError, "rollback without BeginTrans on this guard");
    m_open = false;
    return m_transaction->RollbackTrans();
}

// ---- CDatabaseWrapper ----

CDatabaseWrapper::CDatabaseWrapper(std::shared_ptr<CDBConnection> connection) : m_connection(std::move(connection))
{
    if (!m_connection) throw CKELException(KELCode::NotInitialized, "a statement needs a database connection");
}

void CDatabaseWrapper::InitializeSQL(const std::string& sql)
{
    // Starting new SQL drops the parameters of the previous statement; parameters are passed in
    // the order they were added.
    m_sql = sql;
    m_parameters.clear();
}

void CDatabaseWrapper::AddParameter(const std::string& name, const std::string& value)
{
    m_parameters.push_back({name, DBVariantValue(value)});
}

void CDatabaseWrapper::AddParameter(const std::string& name, const char* value)
{
    // A null pointer is bound as an empty string.
    m_parameters.push_back({name, DBVariantValue(std::string(value ? value : ""))});
}

void CDatabaseWrapper::AddParameter(const std::string& name, int32_t value)
{
    m_parameters.push_back({name, DBVariantValue(value)});
}

void CDatabaseWrapper::AddParameter(const std::string& name, int64_t value)
{
    m_parameters.push_back({name, DBVariantValue(value)});
}

void CDatabaseWrapper::AddOBJIDParameter(const std::string& name, int64_t value)
{
    // Object ids are bound the same way as any 64-bit integer.
    m_parameters.push_back({name, DBVariantValue(value)});
}

void CDatabaseWrapper::AddDateParameter(const std::string& name, double dateNumber)
{
    m_parameters.push_back({name, DBVariantValue::Date(dateNumber)});
}

void CDatabaseWrapper::ExecuteSQL()
{
    m_connection->Execute(m_sql, m_parameters, false);
}

std::shared_ptr<CDBRecordset> CDatabaseWrapper::ExecuteSQLResult()
{
    std::shared_ptr<CDBRecordset> rs = m_connection->Execute(m_sql, m_parameters, true);
    // A null result from the connection becomes an empty recordset, so callers need not check for
    // null.
    return rs ? rs : std::make_shared<CDBRecordset>();
}
