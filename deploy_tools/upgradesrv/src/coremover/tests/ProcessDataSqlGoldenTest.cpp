// Golden texts of the statements of the process BOM and process-part
// strategies for SQL Server and Oracle, which cannot run here, beside the
// PostgreSQL ones: the matching statements of the process-data fixture's rule
// file, the part insert of completed property items, the BOM, middle-table,
// link and lifecycle statements. Built on a recording connection.
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradePBOMStrategy2024.h"
#include "UpgradeProcessPartStrategy2024.h"

#include "testsupport/StatementGolden.h"
#include "testsupport/KelTest.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/database_recording.h"
#include "kel/json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using coremovertest::GoldenCase;
using coremovertest::Json;
using coremovertest::Oracle;
using coremovertest::PG;
using coremovertest::SQLServer;

// Derives from the process BOM strategy only to re-expose its statement builders and its list of
// BOM kinds as public names, so the test can build the statements without running the strategy. It
// adds no state and no behaviour of its own.
class PBOMPeer : public CUpgradePBOMStrategy2024 {
public:
    using CUpgradePBOMStrategy2024::BomKinds;
    using CUpgradePBOMStrategy2024::CreateBomSql;
    using CUpgradePBOMStrategy2024::CreateWorkTableSql;
};

// Re-exposes the process-part strategy's builders in the same way. The insert, update and
// part-insert builders are called on an instance below, while the middle-table, link, master and
// lifecycle builders are reached through the class name.
class ProcessPartPeer : public CUpgradeProcessPartStrategy2024 {
public:
    using CUpgradeProcessPartStrategy2024::CreateBomItemLinkSql;
    using CUpgradeProcessPartStrategy2024::CreateChildLinkSql;
    using CUpgradeProcessPartStrategy2024::CreateInsertSql;
    using CUpgradeProcessPartStrategy2024::CreateInsertToPartSql;
    using CUpgradeProcessPartStrategy2024::CreateMiddleTableInsertSql;
    using CUpgradeProcessPartStrategy2024::CreateUpdateSql;
    using CUpgradeProcessPartStrategy2024::UpdateLifecycleStateSql;
    using CUpgradeProcessPartStrategy2024::UpdateMasterSql;
};

// A handler context on a recording connection of the type.
struct Recording {
    // The recording connection and the dialect layer are made for the same DBType, so qualified
    // names and sequence syntax in the built text match the database being recorded. Members are
    // initialised in declaration order: connection, then layer, then a default-built context that
    // the body initialises.
    explicit Recording(DBType type)
        : connection(CRecordingConnection::Create(type)),
          layer(CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type))
    {
        // Gives the context the recording connection. The builders receive this context, so
        // anything they executed would be recorded, and Statements checks afterwards that nothing
        // was.
        context.Initialize(connection);
    }
    // Records statements instead of running them. Statements() on it must stay empty while the
    // texts are only being built.
    std::shared_ptr<CRecordingConnection> connection;
    // Dialect layer for the type. In the golden texts, GetQualifiedTableName gives
    // PLM2024.dbo.T_PRODUCT on SQL Server and plmuser.T_PRODUCT on Oracle and PostgreSQL.
    std::shared_ptr<CUpgradeDatabase2024> layer;
    // Initialised in the constructor body, after both pointers exist. The matching builders need
    // it.
    CHandlerContext context;
};

