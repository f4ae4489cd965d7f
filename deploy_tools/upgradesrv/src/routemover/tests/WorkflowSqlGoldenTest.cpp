// Golden texts of every statement of the workflow instance SQL layer and of
// the migrator's own statements, for SQL Server and Oracle (which cannot run
// here) beside PostgreSQL, through the recording connection; and the factory.
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeDatabaseWorkflow2024.h"
#include "UpgradeDatabaseWorkflow2024Factory.h"
#include "UpgradeWorkflowMgr2024.h"

#include "MetaDictionary2024.h"

#include "testsupport/KelTest.h"
#include "testsupport/StatementGolden.h"

#include "kel/database.h"
#include "kel/database_recording.h"
#include "kel/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using coremovertest::GoldenCase;
using coremovertest::Json;
using coremovertest::Oracle;
using coremovertest::PG;
using coremovertest::SQLServer;
using Conn = std::shared_ptr<CRecordingConnection>;

// Exposes two protected members of the migrator so that the golden cases can build their texts
// without running a migration. The using-declarations make both members public in this subclass.
// Both are called through the class name below and never on an object, so no migrator is
// constructed and none needs a handler or a migration state.
class MigratorPeer : public CUpgradeWorkflowMgr2024 {
public:
    using CUpgradeWorkflowMgr2024::HandlerFixupSql;
    using CUpgradeWorkflowMgr2024::OpinionWhereSql;
};

// The 2024 database "PLM2024" of the owner "plmuser" ("PLMUser" on
// PostgreSQL, which keeps it in lower case).
std::string User(DBType type)
{
    // PostgreSQL is handed the mixed-case owner to show that its layer lowers it: the PG goldens
    // read "plmuser.T_WFProcessIns", as Oracle's do. Passing the owner through unchanged would
    // therefore fail only the PG cases. SQL Server texts never show the owner, because they
    // qualify each 2024 table by the database as "PLM2024.dbo.".
    return type == PG ? "PLMUser" : "plmuser";
}

// Returns the 2024 metadata dictionary of the workflow fixture. It is loaded from disk on the
// first call and then shared by every later call and by all three database types. The opinion-link
// and review-link operations are handed it, and the middle tables they join, such as U_Part and
// U_StandardPart, come from it.
std::shared_ptr<CMetaDictionary2024> Meta()
{
    // A static local set by a lambda that is called at once. C++ runs the load a single time, even
    // if first calls race. If the load throws, the variable stays uninitialised and the next call
    // tries again.
    static const auto meta = [] {
        auto m = std::make_shared<CMetaDictionary2024>();
        // The fixture folder comes from the build definition UPGRADE_FIXTURES_DIR, the same root
        // that the PostgreSQL fixture installs from.
        m->Load(std::string(UPGRADE_FIXTURES_DIR) + "/workflow/meta2024");
        return m;
    }();
    return meta;
}

// Wraps an id as the int64 variant held in the rows queued on the recording connection, which
// keeps the pushed answers below short.
DBVariantValue Int(int64_t v)
{
    return DBVariantValue(v);
}

// The answers of a sequence restart: the 2024 maximum, then the drawn value.
void PushRestart(const Conn& connection)
{
    // These are the two answers a kept-id fill reads after its insert, consumed in this order. The
    // maximum query takes 990 and the sequence draw takes 1. The fill then restarts the sequence
    // at the maximum plus one, so each kept-id golden ends with "RESTART WITH 991" on SQL Server,
    // or with "START WITH 991" after a drop on Oracle and PostgreSQL.
    connection->PushResult({"max"}, {{Int(990)}});
    // The drawn 1 lies below 991, which is why a restart follows in every kept-id golden. Oracle
    // and PostgreSQL recreate the sequence with "CACHE 3", and Oracle adds "INCREMENT BY 1
    // NOCYCLE", while SQL Server alters it in place.
    connection->PushResult({"nextval"}, {{Int(1)}});
}

