/*
 * Moves the 2024 process-management configuration. Invoke sets the template folder, collects the
 * plan types' template names into m_processTemplates, and then runs three operations in order.
 * UpgradeProcessTemplate stores each template definition and its task files as "template_file"
 * records with vault files and gathers task names into m_templateNames. UpgradeProcessMapping
 * turns each task's "(cfg).xml" into a "process_card" item. UpgradeProcessView writes a
 * "process_template_view" item for each template the service lacks. Each operation routes its own
 * exceptions through Caught and Remember, which keep only the first failure, so the later
 * operations still run and Invoke throws that first failure at the end. Class mapping files and
 * the role mapping are cached in members across calls.
 */
#include "UpgradeProcessConfigStrategy2024.h"

#include "ConfigItemPath.h"
#include "LoggedFailure.h"
#include "PersistEntityList.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDataMgr2024.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/crypto.h"
#include "kel/entity.h"
#include "kel/http.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/os.h"
#include "kel/persistence.h"
#include "kel/query.h"
#include "kel/string.h"
#include "kel/vault.h"
#include "kel/xml.h"

#include <exception>

namespace {

const CStrategyRegistration<CUpgradeProcessConfigStrategy2024> s_registration("CUpgradeProcessConfigStrategy2024");

// Function names handed to the log records and failures of each operation.
const char* const kInvoke = "CUpgradeProcessConfigStrategy2024::Invoke";
const char* const kGetProcessTemplates = "CUpgradeProcessConfigStrategy2024::GetProcessTemplates";
const char* const kUpgradeProcessTemplate = "CUpgradeProcessConfigStrategy2024::UpgradeProcessTemplate";
const char* const kUpgradeProcessMapping = "CUpgradeProcessConfigStrategy2024::UpgradeProcessMapping";
const char* const kUpgradeProcessView = "CUpgradeProcessConfigStrategy2024::UpgradeProcessView";
// Service name shared by the card and view item paths.
const char* const kProcessManagement = "process_management";
const char* const kTemplateFile = "template_file";
const char* const kProcessTemplate = "process_template";

// Every record of this file is written at error level under "errormsg", including the traces of
// card and view contents.
void Log(const char* function, const std::string& text)
{
    CLog::Print(__FILE__, __LINE__, function, "errormsg", KELLogLevel::Error, text);
}

// Takes its argument by value, so the caller's string is left unchanged.
std::string Lower(std::string text)
{
    CStringHelper::ToLower(text);
    return text;
}

// Template names come from database records and definition files and are
// joined to the template folder: one that could name a file elsewhere is
// logged and passed over.
bool IsFileName(const std::string& name, const char* function)
{
    // The character set is built with length 3 so that it keeps the NUL. A name containing '/',
    // '\\' or an embedded NUL, or equal to "." or "..", is rejected: "Review" passes and "a/b"
    // does not.
    if (name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos) return true;
    Log(function, "Template name is not a file name, skipped. name=" + name);
    return false;
}

// The configuration service as the server itself finds it.
std::string DiscoverConfig(const char* function)
{
    const CGlobalContext& global = CGlobalContext::Instance();
    std::string address;
    // Discovery uses the server's own affinity and anti-affinity labels.
    const CKELStatus found =
        global.GetSDInterface()->Discover("config", global.GetAffinityLabel(), global.GetAntiAffinityLabel(), address);
    // A failed discovery ends the calling operation with the discovery's error code.
    if (found.Failed())
        FailLogged(function, "KELCONTEXT->GetSDInterface()->Discover(config)", found.GetErrorCode());
    return address;
}

// The attribute's value; empty when the element has none.
std::string Attribute(const CXmlNode& node, const char* name)
{
    std::string value;
    // The attribute name is matched without regard to case, and the return value is ignored, so a
    // missing attribute leaves the value empty.
    node.ReadAttributeByNoCase(name, value);
    return value;
}

// Whether the record's stored file has the content of this CRC-32: it names a
// stored file and carries the same checksum.
bool HoldsContent(const CEntity& record, uint32_t crc)
{
    // stored.first tells whether a crc is present. A record with a file name and crc 1234 holds
    // content with crc 1234; a record with no file name never does, so it is uploaded again.
    const auto stored = record.GetPropertyInt64Value("crc");
    return !record.GetStringValue("file_name").empty() && stored.first && stored.second == static_cast<int64_t>(crc);
}

// The nodes of a tag in a loaded document.
std::vector<CXmlNode> Nodes(const CXmlReader& reader, const char* tag)
{
    CXmlNodeList list;
    reader.ReadNodeListByTagName(tag, list);
    // The vector is sized first and then filled by index; GetNode's result is not checked.
    std::vector<CXmlNode> nodes(static_cast<size_t>(list.GetLength()));
    for (int32_t i = 0; i < list.GetLength(); ++i) list.GetNode(i, nodes[static_cast<size_t>(i)]);
    return nodes;
}

}  // namespace

