/*
 * Turns 2024 process parts into parts of the new platform and rebuilds their process BOM links.
 * For each 2024 source type, the match rule names a part source type and column pairs. Process
 * parts whose paired columns equal an existing part go to u_need_update_part with the lowest such
 * part id; the rest go to u_need_insert_part with a fresh id. Invoke commits that matching alone,
 * inserts the unmatched as parts and records both sets in U_PBOMPart. It then copies history rows,
 * adds BOM-item and child links through U_PBOMPart, and fills master ids and lifecycle states. A
 * filled U_PBOMPart ends a later run at once.
 */
#include "UpgradeProcessPartStrategy2024.h"

#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDataMgr2024.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeHDataMgr2024.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/sqlidentifier.h"

#include <functional>
#include <utility>

namespace {

const CStrategyRegistration<CUpgradeProcessPartStrategy2024> s_registration("CUpgradeProcessPartStrategy2024");

// Function name for the log and failure records, the logging in Run included.
const char* const kFunction = "CUpgradeProcessPartStrategy2024::Invoke";

// Middle table of the process parts, mapping 2024 obj_id and class to the part id; any row in it
// marks the step as done.
const char* const kMiddleTable = "U_PBOMPart";
// Work table pairing each process part to be inserted as a part with the id drawn for it.
const char* const kInsertTable = "u_need_insert_part";
// Work table pairing each process part with the existing part it matches.
const char* const kUpdateTable = "u_need_update_part";

using Db = CUpgradeDatabase2024;
// (from, to) of a source type's "fileds", in file order.
using MatchPairs = std::vector<std::pair<std::string, std::string>>;

// Both names pass CSqlIdentifier::Check, as they go into the SQL text as column names.
MatchPairs ReadPairs(const CUpgradeProcessPartStrategy2024::JsonList& items)
{
    MatchPairs pairs;
    for (const auto& item : items)
        pairs.emplace_back(CSqlIdentifier::Check(item->GetStringValue("from")),
                           CSqlIdentifier::Check(item->GetStringValue("to")));
    return pairs;
}

// The piece of every pair, the separator between two pieces.
std::string Join(const MatchPairs& pairs, const char* separator,
                 const std::function<std::string(const std::string& from, const std::string& to)>& piece)
{
    // For pairs (Code,number) and (Ver,version), separator " and " and a piece returning from, the
    // text is "Code and Ver"; no pairs give an empty string.
    std::string text;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) text += separator;
        text += piece(pairs[i].first, pairs[i].second);
    }
    return text;
}

std::string Literal(const std::string& text)
{
    return Db::TextLiteral("'", text);
}

// Logs a statement with its label, then runs it.
void Run(CDatabaseWrapper& db, const std::string& label, const std::string& sql)
{
    // The statement is logged before it runs, so a failing one is the last statement in the log.
    CLog::Print(__FILE__, __LINE__, kFunction, "errormsg", KELLogLevel::Error, label + sql);
    db.InitializeSQL(sql);
    db.ExecuteSQL();
}

}  // namespace

CUpgradeProcessPartStrategy2024::~CUpgradeProcessPartStrategy2024() = default;

// Loads config_process_part.json from the version folder into a new object; the handler context is
// not read.
void CUpgradeProcessPartStrategy2024::GetMatchRule(CHandlerContext&, CMigrationState& migrationState,
                                                   std::shared_ptr<CJsonObject>& rule)
{
    rule = std::make_shared<CJsonObject>();
    rule->CreateFromFile(migrationState.GetVersionUpgradeCfgPath() + "/config_process_part.json");
}

