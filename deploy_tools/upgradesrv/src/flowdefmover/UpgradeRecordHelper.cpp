/*
 * Writes the id-mapping rows of one converted workflow record. Save opens a transaction on the
 * handler context and calls the template, process, activity and transition steps in that order.
 * Each step builds one RecordInsert per row: the record's class and object id are bound first,
 * then the element's ids and names, then the success flag just before the statement runs. Each
 * step looks the template element up again through TemplateOf, so the extend data must still hold
 * its template. IsTemplateUpgraded reads the same template table by class and object id.
 */
#include "UpgradeRecordHelper.h"

#include "Entity2024.h"
#include "PlatformCall.h"
#include "WfMetaActivity.h"
#include "WfMetaFailure.h"
#include "WfMetaTemplate.h"
#include "WfMetaTemplateExtendData.h"
#include "kel/context.h"
#include "kel/database.h"

namespace {

// The ? markers carry no names, so each Text chain below follows the column order listed here: the
// two source ids come from the RecordInsert constructor, and the success flag comes last from Run.
const char* const kInsertTemplate =
    "insert into U_WORKFLOW_META_TEMPLATE (SOURCE_CLASS_ID,SOURCE_OBJECT_ID,workflow_meta_template_id,"
    "workflow_meta_template_classification,workflow_meta_template_use_type,UPGRADE_SUCCESS_FLAG) "
    "values(?,?,?,?,?,?)";
const char* const kInsertProcess =
    "insert into U_WORKFLOW_META_PROCESS (SOURCE_CLASS_ID,SOURCE_OBJECT_ID,SOURCE_WORKFLOW_META_PROCESS_ID,"
    "WORKFLOW_META_PROCESS_ID,workflow_meta_template_id,UPGRADE_SUCCESS_FLAG) values(?,?,?,?,?,?)";
const char* const kInsertActivity =
    "insert into U_WORKFLOW_META_ACTIVITY (SOURCE_CLASS_ID,SOURCE_OBJECT_ID,WORKFLOW_META_TEMPLATE_ID,"
    "SOURCE_WORKFLOW_META_PROCESS_ID, WORKFLOW_META_PROCESS_ID,SOURCE_WORKFLOW_META_ACTIVITY_ID,"
    "WORKFLOW_META_ACTIVITY_ID,WORKFLOW_META_TEMPLATE_NAME,WORKFLOW_META_TEMPLATE_FILE_NAME,"
    "WORKFLOW_META_PROCESS_NAME,WORKFLOW_META_ACTIVITY_NAME,WORKFLOW_META_ACTIVITY_TYPE,UPGRADE_SUCCESS_FLAG)  "
    "values(?,?,?,?,?,?,?,?,?,?,?,?,?)";
const char* const kInsertTransition =
    "insert into U_WORKFLOW_META_TRANSITION (SOURCE_CLASS_ID,SOURCE_OBJECT_ID,SOURCE_WORKFLOW_META_PROCESS_ID,"
    "WORKFLOW_META_TEMPLATE_ID,WORKFLOW_META_PROCESS_ID,SOURCE_WORKFLOW_META_TRANSITION_ID,"
    "WORKFLOW_META_TRANSITION_ID,UPGRADE_SUCCESS_FLAG)values(?,?,?,?,?,?,?,?)";

// The template element the extend data knows.
std::shared_ptr<CWfMetaTemplate> TemplateOf(const CWfMetaTemplateExtendData& extendData, const char* function)
{
    // The result is null when the weak reference has expired or points at an element of another
    // type; both cases fail with GeneralFailure.
    auto element = std::dynamic_pointer_cast<CWfMetaTemplate>(extendData.GetTemplate().lock());
    if (!element) WFMETA_FAIL(function, "template element is not set", KELCode::GeneralFailure);
    return element;
}

// A statement on the target connection with the record's two ids bound first.
class RecordInsert {
public:
    // Both ids are bound right after InitializeSQL so they fill the first two columns; GetClassID
    // is cast to int64_t for AddOBJIDParameter.
    RecordInsert(CHandlerContext& context, const char* sql, const CEntity2024& record)
        : m_database(context.GetDatabaseConnection())
    {
        m_database.InitializeSQL(sql);
        m_database.AddOBJIDParameter("@SOURCE_CLASS_ID", static_cast<int64_t>(record.GetClassID()));
        m_database.AddOBJIDParameter("@SOURCE_OBJECT_ID", static_cast<int64_t>(record.GetObjID()));
    }
    // Returns itself so a whole row can be bound in one chain ending in Run.
    RecordInsert& Text(const char* name, const std::string& value)
    {
        m_database.AddParameter(name, value);
        return *this;
    }
    void Run()
    {
        // The flag is always 1 and is bound last, matching the last column of every statement.
        m_database.AddParameter("@UPGRADE_SUCCESS_FLAG", int32_t(1));
        m_database.ExecuteSQL();
    }

private:
    // Each row gets its own wrapper on the shared connection, so no parameters carry over from one
    // insert to the next.
    CDatabaseWrapper m_database;
};

}  // namespace

