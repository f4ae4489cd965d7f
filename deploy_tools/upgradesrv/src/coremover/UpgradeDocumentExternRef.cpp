#include "UpgradeDocumentExternRef.h"

#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/sqlidentifier.h"

namespace {

const CStrategyRegistration<CUpgradeDocumentExternRef> s_registration("CUpgradeDocumentExternRef");

const char* const kFunction = "CUpgradeDocumentExternRef::Invoke";
const char* const kLegacyLink = "DocumentExternRef";
const char* const kRootDocumentClass = "document";
const char* const kNewLink = "documentation_related_item_to_child";

// The revision middle table of a document class.
std::string RevisionTable(const std::string& documentClass)
{
    return CUpgradeDatabase2024::GetMiddleTableName(documentClass) + "rev";
}

// A common table expression: the old documents of a class middle table (alias
// `m`) with the latest revision of their new document (alias `r`).
std::string CurrentRevisions(const std::string& name, const std::string& middleTable, const std::string& revisionTable,
                             const char* m, const char* r, const std::string& trueLiteral)
{
    const std::string a(m), b(r);
    return name + " AS (select distinct " + a + ".source_class_id," + a + ".source_object_id," + b +
           ".internal_name," + b + ".object_id from " + CSqlIdentifier::Check(middleTable) + " " + a +
           " inner join " + CSqlIdentifier::Check(revisionTable) + " " + b + " on " + b + ".latest_flag=" +
           trueLiteral + " and " + a + ".internal_name=" + b + ".master_internal_name and " + a + ".object_id=" + b +
           ".master_object_id)";
}

}  // namespace

CUpgradeDocumentExternRef::~CUpgradeDocumentExternRef() = default;

void CUpgradeDocumentExternRef::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const std::string linkTable = meta->GetLink(kLegacyLink)->GetTableName();
    std::vector<std::string> classes{kRootDocumentClass};
    for (const std::string& sub : meta->GetSubClasses(kRootDocumentClass)) classes.push_back(sub);

    const LayerPtr layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const int64_t sourceCount = layer->QueryCount(migrationState.GetDatabaseConnection(), linkTable);
    if (sourceCount == 0) return;

    const ConnectionPtr target = handlerContext.GetDatabaseConnection();
    const std::string linkMiddleTable = CUpgradeDatabase2024::GetMiddleTableName(kLegacyLink);
    const std::string dbName = migrationState.GetDBName();
    const std::string dbUser = migrationState.GetDBUser();
    const std::string toTable = CNewMetaDictionary::Get()->QueryLink(kNewLink)->GetTableName();

    if (layer->ExistTable(target, linkMiddleTable)) {
        const int64_t middleCount = layer->QueryCount(target, linkMiddleTable);
        if (middleCount > 0) {
            if (middleCount != sourceCount)
                CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                            "tableDataCount != middleDataCount. fromTable:" + linkTable +
                                " tableDataCount=" + std::to_string(sourceCount) + "middleTable:" + linkMiddleTable +
                                " middleDataCount=" + std::to_string(middleCount));
            return;
        }
    }

    // A class middle table is taken to exist where its revision table does.
    std::vector<std::string> revised;
    for (const std::string& cls : classes)
        if (layer->ExistTable(target, RevisionTable(cls))) revised.push_back(cls);

    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    for (const std::string& roleA : revised)
        for (const std::string& roleB : revised)
            ConvertExternRefLinkToMiddleTable(target, layer, dbName, dbUser, linkTable,
                                              CUpgradeDatabase2024::GetMiddleTableName(roleA), RevisionTable(roleA),
                                              CUpgradeDatabase2024::GetMiddleTableName(roleB), RevisionTable(roleB),
                                              kNewLink, linkMiddleTable);
    UpgradeDocumentExternRefLink(target, layer, dbName, dbUser, linkTable, toTable, linkMiddleTable);
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}

void CUpgradeDocumentExternRef::CollectorOtherProperties(std::vector<std::shared_ptr<CJsonObject>>& properties)
{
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
    };
    for (const char* text : kItems) {
        auto item = std::make_shared<CJsonObject>();
        item->CreateFrom(text);
        properties.push_back(item);
    }
}

