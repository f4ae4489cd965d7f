/*
 * Drives one whole workflow-template migration run. Invoke creates a time-stamped run folder,
 * queries every template, and loads the shared inputs: the script mapping, the organisation and
 * role middle tables, and the optional classification. It then converts each template that is not
 * yet recorded, writes its file and records it, and does the same for each of that template's
 * instances that the state filter selected. Each instance takes the marks of its template's extend
 * data, so a template is always converted before its instances. The constraint upgrader runs last,
 * and the reply holds the run folder and the collected failure texts.
 */
#include "WfTemplateUpgrader.h"

#include "EmptyTable.h"
#include "Entity2024.h"
#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"
#include "ProcessSelection.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeRecordHelper.h"
#include "WfMetaFailure.h"
#include "WfMetaTemplate.h"
#include "WfMetaTemplateExtendData.h"
#include "WfTemplateConstraintUpgrader.h"
#include "WfTemplateFile.h"
#include "WfTemplateFileTransfer.h"
#include "WfTemplateQueryForSqlServer.h"
#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/os.h"
#include "kel/sqlidentifier.h"

namespace {

// Codes thrown through WFMETA_FAIL for the conditions that end the run.
constexpr int32_t kDbTypeNotSupported = static_cast<int32_t>(0xA4C0002D);
constexpr int32_t kMappingNotExist = static_cast<int32_t>(0xA4C00048);
constexpr int32_t kBaseFolderNotExist = static_cast<int32_t>(0xA4C00049);
const char* const kInvoke = "CWfTemplateUpgrader::Invoke";

void CheckDatabaseType(DBType type, const char* function)
{
    // Only these three database types pass; any other ends the step before a query runs.
    if (type == DBTYPE_SQLSERVER || type == DBTYPE_ORACLE || type == DBTYPE_POSTGRESQL) return;
    WFMETA_FAIL(function, "db type not support,type is " + std::to_string(static_cast<int32_t>(type)),
                kDbTypeNotSupported);
}

// The failure text of one record: kind, its file name and the reason.
std::string FailureText(const CEntity2024& record, const CKELStatus& status)
{
    const uint32_t classId = record.GetClassID();
    // The kind comes from the class id; any other class gets an empty kind, and the text then
    // begins with a space.
    const char* const kind = classId == FlowDefClassId::Template           ? "template"
                             : classId == FlowDefClassId::TemplateInstance ? "template instance"
                                                                           : "";
    // For example, template file a.xml failing with "template file not exist" gives "template
    // transfed failed, file name is:a.xml, reason is:template file not exist".
    return std::string(kind) + " transfed failed, file name is:" + record.GetStringValue("file_name") +
           ", reason is:" + status.GetErrorMessage();
}

// What every conversion of the run is handed.
struct ConversionInputs {
    // These are loaded once per run, and the same objects are handed to every record's extend
    // data.
    std::shared_ptr<CJsonObject> scriptMapping;
    std::shared_ptr<CJsonObject> organizations;
    std::shared_ptr<CJsonObject> roles;
    std::shared_ptr<CJsonObject> classification;  // empty without the file
};

// Every record gets a fresh extend data and an empty element, so the partial tree of a failed
// conversion goes away with its Conversion.
struct Conversion {
    std::shared_ptr<CWfMetaTemplateExtendData> extendData = std::make_shared<CWfMetaTemplateExtendData>();
    std::shared_ptr<CWfMetaTemplate> element = std::make_shared<CWfMetaTemplate>();
    CKELStatus status;
};

Conversion Convert(CWfTemplateFileTransfer& transfer, const std::shared_ptr<CEntity2024>& record,
                   const ConversionInputs& inputs)
{
    Conversion c;
    // The element is set beforehand, so the inner Transfer finds it non-null and creates no second
    // one.
    c.extendData->SetTemplate(c.element);
    c.extendData->SetEntityOwner(record);
    c.extendData->SetScriptMappingInfo(inputs.scriptMapping);
    c.extendData->SetMidTable("organization", inputs.organizations);
    c.extendData->SetMidTable("role", inputs.roles);
    c.extendData->SetClassificationInfo(inputs.classification);
    c.status = transfer.Transfer(record, c.extendData, c.element);
    if (c.status.Failed())
        KEL_LOG_ERROR(kInvoke, "transfer failed,object is " + record->ToJson(), c.status.GetErrorCode());
    return c;
}

}  // namespace