// Every statement of the two strategies for one database type, by label.
std::map<std::string, std::string> Statements(DBType type)
{
    // A fresh recording for each database type, so texts and recorded statements of different
    // types never mix.
    Recording r(type);
    PBOMPeer pbom;
    ProcessPartPeer process;
    // Labels are "<kind> <step>", "<source type> insert|update", or a fixed name. A repeated label
    // would silently overwrite the earlier text, so each label must be produced once per type.
    std::map<std::string, std::string> out;
    // The legacy product table, qualified by the dialect. Its form appears inside each kind's fill
    // statement.
    const std::string products = r.layer->GetQualifiedTableName("PLM2024", "plmuser", "T_PRODUCT");
    // For each BOM kind (cbom and pbom in the golden texts), this builds a work table and three
    // statements.
    for (const auto& kind : PBOMPeer::BomKinds()) {
        // The returned statements must run in index order. Statement 0 fills u_need_create_<kind>
        // with a new id for every product lacking a product_to_bom link of that kind. Statements 1
        // and 2 read that work table to create the BOMs and link them to their products.
        const auto sql = PBOMPeer::CreateBomSql(*r.layer, kind, products);
        const std::string k = kind.kind;
        // The work table text depends only on the kind, not on the layer. The one SQL Server case
        // pins its int columns.
        out[k + " work table"] = PBOMPeer::CreateWorkTableSql(k);
        out[k + " fill"] = sql[0];
        out[k + " boms"] = sql[1];
        out[k + " links"] = sql[2];
    }

    // The fixture's rule file, as the match step reads it.
    CJsonObject rule;
    // Reads the same rule file the process-data fixture installs, so the matching cases below
    // follow its source types ("make" and "buy") and their column pairs.
    rule.CreateFromFile(std::string(UPGRADE_FIXTURES_DIR) +
                        "/processdata/workspace/install/upgrade/supported_version/9.0.1/config_process_part.json");
    // "source_types" maps each legacy SourceType value to an entry holding "internal_name", the
    // part_source_type it is matched against (buy matches purchase in the golden texts), and
    // "fileds", its list of from/to column pairs.
    const auto sourceTypes = GetJsonObject(rule, "source_types");
    std::vector<std::string> names;
    // Fills names with the source-type keys. Because outputs are keyed by name, the key order does
    // not affect the map.
    sourceTypes->GetAllKey(names);
    // The legacy process-part table, qualified by the dialect. Matching, the part insert and the
    // lifecycle update all read it.
    const std::string source = r.layer->GetQualifiedTableName("PLM2024", "plmuser", "T_PBOMPART");
    for (const std::string& name : names) {
        const auto entry = GetJsonObject(*sourceTypes, name);
        const auto pairs = GetJsonObjectList(*entry, "fileds");
        // CreateInsertSql returns a list. The fixture's rule yields exactly one statement per
        // source type, which at(0) relies on; if the list were empty, at(0) would throw after the
        // EXPECT has reported the size.
        const auto inserts = process.CreateInsertSql(r.context, r.layer, name, entry->GetStringValue("internal_name"),
                                                     source, pairs);
        EXPECT_EQ(inserts.size(), 1u);
        out[name + " insert"] = inserts.at(0);
        // The update statement maps each process part with non-null match columns onto the
        // smallest OBJECT_ID among parts of the same part source type with equal columns. This
        // follows from the MIN(OBJECT_ID) ... group by number in the golden texts.
        out[name + " update"] =
            process.CreateUpdateSql(r.context, r.layer, name, entry->GetStringValue("internal_name"), source, pairs);
    }

    // The items of the fixture's part.json as ConvertProperties completes
    // them for PBOMPart, with the lifecycle copy.
    const std::string map =
        R"("conversion_method": "map", "from_property": "state", "from_field": "STATE", "from_property_type": "string", )"
        R"("to_property_type": "string", "default_value": "design", "value_map": [)"
        R"({"from_value": "000000000001000000003289", "to_value": "design"},)"
        R"({"from_value": "000000000005000000003289", "to_value": "lock"}])";
    // The two "none" items copy CODE and QUANTITY unchanged. The two lifecycle items share the
    // same value_map, so the golden part insert holds the same CASE twice. A STATE equal to the
    // first from_value gives design, the second gives lock, and anything else, NULL included,
    // falls to the ELSE of default_value, design.
    const CUpgradeProcessPartStrategy2024::JsonList properties = {
        Json(R"({"conversion_method": "none", "from_field": "CODE", "from_property_type": "string", "to_field": "number", "to_property_type": "string"})"),
        Json(R"({"conversion_method": "none", "from_field": "QUANTITY", "from_property_type": "int32", "to_field": "quantity", "to_property_type": "int32"})"),
        Json(R"({"to_field": "lifecycle_state", )" + map + "}"),
        Json(R"({"to_field": "process_stage_lifecycle_state", )" + map + "}"),
    };
    // This builder takes the connection rather than the context. Its SELECT joins the process-part
    // table to u_need_insert_part, so it only produces rows after the matching insert has filled
    // that work table. Mapped literals come out with an N prefix on both SQL Server and Oracle.
    out["part insert"] = process.CreateInsertToPartSql(r.layer, r.connection, source, properties);
    // Per the golden text, this records every inserted process part in U_PBOMPart under its new
    // object id, with a fixed source class id. The NOT EXISTS on source_object_id means a rerun
    // adds nothing.
    out["middle table"] = ProcessPartPeer::CreateMiddleTableInsertSql("u_need_insert_part");
    // Links each new process BOM to the parts placed for its product's 2024 product-part links.
    // ROW_NUMBER over each (BOM, part) pair keeps only the link with the smallest obj_id, and NOT
    // EXISTS skips pairs already linked. Because it starts from u_need_create_pbom, only products
    // that got their process BOM in this run gain links.
    out["bom item links"] = ProcessPartPeer::CreateBomItemLinkSql(
        *r.layer, r.layer->GetQualifiedTableName("PLM2024", "plmuser", "T_ProductPartLink"));
    // Same shape for part-to-child links, but both ends are looked up in U_PBOMPart by source id
    // and class id. A 2024 link whose ends were not both placed gives no row.
    out["child links"] = ProcessPartPeer::CreateChildLinkSql(
        *r.layer, r.layer->GetQualifiedTableName("PLM2024", "plmuser", "T_PartPartLink"));
    // Takes no arguments and only touches parts whose master_object_id is null, so parts installed
    // with a master keep it.
    out["masters"] = ProcessPartPeer::UpdateMasterSql();
    // For each part that process parts were mapped onto, the state comes from the process part
    // with the smallest original_object_id. For example, if 9004 and 9005 both map onto part 3,
    // 9004's state is used.
    out["lifecycle"] = ProcessPartPeer::UpdateLifecycleStateSql(source);
    // Building runs nothing.
    EXPECT_TRUE(r.connection->Statements().empty());
    // The map holds the texts of one database type. The golden cases pick from it by label.
    return out;
}