// Returns one statement filling u_need_insert_part. Its rows are the process parts of sourceType
// that have an empty match column or whose filled columns equal no part of partSourceType; each
// selected row draws its own new part id from the part sequence.
std::vector<std::string> CUpgradeProcessPartStrategy2024::CreateInsertSql(CHandlerContext& handlerContext,
                                                                          const LayerPtr& layer,
                                                                          const std::string& sourceType,
                                                                          const std::string& partSourceType,
                                                                          const std::string& sourceTable,
                                                                          const JsonList& pairs)
{
    const MatchPairs match = ReadPairs(pairs);
    const bool oracle = handlerContext.GetDatabaseType() == DBTYPE_ORACLE;
    // Oracle stores '' as NULL: "<> ''" would never hold there.
    auto notEmpty = [oracle](const std::string& column) {
        return oracle ? std::string() : " and " + column + " <> ''";
    };

    std::string sql = "INSERT INTO u_need_insert_part(original_object_id, new_object_id)\n";
    sql += "SELECT OBJ_ID, " + layer->GetSequenceNextValueSql(Db::GetSequenceName("part")) + " \n";
    sql += "FROM " + sourceTable + " a\n";
    sql += "WHERE SourceType=" + Literal(sourceType) + " AND ((";
    // With pairs (Code,number) and (Ver,version) the condition reads: SourceType AND ((Code null
    // or empty or Ver null or empty) or (Code and Ver filled AND no part of partSourceType has
    // number=Code and version=Ver)).
    sql += Join(match, " or ", [](const std::string& from, const std::string&) {
        return from + " is null or " + from + " = ''";
    });
    sql += ") or (";
    sql += Join(match, " and ", [&](const std::string& from, const std::string&) {
        return from + " is not null " + notEmpty(from);
    });
    sql += " AND ";
    // SQL Server gets a correlated NOT EXISTS, as it has no row-value NOT IN; the other databases
    // compare the column tuple.
    if (handlerContext.GetDatabaseType() == DBTYPE_SQLSERVER) {
        sql += "  NOT EXISTS (\n    SELECT 1\n    FROM  T_Part b\n    WHERE part_source_type=" + Literal(partSourceType) +
               " AND ";
        // Each piece of the Join below starts with AND, so it follows this one with no separator.
        sql += Join(match, " AND ", [](const std::string&, const std::string& to) {
            return to + " is not null  and " + to + " <> ''";
        });
        sql += Join(match, "", [](const std::string& from, const std::string& to) {
            return "      AND a." + from + " = b." + to + "\n";
        });
    } else {
        // Same test as a tuple: (a.Code, a.Ver) NOT IN (SELECT DISTINCT number, version ...).
        sql += "  (" + Join(match, ", ", [](const std::string& from, const std::string&) { return "a." + from; });
        sql += ") NOT IN (\n    SELECT DISTINCT ";
        sql += Join(match, ", ", [](const std::string&, const std::string& to) { return to; });
        // Only parts of the source type's own part source type count, as on
        // SQL Server: a process part equal to a part of another type would
        // otherwise land in neither work table and be lost.
        sql += "\n    FROM T_Part \n    WHERE part_source_type=" + Literal(partSourceType) + " AND ";
        sql += Join(match, " AND ", [&](const std::string&, const std::string& to) {
            return to + " is not null " + notEmpty(to);
        });
    }
    // Closes the subquery, then the two groups opened after SourceType.
    sql += "  )";
    sql += ")) ";
    return {sql};
}

