/*
 * Builds select statements from the uploaded 2024 metadata and turns their result rows into
 * CEntity2024 records. Query reads all rows of one class's table. QueryRelateObjects joins a link
 * table to each target class's table and filters on the source record's class and object id. Both
 * paths end in ReadRecords, which decodes the property columns by position in the order of the
 * property list, so the list used to build a statement must be the list passed to ReadRecords. The
 * client metadata is fetched again from the metadata manager on each call.
 */
#include "WfTemplateQueryForSqlServer.h"

#include "Entity2024.h"
#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"
#include "MetaProperty2024.h"
#include "MigrationState.h"
#include "WfMetaFailure.h"
#include "kel/database.h"
#include "kel/log.h"
#include "kel/sqlidentifier.h"
#include "kel/string.h"

namespace {

// A coarse grouping of metadata type names that ReadRecords uses to choose a getter. It is worked
// out once per property, not once per row.
enum class ValueKind { String, Integer, DateTime, Lookup, Unsupported };

ValueKind KindOf(const std::string& type)
{
    const auto is = [&](const char* name) { return CStringHelper::StringCompare(type, name, false) == 0; };
    if (is("string")) return ValueKind::String;
    // Both integer widths map to Integer and are read as 64-bit values.
    if (is("int16") || is("int32")) return ValueKind::Integer;
    if (is("datetime")) return ValueKind::DateTime;
    if (is("lookup")) return ValueKind::Lookup;
    // Any other type name, including an empty one, is Unsupported; ReadRecords logs it on every
    // row.
    return ValueKind::Unsupported;
}

std::shared_ptr<CMetaDictionary2024> ClientMeta(CMigrationState& state)
{
    return CMetaMgr2024::Instance().LoadClientMeta(state);
}

// Field names come from the uploaded metadata and stand in the statement.
std::string FieldOf(const CMetaProperty2024& property) { return CSqlIdentifier::Check(property.GetField()); }

}  // namespace

