/*
 * Prepares and runs the copy of one 2024 class or link into the new model's table, each driven by
 * a JSON mapping file. Open*Mapping loads that file and the 2024 metadata. NeedsMigration or
 * HasRowsToMigrate then stops early when the source table is empty or its middle table already
 * holds rows. Plan* next assembles the property list from the mapping file, the parent class's
 * file and the behaviour files, and ConvertProperties binds each item to its source and target
 * columns. The Load* methods hand the plan to a caller, while the Migrate* methods run the
 * database layer's steps in one handler-context transaction.
 */
#include "UpgradeDataMgr2024.h"

#include "EmptyTable.h"
#include "LoggedFailure.h"
#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaLookup2024.h"
#include "MetaMgr2024.h"
#include "MetaProperty2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/exception.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/os.h"
#include "kel/string.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace {

// Takes the text by value and returns the lower-cased copy, leaving the caller's string unchanged.
std::string Lower(std::string text)
{
    CStringHelper::ToLower(text);
    return text;
}

std::string PropertyNotExistText(const std::string& element, const std::string& property)
{
    return "source properyt not exist.class:" + element + " property:" + property;
}

// The concept a new element must carry for the items of a behaviour bound to
// one; nullptr for the behaviours whose items always apply.
const char* ConceptOfBehavior(const std::string& lowerBehavior)
{
    // Keys are lower-case, so callers pass a lowered name: "StateControl" is lowered to
    // "statecontrol" and yields "support_state_management".
    static const std::pair<const char*, const char*> table[] = {
        {"basebehavior", "is_manageable"},
        {"statecontrol", "support_state_management"},
        {"versioncontrol", "support_version_management"},
        {"referencerelationship", "support_reference_link"},
    };
    for (const auto& [behavior, conceptName] : table)
        if (lowerBehavior == behavior) return conceptName;
    return nullptr;
}

// The new element's fields by lower-case property name.
CUpgradeDataMgr2024::FieldDict FieldsOf(CMetaDictionary& newMeta, const std::string& element)
{
    // The dictionary's keys are matched against lowered "to_property" values in ConvertProperties.
    return newMeta.GetTableFieldDict(newMeta.QueryTableDescriptor(element));
}

}  // namespace

CUpgradeDataMgr2024::CUpgradeDataMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CUpgradeDataMgr2024::CUpgradeDataMgr2024(const CUpgradeDataMgr2024& other) = default;

CUpgradeDataMgr2024::~CUpgradeDataMgr2024() = default;