// Maps each process part of sourceType whose match columns are all filled to the lowest OBJECT_ID
// among parts of partSourceType with equal values. Grouping by the to columns yields one row per
// value tuple, so a process part gets at most one row.
std::string CUpgradeProcessPartStrategy2024::CreateUpdateSql(CHandlerContext& handlerContext, const LayerPtr&,
                                                             const std::string& sourceType,
                                                             const std::string& partSourceType,
                                                             const std::string& sourceTable, const JsonList& pairs)
{
    const MatchPairs match = ReadPairs(pairs);
    const bool oracle = handlerContext.GetDatabaseType() == DBTYPE_ORACLE;
    auto to = [](const std::string&, const std::string& column) { return column; };

    std::string sql = "INSERT INTO u_need_update_part(original_object_id, new_object_id)\n";
    sql += "SELECT a.obj_id, b.MIN_OBJECT_ID FROM\n";
    // For one pair (Code,number): INNER JOIN (SELECT number, MIN(OBJECT_ID) as MIN_OBJECT_ID FROM
    // t_part where ... group by number) b on a.Code = b.number.
    sql += sourceTable + " a INNER JOIN (SELECT " + Join(match, ",", to);
    sql += ", MIN(OBJECT_ID) as MIN_OBJECT_ID FROM t_part where part_source_type=" + Literal(partSourceType) +
           " group by " + Join(match, ",", to);
    sql += ") b on " + Join(match, " AND ", [](const std::string& from, const std::string& column) {
        return "a." + from + " = b." + column;
    });
    sql += " WHERE  a.SourceType=" + Literal(sourceType) + " AND ";
    sql += Join(match, " AND ", [oracle](const std::string& from, const std::string&) {
        // Oracle leaves out the empty-string test for the reason given in CreateInsertSql.
        return "a." + from + " is not null " + (oracle ? std::string() : " and a." + from + " <> ''");
    });
    return sql;
}

// The column and value lists start with the new id and internal name 'part'. AppendProperties
// extends both from the mapped properties, and the join to u_need_insert_part keeps the insert to
// unmatched process parts.
std::string CUpgradeProcessPartStrategy2024::CreateInsertToPartSql(const LayerPtr& layer,
                                                                   const std::shared_ptr<CDBConnection>& connection,
                                                                   const std::string& sourceTable,
                                                                   const JsonList& properties)
{
    std::string columns = "object_id,internal_name";
    std::string values = "m.new_object_id,'part'";
    layer->AppendProperties(connection, properties, columns, values);
    return "INSERT INTO t_part(" + columns + ") SELECT " + values + " FROM " + sourceTable +
           " f INNER JOIN u_need_insert_part m ON f.obj_id=m.original_object_id";
}

// Both work tables go through this, each row written with source class 55150 and internal name
// 'part'. A source id already in the middle table is skipped, so the second call adds none of the
// first call's ids.
std::string CUpgradeProcessPartStrategy2024::CreateMiddleTableInsertSql(const std::string& workTable)
{
    return std::string("INSERT INTO ") + kMiddleTable +
           " (source_object_id, source_class_id, internal_name, object_id) SELECT a.original_object_id, 55150,'part', "
           "a.new_object_id FROM " +
           CSqlIdentifier::Check(workTable) + " a where not exists (select 1 from " + kMiddleTable +
           " b where a.original_object_id=b.source_object_id)";
}

// Two process parts mapped onto one part would give the same pair of ends
// twice: of the 2024 links between one pair, the one of the lowest obj_id is
// taken (ids are drawn over the chosen rows).
std::string CUpgradeProcessPartStrategy2024::CreateBomItemLinkSql(CUpgradeDatabase2024& layer,
                                                                  const std::string& productPartLinkTable)
{
    // Takes the 2024 product-part links of each product listed in u_need_create_pbom, maps their
    // part end through U_PBOMPart and leaves out pairs that t_pbom_to_bom_item already holds.
    return "insert into t_pbom_to_bom_item(internal_name, object_id,ROLEA_INTERNAL_NAME,ROLEA_OBJECT_ID,"
           "ROLEB_INTERNAL_NAME,ROLEB_OBJECT_ID,reference_flag,ASSEMBLY_QUANTITY,ASSEMBLY_UNIT,ASSEMBLY_LOCATION,"
           "CREATOR,CREATION_DATETIME,LASTMODIFIER,LASTMODIFY_DATETIME)"
           "select 'pbom_to_bom_item'," +
           layer.GetSequenceNextValueSql(Db::GetSequenceName("pbom_to_bom_item")) +
           ",'pbom',x.rolea_object_id,'part',x.roleb_object_id,x.reference,x.AssemblyQuantity,x.AssemblyUnit,"
           "x.AssemblyLocation,x.creator,x.creationdate,x.lastmodifier,x.lastmodifydate from (select a.new_object_id "
           "rolea_object_id,c.object_id roleb_object_id,b.reference,b.AssemblyQuantity,b.AssemblyUnit,"
           "b.AssemblyLocation,b.creator ,b.creationdate, b.lastmodifier,b.lastmodifydate,ROW_NUMBER() OVER "
           "(PARTITION BY a.new_object_id,c.object_id ORDER BY b.obj_id) link_rank from u_need_create_pbom a "
           "inner join " +
           productPartLinkTable +
           " b on a.product_object_id = b.roleA_id inner join U_PBOMPart c on b.roleB_id =c.source_object_id and "
           "b.ROLEB_CLASS_ID =c.source_class_id "
           "where not exists(select 1 from t_pbom_to_bom_item d where a.new_object_id = d.ROLEA_OBJECT_ID and "
           "c.object_id =d.ROLEB_OBJECT_ID and d.ROLEB_INTERNAL_NAME = 'part')) x where x.link_rank=1";
}

