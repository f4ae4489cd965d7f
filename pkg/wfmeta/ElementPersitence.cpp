/*
 * Implements the single-row operations of ElementPersitence. Each method builds the statement
 * arguments, looks up the statement for a StatementTable and runs it on m_conner. A lookup or
 * execution error comes back wrapped by fail with a log tag for that method. The store and update
 * methods first serialise the record with WriteRowJson and turn it into column values with
 * InsertValues or UpdateValues. Restore queries instead of executing.
 */
#include "pkg/wfmeta/ElementPersitence.h"

#include "pkg/meta/QuerySupport.h"
#include "pkg/rdb/Odbc.h"
#include "pkg/wfmeta/RowValues.h"

namespace wfmeta {

namespace {

const char* const kMarshalFailure = "er.MarshalContent() err %s";
const char* const kExecFailure = "persitence.conner.ExecContext err %s";
const char* const kUpdateFailure = "update property err %s";

}  // namespace

ElementPersitence::ElementPersitence(rdb::Conner& conner, logging::LoggerPtr logger) : StoreAccess(conner, std::move(logger)) {}

ElementPersitence NewElementPersitenceWithConner(rdb::Conner& conner, logging::LoggerPtr logger)
{
    return ElementPersitence(conner, std::move(logger));
}

// The same failure tag is used whether the statement is missing or its execution fails.
Error ElementPersitence::exec(const StatementTable& table, const rdb::Args& args, const char* failure)
{
    auto sql = StatementFor(table);
    if (sql.err) return fail(failure, sql.err);
    if (auto r = m_conner.ExecContext(sql.value, args); r.err) return fail(failure, r.err);
    return {};
}

Error ElementPersitence::Store(const ElementRecorder& record)
{
    RowJson json = WriteRowJson(record);
    // Nothing is executed when serialising the record fails.
    if (json.err) return fail(kMarshalFailure, json.err);
    return exec(sql::kElementInsert, InsertValues(record.PersistenceColumns(), json), kExecFailure);
}

Error ElementPersitence::StoreLink(const LinkRecorder& record)
{
    RowJson json = WriteRowJson(record);
    if (json.err) return fail(kMarshalFailure, json.err);
    return exec(sql::kLinkInsert, InsertValues(record.PersistenceLinks(), json), kExecFailure);
}

Error ElementPersitence::Update(const ElementRecorder& record)
{
    RowJson json = WriteRowJson(record);
    if (json.err) return fail(kMarshalFailure, json.err);
    return exec(sql::kElementUpdate, UpdateValues(record.PersistenceColumns(), json), kExecFailure);
}

Error ElementPersitence::UpdateLink(const LinkRecorder& record)
{
    RowJson json = WriteRowJson(record);
    if (json.err) return fail(kMarshalFailure, json.err);
    return exec(sql::kLinkUpdate, UpdateValues(record.PersistenceLinks(), json, true), kExecFailure);
}

Error ElementPersitence::UpdateTransition(const LinkRecorder& record)
{
    RowJson json = WriteRowJson(record);
    // contentFailed selects a separate log tag for a failure of the content serialisation.
    if (json.err) return fail(json.contentFailed ? "contnet marsharl err %s" : kMarshalFailure, json.err);
    // Uses the link update statement without role B and passes false to UpdateValues, unlike
    // UpdateLink.
    return exec(sql::kLinkUpdateWithoutRoleB, UpdateValues(record.PersistenceLinks(), json, false), kUpdateFailure);
}

Result<std::string> ElementPersitence::Restore(const ElementKey& key)
{
    // A "transition" key is looked up among the links, and any other element type among the
    // elements.
    auto sql = StatementFor(key.ElementType == "transition" ? sql::kLinkExists : sql::kElementExists);
    if (sql.err) return fail("row.Scan error", sql.err);
    rdb::Row row = m_conner.QueryRowContext(sql.value, {key.ObjId});
    // A missing row returns an empty string with no error, so callers detect absence by the empty
    // id.
    if (row.Err().Is(rdb::ErrNoRows())) return std::string();
    if (row.Err()) return fail("row.Scan error", row.Err());
    // The first column is read as text under the name object_id.
    auto id = meta::TextCell(row.Get(0), "object_id");
    if (id.err) return fail("row.Scan error", id.err);
    return id.value;
}

Error ElementPersitence::DeleteElementAll(const std::string& ownerObjid)
{
    return exec(sql::kElementsOfOwner, {ownerObjid}, kExecFailure);
}

Error ElementPersitence::DeleteLinkAll(const std::string& ownerObjid)
{
    return exec(sql::kLinksOfOwner, {ownerObjid}, kExecFailure);
}

Error ElementPersitence::DeleteElementSingle(const std::string& objid)
{
    return exec(sql::kElementDelete, {objid}, kExecFailure);
}

Error ElementPersitence::DeleteLinkSingle(const std::string& objid)
{
    // The link delete statement takes the id three times.
    return exec(sql::kLinkDelete, {objid, objid, objid}, kExecFailure);
}

Error ElementPersitence::DeleteLinkRA(const RoleABinary& key)
{
    return exec(sql::kLinksOfRoleAAndType, {key.RoleaObjid, key.LinkType}, kExecFailure);
}

Error ElementPersitence::DeleteLinkEvent(const std::string& roleaObjid)
{
    // Passes an empty text as the content-type argument and logs under the update tag.
    return exec(sql::kLinksOfRoleAByContentType, {roleaObjid, ""}, kUpdateFailure);
}

Error ElementPersitence::StoreConstraintLink(const ConstraintLink& link)
{
    // Argument order must match the insert statement's placeholders: RolebObjid is sent as text,
    // Inherit as 1 or 0, and the dates as their text form.
    return exec(sql::kConstraintInsert,
                {link.Objid, link.Templateid, link.RolebClassName, std::to_string(link.RolebObjid),
                 link.Inherit ? 1 : 0, link.Creator, link.CreationDate.Text(), link.Lastmodifier,
                 link.LastmodifyDate.Text()},
                kExecFailure);
}

Error ElementPersitence::UpdateConstraintLink(const ConstraintLink& link, const std::string& objid)
{
    // The objid of the row to change comes last, after the new values.
    return exec(sql::kConstraintUpdate,
                {link.Templateid, link.RolebClassName, std::to_string(link.RolebObjid), link.Inherit ? 1 : 0,
                 link.Lastmodifier, link.LastmodifyDate.Text(), objid},
                kExecFailure);
}

Error ElementPersitence::DeleteConstraintLink(const std::string& constraintInternalName,
                                              const std::string& templateObjid, int64_t constraintObjid)
{
    return exec(sql::kConstraintDelete, {constraintInternalName, templateObjid, std::to_string(constraintObjid)},
                kExecFailure);
}

Error ElementPersitence::DeleteConstraintByObjid(const std::string& templateObjid)
{
    return exec(sql::kConstraintsOfTemplate, {templateObjid}, kExecFailure);
}

}  // namespace wfmeta