void CUpgradeDataMgr2024::ConvertProperties(const Meta2024Ptr& meta, const std::shared_ptr<CMetaClass2024>& fromElement,
                                            const FieldDict& fields, const std::string& toName,
                                            PropertyList& properties)
{
    static const char* const kFunction = "CUpgradeDataMgr2024::ConvertProperties";
    // The iterator is advanced by hand because an unmatched item may be erased in place.
    for (auto it = properties.begin(); it != properties.end();) {
        CJsonObject& item = **it;
        const std::string method = item.GetStringValue("conversion_method");
        // Items whose conversion_method is "fixed_value" or "middletable" take no value from a
        // 2024 property, so they get no source field.
        const bool readsSource = CStringHelper::StringCompare(method, "fixed_value", false) != 0 &&
                                 CStringHelper::StringCompare(method, "middletable", false) != 0;
        const std::string fromProperty = item.GetStringValue("from_property");
        if (readsSource) {
            std::shared_ptr<CMetaProperty2024> source;
            // A source-reading item must name a property the 2024 element has; otherwise
            // FailLogged reports PropertyNotExist.
            if (!fromElement->GetProperty(fromProperty, source))
                FailLogged(kFunction, PropertyNotExistText(fromElement->GetInternalName(), fromProperty),
                     CoreMoverCode::PropertyNotExist);
            item.SetStringValue("from_field", source->GetField());
            item.SetStringValue("from_property_type", source->GetType());
            // A lookup property also records the class id of its 2024 lookup class.
            if (source->IsLookupProperty())
                item.SetInt32Value("lookup_class_id", meta->GetLookup(source->GetLookupClass())->GetClassId());
        }

        // Lowered to match the field dictionary's keys; for example "Name" is looked up as "name".
        const std::string target = Lower(item.GetStringValue("to_property"));
        const auto field = fields.find(target);
        if (field != fields.end()) {
            item.SetStringValue("to_field", field->second->GetField());
            item.SetStringValue("to_property_type", field->second->GetType());
            // A default_value given in the mapping item takes precedence over the new column's
            // default.
            if (!item.IsExist("default_value")) item.SetStringValue("default_value", field->second->GetDefaultValue());
            ++it;
            continue;
        }

        // A target the new element lacks is tolerated only for a column the
        // 2024 parent class carries as well: the parent's mapping may name
        // columns that this child's new class does without.
        const std::string text = PropertyNotExistText(toName, target);
        // Fixed-value and middle-table items have no parent fallback, so a missing target always
        // fails for them.
        if (!readsSource) FailLogged(kFunction, text, CoreMoverCode::PropertyNotExist);
        const std::string parent = meta->GetParentClass(fromElement->GetInternalName());
        std::shared_ptr<CMetaProperty2024> inherited;
        // Only the direct parent is checked: the item survives when that parent class also has the
        // item's from_property. With no parent, or when the parent lacks it, FailLogged is called.
        if (parent.empty() || !meta->GetClass(parent)->GetProperty(fromProperty, inherited))
            FailLogged(kFunction, text, CoreMoverCode::PropertyNotExist);
        // The dropped item is still logged at error level before it is erased.
        KEL_LOG_ERROR(kFunction, text, CoreMoverCode::PropertyNotExist);
        it = properties.erase(it);
    }
}

void CUpgradeDataMgr2024::GetParentClassProperties(const Meta2024Ptr& meta, const std::string& fromClass,
                                                   PropertyList& properties)
{
    static const char* const kFunction = "CUpgradeDataMgr2024::GetParentClassProperties";
    // Only one level of parent is read; a class with no parent adds nothing.
    const std::string parent = meta->GetParentClass(fromClass);
    if (parent.empty()) return;

    const std::string version = GetMigrationState().GetVersionUpgradeCfgPath();
    const std::string fileName = MappingFileName(parent);
    std::string file;
    if (!fileName.empty()) {
        // The two fixed folders under the version path are tried first, basedata before data; the
        // first existing file wins.
        for (const char* folder : {"/basedata/class/", "/data/class/"}) {
            if (CFilePathHelper::FilePathExists(version + folder + fileName)) {
                file = version + folder + fileName;
                break;
            }
        }
    }
    // Only when neither fixed folder has the file is each subdirectory's "class" folder searched,
    // in the order GetSubDir returns them. A failed listing is reported through
    // CPlatformCall::Check.
    if (!fileName.empty() && file.empty()) {
        std::vector<std::string> folders;
        const CKELStatus status = CFileHelper::GetSubDir(version, folders);
        CPlatformCall::Check(status, "CFileHelper::GetSubDir. path:" + version, kFunction);
        for (const std::string& folder : folders) {
            const std::string candidate = folder + "/class/" + fileName;
            if (CFilePathHelper::FilePathExists(candidate)) {
                file = candidate;
                break;
            }
        }
    }
    // A missing parent file is logged as an error but does not stop planning; the class's own
    // properties are kept.
    if (file.empty()) {
        CLog::Print(__FILE__, __LINE__, kFunction, "errormsg", KELLogLevel::Error,
                    fromClass + " parent class<" + parent + "> config not found.");
        return;
    }
    // Properties already in the list keep precedence over the parent's items for the same target.
    MergeProperties(file, properties);
}

