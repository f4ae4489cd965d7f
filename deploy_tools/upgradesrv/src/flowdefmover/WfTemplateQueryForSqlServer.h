#pragma once
// Reads rows of the 2024 database into 2024 entity records for the
// workflow-template step: all rows of one class (Query), or the rows of target
// classes that a link ties to a record (QueryRelateObjects). The class, link
// and property list come from the uploaded 2024 metadata; the statements name
// the tables by their bare metadata names and are the same on every database.
//
// Typical use:
//     CWfTemplateQueryForSqlServer query(handlerContext, migrationState);
//     auto templates = query.Query("WfTemplate");
//     auto instances = query.QueryRelateObjects(templates[0], "WFTemplateInstance", {"WFProcessTemplate"}, true);
//
// A record holds "ClassID", "ObjectID" and one member per property of the
// types "string", "int16", "int32", "datetime" and "lookup" (the lookup's text
// as it is); a property of any other type is selected but left out, with one
// error record ("property is ->") per row. Table and field names that are not
// plain identifiers, unknown classes, links or lookups and refused statements
// fail as CKELException; nothing is caught here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SupportUpgradeHandler.h"

class CDBConnection;
class CEntity2024;
class CMetaClass2024;
class CMetaProperty2024;

class CWfTemplateQueryForSqlServer : public CSupportUpgradeHandler {
public:
    using EntityList = std::vector<std::shared_ptr<CEntity2024>>;
    using PropertyList = std::vector<std::shared_ptr<CMetaProperty2024>>;

    CWfTemplateQueryForSqlServer(CHandlerContext& handlerContext, CMigrationState& migrationState);
    ~CWfTemplateQueryForSqlServer() override;

    // Every row of the class's table.
    EntityList Query(const std::string& className);
    EntityList Query(const std::string& className, const PropertyList& properties);

    // The rows of each target class, in list order, that the link ties to the
    // source record; `sourceIsRoleA` puts the source on role A. Every target
    // class is looked up before a statement runs.
    EntityList QueryRelateObjects(const std::shared_ptr<CEntity2024>& source, const std::string& linkName,
                                  const std::vector<std::string>& targetClassNames, bool sourceIsRoleA);
    // One target class; the records are appended to `results`, which must be
    // given (0xA4C00001 "_entityResults shouldn't be empty" otherwise).
    void QueryRelateObjects(const std::shared_ptr<CEntity2024>& source, const std::string& linkName,
                            const std::string& targetClassName, const PropertyList& properties, bool sourceIsRoleA,
                            EntityList* results);

    // "select class_id,obj_id,<fields> from <table>".
    static std::string BuildQuerySql(const std::string& table, const PropertyList& properties);
    // The linked rows of the target class, its columns labelled "t_" + field.
    static std::string BuildRelateSql(const std::string& linkTable, const CMetaClass2024& target,
                                      const PropertyList& properties, uint32_t sourceClassId, uint32_t sourceObjId,
                                      bool sourceIsRoleA);

protected:
    // The 2024 database's connection of the migration state.
    virtual std::shared_ptr<CDBConnection> GetConnection() const;

private:
    // Runs the statement and makes one record per row; date-time columns are
    // read by `datePrefix` + field.
    EntityList ReadRecords(const std::string& sql, const PropertyList& properties, const std::string& datePrefix);
};