// Each case pairs a database type and a label from Statements with the exact expected text. The
// static vector is built once, on the first call, and returned by reference.
const std::vector<GoldenCase>& Cases()
{
    // Texts are compared character for character. Embedded newlines, doubled blanks and trailing
    // spaces are part of the expected output, so reformatting a builder's whitespace changes these
    // cases.
    static const std::vector<GoldenCase> cases = {
    // Process BOMs: the kind pasted as it stands, the flags the database's true.
    {SQLServer, "cbom fill",
     "INSERT INTO u_need_create_cbom(product_object_id,new_object_id) SELECT p.obj_id,next value for seq_id_cbom FROM PLM2024.dbo.T_PRODUCT p WHERE NOT EXISTS( SELECT 1 FROM t_product_to_bom WHERE rolea_object_id = p.obj_id AND roleb_internal_name = 'cbom')"},
    {SQLServer, "cbom boms",
     "INSERT INTO t_cbom(internal_name, object_id, name, latest_flag, valid_flag) SELECT 'cbom', new_object_id, '报价BOM', 1,1 FROM u_need_create_cbom"},
    {SQLServer, "cbom links",
     "INSERT INTO t_product_to_bom(internal_name, object_id, rolea_object_id, rolea_internal_name,roleb_object_id, roleb_internal_name) SELECT 'product_to_bom',next value for seq_id_product_to_bom,product_object_id,'product', new_object_id,'cbom' FROM u_need_create_cbom"},
    {Oracle, "pbom fill",
     "INSERT INTO u_need_create_pbom(product_object_id,new_object_id) SELECT p.obj_id,seq_id_pbom.nextval FROM plmuser.T_PRODUCT p WHERE NOT EXISTS( SELECT 1 FROM t_product_to_bom WHERE rolea_object_id = p.obj_id AND roleb_internal_name = 'pbom')"},
    {Oracle, "pbom boms",
     "INSERT INTO t_pbom(internal_name, object_id, name, latest_flag, valid_flag) SELECT 'pbom', new_object_id, '工艺BOM', -1,-1 FROM u_need_create_pbom"},
    {Oracle, "pbom links",
     "INSERT INTO t_product_to_bom(internal_name, object_id, rolea_object_id, rolea_internal_name,roleb_object_id, roleb_internal_name) SELECT 'product_to_bom',seq_id_product_to_bom.nextval,product_object_id,'product', new_object_id,'pbom' FROM u_need_create_pbom"},
    {SQLServer, "pbom work table",
     "create table u_need_create_pbom(product_object_id int NOT NULL, new_object_id int not null)"},
    // Matching, from the fixture's rule file: no "<> ''" on Oracle; NOT EXISTS
    // on SQL Server, the row-value form elsewhere, both limited to the part
    // source type.
    {SQLServer, "make insert",
     "INSERT INTO u_need_insert_part(original_object_id, new_object_id)\n"
     "SELECT OBJ_ID, next value for seq_id_part \n"
     "FROM PLM2024.dbo.T_PBOMPART a\n"
     "WHERE SourceType='make' AND ((CODE is null or CODE = '') or (CODE is not null  and CODE <> '' AND   NOT EXISTS (\n"
     "    SELECT 1\n"
     "    FROM  T_Part b\n"
     "    WHERE part_source_type='make' AND number is not null  and number <> ''      AND a.CODE = b.number\n"
     "  ))) "},
    {SQLServer, "make update",
     "INSERT INTO u_need_update_part(original_object_id, new_object_id)\n"
     "SELECT a.obj_id, b.MIN_OBJECT_ID FROM\n"
     "PLM2024.dbo.T_PBOMPART a INNER JOIN (SELECT number, MIN(OBJECT_ID) as MIN_OBJECT_ID FROM t_part where part_source_type='make' group by number) b on a.CODE = b.number WHERE  a.SourceType='make' AND a.CODE is not null  and a.CODE <> ''"},
    {SQLServer, "buy insert",
     "INSERT INTO u_need_insert_part(original_object_id, new_object_id)\n"
     "SELECT OBJ_ID, next value for seq_id_part \n"
     "FROM PLM2024.dbo.T_PBOMPART a\n"
     "WHERE SourceType='buy' AND ((CODE is null or CODE = '' or NAME is null or NAME = '') or (CODE is not null  and CODE <> '' and NAME is not null  and NAME <> '' AND   NOT EXISTS (\n"
     "    SELECT 1\n"
     "    FROM  T_Part b\n"
     "    WHERE part_source_type='purchase' AND number is not null  and number <> '' AND name is not null  and name <> ''      AND a.CODE = b.number\n"
     "      AND a.NAME = b.name\n"
     "  ))) "},
    {SQLServer, "buy update",
     "INSERT INTO u_need_update_part(original_object_id, new_object_id)\n"
     "SELECT a.obj_id, b.MIN_OBJECT_ID FROM\n"
     "PLM2024.dbo.T_PBOMPART a INNER JOIN (SELECT number,name, MIN(OBJECT_ID) as MIN_OBJECT_ID FROM t_part where part_source_type='purchase' group by number,name) b on a.CODE = b.number AND a.NAME = b.name WHERE  a.SourceType='buy' AND a.CODE is not null  and a.CODE <> '' AND a.NAME is not null  and a.NAME <> ''"},
    {Oracle, "make insert",
     "INSERT INTO u_need_insert_part(original_object_id, new_object_id)\n"
     "SELECT OBJ_ID, seq_id_part.nextval \n"
     "FROM plmuser.T_PBOMPART a\n"
     "WHERE SourceType='make' AND ((CODE is null or CODE = '') or (CODE is not null  AND   (a.CODE) NOT IN (\n"
     "    SELECT DISTINCT number\n"
     "    FROM T_Part \n"
     "    WHERE part_source_type='make' AND number is not null   ))) "},
    {Oracle, "make update",
     "INSERT INTO u_need_update_part(original_object_id, new_object_id)\n"
     "SELECT a.obj_id, b.MIN_OBJECT_ID FROM\n"
     "plmuser.T_PBOMPART a INNER JOIN (SELECT number, MIN(OBJECT_ID) as MIN_OBJECT_ID FROM t_part where part_source_type='make' group by number) b on a.CODE = b.number WHERE  a.SourceType='make' AND a.CODE is not null "},
    {Oracle, "buy insert",
     "INSERT INTO u_need_insert_part(original_object_id, new_object_id)\n"
     "SELECT OBJ_ID, seq_id_part.nextval \n"
     "FROM plmuser.T_PBOMPART a\n"
     "WHERE SourceType='buy' AND ((CODE is null or CODE = '' or NAME is null or NAME = '') or (CODE is not null  and NAME is not null  AND   (a.CODE, a.NAME) NOT IN (\n"
     "    SELECT DISTINCT number, name\n"
     "    FROM T_Part \n"
     "    WHERE part_source_type='purchase' AND number is not null  AND name is not null   ))) "},
    {Oracle, "buy update",
     "INSERT INTO u_need_update_part(original_object_id, new_object_id)\n"
     "SELECT a.obj_id, b.MIN_OBJECT_ID FROM\n"
     "plmuser.T_PBOMPART a INNER JOIN (SELECT number,name, MIN(OBJECT_ID) as MIN_OBJECT_ID FROM t_part where part_source_type='purchase' group by number,name) b on a.CODE = b.number AND a.NAME = b.name WHERE  a.SourceType='buy' AND a.CODE is not null  AND a.NAME is not null "},
    {PG, "make insert",
     "INSERT INTO u_need_insert_part(original_object_id, new_object_id)\n"
     "SELECT OBJ_ID, nextval('seq_id_part') \n"
     "FROM plmuser.T_PBOMPART a\n"
     "WHERE SourceType='make' AND ((CODE is null or CODE = '') or (CODE is not null  and CODE <> '' AND   (a.CODE) NOT IN (\n"
     "    SELECT DISTINCT number\n"
     "    FROM T_Part \n"
     "    WHERE part_source_type='make' AND number is not null  and number <> ''  ))) "},
    {PG, "buy insert",
     "INSERT INTO u_need_insert_part(original_object_id, new_object_id)\n"
     "SELECT OBJ_ID, nextval('seq_id_part') \n"
     "FROM plmuser.T_PBOMPART a\n"
     "WHERE SourceType='buy' AND ((CODE is null or CODE = '' or NAME is null or NAME = '') or (CODE is not null  and CODE <> '' and NAME is not null  and NAME <> '' AND   (a.CODE, a.NAME) NOT IN (\n"
     "    SELECT DISTINCT number, name\n"
     "    FROM T_Part \n"
     "    WHERE part_source_type='purchase' AND number is not null  and number <> '' AND name is not null  and name <> ''  ))) "},
    // The part insert, with the lifecycle copy of the "state" item.
    {SQLServer, "part insert",
     "INSERT INTO t_part(object_id,internal_name,number,quantity,lifecycle_state,process_stage_lifecycle_state) SELECT m.new_object_id,'part',f.CODE,f.QUANTITY,CASE  WHEN f.STATE=N'000000000001000000003289' THEN N'design' WHEN f.STATE=N'000000000005000000003289' THEN N'lock' ELSE N'design' END,CASE  WHEN f.STATE=N'000000000001000000003289' THEN N'design' WHEN f.STATE=N'000000000005000000003289' THEN N'lock' ELSE N'design' END FROM PLM2024.dbo.T_PBOMPART f INNER JOIN u_need_insert_part m ON f.obj_id=m.original_object_id"},
    {Oracle, "part insert",
     "INSERT INTO t_part(object_id,internal_name,number,quantity,lifecycle_state,process_stage_lifecycle_state) SELECT m.new_object_id,'part',f.CODE,f.QUANTITY,CASE  WHEN f.STATE=N'000000000001000000003289' THEN N'design' WHEN f.STATE=N'000000000005000000003289' THEN N'lock' ELSE N'design' END,CASE  WHEN f.STATE=N'000000000001000000003289' THEN N'design' WHEN f.STATE=N'000000000005000000003289' THEN N'lock' ELSE N'design' END FROM plmuser.T_PBOMPART f INNER JOIN u_need_insert_part m ON f.obj_id=m.original_object_id"},
    // The statements of the second transaction.
    {SQLServer, "middle table",
     "INSERT INTO U_PBOMPart (source_object_id, source_class_id, internal_name, object_id) SELECT a.original_object_id, 55150,'part', a.new_object_id FROM u_need_insert_part a where not exists (select 1 from U_PBOMPart b where a.original_object_id=b.source_object_id)"},
    {SQLServer, "bom item links",
     "insert into t_pbom_to_bom_item(internal_name, object_id,ROLEA_INTERNAL_NAME,ROLEA_OBJECT_ID,ROLEB_INTERNAL_NAME,ROLEB_OBJECT_ID,reference_flag,ASSEMBLY_QUANTITY,ASSEMBLY_UNIT,ASSEMBLY_LOCATION,CREATOR,CREATION_DATETIME,LASTMODIFIER,LASTMODIFY_DATETIME)select 'pbom_to_bom_item',next value for seq_id_pbom_to_bom_item,'pbom',x.rolea_object_id,'part',x.roleb_object_id,x.reference,x.AssemblyQuantity,x.AssemblyUnit,x.AssemblyLocation,x.creator,x.creationdate,x.lastmodifier,x.lastmodifydate from (select a.new_object_id rolea_object_id,c.object_id roleb_object_id,b.reference,b.AssemblyQuantity,b.AssemblyUnit,b.AssemblyLocation,b.creator ,b.creationdate, b.lastmodifier,b.lastmodifydate,ROW_NUMBER() OVER (PARTITION BY a.new_object_id,c.object_id ORDER BY b.obj_id) link_rank from u_need_create_pbom a inner join PLM2024.dbo.T_ProductPartLink b on a.product_object_id = b.roleA_id inner join U_PBOMPart c on b.roleB_id =c.source_object_id and b.ROLEB_CLASS_ID =c.source_class_id where not exists(select 1 from t_pbom_to_bom_item d where a.new_object_id = d.ROLEA_OBJECT_ID and c.object_id =d.ROLEB_OBJECT_ID and d.ROLEB_INTERNAL_NAME = 'part')) x where x.link_rank=1"},
    {Oracle, "bom item links",
     "insert into t_pbom_to_bom_item(internal_name, object_id,ROLEA_INTERNAL_NAME,ROLEA_OBJECT_ID,ROLEB_INTERNAL_NAME,ROLEB_OBJECT_ID,reference_flag,ASSEMBLY_QUANTITY,ASSEMBLY_UNIT,ASSEMBLY_LOCATION,CREATOR,CREATION_DATETIME,LASTMODIFIER,LASTMODIFY_DATETIME)select 'pbom_to_bom_item',seq_id_pbom_to_bom_item.nextval,'pbom',x.rolea_object_id,'part',x.roleb_object_id,x.reference,x.AssemblyQuantity,x.AssemblyUnit,x.AssemblyLocation,x.creator,x.creationdate,x.lastmodifier,x.lastmodifydate from (select a.new_object_id rolea_object_id,c.object_id roleb_object_id,b.reference,b.AssemblyQuantity,b.AssemblyUnit,b.AssemblyLocation,b.creator ,b.creationdate, b.lastmodifier,b.lastmodifydate,ROW_NUMBER() OVER (PARTITION BY a.new_object_id,c.object_id ORDER BY b.obj_id) link_rank from u_need_create_pbom a inner join plmuser.T_ProductPartLink b on a.product_object_id = b.roleA_id inner join U_PBOMPart c on b.roleB_id =c.source_object_id and b.ROLEB_CLASS_ID =c.source_class_id where not exists(select 1 from t_pbom_to_bom_item d where a.new_object_id = d.ROLEA_OBJECT_ID and c.object_id =d.ROLEB_OBJECT_ID and d.ROLEB_INTERNAL_NAME = 'part')) x where x.link_rank=1"},
    {SQLServer, "child links",
     "insert into t_pbom_item_to_child(internal_name, object_id,ROLEA_INTERNAL_NAME,ROLEA_OBJECT_ID,ROLEB_INTERNAL_NAME,ROLEB_OBJECT_ID,REFERENCE_FLAG,ASSEMBLY_QUANTITY,ASSEMBLY_UNIT,ASSEMBLY_LOCATION,CREATOR,CREATION_DATETIME,LASTMODIFIER,LASTMODIFY_DATETIME)\n"
     "select 'pbom_item_to_child',next value for seq_id_pbom_item_to_child,'part',x.rolea_object_id,'part',x.roleb_object_id,x.reference,x.AssemblyQuantity,x.AssemblyUnit,x.AssemblyLocation,x.creator,x.creationdate,x.lastmodifier,x.lastmodifydate from (select b.object_id rolea_object_id,c.object_id roleb_object_id,a.reference,a.AssemblyQuantity,a.AssemblyUnit,a.AssemblyLocation,a.creator ,a.creationdate, a.lastmodifier, a.lastmodifydate,ROW_NUMBER() OVER (PARTITION BY b.object_id,c.object_id ORDER BY a.obj_id) link_rank from PLM2024.dbo.T_PartPartLink a inner join U_PBOMPart b on a.roleA_id=b.source_object_id and a.ROLEA_CLASS_ID=b.source_class_id inner join U_PBOMPart c on a.roleB_id = c.source_object_id and a.ROLEB_CLASS_ID =c.source_class_id where not exists(select 1 from t_pbom_item_to_child d where d.ROLEA_OBJECT_ID=b.object_id and d.ROLEB_OBJECT_ID=c.object_id)) x where x.link_rank=1"},
    {Oracle, "child links",
     "insert into t_pbom_item_to_child(internal_name, object_id,ROLEA_INTERNAL_NAME,ROLEA_OBJECT_ID,ROLEB_INTERNAL_NAME,ROLEB_OBJECT_ID,REFERENCE_FLAG,ASSEMBLY_QUANTITY,ASSEMBLY_UNIT,ASSEMBLY_LOCATION,CREATOR,CREATION_DATETIME,LASTMODIFIER,LASTMODIFY_DATETIME)\n"
     "select 'pbom_item_to_child',seq_id_pbom_item_to_child.nextval,'part',x.rolea_object_id,'part',x.roleb_object_id,x.reference,x.AssemblyQuantity,x.AssemblyUnit,x.AssemblyLocation,x.creator,x.creationdate,x.lastmodifier,x.lastmodifydate from (select b.object_id rolea_object_id,c.object_id roleb_object_id,a.reference,a.AssemblyQuantity,a.AssemblyUnit,a.AssemblyLocation,a.creator ,a.creationdate, a.lastmodifier, a.lastmodifydate,ROW_NUMBER() OVER (PARTITION BY b.object_id,c.object_id ORDER BY a.obj_id) link_rank from plmuser.T_PartPartLink a inner join U_PBOMPart b on a.roleA_id=b.source_object_id and a.ROLEA_CLASS_ID=b.source_class_id inner join U_PBOMPart c on a.roleB_id = c.source_object_id and a.ROLEB_CLASS_ID =c.source_class_id where not exists(select 1 from t_pbom_item_to_child d where d.ROLEA_OBJECT_ID=b.object_id and d.ROLEB_OBJECT_ID=c.object_id)) x where x.link_rank=1"},
    {SQLServer, "masters",
     "update t_part set master_object_id=object_id,master_internal_name='part' where master_object_id is null"},
    // One state per part: that of the smallest OBJ_ID.
    {SQLServer, "lifecycle",
     "UPDATE t_part SET PROCESS_STAGE_LIFECYCLE_STATE =(SELECT CASE WHEN b.state = '000000000001000000003289' THEN 'design' WHEN b.state ='000000000002000000003289' THEN 'release' WHEN b.state = '000000000003000000003289' THEN 'archive' WHEN b.state ='000000000005000000003289' THEN 'lock' ELSE 'design' END FROM PLM2024.dbo.T_PBOMPART b WHERE b.OBJ_ID =(SELECT MIN(a.original_object_id) FROM u_need_update_part a WHERE a.new_object_id =t_part.OBJECT_ID)) WHERE EXISTS(select 1 from u_need_update_part a INNER JOIN PLM2024.dbo.T_PBOMPART b ON a.original_object_id =b.OBJ_ID WHERE a.new_object_id = t_part.OBJECT_ID)"},
    {Oracle, "lifecycle",
     "UPDATE t_part SET PROCESS_STAGE_LIFECYCLE_STATE =(SELECT CASE WHEN b.state = '000000000001000000003289' THEN 'design' WHEN b.state ='000000000002000000003289' THEN 'release' WHEN b.state = '000000000003000000003289' THEN 'archive' WHEN b.state ='000000000005000000003289' THEN 'lock' ELSE 'design' END FROM plmuser.T_PBOMPART b WHERE b.OBJ_ID =(SELECT MIN(a.original_object_id) FROM u_need_update_part a WHERE a.new_object_id =t_part.OBJECT_ID)) WHERE EXISTS(select 1 from u_need_update_part a INNER JOIN plmuser.T_PBOMPART b ON a.original_object_id =b.OBJ_ID WHERE a.new_object_id = t_part.OBJECT_ID)"},
    };
    // The reference stays valid for the program's lifetime because the vector is a function-local
    // static.
    return cases;
}