void CUpgradeDataMgr2024::GetBehaviorProperties(const Meta2024Ptr&, const std::string& behavior,
                                                PropertyList& properties)
{
    // A name MappingFileName rejects, or a behaviour without a file under "behavior", contributes
    // nothing.
    const std::string fileName = MappingFileName(behavior);
    if (fileName.empty()) return;
    const std::string file = GetMigrationState().GetVersionUpgradeCfgPath() + "/behavior/" + fileName;
    if (!CFilePathHelper::FilePathExists(file)) return;
    MergeProperties(file, properties);
}

void CUpgradeDataMgr2024::GetClassBehaviorsProperties(const Meta2024Ptr& meta, const std::string& fromClass,
                                                      const std::string& toClass, PropertyList& properties)
{
    // Each behaviour of the 2024 class is merged only if SupportBehaviorProperty accepts it for
    // the new class.
    for (const std::string& behavior : meta->GetClass(fromClass)->GetBehaviors())
        if (SupportBehaviorProperty(fromClass, toClass, behavior)) GetBehaviorProperties(meta, behavior, properties);
}

void CUpgradeDataMgr2024::GetLinkBehaviorsProperties(const Meta2024Ptr& meta, const std::string& fromLink,
                                                     const std::string& toLink, PropertyList& properties)
{
    for (const std::string& behavior : meta->GetLink(fromLink)->GetBehaviors())
        if (SupportBehaviorProperty(fromLink, toLink, behavior)) GetBehaviorProperties(meta, behavior, properties);
}

bool CUpgradeDataMgr2024::SupportBehaviorProperty(const std::string&, const std::string& toName,
                                                  const std::string& behavior)
{
    // False when the behaviour has no usable file name or no file under the version's "behavior"
    // folder.
    const std::string fileName = MappingFileName(behavior);
    if (fileName.empty()) return false;
    if (!CFilePathHelper::FilePathExists(GetMigrationState().GetVersionUpgradeCfgPath() + "/behavior/" + fileName))
        return false;
    const char* conceptName = ConceptOfBehavior(Lower(behavior));
    // Behaviours outside ConceptOfBehavior's table apply to every new element.
    if (conceptName == nullptr) return true;
    bool has = false;
    // The new element must carry the behaviour's concept; a failed query goes to FailLogged with
    // the returned error code.
    const CKELStatus status = CNewMetaDictionary::Get()->QueryConceptOfElement(toName, conceptName, has);
    if (status.Failed())
        FailLogged("CUpgradeDataMgr2024::SupportBehaviorProperty",
             "CMetaDictionary::QueryConceptOfElement. element:" + toName + " concept:" + conceptName,
             status.GetErrorCode());
    return has;
}

void CUpgradeDataMgr2024::LoadPropertiesByConfig(const std::string& configFile, const std::string& whereSql,
                                                 bool& needUpgrade, std::string& middleTable,
                                                 PropertyList& properties, bool& updateCreator, bool& keepId,
                                                 bool& ignoreSameId, std::string& dbName, std::string& dbUser,
                                                 std::string& personTable, std::string& fromClass,
                                                 std::string& fromTable, std::string& toClass, std::string& toTable)
{
    // needUpgrade is cleared first and set only after HasRowsToMigrate reports unmigrated rows. On
    // an early return the property and target outputs are left as the caller passed them.
    needUpgrade = false;
    CJsonObject config;
    Meta2024Ptr meta;
    ClassPlan plan;
    // fromClass and fromTable are reported even when nothing is to be migrated.
    const std::shared_ptr<CMetaClass2024> fromElement = OpenClassMapping(configFile, config, meta, plan);
    fromClass = plan.fromName;
    fromTable = plan.fromTable;

    if (!HasRowsToMigrate(fromClass, fromTable, whereSql, "fromClass:" + fromClass,
                          "CUpgradeDataMgr2024::LoadPropertiesByConfig", middleTable, dbName, dbUser))
        return;

    needUpgrade = true;
    // Planning runs only for a source that still needs migrating, so its failures cannot stop an
    // empty or finished class.
    PlanClass(config, meta, fromElement, plan);
    TakePlan(plan, properties, updateCreator, keepId, personTable, toClass, toTable);
    ignoreSameId = plan.ignoreSameId;
}

