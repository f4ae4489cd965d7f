/*
 * Inserts and updates rows of the meta_element table for an element record through a
 * caller-supplied connection. Store and Update each fill the record's date column, then pass write
 * a statement table and a lambda that orders the bound values to match that statement's
 * placeholders. write encodes the element, picks the SQL text, runs it, and logs and returns the
 * first failure. Transactions are left to the caller.
 */
#include "pkg/meta/ElementPersitence.h"

#include "pkg/meta/Statements.h"
#include "pkg/rdb/Odbc.h"

namespace meta {

using errorhandler::Error;

namespace {

// Nine placeholders, bound in this order by Store's lambda.
const std::string kInsert =
    "insert into meta_element(State, owner_type, creator, creation_datetime, lastmodifier, lastmodify_datetime, "
    "meta_type, internal_name, meta) values(?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The first four placeholders are the new values and the last four select the row; the final State
// is the record's current state.
const std::string kUpdate =
    "UPDATE meta_element SET lastmodifier=?, lastmodify_datetime=?, State=?, meta=? WHERE owner_type=? AND "
    "meta_type=? AND internal_name=? and State=?";
// Every database kind maps to the same SQL text.
const StatementTable kInsertElement = {
    {kPostgreSQL, kInsert}, {kSQLServer, kInsert}, {kOracle, kInsert}, {kDM, kInsert}};
const StatementTable kUpdateElement = {
    {kPostgreSQL, kUpdate}, {kSQLServer, kUpdate}, {kOracle, kUpdate}, {kDM, kUpdate}};

}  // namespace

ElementPersitence::ElementPersitence(rdb::Conner& conner, logging::LoggerPtr logger)
    : m_conner(conner), m_logger(logger ? std::move(logger) : logging::NewNopLogger())
{
}

ElementPersitence NewElementPersitenceWithConner(rdb::Conner& conner, logging::LoggerPtr logger)
{
    return ElementPersitence(conner, std::move(logger));
}

Error ElementPersitence::Store(ElementRecorder& record)
{
    PersistenceBase& p = record.PersistenceColumns();
    // Set on the record before encoding, so it keeps the new date even if the insert fails.
    p.CreationDate = DateTime::Now();
    const Element& e = *record.MetaElement();
    return write(record, "element marshal err %s", kInsertElement, "store element err %s", [&](std::string json) {
        // The last modifier is written empty and the modification time as the text of a default
        // DateTime.
        return rdb::Args{p.State, p.OwnerType, p.Creator, p.CreationDate.Text(), "", DateTime().Text(), e.Type,
                         e.InternalName, std::move(json)};
    });
}

Error ElementPersitence::Update(ElementRecorder& record, const std::string& newState)
{
    PersistenceBase& p = record.PersistenceColumns();
    p.LastmodifyDate = DateTime::Now();
    const Element& e = *record.MetaElement();
    return write(record, "element marsharl err %s", kUpdateElement, "update property err %s", [&](std::string json) {
        // newState goes into SET while p.State matches the old row, so the record's own State is
        // not changed.
        return rdb::Args{p.Lastmodifier, p.LastmodifyDate.Text(), newState, std::move(json), p.OwnerType, e.Type,
                         e.InternalName, p.State};
    });
}

Error ElementPersitence::write(const ElementRecorder& record, const char* encodeFailure, const StatementTable& statement,
                               const char* writeFailure, const std::function<rdb::Args(std::string json)>& values)
{
    Encoded json = record.MarshalMeta();
    if (json.err) {
        // The encoding error is rebuilt as a new Error from its text before being logged and
        // returned.
        Error err = Error::New(json.err.Text());
        m_logger->ErrErr(encodeFailure, err);
        return err;
    }
    auto sql = StatementFor(statement);
    if (sql.err) {
        m_logger->ErrErr(writeFailure, sql.err);
        return sql.err;
    }
    // values runs only after the SQL is found, and the encoded document is moved into the bound
    // arguments.
    if (auto r = m_conner.ExecContext(sql.value, values(std::move(json.data))); r.err) {
        m_logger->ErrErr(writeFailure, r.err);
        return r.err;
    }
    return {};
}

}  // namespace meta