CUpgradeProcessConfigStrategy2024::CUpgradeProcessConfigStrategy2024() = default;

CUpgradeProcessConfigStrategy2024::CUpgradeProcessConfigStrategy2024(const CUpgradeProcessConfigStrategy2024& other) =
    default;

CUpgradeProcessConfigStrategy2024& CUpgradeProcessConfigStrategy2024::operator=(
    const CUpgradeProcessConfigStrategy2024& other) = default;

CUpgradeProcessConfigStrategy2024::~CUpgradeProcessConfigStrategy2024() = default;

void CUpgradeProcessConfigStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    // Every later operation builds its paths from this member, so it must be set first.
    m_templatePath = GetTemplatePath(migrationState);
    // Without the folder nothing is done and nothing is thrown, so the step counts as completed.
    if (!CFilePathHelper::FilePathExists(m_templatePath)) {
        Log(kInvoke, "Template path is not exist while path=" + m_templatePath);
        return;
    }
    // Appends one entry per template name of every plan_type record; an empty list ends the step
    // without failure.
    GetProcessTemplates(handlerContext);
    if (m_processTemplates.empty()) {
        Log(kInvoke, "No plan type to upgrade!");
        return;
    }
    // The mapping reads the task templates that the template files named.
    UpgradeProcessTemplate(handlerContext, migrationState);
    UpgradeProcessMapping(handlerContext, migrationState);
    // Runs over all plan-type templates, including those in editing mode and those whose files
    // UpgradeProcessTemplate skipped.
    UpgradeProcessView(handlerContext, migrationState);
    // What the operations caught must not pass for a completed step.
    if (m_failureCode != 0) throw CKELException(m_failureCode, m_failureText);
}

std::string CUpgradeProcessConfigStrategy2024::GetTemplatePath(CMigrationState& migrationState)
{
    // Built from the upgrade folder and language: "/up" with "zh-cn" gives
    // "/up/client/client_config/Cfg/zh-cn/GlobalCfg/AppCfg/ProcessManagement/PPM".
    return migrationState.GetVersionUpgradeCfgPath() + "/client/client_config/Cfg/" + migrationState.GetLang() +
           "/GlobalCfg/AppCfg/ProcessManagement/PPM";
}

void CUpgradeProcessConfigStrategy2024::GetProcessTemplates(CHandlerContext& handlerContext)
{
    CSimpleQueryStrategy strategy;
    strategy.SetQueryClass("plan_type");
    std::vector<std::shared_ptr<CEntity>> planTypes;
    // A query with only the class set returns every plan_type record.
    CSimpleQuery(handlerContext).Query(strategy, planTypes);
    for (const auto& planType : planTypes) {
        const std::string text = planType->GetStringValue(kProcessTemplate);
        // No editing mode stored: not being edited.
        const bool editing = planType->GetPropertyBoolValue("process_editting_mode").second;
        std::vector<std::string> names;
        try {
            CJsonObject templates;
            // Text that is not a JSON object with a string array "name" is logged and the record
            // is skipped. {"name":["Review","Release"]} adds two entries, both with this record's
            // editing flag.
            templates.CreateFrom(text);
            names = templates.GetStringArrayValue("name");
        } catch (const std::exception&) {
            Log(kGetProcessTemplates, "invalid process_template.");
            continue;
        }
        // Names repeated across plan types are kept, so one template can appear more than once.
        for (const std::string& name : names) m_processTemplates.emplace_back(name, editing);
    }
}