void CUpgradeDataMgr2024::LoadPropertiesByLinkConfig(const std::string& configFile, const std::string& whereSql,
                                                     bool& needUpgrade, std::string& middleTable,
                                                     PropertyList& properties, bool& updateCreator, bool& keepId,
                                                     bool& roleReverse, std::vector<std::string>& roleAClasses,
                                                     std::vector<std::string>& roleBClasses, std::string& dbName,
                                                     std::string& dbUser, std::string& personTable,
                                                     std::string& fromLink, std::string& fromTable,
                                                     std::string& toLink, std::string& toTable)
{
    // Mirrors LoadPropertiesByConfig for a link, also returning the role direction and both role
    // class lists.
    needUpgrade = false;
    CJsonObject config;
    Meta2024Ptr meta;
    LinkPlan plan;
    const std::shared_ptr<CMetaLink2024> link = OpenLinkMapping(configFile, config, meta, plan);
    fromLink = plan.fromName;
    fromTable = plan.fromTable;

    if (!HasRowsToMigrate(fromLink, fromTable, whereSql, "fromLink:" + fromLink,
                          "CUpgradeDataMgr2024::LoadPropertiesByLinkConfig", middleTable, dbName, dbUser))
        return;

    needUpgrade = true;
    PlanLink(config, meta, link, plan);
    TakePlan(plan, properties, updateCreator, keepId, personTable, toLink, toTable);
    roleReverse = plan.roleReverse;
    // The role lists are moved out, leaving the local plan's lists in a moved-from state.
    roleAClasses = std::move(plan.roleAClasses);
    roleBClasses = std::move(plan.roleBClasses);
}

void CUpgradeDataMgr2024::PlanClass(const CJsonObject& config, const Meta2024Ptr& meta,
                                    const std::shared_ptr<CMetaClass2024>& fromClass, ClassPlan& plan)
{
    // Merge order sets precedence: the mapping file's own items come first, then the parent's,
    // then the behaviours'. MergeProperties keeps the first item for each lowered target.
    plan.toName = config.GetStringValue("to_class");
    const std::shared_ptr<CMetaDictionary> newMeta = CNewMetaDictionary::Get();
    plan.properties = GetJsonObjectList(config, "properties");
    GetParentClassProperties(meta, plan.fromName, plan.properties);
    GetClassBehaviorsProperties(meta, plan.fromName, plan.toName, plan.properties);
    ConvertProperties(meta, fromClass, FieldsOf(*newMeta, plan.toName), plan.toName, plan.properties);
    // The target table is read after conversion, from the new model's class.
    plan.toTable = newMeta->QueryClass(plan.toName)->GetTableName();

    GetCreatorFill(*newMeta, plan.toName, *fromClass, plan.personTable, plan.updateCreator);
    plan.keepId = ReadFlag(config, "keep_id", true);
    // ignore_same_id takes effect only when ids are kept; keep_id defaults to true and
    // ignore_same_id to false.
    plan.ignoreSameId = plan.keepId && ReadFlag(config, "ignore_same_id", false);
}

