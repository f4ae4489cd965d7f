/*
 * Converts migrated products, parts and legacy BOM links into the new model's CAD BOM structure.
 * Invoke drives the whole run. QueryProducts and CreateCadBomAndLinks make one CAD BOM and product
 * link per product. UpgradePart fixes parts without a master and reads the part id map,
 * UpgradeLink with ConvertProperty turns the legacy link rows into new links, and
 * BatchQueryLatestDocumentRevisions points drawing links at latest revisions. Everything is
 * collected in memory and written in one batch and one transaction, together with the work table
 * that marks the run as done; CreateCadBomAndLinks relies on the message members that Invoke sets
 * first.
 */
#include "UpgradeBomStrategy2024.h"

#include "LoggedFailure.h"
#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"
#include "MetaProperty2024.h"
#include "MigrationState.h"
#include "MultiLanguageConfig.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/exception.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/os.h"
#include "kel/persistence.h"
#include "kel/query.h"
#include "kel/string.h"

#include <initializer_list>
#include <set>

namespace {

// Built when the library loads, which registers the class for creation by name.
const CStrategyRegistration<CUpgradeBomStrategy2024> s_registration("CUpgradeBomStrategy2024");

const char* const kInvoke = "CUpgradeBomStrategy2024::Invoke";
const char* const kUpgradePart = "CUpgradeBomStrategy2024::UpgradePart";
const char* const kUpgradeLink = "CUpgradeBomStrategy2024::UpgradeLink";

// Only the existence of this table is ever tested; its columns are not filled here.
const char* const kWorkTable = "u_need_create_cad_bom";
const char* const kCreateWorkTable =
    "create table u_need_create_cad_bom(product_object_id int NOT NULL, cad_bom_object_id int not null)";
const char* const kCadBom = "cad_bom";
const char* const kProductToBom = "product_to_bom";
const char* const kBomItemLink = "cad_bom_to_bom_item";
const char* const kBomChildLink = "cad_bom_item_to_child";
// The class id of parts in the 2024 installations; role B of a BOM row must be one.
constexpr int64_t kPartClassId = 1019;

constexpr int32_t kLinkFileNotExist = static_cast<int32_t>(0xA4C00048);
constexpr int32_t kPropertyNotExist = static_cast<int32_t>(0xA4C00055);
constexpr int32_t kMappingNotExist = static_cast<int32_t>(0xA4C00056);

using ConnectionPtr = std::shared_ptr<CDBConnection>;

void Info(const char* function, const std::string& text)
{
    CLog::Print(__FILE__, __LINE__, function, "infomsg", KELLogLevel::Info, text);
}

// source_object_id -> object_id of a middle table, the first row of an id counting.
void ReadIdMap(const ConnectionPtr& connection, const std::string& middleTable, CUpgradeBomStrategy2024::IdMap& map)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL("select * from " + middleTable);
    for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext())
        map.emplace(rs.GetInt64Field("source_object_id"), rs.GetInt64Field("object_id"));
}

bool IsValid(const CEntity& revision)
{
    // A revision without the flag counts as not valid.
    const auto [found, valid] = revision.GetPropertyBoolValue("valid_flag");
    return found && valid;
}

bool IsOneOf(const std::string& type, std::initializer_list<const char*> names)
{
    // Returns true at the first name StringCompare reports equal; an empty list gives false.
    for (const char* name : names)
        if (CStringHelper::StringCompare(type, name, false) == 0) return true;
    return false;
}

}  // namespace

CUpgradeBomStrategy2024::CUpgradeBomStrategy2024() = default;
CUpgradeBomStrategy2024::CUpgradeBomStrategy2024(const CUpgradeBomStrategy2024& other) = default;
CUpgradeBomStrategy2024& CUpgradeBomStrategy2024::operator=(const CUpgradeBomStrategy2024& other) = default;
CUpgradeBomStrategy2024::~CUpgradeBomStrategy2024() = default;

void CUpgradeBomStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    // The messages and language are kept in members because CreateCadBomAndLinks reads them to
    // name every CAD BOM.
    auto messages = std::make_shared<CJsonObject>();
    messages->CreateFromFile(migrationState.GetUpgradeCfgPath() + "/multilanguage/strings/info.json");
    m_messages = std::make_shared<CMultiLanguageConfig>(messages);
    m_language = migrationState.GetLang();

    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const ConnectionPtr target = handlerContext.GetDatabaseConnection();
    // The work table is only created by a committed run, so finding it means this step already
    // finished, and the run leaves everything as it is.
    if (layer->ExistTable(target, kWorkTable)) return;

    const std::string productTable = CUpgradeDatabase2024::GetMiddleTableName("product");
    const bool productsMigrated = layer->ExistTable(target, productTable);
    if (!productsMigrated) {
        // Products still to come wait for the data step. An installation that
        // never had any still has its migrated parts made their own masters
        // and given their structure; with no parts either there is nothing to do.
        const std::string legacyTable =
            CMetaMgr2024::Instance().LoadClientMeta(migrationState)->GetClass("product")->GetTableName();
        // The legacy product table is counted on the source connection and the part middle table
        // is checked on the target; unmigrated legacy products, or no migrated parts, end the run
        // with nothing written.
        if (layer->QueryCount(migrationState.GetDatabaseConnection(), legacyTable) != 0 ||
            !layer->ExistTable(target, CUpgradeDatabase2024::GetMiddleTableName("part"))) {
            Info(kInvoke, "product mid table is not exist");
            return;
        }
        Info(kInvoke, "product mid table " + productTable + " is not exist and table " + legacyTable +
                          " is empty, no CAD BOM is made; the parts get their masters and structure. fromClass:product");
    }
    // Without migrated products the list stays empty, so no CAD BOM, product link or
    // legacy-product mapping is made.
    const EntityList products = productsMigrated ? QueryProducts(handlerContext, productTable) : EntityList{};
    IdMap cadBomMap;
    EntityList cadBoms;
    LinkList links;
    CreateCadBomAndLinks(handlerContext, products, cadBomMap, cadBoms, links);
    IdMap partMap;
    EntityList parts;
    // Runs even without products; the part map stays empty when the part middle table is missing.
    UpgradePart(handlerContext, layer, partMap, parts);

    // The 2024 links name products by their 2024 ids, which the product
    // migration may have changed: the CAD BOMs are reached through U_product.
    IdMap legacyProducts;
    // Keyed by the legacy product id, with the new product id as the value.
    if (productsMigrated) ReadIdMap(target, productTable, legacyProducts);
    IdMap cadBomOfLegacyProduct;
    // Example: legacy product 7 migrated to product 42, and product 42 got CAD BOM 900, which
    // gives 7 -> 900. A product with no CAD BOM is left out, so its link rows are logged and
    // skipped.
    for (const auto& [legacyId, productId] : legacyProducts) {
        const auto bom = cadBomMap.find(productId);
        if (bom != cadBomMap.end()) cadBomOfLegacyProduct.emplace(legacyId, bom->second);
    }
    // Both links get the same two maps; each mapping file's to_link decides which map resolves
    // role A.
    for (const char* link : {"productpartlink", "partpartlink"}) {
        LinkList converted = UpgradeLink(migrationState, link, layer, cadBomOfLegacyProduct, partMap);
        links.insert(links.end(), converted.begin(), converted.end());
    }

    // Each migrated part-drawing link gets the latest revision of its drawing.
    LinkList drawingLinks;
    const std::string drawingTable = CUpgradeDatabase2024::GetMiddleTableName("partdrawing");
    if (!layer->ExistTable(target, drawingTable)) {
        Info(kInvoke, "partdrawing mid table is not exist");
    } else {
        // Several links can share one drawing; grouping them by class and id lets each drawing be
        // queried once.
        std::map<std::string, LinkList> linksByDocument;
        EntityList documents;
        CDatabaseWrapper db(target);
        db.InitializeSQL("select * from " + drawingTable);
        for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
            auto link = std::make_shared<CLink>();
            link->SetInternalName(rs.GetStringField("internal_name"));
            link->SetObjectId(rs.GetInt64Field("object_id"));
            link->SetRoleBInternalName(rs.GetStringField("roleb_internal_name"));
            link->SetRoleBId(rs.GetInt64Field("roleb_object_id"));
            // Example: role B "doc" with id 55 gives the key "doc_55", the same form
            // BatchQueryLatestDocumentRevisions builds from role A of each revision link.
            const std::string key = link->GetRoleBInternalName() + "_" + std::to_string(link->GetRoleBId());
            LinkList& sharing = linksByDocument[key];
            // The first link of a drawing adds the drawing to the query list; later links only
            // join its group.
            if (sharing.empty()) {
                auto document = std::make_shared<CEntity>();
                document->SetInternalName(link->GetRoleBInternalName());
                document->SetObjectId(link->GetRoleBId());
                documents.push_back(document);
            }
            sharing.push_back(link);
        }
        std::map<std::string, std::shared_ptr<CEntity>> latest;
        if (!documents.empty()) BatchQueryLatestDocumentRevisions(handlerContext, documents, latest);
        // Links whose drawing has no latest revision are never added to drawingLinks, so they stay
        // unchanged.
        for (const auto& [key, revision] : latest) {
            const auto sharing = linksByDocument.find(key);
            // A revision key that matches none of these drawings is ignored.
            if (sharing == linksByDocument.end()) continue;
            for (const auto& link : sharing->second) {
                link->SetStringValue("documentation_revision_internal_name", revision->GetInternalName());
                link->SetInt64Value("documentation_revision_object_id", revision->GetObjectId());
                drawingLinks.push_back(link);
            }
        }
    }

    // The work table goes last: on a database whose DDL commits, that commit
    // then takes the finished batch with it.
    CBatchPersistenceHelper batch(handlerContext);
    // Until here everything is only in memory, so an early return or an exception before this
    // point writes nothing.
    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kInvoke);
    batch.Init(true);
    // CAD BOMs are added before the links that name them as role A.
    for (const auto& bom : cadBoms) batch.AddObject(PERSIST_NEW_OBJECT, bom);
    for (const auto& part : parts) batch.AddObject(PERSIST_UPDATE_OBJECT, part);
    for (const auto& link : links) batch.AddObject(PERSIST_NEW_LINK, link);
    for (const auto& link : drawingLinks) batch.AddObject(PERSIST_UPDATE_LINK, link);
    batch.Execute();
    CDatabaseWrapper db(target);
    db.InitializeSQL(kCreateWorkTable);
    db.ExecuteSQL();
    // A failed commit is logged with the call's name and thrown, and the work table then is not
    // kept, so a later run starts over.
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kInvoke);
}