// Every statement of one database type, by label; an operation's statements
// joined by a line feed.
std::map<std::string, std::string> Statements(DBType type)
{
    // The base 2024 layer for the type comes first, then the workflow layer built over it, because
    // the workflow factory takes the base layer as an argument. The base layer alone also serves
    // the migrator's opinion filter at the end of this function.
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
    const auto workflow = CUpgradeDatabaseWorkflow2024Factory::CreateUpgradeDatabase(type, layer);
    // The owner, spelled per type (see User), is passed to every operation beside the database
    // name "PLM2024".
    const std::string user = User(type);
    // Maps label to text. Each label is written once per type, so a repeated label would silently
    // keep only the last operation's text.
    std::map<std::string, std::string> out;
    // Runs one operation on its own recording connection. prepare queues the answers the operation
    // will read, run issues its statements, and every statement text the connection saw becomes
    // one entry under the label.
    auto record = [&](const std::string& label, const std::function<void(const Conn&)>& prepare,
                      const std::function<void(const Conn&)>& run) {
        // A fresh connection per label keeps recorded texts and any unread queued answers from
        // leaking into the next operation's entry.
        const auto connection = CRecordingConnection::Create(type);
        // Answers must be queued before the run, because the operation reads them in the order it
        // asks. In a kept-id fill the insert reads nothing, the maximum query takes the first
        // answer and the draw takes the second.
        prepare(connection);
        run(connection);
        std::string text;
        // Joins the texts with a line feed and none before the first: texts A, B and C give
        // "A\nB\nC", the shape of the multi-line goldens. Only Texts() is kept, so bound values
        // such as the selection's dates never reach a golden and show only as "?".
        for (const std::string& sql : connection->Texts()) text += (text.empty() ? "" : "\n") + sql;
        out[label] = text;
    };
    // No queued answers. It serves operations whose texts alone are compared, including the
    // selection count and the unmigrated-template queries, which read a result of their own.
    const auto none = [](const Conn&) {};
    using Fill = void (CUpgradeDatabaseWorkflow2024::*)(const CUpgradeDatabaseWorkflow2024::ConnectionPtr&,
                                                         const std::string&, const std::string&);
    // Records one operation that takes only a connection, a database name and an owner, called
    // through a member-function pointer of the Fill type. restarts is true for the kept-id fills,
    // whose goldens end with the maximum query, the draw and the restart. It is false for fills
    // whose insert draws each id from a sequence itself, and those record a single statement.
    const auto fill = [&](const std::string& label, Fill operation, bool restarts) {
        // The explicit std::function around PushRestart gives both branches of the conditional one
        // type. A plain function and the lambda none share no type without it.
        record(label, restarts ? std::function<void(const Conn&)>(PushRestart) : none,
               [&](const Conn& c) { ((*workflow).*operation)(c, "PLM2024", user); });
    };

    // Four selections of the process fill, each under its own label. Their goldens differ only
    // after "REL_WF.RoleB_Id = T.OBJ_ID". State 0 adds nothing. State 2 with dates adds the bound
    // range for unfinished instances or state 2. State 2 with empty dates and state 1 both add
    // "T.state=2". Those last two differ by one space before "and", and the comparison is exact.
    for (const auto& [label, param] : std::vector<std::pair<std::string, std::string>>{
             {"process all", R"({"state": 0})"},
             {"process range", R"({"state": 2, "from": "2024-01-01", "to": "2024-01-31"})"},
             {"process finished", R"({"state": 2, "from": "", "to": ""})"},
             {"process other", R"({"state": 1})"}}) {
        // The parameter stays on the layer until the next SetUpgradeParam, so the call order
        // decides which selection each later text carries. The fills from "activities" on run
        // under state 0, which their texts do not show, because they reach the selection only by
        // joining the process middle table.
        workflow->SetUpgradeParam(Json(param));
        // Each selection restarts seq_id_workflow_process from max(obj_id) of the whole
        // T_WFProcessIns, whatever rows the selection took.
        fill(label, &CUpgradeDatabaseWorkflow2024::InsertWFProcessInstMiddleTable, true);
    }
    // The step's check of the selection before it writes, with the dates bound.
    workflow->SetUpgradeParam(Json(R"({"state": 2, "from": "2024-01-01", "to": "2024-01-31"})"));
    // The count reads T_WFProcessIns behind "WHERE 1 = 1", so the selection fragment the fill puts
    // in its ON clause, which begins with "and", can be appended unchanged. With the January
    // range, both texts hold the same two bound dates.
    record("selected processes", none, [&](const Conn& c) { workflow->CountSelectedProcesses(c, "PLM2024", user); });
    // Lists the selected process instances whose template has no row of class 2463 in
    // U_WORKFLOW_META_TEMPLATE, with the instance id first. The rows are ordered by template and
    // then by instance, so the instances of one template come together.
    record("unmigrated templates", none,
           [&](const Conn& c) { workflow->QueryProcessesOfUnmigratedTemplates(c, "PLM2024", user); });
    // State 0 is set for the next record and stays on the layer for every fill after it.
    workflow->SetUpgradeParam(Json(R"({"state": 0})"));
    // Under state 0 the same query is recorded without any selection fragment: the ORDER BY
    // follows the NOT EXISTS directly.
    record("unmigrated templates all", none,
           [&](const Conn& c) { workflow->QueryProcessesOfUnmigratedTemplates(c, "PLM2024", user); });
    // Activities keep their ids and restart seq_id_workflow_activity. The insert inner-joins
    // U_WFProcessInst on the process id, so it takes only activities of processes already written
    // and must run after the process fill.
    fill("activities", &CUpgradeDatabaseWorkflow2024::InsertWFActivityInstMiddleTable, true);
    // Work items keep their ids. They are joined to the process middle table by T.ROOT_PROCESS_ID,
    // so a work item follows its root process into the selection rather than the process it sits
    // in directly.
    fill("work items", &CUpgradeDatabaseWorkflow2024::InsertWFWorkitemMiddleTable, true);
    // The transition definition is found under the template-process link's role A of class 2464.
    // Its from and to activities are found under the process's template of class 2463. All three
    // lookups are inner joins, so a transition missing any of them is not taken.
    fill("transitions", &CUpgradeDatabaseWorkflow2024::InsertWfTransitionInstMiddleTable, true);
    // Participants keep their ids and restart seq_id_workflow_participant above the whole 2024
    // table's maximum. Because this runs before the dynamic performers draw from the same
    // sequence, their ids start above every kept participant id, with 991 following the answered
    // 990.
    fill("participants", &CUpgradeDatabaseWorkflow2024::InsertWfParticipantInstMiddleTable, true);
    // Dynamic performers take new ids from seq_id_workflow_participant inside the insert, one per
    // row, and get the internal name 'workflow_participant'. They are joined through their
    // process_ins_id column rather than process_id.
    fill("dynamic performers", &CUpgradeDatabaseWorkflow2024::InsertWFDynamicPerformMiddleTable, false);
    // Role B's internal name comes from U_CLASS_MAPPING by the opinion's source class, so an
    // opinion whose class has no mapping row is not linked. Only opinions of processes in the
    // process middle table are taken, and each link draws its id from seq_id_opinion_to_target.
    fill("opinion targets", &CUpgradeDatabaseWorkflow2024::InsertOpinionToTarget, false);
    // Role A is the opinion's wfprocess_object_id taken as it is. It names the migrated process
    // because process instances keep their ids (object_id is T.OBJ_ID in the process fill).
    fill("process opinions", &CUpgradeDatabaseWorkflow2024::InsertProcessToOpinion, false);
    // Delegation records keep their ids. Their linked templates that have a row of class 2463 are
    // joined into one text: SQL Server uses FOR XML PATH and strips the leading ", " with STUFF,
    // Oracle uses LISTAGG ordered by template id, and PostgreSQL uses string_agg with no order.
    // PostgreSQL can therefore give "tpl-review, tpl-simple" in either order.
    fill("delegations", &CUpgradeDatabaseWorkflow2024::InsertDelegateDataMiddleTable, true);
    // One link per process and opinion. The inner SELECT DISTINCT folds the several target links
    // of one opinion, and NOT EXISTS skips a pair already in t_workflow_process_to_opinion, so a
    // second run adds nothing. The opinion must be in U_Opinion as class 1050, and only PostgreSQL
    // casts the activity definition in the join.
    fill("opinion link processes", &CUpgradeDatabaseWorkflow2024::InsertProcessToOpinionFromOpinionLink, false);

    // The role-B classes of the 2024 links: Part, the class 6501, Document
    // (no middle table) and StandardPart.
    const auto roleBClasses = [](const Conn& c) {
        // The answer to the distinct role-B class query: 1001, 6501, 1003 and 1020 in this order.
        // The name lookups queued after it are consumed in the same order.
        c->PushResult({"CLASS_ID"}, {{Int(1001)}, {Int(6501)}, {Int(1003)}, {Int(1020)}});
    };
    // Class 6501 is passed over without a lookup, so the three lookups go to 1001, 1003 and 1020.
    // The lookup for 1003 finds no table, so inserts are written for U_Part and U_StandardPart
    // only. Each insert skips link ids already in U_OpinionToTargetLink.
    record("opinion links",
           [&](const Conn& c) {
               roleBClasses(c);
               // Class 1001's middle table exists.
               c->PushResult({"name"}, {{std::string("U_Part")}});
               // An empty answer means class 1003's middle table does not exist, so no insert is
               // written for it.
               c->PushResult({"name"}, {});
               // Class 1020's middle table exists.
               c->PushResult({"name"}, {{std::string("U_StandardPart")}});
           },
           [&](const Conn& c) { workflow->InsertOpinionToTargetLinkMiddleTable(Meta(), c, "PLM2024", user); });
    // With no role-B class, the operation stops after the class query, with no lookup and no
    // insert.
    record("opinion links none", [](const Conn& c) { c->PushResult({"CLASS_ID"}, {}); },
           [&](const Conn& c) { workflow->InsertOpinionToTargetLinkMiddleTable(Meta(), c, "PLM2024", user); });
    // Review links check no table: the goldens hold the class query, one insert per class and the
    // restart. Links keep their ids, role A comes from U_WFWorkitem and role B from the class's
    // middle table. The migration test shows that a class without one fails with a database error
    // naming u_document, where opinion links would pass it over.
    record("review links",
           [&](const Conn& c) {
               // Two classes give two inserts, for U_Part and U_StandardPart. The restart answers
               // are queued after them, because the maximum and the draw are read only once both
               // inserts are done.
               c->PushResult({"CLASS_ID"}, {{Int(1001)}, {Int(1020)}});
               PushRestart(c);
           },
           [&](const Conn& c) { workflow->InsertWFWorkitemReviewObjectLinkMiddleTable(Meta(), c, "PLM2024", user); });
    // The work-item-to-form links of forms that the form migration took. Role B is the form's
    // middle-table row, role A the work item's root process, and NOT EXISTS skips pairs already
    // linked.
    record("form processes", none, [&](const Conn& c) {
        // The condition text is placed verbatim inside "(SELECT * FROM … T_WFWorkitemToForm
        // <condition> ) REL", which is where the goldens' doubled spaces on both sides come from.
        workflow->InsertProcessToOpinionFromWorkitemForm(c, "PLM2024", user,
                                                         " WHERE ROLEB_ID IN (SELECT SOURCE_OBJECT_ID FROM U_WFWorkitemForm) ");
    });

    // Built from the base layer, the database and the owner. It skips opinions already in
    // t_opinion_to_target and opinions whose 2024 target links have role-B class 6501 or 6503. Its
    // leading and trailing spaces let it be appended after a table name.
    out["opinion where"] = MigratorPeer::OpinionWhereSql(*layer, "PLM2024", user);
    // Takes the opinion middle table's name and depends on no type, so all three goldens match. It
    // copies the last modifier into the handler only on t_opinion rows that the middle table names
    // by id and internal name: in the migration test, 1101 gets 90007, while the installation's
    // own 5000 keeps a null handler.
    out["handler fix-up"] = MigratorPeer::HandlerFixupSql("U_Opinion");
    // Holds 22 labels, each recorded once for the type.
    return out;
}