void CUpgradeProcessConfigStrategy2024::ReadClassRoleMapping(CMigrationState& migrationState)
{
    // Read once per strategy object. An empty result, from no file or no items, leads to another
    // attempt on the next call.
    if (!m_roleMappings.empty()) return;
    const std::string file = migrationState.GetVersionUpgradeCfgPath() + "/plantype/process_role_mapping.json";
    // Without the file the map stays empty and ConvertToMappingRole only lower-cases.
    if (!CFilePathHelper::FilePathExists(file)) return;
    CJsonObject mapping;
    mapping.CreateFromFile(file);
    for (const auto& item : GetJsonObjectList(mapping, "role_mapping"))
        m_roleMappings.emplace(Lower(item->GetStringValue("from_property")), item->GetStringValue("to_property"));
}

void CUpgradeProcessConfigStrategy2024::GetClassPropertyMap(CMigrationState& migrationState,
                                                            const std::string& className,
                                                            std::map<std::string, std::string>& propertyMap,
                                                            std::string& targetClass)
{
    // A class without a mapping file is cached too, with an empty map and target, so each class's
    // file is looked for only once.
    const auto cached = m_classPropertyMaps.find(className);
    if (cached != m_classPropertyMaps.end()) {
        propertyMap = cached->second;
        targetClass = m_classTargets[className];
        return;
    }
    // A class name that is no file name has no mapping file.
    const std::string fileName = CUpgradeDataMgr2024::MappingFileName(className);
    // Only the "/data/class/" folder is searched.
    const std::string file = migrationState.GetVersionUpgradeCfgPath() + "/data/class/" + fileName;
    if (!fileName.empty() && CFilePathHelper::FilePathExists(file)) {
        CJsonObject mapping;
        mapping.CreateFromFile(file);
        // A file without "properties" contributes no renames but still supplies its "to_class".
        for (const auto& item : TryGetJsonObjectList(mapping, "properties").second)
            propertyMap.emplace(Lower(item->GetStringValue("from_property")), item->GetStringValue("to_property"));
        targetClass = mapping.GetStringValue("to_class");
    }
    m_classTargets.emplace(className, targetClass);
    m_classPropertyMaps.emplace(className, propertyMap);
}

void CUpgradeProcessConfigStrategy2024::ConvertToMappingRole(std::string& name)
{
    // Lower-cases even when no mapping exists: "Designer" becomes its mapped name, or "designer"
    // if the role is unmapped.
    CStringHelper::ToLower(name);
    const auto mapped = m_roleMappings.find(name);
    if (mapped != m_roleMappings.end()) name = mapped->second;
}

void CUpgradeProcessConfigStrategy2024::Remember(int32_t code, const std::string& text)
{
    // Only the first failure is kept; later ones are still logged by their callers.
    if (m_failureCode != 0) return;
    m_failureCode = code;
    m_failureText = text;
}

// Must be called from inside a catch handler, because the bare throw rethrows the exception
// currently being handled.
void CUpgradeProcessConfigStrategy2024::Caught(const char* function, const char* text)
{
    try {
        throw;
    } catch (const CKELException& e) {
        // A CKELException keeps its own code and description. A standard exception gets
        // GeneralFailure with what(), and anything else gets GeneralFailure with the caller's
        // text.
        KEL_LOG_ERROR(function, text, e.GetCode());
        Remember(e.GetCode(), e.GetDescription());
    } catch (const std::exception& e) {
        KEL_LOG_ERROR(function, text, KELCode::GeneralFailure);
        Remember(KELCode::GeneralFailure, e.what());
    } catch (...) {
        KEL_LOG_ERROR(function, text, KELCode::GeneralFailure);
        Remember(KELCode::GeneralFailure, text);
    }
}