CUpgradeBomStrategy2024::EntityList CUpgradeBomStrategy2024::QueryProducts(CHandlerContext& context,
                                                                           const std::string& middleTable)
{
    CSimpleQueryStrategy strategy;
    strategy.SetQueryClass("product");
    // Selects the products whose object_id appears in the middle table's object_id column.
    const auto clause = strategy.AllocateClauseSharedPtr();
    clause->SetProperty("object_id");
    clause->SetOperator("");
    clause->SetConditionType(2);
    clause->SetCondition("in (select object_id from " + middleTable + ")");
    clause->SetTarget(2);
    clause->SetLogicalOperator("OR");
    EntityList products;
    CSimpleQuery(context).Query(strategy, products);
    return products;
}

void CUpgradeBomStrategy2024::CreateCadBomAndLinks(CHandlerContext& context, const EntityList& products,
                                                   IdMap& cadBomMap, EntityList& cadBoms, LinkList& links)
{
    // One id per product, reserved in a single call; ids[i] belongs to products[i].
    const std::vector<int64_t> ids = context.BatchCreateObjectId(kCadBom, static_cast<int32_t>(products.size()));
    // The display name is looked up only when there is a product, so a run without products never
    // needs the "cad_bom" message.
    const std::string name = products.empty() ? std::string() : m_messages->GetDisplayString(m_language, kCadBom);
    for (size_t i = 0; i < products.size(); ++i) {
        const CEntity& product = *products[i];
        auto bom = std::make_shared<CEntity>();
        bom->SetInternalName(kCadBom);
        bom->SetObjectId(ids[i]);
        bom->SetStringValue("name", name);
        bom->SetStringValue("creator", product.GetStringValue("creator"));
        bom->SetStringValue("description", "product is " + product.GetStringValue("name"));
        cadBoms.push_back(bom);
        // If a product id occurs twice, the map keeps the first CAD BOM, while both CAD BOM
        // objects are still stored.
        cadBomMap.emplace(product.GetObjectId(), ids[i]);
    }
    // Links are made in a second pass from the map, so each link points at the CAD BOM recorded
    // for its product id; entry->first is that product id.
    for (const auto& product : products) {
        const auto entry = cadBomMap.find(product->GetObjectId());
        auto link = std::make_shared<CLink>();
        link->SetInternalName(kProductToBom);
        link->SetRoleAInternalName("product");
        link->SetRoleAId(entry->first);
        link->SetRoleBInternalName(kCadBom);
        link->SetRoleBId(entry->second);
        link->SetStringValue("creator", product->GetStringValue("creator"));
        links.push_back(link);
    }
}