// The expected texts by database and label, built once. Each of the 22 labels that Statements
// records has one entry per database, 66 in all. The texts are compared to the character,
// including the doubled spaces and the space in "UWMP .WORKFLOW_META_TEMPLATE_ID".
const std::vector<GoldenCase>& Cases()
{
    // A static local: the 66 cases are built on the first call and returned by reference after
    // that.
    static const std::vector<GoldenCase> cases = {
    // The process selection sits behind the template-to-process link's ON
    // condition; the dates are bound. Kept ids: the sequence restarted above
    // the largest 2024 id (990 answered).
    {SQLServer, "process all",
     "INSERT INTO U_WFProcessInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, Workflow_Meta_Process_Id, workflow_meta_template_id, workflow_meta_template_instance_id, workflow_meta_template_classification, workflow_meta_template_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_process', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMP .WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM PLM2024.dbo.T_WFProcessIns T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN PLM2024.dbo.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.OBJ_ID INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id\n"
     "SELECT max(obj_id) from PLM2024.dbo.T_WFProcessIns\n"
     "SELECT NEXT VALUE FOR seq_id_workflow_process\n"
     "ALTER SEQUENCE seq_id_workflow_process RESTART WITH 991"},
    {Oracle, "process all",
     "INSERT INTO U_WFProcessInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, Workflow_Meta_Process_Id, workflow_meta_template_id, workflow_meta_template_instance_id, workflow_meta_template_classification, workflow_meta_template_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_process', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMP .WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM plmuser.T_WFProcessIns T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.OBJ_ID INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id\n"
     "SELECT max(obj_id) from plmuser.T_WFProcessIns\n"
     "SELECT seq_id_workflow_process.nextval from dual\n"
     "DROP SEQUENCE seq_id_workflow_process\n"
     "CREATE SEQUENCE seq_id_workflow_process START WITH 991 INCREMENT BY 1 NOCYCLE CACHE 3"},
    {PG, "process all",
     "INSERT INTO U_WFProcessInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, Workflow_Meta_Process_Id, workflow_meta_template_id, workflow_meta_template_instance_id, workflow_meta_template_classification, workflow_meta_template_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_process', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMP .WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM plmuser.T_WFProcessIns T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.OBJ_ID INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id\n"
     "SELECT max(obj_id) from plmuser.T_WFProcessIns\n"
     "SELECT nextval('seq_id_workflow_process')\n"
     "DROP SEQUENCE seq_id_workflow_process\n"
     "CREATE SEQUENCE seq_id_workflow_process START WITH 991 CACHE 3"},
    {SQLServer, "process range",
     "INSERT INTO U_WFProcessInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, Workflow_Meta_Process_Id, workflow_meta_template_id, workflow_meta_template_instance_id, workflow_meta_template_classification, workflow_meta_template_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_process', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMP .WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM PLM2024.dbo.T_WFProcessIns T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN PLM2024.dbo.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.OBJ_ID  and ((T.state!=2 and (T.creationdate between ? and ?)) or (T.state=2)) INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id\n"
     "SELECT max(obj_id) from PLM2024.dbo.T_WFProcessIns\n"
     "SELECT NEXT VALUE FOR seq_id_workflow_process\n"
     "ALTER SEQUENCE seq_id_workflow_process RESTART WITH 991"},
    {Oracle, "process range",
     "INSERT INTO U_WFProcessInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, Workflow_Meta_Process_Id, workflow_meta_template_id, workflow_meta_template_instance_id, workflow_meta_template_classification, workflow_meta_template_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_process', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMP .WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM plmuser.T_WFProcessIns T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.OBJ_ID  and ((T.state!=2 and (T.creationdate between ? and ?)) or (T.state=2)) INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id\n"
     "SELECT max(obj_id) from plmuser.T_WFProcessIns\n"
     "SELECT seq_id_workflow_process.nextval from dual\n"
     "DROP SEQUENCE seq_id_workflow_process\n"
     "CREATE SEQUENCE seq_id_workflow_process START WITH 991 INCREMENT BY 1 NOCYCLE CACHE 3"},
    {PG, "process range",
     "INSERT INTO U_WFProcessInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, Workflow_Meta_Process_Id, workflow_meta_template_id, workflow_meta_template_instance_id, workflow_meta_template_classification, workflow_meta_template_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_process', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMP .WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM plmuser.T_WFProcessIns T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.OBJ_ID  and ((T.state!=2 and (T.creationdate between ? and ?)) or (T.state=2)) INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id\n"
     "SELECT max(obj_id) from plmuser.T_WFProcessIns\n"
     "SELECT nextval('seq_id_workflow_process')\n"
     "DROP SEQUENCE seq_id_workflow_process\n"
     "CREATE SEQUENCE seq_id_workflow_process START WITH 991 CACHE 3"},
    {SQLServer, "process finished",
     "INSERT INTO U_WFProcessInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, Workflow_Meta_Process_Id, workflow_meta_template_id, workflow_meta_template_instance_id, workflow_meta_template_classification, workflow_meta_template_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_process', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMP .WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM PLM2024.dbo.T_WFProcessIns T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN PLM2024.dbo.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.OBJ_ID  and T.state=2 INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id\n"
     "SELECT max(obj_id) from PLM2024.dbo.T_WFProcessIns\n"
     "SELECT NEXT VALUE FOR seq_id_workflow_process\n"
     "ALTER SEQUENCE seq_id_workflow_process RESTART WITH 991"},
    {Oracle, "process finished",
     "INSERT INTO U_WFProcessInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, Workflow_Meta_Process_Id, workflow_meta_template_id, workflow_meta_template_instance_id, workflow_meta_template_classification, workflow_meta_template_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_process', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMP .WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM plmuser.T_WFProcessIns T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.OBJ_ID  and T.state=2 INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id\n"
     "SELECT max(obj_id) from plmuser.T_WFProcessIns\n"
     "SELECT seq_id_workflow_process.nextval from dual\n"
     "DROP SEQUENCE seq_id_workflow_process\n"
     "CREATE SEQUENCE seq_id_workflow_process START WITH 991 INCREMENT BY 1 NOCYCLE CACHE 3"},
    {PG, "process finished",
     "INSERT INTO U_WFProcessInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, Workflow_Meta_Process_Id, workflow_meta_template_id, workflow_meta_template_instance_id, workflow_meta_template_classification, workflow_meta_template_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_process', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMP .WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM plmuser.T_WFProcessIns T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.OBJ_ID  and T.state=2 INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id\n"
     "SELECT max(obj_id) from plmuser.T_WFProcessIns\n"
     "SELECT nextval('seq_id_workflow_process')\n"
     "DROP SEQUENCE seq_id_workflow_process\n"
     "CREATE SEQUENCE seq_id_workflow_process START WITH 991 CACHE 3"},
    {SQLServer, "process other",
     "INSERT INTO U_WFProcessInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, Workflow_Meta_Process_Id, workflow_meta_template_id, workflow_meta_template_instance_id, workflow_meta_template_classification, workflow_meta_template_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_process', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMP .WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM PLM2024.dbo.T_WFProcessIns T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN PLM2024.dbo.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.OBJ_ID and T.state=2 INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id\n"
     "SELECT max(obj_id) from PLM2024.dbo.T_WFProcessIns\n"
     "SELECT NEXT VALUE FOR seq_id_workflow_process\n"
     "ALTER SEQUENCE seq_id_workflow_process RESTART WITH 991"},
    {Oracle, "process other",
     "INSERT INTO U_WFProcessInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, Workflow_Meta_Process_Id, workflow_meta_template_id, workflow_meta_template_instance_id, workflow_meta_template_classification, workflow_meta_template_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_process', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMP .WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM plmuser.T_WFProcessIns T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.OBJ_ID and T.state=2 INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id\n"
     "SELECT max(obj_id) from plmuser.T_WFProcessIns\n"
     "SELECT seq_id_workflow_process.nextval from dual\n"
     "DROP SEQUENCE seq_id_workflow_process\n"
     "CREATE SEQUENCE seq_id_workflow_process START WITH 991 INCREMENT BY 1 NOCYCLE CACHE 3"},
    {PG, "process other",
     "INSERT INTO U_WFProcessInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, Workflow_Meta_Process_Id, workflow_meta_template_id, workflow_meta_template_instance_id, workflow_meta_template_classification, workflow_meta_template_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_process', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMP .WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM plmuser.T_WFProcessIns T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.OBJ_ID and T.state=2 INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id\n"
     "SELECT max(obj_id) from plmuser.T_WFProcessIns\n"
     "SELECT nextval('seq_id_workflow_process')\n"
     "DROP SEQUENCE seq_id_workflow_process\n"
     "CREATE SEQUENCE seq_id_workflow_process START WITH 991 CACHE 3"},
    {SQLServer, "activities",
     "INSERT INTO U_WFActivityInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_process_id, workflow_meta_activity_id, workflow_meta_template_id) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_activity', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMA.workflow_meta_activity_id, UWMT.WORKFLOW_META_TEMPLATE_ID FROM PLM2024.dbo.T_WFActivityInst T INNER JOIN U_WFProcessInst UWFWP ON T.process_id = UWFWP.SOURCE_OBJECT_ID INNER JOIN PLM2024.dbo.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.Process_ID INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.Source_Object_Id = REL_WF.ROLEA_ID  and UWMA.Source_Class_Id = 2464   AND UWMA.SOURCE_WORKFLOW_META_PROCESS_ID = T.process_def_id   AND UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.activity_def_id INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463\n"
     "SELECT max(obj_id) from PLM2024.dbo.T_WFActivityInst\n"
     "SELECT NEXT VALUE FOR seq_id_workflow_activity\n"
     "ALTER SEQUENCE seq_id_workflow_activity RESTART WITH 991"},
    {Oracle, "activities",
     "INSERT INTO U_WFActivityInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_process_id, workflow_meta_activity_id, workflow_meta_template_id) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_activity', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMA.workflow_meta_activity_id, UWMT.WORKFLOW_META_TEMPLATE_ID FROM plmuser.T_WFActivityInst T INNER JOIN U_WFProcessInst UWFWP ON T.process_id = UWFWP.SOURCE_OBJECT_ID INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.Process_ID INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.Source_Object_Id = REL_WF.ROLEA_ID  and UWMA.Source_Class_Id = 2464   AND UWMA.SOURCE_WORKFLOW_META_PROCESS_ID = T.process_def_id   AND UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.activity_def_id INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463\n"
     "SELECT max(obj_id) from plmuser.T_WFActivityInst\n"
     "SELECT seq_id_workflow_activity.nextval from dual\n"
     "DROP SEQUENCE seq_id_workflow_activity\n"
     "CREATE SEQUENCE seq_id_workflow_activity START WITH 991 INCREMENT BY 1 NOCYCLE CACHE 3"},
    {PG, "activities",
     "INSERT INTO U_WFActivityInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_process_id, workflow_meta_activity_id, workflow_meta_template_id) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_activity', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMA.workflow_meta_activity_id, UWMT.WORKFLOW_META_TEMPLATE_ID FROM plmuser.T_WFActivityInst T INNER JOIN U_WFProcessInst UWFWP ON T.process_id = UWFWP.SOURCE_OBJECT_ID INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.Process_ID INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.Source_Object_Id = REL_WF.ROLEA_ID  and UWMA.Source_Class_Id = 2464   AND UWMA.SOURCE_WORKFLOW_META_PROCESS_ID = T.process_def_id   AND UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.activity_def_id INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463\n"
     "SELECT max(obj_id) from plmuser.T_WFActivityInst\n"
     "SELECT nextval('seq_id_workflow_activity')\n"
     "DROP SEQUENCE seq_id_workflow_activity\n"
     "CREATE SEQUENCE seq_id_workflow_activity START WITH 991 CACHE 3"},
    {SQLServer, "work items",
     "INSERT INTO U_WFWorkitem (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_template_id, workflow_meta_task_classification, workflow_meta_task_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_task', T.OBJ_ID, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM PLM2024.dbo.T_WFWorkitem T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.ROOT_PROCESS_ID\n"
     "SELECT max(obj_id) from PLM2024.dbo.T_WFWorkitem\n"
     "SELECT NEXT VALUE FOR seq_id_workflow_task\n"
     "ALTER SEQUENCE seq_id_workflow_task RESTART WITH 991"},
    {Oracle, "work items",
     "INSERT INTO U_WFWorkitem (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_template_id, workflow_meta_task_classification, workflow_meta_task_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_task', T.OBJ_ID, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM plmuser.T_WFWorkitem T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.ROOT_PROCESS_ID\n"
     "SELECT max(obj_id) from plmuser.T_WFWorkitem\n"
     "SELECT seq_id_workflow_task.nextval from dual\n"
     "DROP SEQUENCE seq_id_workflow_task\n"
     "CREATE SEQUENCE seq_id_workflow_task START WITH 991 INCREMENT BY 1 NOCYCLE CACHE 3"},
    {PG, "work items",
     "INSERT INTO U_WFWorkitem (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_template_id, workflow_meta_task_classification, workflow_meta_task_use_type) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_task', T.OBJ_ID, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM plmuser.T_WFWorkitem T INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463 INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.ROOT_PROCESS_ID\n"
     "SELECT max(obj_id) from plmuser.T_WFWorkitem\n"
     "SELECT nextval('seq_id_workflow_task')\n"
     "DROP SEQUENCE seq_id_workflow_task\n"
     "CREATE SEQUENCE seq_id_workflow_task START WITH 991 CACHE 3"},
    {SQLServer, "transitions",
     "INSERT INTO U_WfTransitionInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_transition_id, workflow_from_meta_activity_id, workflow_to_meta_activity_id) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_transition', T.OBJ_ID, UWMT. WORKFLOW_META_TRANSITION_ID, UWFROM.Workflow_Meta_ACTIVITY_ID, UWTO.Workflow_Meta_ACTIVITY_ID FROM PLM2024.dbo.T_WfTransitionInst T INNER JOIN PLM2024.dbo.T_WFProcessIns WFPI ON T.process_id = WFPI.OBJ_ID INNER JOIN PLM2024.dbo.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466   AND REL_WF.ROLEB_ID = T.process_id AND REL_WF.ROLEA_CLASS_ID = 2464 INNER JOIN U_WORKFLOW_META_TRANSITION UWMT ON UWMT.Source_Object_Id = REL_WF.ROLEA_ID  AND UWMT.Source_Class_Id= 2464  AND UWMT.SOURCE_WORKFLOW_META_PROCESS_ID = WFPI.process_def_id  AND UWMT.SOURCE_WORKFLOW_META_TRANSITION_ID = T.transition_def_id INNER JOIN U_WORKFLOW_META_ACTIVITY UWFROM ON UWFROM.Source_Object_Id = WFPI.Template_Id  AND UWFROM.Source_Class_Id = 2463  AND UWFROM.SOURCE_WORKFLOW_META_PROCESS_ID =WFPI.process_def_id  AND UWFROM.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.from_activity_def_id INNER JOIN U_WORKFLOW_META_ACTIVITY UWTO ON UWTO.Source_Object_Id = WFPI.Template_Id  AND UWTO.Source_Class_Id = 2463  AND UWTO.SOURCE_WORKFLOW_META_PROCESS_ID =WFPI.process_def_id  AND UWTO.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.to_activity_def_id INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.PROCESS_ID\n"
     "SELECT max(obj_id) from PLM2024.dbo.T_WfTransitionInst\n"
     "SELECT NEXT VALUE FOR seq_id_workflow_transition\n"
     "ALTER SEQUENCE seq_id_workflow_transition RESTART WITH 991"},
    {Oracle, "transitions",
     "INSERT INTO U_WfTransitionInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_transition_id, workflow_from_meta_activity_id, workflow_to_meta_activity_id) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_transition', T.OBJ_ID, UWMT. WORKFLOW_META_TRANSITION_ID, UWFROM.Workflow_Meta_ACTIVITY_ID, UWTO.Workflow_Meta_ACTIVITY_ID FROM plmuser.T_WfTransitionInst T INNER JOIN plmuser.T_WFProcessIns WFPI ON T.process_id = WFPI.OBJ_ID INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466   AND REL_WF.ROLEB_ID = T.process_id AND REL_WF.ROLEA_CLASS_ID = 2464 INNER JOIN U_WORKFLOW_META_TRANSITION UWMT ON UWMT.Source_Object_Id = REL_WF.ROLEA_ID  AND UWMT.Source_Class_Id= 2464  AND UWMT.SOURCE_WORKFLOW_META_PROCESS_ID = WFPI.process_def_id  AND UWMT.SOURCE_WORKFLOW_META_TRANSITION_ID = T.transition_def_id INNER JOIN U_WORKFLOW_META_ACTIVITY UWFROM ON UWFROM.Source_Object_Id = WFPI.Template_Id  AND UWFROM.Source_Class_Id = 2463  AND UWFROM.SOURCE_WORKFLOW_META_PROCESS_ID =WFPI.process_def_id  AND UWFROM.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.from_activity_def_id INNER JOIN U_WORKFLOW_META_ACTIVITY UWTO ON UWTO.Source_Object_Id = WFPI.Template_Id  AND UWTO.Source_Class_Id = 2463  AND UWTO.SOURCE_WORKFLOW_META_PROCESS_ID =WFPI.process_def_id  AND UWTO.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.to_activity_def_id INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.PROCESS_ID\n"
     "SELECT max(obj_id) from plmuser.T_WfTransitionInst\n"
     "SELECT seq_id_workflow_transition.nextval from dual\n"
     "DROP SEQUENCE seq_id_workflow_transition\n"
     "CREATE SEQUENCE seq_id_workflow_transition START WITH 991 INCREMENT BY 1 NOCYCLE CACHE 3"},
    {PG, "transitions",
     "INSERT INTO U_WfTransitionInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_transition_id, workflow_from_meta_activity_id, workflow_to_meta_activity_id) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_transition', T.OBJ_ID, UWMT. WORKFLOW_META_TRANSITION_ID, UWFROM.Workflow_Meta_ACTIVITY_ID, UWTO.Workflow_Meta_ACTIVITY_ID FROM plmuser.T_WfTransitionInst T INNER JOIN plmuser.T_WFProcessIns WFPI ON T.process_id = WFPI.OBJ_ID INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466   AND REL_WF.ROLEB_ID = T.process_id AND REL_WF.ROLEA_CLASS_ID = 2464 INNER JOIN U_WORKFLOW_META_TRANSITION UWMT ON UWMT.Source_Object_Id = REL_WF.ROLEA_ID  AND UWMT.Source_Class_Id= 2464  AND UWMT.SOURCE_WORKFLOW_META_PROCESS_ID = WFPI.process_def_id  AND UWMT.SOURCE_WORKFLOW_META_TRANSITION_ID = T.transition_def_id INNER JOIN U_WORKFLOW_META_ACTIVITY UWFROM ON UWFROM.Source_Object_Id = WFPI.Template_Id  AND UWFROM.Source_Class_Id = 2463  AND UWFROM.SOURCE_WORKFLOW_META_PROCESS_ID =WFPI.process_def_id  AND UWFROM.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.from_activity_def_id INNER JOIN U_WORKFLOW_META_ACTIVITY UWTO ON UWTO.Source_Object_Id = WFPI.Template_Id  AND UWTO.Source_Class_Id = 2463  AND UWTO.SOURCE_WORKFLOW_META_PROCESS_ID =WFPI.process_def_id  AND UWTO.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.to_activity_def_id INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.PROCESS_ID\n"
     "SELECT max(obj_id) from plmuser.T_WfTransitionInst\n"
     "SELECT nextval('seq_id_workflow_transition')\n"
     "DROP SEQUENCE seq_id_workflow_transition\n"
     "CREATE SEQUENCE seq_id_workflow_transition START WITH 991 CACHE 3"},
    {SQLServer, "participants",
     "INSERT INTO U_WfParticipantInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_process_id, workflow_meta_activity_id) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_participant', T.OBJ_ID, UWMA.WORKFLOW_META_PROCESS_ID, UWMA.WORKFLOW_META_ACTIVITY_ID FROM PLM2024.dbo.T_WfParticipantInst T INNER JOIN PLM2024.dbo.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466   AND REL_WF.ROLEB_ID = T.PROCESS_ID AND REL_WF.ROLEA_CLASS_ID = 2464 INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.Source_Object_Id = REL_WF.ROLEA_ID  AND UWMA.Source_Class_Id = 2464  AND UWMA.SOURCE_WORKFLOW_META_PROCESS_ID =T.process_def_id  AND UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.activity_def_id INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.PROCESS_ID\n"
     "SELECT max(obj_id) from PLM2024.dbo.T_WfParticipantInst\n"
     "SELECT NEXT VALUE FOR seq_id_workflow_participant\n"
     "ALTER SEQUENCE seq_id_workflow_participant RESTART WITH 991"},
    {Oracle, "participants",
     "INSERT INTO U_WfParticipantInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_process_id, workflow_meta_activity_id) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_participant', T.OBJ_ID, UWMA.WORKFLOW_META_PROCESS_ID, UWMA.WORKFLOW_META_ACTIVITY_ID FROM plmuser.T_WfParticipantInst T INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466   AND REL_WF.ROLEB_ID = T.PROCESS_ID AND REL_WF.ROLEA_CLASS_ID = 2464 INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.Source_Object_Id = REL_WF.ROLEA_ID  AND UWMA.Source_Class_Id = 2464  AND UWMA.SOURCE_WORKFLOW_META_PROCESS_ID =T.process_def_id  AND UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.activity_def_id INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.PROCESS_ID\n"
     "SELECT max(obj_id) from plmuser.T_WfParticipantInst\n"
     "SELECT seq_id_workflow_participant.nextval from dual\n"
     "DROP SEQUENCE seq_id_workflow_participant\n"
     "CREATE SEQUENCE seq_id_workflow_participant START WITH 991 INCREMENT BY 1 NOCYCLE CACHE 3"},
    {PG, "participants",
     "INSERT INTO U_WfParticipantInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_process_id, workflow_meta_activity_id) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_participant', T.OBJ_ID, UWMA.WORKFLOW_META_PROCESS_ID, UWMA.WORKFLOW_META_ACTIVITY_ID FROM plmuser.T_WfParticipantInst T INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466   AND REL_WF.ROLEB_ID = T.PROCESS_ID AND REL_WF.ROLEA_CLASS_ID = 2464 INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.Source_Object_Id = REL_WF.ROLEA_ID  AND UWMA.Source_Class_Id = 2464  AND UWMA.SOURCE_WORKFLOW_META_PROCESS_ID =T.process_def_id  AND UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.activity_def_id INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.PROCESS_ID\n"
     "SELECT max(obj_id) from plmuser.T_WfParticipantInst\n"
     "SELECT nextval('seq_id_workflow_participant')\n"
     "DROP SEQUENCE seq_id_workflow_participant\n"
     "CREATE SEQUENCE seq_id_workflow_participant START WITH 991 CACHE 3"},
    // Dynamic performers draw participant ids; no restart.
    {SQLServer, "dynamic performers",
     "INSERT INTO U_WFDynamicPerform (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_process_id, workflow_meta_activity_id) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_participant', next value for seq_id_workflow_participant, UWMA.WORKFLOW_META_PROCESS_ID, UWMA.WORKFLOW_META_ACTIVITY_ID FROM PLM2024.dbo.T_WFDynamicPerform T INNER JOIN PLM2024.dbo.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466   AND REL_WF.ROLEB_ID = T.process_ins_id AND REL_WF.ROLEA_CLASS_ID = 2464 INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.Source_Object_Id = REL_WF.ROLEA_ID  AND UWMA.Source_Class_Id = 2464  AND UWMA.SOURCE_WORKFLOW_META_PROCESS_ID =T.process_def_id  AND UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.activity_def_id INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.process_ins_id"},
    {Oracle, "dynamic performers",
     "INSERT INTO U_WFDynamicPerform (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_process_id, workflow_meta_activity_id) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_participant', seq_id_workflow_participant.nextval, UWMA.WORKFLOW_META_PROCESS_ID, UWMA.WORKFLOW_META_ACTIVITY_ID FROM plmuser.T_WFDynamicPerform T INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466   AND REL_WF.ROLEB_ID = T.process_ins_id AND REL_WF.ROLEA_CLASS_ID = 2464 INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.Source_Object_Id = REL_WF.ROLEA_ID  AND UWMA.Source_Class_Id = 2464  AND UWMA.SOURCE_WORKFLOW_META_PROCESS_ID =T.process_def_id  AND UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.activity_def_id INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.process_ins_id"},
    {PG, "dynamic performers",
     "INSERT INTO U_WFDynamicPerform (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_process_id, workflow_meta_activity_id) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_participant', nextval('seq_id_workflow_participant'), UWMA.WORKFLOW_META_PROCESS_ID, UWMA.WORKFLOW_META_ACTIVITY_ID FROM plmuser.T_WFDynamicPerform T INNER JOIN plmuser.T_WFTemplateProcess REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466   AND REL_WF.ROLEB_ID = T.process_ins_id AND REL_WF.ROLEA_CLASS_ID = 2464 INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.Source_Object_Id = REL_WF.ROLEA_ID  AND UWMA.Source_Class_Id = 2464  AND UWMA.SOURCE_WORKFLOW_META_PROCESS_ID =T.process_def_id  AND UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.activity_def_id INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.process_ins_id"},
    // The template ids joined per database; the records keep their ids.
    {SQLServer, "delegations",
     "INSERT INTO U_DelegateData (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_template_ids) SELECT T.CLASS_ID, T.OBJ_ID, 'delegate_strategy', T.OBJ_ID, STUFF(   (SELECT ', ' + WORKFLOW_META_TEMPLATE_ID FROM U_WORKFLOW_META_TEMPLATE UWMT WHERE UWMT.Source_Class_Id = 2463 AND UWMT.Source_Object_Id IN (SELECT ROLEB_ID from PLM2024.dbo.T_DelegateDataWFTemplate REL where REL.ROLEA_CLASS_ID = T.CLASS_ID AND REL.ROLEA_ID = T.Obj_Id  AND REL.Roleb_Class_Id = 2463) FOR XML PATH(''), TYPE).value('.', 'NVARCHAR(MAX)'), 1, 2, '') FROM PLM2024.dbo.T_DelegateData T\n"
     "SELECT max(obj_id) from PLM2024.dbo.T_DelegateData\n"
     "SELECT NEXT VALUE FOR seq_id_delegate_strategy\n"
     "ALTER SEQUENCE seq_id_delegate_strategy RESTART WITH 991"},
    {Oracle, "delegations",
     "INSERT INTO U_DelegateData (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_template_ids) SELECT T.CLASS_ID, T.OBJ_ID, 'delegate_strategy', T.OBJ_ID, (SELECT LISTAGG(WORKFLOW_META_TEMPLATE_ID, ', ') WITHIN GROUP (ORDER BY WORKFLOW_META_TEMPLATE_ID) FROM U_WORKFLOW_META_TEMPLATE UWMT WHERE UWMT.Source_Class_Id = 2463 AND UWMT.Source_Object_Id IN (SELECT ROLEB_ID from plmuser.T_DelegateDataWFTemplate REL where REL.ROLEA_CLASS_ID = T.CLASS_ID AND REL.ROLEA_ID = T.Obj_Id  AND REL.Roleb_Class_Id = 2463)) FROM plmuser.T_DelegateData T\n"
     "SELECT max(obj_id) from plmuser.T_DelegateData\n"
     "SELECT seq_id_delegate_strategy.nextval from dual\n"
     "DROP SEQUENCE seq_id_delegate_strategy\n"
     "CREATE SEQUENCE seq_id_delegate_strategy START WITH 991 INCREMENT BY 1 NOCYCLE CACHE 3"},
    {PG, "delegations",
     "INSERT INTO U_DelegateData (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, workflow_meta_template_ids) SELECT T.CLASS_ID, T.OBJ_ID, 'delegate_strategy', T.OBJ_ID, (SELECT string_agg(WORKFLOW_META_TEMPLATE_ID, ', ') FROM U_WORKFLOW_META_TEMPLATE UWMT WHERE UWMT.Source_Class_Id = 2463 AND UWMT.Source_Object_Id IN (SELECT ROLEB_ID from plmuser.T_DelegateDataWFTemplate REL where REL.ROLEA_CLASS_ID = T.CLASS_ID AND REL.ROLEA_ID = T.Obj_Id  AND REL.Roleb_Class_Id = 2463)) FROM plmuser.T_DelegateData T\n"
     "SELECT max(obj_id) from plmuser.T_DelegateData\n"
     "SELECT nextval('seq_id_delegate_strategy')\n"
     "DROP SEQUENCE seq_id_delegate_strategy\n"
     "CREATE SEQUENCE seq_id_delegate_strategy START WITH 991 CACHE 3"},
    {SQLServer, "opinion targets",
     "INSERT INTO T_opinion_to_target (internal_name, object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id) SELECT 'opinion_to_target', next value for seq_id_opinion_to_target, 'opinion', T.OBJ_ID, UCM.internal_name, T.source_object_id FROM PLM2024.dbo.T_Opinion T INNER JOIN U_CLASS_MAPPING UCM ON UCM.SOURCE_CLASS_ID = T.source_class_id INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID"},
    {Oracle, "opinion targets",
     "INSERT INTO T_opinion_to_target (internal_name, object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id) SELECT 'opinion_to_target', seq_id_opinion_to_target.nextval, 'opinion', T.OBJ_ID, UCM.internal_name, T.source_object_id FROM plmuser.T_Opinion T INNER JOIN U_CLASS_MAPPING UCM ON UCM.SOURCE_CLASS_ID = T.source_class_id INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID"},
    {PG, "opinion targets",
     "INSERT INTO T_opinion_to_target (internal_name, object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id) SELECT 'opinion_to_target', nextval('seq_id_opinion_to_target'), 'opinion', T.OBJ_ID, UCM.internal_name, T.source_object_id FROM plmuser.T_Opinion T INNER JOIN U_CLASS_MAPPING UCM ON UCM.SOURCE_CLASS_ID = T.source_class_id INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID"},
    {SQLServer, "process opinions",
     "INSERT INTO T_workflow_process_to_opinion (internal_name, object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id) SELECT 'workflow_process_to_opinion', next value for seq_id_workflow_process_to_opinion, 'workflow_process', T.wfprocess_object_id, 'opinion', T.OBJ_ID FROM PLM2024.dbo.T_Opinion T INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID"},
    {Oracle, "process opinions",
     "INSERT INTO T_workflow_process_to_opinion (internal_name, object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id) SELECT 'workflow_process_to_opinion', seq_id_workflow_process_to_opinion.nextval, 'workflow_process', T.wfprocess_object_id, 'opinion', T.OBJ_ID FROM plmuser.T_Opinion T INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID"},
    {PG, "process opinions",
     "INSERT INTO T_workflow_process_to_opinion (internal_name, object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id) SELECT 'workflow_process_to_opinion', nextval('seq_id_workflow_process_to_opinion'), 'workflow_process', T.wfprocess_object_id, 'opinion', T.OBJ_ID FROM plmuser.T_Opinion T INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID"},
    // Role-B classes 1001, 6501 (passed over), 1003 (no middle table) and
    // 1020; a link is recorded once.
    {SQLServer, "opinion links",
     "SELECT DISTINCT roleB_class_id AS CLASS_ID FROM PLM2024.dbo.T_OpinionToTargetLink\n"
     "select * from sysobjects where name=? and xtype='U'\n"
     "select * from sysobjects where name=? and xtype='U'\n"
     "select * from sysobjects where name=? and xtype='U'\n"
     "INSERT INTO U_OpinionToTargetLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, roleb_object_id, roleb_internal_name) SELECT T.CLASS_ID, T.OBJ_ID, 'opinion_to_target', next value for seq_id_opinion_to_target, UBM.OBJECT_ID, UBM.internal_name FROM PLM2024.dbo.T_OpinionToTargetLink T INNER JOIN U_Part UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID WHERE NOT EXISTS (SELECT 1 FROM U_OpinionToTargetLink D WHERE D.SOURCE_OBJECT_ID = T.OBJ_ID)\n"
     "INSERT INTO U_OpinionToTargetLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, roleb_object_id, roleb_internal_name) SELECT T.CLASS_ID, T.OBJ_ID, 'opinion_to_target', next value for seq_id_opinion_to_target, UBM.OBJECT_ID, UBM.internal_name FROM PLM2024.dbo.T_OpinionToTargetLink T INNER JOIN U_StandardPart UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID WHERE NOT EXISTS (SELECT 1 FROM U_OpinionToTargetLink D WHERE D.SOURCE_OBJECT_ID = T.OBJ_ID)"},
    {Oracle, "opinion links",
     "SELECT DISTINCT roleB_class_id AS CLASS_ID FROM plmuser.T_OpinionToTargetLink\n"
     "SELECT * FROM USER_OBJECTS WHERE UPPER(OBJECT_NAME) = ?\n"
     "SELECT * FROM USER_OBJECTS WHERE UPPER(OBJECT_NAME) = ?\n"
     "SELECT * FROM USER_OBJECTS WHERE UPPER(OBJECT_NAME) = ?\n"
     "INSERT INTO U_OpinionToTargetLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, roleb_object_id, roleb_internal_name) SELECT T.CLASS_ID, T.OBJ_ID, 'opinion_to_target', seq_id_opinion_to_target.nextval, UBM.OBJECT_ID, UBM.internal_name FROM plmuser.T_OpinionToTargetLink T INNER JOIN U_Part UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID WHERE NOT EXISTS (SELECT 1 FROM U_OpinionToTargetLink D WHERE D.SOURCE_OBJECT_ID = T.OBJ_ID)\n"
     "INSERT INTO U_OpinionToTargetLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, roleb_object_id, roleb_internal_name) SELECT T.CLASS_ID, T.OBJ_ID, 'opinion_to_target', seq_id_opinion_to_target.nextval, UBM.OBJECT_ID, UBM.internal_name FROM plmuser.T_OpinionToTargetLink T INNER JOIN U_StandardPart UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID WHERE NOT EXISTS (SELECT 1 FROM U_OpinionToTargetLink D WHERE D.SOURCE_OBJECT_ID = T.OBJ_ID)"},
    {PG, "opinion links",
     "SELECT DISTINCT roleB_class_id AS CLASS_ID FROM plmuser.T_OpinionToTargetLink\n"
     "select c.relname from pg_class as c,pg_roles as o where c.relowner=o.oid and o.rolname=current_user and c.relkind='r' and c.relname = ?\n"
     "select c.relname from pg_class as c,pg_roles as o where c.relowner=o.oid and o.rolname=current_user and c.relkind='r' and c.relname = ?\n"
     "select c.relname from pg_class as c,pg_roles as o where c.relowner=o.oid and o.rolname=current_user and c.relkind='r' and c.relname = ?\n"
     "INSERT INTO U_OpinionToTargetLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, roleb_object_id, roleb_internal_name) SELECT T.CLASS_ID, T.OBJ_ID, 'opinion_to_target', nextval('seq_id_opinion_to_target'), UBM.OBJECT_ID, UBM.internal_name FROM plmuser.T_OpinionToTargetLink T INNER JOIN U_Part UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID WHERE NOT EXISTS (SELECT 1 FROM U_OpinionToTargetLink D WHERE D.SOURCE_OBJECT_ID = T.OBJ_ID)\n"
     "INSERT INTO U_OpinionToTargetLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, roleb_object_id, roleb_internal_name) SELECT T.CLASS_ID, T.OBJ_ID, 'opinion_to_target', nextval('seq_id_opinion_to_target'), UBM.OBJECT_ID, UBM.internal_name FROM plmuser.T_OpinionToTargetLink T INNER JOIN U_StandardPart UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID WHERE NOT EXISTS (SELECT 1 FROM U_OpinionToTargetLink D WHERE D.SOURCE_OBJECT_ID = T.OBJ_ID)"},
    {SQLServer, "opinion links none",
     "SELECT DISTINCT roleB_class_id AS CLASS_ID FROM PLM2024.dbo.T_OpinionToTargetLink"},
    {Oracle, "opinion links none",
     "SELECT DISTINCT roleB_class_id AS CLASS_ID FROM plmuser.T_OpinionToTargetLink"},
    {PG, "opinion links none",
     "SELECT DISTINCT roleB_class_id AS CLASS_ID FROM plmuser.T_OpinionToTargetLink"},
    // One link per (process, opinion); PostgreSQL compares the numeric
    // activity definition as text.
    {SQLServer, "opinion link processes",
     "INSERT INTO t_workflow_process_to_opinion (internal_name, object_id, roleA_object_id, roleA_internal_name, roleB_object_id, roleB_internal_name, workflow_process_object_id, workflow_meta_process_name, workflow_meta_activity_id, workflow_meta_activity_name, workflow_activity_object_id, workflow_task_object_id) SELECT 'workflow_process_to_opinion', next value for seq_id_workflow_process_to_opinion, P.wfprocess_object_id, 'workflow_process', P.opinion_object_id, 'opinion', P.wfprocess_object_id, P.process_name, P.workflow_meta_activity_id, P.activity_name, P.wfactivity_object_id, P.task_object_id FROM (SELECT DISTINCT T.wfprocess_object_id, UOPN.OBJECT_ID AS opinion_object_id, TWFP.name AS process_name, UWMA.workflow_meta_activity_id, TWAI.name AS activity_name, TOPN.wfactivity_object_id, TOPN.source_object_id AS task_object_id FROM PLM2024.dbo.T_OpinionToTargetLink T INNER JOIN U_Opinion UOPN ON UOPN.SOURCE_CLASS_ID = 1050   AND UOPN.SOURCE_OBJECT_ID = T.roleA_id INNER JOIN PLM2024.dbo.T_opinion TOPN ON TOPN.OBJ_ID = T.roleA_id INNER JOIN PLM2024.dbo.T_WFProcessIns TWFP ON TWFP.OBJ_ID = T.wfprocess_object_id INNER JOIN PLM2024.dbo.T_WFTemplateProcess TWTP on TWTP.roleB_id = T.wfprocess_object_id  AND TWTP.Roleb_Class_Id = 2466 INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.source_class_id=2464  AND UWMA.source_object_id = TWTP.rolea_id  AND UWMA.Source_Workflow_Meta_Process_Id = TWFP.Process_Def_Id  AND UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = TOPN.wfactivity_def_id INNER JOIN PLM2024.dbo.T_WFActivityInst TWAI on TWAI.obj_id = TOPN.wfactivity_object_id INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID WHERE NOT EXISTS (SELECT 1 FROM t_workflow_process_to_opinion E WHERE E.rolea_object_id = T.wfprocess_object_id AND E.roleb_object_id = UOPN.OBJECT_ID)) P"},
    {Oracle, "opinion link processes",
     "INSERT INTO t_workflow_process_to_opinion (internal_name, object_id, roleA_object_id, roleA_internal_name, roleB_object_id, roleB_internal_name, workflow_process_object_id, workflow_meta_process_name, workflow_meta_activity_id, workflow_meta_activity_name, workflow_activity_object_id, workflow_task_object_id) SELECT 'workflow_process_to_opinion', seq_id_workflow_process_to_opinion.nextval, P.wfprocess_object_id, 'workflow_process', P.opinion_object_id, 'opinion', P.wfprocess_object_id, P.process_name, P.workflow_meta_activity_id, P.activity_name, P.wfactivity_object_id, P.task_object_id FROM (SELECT DISTINCT T.wfprocess_object_id, UOPN.OBJECT_ID AS opinion_object_id, TWFP.name AS process_name, UWMA.workflow_meta_activity_id, TWAI.name AS activity_name, TOPN.wfactivity_object_id, TOPN.source_object_id AS task_object_id FROM plmuser.T_OpinionToTargetLink T INNER JOIN U_Opinion UOPN ON UOPN.SOURCE_CLASS_ID = 1050   AND UOPN.SOURCE_OBJECT_ID = T.roleA_id INNER JOIN plmuser.T_opinion TOPN ON TOPN.OBJ_ID = T.roleA_id INNER JOIN plmuser.T_WFProcessIns TWFP ON TWFP.OBJ_ID = T.wfprocess_object_id INNER JOIN plmuser.T_WFTemplateProcess TWTP on TWTP.roleB_id = T.wfprocess_object_id  AND TWTP.Roleb_Class_Id = 2466 INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.source_class_id=2464  AND UWMA.source_object_id = TWTP.rolea_id  AND UWMA.Source_Workflow_Meta_Process_Id = TWFP.Process_Def_Id  AND UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = TOPN.wfactivity_def_id INNER JOIN plmuser.T_WFActivityInst TWAI on TWAI.obj_id = TOPN.wfactivity_object_id INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID WHERE NOT EXISTS (SELECT 1 FROM t_workflow_process_to_opinion E WHERE E.rolea_object_id = T.wfprocess_object_id AND E.roleb_object_id = UOPN.OBJECT_ID)) P"},
    {PG, "opinion link processes",
     "INSERT INTO t_workflow_process_to_opinion (internal_name, object_id, roleA_object_id, roleA_internal_name, roleB_object_id, roleB_internal_name, workflow_process_object_id, workflow_meta_process_name, workflow_meta_activity_id, workflow_meta_activity_name, workflow_activity_object_id, workflow_task_object_id) SELECT 'workflow_process_to_opinion', nextval('seq_id_workflow_process_to_opinion'), P.wfprocess_object_id, 'workflow_process', P.opinion_object_id, 'opinion', P.wfprocess_object_id, P.process_name, P.workflow_meta_activity_id, P.activity_name, P.wfactivity_object_id, P.task_object_id FROM (SELECT DISTINCT T.wfprocess_object_id, UOPN.OBJECT_ID AS opinion_object_id, TWFP.name AS process_name, UWMA.workflow_meta_activity_id, TWAI.name AS activity_name, TOPN.wfactivity_object_id, TOPN.source_object_id AS task_object_id FROM plmuser.T_OpinionToTargetLink T INNER JOIN U_Opinion UOPN ON UOPN.SOURCE_CLASS_ID = 1050   AND UOPN.SOURCE_OBJECT_ID = T.roleA_id INNER JOIN plmuser.T_opinion TOPN ON TOPN.OBJ_ID = T.roleA_id INNER JOIN plmuser.T_WFProcessIns TWFP ON TWFP.OBJ_ID = T.wfprocess_object_id INNER JOIN plmuser.T_WFTemplateProcess TWTP on TWTP.roleB_id = T.wfprocess_object_id  AND TWTP.Roleb_Class_Id = 2466 INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.source_class_id=2464  AND UWMA.source_object_id = TWTP.rolea_id  AND UWMA.Source_Workflow_Meta_Process_Id = TWFP.Process_Def_Id  AND UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = CAST(TOPN.wfactivity_def_id AS TEXT) INNER JOIN plmuser.T_WFActivityInst TWAI on TWAI.obj_id = TOPN.wfactivity_object_id INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID WHERE NOT EXISTS (SELECT 1 FROM t_workflow_process_to_opinion E WHERE E.rolea_object_id = T.wfprocess_object_id AND E.roleb_object_id = UOPN.OBJECT_ID)) P"},
    // Review objects keep their ids, whatever their class.
    {SQLServer, "review links",
     "SELECT DISTINCT roleB_class_id AS CLASS_ID FROM PLM2024.dbo.T_WFWorkitemReviewObjectLink\n"
     "INSERT INTO U_WFWorkitemReviewObjectLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_task_to_review_object', T.OBJ_ID, UAM.OBJECT_ID, UAM.internal_name, UBM.OBJECT_ID, UBM.internal_name FROM PLM2024.dbo.T_WFWorkitemReviewObjectLink T INNER JOIN U_WFWorkitem UAM ON UAM.SOURCE_CLASS_ID = T.roleA_class_id   AND UAM.SOURCE_OBJECT_ID = T.roleA_id INNER JOIN U_Part UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id WHERE NOT EXISTS (SELECT 1 FROM U_WFWorkitemReviewObjectLink D WHERE D.SOURCE_OBJECT_ID = T.OBJ_ID)\n"
     "INSERT INTO U_WFWorkitemReviewObjectLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_task_to_review_object', T.OBJ_ID, UAM.OBJECT_ID, UAM.internal_name, UBM.OBJECT_ID, UBM.internal_name FROM PLM2024.dbo.T_WFWorkitemReviewObjectLink T INNER JOIN U_WFWorkitem UAM ON UAM.SOURCE_CLASS_ID = T.roleA_class_id   AND UAM.SOURCE_OBJECT_ID = T.roleA_id INNER JOIN U_StandardPart UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id WHERE NOT EXISTS (SELECT 1 FROM U_WFWorkitemReviewObjectLink D WHERE D.SOURCE_OBJECT_ID = T.OBJ_ID)\n"
     "SELECT max(obj_id) from PLM2024.dbo.T_WFWorkitemReviewObjectLink\n"
     "SELECT NEXT VALUE FOR seq_id_workflow_task_to_review_object\n"
     "ALTER SEQUENCE seq_id_workflow_task_to_review_object RESTART WITH 991"},
    {Oracle, "review links",
     "SELECT DISTINCT roleB_class_id AS CLASS_ID FROM plmuser.T_WFWorkitemReviewObjectLink\n"
     "INSERT INTO U_WFWorkitemReviewObjectLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_task_to_review_object', T.OBJ_ID, UAM.OBJECT_ID, UAM.internal_name, UBM.OBJECT_ID, UBM.internal_name FROM plmuser.T_WFWorkitemReviewObjectLink T INNER JOIN U_WFWorkitem UAM ON UAM.SOURCE_CLASS_ID = T.roleA_class_id   AND UAM.SOURCE_OBJECT_ID = T.roleA_id INNER JOIN U_Part UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id WHERE NOT EXISTS (SELECT 1 FROM U_WFWorkitemReviewObjectLink D WHERE D.SOURCE_OBJECT_ID = T.OBJ_ID)\n"
     "INSERT INTO U_WFWorkitemReviewObjectLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_task_to_review_object', T.OBJ_ID, UAM.OBJECT_ID, UAM.internal_name, UBM.OBJECT_ID, UBM.internal_name FROM plmuser.T_WFWorkitemReviewObjectLink T INNER JOIN U_WFWorkitem UAM ON UAM.SOURCE_CLASS_ID = T.roleA_class_id   AND UAM.SOURCE_OBJECT_ID = T.roleA_id INNER JOIN U_StandardPart UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id WHERE NOT EXISTS (SELECT 1 FROM U_WFWorkitemReviewObjectLink D WHERE D.SOURCE_OBJECT_ID = T.OBJ_ID)\n"
     "SELECT max(obj_id) from plmuser.T_WFWorkitemReviewObjectLink\n"
     "SELECT seq_id_workflow_task_to_review_object.nextval from dual\n"
     "DROP SEQUENCE seq_id_workflow_task_to_review_object\n"
     "CREATE SEQUENCE seq_id_workflow_task_to_review_object START WITH 991 INCREMENT BY 1 NOCYCLE CACHE 3"},
    {PG, "review links",
     "SELECT DISTINCT roleB_class_id AS CLASS_ID FROM plmuser.T_WFWorkitemReviewObjectLink\n"
     "INSERT INTO U_WFWorkitemReviewObjectLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_task_to_review_object', T.OBJ_ID, UAM.OBJECT_ID, UAM.internal_name, UBM.OBJECT_ID, UBM.internal_name FROM plmuser.T_WFWorkitemReviewObjectLink T INNER JOIN U_WFWorkitem UAM ON UAM.SOURCE_CLASS_ID = T.roleA_class_id   AND UAM.SOURCE_OBJECT_ID = T.roleA_id INNER JOIN U_Part UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id WHERE NOT EXISTS (SELECT 1 FROM U_WFWorkitemReviewObjectLink D WHERE D.SOURCE_OBJECT_ID = T.OBJ_ID)\n"
     "INSERT INTO U_WFWorkitemReviewObjectLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name) SELECT T.CLASS_ID, T.OBJ_ID, 'workflow_task_to_review_object', T.OBJ_ID, UAM.OBJECT_ID, UAM.internal_name, UBM.OBJECT_ID, UBM.internal_name FROM plmuser.T_WFWorkitemReviewObjectLink T INNER JOIN U_WFWorkitem UAM ON UAM.SOURCE_CLASS_ID = T.roleA_class_id   AND UAM.SOURCE_OBJECT_ID = T.roleA_id INNER JOIN U_StandardPart UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id WHERE NOT EXISTS (SELECT 1 FROM U_WFWorkitemReviewObjectLink D WHERE D.SOURCE_OBJECT_ID = T.OBJ_ID)\n"
     "SELECT max(obj_id) from plmuser.T_WFWorkitemReviewObjectLink\n"
     "SELECT nextval('seq_id_workflow_task_to_review_object')\n"
     "DROP SEQUENCE seq_id_workflow_task_to_review_object\n"
     "CREATE SEQUENCE seq_id_workflow_task_to_review_object START WITH 991 CACHE 3"},
    // Role B: the form as the form migration took it.
    {SQLServer, "form processes",
     "INSERT INTO t_workflow_process_to_opinion (object_id, internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name, workflow_process_object_id, workflow_activity_object_id, workflow_task_object_id) SELECT next value for seq_id_workflow_process_to_opinion, 'workflow_process_to_opinion', TWF.root_process_id, 'workflow_process', UFM.OBJECT_ID, UFM.internal_name, TWF.process_id, TWF.activity_id, REL.roleA_ID FROM (SELECT * FROM PLM2024.dbo.T_WFWorkitemToForm   WHERE ROLEB_ID IN (SELECT SOURCE_OBJECT_ID FROM U_WFWorkitemForm)  ) REL INNER JOIN U_WFWorkitem UAM ON UAM.SOURCE_CLASS_ID = REL.roleA_class_id   AND UAM.SOURCE_OBJECT_ID = REL.roleA_id INNER JOIN U_WFWorkitemForm UFM ON UFM.SOURCE_CLASS_ID = REL.roleB_class_id AND UFM.SOURCE_OBJECT_ID = REL.roleB_id INNER JOIN PLM2024.dbo.T_WFWorkitem TWF ON TWF.OBJ_ID = REL.roleA_id WHERE NOT EXISTS (SELECT 1 FROM t_workflow_process_to_opinion E WHERE E.rolea_object_id = TWF.root_process_id AND E.roleb_object_id = UFM.OBJECT_ID)"},
    {Oracle, "form processes",
     "INSERT INTO t_workflow_process_to_opinion (object_id, internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name, workflow_process_object_id, workflow_activity_object_id, workflow_task_object_id) SELECT seq_id_workflow_process_to_opinion.nextval, 'workflow_process_to_opinion', TWF.root_process_id, 'workflow_process', UFM.OBJECT_ID, UFM.internal_name, TWF.process_id, TWF.activity_id, REL.roleA_ID FROM (SELECT * FROM plmuser.T_WFWorkitemToForm   WHERE ROLEB_ID IN (SELECT SOURCE_OBJECT_ID FROM U_WFWorkitemForm)  ) REL INNER JOIN U_WFWorkitem UAM ON UAM.SOURCE_CLASS_ID = REL.roleA_class_id   AND UAM.SOURCE_OBJECT_ID = REL.roleA_id INNER JOIN U_WFWorkitemForm UFM ON UFM.SOURCE_CLASS_ID = REL.roleB_class_id AND UFM.SOURCE_OBJECT_ID = REL.roleB_id INNER JOIN plmuser.T_WFWorkitem TWF ON TWF.OBJ_ID = REL.roleA_id WHERE NOT EXISTS (SELECT 1 FROM t_workflow_process_to_opinion E WHERE E.rolea_object_id = TWF.root_process_id AND E.roleb_object_id = UFM.OBJECT_ID)"},
    {PG, "form processes",
     "INSERT INTO t_workflow_process_to_opinion (object_id, internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name, workflow_process_object_id, workflow_activity_object_id, workflow_task_object_id) SELECT nextval('seq_id_workflow_process_to_opinion'), 'workflow_process_to_opinion', TWF.root_process_id, 'workflow_process', UFM.OBJECT_ID, UFM.internal_name, TWF.process_id, TWF.activity_id, REL.roleA_ID FROM (SELECT * FROM plmuser.T_WFWorkitemToForm   WHERE ROLEB_ID IN (SELECT SOURCE_OBJECT_ID FROM U_WFWorkitemForm)  ) REL INNER JOIN U_WFWorkitem UAM ON UAM.SOURCE_CLASS_ID = REL.roleA_class_id   AND UAM.SOURCE_OBJECT_ID = REL.roleA_id INNER JOIN U_WFWorkitemForm UFM ON UFM.SOURCE_CLASS_ID = REL.roleB_class_id AND UFM.SOURCE_OBJECT_ID = REL.roleB_id INNER JOIN plmuser.T_WFWorkitem TWF ON TWF.OBJ_ID = REL.roleA_id WHERE NOT EXISTS (SELECT 1 FROM t_workflow_process_to_opinion E WHERE E.rolea_object_id = TWF.root_process_id AND E.roleb_object_id = UFM.OBJECT_ID)"},
    // The selection as the process fill reads it, behind a WHERE; a process
    // instance without a template id is not asked about.
    {SQLServer, "selected processes",
     "SELECT COUNT(*) FROM PLM2024.dbo.T_WFProcessIns T WHERE 1 = 1  and ((T.state!=2 and (T.creationdate between ? and ?)) or (T.state=2)) "},
    {Oracle, "selected processes",
     "SELECT COUNT(*) FROM plmuser.T_WFProcessIns T WHERE 1 = 1  and ((T.state!=2 and (T.creationdate between ? and ?)) or (T.state=2)) "},
    {PG, "selected processes",
     "SELECT COUNT(*) FROM plmuser.T_WFProcessIns T WHERE 1 = 1  and ((T.state!=2 and (T.creationdate between ? and ?)) or (T.state=2)) "},
    {SQLServer, "unmigrated templates",
     "SELECT T.OBJ_ID, T.Template_Id FROM PLM2024.dbo.T_WFProcessIns T WHERE T.Template_Id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM U_WORKFLOW_META_TEMPLATE UWMT WHERE UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463)  and ((T.state!=2 and (T.creationdate between ? and ?)) or (T.state=2))  ORDER BY T.Template_Id, T.OBJ_ID"},
    {Oracle, "unmigrated templates",
     "SELECT T.OBJ_ID, T.Template_Id FROM plmuser.T_WFProcessIns T WHERE T.Template_Id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM U_WORKFLOW_META_TEMPLATE UWMT WHERE UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463)  and ((T.state!=2 and (T.creationdate between ? and ?)) or (T.state=2))  ORDER BY T.Template_Id, T.OBJ_ID"},
    {PG, "unmigrated templates",
     "SELECT T.OBJ_ID, T.Template_Id FROM plmuser.T_WFProcessIns T WHERE T.Template_Id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM U_WORKFLOW_META_TEMPLATE UWMT WHERE UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463)  and ((T.state!=2 and (T.creationdate between ? and ?)) or (T.state=2))  ORDER BY T.Template_Id, T.OBJ_ID"},
    {SQLServer, "unmigrated templates all",
     "SELECT T.OBJ_ID, T.Template_Id FROM PLM2024.dbo.T_WFProcessIns T WHERE T.Template_Id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM U_WORKFLOW_META_TEMPLATE UWMT WHERE UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463)  ORDER BY T.Template_Id, T.OBJ_ID"},
    {Oracle, "unmigrated templates all",
     "SELECT T.OBJ_ID, T.Template_Id FROM plmuser.T_WFProcessIns T WHERE T.Template_Id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM U_WORKFLOW_META_TEMPLATE UWMT WHERE UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463)  ORDER BY T.Template_Id, T.OBJ_ID"},
    {PG, "unmigrated templates all",
     "SELECT T.OBJ_ID, T.Template_Id FROM plmuser.T_WFProcessIns T WHERE T.Template_Id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM U_WORKFLOW_META_TEMPLATE UWMT WHERE UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463)  ORDER BY T.Template_Id, T.OBJ_ID"},
    // The migrator's own texts.
    {SQLServer, "opinion where",
     " WHERE OBJ_ID NOT IN  (SELECT RoleA_object_id FROM t_opinion_to_target)  AND OBJ_ID NOT IN  (SELECT RoleA_id FROM PLM2024.dbo.t_OpinionToTargetLink WHERE ROLEB_CLASS_ID IN (6501, 6503)) "},
    {Oracle, "opinion where",
     " WHERE OBJ_ID NOT IN  (SELECT RoleA_object_id FROM t_opinion_to_target)  AND OBJ_ID NOT IN  (SELECT RoleA_id FROM plmuser.t_OpinionToTargetLink WHERE ROLEB_CLASS_ID IN (6501, 6503)) "},
    {PG, "opinion where",
     " WHERE OBJ_ID NOT IN  (SELECT RoleA_object_id FROM t_opinion_to_target)  AND OBJ_ID NOT IN  (SELECT RoleA_id FROM plmuser.t_OpinionToTargetLink WHERE ROLEB_CLASS_ID IN (6501, 6503)) "},
    {SQLServer, "handler fix-up",
     "UPDATE t_opinion SET handler_object_id = LASTMODIFIER_OBJECT_ID WHERE EXISTS (SELECT 1 FROM U_Opinion m WHERE m.object_id = t_opinion.object_id AND m.internal_name = t_opinion.internal_name)"},
    {Oracle, "handler fix-up",
     "UPDATE t_opinion SET handler_object_id = LASTMODIFIER_OBJECT_ID WHERE EXISTS (SELECT 1 FROM U_Opinion m WHERE m.object_id = t_opinion.object_id AND m.internal_name = t_opinion.internal_name)"},
    {PG, "handler fix-up",
     "UPDATE t_opinion SET handler_object_id = LASTMODIFIER_OBJECT_ID WHERE EXISTS (SELECT 1 FROM U_Opinion m WHERE m.object_id = t_opinion.object_id AND m.internal_name = t_opinion.internal_name)"},
    };
    // Returned by reference, so the vector lives for the whole test run.
    return cases;
}