CWfTemplateUpgrader::CWfTemplateUpgrader(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CWfTemplateUpgrader::~CWfTemplateUpgrader() = default;

std::string CWfTemplateUpgrader::GetTemplateClassName() { return "WfTemplate"; }

std::string CWfTemplateUpgrader::GetSourceClassName() { return "WfTemplate"; }

uint32_t CWfTemplateUpgrader::GetSourceClassID() { return FlowDefClassId::Template; }

CWfTemplateUpgrader::EntityList CWfTemplateUpgrader::QueryData()
{
    // The database type is checked again before each query, and an unsupported type ends the run.
    CheckDatabaseType(GetMigrationState().GetDatabaseType(), "CWfTemplateUpgrader::QueryData");
    CWfTemplateQueryForSqlServer query(GetHandlerContext(), GetMigrationState());
    return query.Query(GetTemplateClassName());
}

CWfTemplateUpgrader::EntityList CWfTemplateUpgrader::QueryRelatedData(const std::shared_ptr<CEntity2024>& templateRecord)
{
    CheckDatabaseType(GetMigrationState().GetDatabaseType(), "CWfTemplateUpgrader::QueryRelatedData");
    CWfTemplateQueryForSqlServer query(GetHandlerContext(), GetMigrationState());
    // The template sits on role A of link WFTemplateInstance, and only WFProcessTemplate rows come
    // back.
    return query.QueryRelateObjects(templateRecord, "WFTemplateInstance", {"WFProcessTemplate"}, true);
}

std::string CWfTemplateUpgrader::InstanceSelectionSql(CUpgradeDatabase2024& layer, const std::string& dbName,
                                                      const std::string& dbUser, int32_t state, bool dateRange)
{
    const auto q = [&](const char* table) { return layer.GetQualifiedTableName(dbName, dbUser, table); };
    std::string join;
    // State 0 admits every process instance. State 2 with a range admits instances not in state 2
    // that were created inside the range, plus every state-2 instance; without a range it admits
    // only instances not in state 2. Any other value admits only state-2 instances.
    if (state == 0) {
        join = " b on a.roleB_id=b.obj_id";
    } else if (state == 2) {
        join = dateRange ? " b on ((b.state!=2 and a.roleB_id=b.obj_id and (b.creationdate between ? and ?)) or "
                           "(b.state=2 and a.roleB_id=b.obj_id))"
                         : " b on b.state!=2 and a.roleB_id=b.obj_id";
    } else {
        join = " b on b.state=2 and a.roleB_id=b.obj_id";
    }
    // Read from the inside out: T_WFTemplateProcess rows whose roleB is an admitted process
    // instance give roleA ids. Those ids are matched against roleB of T_WFTemplateInstance and
    // finally against object ids of T_WFProcessTemplate.
    return "select obj_id from " + q("T_WFProcessTemplate") + " where obj_id  in(select roleB_id from " +
           q("T_WFTemplateInstance") + " where roleb_id in (select a.roleA_id from " + q("T_WFTemplateProcess") +
           " a inner join " + q("T_WFProcessIns") + join + "))";
}

std::set<int32_t> CWfTemplateUpgrader::QueryInstanceIDsByState()
{
    CHandlerContext& context = GetHandlerContext();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(context.GetDatabaseType());
    const CProcessSelection selection = CProcessSelection::Read(GetMigrationState().GetParam());

    CDatabaseWrapper database(context.GetDatabaseConnection());
    database.InitializeSQL(InstanceSelectionSql(*layer, GetMigrationState().GetDBName(),
                                                GetMigrationState().GetDBUser(), selection.GetState(),
                                                selection.HasDateRange()));
    // The two "?" are bound only when the date-range form of the statement was built, so binding
    // and statement always agree.
    if (selection.HasDateRange()) selection.BindDates(database);
    std::set<int32_t> selected;
    CRecordsetWrapper rows(database.ExecuteSQLResult());
    // The set drops duplicate ids and gives Invoke a quick membership test; the ids are read as
    // 32-bit values.
    for (; !rows.IsEof(); rows.MoveNext()) selected.insert(rows.GetInt32FieldByIndex(0));
    return selected;
}

std::shared_ptr<CJsonObject> CWfTemplateUpgrader::GetMidTableData(const std::string& className)
{
    CHandlerContext& context = GetHandlerContext();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(context.GetDatabaseType());
    // The table name goes into the statement text, so it passes the identifier check first.
    const std::string table = CSqlIdentifier::Check(CUpgradeDatabase2024::GetMiddleTableName(className));
    auto map = std::make_shared<CJsonObject>();
    // The class copy makes no middle table for an empty 2024 table: the class
    // had no rows, and a template naming one of them fails on its own.
    if (!layer->ExistTable(context.GetDatabaseConnection(), table)) {
        CLog::Print(__FILE__, __LINE__, "CWfTemplateUpgrader::GetMidTableData", "infomsg", KELLogLevel::Info,
                    className + " midTable " + table + " is not exist, the " + className +
                        " class is not upgraded! read as no rows.");
        return map;
    }
    CDatabaseWrapper database(context.GetDatabaseConnection());
    database.InitializeSQL("select * from " + table);
    CRecordsetWrapper rows(database.ExecuteSQLResult());
    for (; !rows.IsEof(); rows.MoveNext())
        map->SetInt64Value(std::to_string(rows.GetInt64Field("source_object_id")), rows.GetInt64Field("object_id"));
    return map;
}

std::string CWfTemplateUpgrader::RunFolderStamp(std::time_t time)
{
    std::tm local{};
    // localtime_r writes into the caller's tm rather than into shared static storage.
    localtime_r(&time, &local);
    char stamp[32];
    // Fourteen digits fit easily in the 32-byte buffer.
    std::strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &local);
    return stamp;
}