void CUpgradeBomStrategy2024::UpgradePart(CHandlerContext& context, const std::shared_ptr<CUpgradeDatabase2024>& layer,
                                          IdMap& partMap, EntityList& parts)
{
    CSimpleQueryStrategy strategy;
    strategy.SetQueryClass("part");
    // The two clauses are joined by OR and match master_object_id equal to 0 or null, the two ways
    // a part can lack a master.
    const auto zero = strategy.AllocateClauseSharedPtr();
    zero->SetProperty("master_object_id");
    zero->SetOperator("=");
    zero->SetCondition("0");
    zero->SetTarget(2);
    zero->SetLogicalOperator("OR");
    const auto none = strategy.AllocateClauseSharedPtr();
    none->SetProperty("master_object_id");
    none->SetOperator("");
    none->SetConditionType(2);
    none->SetCondition("is null");
    none->SetTarget(2);
    none->SetLogicalOperator("OR");
    EntityList found;
    CSimpleQuery(context).Query(strategy, found);
    for (const auto& part : found) {
        // Example: part 301 gets master_object_id 301 and valid_flag true, and Invoke's batch
        // stores it as an update.
        part->SetBoolValue("valid_flag", true);
        part->SetInt64Value("master_object_id", part->GetObjectId());
        parts.push_back(part);
    }

    const ConnectionPtr target = context.GetDatabaseConnection();
    const std::string partTable = CUpgradeDatabase2024::GetMiddleTableName("part");
    // Without the part middle table the map stays empty, so every link row's role B is later
    // logged and skipped.
    if (!layer->ExistTable(target, partTable)) {
        Info(kUpgradePart, "part mid table is not exist");
        return;
    }
    ReadIdMap(target, partTable, partMap);
}