void CUpgradeDataMgr2024::PlanLink(const CJsonObject& config, const Meta2024Ptr& meta,
                                   const std::shared_ptr<CMetaLink2024>& fromLink, LinkPlan& plan)
{
    // Unlike a class, a link merges no parent-class properties, only behaviour files.
    plan.toName = config.GetStringValue("to_link");
    const std::shared_ptr<CMetaDictionary> newMeta = CNewMetaDictionary::Get();
    plan.properties = GetJsonObjectList(config, "properties");
    GetLinkBehaviorsProperties(meta, plan.fromName, plan.toName, plan.properties);
    ConvertProperties(meta, fromLink, FieldsOf(*newMeta, plan.toName), plan.toName, plan.properties);
    plan.toTable = newMeta->QueryLink(plan.toName)->GetTableName();
    // Each role list starts with the role's 2024 class and is followed by that class's subclasses.
    // For role class X with subclasses X1 and X2, the list is [X, X1, X2].
    for (auto [roleClass, classes] : {std::make_pair(fromLink->GetRoleAClassName(), &plan.roleAClasses),
                                      std::make_pair(fromLink->GetRoleBClassName(), &plan.roleBClasses)}) {
        *classes = {roleClass};
        for (const std::string& sub : meta->GetSubClasses(roleClass)) classes->push_back(sub);
    }

    GetCreatorFill(*newMeta, plan.toName, *fromLink, plan.personTable, plan.updateCreator);
    plan.roleReverse = ReadFlag(config, "role_reverse", false);
    // The link plan sets no ignoreSameId; only classes read that flag.
    plan.keepId = ReadFlag(config, "keep_id", true);
}

void CUpgradeDataMgr2024::TakePlan(ElementPlan& plan, PropertyList& properties, bool& updateCreator, bool& keepId,
                                   std::string& personTable, std::string& toName, std::string& toTable)
{
    // The properties are moved out of the plan and the remaining fields are copied.
    properties = std::move(plan.properties);
    updateCreator = plan.updateCreator;
    keepId = plan.keepId;
    personTable = plan.personTable;
    toName = plan.toName;
    toTable = plan.toTable;
}

std::shared_ptr<CMetaClass2024> CUpgradeDataMgr2024::OpenClassMapping(const std::string& configFile,
                                                                      CJsonObject& config, Meta2024Ptr& meta,
                                                                      ElementPlan& plan)
{
    // Loads the mapping file and the 2024 metadata, then resolves the source class and its table;
    // planning is left to PlanClass.
    config.CreateFromFile(configFile);
    meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    plan.fromName = config.GetStringValue("from_class");
    std::shared_ptr<CMetaClass2024> fromClass = meta->GetClass(plan.fromName);
    plan.fromTable = fromClass->GetTableName();
    return fromClass;
}

std::shared_ptr<CMetaLink2024> CUpgradeDataMgr2024::OpenLinkMapping(const std::string& configFile,
                                                                    CJsonObject& config, Meta2024Ptr& meta,
                                                                    ElementPlan& plan)
{
    // Same as OpenClassMapping, but "from_link" names a 2024 link.
    config.CreateFromFile(configFile);
    meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    plan.fromName = config.GetStringValue("from_link");
    std::shared_ptr<CMetaLink2024> fromLink = meta->GetLink(plan.fromName);
    plan.fromTable = fromLink->GetTableName();
    return fromLink;
}

bool CUpgradeDataMgr2024::NeedsMigration(CUpgradeDatabase2024& layer, ElementPlan& plan, const std::string& label,
                                         const char* function, bool& middleTableExists)
{
    middleTableExists = false;
    // The 2024 login reaches its own tables by their bare names.
    const int64_t sourceCount = layer.QueryCount(GetMigrationState().GetDatabaseConnection(), plan.fromTable);
    // An empty source is logged and skipped; nothing is written.
    if (sourceCount == 0) {
        LogEmptyTable(function, plan.fromTable, label + plan.fromName);
        return false;
    }
    // A preset middle table name is kept; an empty one is derived from the 2024 element name.
    if (plan.middleTable.empty()) plan.middleTable = CUpgradeDatabase2024::GetMiddleTableName(plan.fromName);
    plan.dbName = GetMigrationState().GetDBName();
    plan.dbUser = GetMigrationState().GetDBUser();
    // True only when the middle table is missing or empty; middleTableExists tells the caller
    // whether it must be created.
    return !IsMigrated(layer, GetHandlerContext().GetDatabaseConnection(), plan.middleTable, sourceCount,
                       label + plan.fromName, function, middleTableExists);
}