// Checks the recorded statements of every database against the goldens.
TEST(WorkflowSqlGolden, StatementsOfEachDatabase)
{
    // Statements is passed as a function rather than called here. Which types it runs for and how
    // mismatches are reported is left to ExpectStatements and the types the cases name.
    coremovertest::ExpectStatements(Statements, Cases());
}

// The workflow factory rejects a database type it has no layer for. It throws a code, and the same
// text is logged under the factory's name.
TEST(WorkflowSqlGolden, AnOtherDatabaseTypeMakesNoLayer)
{
    // A valid PostgreSQL base layer, so the failure below comes from the type argument alone.
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(PG);
    // 0 and 4 are cast to DBType unchecked, so the factory itself must reject them.
    for (int32_t type : {0, 4}) {
        SCOPED_TRACE(type);
        // A capture per iteration, so a record left by the first type cannot satisfy the check for
        // the second.
        testsupport::LogCapture log;
        std::string text;
        // CodeOf returns the thrown code and fills text with the message. The code is compared as
        // an int32_t, so the hex constant is cast.
        EXPECT_EQ(testsupport::CodeOf(
                      [&] { CUpgradeDatabaseWorkflow2024Factory::CreateUpgradeDatabase(static_cast<DBType>(type), layer); },
                      &text),
                  static_cast<int32_t>(0xA4C00110));
        // The message names the type by its number, for example "dbType=4".
        const std::string expected = "Not supported database type. dbType=" + std::to_string(type);
        // The thrown text carries the code appended as "<hr=0xA4C00110>".
        EXPECT_EQ(text, expected + "<hr=0xA4C00110>");
        // The logged record has the same text, suffix included, under the factory's own function
        // name.
        EXPECT_TRUE(log.Has("CUpgradeDatabaseWorkflow2024Factory::CreateUpgradeDatabase", expected + "<hr=0xA4C00110>"));
    }
}

}  // namespace