void CUpgradeBomStrategy2024::BatchQueryLatestDocumentRevisions(CHandlerContext& context, EntityList documents,
                                                                std::map<std::string, std::shared_ptr<CEntity>>& latest)
{
    // Documents are grouped by class because each class has its own revision link from the
    // documentation meta helper.
    std::map<std::string, EntityList> byClass;
    for (const auto& document : documents) byClass[document->GetInternalName()].push_back(document);
    for (const auto& [className, group] : byClass) {
        CRelatedQueryStrategy strategy;
        const auto clause = strategy.AllocateClauseSharedPtr();
        clause->SetTarget(2);
        clause->SetProperty("latest_flag");
        clause->SetOperator("=");
        clause->SetBoolCondition(true);
        clause->SetLogicalOperator("AND");
        const std::shared_ptr<CMetaLink> revisionLink = CDocumentationMetaHelper().GetMetaMascmp(className);
        // The query starts from role A, the document side, so each result link's role A names the
        // document, which gives the same key as in Invoke.
        strategy.SetRole(revisionLink->GetRoleA());
        strategy.SetLink(revisionLink->GetInternalName());
        CRelatedQueryResult result;
        // Only revisions with latest_flag true come back.
        CRelatedQuery(context).BatchQuery(group, strategy, true, result);
        const auto& revisions = result.GetObjects();
        const auto& links = result.GetLinks();
        // Revisions and links are paired by position; extra entries in the longer list are
        // ignored.
        for (size_t i = 0; i < revisions.size() && i < links.size(); ++i) {
            const std::string key = links[i]->GetRoleAInternalName() + "_" + std::to_string(links[i]->GetRoleAId());
            // Example: a document has two latest revisions, the first not valid and the second
            // valid, so the second replaces the first; if both are valid or both are not, the
            // first stays.
            const auto [entry, added] = latest.emplace(key, revisions[i]);
            // Of two latest revisions a valid one is taken.
            if (!added && !IsValid(*entry->second) && IsValid(*revisions[i])) entry->second = revisions[i];
        }
    }
}

CUpgradeBomStrategy2024::LinkList CUpgradeBomStrategy2024::UpgradeLink(CMigrationState& state,
                                                                       const std::string& linkName,
                                                                       const std::shared_ptr<CUpgradeDatabase2024>& layer,
                                                                       const IdMap& productBomMap, const IdMap& partMap)
{
    // The legacy metadata gives the old link's table and property fields; the new meta dictionary
    // gives the fields of the target link.
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(state);
    const auto legacyLink = meta->GetLink(linkName);
    const std::string path = state.GetVersionUpgradeCfgPath() + "/bom/link/" + linkName + ".json";
    if (!CFilePathHelper::FilePathExists(path))
        FailLogged(kUpgradeLink, "link file not exist.filepath:" + path, kLinkFileNotExist);
    CJsonObject config;
    config.CreateFromFile(path);
    const std::string toLink = config.GetStringValue("to_link");
    const auto items = GetJsonObjectList(config, "properties");

    const std::shared_ptr<CMetaDictionary> newMeta = CNewMetaDictionary::Get();
    const CMetaFieldDict fields = newMeta->GetTableFieldDict(newMeta->QueryTableDescriptor(toLink));
    // Each mapping item is filled in place with the source and target field names and types, which
    // ConvertProperty reads for every row.
    for (const auto& item : items) {
        const std::string from = item->GetStringValue("from_property");
        std::shared_ptr<CMetaProperty2024> source;
        if (!legacyLink->GetProperty(from, source))
            FailLogged(kUpgradeLink,
                       "source property not exist.link:" + legacyLink->GetInternalName() + " property:" + from,
                       kPropertyNotExist);
        item->SetStringValue("from_field", source->GetField());
        item->SetStringValue("from_property_type", source->GetType());
        std::string to = item->GetStringValue("to_property");
        // Target property names are lower-cased before they are looked up in the field dictionary.
        CStringHelper::ToLower(to);
        const auto field = fields.find(to);
        if (field == fields.end())
            FailLogged(kUpgradeLink, "source properyt not exist.link:" + toLink + " property:" + to, kPropertyNotExist);
        item->SetStringValue("to_field", field->second->GetField());
        item->SetStringValue("to_property_type", field->second->GetType());
    }

    // The new link's role A decides which map resolves it; an unknown link
    // resolves no row.
    static const IdMap kNoMap;
    std::string roleAName;
    const IdMap* roleAIds = &kNoMap;
    // Example: for "cad_bom_to_bom_item", role A goes through the product-to-CAD-BOM map, so a row
    // with rolea_id 7 becomes a link from CAD BOM 900.
    if (CStringHelper::StringCompare(toLink, kBomItemLink, false) == 0) {
        roleAName = kCadBom;
        roleAIds = &productBomMap;
    } else if (CStringHelper::StringCompare(toLink, kBomChildLink, false) == 0) {
        roleAName = "part";
        roleAIds = &partMap;
    }

    LinkList links;
    CDatabaseWrapper db(state.GetDatabaseConnection());
    // The legacy link table is read on the source connection, with its name qualified by the
    // source database and user.
    db.InitializeSQL("select * from " +
                     layer->GetQualifiedTableName(state.GetDBName(), state.GetDBUser(), legacyLink->GetTableName()) +
                     " where roleb_class_id=" + std::to_string(kPartClassId));
    for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
        if (rs.GetInt64Field("roleb_class_id") != kPartClassId) continue;
        const int64_t roleAId = rs.GetInt64Field("rolea_id");
        const auto roleA = roleAIds->find(roleAId);
        // A row whose role A has no new id is logged and skipped rather than failing, so one
        // unmapped end does not stop the run.
        if (roleA == roleAIds->end()) {
            KEL_LOG_ERROR(kUpgradeLink,
                          "rolea mapping not exist.roleainternalname:" + roleAName +
                              " oldroleaid:" + std::to_string(roleAId),
                          kMappingNotExist);
            continue;
        }
        const int64_t roleBId = rs.GetInt64Field("roleb_id");
        // Role B always goes through the part map, whatever the to_link is.
        const auto roleB = partMap.find(roleBId);
        if (roleB == partMap.end()) {
            KEL_LOG_ERROR(kUpgradeLink, "roleb mapping not exist.oldrolebid:" + std::to_string(roleBId),
                          kMappingNotExist);
            continue;
        }
        auto link = std::make_shared<CLink>();
        link->SetInternalName(toLink);
        link->SetRoleAInternalName(roleAName);
        link->SetRoleAId(roleA->second);
        link->SetRoleBInternalName("part");
        link->SetRoleBId(roleB->second);
        // Properties are copied only after both ends are resolved, so skipped rows cost no
        // conversion.
        ConvertProperty(items, rs, link);
        links.push_back(link);
    }
    return links;
}