void CUpgradeDataMgr2024::UpgradeClass(const std::string& configFile)
{
    MigrateClass(configFile, false);
}

void CUpgradeDataMgr2024::UpgradeFile(const std::string& configFile)
{
    MigrateClass(configFile, true);
}

void CUpgradeDataMgr2024::MigrateClass(const std::string& configFile, bool fileClass)
{
    // The log function name follows the entry point so messages name UpgradeFile or UpgradeClass.
    const char* const function = fileClass ? "CUpgradeDataMgr2024::UpgradeFile" : "CUpgradeDataMgr2024::UpgradeClass";
    CJsonObject config;
    Meta2024Ptr meta;
    ClassPlan plan;
    const std::shared_ptr<CMetaClass2024> fromClass = OpenClassMapping(configFile, config, meta, plan);
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    bool middleTableExists = false;
    // Checked before PlanClass, so an empty or already migrated class is never planned.
    if (!NeedsMigration(*layer, plan, "fromClass:", function, middleTableExists)) return;
    PlanClass(config, meta, fromClass, plan);

    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    // A file class's middle table is created before the transaction: it
    // stays when the copy fails, and the next run fills it.
    if (fileClass && !middleTableExists) layer->CreateFileClassMiddleTable(connection, plan.middleTable);
    InTransaction(function, [&] {
        if (fileClass) {
            layer->InsertFileClassMiddleTable(connection, plan.keepId, plan.dbName, plan.dbUser, plan.fromTable,
                                              plan.toName, plan.middleTable);
            layer->UpgradeFile(connection, plan.dbName, plan.dbUser, plan.fromTable, plan.toTable, plan.middleTable,
                               plan.properties);
        } else {
            // An existing, empty middle table is filled in place; otherwise it is created and
            // filled within the transaction.
            if (middleTableExists)
                layer->InsertClassMiddleTable(connection, plan.keepId, plan.dbName, plan.dbUser, plan.fromTable,
                                              plan.toName, plan.middleTable);
            else
                layer->CreateAndFillClassMiddleTable(connection, plan.keepId, plan.dbName, plan.dbUser,
                                                     plan.fromTable, plan.toName, plan.middleTable);
            layer->UpgradeClass(connection, plan.dbName, plan.dbUser, plan.fromTable, plan.toTable, plan.middleTable,
                                plan.ignoreSameId, plan.properties);
        }
        // Creator and modifier are updated last, inside the same transaction, after rows reach the
        // target table.
        if (plan.updateCreator) layer->UpdateCreatorAndModifier(connection, plan.toTable, plan.personTable);
    });
}

void CUpgradeDataMgr2024::UpgradeLink(const std::string& configFile)
{
    // Uses the derived middle table name, creates it inside the transaction and keeps the role-B
    // class order.
    MigrateLink(configFile, LinkRun{"CUpgradeDataMgr2024::UpgradeLink", std::string(), false, false});
}