// The single test that checks every golden case above.
TEST(ProcessDataSqlGolden, StatementsOfEachDatabase)
{
    // Passes Statements as a function together with the cases, so the helper builds the statements
    // itself for the database types the cases name.
    coremovertest::ExpectStatements(Statements, Cases());
}

// A source type and a part source type holding quotes each stay one literal.
TEST(ProcessDataSqlGolden, AQuoteInASourceTypeStaysInsideItsLiteral)
{
    // Oracle is used because its matching form is the NOT IN row-value one, with no "<> ''"
    // checks, as in the Oracle golden cases.
    Recording r(DBTYPE_ORACLE);
    ProcessPartPeer process;
    // A single pair, CODE matched against number, keeps the expected text to the one-column form.
    const CUpgradeProcessPartStrategy2024::JsonList pairs = {Json(R"({"from": "CODE", "to": "number"})")};
    // Both the source type and the part source type hold one quote each. The source table is
    // passed as a ready-qualified string, so the layer does not qualify it.
    const auto inserts = process.CreateInsertSql(r.context, r.layer, "it's made", "o'make", "plmuser.T_PBOMPART", pairs);
    // Stops before indexing if the builder returned no statement.
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0],
              "INSERT INTO u_need_insert_part(original_object_id, new_object_id)\n"
              "SELECT OBJ_ID, seq_id_part.nextval \n"
              "FROM plmuser.T_PBOMPART a\n"
              "WHERE SourceType='it''s made' AND ((CODE is null or CODE = '') or (CODE is not null  AND   (a.CODE) NOT IN (\n"
              "    SELECT DISTINCT number\n"
              "    FROM T_Part \n"
              "    WHERE part_source_type='o''make' AND number is not null   ))) ");
    // The update statement doubles each quote too, in the subquery's part_source_type and in the
    // outer SourceType test. Each value therefore stays one literal and selects only rows holding
    // that exact value.
    EXPECT_EQ(process.CreateUpdateSql(r.context, r.layer, "it's made", "o'make", "plmuser.T_PBOMPART", pairs),
              "INSERT INTO u_need_update_part(original_object_id, new_object_id)\n"
              "SELECT a.obj_id, b.MIN_OBJECT_ID FROM\n"
              "plmuser.T_PBOMPART a INNER JOIN (SELECT number, MIN(OBJECT_ID) as MIN_OBJECT_ID FROM t_part where "
              "part_source_type='o''make' group by number) b on a.CODE = b.number WHERE  a.SourceType='it''s made' AND "
              "a.CODE is not null ");
}