void CUpgradeBomStrategy2024::ConvertProperty(const std::vector<std::shared_ptr<CJsonObject>>& items,
                                              const CRecordsetWrapper& row, const std::shared_ptr<CLink>& link)
{
    for (const auto& item : items) {
        const std::string fromField = item->GetStringValue("from_field");
        const std::string type = item->GetStringValue("from_property_type");
        const std::string toField = item->GetStringValue("to_field");
        // Items whose source and target types differ are skipped, so no conversion between types
        // is attempted.
        if (CStringHelper::StringCompare(type, item->GetStringValue("to_property_type"), false) != 0) continue;
        const std::shared_ptr<DBVariantValue> value = row.GetField(fromField);
        // An empty 2024 value stays empty rather than becoming 0, "" or the zero date.
        if (value->IsNull()) continue;
        // The branch is chosen by the source type; date and datetime are read through the row's
        // typed getters instead of the variant, and any type not listed is left unset.
        if (IsOneOf(type, {"boolean"}))
            link->SetBoolValue(toField, CDBVariantHelper::VariantToBool(value));
        else if (IsOneOf(type, {"string", "json_object"}))
            link->SetStringValue(toField, CDBVariantHelper::VariantToString(value));
        else if (IsOneOf(type, {"int8", "int16", "int32", "int64"}))
            link->SetInt64Value(toField, CDBVariantHelper::VariantToInt64(value));
        else if (IsOneOf(type, {"float32", "float64"}))
            link->SetDoubleValue(toField, CDBVariantHelper::VariantToDouble(value));
        else if (IsOneOf(type, {"date"}))
            link->SetDateValue(toField, row.GetDateField(fromField));
        else if (IsOneOf(type, {"datetime"}))
            link->SetDateTimeValue(toField, row.GetDateTimeField(fromField));
    }
}
