#pragma once
// Writes and deletes workflow element rows ("workflow_meta_element"), link rows
// ("workflow_meta_element_link") and template constraint rows
// ("workflow_meta_templateconstraint_link"), one row at a time or in batches of
// 100 rows per statement. The tables must exist (on ORACLE also the deletion
// work tables "workflow_meta_element_delete" and
// "workflow_meta_element_link_delete").
//
// Typical use (inside the caller's transaction):
//   wfmeta::CurrentDatabaseType = "POSTGRESQL";
//   wfmeta::ElementPersitence store = wfmeta::NewElementPersitenceWithConner(wrapper.GetConner(), logger);
//   if (errorhandler::Error err = store.BatchStore(records)) { ... roll back ... }
//
// No operation begins, commits or rolls back a transaction: undoing what an
// operation wrote before it failed is the caller's business. Each failure is
// logged once (a fixed message, the error as its cause) and returned. Owner
// type 1 is stored whatever a record holds; times are stored as their
// "YYYY-MM-DD HH:MM:SS" text. A record whose content cannot be written as JSON
// (a text that is not UTF-8) fails before its statement runs.
#include "pkg/errors/Error.h"
#include "pkg/log/Logger.h"
#include "pkg/wfmeta/Record.h"
#include "pkg/wfmeta/Statements.h"
#include "pkg/wfmeta/StoreAccess.h"

#include <string>
#include <vector>

namespace rdb {
class Conner;
class Value;
}

namespace wfmeta {

using errorhandler::Error;
using errorhandler::Result;

// The change set of BatchPersistence.
struct PersistenceElementsAndLinks {
    ElementList StoreElements;
    ElementList UpdateElements;
    ElementList DeleteElements;
    LinkList StoreLinks;
    LinkList UpdateLinks;
    LinkList DeleteLinks;
};

class Persitencer {
public:
    virtual ~Persitencer() = default;
    virtual Error BatchDelete(const ElementList& records) = 0;
    virtual Error BatchDeleteLinks(const LinkList& records) = 0;
    virtual Error BatchPersistence(const PersistenceElementsAndLinks& changes) = 0;
    virtual Error BatchStore(const ElementList& records) = 0;
    virtual Error BatchStoreLinks(const LinkList& records) = 0;
    virtual Error BatchUpdate(const ElementList& records) = 0;
    virtual Error BatchUpdateLinks(const LinkList& records) = 0;
    virtual Error DeleteConstraintByObjid(const std::string& templateObjid) = 0;
    virtual Error DeleteConstraintLink(const std::string& constraintInternalName, const std::string& templateObjid,
                                       int64_t constraintObjid) = 0;
    virtual Error DeleteElementAll(const std::string& ownerObjid) = 0;
    virtual Error DeleteElementSingle(const std::string& objid) = 0;
    virtual Error DeleteLinkAll(const std::string& ownerObjid) = 0;
    virtual Error DeleteLinkEvent(const std::string& roleaObjid) = 0;
    virtual Error DeleteLinkRA(const RoleABinary& key) = 0;
    virtual Error DeleteLinkSingle(const std::string& objid) = 0;
    virtual Result<std::string> Restore(const ElementKey& key) = 0;
    virtual Error Store(const ElementRecorder& record) = 0;
    virtual Error StoreConstraintLink(const ConstraintLink& link) = 0;
    virtual Error StoreLink(const LinkRecorder& record) = 0;
    virtual Error Update(const ElementRecorder& record) = 0;
    virtual Error UpdateConstraintLink(const ConstraintLink& link, const std::string& objid) = 0;
    virtual Error UpdateLink(const LinkRecorder& record) = 0;
    virtual Error UpdateTransition(const LinkRecorder& record) = 0;
};

class ElementPersitence final : public Persitencer, private StoreAccess {
public:
    ElementPersitence(rdb::Conner& conner, logging::LoggerPtr logger);

    // ---- One row ----

    Error Store(const ElementRecorder& record) override;
    Error StoreLink(const LinkRecorder& record) override;
    // Name, description, last modification, content and UI information of the
    // row of the record's Objid.
    Error Update(const ElementRecorder& record) override;
    // The same and role B.
    Error UpdateLink(const LinkRecorder& record) override;
    // UpdateLink without role B.
    Error UpdateTransition(const LinkRecorder& record) override;
    // The key's object id when a row holds it (the link table for "transition",
    // else the element table), the empty text when none does.
    Result<std::string> Restore(const ElementKey& key) override;
    // Every element (link) row of the owner.
    Error DeleteElementAll(const std::string& ownerObjid) override;
    Error DeleteLinkAll(const std::string& ownerObjid) override;
    Error DeleteElementSingle(const std::string& objid) override;
    // The link and every link whose role A or role B it is.
    Error DeleteLinkSingle(const std::string& objid) override;
    Error DeleteLinkRA(const RoleABinary& key) override;
    // The links of role A whose content "type" is the empty text.
    Error DeleteLinkEvent(const std::string& roleaObjid) override;
    Error StoreConstraintLink(const ConstraintLink& link) override;
    // The row of objid (not the link's Objid); creator and creation time stay.
    Error UpdateConstraintLink(const ConstraintLink& link, const std::string& objid) override;
    Error DeleteConstraintLink(const std::string& constraintInternalName, const std::string& templateObjid,
                               int64_t constraintObjid) override;
    Error DeleteConstraintByObjid(const std::string& templateObjid) override;

    // ---- Batches: 100 rows per statement; an empty list touches nothing ----

    Error BatchStore(const ElementList& records) override;
    Error BatchStoreLinks(const LinkList& records) override;
    Error BatchUpdate(const ElementList& records) override;
    Error BatchUpdateLinks(const LinkList& records) override;
    // On ORACLE through the deletion work table (exactly the listed rows);
    // elsewhere one delete per row, which for links also takes the links on them.
    Error BatchDelete(const ElementList& records) override;
    Error BatchDeleteLinks(const LinkList& records) override;
    // Stores, updates and deletes elements and links in that order (elements
    // first each time); stops at the first failure.
    Error BatchPersistence(const PersistenceElementsAndLinks& changes) override;

    // Replace the content of the ORACLE deletion work tables with the ids.
    Error fillDeleteElementTempTableData(const std::vector<std::string>& ids);
    Error fillDeleteLinkTempTableData(const std::vector<std::string>& ids);

private:
    // Runs the statement of the table with the values; a failure is logged with
    // the message and returned.
    Error exec(const StatementTable& table, const std::vector<rdb::Value>& args, const char* failure);
    Error fillDeleteTable(const StatementTable& clear, const StatementTable& fill, const std::vector<std::string>& ids,
                          const char* clearFailure);
};

ElementPersitence NewElementPersitenceWithConner(rdb::Conner& conner, logging::LoggerPtr logger);

}  // namespace wfmeta