// The same scheme for 2024 part-part links: both ends must be in U_PBOMPart, one link is kept per
// pair of new ends (the one with the lowest obj_id), and pairs already present are left out.
std::string CUpgradeProcessPartStrategy2024::CreateChildLinkSql(CUpgradeDatabase2024& layer,
                                                                const std::string& partPartLinkTable)
{
    return "insert into t_pbom_item_to_child(internal_name, object_id,ROLEA_INTERNAL_NAME,ROLEA_OBJECT_ID,"
           "ROLEB_INTERNAL_NAME,ROLEB_OBJECT_ID,REFERENCE_FLAG,ASSEMBLY_QUANTITY,ASSEMBLY_UNIT,ASSEMBLY_LOCATION,"
           "CREATOR,CREATION_DATETIME,LASTMODIFIER,LASTMODIFY_DATETIME)\n"
           "select 'pbom_item_to_child'," +
           layer.GetSequenceNextValueSql(Db::GetSequenceName("pbom_item_to_child")) +
           ",'part',x.rolea_object_id,'part',x.roleb_object_id,x.reference,x.AssemblyQuantity,x.AssemblyUnit,"
           "x.AssemblyLocation,x.creator,x.creationdate,x.lastmodifier,x.lastmodifydate from (select b.object_id "
           "rolea_object_id,c.object_id roleb_object_id,a.reference,a.AssemblyQuantity,a.AssemblyUnit,"
           "a.AssemblyLocation,a.creator ,a.creationdate, a.lastmodifier, a.lastmodifydate,ROW_NUMBER() OVER "
           "(PARTITION BY b.object_id,c.object_id ORDER BY a.obj_id) link_rank from " +
           partPartLinkTable +
           " a inner join U_PBOMPart b on a.roleA_id=b.source_object_id and a.ROLEA_CLASS_ID=b.source_class_id "
           "inner join U_PBOMPart c on a.roleB_id = c.source_object_id and a.ROLEB_CLASS_ID =c.source_class_id "
           "where not exists(select 1 from t_pbom_item_to_child d where d.ROLEA_OBJECT_ID=b.object_id and "
           "d.ROLEB_OBJECT_ID=c.object_id)) x where x.link_rank=1";
}

std::string CUpgradeProcessPartStrategy2024::UpdateMasterSql()
{
    // Covers every part without a master, not only those written here: each becomes its own
    // master.
    return "update t_part set master_object_id=object_id,master_internal_name='part' where master_object_id is null";
}

