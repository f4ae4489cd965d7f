#include "pkg/meta/ElementPersitence.h"

#include "pkg/meta/Statements.h"
#include "pkg/rdb/Odbc.h"

namespace meta {

using errorhandler::Error;

namespace {

const std::string kInsert =
    "insert into meta_element(State, owner_type, creator, creation_datetime, lastmodifier, lastmodify_datetime, "
    "meta_type, internal_name, meta) values(?, ?, ?, ?, ?, ?, ?, ?, ?)";
const std::string kUpdate =
    "UPDATE meta_element SET lastmodifier=?, lastmodify_datetime=?, State=?, meta=? WHERE owner_type=? AND "
    "meta_type=? AND internal_name=? and State=?";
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
    p.CreationDate = DateTime::Now();
    Encoded json = record.MarshalMeta();
    if (json.err) {
        Error err = Error::New(json.err.Text());
        m_logger->ErrErr("element marshal err %s", err);
        return err;
    }
    auto sql = StatementFor(kInsertElement);
    if (sql.err) {
        m_logger->ErrErr("store element err %s", sql.err);
        return sql.err;
    }
    const Element& e = *record.MetaElement();
    auto r = m_conner.ExecContext(sql.value, {p.State, p.OwnerType, p.Creator, p.CreationDate.Text(), "",
                                              DateTime().Text(), e.Type, e.InternalName, json.data});
    if (r.err) {
        m_logger->ErrErr("store element err %s", r.err);
        return r.err;
    }
    return {};
}

Error ElementPersitence::Update(ElementRecorder& record, const std::string& newState)
{
    PersistenceBase& p = record.PersistenceColumns();
    p.LastmodifyDate = DateTime::Now();
    Encoded json = record.MarshalMeta();
    if (json.err) {
        Error err = Error::New(json.err.Text());
        m_logger->ErrErr("element marsharl err %s", err);
        return err;
    }
    auto sql = StatementFor(kUpdateElement);
    if (sql.err) {
        m_logger->ErrErr("update property err %s", sql.err);
        return sql.err;
    }
    const Element& e = *record.MetaElement();
    auto r = m_conner.ExecContext(sql.value, {p.Lastmodifier, p.LastmodifyDate.Text(), newState, json.data,
                                              p.OwnerType, e.Type, e.InternalName, p.State});
    if (r.err) {
        m_logger->ErrErr("update property err %s", r.err);
        return r.err;
    }
    return {};
}

}  // namespace meta