// ---------------------------------------------------------------------------
// Template files

std::vector<std::pair<std::string, std::string>> CUpgradeProcessConfigStrategy2024::TemplateFiles(
    const std::string& templateName)
{
    const std::string definition = m_templatePath + "/" + templateName + ".xml";
    // The definition "<name>.xml" always comes first in the list.
    std::vector<std::pair<std::string, std::string>> files{{templateName + ".xml", definition}};
    CXmlReader reader;
    reader.LoadFile(definition);
    // Each TEMPLATE element names one task template. Its ".txp" file is listed and its name
    // remembered for the mapping operation, even if that file turns out to be missing.
    for (const CXmlNode& node : Nodes(reader, "TEMPLATE")) {
        const std::string task = Attribute(node, "TemplateName");
        if (!IsFileName(task, kUpgradeProcessTemplate)) continue;
        m_templateNames.insert(task);
        files.emplace_back(task + ".txp", m_templatePath + "/" + task + ".txp");
    }
    return files;
}

void CUpgradeProcessConfigStrategy2024::UpgradeProcessTemplate(CHandlerContext& handlerContext, CMigrationState&)
{
    try {
        CSimpleQueryStrategy strategy;
        strategy.SetQueryClass(kTemplateFile);
        // Only records whose template_classification is "process_template" are loaded.
        auto clause = strategy.AllocateClauseSharedPtr();
        clause->SetProperty("template_classification");
        clause->SetOperator("=");
        clause->SetCondition(kProcessTemplate);
        clause->SetLogicalOperator("AND");
        std::vector<std::shared_ptr<CEntity>> existing;
        CSimpleQuery(handlerContext).Query(strategy, existing);
        // Lower-cased file name -> its record; the records made below join it,
        // so a task file shared by two templates gets one record.
        std::map<std::string, std::shared_ptr<CEntity>> records;
        for (const auto& record : existing) records.emplace(Lower(record->GetStringValue("name")), record);

        for (const auto& [templateName, editing] : m_processTemplates) {
            // Templates in editing mode and unsafe names get no files here, though
            // UpgradeProcessView still handles them.
            if (editing || !IsFileName(templateName, kUpgradeProcessTemplate)) continue;
            const std::string definition = m_templatePath + "/" + templateName + ".xml";
            if (!CFilePathHelper::FilePathExists(definition)) {
                Log(kUpgradeProcessTemplate, "Template path is not exist while path=" + definition);
                continue;
            }
            std::map<std::string, std::shared_ptr<CEntity>> uploads;  // local path -> record, in path order
            // For each listed file, missing files are logged and skipped, checksum failures are
            // remembered, known records with the same content are skipped, changed known records
            // are queued, and new names get a new record.
            for (const auto& [fileName, path] : TemplateFiles(templateName)) {
                if (!CFilePathHelper::FilePathExists(path)) {
                    Log(kUpgradeProcessTemplate, "Template path is not exist while path=" + path);
                    continue;
                }
                uint32_t crc = 0;
                const CKELStatus computed = CCrc32Static::CalculateFileCrc32(path, crc);
                if (computed.Failed()) {
                    // A record must not carry a checksum its file does not have.
                    KEL_LOG_ERROR(kUpgradeProcessTemplate, "CCrc32Static::CalculateFileCrc32 path:" + path,
                                  computed.GetErrorCode());
                    Remember(computed.GetErrorCode(), "CCrc32Static::CalculateFileCrc32 path:" + path);
                    continue;
                }
                // Matched without regard to case against the existing records' "name".
                const auto known = records.find(Lower(fileName));
                if (known != records.end()) {
                    // Storing the same content again would only leave the
                    // stored file before it unused in the vault.
                    if (HoldsContent(*known->second, crc)) continue;
                    // Only the checksum of the existing record changes; its file is uploaded again
                    // below with the new content.
                    known->second->SetInt64Value("crc", static_cast<int64_t>(crc));
                    uploads.emplace(path, known->second);
                    continue;
                }
                std::string baseName, extension;
                // The base name and extension of the local path give the transaction's name and
                // the vault name "/<base>.<ext>".
                CFilePathHelper::SplitFileName(path, baseName, extension);
                auto transaction = std::make_shared<CEntity>();
                transaction->SetInternalName(kTemplateFile);
                transaction->SetObjectId(handlerContext.CreateObjectId(kTemplateFile));
                transaction->SetStringValue("template_classification", kProcessTemplate);
                transaction->SetStringValue("name", baseName);
                CCslFileUploadTransactionHelper upload(handlerContext);
                CPlatformCall::Check(upload.InitializeFileUploadTransactionContext(
                                         "fileuploadtransaction_importtemplatefile", transaction),
                                     "CCslFileUploadTransactionHelper::InitializeFileUploadTransactionContext",
                                     kUpgradeProcessTemplate);
                // CreateTemplateFileRecord persists the record before its file is uploaded; a null
                // result skips the file without recording a failure.
                const auto record =
                    CreateTemplateFileRecord(handlerContext, transaction, "/" + baseName + "." + extension, crc);
                if (!record) continue;
                uploads.emplace(path, record);
                records.emplace(Lower(fileName), record);
            }

            std::vector<std::shared_ptr<CEntity>> saved;
            // Uploads go in path order, the map's key order, one template's files at a time; the
            // records are then saved together.
            for (const auto& [path, record] : uploads) {
                CCslVaultHelper(handlerContext).UploadFileToVault(path, *record);
                saved.push_back(record);
            }
            CObjectPersistenceMgr persistence(handlerContext);
            // Each template's records are saved after its own uploads, so an exception part-way
            // leaves earlier templates saved and stops the rest.
            SaveRecordBatch(persistence, saved);
        }
    } catch (...) {
        // Any exception ends this operation only; the mapping and view operations still run.
        Caught(kUpgradeProcessTemplate, "unknown exception!");
    }
}