void CUpgradeDataMgr2024::MigrateLink(const std::string& configFile, const LinkRun& run)
{
    CJsonObject config;
    Meta2024Ptr meta;
    LinkPlan plan;
    const std::shared_ptr<CMetaLink2024> fromLink = OpenLinkMapping(configFile, config, meta, plan);
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    // Set before NeedsMigration so that a name supplied by the run takes precedence over the
    // derived one.
    plan.middleTable = run.middleTable;
    bool middleTableExists = false;
    if (!NeedsMigration(*layer, plan, "fromLink:", run.function, middleTableExists)) return;
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    // A table created here, outside the transaction, survives a failed copy; the flag keeps the
    // transaction from creating it again.
    if (run.createBeforeTransaction && !middleTableExists) {
        layer->CreateLinkMiddleTable(connection, plan.middleTable);
        middleTableExists = true;
    }
    PlanLink(config, meta, fromLink, plan);
    // Moves the role's own class behind its subclasses: [X, X1, X2] becomes [X1, X2, X]. PlanLink
    // always puts the root class first, so the list is never empty.
    if (run.roleBClassLast)
        std::rotate(plan.roleBClasses.begin(), plan.roleBClasses.begin() + 1, plan.roleBClasses.end());
    // The 2024 class ids of the links without a role-A object, by key order.
    std::vector<std::pair<int32_t, std::string>> zeroRoleA;
    // Keys are lowered 2024 class names, each resolved to its 2024 class id before the transaction
    // opens.
    for (const auto& [fromClass, toClass] : ReadZeroRoleAClassMapping(config))
        zeroRoleA.emplace_back(static_cast<int32_t>(meta->GetClass(fromClass)->GetClassId()), toClass);

    InTransaction(run.function, [&] {
        if (!middleTableExists) layer->CreateLinkMiddleTable(connection, plan.middleTable);
        using Db = CUpgradeDatabase2024;
        // Only role classes that already have a middle table, in list order, take part; the rest
        // are skipped.
        const std::vector<std::string> roleBClasses = ClassesWithMiddleTable(*layer, connection, plan.roleBClasses);
        // Every zero role-A mapping is paired with every role-B class before the ordinary role-A
        // by role-B pairs are inserted.
        for (const auto& [classId, toClass] : zeroRoleA)
            for (const std::string& roleB : roleBClasses)
                layer->InsertLinkMiddleTableForZeroRoleA(connection, plan.keepId, plan.roleReverse, plan.dbName,
                                                         plan.dbUser, plan.fromTable, plan.toName, toClass, classId,
                                                         Db::GetMiddleTableName(roleB), plan.middleTable);
        for (const std::string& roleA : ClassesWithMiddleTable(*layer, connection, plan.roleAClasses))
            for (const std::string& roleB : roleBClasses)
                layer->InsertLinkMiddleTable(connection, plan.keepId, plan.roleReverse, plan.dbName, plan.dbUser,
                                             plan.fromTable, plan.toName, Db::GetMiddleTableName(roleA),
                                             Db::GetMiddleTableName(roleB), plan.middleTable);
        // The link rows are copied after the middle table has all its pairs.
        layer->UpgradeLink(connection, plan.dbName, plan.dbUser, plan.fromTable, plan.toTable, plan.middleTable,
                           plan.properties);
        if (plan.updateCreator) layer->UpdateCreatorAndModifier(connection, plan.toTable, plan.personTable);
    });
}

void CUpgradeDataMgr2024::InTransaction(const char* function, const std::function<void()>& write)
{
    // Runs the caller's writes in the handler context's transaction through CPlatformCall.
    CPlatformCall::InTransaction(GetHandlerContext(), function, write);
}

bool CUpgradeDataMgr2024::ReadFlag(const CJsonObject& config, const std::string& key, bool absent)
{
    const auto [found, value] = config.GetPropertyBoolValue(key);
    // A missing key yields the caller's default: keep_id absent reads as true.
    return found ? value : absent;
}

std::map<std::string, std::string> CUpgradeDataMgr2024::ReadZeroRoleAClassMapping(const CJsonObject& config)
{
    std::map<std::string, std::string> mapping;
    for (const auto& entry : TryGetJsonObjectList(config, "zero_roleaid_class_mapping").second)
        mapping.emplace(Lower(entry->GetStringValue("from_class")), entry->GetStringValue("to_class"));
    return mapping;
}

