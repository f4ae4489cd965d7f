/*
 * Builds and runs the two SQL statements that move 2024 document references. InsertMiddleTable
 * records each reference with both ends resolved to the latest revision of their new documents.
 * CopyLinks then copies the recorded rows, with their 2024 values, into the new link table. The
 * order matters because CopyLinks inner-joins the middle table that InsertMiddleTable fills. The
 * history flag fixed at construction switches every statement to matching within snapshots.
 * AppendOtherProperties supplies the fixed property items that CopyLinks receives.
 */
#include "DocumentReferenceSql.h"

#include "UpgradeDatabase2024.h"

#include "kel/database.h"
#include "kel/json.h"
#include "kel/sqlidentifier.h"

#include <utility>

namespace {

// The middle-table columns that place a row in its 2024 snapshot.
const char* const kSnapshotSourceColumns = "source_snapshot_class_id,source_snapshot_object_id";

}  // namespace

CDocumentReferenceSql::CDocumentReferenceSql(std::shared_ptr<CUpgradeDatabase2024> layer, bool history)
    : m_layer(std::move(layer)), m_history(history)
{
}

void CDocumentReferenceSql::AppendOtherProperties(PropertyList& properties, bool history)
{
    // Each text is the JSON of one property mapping. Most set a fixed value;
    // bidirectional_related_flag maps the 2024 ReferenceType 0 and 1 to the platform's $false and
    // $true.
    static const char* const kItems[] = {
        R"({"from_property": "", "to_property": "documentation_related_strategy",
            "to_field": "documentation_related_strategy", "conversion_method": "fixed_value",
            "fixed_value": "latest_revision", "to_property_type": "lookup"})",
        R"({"from_property": "", "to_property": "creator_internal_name", "to_field": "creator_internal_name",
            "conversion_method": "fixed_value", "fixed_value": "person", "to_property_type": "meta_internal_name"})",
        R"({"from_property": "", "to_property": "lastmodifier_internal_name", "to_field": "lastmodifier_internal_name",
            "conversion_method": "fixed_value", "fixed_value": "person", "to_property_type": "meta_internal_name"})",
        R"({"from_property": "ReferenceType", "from_field": "ReferenceType", "from_property_type": "boolean",
            "to_property": "bidirectional_related_flag", "to_field": "bidirectional_related_flag",
            "to_property_type": "boolean", "conversion_method": "map",
            "value_map": [{"from_value": "0", "to_value": "$false"}, {"from_value": "1", "to_value": "$true"}]})",
        R"({"from_property": "", "to_property": "snapshot_internal_name", "to_field": "snapshot_internal_name",
            "conversion_method": "fixed_value", "fixed_value": "snapshot", "to_property_type": "meta_internal_name"})",
    };
    // There are five items. Without history the last one, snapshot_internal_name, is dropped, so
    // it must stay at the end of the array.
    const size_t count = history ? std::size(kItems) : std::size(kItems) - 1;
    for (size_t i = 0; i < count; ++i) {
        // Every call parses new objects, so a caller that changes its items does not affect later
        // calls.
        auto item = std::make_shared<CJsonObject>();
        item->CreateFrom(kItems[i]);
        properties.push_back(item);
    }
}