std::shared_ptr<CEntity> CreateTemplateFileRecord(CHandlerContext& handlerContext,
                                                  const std::shared_ptr<CEntity>& transactionRecord,
                                                  const std::string& vaultFileName, uint32_t crc)
{
    const std::shared_ptr<CEntity> record = CCslFileFactory(handlerContext).RawCreateTemplateFile(true);
    // A null record from the factory makes the caller skip that file.
    if (!record) return nullptr;
    record->SetStringValue("local_path", vaultFileName);
    std::string normalised = vaultFileName;
    // The name and suffix come from the normalised copy, while "local_path" keeps the vault name
    // as given.
    CFileInfoHelper::ReplaceFilePath(normalised);
    record->SetStringValue("name", CFileInfoHelper::GetFileNameByPath(normalised));
    record->SetStringValue("file_type", CFileInfoHelper::GetFileSuffixByPath(normalised));
    // The new-object marker set here is also the operation code handed to the batch below.
    record->SetInt32Value(kPersistMarker, PERSIST_NEW_OBJECT);
    record->SetInt64Value("crc", static_cast<int64_t>(crc));
    record->SetStringValue("template_classification", transactionRecord->GetStringValue("template_classification"));
    CCslVaultHelper(handlerContext).SetFileVault(*record);

    CObjectPersistenceMgr persistence(handlerContext);
    CBatchPersistenceHelper batch(persistence.GetHandlerContext());
    batch.Init(false);
    batch.AddObject(record->GetInt32Value(kPersistMarker), record);
    // Persists this single record at once, apart from the later batch save.
    batch.Execute();
    return record;
}

