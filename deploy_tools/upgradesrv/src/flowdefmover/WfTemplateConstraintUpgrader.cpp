/*
 * Carries the old WFTEMPLATE_CONSTRAINT setting over to the platform services. UpgradeBody reads
 * the parameter from the old database and PUTs the lower-cased words to the config service. It
 * then loads two id maps from middle tables in the target database, and for each word reads old
 * link rows and POSTs one template registration per row to the workflow_meta service. The
 * participant and associated-object steps read m_classMapping and m_templateMapping, so
 * GetClassMapping and QueryTemplate must run before them. Old link and class tables are read
 * through the migration state's connection, and middle tables through the handler context's
 * connection. Upgrade turns every exception into a failed status.
 */
#include "WfTemplateConstraintUpgrader.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "WfMetaFailure.h"
#include "kel/context.h"
#include "kel/database.h"
#include "kel/http.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/sqlidentifier.h"
#include "kel/string.h"

#include <vector>

namespace {

// Origin name for every log line and failure raised in this file's helpers and upgrade steps.
const char* const kUpgrade = "CWfTemplateConstraintUpgrader::Upgrade";
const char* const kConfigPath =
    "/api/config/management/service_config/service/workflow/config_directory/designer/config_name/usage_restriction";
// Completed with the encoded internal name of the participant.
const char* const kOrganizationsPath = "/api/workflow_meta/management/organizations/internal_name/";
// Completed with the encoded new class name and "/templates".
const char* const kMetaClassesPath = "/api/workflow_meta/management/meta_classes/internal_name/";
// The class-mapping code of the permission and workflow-template steps.
constexpr int32_t kMiddleTableEntryMissing = static_cast<int32_t>(0xA4520002);

// Runs the query and hands back its result as a shared recordset.
std::shared_ptr<CRecordsetWrapper> Select(const std::shared_ptr<CDBConnection>& connection, const std::string& sql)
{
    CDatabaseWrapper database(connection);
    database.InitializeSQL(sql);
    return std::make_shared<CRecordsetWrapper>(database.ExecuteSQLResult());
}

// A failure the step reports without an exception: logged, then returned.
CKELStatus LoggedStatus(const std::string& text, int32_t logCode)
{
    KEL_LOG_ERROR(kUpgrade, text, logCode);
    // The status carries the generic failure code whatever logCode was logged. For example,
    // kMiddleTableEntryMissing appears only in the log.
    return CKELStatus(false, KELCode::GeneralFailure, text);
}

std::string Discover(CHandlerContext& context, const std::string& service)
{
    std::string address;
    // The lookup uses the request's affinity and anti-affinity labels. A failed lookup throws with
    // the discovery's own error code.
    const CKELStatus found = CGlobalContext::Instance().GetSDInterface()->Discover(
        service, context.GetAffinityLabel(), context.GetAntiAffinityLabel(), address);
    if (found.Failed())
        WFMETA_FAIL(kUpgrade, "KELCONTEXT->GetSDInterface()->Discover(" + service + ")", found.GetErrorCode());
    return address;
}

void Post(CHandlerContext& context, const std::string& address, const std::string& path, const CJsonObject& body)
{
    CJsonObject reply;
    // The reply body is discarded; only the request status is checked.
    const CKELStatus sent = CHttpRequest::Post(address, path, context.GetAuth(), body, reply);
    if (sent.Failed()) WFMETA_FAIL(kUpgrade, "CHttpRequest::Post " + path, sent.GetErrorCode());
}

// {"templates": [{"id", "enable_flag": true[, "inherit_flag"]}]}
CJsonObject Registration(const std::string& templateId, const bool* inherit)
{
    CJsonObject body;
    auto item = AllocateObjectListValueUniquePtr(body, "templates");
    item->SetStringValue("id", templateId);
    item->SetBoolValue("enable_flag", true);
    // A null `inherit` leaves "inherit_flag" out, which is how role, person and associated-object
    // registrations are sent.
    if (inherit) item->SetBoolValue("inherit_flag", *inherit);
    return body;
}

}  // namespace