CWfTemplateQueryForSqlServer::CWfTemplateQueryForSqlServer(CHandlerContext& handlerContext,
                                                           CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CWfTemplateQueryForSqlServer::~CWfTemplateQueryForSqlServer() = default;

std::shared_ptr<CDBConnection> CWfTemplateQueryForSqlServer::GetConnection() const
{
    return GetMigrationState().GetDatabaseConnection();
}

std::string CWfTemplateQueryForSqlServer::BuildQuerySql(const std::string& table, const PropertyList& properties)
{
    // Columns 0 and 1 are always class_id and obj_id, and the property columns follow from index 2
    // in list order. For example, properties name and state on table T_X give "select
    // class_id,obj_id,name,state from T_X".
    std::string sql = "select class_id,obj_id";
    for (const auto& property : properties) sql += "," + FieldOf(*property);
    return sql + " from " + CSqlIdentifier::Check(table);
}

std::string CWfTemplateQueryForSqlServer::BuildRelateSql(const std::string& linkTable, const CMetaClass2024& target,
                                                         const PropertyList& properties, uint32_t sourceClassId,
                                                         uint32_t sourceObjId, bool sourceIsRoleA)
{
    // Every target column gets a "t_" alias. Date-time values are read by column name, so the
    // relate path passes "t_" to ReadRecords as its prefix.
    std::string sql = "select t.class_id as t_class_id,t.obj_id as t_obj_id";
    for (const auto& property : properties) {
        const std::string field = FieldOf(*property);
        sql += ", t." + field + " as t_" + field;
    }
    sql += " from " + CSqlIdentifier::Check(linkTable) + "  l inner join " + CSqlIdentifier::Check(target.GetTableName()) +
           " t on ";
    // sourceIsRoleA chooses which side of the link row holds the source. For example, source
    // 2463/7 on role A with target class 2464 gives "l.roleA_class_id = 2463 and l.roleA_id = 7
    // and l.roleB_class_id = 2464 and l.roleB_id = t.obj_id".
    const char* const own = sourceIsRoleA ? "a" : "b";
    const char* const other = sourceIsRoleA ? "b" : "a";
    // The ids go into the text through std::to_string; only the table and field names pass the
    // identifier check.
    sql += std::string("l.role") + own + "_class_id = " + std::to_string(sourceClassId) + " and  l.role" + own +
           "_id = " + std::to_string(sourceObjId) + " and l.role" + other + "_class_id = " +
           std::to_string(target.GetClassId()) + " and l.role" + other + "_id = t.obj_id";
    return sql;
}

CWfTemplateQueryForSqlServer::EntityList CWfTemplateQueryForSqlServer::Query(const std::string& className)
{
    // The class's full property list is used, so every property column is selected.
    const auto metaClass = ClientMeta(GetMigrationState())->GetClass(className);
    return Query(className, metaClass->GetProperties());
}

CWfTemplateQueryForSqlServer::EntityList CWfTemplateQueryForSqlServer::Query(const std::string& className,
                                                                            const PropertyList& properties)
{
    const auto metaClass = ClientMeta(GetMigrationState())->GetClass(className);
    // The prefix is empty because the columns of a plain Query carry no alias.
    return ReadRecords(BuildQuerySql(metaClass->GetTableName(), properties), properties, "");
}

CWfTemplateQueryForSqlServer::EntityList CWfTemplateQueryForSqlServer::QueryRelateObjects(
    const std::shared_ptr<CEntity2024>& source, const std::string& linkName,
    const std::vector<std::string>& targetClassNames, bool sourceIsRoleA)
{
    const auto dictionary = ClientMeta(GetMigrationState());
    std::vector<std::shared_ptr<CMetaClass2024>> targets;
    for (const std::string& name : targetClassNames) targets.push_back(dictionary->GetClass(name));
    EntityList results;
    // Each target is queried through the pointer overload with its internal name and full property
    // list, so the results come grouped by target in list order.
    for (const auto& target : targets)
        QueryRelateObjects(source, linkName, target->GetInternalName(), target->GetProperties(), sourceIsRoleA,
                           &results);
    return results;
}

void CWfTemplateQueryForSqlServer::QueryRelateObjects(const std::shared_ptr<CEntity2024>& source,
                                                      const std::string& linkName, const std::string& targetClassName,
                                                      const PropertyList& properties, bool sourceIsRoleA,
                                                      EntityList* results)
{
    if (results == nullptr) {
        WFMETA_FAIL("CWfTemplateQueryForSqlServer::QueryRelateObjects", "_entityResults shouldn't be empty",
                    KELCode::GeneralFailure);
    }
    const auto dictionary = ClientMeta(GetMigrationState());
    const auto link = dictionary->GetLink(linkName);
    const auto target = dictionary->GetClass(targetClassName);
    // The source's class id and object id become literals in the join condition.
    const std::string sql = BuildRelateSql(link->GetTableName(), *target, properties, source->GetClassID(),
                                           source->GetObjID(), sourceIsRoleA);
    EntityList records = ReadRecords(sql, properties, "t_");
    results->insert(results->end(), records.begin(), records.end());
}

CWfTemplateQueryForSqlServer::EntityList CWfTemplateQueryForSqlServer::ReadRecords(const std::string& sql,
                                                                                  const PropertyList& properties,
                                                                                  const std::string& datePrefix)
{
    // The connection comes from the virtual GetConnection, which a subclass can override.
    CDatabaseWrapper database(GetConnection());
    database.InitializeSQL(sql);
    CRecordsetWrapper rows(database.ExecuteSQLResult());

    std::vector<ValueKind> kinds;
    for (const auto& property : properties) kinds.push_back(KindOf(property->GetType()));
    // One flag per property, so a lookup class is resolved on the first row only. When the result
    // has no rows, the lookup is never resolved.
    std::vector<bool> lookupChecked(properties.size(), false);

    EntityList records;
    for (; !rows.IsEof(); rows.MoveNext()) {
        auto record = std::make_shared<CEntity2024>();
        // Ids are read as 64-bit values and narrowed to uint32_t.
        record->SetClassID(static_cast<uint32_t>(rows.GetInt64FieldByIndex(0)));
        record->SetObjID(static_cast<uint32_t>(rows.GetInt64FieldByIndex(1)));
        for (size_t i = 0; i < properties.size(); ++i) {
            const CMetaProperty2024& property = *properties[i];
            const std::string name = property.GetInternalName();
            // The offset of two skips class_id and obj_id.
            const size_t position = i + 2;
            switch (kinds[i]) {
            case ValueKind::String:
                record->SetStringValue(name, rows.GetStringFieldByIndex(position));
                break;
            case ValueKind::Integer:
                record->SetInt64Value(name, rows.GetInt64FieldByIndex(position));
                break;
            case ValueKind::DateTime:
                // For example, field creationdate is read as "t_creationdate" on the relate path
                // and as "creationdate" on the Query path.
                record->SetDateTimeValue(name, rows.GetDateTimeField(datePrefix + property.GetField()));
                break;
            case ValueKind::Lookup:
                // The record keeps the stored text; the lookup must still be
                // known to the metadata, as for every other reader of it.
                if (!lookupChecked[i]) {
                    // The return value is discarded; the call only has to resolve the lookup
                    // class.
                    ClientMeta(GetMigrationState())->GetLookup(property.GetLookupClass());
                    lookupChecked[i] = true;
                }
                record->SetStringValue(name, rows.GetStringFieldByIndex(position));
                break;
            case ValueKind::Unsupported:
                // The row is still kept; its record only lacks this member.
                KEL_LOG_ERROR("CWfTemplateQueryForSqlServer::Query",
                              "property is ->" + name + " type is ->" + property.GetType(), KELCode::GeneralFailure);
                break;
            }
        }
        // Records come in the order the recordset returns them.
        records.push_back(record);
    }
    return records;
}