void SaveRecordBatch(CObjectPersistenceMgr& persistence, const std::vector<std::shared_ptr<CEntity>>& records)
{
    // Saves the listed records, new and changed, in one update call; the list is empty when
    // nothing in the template changed.
    UpdateEntityList(persistence, records);
}

// ---------------------------------------------------------------------------
// Process cards and template views

std::shared_ptr<CJsonObject> CUpgradeProcessConfigStrategy2024::ProcessCard(CMigrationState& migrationState,
                                                                            const std::string& path)
{
    CXmlReader reader;
    reader.LoadFile(path);
    auto root = std::make_shared<CJsonObject>();
    auto content = AllocateObjectValueUniquePtr(*root, "content");
    auto config = AllocateObjectValueUniquePtr(*content, "template_config");
    // Builds {"content": {"template_config": {"column_list": {...}}}}, with columns appended under
    // "header" or "table".
    auto columns = AllocateObjectValueUniquePtr(*config, "column_list");
    for (const CXmlNode& node : Nodes(reader, "COLUMN")) {
        // IsTable "0" puts the column in "header"; any other value, an absent attribute included,
        // puts it in "table".
        auto column = AllocateObjectListValueUniquePtr(*columns, Attribute(node, "IsTable") == "0" ? "header" : "table");
        column->SetStringValue("column_name", Attribute(node, "ColumnName"));
        const std::string className = Attribute(node, "ClassName");
        // A column without ClassName keeps only its "column_name".
        if (className.empty()) continue;

        for (const auto& [key, attribute] : {std::pair{"display_grand_parent_name", "DisplayGrandParentClass"},
                                             std::pair{"display_name", "DisplayName"},
                                             std::pair{"display_parent_name", "DisplayParentClass"}}) {
            const std::string text = Attribute(node, attribute);
            auto names = AllocateObjectValueUniquePtr(*column, key);
            // Each display name is copied unchanged into all three language keys.
            for (const char* language : {"zh-cn", "en-us", "zh-tw"}) names->SetStringValue(language, text);
        }
        std::map<std::string, std::string> properties;
        std::string targetClass;
        GetClassPropertyMap(migrationState, className, properties, targetClass);
        // A class without a mapping target keeps its display names but gets no field, class or
        // role members.
        if (targetClass.empty()) continue;

        // The field is lower-cased and then renamed when the class map has it, so "Code" becomes
        // "code" and then its mapped name; unmapped fields stay lower-cased.
        std::string field = Lower(Attribute(node, "FieldName"));
        const auto renamed = properties.find(field);
        if (renamed != properties.end()) field = renamed->second;
        column->SetStringValue("field_name", field);
        column->SetStringValue("internal_name", targetClass);
        column->SetStringValue("relation", Attribute(node, "Relation"));
        column->SetStringValue("map_name", Attribute(node, "MapName"));
        column->SetStringValue("type", Attribute(node, "ObjType"));
        for (const auto& [key, attribute] :
             {std::pair{"super_class", "SuperClass"}, std::pair{"grand_parent_attr", "GrandParentAttr"},
              std::pair{"grand_parent_name", "GrandParentClass"}, std::pair{"parent_attr", "ParentAttr"},
              std::pair{"parent_name", "ParentClass"}}) {
            std::string role = Attribute(node, attribute);
            // Each role attribute goes through the role mapping, so unmapped roles come out
            // lower-cased.
            ConvertToMappingRole(role);
            column->SetStringValue(key, role);
        }
        CXmlNode first;
        // Only the first child element is checked for a rule column name.
        if (node.GetFirstChildElement(first)) {
            const std::string rule = Attribute(first, "ColumnName");
            if (!rule.empty()) AllocateObjectValueUniquePtr(*column, "rule")->SetStringValue("column_name", rule);
        }
    }
    // "root_class" always carries an empty name.
    AllocateObjectValueUniquePtr(*config, "root_class")->SetStringValue("name", "");
    return root;
}