// Only parts listed in u_need_update_part are touched; a state code the CASE does not list gives
// 'design'.
std::string CUpgradeProcessPartStrategy2024::UpdateLifecycleStateSql(const std::string& sourceTable)
{
    // Several process parts may be mapped onto one part: the one with the
    // smallest OBJ_ID gives the state, so the subquery yields one row.
    return "UPDATE t_part SET PROCESS_STAGE_LIFECYCLE_STATE =(SELECT CASE WHEN b.state = '000000000001000000003289' "
           "THEN 'design' WHEN b.state ='000000000002000000003289' THEN 'release' WHEN b.state = "
           "'000000000003000000003289' THEN 'archive' WHEN b.state ='000000000005000000003289' THEN 'lock' ELSE "
           "'design' END FROM " +
           sourceTable +
           " b WHERE b.OBJ_ID =(SELECT MIN(a.original_object_id) FROM u_need_update_part a WHERE a.new_object_id "
           "=t_part.OBJECT_ID)) WHERE EXISTS(select 1 from u_need_update_part a INNER JOIN " +
           sourceTable + " b ON a.original_object_id =b.OBJ_ID WHERE a.new_object_id = t_part.OBJECT_ID)";
}

// Builds every statement first and only then runs them on one wrapper. For each source type, in
// the order GetAllKey gives the keys, the insert goes before the update.
void CUpgradeProcessPartStrategy2024::MatchProcessParts(CHandlerContext& handlerContext, const LayerPtr& layer,
                                                        const CJsonObject& rule, const std::string& sourceTable)
{
    const std::shared_ptr<CJsonObject> sourceTypes = GetJsonObject(rule, "source_types");
    std::vector<std::string> names;
    sourceTypes->GetAllKey(names);

    std::vector<std::pair<const char*, std::string>> statements;  // log label, statement
    for (const std::string& sourceType : names) {
        const std::shared_ptr<CJsonObject> entry = GetJsonObject(*sourceTypes, sourceType);
        const std::string partSourceType = entry->GetStringValue("internal_name");
        // The pairs are read under the key "fileds", as the rule file spells it.
        const JsonList pairs = GetJsonObjectList(*entry, "fileds");
        for (std::string& sql : CreateInsertSql(handlerContext, layer, sourceType, partSourceType, sourceTable, pairs))
            statements.emplace_back("insert sql = ", std::move(sql));
        statements.emplace_back("update sql = ",
                                CreateUpdateSql(handlerContext, layer, sourceType, partSourceType, sourceTable, pairs));
    }

    CDatabaseWrapper db(handlerContext.GetDatabaseConnection());
    for (const auto& [label, sql] : statements) Run(db, label, sql);
}

void CUpgradeProcessPartStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const std::shared_ptr<CMetaClass2024> processPart = meta->GetClass("PBOMPart");
    const std::string table = processPart->GetTableName();
    const LayerPtr layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());

    // The 2024 login reaches its own tables by their bare names.
    if (layer->QueryCount(migrationState.GetDatabaseConnection(), table) == 0) {
        CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                    "The process part table is empty while table is : " + table);
        return;
    }
    const std::shared_ptr<CDBConnection> connection = handlerContext.GetDatabaseConnection();
    // Read before anything is written, so the middle table is created further down only when it
    // was missing.
    const bool middleTableExists = layer->ExistTable(connection, kMiddleTable);
    // A filled middle table means a finished run: nothing is matched or written again.
    if (middleTableExists && layer->QueryCount(connection, kMiddleTable) > 0) return;

    std::shared_ptr<CJsonObject> rule;
    GetMatchRule(handlerContext, migrationState, rule);
    CDatabaseWrapper db(connection);
    // The work tables are created outside any transaction and kept, holding the matching across
    // runs.
    for (const char* workTable : {kInsertTable, kUpdateTable}) {
        if (layer->ExistTable(connection, workTable)) continue;
        db.InitializeSQL(std::string("create table ") + workTable +
                         "(original_object_id int NOT NULL, new_object_id int not null)");
        db.ExecuteSQL();
    }
    const std::string dbName = migrationState.GetDBName();
    const std::string dbUser = migrationState.GetDBUser();
    const std::string sourceTable = layer->GetQualifiedTableName(dbName, dbUser, table);

    {
        // Committed on its own: a later failure keeps the matching, and the
        // next run goes on from it.
        CTransaction transaction(handlerContext.GetTransaction());
        CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
        // Matching runs only when both work tables are empty, so a run that failed after this
        // commit reuses the rows it left.
        if (layer->QueryCount(connection, kInsertTable) == 0 && layer->QueryCount(connection, kUpdateTable) == 0)
            MatchProcessParts(handlerContext, layer, *rule, sourceTable);
        CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
    }

    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    const std::shared_ptr<CMetaDictionary> newMeta = CNewMetaDictionary::Get();
    const std::string version = migrationState.GetVersionUpgradeCfgPath();
    CJsonObject partMapping;
    partMapping.CreateFromFile(version + "/part/part.json");
    // The part mapping's properties, extended by the two calls below for pbompart, describe the
    // columns copied into t_part.
    JsonList properties = GetJsonObjectList(partMapping, "properties");
    CUpgradeDataMgr2024 mgr(handlerContext, migrationState);
    mgr.GetParentClassProperties(meta, "pbompart", properties);
    mgr.GetClassBehaviorsProperties(meta, "pbompart", "part", properties);

    const CMetaFieldDict fields = newMeta->GetTableFieldDict(newMeta->QueryTableDescriptor("part"));
    JsonList mapped = properties;
    // The first property taken from state is copied once with to_property
    // process_stage_lifecycle_state, so the state also fills that column; break stops after one
    // copy.
    for (const auto& property : properties) {
        if (property->GetPropertyStringValue("from_property").second != "state") continue;
        auto lifecycle = std::make_shared<CJsonObject>();
        lifecycle->CreateFrom(property->ToJson());
        lifecycle->SetStringValue("to_property", "process_stage_lifecycle_state");
        mapped.push_back(lifecycle);
        break;
    }
    // Converts the list that holds the copy; the original properties list is not used after this.
    mgr.ConvertProperties(meta, processPart, fields, "part", mapped);
    Run(db, "insert part sql = ", CreateInsertToPartSql(layer, connection, sourceTable, mapped));

    // Created only now, after the part insert, and only when it was missing at the start.
    if (!middleTableExists) layer->CreateClassMiddleTable(connection, kMiddleTable);
    // Insert-table rows come first, then update-table rows; the skip in CreateMiddleTableInsertSql
    // keeps a source id to its first row.
    Run(db, "insert to middle table sql1 = ", CreateMiddleTableInsertSql(kInsertTable));
    Run(db, "insert to middle table sql2 = ", CreateMiddleTableInsertSql(kUpdateTable));
    // History rows are copied after the middle rows exist, with their own mapping file
    // pbompart.json.
    CUpgradeHDataMgr2024(handlerContext, migrationState).UpgradeHClass(version + "/part/pbompart.json");

    // Both link inserts join through U_PBOMPart, so they need its rows from above.
    Run(db, "insert to pbom_to_bom_item sql = ",
        CreateBomItemLinkSql(*layer, layer->GetQualifiedTableName(dbName, dbUser, "T_ProductPartLink")));
    Run(db, "insert to pbom_to_child sql = ",
        CreateChildLinkSql(*layer, layer->GetQualifiedTableName(dbName, dbUser, "T_PartPartLink")));
    // Runs after the part insert, so the new parts get their master ids.
    db.InitializeSQL(UpdateMasterSql());
    db.ExecuteSQL();
    // Reads u_need_update_part, so only matched parts receive a lifecycle state here.
    db.InitializeSQL(UpdateLifecycleStateSql(sourceTable));
    db.ExecuteSQL();
    // The part rows, middle rows, history, links and updates of this run commit together here.
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}