std::shared_ptr<CJsonObject> CWfTemplateUpgrader::Invoke()
{
    CMigrationState& state = GetMigrationState();
    const std::string version = state.GetVersionUpgradeCfgPath();
    const std::string base = version + "/client/workflow_template";
    // The stamp is taken once, so every file of the run lands in one folder; two runs started in
    // the same second would share it.
    const std::string runFolder = base + "/" + RunFolderStamp(std::time(nullptr)) + "/";
    if (!CFilePathHelper::FilePathExists(base)) WFMETA_FAIL(kInvoke, "path not exist" + base, kBaseFolderNotExist);
    // The base folder has been confirmed before any folder is created; each CreateFolder call
    // passes true.
    CFileHelper::CreateFolder(runFolder, true);
    CFileHelper::CreateFolder(runFolder + "WFTemplate/", true);
    CFileHelper::CreateFolder(runFolder + "WfTemplateIns/", true);

    CUpgradeRecordHelper records(GetHandlerContext(), state);
    CWfTemplateFileTransfer transfer(GetHandlerContext(), state);
    const EntityList templates = QueryData();
    // An empty template list is only logged with its table name. The run goes on, and it still
    // needs the mapping file.
    if (templates.empty())
        LogEmptyTable(kInvoke,
                      CMetaMgr2024::Instance().LoadClientMeta(state)->GetClass(GetTemplateClassName())->GetTableName(),
                      "fromClass:" + GetTemplateClassName());

    const std::string mappingPath = version + "/wfmeta/script/Mapping.json";
    // The mapping is checked after the templates are queried, and a missing mapping ends the run
    // even when there are no templates.
    if (!CFilePathHelper::FilePathExists(mappingPath))
        WFMETA_FAIL(kInvoke, "path not exist" + mappingPath, kMappingNotExist);
    ConversionInputs inputs;
    inputs.scriptMapping = std::make_shared<CJsonObject>();
    inputs.scriptMapping->CreateFromFile(mappingPath);
    inputs.organizations = GetMidTableData("organization");
    inputs.roles = GetMidTableData("role");
    const std::string classificationPath = base + "/wftemplate_classification.json";
    // Without the file, classification stays a null pointer and is handed on as null.
    if (CFilePathHelper::FilePathExists(classificationPath)) {
        inputs.classification = std::make_shared<CJsonObject>();
        inputs.classification->CreateFromFile(classificationPath);
    }
    // Worked out once before the loop; an instance outside this set is skipped without conversion.
    const std::set<int32_t> selected = QueryInstanceIDsByState();

    std::vector<std::string> failedTemplates;
    std::vector<std::string> failedInstances;
    for (const auto& templateRecord : templates) {
        // The instance loop sits inside this iteration, so skipping a recorded template also skips
        // all its instances.
        if (records.IsTemplateUpgraded(templateRecord)) continue;
        Conversion converted = Convert(transfer, templateRecord, inputs);
        if (converted.status.Failed()) {
            failedTemplates.push_back(FailureText(*templateRecord, converted.status));
            continue;
        }
        // A template applies its marks with no parent; its extend data becomes the parent when its
        // instances apply theirs.
        converted.extendData->ApplyMarks(nullptr);
        // The file is written before the records are saved; for an instance the same order holds.
        CWfTemplateFile::Save(runFolder, *templateRecord, *converted.element);
        records.Save(converted.extendData);

        // The returned link is discarded; the call only resolves WFTemplateInstance from the
        // metadata before the instances are queried.
        CMetaMgr2024::Instance().LoadClientMeta(state)->GetLink("WFTemplateInstance");
        for (const auto& instanceRecord : QueryRelatedData(templateRecord)) {
            // An instance recorded under a template that was not itself recorded is logged as an
            // error and skipped.
            if (records.IsTemplateUpgraded(instanceRecord)) {
                KEL_LOG_ERROR(kInvoke, "template is not upgraded, inst is upgraded.", KELCode::GeneralFailure);
                continue;
            }
            // The object id is narrowed to int32_t to match the ids in the set.
            if (selected.count(static_cast<int32_t>(instanceRecord->GetObjID())) == 0) continue;
            // The template's object id is stored on the instance record before its conversion
            // starts.
            instanceRecord->SetStringValue("source_template_id", templateRecord->GetObjIDString());
            Conversion instance = Convert(transfer, instanceRecord, inputs);
            if (instance.status.Failed()) {
                failedInstances.push_back(FailureText(*instanceRecord, instance.status));
                continue;
            }
            instance.extendData->ApplyMarks(converted.extendData);
            // Points the instance element at the raw id of the template element it was converted
            // with.
            instance.element->SetStringValue("source_template", converted.element->GetRawId());
            CWfTemplateFile::Save(runFolder, *instanceRecord, *instance.element);
            records.Save(instance.extendData);
        }
    }

    CWfTemplateConstraintUpgrader constraints(GetHandlerContext(), state);
    // Runs once after every template, whatever failed before it.
    const CKELStatus restricted = constraints.Upgrade();
    if (restricted.Failed()) {
        KEL_LOG_ERROR(kInvoke, "constraint upgrader failed", restricted.GetErrorCode());
        // The administrator reads the reply, not the log.
        failedTemplates.push_back("usage restriction upgrade failed, reason is:" + restricted.GetErrorMessage());
    }

    auto result = std::make_shared<CJsonObject>();
    result->SetStringValue("upgrade_folder", runFolder);
    // The reply has the shape {"upgrade_folder": ..., "failed_info": {"templates": [...],
    // "instances": [...]}}; a constraint failure is listed under templates.
    const auto failed = AllocateObjectValueUniquePtr(*result, "failed_info");
    failed->SetStringArrayValue("templates", failedTemplates);
    failed->SetStringArrayValue("instances", failedInstances);
    return result;
}