void CUpgradeProcessConfigStrategy2024::UpgradeProcessMapping(CHandlerContext&, CMigrationState& migrationState)
{
    try {
        // Loads the role mapping before any card is built, since ProcessCard converts roles
        // through it.
        ReadClassRoleMapping(migrationState);
        const std::string address = DiscoverConfig(kUpgradeProcessMapping);
        const auto token = CGlobalContext::Instance().GetServerToken(nullptr);
        // Iterates over the task names gathered by UpgradeProcessTemplate; if that operation
        // failed early, few or none are present.
        for (const std::string& name : m_templateNames) {
            const std::string path = m_templatePath + "/" + name + "(cfg).xml";
            if (!CFilePathHelper::FilePathExists(path)) {
                Log(kUpgradeProcessMapping, "Process mapping path is not exist while path=" + path);
                continue;
            }
            const auto card = ProcessCard(migrationState, path);
            // The full card is logged at error level before the write.
            Log(kUpgradeProcessMapping, "map cfg card name = " + name + ", config = " + card->ToJson());
            const std::string url = CConfigItemPath::Write(kProcessManagement, "process_card", name);
            CJsonObject reply;
            const CKELStatus put = CHttpRequest::Put(address, url, token, *card, reply);
            // A refused write ends the loop through the catch below, and later task cards are not
            // written.
            if (put.Failed()) FailLogged(kUpgradeProcessMapping, "CHttpRequest::Put url=" + url, put.GetErrorCode());
        }
    } catch (...) {
        Caught(kUpgradeProcessMapping, "catch an unknown error!");
    }
}

void CUpgradeProcessConfigStrategy2024::UpgradeProcessView(CHandlerContext&, CMigrationState& migrationState)
{
    // Outside the try, so a failed discovery leaves Invoke directly with its exception and skips
    // the final failure check.
    const std::string address = DiscoverConfig(kUpgradeProcessView);
    const auto token = CGlobalContext::Instance().GetServerToken(nullptr);
    CJsonObject body;
    try {
        // The same body goes to every missing view: the default view as "content" if its file
        // exists, otherwise an empty object.
        const std::string defaultView = migrationState.GetVersionUpgradeCfgPath() + "/plantype/default_template_view.json";
        if (CFilePathHelper::FilePathExists(defaultView)) {
            CJsonObject view;
            view.CreateFromFile(defaultView);
            SetJsonObject(body, "content", view);
        }
        for (const auto& entry : m_processTemplates) {
            const std::string& name = entry.first;
            const std::string readPath = CConfigItemPath::Read(kProcessManagement, "process_template_view", name);
            CJsonObject reply;
            const CKELStatus found = CHttpRequest::Get(address, readPath, token, reply);
            // Views the service already has are never overwritten.
            if (found.Succeeded()) continue;
            // Only a view the service does not have is made; one it could not
            // answer is left as it is.
            if (found.GetErrorCode() != KELCode::NotFound) {
                KEL_LOG_ERROR(kUpgradeProcessView, "CHttpRequest::Get url=" + readPath, found.GetErrorCode());
                Remember(found.GetErrorCode(), "CHttpRequest::Get url=" + readPath);
                continue;
            }
            Log(kUpgradeProcessView, "to add template view " + name + ", config = " + body.ToJson());
            const std::string writePath = CConfigItemPath::Write(kProcessManagement, "process_template_view", name);
            // A refused write is logged and remembered, and the loop moves on to the next
            // template.
            const CKELStatus put = CHttpRequest::Put(address, writePath, token, body, reply);
            if (put.Failed()) {
                KEL_LOG_ERROR(kUpgradeProcessView, "CHttpRequest::Put url=" + writePath, put.GetErrorCode());
                Remember(put.GetErrorCode(), "CHttpRequest::Put url=" + writePath);
            }
        }
    } catch (...) {
        Caught(kUpgradeProcessView, "catch an unknown error!");
    }
}
