/*
 * Holds one SQL text per database type for every statement of the workflow metadata store, and
 * picks the text for CurrentDatabaseType each time a statement is used. Most statements read the
 * same on all four types. The batch pieces differ only on Oracle, where a multi-row insert is
 * "insert all" with one "into" clause per row and the date markers are wrapped in TO_TIMESTAMP.
 * The delete-table statements exist for Oracle only. The column lists and fragments are defined
 * above the tables that concatenate them, because namespace-scope initialization within one file
 * runs in that order.
 */
#include "pkg/wfmeta/Statements.h"

namespace wfmeta {

using meta::kDM;
using meta::kOracle;
using meta::kPostgreSQL;
using meta::kSQLServer;

DatabaseType CurrentDatabaseType;

// A missing entry is an error that names the type. For example, an Oracle-only statement looked up
// on another database fails when it is used, not at startup.
errorhandler::Result<std::string> StatementFor(const StatementTable& table)
{
    auto it = table.find(CurrentDatabaseType);
    if (it == table.end())
        return errorhandler::Error::New("wfmeta: no statement for the database type \"" + CurrentDatabaseType + "\"");
    return it->second;
}

bool IsOracle() { return CurrentDatabaseType == kOracle; }

namespace sql {

namespace {

StatementTable Same(const std::string& text)
{
    return {{kPostgreSQL, text}, {kSQLServer, text}, {kOracle, text}, {kDM, text}};
}

// Oracle's text, and the other text for the three others.
StatementTable OracleApart(const std::string& others, const std::string& oracle)
{
    return {{kPostgreSQL, others}, {kSQLServer, others}, {kOracle, oracle}, {kDM, others}};
}

const std::string kElementColumns =
    "workflow_meta_element(object_id, owner_object_id, owner_type, element_type, source_template_object_id, name, "
    "description, creator, creation_datetime, lastmodifier, lastmodify_datetime, content, ui_info, "
    "default_instance_flag, mark)";
const std::string kLinkColumns =
    "workflow_meta_element_link(object_id, owner_object_id, owner_type, element_type, rolea_object_id, "
    "roleb_object_id, name, description, creator, creation_datetime, lastmodifier, lastmodify_datetime, content, "
    "ui_info, mark)";
// Fifteen markers, one per column of kElementColumns and of kLinkColumns, bound in the order
// InsertValues gives them.
const std::string kFifteen = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Turns a bound "YYYY-MM-DD HH:MM:SS" text, as Time::Text writes it, into an Oracle timestamp.
const std::string kToTimestamp = "TO_TIMESTAMP(?, 'YYYY-MM-DD HH24:MI:SS')";

const std::string kElementUpdateHead = "update workflow_meta_element set name=?, description=?, lastmodifier=?, ";
const std::string kLinkUpdateHead =
    "update workflow_meta_element_link set roleb_object_id=?, name=?, description=?, lastmodifier=?, ";
// The update head, the lastmodify_datetime assignment and this tail together bind seven values,
// with object_id last; the link head adds roleb_object_id first.
const std::string kUpdateTail = ", content=?, ui_info=? where object_id=?";

}  // namespace

const StatementTable kElementInsert = Same("insert into " + kElementColumns + "  values" + kFifteen);
const StatementTable kLinkInsert = Same("insert into " + kLinkColumns + "  values" + kFifteen);
const StatementTable kElementUpdate = Same(kElementUpdateHead + "lastmodify_datetime=?" + kUpdateTail);
const StatementTable kLinkUpdate = Same(kLinkUpdateHead + "lastmodify_datetime=?" + kUpdateTail);
const StatementTable kLinkUpdateWithoutRoleB =
    Same("update workflow_meta_element_link set name=?, description=?, lastmodifier=?, lastmodify_datetime=?" +
         kUpdateTail);
const StatementTable kElementExists = Same("select object_id from workflow_meta_element where object_id=? ");
const StatementTable kLinkExists = Same("select object_id from workflow_meta_element_link where object_id=?");
const StatementTable kElementsOfOwner = Same("delete from workflow_meta_element where owner_object_id=?");
const StatementTable kLinksOfOwner = Same("delete from workflow_meta_element_link where owner_object_id=?");
const StatementTable kElementDelete = Same("delete from workflow_meta_element where object_id=?");
// object_id is bound three times, so the link itself and every link whose role A or role B is that
// id are deleted together.
const StatementTable kLinkDelete =
    Same("delete from workflow_meta_element_link where object_id=? or rolea_object_id=? or roleb_object_id=?");
const StatementTable kLinksOfRoleAAndType =
    Same("delete from workflow_meta_element_link where rolea_object_id=? and element_type=?");
// Matches the "type" member of the content JSON, using the ->> operator on PostgreSQL and
// JSON_VALUE on the other types.
const StatementTable kLinksOfRoleAByContentType = {
    {kPostgreSQL, "delete from workflow_meta_element_link where rolea_object_id=? and content->>'type'=?"},
    {kSQLServer, "delete from workflow_meta_element_link where rolea_object_id=? and JSON_VALUE(content,'$.type')=?"},
    {kOracle, "delete from workflow_meta_element_link where rolea_object_id=? and JSON_VALUE(content,'$.type')=?"},
    {kDM, "delete from workflow_meta_element_link where rolea_object_id=? and JSON_VALUE(content,'$.type')=?"},
};
const StatementTable kConstraintInsert =
    Same("insert into workflow_meta_templateconstraint_link(object_id, template_object_id, "
         "constraint_internal_name, constraint_object_id, inherit_flag, creator, creation_datetime, lastmodifier, "
         "lastmodify_datetime)   values(?, ?, ?, ?, ?, ?, ?, ?, ?)");
const StatementTable kConstraintUpdate =
    Same("update workflow_meta_templateconstraint_link set template_object_id=?, constraint_internal_name=?, "
         "constraint_object_id=?, inherit_flag=?, lastmodifier=?, lastmodify_datetime=? where object_id=?");
const StatementTable kConstraintDelete =
    Same("delete from workflow_meta_templateconstraint_link where constraint_internal_name=? and "
         "template_object_id=? and constraint_object_id=?");
const StatementTable kConstraintsOfTemplate =
    Same("delete from workflow_meta_templateconstraint_link where template_object_id=?");
// Selects fourteen columns by one bound object id; a reader takes them by position in this order.
const StatementTable kElementRead =
    Same("select owner_object_id, source_template_object_id, owner_type, element_type, name, description, content, "
         "ui_info, creator, creation_datetime, lastmodifier, lastmodify_datetime, default_instance_flag, mark from "
         "workflow_meta_element where object_id = ?");

const StatementTable kBatchElementInsertHead = OracleApart("insert into " + kElementColumns + "  values", "insert all ");
const StatementTable kBatchLinkInsertHead = OracleApart("insert into " + kLinkColumns + "  values", "insert all ");
// On Oracle each row is an "into" clause whose ninth and eleventh markers, creation_datetime and
// lastmodify_datetime, pass through TO_TIMESTAMP; on the other types a row is just the marker
// list.
const StatementTable kBatchElementInsertRow =
    OracleApart(kFifteen, "into " + kElementColumns + " values(?, ?, ?, ?, ?, ?, ?, ?, " + kToTimestamp + ", ?, " +
                              kToTimestamp + ", ?, ?, ?, ?) ");
// For links the dates are the tenth and twelfth markers, because the two role columns come before
// them.
const StatementTable kBatchLinkInsertRow =
    OracleApart(kFifteen, "into " + kLinkColumns + " values(?, ?, ?, ?, ?, ?, ?, ?, ?, " + kToTimestamp + ", ?, " +
                              kToTimestamp + ", ?, ?, ?) ");
// Only Oracle's batch update converts lastmodify_datetime with TO_TIMESTAMP; kElementUpdate binds
// it as plain text on every type.
const StatementTable kBatchElementUpdateRow =
    OracleApart(kElementUpdateHead + "lastmodify_datetime=?" + kUpdateTail,
                kElementUpdateHead + "lastmodify_datetime=" + kToTimestamp + kUpdateTail);
const StatementTable kBatchLinkUpdateRow = OracleApart(kLinkUpdateHead + "lastmodify_datetime=?" + kUpdateTail,
                                                       kLinkUpdateHead + "lastmodify_datetime=" + kToTimestamp +
                                                           kUpdateTail);
// Oracle only: clear the staging table, fill it with one id per insert, then delete by subquery.
// On the other types StatementFor fails for these.
const StatementTable kClearElementDeleteTable = {{kOracle, "delete from workflow_meta_element_delete"}};
const StatementTable kFillElementDeleteTable = {{kOracle, "insert into workflow_meta_element_delete  values(?)"}};
const StatementTable kElementDeleteByTable = {
    {kOracle,
     "delete from workflow_meta_element where object_id in (select object_id from workflow_meta_element_delete)"}};
const StatementTable kClearLinkDeleteTable = {{kOracle, "delete from workflow_meta_element_link_delete"}};
const StatementTable kFillLinkDeleteTable = {{kOracle, "insert into workflow_meta_element_link_delete  values(?)"}};
const StatementTable kLinkDeleteByTable = {
    {kOracle, "delete from workflow_meta_element_link where object_id in (select object_id from "
              "workflow_meta_element_link_delete)"}};

}  // namespace sql

}  // namespace wfmeta