// "from" and "to" are pasted as names: anything but a plain identifier is
// refused, by both statements, on every database.
TEST(ProcessDataSqlGolden, AMatchColumnThatIsNotAPlainNameIsRefused)
{
    // Four refused pairs: a "to" with a semicolon and spaces, a "from" carrying a parenthesis and
    // a comparison, an empty "from", and a missing "from". Each is checked behind a valid pair, so
    // validation must reach every pair, not only the first.
    const char* const pairs[] = {
        R"({"from": "CODE", "to": "x; drop table t"})",
        R"({"from": "CODE) or (1=1", "to": "number"})",
        R"({"from": "", "to": "number"})",
        R"({"to": "number"})",
    };
    // Refusal must not depend on the dialect, so every database type is tried.
    for (DBType type : {SQLServer, Oracle, PG}) {
        Recording r(type);
        ProcessPartPeer process;
        for (const char* pair : pairs) {
            // Names the type and the pair, so a failing iteration shows which combination it was.
            SCOPED_TRACE(std::to_string(type) + " " + pair);
            // The valid NAME to name pair comes first, so the invalid pair is always the second
            // one checked.
            const CUpgradeProcessPartStrategy2024::JsonList list = {Json(R"({"from": "NAME", "to": "name"})"),
                                                                    Json(pair)};
            // CodeOf yields the code the call ends with. The insert builder must end with
            // GeneralFailure instead of returning a statement.
            EXPECT_EQ(testsupport::CodeOf([&] { process.CreateInsertSql(r.context, r.layer, "make", "make", "T", list); }),
                      KELCode::GeneralFailure);
            // The update builder validates on its own, so it is checked separately with the same
            // list and the same expected code.
            EXPECT_EQ(testsupport::CodeOf([&] { process.CreateUpdateSql(r.context, r.layer, "make", "make", "T", list); }),
                      KELCode::GeneralFailure);
        }
    }
}

}  // namespace