void CDocumentReferenceSql::InsertMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                              const std::string& dbUser, const std::string& legacyTable,
                                              const std::string& roleAMiddleTable,
                                              const std::string& roleARevisionTable,
                                              const std::string& roleBMiddleTable,
                                              const std::string& roleBRevisionTable, const std::string& toLink,
                                              const std::string& linkMiddleTable) const
{
    // The database's spelling of true, used to pick the revisions whose latest_flag is set.
    const std::string trueLiteral = m_layer->GetBoolLiteral("$true");
    // A common table expression: the old documents of a class middle table
    // (alias m) with the latest revision of their new document (alias r).
    auto latestRevisions = [&](const char* name, const std::string& middleTable, const std::string& revisionTable,
                               const std::string& m, const std::string& r) {
        // distinct keeps one row per combination even when the middle-table row joins more than
        // once.
        std::string sql = std::string(name) + " AS (select distinct " + m + ".source_class_id," + m +
                          ".source_object_id,";
        // Column order of the expression is: source ids, optional source snapshot ids,
        // internal_name, object_id, and optional snapshot_object_id.
        if (m_history) sql += m + ".source_snapshot_class_id," + m + ".source_snapshot_object_id,";
        sql += r + ".internal_name," + r + ".object_id";
        if (m_history) sql += "," + r + ".snapshot_object_id";
        sql += " from " + CSqlIdentifier::Check(middleTable) + " " + m + " inner join " +
               CSqlIdentifier::Check(revisionTable) + " " + r + " on " + r + ".latest_flag=" + trueLiteral + " and " +
               m + ".internal_name=" + r + ".master_internal_name and " + m + ".object_id=" + r + ".master_object_id";
        // In history a revision must belong to the same 2024 snapshot as the middle-table row;
        // otherwise revisions from other snapshots of the same document would join too.
        if (m_history)
            sql += " and " + m + ".source_snapshot_class_id=" + r + ".source_snapshot_class_id and " + m +
                   ".source_snapshot_object_id=" + r + ".source_snapshot_object_id";
        return sql + ")";
    };
    // The 2024 reference's end in role `role` (rolea, roleb) is the document
    // that the named expression maps, in the reference's snapshot.
    auto end = [&](const std::string& role, const std::string& alias) {
        // Example: end("rolea", "roleA") gives "e.rolea_class_id=roleA.source_class_id and
        // e.rolea_id=roleA.source_object_id".
        std::string sql = "e." + role + "_class_id=" + alias + ".source_class_id and e." + role + "_id=" + alias +
                          ".source_object_id";
        if (m_history)
            sql += " and e.snapshot_class_id=" + alias + ".source_snapshot_class_id and e.snapshot_id=" + alias +
                   ".source_snapshot_object_id";
        return sql;
    };

    // The two expressions use separate aliases, a/b and c/d. The select joins them by name as
    // roleA and roleB, so a reference lacking a latest revision at either end is left out.
    const std::string with = "WITH " +
                             latestRevisions("t_roleACurrentRevDict", roleAMiddleTable, roleARevisionTable, "a", "b") +
                             ", " +
                             latestRevisions("t_roleBCurrentRevDict", roleBMiddleTable, roleBRevisionTable, "c", "d");
    const std::string middle = CSqlIdentifier::Check(linkMiddleTable);
    // The insert column list and the select list pair by position, so both must keep the same
    // order. That order is: source ids, optional snapshot ids, role ids, internal_name, object_id,
    // role ends, and snapshot_object_id last for history.
    const std::string snapshotColumns = m_history ? std::string(kSnapshotSourceColumns) + "," : std::string();
    const std::string insert =
        "insert into " + middle + "(source_class_id,source_object_id," + snapshotColumns +
        "source_rolea_class_id,source_rolea_id,source_roleb_class_id,source_roleb_id,internal_name,object_id,"
        "rolea_internal_name,rolea_object_id,roleb_internal_name,roleb_object_id" +
        (m_history ? ",snapshot_object_id)" : ")");
    // A history reference keeps its 2024 id; a current one draws a new id.
    const std::string objectId =
        m_history ? std::string("e.obj_id")
                  : m_layer->GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName(toLink));
    // A 2024 document that two class middle tables record (a sub-class's rows
    // kept in its parent's table) is reached through two pairs of classes: its
    // references are recorded by the first.
    std::string recorded = "r.source_object_id=e.obj_id";
    // A current row counts as recorded when any middle-table row has its object id, whatever the
    // class. A history row must also match class and snapshot.
    if (m_history)
        recorded += " and r.source_class_id=e.class_id and r.source_snapshot_object_id=e.snapshot_id and "
                    "r.source_snapshot_class_id=e.snapshot_class_id";
    // toLink enters as an N'' literal for internal_name, after the same identifier check as the
    // table names. In history, snapshot_object_id is taken from the role-B end's revision.
    const std::string select =
        " select e.class_id,e.obj_id," + std::string(m_history ? "e.snapshot_class_id,e.snapshot_id," : "") +
        "e.rolea_class_id,e.rolea_id,e.roleb_class_id,e.roleb_id,N'" + CSqlIdentifier::Check(toLink) + "'," +
        objectId + ",roleA.internal_name,roleA.object_id,roleB.internal_name,roleB.object_id" +
        (m_history ? ",roleB.snapshot_object_id" : "") + " from " +
        m_layer->GetQualifiedTableName(dbName, dbUser, legacyTable) +
        " e inner join t_roleACurrentRevDict roleA on " + end("rolea", "roleA") +
        " inner join t_roleBCurrentRevDict roleB on " + end("roleb", "roleB") + " where not exists (select 1 from " +
        middle + " r where " + recorded + ")";
    CDatabaseWrapper db(connection);
    // Oracle's form reads INSERT INTO ... WITH ... SELECT, so the expressions belong to the
    // subquery; elsewhere WITH opens the whole statement.
    db.InitializeSQL(connection->GetDatabaseType() == DBTYPE_ORACLE ? insert + with + select : with + insert + select);
    // A single statement. Running it again adds only references not yet recorded, because of the
    // not-exists filter.
    db.ExecuteSQL();
}