CUpgradeRecordHelper::CUpgradeRecordHelper(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CUpgradeRecordHelper::~CUpgradeRecordHelper() = default;

std::string CUpgradeRecordHelper::FileNameWithoutExtension(const std::string& fileName)
{
    // Cuts at the last dot: "approval.v2.xml" gives "approval.v2", "approval" stays whole, and
    // ".xml" gives "".
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

bool CUpgradeRecordHelper::IsTemplateUpgraded(const std::shared_ptr<CEntity2024>& record)
{
    CDatabaseWrapper database(GetHandlerContext().GetDatabaseConnection());
    // The ids are written into the SQL text as decimal numbers rather than bound as parameters.
    database.InitializeSQL("select count(*) from U_WORKFLOW_META_TEMPLATE where SOURCE_CLASS_ID = " +
                           std::to_string(record->GetClassID()) +
                           " and SOURCE_OBJECT_ID = " + std::to_string(record->GetObjID()));
    CRecordsetWrapper rows(database.ExecuteSQLResult());
    // An empty result counts as not upgraded; any nonzero count, duplicates included, counts as
    // upgraded.
    return !rows.IsEof() && rows.GetInt64FieldByIndex(0) != 0;
}

void CUpgradeRecordHelper::Save(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData)
{
    const char* const function = "CUpgradeRecordHelper::Save";
    // Destroyed uncommitted (an insert refused, an element without a parent),
    // the guard rolls the record's rows back: a record is saved whole or not at all.
    CTransaction transaction(GetHandlerContext().GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", function);
    // The template row goes first. A template that cannot be resolved therefore fails at the first
    // step, before any element row is written.
    SaveTemplateData(extendData);
    SaveProcessData(extendData);
    SaveActivityData(extendData);
    SaveTransitionData(extendData);
    // The commit is reached only after all four steps return.
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", function);
}

void CUpgradeRecordHelper::SaveTemplateData(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData)
{
    // The owner record supplies the two source ids of every row written here.
    const auto record = extendData->GetEntityOwner();
    const auto element = TemplateOf(*extendData, "CUpgradeRecordHelper::SaveTemplateData");
    RecordInsert(GetHandlerContext(), kInsertTemplate, *record)
        .Text("@workflow_meta_template_id", element->GetRawId())
        .Text("@workflow_meta_template_classification", element->GetClassification())
        .Text("@workflow_meta_template_use_type", element->GetUseType())
        .Run();
}

void CUpgradeRecordHelper::SaveProcessData(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData)
{
    const auto record = extendData->GetEntityOwner();
    // The template id is read once before the loop so every process row shares it; each process
    // element gives one row.
    const std::string templateId = TemplateOf(*extendData, "CUpgradeRecordHelper::SaveProcessData")->GetRawId();
    for (const auto& [key, process] : extendData->GetElements("process")) {
        RecordInsert(GetHandlerContext(), kInsertProcess, *record)
            .Text("@SOURCE_WORKFLOW_META_PROCESS_ID", process->GetLegacyId())
            .Text("@WORKFLOW_META_PROCESS_ID", process->GetRawId())
            .Text("@workflow_meta_template_id", templateId)
            .Run();
    }
}

void CUpgradeRecordHelper::SaveActivityData(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData)
{
    const char* const function = "CUpgradeRecordHelper::SaveActivityData";
    const auto record = extendData->GetEntityOwner();
    const auto element = TemplateOf(*extendData, function);
    // For example, a file_name of "approval.xml" stores "approval" in every activity row of this
    // record.
    const std::string fileName = FileNameWithoutExtension(record->GetStringValue("file_name"));
    const std::string templateName = element->GetStringValue("name");
    const std::string templateId = element->GetRawId();
    for (const auto& [key, activity] : extendData->GetElements("activity")) {
        const std::string legacyId = activity->GetLegacyId();
        // The type is empty when the element is not a CWfMetaActivity; the row is still written.
        const auto* typed = dynamic_cast<const CWfMetaActivity*>(activity.get());
        const std::string type = typed ? typed->GetActivityType() : std::string();
        const CWfMetaElement* parent = activity->GetParent();
        // The parent check comes before the insert, so the failing activity writes nothing. Rows
        // of earlier activities stay inside the open transaction.
        if (!parent) WFMETA_FAIL(function, "activity parent is not exist, key is >>" + key, KELCode::GeneralFailure);
        RecordInsert(GetHandlerContext(), kInsertActivity, *record)
            .Text("@WORKFLOW_META_TEMPLATE_ID", templateId)
            .Text("@SOURCE_WORKFLOW_META_PROCESS_ID", parent->GetLegacyId())
            .Text("@WORKFLOW_META_PROCESS_ID", parent->GetRawId())
            .Text("@SOURCE_WORKFLOW_META_ACTIVITY_ID", legacyId)
            .Text("@WORKFLOW_META_ACTIVITY_ID", activity->GetMark())
            .Text("@WORKFLOW_META_TEMPLATE_NAME", templateName)
            .Text("@WORKFLOW_META_TEMPLATE_FILE_NAME", fileName)
            .Text("@WORKFLOW_META_PROCESS_NAME", parent->GetStringValue("name"))
            .Text("@WORKFLOW_META_ACTIVITY_NAME", activity->GetStringValue("name"))
            .Text("@WORKFLOW_META_ACTIVITY_TYPE", type)
            .Run();
    }
}

void CUpgradeRecordHelper::SaveTransitionData(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData)
{
    const char* const function = "CUpgradeRecordHelper::SaveTransitionData";
    const auto record = extendData->GetEntityOwner();
    const std::string templateId = TemplateOf(*extendData, function)->GetRawId();
    for (const auto& [key, transition] : extendData->GetElements("transition")) {
        const std::string legacyId = transition->GetLegacyId();
        const CWfMetaElement* parent = transition->GetParent();
        // As with activities, a transition without a parent stops before its insert, and the
        // process ids below come from that parent.
        if (!parent) WFMETA_FAIL(function, "transition parent is not exist, key is >>" + key, KELCode::GeneralFailure);
        RecordInsert(GetHandlerContext(), kInsertTransition, *record)
            .Text("@SOURCE_WORKFLOW_META_PROCESS_ID", parent->GetLegacyId())
            .Text("@WORKFLOW_META_TEMPLATE_ID", templateId)
            .Text("@WORKFLOW_META_PROCESS_ID", parent->GetRawId())
            .Text("@SOURCE_WORKFLOW_META_TRANSITION_ID", legacyId)
            .Text("@WORKFLOW_META_TRANSITION_ID", transition->GetRawId())
            .Run();
    }
}