bool CUpgradeDataMgr2024::HasRowsToMigrate(const std::string& fromName, const std::string& fromTable,
                                           const std::string& whereSql, const std::string& label, const char* function,
                                           std::string& middleTable, std::string& dbName, std::string& dbUser)
{
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    dbName = GetMigrationState().GetDBName();
    dbUser = GetMigrationState().GetDBUser();
    // Unlike NeedsMigration, this count uses the handler context's connection, a qualified table
    // name and the caller's condition.
    const int64_t sourceCount =
        layer->QueryCountByWhereSql(connection, layer->GetQualifiedTableName(dbName, dbUser, fromTable), whereSql);
    if (sourceCount == 0) {
        // Only an empty table is reported: a condition may leave rows out on purpose.
        if (whereSql.empty()) LogEmptyTable(function, fromTable, label);
        return false;
    }
    // Here the middle table name is always derived from the element name.
    middleTable = CUpgradeDatabase2024::GetMiddleTableName(fromName);
    bool exists = false;
    return !IsMigrated(*layer, connection, middleTable, sourceCount, label, function, exists);
}

void CUpgradeDataMgr2024::GetCreatorFill(CMetaDictionary& newMeta, const std::string& toName,
                                         const CMetaClass2024& fromElement, std::string& personTable,
                                         bool& updateCreator)
{
    updateCreator = false;
    // The person table is looked up even when no update follows.
    personTable = newMeta.QueryClass("person")->GetTableName();
    // Only elements that are manageable in the new model and carry BaseBehavior in 2024 have
    // creator and modifier rewritten.
    updateCreator = newMeta.QueryIsSupportBehaviorOfElement(toName, "manageable_behavior") &&
                    fromElement.SupportBehavior("BaseBehavior");
}

bool CUpgradeDataMgr2024::IsMigrated(CUpgradeDatabase2024& layer, const std::shared_ptr<CDBConnection>& connection,
                                     const std::string& middleTable, int64_t sourceCount, const std::string& label,
                                     const char* function, bool& exists, const char* sourceCountName,
                                     const char* middleCountName)
{
    // exists reports the table's presence even when the result is false.
    exists = layer.ExistTable(connection, middleTable);
    if (!exists) return false;
    const int64_t middleCount = layer.QueryCount(connection, middleTable);
    // An empty middle table counts as not migrated, so the next run refills it.
    if (middleCount < 1) return false;
    // A count mismatch is only logged at info level and still counts as migrated: 100 source rows
    // against 98 middle rows returns true.
    if (middleCount != sourceCount)
        CLog::Print(__FILE__, __LINE__, function, "infomsg", KELLogLevel::Info,
                    "tableDataCount != middleDataCount. " + label + " " + sourceCountName + "=" +
                        std::to_string(sourceCount) + " " + middleCountName + "=" + std::to_string(middleCount));
    return true;
}

std::vector<std::string> CUpgradeDataMgr2024::ClassesWithMiddleTable(CUpgradeDatabase2024& layer,
                                                                     const std::shared_ptr<CDBConnection>& connection,
                                                                     const std::vector<std::string>& classes)
{
    std::vector<std::string> found;
    // Keeps the input order, so the root-last rotation survives filtering.
    for (const std::string& cls : classes)
        if (layer.ExistMiddleTableByName(connection, cls)) found.push_back(cls);
    return found;
}

std::string CUpgradeDataMgr2024::MappingFileName(const std::string& name)
{
    // The name comes from the uploaded 2024 metadata: one that holds a
    // separator would name a file outside its folder.
    if (name.empty() || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return std::string();
    return Lower(name) + ".json";
}

void CUpgradeDataMgr2024::MergeProperties(const std::string& file, PropertyList& properties)
{
    std::unordered_set<std::string> targets;
    // Targets already in the list take precedence; a file item with the same lowered to_property
    // is dropped.
    for (const auto& item : properties) targets.insert(Lower(item->GetStringValue("to_property")));
    CJsonObject config;
    config.CreateFromFile(file);
    for (const auto& item : GetJsonObjectList(config, "properties"))
        if (targets.insert(Lower(item->GetStringValue("to_property"))).second) properties.push_back(item);
}