void CDocumentReferenceSql::CopyLinks(const ConnectionPtr& connection, const std::string& dbName,
                                      const std::string& dbUser, const std::string& legacyTable,
                                      const std::string& toTable, const std::string& linkMiddleTable,
                                      const PropertyList& properties) const
{
    // Pairs of target column and source expression: m is the link middle-table row, f the 2024
    // reference row.
    std::vector<std::pair<const char*, const char*>> copied = {
        {"object_id", "m.object_id"},
        {"internal_name", "m.internal_name"},
        {"rolea_object_id", "m.rolea_object_id"},
        {"rolea_internal_name", "m.rolea_internal_name"},
        {"roleb_object_id", "m.roleb_object_id"},
        {"roleb_internal_name", "m.roleb_internal_name"},
    };
    // In history, snapshot_object_id sits between the middle-table columns and the 2024 columns.
    if (m_history) copied.emplace_back("snapshot_object_id", "m.snapshot_object_id");
    copied.insert(copied.end(), {
                                    {"recycle_bin_item_object_id", "f.recycle_id"},
                                    {"name", "f.name"},
                                    {"description", "f.description"},
                                    {"creator", "f.creator"},
                                    {"creation_datetime", "f.creationdate"},
                                    {"lastmodifier", "f.lastmodifier"},
                                    {"lastmodify_datetime", "f.lastmodifydate"},
                                });
    std::string columns;
    std::string values;
    // Example: the first two pairs give columns "object_id,internal_name" and values
    // "m.object_id,m.internal_name".
    for (const auto& [column, value] : copied) {
        if (!columns.empty()) {
            columns += ",";
            values += ",";
        }
        columns += column;
        values += value;
    }
    // The layer receives both lists to add the other properties. INSERT pairs columns with values
    // by position, so each addition must keep the two lists aligned.
    m_layer->AppendProperties(connection, properties, columns, values);
    // Each 2024 row with a middle-table record yields one link. Rows that InsertMiddleTable
    // skipped find no partner in the inner join and are not copied.
    std::string sql = "INSERT INTO " + CSqlIdentifier::Check(toTable) + "(" + columns + ")" + " SELECT " + values +
                      " FROM " + m_layer->GetQualifiedTableName(dbName, dbUser, legacyTable) + " f INNER JOIN " + CSqlIdentifier::Check(linkMiddleTable) +
                      " m ON f.class_id=m.source_class_id AND f.obj_id=m.source_object_id";
    // In history, each 2024 row joins only the middle-table row of its own snapshot.
    if (m_history)
        sql += " AND f.snapshot_class_id=m.source_snapshot_class_id AND f.snapshot_id=m.source_snapshot_object_id";
    CDatabaseWrapper db(connection);
    db.InitializeSQL(sql);
    db.ExecuteSQL();
}
