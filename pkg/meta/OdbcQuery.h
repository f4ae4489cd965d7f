#pragma once
// Reads elements back from "meta_element", follows their relations and keeps
// the domain memberships in "meta_element_link" (both tables must exist; on
// ORACLE and DM also the list table "meta_element_query").
//
// Typical use:
//   meta::OdbcQuery q = meta::NewOdbcQueryWithConner(wrapper.GetConner(), logger);
//   auto recs = q.QueryElementRecord({"release", 0, "lookup", "person_type"},
//                                    {.ByState = true, .ByInternalName = true});
//   if (errorhandler::ErrorIs(recs.err, meta::ErrNotFound())) { ... none ... }
//
// The statements follow CurrentDatabaseType (Statements.h). No operation begins,
// commits or rolls back a transaction: on ORACLE and DM a list is written to
// the list table and read back by the next statement, so those callers pass one
// connection or a transaction. A failure is logged once (a fixed message, the
// error as cause) and returned; nothing of the rows already read is returned.
// An empty record query answers the "res is empty" error (code of ErrNotFound).
// A kind that is not one of the nine fails before any statement runs.
#include "pkg/errors/Error.h"
#include "pkg/log/Logger.h"
#include "pkg/meta/model/Keys.h"
#include "pkg/meta/model/Record.h"

#include <memory>
#include <string>
#include <vector>

namespace rdb {
class Conner;
}

namespace meta {

using errorhandler::Error;
using errorhandler::Result;
using ElementList = std::vector<std::shared_ptr<Elementer>>;
using RecordList = std::vector<std::shared_ptr<ElementRecorder>>;

class Querier {
public:
    virtual ~Querier() = default;
    virtual Error AddDomainElement(const RelateElementKey& key, const std::vector<std::string>& names,
                                   const std::string& creator) = 0;
    virtual Result<std::string> ComplementDomain(const std::string& domainJson) = 0;
    virtual Result<RecordList> QueryAllRelatedElementRecords(const RelateElementKey& key,
                                                             const QueryElementFilter& filter) = 0;
    virtual Result<std::vector<std::shared_ptr<Link>>> QueryAvailableLinkElementOfClass(
        const QueryRelatedElementFilter& filter, const DirectionType& direction, const Class& cls) = 0;
    virtual Result<std::vector<std::shared_ptr<DomainRecord>>> QueryDomainPossessElement(const std::string& name,
                                                                                         int64_t ownerType) = 0;
    virtual Result<ElementList> QueryElement(const ElementKey& key, const QueryElementFilter& filter) = 0;
    virtual Result<RecordList> QueryElementRecord(const ElementKey& key, const QueryElementFilter& filter) = 0;
    virtual Result<RecordList> QueryElementRecords(const ElementKeys& keys, const QueryElementFilter& filter) = 0;
    virtual Result<ElementList> QueryRelatedElement(const RelateElementKey& key, const QueryElementFilter& filter) = 0;
    virtual Result<std::vector<ElementKeys>> QueryRelatedElementLinkRecords(const RelateElementKey& key,
                                                                            const QueryElementFilter& filter) = 0;
    virtual Result<RecordList> QueryRelatedElementRecords(const RelateElementKey& key,
                                                          const QueryElementFilter& filter) = 0;
    virtual Error RemoveDomainElement(const RelateElementKey& key, const std::vector<std::string>& names,
                                      const std::string& unused) = 0;
};

class OdbcQuery final : public Querier {
public:
    OdbcQuery(rdb::Conner& conner, logging::LoggerPtr logger);

    // ---- By key ----

    // The elements of the key's kind, restricted by name, state and owner type as
    // the filter says (IgnoreType plays no part); none: ErrNotFound.
    Result<ElementList> QueryElement(const ElementKey& key, const QueryElementFilter& filter) override;
    // The records of the key's kind (of every kind with IgnoreType), restricted as
    // the filter says. With ByInternalName and ByState but not ByOwnerType, each
    // name keeps only its record of the greatest owner type (the first read of
    // equal ones).
    Result<RecordList> QueryElementRecord(const ElementKey& key, const QueryElementFilter& filter) override;
    // The records of the key's kind for a list of names, every row of every name,
    // with state and owner type from the row (creator and dates stay empty).
    Result<RecordList> QueryElementRecords(const ElementKeys& keys, const QueryElementFilter& filter) override;

    // ---- Relations ----

    // The records of kind TargetType whose member SourceKey names
    // SourceInternalName (a list holding it when SOurceValueType is "" or
    // "array", else the member itself), one per name: the greatest owner type.
    // SourceKey must be a member name (letters, digits and "_").
    Result<RecordList> QueryRelatedElementRecords(const RelateElementKey& key,
                                                  const QueryElementFilter& filter) override;
    // The same rows, every one of them.
    Result<RecordList> QueryAllRelatedElementRecords(const RelateElementKey& key,
                                                     const QueryElementFilter& filter) override;
    // The elements of QueryRelatedElementRecords' records.
    Result<ElementList> QueryRelatedElement(const RelateElementKey& key, const QueryElementFilter& filter) override;
    // The links whose role ("a", "b", "either"; any other text: no role
    // condition) names the class or one of its concepts, once each (the
    // greatest owner type), shared with their records.
    Result<std::vector<std::shared_ptr<Link>>> QueryAvailableLinkElementOfClass(const QueryRelatedElementFilter& filter,
                                                                                const DirectionType& direction,
                                                                                const Class& cls) override;
    // The class names and link names of a domain, as two keys of state "release";
    // no such domain row: an empty list (and an error-level log record).
    Result<std::vector<ElementKeys>> QueryRelatedElementLinkRecords(const RelateElementKey& key,
                                                                    const QueryElementFilter& filter) override;

    // ---- Domain membership ----

    // The domains that hold the element, as new design records of the owner type.
    Result<std::vector<std::shared_ptr<DomainRecord>>> QueryDomainPossessElement(const std::string& name,
                                                                                 int64_t ownerType) override;
    // The domain document with "classes" and "links" read from its memberships;
    // on failure the input comes back with the error.
    Result<std::string> ComplementDomain(const std::string& domainJson) override;
    // The names of the list that are not members of the key's domain
    // (SourceInternalName), in list order.
    Result<std::vector<std::string>> JudgeMetaElementLink(const RelateElementKey& key,
                                                          const std::vector<std::string>& names);
    // Makes every stored element of the names a member (one row per stored row),
    // skipping names that already are. Stops at the first failure; the rows
    // inserted before it stay.
    Error AddDomainElement(const RelateElementKey& key, const std::vector<std::string>& names,
                           const std::string& creator) override;
    // Inserts one membership row.
    Error AddNewMetaEleLink(const RelateElementKey& key, const QueryMetaType& element, const std::string& creator);
    // With a domain: the list "*" removes all its members, any other list those
    // names. Without one: the first name stops being a member of every domain.
    Error RemoveDomainElement(const RelateElementKey& key, const std::vector<std::string>& names,
                              const std::string& unused) override;

    // Replaces the content of "meta_element_query" with the names (ORACLE, DM).
    Error fillTempTableData(const std::vector<std::string>& names);

private:
    Result<RecordList> queryRelated(const RelateElementKey& key, const QueryElementFilter& filter, bool oncePerName);
    // Logs the failure once with the fixed message and gives the error back.
    Error fail(const char* message, Error err);

    rdb::Conner& m_conner;
    logging::LoggerPtr m_logger;
};

OdbcQuery NewOdbcQueryWithConner(rdb::Conner& conner, logging::LoggerPtr logger);

}  // namespace meta