void CUpgradeDocumentExternRef::ConvertExternRefLinkToMiddleTable(
    const ConnectionPtr& connection, const LayerPtr& layer, const std::string& dbName, const std::string& dbUser,
    const std::string& linkTable, const std::string& roleAMiddleTable, const std::string& roleARevisionTable,
    const std::string& roleBMiddleTable, const std::string& roleBRevisionTable, const std::string& toLink,
    const std::string& linkMiddleTable)
{
    const std::string trueLiteral = layer->GetBoolLiteral("$true");
    const std::string with =
        "WITH " + CurrentRevisions("t_roleACurrentRevDict", roleAMiddleTable, roleARevisionTable, "a", "b", trueLiteral) +
        ", " + CurrentRevisions("t_roleBCurrentRevDict", roleBMiddleTable, roleBRevisionTable, "c", "d", trueLiteral);
    const std::string middle = CSqlIdentifier::Check(linkMiddleTable);
    const std::string insert =
        "insert into " + middle +
        "(source_class_id,source_object_id,source_rolea_class_id,source_rolea_id,source_roleb_class_id,"
        "source_roleb_id,internal_name,object_id,rolea_internal_name,rolea_object_id,roleb_internal_name,"
        "roleb_object_id)";
    // A 2024 document that two class middle tables record (a sub-class's rows
    // kept in its parent's table) is reached through two pairs of classes: its
    // links are recorded by the first.
    const std::string select =
        " select e.class_id,e.obj_id,e.rolea_class_id,e.rolea_id,e.roleb_class_id,e.roleb_id,N'" +
        CSqlIdentifier::Check(toLink) + "'," +
        layer->GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName(toLink)) +
        ",roleA.internal_name,roleA.object_id,roleB.internal_name,roleB.object_id from " +
        layer->GetQualifiedTableName(dbName, dbUser, linkTable) +
        " e inner join t_roleACurrentRevDict roleA on e.rolea_class_id=roleA.source_class_id and "
        "e.rolea_id=roleA.source_object_id inner join t_roleBCurrentRevDict roleB on "
        "e.roleb_class_id=roleB.source_class_id and e.roleb_id=roleB.source_object_id where not exists (select 1 "
        "from " +
        middle + " r where r.source_object_id=e.obj_id)";
    const bool oracle = connection->GetDatabaseType() == DBTYPE_ORACLE;
    CDatabaseWrapper db(connection);
    db.InitializeSQL(oracle ? insert + with + select : with + insert + select);
    db.ExecuteSQL();
}

void CUpgradeDocumentExternRef::UpgradeDocumentExternRefLink(const ConnectionPtr& connection, const LayerPtr& layer,
                                                             const std::string& dbName, const std::string& dbUser,
                                                             const std::string& linkTable, const std::string& toTable,
                                                             const std::string& linkMiddleTable)
{
    static const std::pair<const char*, const char*> kCopied[] = {
        {"object_id", "m.object_id"},
        {"internal_name", "m.internal_name"},
        {"rolea_object_id", "m.rolea_object_id"},
        {"rolea_internal_name", "m.rolea_internal_name"},
        {"roleb_object_id", "m.roleb_object_id"},
        {"roleb_internal_name", "m.roleb_internal_name"},
        {"recycle_bin_item_object_id", "f.recycle_id"},
        {"name", "f.name"},
        {"description", "f.description"},
        {"creator", "f.creator"},
        {"creation_datetime", "f.creationdate"},
        {"lastmodifier", "f.lastmodifier"},
        {"lastmodify_datetime", "f.lastmodifydate"},
    };
    std::string columns;
    std::string values;
    for (const auto& [column, value] : kCopied) {
        if (!columns.empty()) {
            columns += ",";
            values += ",";
        }
        columns += column;
        values += value;
    }
    std::vector<std::shared_ptr<CJsonObject>> properties;
    CollectorOtherProperties(properties);
    for (const auto& property : properties) {
        columns += "," + CSqlIdentifier::Check(property->GetStringValue("to_field"));
        values += "," + layer->GeneratePropertySQL(connection, "f", property);
    }
    CDatabaseWrapper db(connection);
    db.InitializeSQL("INSERT INTO " + CSqlIdentifier::Check(toTable) + "(" + columns + ")" + " SELECT " + values +
                     " FROM " + layer->GetQualifiedTableName(dbName, dbUser, linkTable) + " f INNER JOIN " +
                     CSqlIdentifier::Check(linkMiddleTable) +
                     " m ON f.class_id=m.source_class_id AND f.obj_id=m.source_object_id");
    db.ExecuteSQL();
}