CWfTemplateConstraintUpgrader::CWfTemplateConstraintUpgrader(CHandlerContext& handlerContext,
                                                             CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CWfTemplateConstraintUpgrader::~CWfTemplateConstraintUpgrader() = default;

std::string CWfTemplateConstraintUpgrader::GetClassTableName(const std::string& className)
{
    const auto dictionary = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    // The class comes from the uploaded metadata. Its table name is checked as an SQL identifier
    // before it is put into query text.
    return CSqlIdentifier::Check(dictionary->GetClass(className)->GetTableName());
}

std::string CWfTemplateConstraintUpgrader::GetLinkTableName(const std::string& linkName)
{
    const auto dictionary = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    return CSqlIdentifier::Check(dictionary->GetLink(linkName)->GetTableName());
}

CKELStatus CWfTemplateConstraintUpgrader::Upgrade()
{
    try {
        // Failed statuses from UpgradeBody pass through unchanged. Only thrown errors are turned
        // into statuses here.
        return UpgradeBody();
    } catch (const CKELException& e) {
        KEL_LOG_ERROR(kUpgrade, "throw a CKELException err=" + e.GetDescription() + " solution=" + e.GetSolution(),
                      e.GetCode());
        return CKELStatus(false, e.GetCode(), e.GetDescription());
    } catch (...) {
        // Anything other than a CKELException has no code of its own, so the conversion-failure
        // code is used.
        const int32_t code = FlowDefCode::ConversionFailure;
        KEL_LOG_ERROR(kUpgrade, "throw an unknown exception!", code);
        return CKELStatus(false, code, "throw an unknown exception!");
    }
}

CKELStatus CWfTemplateConstraintUpgrader::UpgradeBody()
{
    const auto legacy = GetMigrationState().GetDatabaseConnection();
    const auto parameter = Select(legacy, "select param_value from " + GetClassTableName("GlobalParam") +
                                              " where param_name='WFTEMPLATE_CONSTRAINT'");
    // Without the parameter row there is nothing to migrate, and the step succeeds without calling
    // any service.
    if (parameter->IsEof()) return CKELStatus::OK();
    // For example, "Organization;AssObjType" becomes ["organization", "assobjtype"].
    std::vector<std::string> words = CStringHelper::SplitWithChar(parameter->GetStringFieldByIndex(0), ';');
    for (std::string& word : words) CStringHelper::ToLower(word);
    if (words.empty()) return CKELStatus::OK();

    CHandlerContext& context = GetHandlerContext();
    const std::string config = Discover(context, "config");
    CJsonObject item;
    // The body is {"content": {"values": [...words]}}, with the words in their stored order.
    AllocateObjectValueUniquePtr(item, "content")->SetStringArrayValue("values", words);
    CJsonObject reply;
    const CKELStatus put = CHttpRequest::Put(config, kConfigPath, context.GetAuth(), item, reply);
    if (put.Failed()) WFMETA_FAIL(kUpgrade, std::string("CHttpRequest::Put ") + kConfigPath, put.GetErrorCode());

    // These loads throw when their middle table is missing. They run after the PUT, so the config
    // item stays written even then.
    GetClassMapping();
    QueryTemplate();
    // An unsupported database type ends the step here, before any registration.
    CUpgradeDatabase2024Factory::CreateUpgradeDatabase(context.GetDatabaseType());
    const std::string workflowMeta = Discover(context, "workflow_meta");

    const auto is = [](const std::string& word, const char* kind) {
        return CStringHelper::StringCompare(word, kind, false) == 0;
    };
    // Words are handled in their stored order. A repeated word runs its step again and posts its
    // registrations a second time.
    for (const std::string& word : words) {
        if (is(word, "organization")) {
            UpgradeParticipant(word, "WfTemplateOrganization", workflowMeta);
        } else if (is(word, "role")) {
            UpgradeParticipant(word, "WfTemplateRole", workflowMeta);
        } else if (is(word, "person")) {
            UpgradeParticipant(word, "WfTemplatePerson", workflowMeta);
        } else if (is(word, "assobjtype")) {
            const CKELStatus status = UpgradeAssObjType(workflowMeta);
            // A failed associated-object status stops the remaining words. Participant failures
            // throw instead, and Upgrade catches them.
            if (status.Failed()) return status;
        }
        // Any other word has no link table: it is only listed in the item.
    }
    return CKELStatus::OK();
}

void CWfTemplateConstraintUpgrader::UpgradeParticipant(const std::string& kind, const std::string& linkName,
                                                       const std::string& address)
{
    CHandlerContext& context = GetHandlerContext();
    const auto target = context.GetDatabaseConnection();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(context.GetDatabaseType());
    const auto dictionary = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    // Only organisation links carry an inheritance flag.
    const bool withInherit = kind == "organization";
    // The code logged for each row that is skipped rather than failed.
    const int32_t skipped = KELCode::GeneralFailure;

    const std::string linkTable = GetLinkTableName(linkName);
    // Middle table -> whether it exists, asked once per run of the kind.
    std::map<std::string, bool> middleTables;
    // Link rows come from the old database. rolea is the template object, and roleb is the
    // participant's class and object.
    const auto links = Select(GetMigrationState().GetDatabaseConnection(), "select * from " + linkTable);
    for (; !links->IsEof(); links->MoveNext()) {
        const int64_t templateObjId = links->GetInt64Field("rolea_id");
        const int64_t participantClassId = links->GetInt64Field("roleb_class_id");
        const int64_t participantId = links->GetInt64Field("roleb_id");
        const std::string className =
            dictionary->GetClass(static_cast<uint32_t>(participantClassId))->GetInternalName();
        // The middle table is named after the participant's class, so rows of several classes can
        // share one link table.
        const std::string middleTable = CSqlIdentifier::Check(CUpgradeDatabase2024::GetMiddleTableName(className));
        auto known = middleTables.find(middleTable);
        if (known == middleTables.end()) {
            // Asks about the table once per table name; later rows of the same class reuse the
            // answer.
            known = middleTables.emplace(middleTable, layer->ExistTable(target, middleTable)).first;
            // The class copy makes no middle table for an empty 2024 table:
            // the class had no rows, so a link row naming one has no new object.
            if (!known->second)
                CLog::Print(__FILE__, __LINE__, kUpgrade, "infomsg", KELLogLevel::Info,
                            className + " midTable " + middleTable + " is not exist, the " + className +
                                " class is not upgraded! its rows of " + linkTable + " are skipped.");
        }

        // A missing table gives a null recordset, which is treated like a missing row below.
        const auto participant =
            known->second ? Select(target, "select * from " + middleTable +
                                               " where source_object_id = " + std::to_string(participantId))
                          : nullptr;
        if (!participant || participant->IsEof()) {
            KEL_LOG_ERROR(kUpgrade,
                          "midTable data is not exist,table name is " + middleTable + ",the source_object_id is " +
                              std::to_string(participantId),
                          skipped);
            continue;
        }
        const std::string internalName = participant->GetStringField("internal_name");
        const int64_t objectId = participant->GetInt64Field("object_id");
        const auto templateId = m_templateMapping.find(templateObjId);
        if (templateId == m_templateMapping.end()) {
            KEL_LOG_ERROR(kUpgrade, "template midTable is not find.objId is " + std::to_string(templateObjId), skipped);
            continue;
        }
        // The "inherit" column is read only for organisation links; other kinds never touch it.
        const bool inherit = withInherit && links->GetInt16Field("inherit") != 0;
        // The internal name is encoded as one path segment, and the object id follows in decimal.
        const std::string path = kOrganizationsPath + CHttpRequest::EncodePathSegment(internalName) + "/object_id/" +
                                 std::to_string(objectId) + "/templates";
        // A failed POST throws, which ends this kind and the whole step.
        Post(context, address, path, Registration(templateId->second, withInherit ? &inherit : nullptr));
    }
}

CKELStatus CWfTemplateConstraintUpgrader::UpgradeAssObjType(const std::string& address)
{
    const auto legacy = GetMigrationState().GetDatabaseConnection();
    // Link rows come from the old database: rolea is the template object and roleb the
    // WfAssObjType object.
    const auto links = Select(legacy, "select * from " + GetLinkTableName("WfTemplateAssObjType"));
    for (; !links->IsEof(); links->MoveNext()) {
        const int64_t templateObjId = links->GetInt64Field("rolea_id");
        const int64_t typeId = links->GetInt64Field("roleb_id");
        // Each link row needs its own query for the type row.
        const auto type = Select(legacy, "select * from " + GetClassTableName("WfAssObjType") +
                                             " where obj_id = " + std::to_string(typeId));
        // Unlike a missing template below, a missing type row ends the whole step.
        if (type->IsEof())
            return LoggedStatus("WfAssObjType is not exist, obj_id is " + std::to_string(typeId),
                                KELCode::GeneralFailure);
        const int64_t classId = type->GetInt64Field("assobj_class_id");
        std::string className;
        // A class id of 0 or less skips the mapping check and leaves className empty.
        if (classId > 0) {
            const auto mapped = m_classMapping.find(static_cast<uint32_t>(classId));
            if (mapped == m_classMapping.end())
                return LoggedStatus("classId midTable is not find.classId is " + std::to_string(classId),
                                    kMiddleTableEntryMissing);
            className = mapped->second;
        }
        const auto templateId = m_templateMapping.find(templateObjId);
        // A template with no new id is only logged, and the row is skipped.
        if (templateId == m_templateMapping.end()) {
            KEL_LOG_ERROR(kUpgrade, "template midTable is not find.objId is " + std::to_string(templateObjId),
                          KELCode::GeneralFailure);
            continue;
        }
        const std::string path = kMetaClassesPath + CHttpRequest::EncodePathSegment(className) + "/templates";
        // Associated-object registrations never carry "inherit_flag".
        Post(GetHandlerContext(), address, path, Registration(templateId->second, nullptr));
    }
    return CKELStatus::OK();
}

void CWfTemplateConstraintUpgrader::GetClassMapping()
{
    const char* const function = "CWfTemplateConstraintUpgrader::GetClassMapping";
    CHandlerContext& context = GetHandlerContext();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(context.GetDatabaseType());
    const std::string table = CUpgradeDatabase2024::GetMiddleTableName("CLASS_MAPPING");
    // Without this middle table no class can be mapped, so the step throws.
    if (!layer->ExistTable(context.GetDatabaseConnection(), table))
        WFMETA_FAIL(function, "CLASS_MAPPING midTable is not exist!", KELCode::GeneralFailure);
    const auto rows = Select(context.GetDatabaseConnection(), "select * from " + table);
    for (; !rows->IsEof(); rows->MoveNext()) {
        // emplace keeps the first row for a class id, so later duplicate rows are ignored.
        m_classMapping.emplace(static_cast<uint32_t>(rows->GetInt64Field("source_class_id")),
                               rows->GetStringField("internal_name"));
    }
}

void CWfTemplateConstraintUpgrader::QueryTemplate()
{
    const char* const function = "CWfTemplateConstraintUpgrader::QueryTemplate";
    CHandlerContext& context = GetHandlerContext();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(context.GetDatabaseType());
    // Template ids come from the target database's template middle table, whose name is fixed
    // here.
    if (!layer->ExistTable(context.GetDatabaseConnection(), "U_WORKFLOW_META_TEMPLATE"))
        WFMETA_FAIL(function, "U_WORKFLOW_META_TEMPLATE midTable is not exist!", KELCode::GeneralFailure);
    const auto rows = Select(context.GetDatabaseConnection(),
                             "select source_object_id, workflow_meta_template_id from U_WORKFLOW_META_TEMPLATE");
    for (; !rows->IsEof(); rows->MoveNext())
        m_templateMapping.emplace(rows->GetInt64FieldByIndex(0), rows->GetStringFieldByIndex(1));
}
