// Golden texts of every statement of the change handlers for SQL Server and
// Oracle, which cannot run here, beside the PostgreSQL ones: middle tables,
// their fill, applicants and departments, states, workflow templates,
// classification (a Chinese form, quotes in the values), and the link
// queries, inserts and tests. Table tests are left out (see ChangeHandlerTest).
#include "ChangeRecording.h"

#include "testsupport/StatementGolden.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using coremovertest::GoldenCase;
using coremovertest::Oracle;
using coremovertest::PG;
using coremovertest::SQLServer;
using ecomovertest::RecordedHandler;

// Target link table for the two related-object runs, passed as their sixth argument. Both inserts
// write t_ecn_to_changeable_object. The fifth argument, ecn_to_changeable_object, appears in the
// golden text as the internal_name literal and inside the sequence name
// seq_id_ecn_to_changeable_object, which draws each new object_id.
const char* const kChangeable = "t_ecn_to_changeable_object";

// Records, for one database type, the statements of every change-handler call, keyed by case name.
// All calls share one handler and one recorded connection and run in this order. Rows pushed
// before a query, and state one call leaves on the handler, therefore reach the calls after it:
// the applicant update, for example, is built from the rows its query received. Moving a run, a
// Present or a PushResult changes what later runs record and breaks the goldens. The std::map
// keeps its 25 keys sorted, matching the alphabetical order of the expectation list below.
std::map<std::string, std::string> Statements(DBType type)
{
    // Each call of Statements builds its own RecordedHandler, so every database type starts from
    // the same state. Each Run yields the statements its lambda issued, one per line. The
    // middle-table case shows this: it comes out as the CREATE TABLE and then the CREATE INDEX,
    // joined by a newline. Values bound to placeholders follow a statement's text in brackets, as
    // [1004] [4103] do after the related-documents insert.
    RecordedHandler r(type);
    // The handler under test. Its property map and the query results it keeps stay on it across
    // all the runs below, which is what lets an update use rows a previous query received.
    CChangeDatabaseHandler2024& h = *r.handler;
    // The only property-map entry: under the form template name 变更单, the attribute 原因 of type
    // string is renamed to reason. The classification row pushed later carries the same template
    // name in form_meta_template_internal_name and nests 原因 inside a group of attribute_value. The
    // ecn classification golden writes cls_properties as {"reason": ...}, so the group level does
    // not reach the output. Removing or renaming this entry changes that golden.
    h.m_propertyMap->CreateFrom(R"({"变更单": {"原因": {"type": "string", "new_property": "reason"}}})");
    // Case name to recorded text, one entry per Run. Every name below is distinct, so no run
    // overwrites another's result.
    std::map<std::string, std::string> out;

    // CreateEcnMiddleTable issues two statements: the table and an index on (source_object_id,
    // source_class_id). Column types differ per database: source_object_id is int on SQL Server,
    // number(19,0) on Oracle and bigint on PostgreSQL. The JSON columns change_applicant,
    // change_applying_department and cls_properties are nvarchar(max), nclob and jsonb. In all
    // three, cls_id defaults to 0, cls_properties to '{}' and ecn_state to 'new'. source_object_id
    // is the primary key, so one source notice yields at most one middle row.
    out["ecn middle table"] = r.Run([&] { h.CreateEcnMiddleTable("U_ecn"); });
    // The same layout for requests, with ecr_state in place of ecn_state and the index IDX_U_ecr.
    // Only the SQL Server index text carries ON [PRIMARY], and only the Oracle table text lacks
    // the closing semicolon. Neither table run has a Present before it.
    out["ecr middle table"] = r.Run([&] { h.CreateEcrMiddleTable("U_ecr"); });
    // Present comes once before each run from here through the ecn-to-ecr insert, and twice before
    // each classification run. The four need checks at the end have none. The goldens hold only
    // for this count and order of calls.
    r.Present();
    // InsertEcnMiddleTable fills U_ecn from the source t_ecn in one INSERT ... SELECT.
    // internal_name takes the second argument and object_id equals OBJ_ID. ecn_state is the raw
    // ecnprocessingstatus, and later runs fill the columns the fill sets to '{}', 0 or ''. Left
    // joins keep notices with no form, template or workflow. Each owner takes its lowest-OBJ_ID
    // form instance, each GUID its lowest-OBJ_ID template master, and each workflow template the
    // process template with the highest roleB_id. Two selects follow that list the form instances
    // and masters those minimums passed over, and the golden ends with them.
    out["ecn middle rows"] = r.Run([&] { h.InsertEcnMiddleTable("U_ecn", "ecn"); });
    // The ecr fill reads only source tables and its own arguments, so its text does not depend on
    // anything the ecn fill recorded.
    r.Present();
    // The request version of the same fill. U_ecr is filled from t_ecr and t_ecrforminst,
    // ecrprocessingstatus is copied raw into ecr_state, and 'ecr' is the internal_name. The
    // template-master and workflow joins are the same as for notices. The two follow-up selects
    // list the extra ecr form instances and the extra masters of GUIDs used by ecr forms.
    out["ecr middle rows"] = r.Run([&] { h.InsertEcrMiddleTable("U_ecr", "ecr"); });

    r.Present();
    // The result the applicant query receives, with columns in the order it selects them. Traced
    // into the next run: 501 is the old applicant id the update matches on, 7001 the applicant's
    // new object_id and person its internal_name. The source_class_id 1200 never reaches the
    // update text. The apostrophe in the name is there to show quote doubling.
    r.connection->PushResult(
        {"source_class_id", "source_object_id", "internal_name", "object_id", "name"},
        {{int64_t(1200), int64_t(501), std::string("person"), int64_t(7001), std::string("王'五")}});
    // Reads the person middle table named by the argument (U_person) against the new plm_person
    // rows, for each applicant_objectid of the source notices. Left joins keep notices whose
    // applicant has no middle row, as a row of nulls. group by over all five selected columns
    // folds repeats, so an applicant shared by many notices comes back once. The golden holds only
    // this select; the update is recorded by the next call.
    out["ecn applicants"] = r.Run([&] { h.QueryPersonMiddleTableForEcn("person"); });
    // Nothing is pushed before the update. It builds its statement from the rows the query above
    // received, so the query run must stay before it.
    r.Present();
    // Builds its update from the row the previous query left on the handler and records no query
    // of its own. For the pushed row it sets change_applicant to a one-element JSON array,
    // {"internal_name":"person","object_id":7001,"name":...}, on every U_ecn row whose
    // applicant_objectid is '501'. The apostrophe in the name is doubled inside the literal. SQL
    // Server prefixes the literal with N and ends with a semicolon, PostgreSQL ends with a
    // semicolon, and Oracle has neither.
    out["ecn applicant update"] = r.Run([&] { h.UpdateApplicant("U_ecn"); });
    r.Present();
    // Department row for the next query: old department id 601, new object_id 8001, internal_name
    // department. As with applicants, source_class_id 1100 does not appear in the update.
    r.connection->PushResult(
        {"source_class_id", "source_object_id", "internal_name", "object_id", "name"},
        {{int64_t(1100), int64_t(601), std::string("department"), int64_t(8001), std::string("设计")}});
    // The argument organization names the middle table U_organization. Its rows are joined to the
    // new t_department by object_id for each department_objectid of the source requests. The shape
    // matches the applicant query, left joins and group by included, and again only the select is
    // recorded here.
    out["ecr departments"] = r.Run([&] { h.QueryDepartmentMiddleTableForEcr("organization"); });
    // The department pair follows the same order as the applicant pair: the query receives the
    // pushed row, then the update reuses it.
    r.Present();
    // Sets change_applying_department to the one-element array built from the pushed row,
    // object_id 8001 and name 设计, on U_ecr rows whose department_objectid is '601'. The old id is
    // matched as a quoted string in all three forms. The non-Latin name is written as is, with N
    // before the literal only on SQL Server.
    out["ecr department update"] = r.Run([&] { h.UpdateDepartment("U_ecr"); });

    // The state and workflow runs below need no pushed data. Their texts are built only from the
    // table name argument and fixed literals.
    r.Present();
    // Rewrites ecn_state from the stored status codes the middle-row fill copied into state names,
    // one update per code; the golden has seven, the last mapping to new. A row whose state
    // matches none of the codes keeps its copied value. On SQL Server and PostgreSQL the updates
    // are sent as one text joined by semicolons. On Oracle the same text is wrapped in begin ...
    // end; so it runs as one block.
    out["ecn states"] = r.Run([&] { h.UpdateEcnState("U_ecn"); });
    r.Present();
    // Request states: five updates, to pending_review, approved, not_approved, terminated and new,
    // joined per database as for notices. Each update matches one code exactly, and no update
    // writes a value that another one matches. Their order therefore does not change the result.
    out["ecr states"] = r.Run([&] { h.UpdateEcrState("U_ecr"); });
    r.Present();
    // Copies workflow_meta_template_id from U_workflow_meta_template into U_ecn, matching
    // wftemplate_id to source_object_id. SQL Server and PostgreSQL use UPDATE ... FROM, which
    // touches only matching rows, so unmatched rows keep the '' the fill wrote. Oracle uses a
    // correlated subquery with no outer condition, so it updates every row and an unmatched row
    // gets NULL.
    out["workflow templates"] = r.Run([&] { h.UpdateWfTemplate("U_ecn"); });
    r.Present();
    // The same pattern for requests: workflow_meta_template_instance_id is taken from
    // workflow_meta_process_id of U_workflow_meta_process, matched on wftemplate_id. The Oracle
    // form again uses a correlated subquery over every row.
    out["workflow processes"] = r.Run([&] { h.UpdateWfProcessTemplate("U_ecr"); });

    // Two Present calls come before each classification run, where every other run after the
    // tables takes one.
    r.Present();
    r.Present();
    // One page of classification data: source notice 1001, classification object 9001, property
    // set 变更属性, and form template 变更单, which is the property-map key set above. attribute_value
    // nests 原因 inside a group and holds an apostrophe and non-Latin text. Both must come through
    // into cls_properties unchanged apart from quote doubling.
    r.connection->PushResult({"row_num", "source_object_id", "cls_id", "cls_meta_property_set", "attribute_value",
                              "form_meta_template_internal_name"},
                             {{int64_t(1), int64_t(1001), int64_t(9001), std::string("变更属性"),
                               std::string(R"({"基本": {"原因": "O'Neil 的磨损"}})"), std::string("变更单")}});
    // Pages through notices that have a form, taking each notice's lowest-OBJ_ID form instance,
    // joined to t_object_classification by name equal to the form template name. Pages hold ten
    // rows by ROW_NUMBER, ordered by obj_id and classification id. For the pushed row it issues
    // three updates keyed on source_object_id 1001: cls_id 9001, cls_meta_property_set, and
    // cls_properties as {"reason": ...} with the apostrophe doubled. With one row on the first
    // page, no second page (rows 11 to 20) is read. Oracle reads attribute_value through to_nclob
    // and wraps the updates in begin ... end;.
    out["ecn classification"] = r.Run([&] { h.UpdateClassification("U_ecn", true); });
    // The ecr run gets the same two Present calls but no pushed rows.
    r.Present();
    r.Present();
    // With nothing pushed, the request run records only the first page query over t_ecr,
    // t_ecrforminst and U_ecr. An empty page produces no updates and no further page, which is why
    // this golden has a single select.
    out["ecr classification"] = r.Run([&] { h.UpdateClassification("U_ecr", false); });

    r.Present();
    // Related-object row: page row 1, the ecn middle object_id 1001 in the column named
    // source_object_id, and the part's new object_id 13101 with internal_name part.
    r.connection->PushResult({"row_num", "source_object_id", "object_id", "internal_name"},
                             {{int64_t(1), int64_t(1001), int64_t(13101), std::string("part")}});
    // Pages through the source links in the fourth argument's table, t_ecmrelatedobj, whose rolea
    // is a notice in U_ecn and whose roleb is in each listed class's middle table, here U_part.
    // The select returns the notice's new object_id under the name source_object_id, and that
    // value becomes rolea_object_id. For the pushed row it inserts one link from ecn 1001 to part
    // 13101 with a fresh sequence id. A not exists guard on both roles means a second run adds no
    // duplicate. Oracle selects the constants from dual, and SQL Server writes N'part'.
    out["related objects"] = r.Run([&] {
        // The first three arguments are the notice middle table and the two ecn names; 'ecn' is
        // the rolea_internal_name of the inserted link. The last argument lists the classes whose
        // U_ tables hold the roleb side.
        h.UpdateEcmRelatedObjs("U_ecn", "ecn", "ecn", "t_ecmrelatedobj", "ecn_to_changeable_object", kChangeable,
                               {"part"});
    });
    r.Present();
    // Two document rows whose extendmsg JSON names the current version by class and object id,
    // both given as strings. In the first, 1004 and 4103, both are numeric; in the second the
    // object id is not a number. Both rows belong to notice 1001.
    r.connection->PushResult(
        {"row_num", "source_object_id", "extendmsg"},
        {{int64_t(1), int64_t(1001),
          std::string(R"({"current_version_objectid": "4103", "current_version_classid": "1004"})")},
         {int64_t(2), int64_t(1001),
          std::string(R"({"current_version_objectid": "1 or 1=1", "current_version_classid": "1004"})")}});
    // Document links take the version named in extendmsg rather than the roleb object itself. The
    // page query selects extendmsg for links whose roleb is in U_document. Each insert reads
    // U_documentrev, with the class and object id bound as parameters ([1004] [4103]) instead of
    // written into the text. Only the first row yields an insert; the second, with a non-numeric
    // object id, records nothing. The not exists guard compares the revision's object_id and
    // internal_name.
    out["related documents"] = r.Run([&] {
        // Same argument order as the related-object run. The class list {"document"} picks
        // U_document for the page query, while the insert reads U_documentrev.
        h.UpdateEcmRelatedObjsForDoc("U_ecn", "ecn", "ecn", "t_ecmrelatedobj", "ecn_to_changeable_object", kChangeable,
                                     {"document"});
    });
    r.Present();
    // Adds a signature link for each source signature on a notice's form. t_fmsignature is joined
    // to its form instance by GUID = form_guid, then to the owner notice, its U_ecn row and the
    // signature's U_signature row. The creator is matched by name to the lowest object_id among
    // plm_person rows of that name, so two persons with one name resolve to one. The inner join
    // leaves out a signature whose creator name matches no person. The creator text and
    // creation_date are copied, and not exists skips links already present.
    out["ecn signatures"] = r.Run([&] { h.InsertSignatureLinkDataForEcn("signable_object_to_signature"); });
    r.Present();
    // The request version: the same joins through t_ecrforminst, t_ecr and U_ecr, with 'ecr' as
    // rolea_internal_name, into the same table with the same sequence.
    out["ecr signatures"] = r.Run([&] { h.InsertSignatureLinkDataForEcr("signable_object_to_signature"); });
    r.Present();
    // Form reference documents of notices: t_fmreferencedobj rows on a notice's form become
    // form_to_reference_documenation links. Their roleb is looked up in the middle table named by
    // the second argument, U_document. Unlike signatures, no creator columns are written. The
    // inner join drops referenced objects that are missing from that middle table.
    out["ecn reference documents"] =
        r.Run([&] { h.InsertRefDocDataForEcn("form_to_reference_documenation", "document"); });
    r.Present();
    // The same insert for requests, with the roleb side in U_drawing as the second argument names.
    // It shares the target table and sequence with the notice run; the rows differ by
    // rolea_internal_name 'ecr', which the not exists guard also checks.
    out["ecr reference documents"] =
        r.Run([&] { h.InsertRefDocDataForEcr("form_to_reference_documenation", "drawing"); });
    r.Present();
    // Links each migrated notice to each migrated request it was related to. t_ecnrelatedecr rows
    // whose rolea is in t_ecn and U_ecn, and whose roleb is in U_ecr, become t_ecn_to_ecr rows.
    // The creator is resolved by name as for signatures, and the date is read from creationdate.
    // Pairs already present are skipped by not exists.
    out["ecn to ecr"] = r.Run([&] { h.InsertEcrLinkDataForEcn("ecn_to_ecr"); });

    // The four need checks take no Present and no pushed result, and each records one count query.
    // This one counts source t_ecmbelongedobj rows of migrated notices whose notice already has a
    // row as rolea in the target t_form_to_owner. The join does not compare the roleb side, so
    // each source row counts once per target row of its notice.
    out["need related objects"] =
        r.Run([&] { h.NeedUpdateRelatedObjs("U_ecn", "t_ecmbelongedobj", "t_form_to_owner"); });
    // Counts source form signatures on migrated notices whose notice already appears as rolea in
    // t_signable_object_to_signature, matched on object_id and internal_name.
    out["need ecn form links"] =
        r.Run([&] { h.NeedUpdateFMLinkForEcn("U_ecn", "t_fmsignature", "t_signable_object_to_signature"); });
    // The same count for requests, over t_fmreferencedobj and t_form_to_reference_documenation. In
    // each check's golden, the source link table is schema-qualified and the target link table is
    // not.
    out["need ecr form links"] =
        r.Run([&] { h.NeedUpdateFMLinkForEcr("U_ecr", "t_fmreferencedobj", "t_form_to_reference_documenation"); });
    // Counts source notice-to-request links of migrated notices whose notice already has a
    // t_ecn_to_ecr row as rolea.
    out["need ecn to ecr"] = r.Run([&] { h.NeedUpdateEcrLinkForEcn("U_ecn", "t_ecnrelatedecr", "t_ecn_to_ecr"); });
    return out;
}

// Passes Statements itself, not a result, to ExpectStatements, and each entry names its database
// type. The list has an entry for each of the 25 case names for each of SQL Server, Oracle and
// PostgreSQL, 75 in all, sorted by case name.
TEST(ChangeHandlerGoldenTest, EveryStatementOfEveryDatabase)
{
    // Patterns that recur across the expected texts follow. Source tables carry the source prefix
    // (the dbo of the source database on SQL Server, plmuser on Oracle and PostgreSQL), while U_
    // middle tables and t_ target tables are unqualified. New ids come from next value for seq on
    // SQL Server, seq.nextval on Oracle and nextval('seq') on PostgreSQL. Only SQL Server puts N
    // before Unicode literals. Oracle wraps multi-statement updates in begin ... end; and leaves
    // the paged subquery unnamed where the others name it number_data.
    coremovertest::ExpectStatements(
        Statements,
        {
            {SQLServer, "ecn applicant update",
             "update U_ecn set change_applicant = "
             "N'[{\"internal_name\":\"person\",\"object_id\":7001,\"name\":\"王''五\"}]' where applicant_objectid = "
             "'501';"},
            {Oracle, "ecn applicant update",
             "update U_ecn set change_applicant = "
             "'[{\"internal_name\":\"person\",\"object_id\":7001,\"name\":\"王''五\"}]' where applicant_objectid = "
             "'501'"},
            {PG, "ecn applicant update",
             "update U_ecn set change_applicant = "
             "'[{\"internal_name\":\"person\",\"object_id\":7001,\"name\":\"王''五\"}]' where applicant_objectid = "
             "'501';"},
            {SQLServer, "ecn applicants",
             "select m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name from PLM2024.dbo.t_ecn "
             "ecn "
             "left join U_person m on m.source_object_id = ecn.applicant_objectid left join plm_person p on "
             "m.object_id "
             "= p.object_id group by m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name"},
            {Oracle, "ecn applicants",
             "select m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name from plmuser.t_ecn ecn "
             "left join U_person m on m.source_object_id = ecn.applicant_objectid left join plm_person p on "
             "m.object_id "
             "= p.object_id group by m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name"},
            {PG, "ecn applicants",
             "select m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name from plmuser.t_ecn ecn "
             "left join U_person m on m.source_object_id = ecn.applicant_objectid left join plm_person p on "
             "m.object_id "
             "= p.object_id group by m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name"},
            {SQLServer, "ecn classification",
             "select * from (select ROW_NUMBER() OVER (ORDER BY a.obj_id, d.object_id) as row_num, a.obj_id as "
             "source_object_id, d.object_id as cls_id, d.cls_meta_property_set as cls_meta_property_set, "
             "b.attribute_value as attribute_value,c.form_meta_template_internal_name as "
             "form_meta_template_internal_name from PLM2024.dbo.t_ecn a inner join (select owner_classid, owner_id, "
             "min(OBJ_ID) as form_id from PLM2024.dbo.t_ecnforminst group by owner_classid, owner_id) bk on "
             "bk.owner_classid = a.class_id and bk.owner_id = a.obj_id inner join PLM2024.dbo.t_ecnforminst b on "
             "b.OBJ_ID = bk.form_id inner join U_ecn c on c.source_object_id = a.obj_id inner join "
             "t_object_classification d on d.name = c.form_meta_template_internal_name) number_data where row_num "
             "between 1 and 10\n"
             "update U_ecn set cls_id = 9001 where source_object_id = 1001;update U_ecn set cls_meta_property_set = "
             "N'变更属性' where source_object_id = 1001;update U_ecn set cls_properties = N'{\"reason\":\"O''Neil "
             "的磨损\"}' "
             "where source_object_id = 1001;"},
            {Oracle, "ecn classification",
             "select * from (select ROW_NUMBER() OVER (ORDER BY a.obj_id, d.object_id) as row_num, a.obj_id as "
             "source_object_id, d.object_id as cls_id, d.cls_meta_property_set as cls_meta_property_set, "
             "to_nclob(b.attribute_value) as attribute_value,c.form_meta_template_internal_name as "
             "form_meta_template_internal_name from plmuser.t_ecn a inner join (select owner_classid, owner_id, "
             "min(OBJ_ID) as form_id from plmuser.t_ecnforminst group by owner_classid, owner_id) bk on "
             "bk.owner_classid = a.class_id and bk.owner_id = a.obj_id inner join plmuser.t_ecnforminst b on b.OBJ_ID "
             "= "
             "bk.form_id inner join U_ecn c on c.source_object_id = a.obj_id inner join t_object_classification d on "
             "d.name = c.form_meta_template_internal_name) where row_num between 1 and 10\n"
             "begin update U_ecn set cls_id = 9001 where source_object_id = 1001;update U_ecn set "
             "cls_meta_property_set "
             "= '变更属性' where source_object_id = 1001;update U_ecn set cls_properties = '{\"reason\":\"O''Neil "
             "的磨损\"}' "
             "where source_object_id = 1001;end;"},
            {PG, "ecn classification",
             "select * from (select ROW_NUMBER() OVER (ORDER BY a.obj_id, d.object_id) as row_num, a.obj_id as "
             "source_object_id, d.object_id as cls_id, d.cls_meta_property_set as cls_meta_property_set, "
             "b.attribute_value as attribute_value,c.form_meta_template_internal_name as "
             "form_meta_template_internal_name from plmuser.t_ecn a inner join (select owner_classid, owner_id, "
             "min(OBJ_ID) as form_id from plmuser.t_ecnforminst group by owner_classid, owner_id) bk on "
             "bk.owner_classid = a.class_id and bk.owner_id = a.obj_id inner join plmuser.t_ecnforminst b on b.OBJ_ID "
             "= "
             "bk.form_id inner join U_ecn c on c.source_object_id = a.obj_id inner join t_object_classification d on "
             "d.name = c.form_meta_template_internal_name) number_data where row_num between 1 and 10\n"
             "update U_ecn set cls_id = 9001 where source_object_id = 1001;update U_ecn set cls_meta_property_set = "
             "'变更属性' where source_object_id = 1001;update U_ecn set cls_properties = '{\"reason\":\"O''Neil "
             "的磨损\"}' "
             "where source_object_id = 1001;"},
            {SQLServer, "ecn middle rows",
             "INSERT INTO U_ecn (source_object_id, source_class_id, internal_name, object_id, applicant_objectid, "
             "change_applicant, department_objectid, change_applying_department, cls_id, cls_meta_property_set, "
             "cls_properties, template_master_guid, form_meta_template_internal_name, wftemplate_id, "
             "workflow_meta_template_id, wftemplateins_id, workflow_meta_template_instance_id, ecn_state ) select "
             "fecn.OBJ_ID as source_object_id,fecn.CLASS_ID as source_class_id, 'ecn' as internal_name,fecn.OBJ_ID as "
             "object_id,fecn.applicant_objectid,'{}' as change_applicant,fecn.department_objectid,'{}' as "
             "change_applying_department,0 as cls_id,'' as cls_meta_property_set, '{}' as "
             "cls_properties,b.template_master_guid, f.display_name as form_meta_template_internal_name, "
             "fecn.wftemplate_id, '' as workflow_meta_template_id, e.OBJ_ID as wftemplateins_id,'' as "
             "workflow_meta_template_instance_id, fecn.ecnprocessingstatus as ecn_state from PLM2024.dbo.t_ecn fecn "
             "left join (select owner_classid, owner_id, min(OBJ_ID) as form_id from PLM2024.dbo.t_ecnforminst group "
             "by "
             "owner_classid, owner_id) bk on bk.owner_classid = fecn.CLASS_ID and bk.owner_id = fecn.OBJ_ID left join "
             "PLM2024.dbo.t_ecnforminst b on b.OBJ_ID = bk.form_id left join (select GUID, min(OBJ_ID) as master_id "
             "from PLM2024.dbo.t_fmtemplatemaster group by GUID) fk on fk.GUID = b.template_master_guid left join "
             "PLM2024.dbo.t_fmtemplatemaster f on f.OBJ_ID = fk.master_id left join PLM2024.dbo.t_wftemplate c on "
             "c.OBJ_ID = fecn.WFTEMPLATE_ID left join ( select PLM2024.dbo.t_wftemplateinstance.roleA_id, "
             "MAX(PLM2024.dbo.t_wftemplateinstance.roleB_id) as max_roleb_id from PLM2024.dbo.t_wftemplateinstance "
             "group by PLM2024.dbo.t_wftemplateinstance.roleA_id ) temp ON temp.roleA_id = c.OBJ_ID left join "
             "PLM2024.dbo.t_wfprocesstemplate e on e.OBJ_ID = temp.max_roleb_id\n"
             "select b.owner_id, b.OBJ_ID as form_id from PLM2024.dbo.t_ecnforminst b inner join PLM2024.dbo.t_ecn c "
             "on "
             "c.CLASS_ID = b.owner_classid and c.OBJ_ID = b.owner_id where b.OBJ_ID > (select min(b1.OBJ_ID) from "
             "PLM2024.dbo.t_ecnforminst b1 where b1.owner_classid = b.owner_classid and b1.owner_id = b.owner_id) "
             "order "
             "by b.owner_id, b.OBJ_ID\n"
             "select f.GUID as guid, f.OBJ_ID as master_id from PLM2024.dbo.t_fmtemplatemaster f where f.OBJ_ID > "
             "(select min(f1.OBJ_ID) from PLM2024.dbo.t_fmtemplatemaster f1 where f1.GUID = f.GUID) and f.GUID in "
             "(select b.template_master_guid from PLM2024.dbo.t_ecnforminst b inner join PLM2024.dbo.t_ecn c on "
             "c.CLASS_ID = b.owner_classid and c.OBJ_ID = b.owner_id) order by f.GUID, f.OBJ_ID"},
            {Oracle, "ecn middle rows",
             "INSERT INTO U_ecn (source_object_id, source_class_id, internal_name, object_id, applicant_objectid, "
             "change_applicant, department_objectid, change_applying_department, cls_id, cls_meta_property_set, "
             "cls_properties, template_master_guid, form_meta_template_internal_name, wftemplate_id, "
             "workflow_meta_template_id, wftemplateins_id, workflow_meta_template_instance_id, ecn_state ) select "
             "fecn.OBJ_ID as source_object_id,fecn.CLASS_ID as source_class_id, 'ecn' as internal_name,fecn.OBJ_ID as "
             "object_id,fecn.applicant_objectid,'{}' as change_applicant,fecn.department_objectid,'{}' as "
             "change_applying_department,0 as cls_id,'' as cls_meta_property_set, '{}' as "
             "cls_properties,b.template_master_guid, f.display_name as form_meta_template_internal_name, "
             "fecn.wftemplate_id, '' as workflow_meta_template_id, e.OBJ_ID as wftemplateins_id,'' as "
             "workflow_meta_template_instance_id, fecn.ecnprocessingstatus as ecn_state from plmuser.t_ecn fecn left "
             "join (select owner_classid, owner_id, min(OBJ_ID) as form_id from plmuser.t_ecnforminst group by "
             "owner_classid, owner_id) bk on bk.owner_classid = fecn.CLASS_ID and bk.owner_id = fecn.OBJ_ID left join "
             "plmuser.t_ecnforminst b on b.OBJ_ID = bk.form_id left join (select GUID, min(OBJ_ID) as master_id from "
             "plmuser.t_fmtemplatemaster group by GUID) fk on fk.GUID = b.template_master_guid left join "
             "plmuser.t_fmtemplatemaster f on f.OBJ_ID = fk.master_id left join plmuser.t_wftemplate c on c.OBJ_ID = "
             "fecn.WFTEMPLATE_ID left join ( select plmuser.t_wftemplateinstance.roleA_id, "
             "MAX(plmuser.t_wftemplateinstance.roleB_id) as max_roleb_id from plmuser.t_wftemplateinstance group by "
             "plmuser.t_wftemplateinstance.roleA_id ) temp ON temp.roleA_id = c.OBJ_ID left join "
             "plmuser.t_wfprocesstemplate e on e.OBJ_ID = temp.max_roleb_id\n"
             "select b.owner_id, b.OBJ_ID as form_id from plmuser.t_ecnforminst b inner join plmuser.t_ecn c on "
             "c.CLASS_ID = b.owner_classid and c.OBJ_ID = b.owner_id where b.OBJ_ID > (select min(b1.OBJ_ID) from "
             "plmuser.t_ecnforminst b1 where b1.owner_classid = b.owner_classid and b1.owner_id = b.owner_id) order by "
             "b.owner_id, b.OBJ_ID\n"
             "select f.GUID as guid, f.OBJ_ID as master_id from plmuser.t_fmtemplatemaster f where f.OBJ_ID > (select "
             "min(f1.OBJ_ID) from plmuser.t_fmtemplatemaster f1 where f1.GUID = f.GUID) and f.GUID in (select "
             "b.template_master_guid from plmuser.t_ecnforminst b inner join plmuser.t_ecn c on c.CLASS_ID = "
             "b.owner_classid and c.OBJ_ID = b.owner_id) order by f.GUID, f.OBJ_ID"},
            {PG, "ecn middle rows",
             "INSERT INTO U_ecn (source_object_id, source_class_id, internal_name, object_id, applicant_objectid, "
             "change_applicant, department_objectid, change_applying_department, cls_id, cls_meta_property_set, "
             "cls_properties, template_master_guid, form_meta_template_internal_name, wftemplate_id, "
             "workflow_meta_template_id, wftemplateins_id, workflow_meta_template_instance_id, ecn_state ) select "
             "fecn.OBJ_ID as source_object_id,fecn.CLASS_ID as source_class_id, 'ecn' as internal_name,fecn.OBJ_ID as "
             "object_id,fecn.applicant_objectid,'{}' as change_applicant,fecn.department_objectid,'{}' as "
             "change_applying_department,0 as cls_id,'' as cls_meta_property_set, '{}' as "
             "cls_properties,b.template_master_guid, f.display_name as form_meta_template_internal_name, "
             "fecn.wftemplate_id, '' as workflow_meta_template_id, e.OBJ_ID as wftemplateins_id,'' as "
             "workflow_meta_template_instance_id, fecn.ecnprocessingstatus as ecn_state from plmuser.t_ecn fecn left "
             "join (select owner_classid, owner_id, min(OBJ_ID) as form_id from plmuser.t_ecnforminst group by "
             "owner_classid, owner_id) bk on bk.owner_classid = fecn.CLASS_ID and bk.owner_id = fecn.OBJ_ID left join "
             "plmuser.t_ecnforminst b on b.OBJ_ID = bk.form_id left join (select GUID, min(OBJ_ID) as master_id from "
             "plmuser.t_fmtemplatemaster group by GUID) fk on fk.GUID = b.template_master_guid left join "
             "plmuser.t_fmtemplatemaster f on f.OBJ_ID = fk.master_id left join plmuser.t_wftemplate c on c.OBJ_ID = "
             "fecn.WFTEMPLATE_ID left join ( select plmuser.t_wftemplateinstance.roleA_id, "
             "MAX(plmuser.t_wftemplateinstance.roleB_id) as max_roleb_id from plmuser.t_wftemplateinstance group by "
             "plmuser.t_wftemplateinstance.roleA_id ) temp ON temp.roleA_id = c.OBJ_ID left join "
             "plmuser.t_wfprocesstemplate e on e.OBJ_ID = temp.max_roleb_id\n"
             "select b.owner_id, b.OBJ_ID as form_id from plmuser.t_ecnforminst b inner join plmuser.t_ecn c on "
             "c.CLASS_ID = b.owner_classid and c.OBJ_ID = b.owner_id where b.OBJ_ID > (select min(b1.OBJ_ID) from "
             "plmuser.t_ecnforminst b1 where b1.owner_classid = b.owner_classid and b1.owner_id = b.owner_id) order by "
             "b.owner_id, b.OBJ_ID\n"
             "select f.GUID as guid, f.OBJ_ID as master_id from plmuser.t_fmtemplatemaster f where f.OBJ_ID > (select "
             "min(f1.OBJ_ID) from plmuser.t_fmtemplatemaster f1 where f1.GUID = f.GUID) and f.GUID in (select "
             "b.template_master_guid from plmuser.t_ecnforminst b inner join plmuser.t_ecn c on c.CLASS_ID = "
             "b.owner_classid and c.OBJ_ID = b.owner_id) order by f.GUID, f.OBJ_ID"},
            {SQLServer, "ecn middle table",
             "CREATE TABLE U_ecn(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name "
             "nvarchar(56) NOT NULL, object_id bigint NOT NULL, applicant_objectid int NULL, change_applicant "
             "nvarchar(max) NULL, department_objectid int NULL, change_applying_department nvarchar(max) NULL, cls_id "
             "bigint DEFAULT (0) NULL, cls_meta_property_set nvarchar(256) NULL, cls_properties nvarchar(max) DEFAULT "
             "('{}') NULL, template_master_guid nvarchar(64) NULL, form_meta_template_internal_name nvarchar(64) NULL, "
             "wftemplate_id int NULL, workflow_meta_template_id nvarchar(64) NULL, wftemplateins_id nvarchar(64) NULL, "
             "workflow_meta_template_instance_id nvarchar(64) NULL, ecn_state nvarchar(64) DEFAULT ('new') NULL, "
             "primary key(source_object_id));\n"
             "CREATE INDEX IDX_U_ecn ON U_ecn(source_object_id, source_class_id) ON [PRIMARY]"},
            {Oracle, "ecn middle table",
             "CREATE TABLE U_ecn(source_object_id number(19,0) NOT NULL, source_class_id number(10) NOT NULL, "
             "internal_name nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, applicant_objectid number(19,0) "
             "NULL, change_applicant nclob NULL, department_objectid number(19,0) NULL, change_applying_department "
             "nclob NULL, cls_id number(19,0) DEFAULT 0 NULL, cls_meta_property_set nvarchar2(256) NULL, "
             "cls_properties "
             "nclob DEFAULT '{}' NULL, template_master_guid nvarchar2(64) NULL, form_meta_template_internal_name "
             "nvarchar2(64) NULL, wftemplate_id number(19,0) NULL, workflow_meta_template_id nvarchar2(64) NULL, "
             "wftemplateins_id nvarchar2(64) NULL, workflow_meta_template_instance_id nvarchar2(64) NULL, ecn_state "
             "nvarchar2(64) DEFAULT 'new' NULL, primary key(source_object_id))\n"
             "CREATE INDEX IDX_U_ecn ON U_ecn(source_object_id, source_class_id)"},
            {PG, "ecn middle table",
             "CREATE TABLE U_ecn(source_object_id bigint NOT NULL, source_class_id int NOT NULL, internal_name "
             "varchar(56) NOT NULL, object_id bigint NOT NULL, applicant_objectid bigint NULL, change_applicant jsonb "
             "NULL, department_objectid bigint NULL, change_applying_department jsonb NULL, cls_id bigint DEFAULT 0 "
             "NULL, cls_meta_property_set varchar(256) NULL, cls_properties jsonb DEFAULT '{}' NULL, "
             "template_master_guid varchar(64) NULL, form_meta_template_internal_name varchar(64) NULL, wftemplate_id "
             "bigint NULL, workflow_meta_template_id varchar(64) NULL, wftemplateins_id varchar(64) NULL, "
             "workflow_meta_template_instance_id varchar(64) NULL, ecn_state varchar(64) DEFAULT 'new' NULL, primary "
             "key(source_object_id));\n"
             "CREATE INDEX IDX_U_ecn ON U_ecn(source_object_id, source_class_id)"},
            {SQLServer, "ecn reference documents",
             "insert into t_form_to_reference_documenation "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name) select "
             "next value for seq_id_form_to_reference_documenation as object_id, 'form_to_reference_documenation' as "
             "internal_name,d.object_id as rolea_object_id, 'ecn' as rolea_internal_name,e.object_id as "
             "roleb_object_id,  e.internal_name as roleb_internal_name from PLM2024.dbo.t_fmreferencedobj a inner join "
             "PLM2024.dbo.t_ecnforminst b on b.GUID = a.form_guid inner join PLM2024.dbo.t_ecn c on c.OBJ_ID = "
             "b.owner_id and c.class_id = b.owner_classid inner join U_ecn d on d.source_object_id = c.OBJ_ID and "
             "d.source_class_id = c.class_id inner join U_document e on e.source_object_id = a.roleb_id and "
             "e.source_class_id = a.roleb_classid where not exists (select 1 from t_form_to_reference_documenation x "
             "where x.rolea_object_id = d.object_id and x.rolea_internal_name = 'ecn' and x.roleb_object_id = "
             "e.object_id and x.roleb_internal_name = e.internal_name)"},
            {Oracle, "ecn reference documents",
             "insert into t_form_to_reference_documenation "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name) select "
             "seq_id_form_to_reference_documenation.nextval as object_id, 'form_to_reference_documenation' as "
             "internal_name,d.object_id as rolea_object_id, 'ecn' as rolea_internal_name,e.object_id as "
             "roleb_object_id,  e.internal_name as roleb_internal_name from plmuser.t_fmreferencedobj a inner join "
             "plmuser.t_ecnforminst b on b.GUID = a.form_guid inner join plmuser.t_ecn c on c.OBJ_ID = b.owner_id and "
             "c.class_id = b.owner_classid inner join U_ecn d on d.source_object_id = c.OBJ_ID and d.source_class_id = "
             "c.class_id inner join U_document e on e.source_object_id = a.roleb_id and e.source_class_id = "
             "a.roleb_classid where not exists (select 1 from t_form_to_reference_documenation x where "
             "x.rolea_object_id = d.object_id and x.rolea_internal_name = 'ecn' and x.roleb_object_id = e.object_id "
             "and "
             "x.roleb_internal_name = e.internal_name)"},
            {PG, "ecn reference documents",
             "insert into t_form_to_reference_documenation "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name) select "
             "nextval('seq_id_form_to_reference_documenation') as object_id, 'form_to_reference_documenation' as "
             "internal_name,d.object_id as rolea_object_id, 'ecn' as rolea_internal_name,e.object_id as "
             "roleb_object_id,  e.internal_name as roleb_internal_name from plmuser.t_fmreferencedobj a inner join "
             "plmuser.t_ecnforminst b on b.GUID = a.form_guid inner join plmuser.t_ecn c on c.OBJ_ID = b.owner_id and "
             "c.class_id = b.owner_classid inner join U_ecn d on d.source_object_id = c.OBJ_ID and d.source_class_id = "
             "c.class_id inner join U_document e on e.source_object_id = a.roleb_id and e.source_class_id = "
             "a.roleb_classid where not exists (select 1 from t_form_to_reference_documenation x where "
             "x.rolea_object_id = d.object_id and x.rolea_internal_name = 'ecn' and x.roleb_object_id = e.object_id "
             "and "
             "x.roleb_internal_name = e.internal_name)"},
            {SQLServer, "ecn signatures",
             "insert into t_signable_object_to_signature "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,creator,"
             "creator_object_id,creator_internal_name,creation_datetime) "
             "select next value for seq_id_signable_object_to_signature as object_id, 'signable_object_to_signature' "
             "as "
             "internal_name, d.object_id as rolea_object_id, 'ecn' as rolea_internal_name, e.object_id as "
             "roleb_object_id, e.internal_name as roleb_internal_name, a.creator, f.object_id as creator_object_id, "
             "f.internal_name as creator_internal_name,a.creation_date from PLM2024.dbo.t_fmsignature a inner join "
             "PLM2024.dbo.t_ecnforminst b on b.GUID = a.form_guid inner join PLM2024.dbo.t_ecn c on c.OBJ_ID = "
             "b.owner_id and c.class_id = b.owner_classid inner join U_ecn d on d.source_object_id = c.OBJ_ID and "
             "d.source_class_id = c.class_id inner join U_signature e on e.source_object_id = a.roleb_id and "
             "e.source_class_id = a.roleb_classid inner join (select name, min(object_id) as object_id from plm_person "
             "group by name) fp on fp.name = a.creator inner join plm_person f on f.object_id = fp.object_id where not "
             "exists (select 1 from t_signable_object_to_signature x where x.rolea_object_id = d.object_id and "
             "x.rolea_internal_name = 'ecn' and x.roleb_object_id = e.object_id and x.roleb_internal_name = "
             "e.internal_name)"},
            {Oracle, "ecn signatures",
             "insert into t_signable_object_to_signature "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,creator,"
             "creator_object_id,creator_internal_name,creation_datetime) "
             "select seq_id_signable_object_to_signature.nextval as object_id, 'signable_object_to_signature' as "
             "internal_name, d.object_id as rolea_object_id, 'ecn' as rolea_internal_name, e.object_id as "
             "roleb_object_id, e.internal_name as roleb_internal_name, a.creator, f.object_id as creator_object_id, "
             "f.internal_name as creator_internal_name,a.creation_date from plmuser.t_fmsignature a inner join "
             "plmuser.t_ecnforminst b on b.GUID = a.form_guid inner join plmuser.t_ecn c on c.OBJ_ID = b.owner_id and "
             "c.class_id = b.owner_classid inner join U_ecn d on d.source_object_id = c.OBJ_ID and d.source_class_id = "
             "c.class_id inner join U_signature e on e.source_object_id = a.roleb_id and e.source_class_id = "
             "a.roleb_classid inner join (select name, min(object_id) as object_id from plm_person group by name) fp "
             "on "
             "fp.name = a.creator inner join plm_person f on f.object_id = fp.object_id where not exists (select 1 "
             "from "
             "t_signable_object_to_signature x where x.rolea_object_id = d.object_id and x.rolea_internal_name = 'ecn' "
             "and x.roleb_object_id = e.object_id and x.roleb_internal_name = e.internal_name)"},
            {PG, "ecn signatures",
             "insert into t_signable_object_to_signature "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,creator,"
             "creator_object_id,creator_internal_name,creation_datetime) "
             "select nextval('seq_id_signable_object_to_signature') as object_id, 'signable_object_to_signature' as "
             "internal_name, d.object_id as rolea_object_id, 'ecn' as rolea_internal_name, e.object_id as "
             "roleb_object_id, e.internal_name as roleb_internal_name, a.creator, f.object_id as creator_object_id, "
             "f.internal_name as creator_internal_name,a.creation_date from plmuser.t_fmsignature a inner join "
             "plmuser.t_ecnforminst b on b.GUID = a.form_guid inner join plmuser.t_ecn c on c.OBJ_ID = b.owner_id and "
             "c.class_id = b.owner_classid inner join U_ecn d on d.source_object_id = c.OBJ_ID and d.source_class_id = "
             "c.class_id inner join U_signature e on e.source_object_id = a.roleb_id and e.source_class_id = "
             "a.roleb_classid inner join (select name, min(object_id) as object_id from plm_person group by name) fp "
             "on "
             "fp.name = a.creator inner join plm_person f on f.object_id = fp.object_id where not exists (select 1 "
             "from "
             "t_signable_object_to_signature x where x.rolea_object_id = d.object_id and x.rolea_internal_name = 'ecn' "
             "and x.roleb_object_id = e.object_id and x.roleb_internal_name = e.internal_name)"},
            {SQLServer, "ecn states",
             "update U_ecn set ecn_state = 'pending_review' where ecn_state = '000000000001000000006008';update U_ecn "
             "set ecn_state = 'not_approved' where ecn_state = '000000000002000000006008';update U_ecn set ecn_state = "
             "'executing' where ecn_state = '000000000003000000006008';update U_ecn set ecn_state = 'pending_verify' "
             "where ecn_state = '000000000004000000006008';update U_ecn set ecn_state = 'completed' where ecn_state = "
             "'000000000005000000006008';update U_ecn set ecn_state = 'terminated' where ecn_state = "
             "'000000000006000000006008';update U_ecn set ecn_state = 'new' where ecn_state = "
             "'000000000007000000006008';"},
            {Oracle, "ecn states",
             "begin update U_ecn set ecn_state = 'pending_review' where ecn_state = '000000000001000000006008';update "
             "U_ecn set ecn_state = 'not_approved' where ecn_state = '000000000002000000006008';update U_ecn set "
             "ecn_state = 'executing' where ecn_state = '000000000003000000006008';update U_ecn set ecn_state = "
             "'pending_verify' where ecn_state = '000000000004000000006008';update U_ecn set ecn_state = 'completed' "
             "where ecn_state = '000000000005000000006008';update U_ecn set ecn_state = 'terminated' where ecn_state = "
             "'000000000006000000006008';update U_ecn set ecn_state = 'new' where ecn_state = "
             "'000000000007000000006008';end;"},
            {PG, "ecn states",
             "update U_ecn set ecn_state = 'pending_review' where ecn_state = '000000000001000000006008';update U_ecn "
             "set ecn_state = 'not_approved' where ecn_state = '000000000002000000006008';update U_ecn set ecn_state = "
             "'executing' where ecn_state = '000000000003000000006008';update U_ecn set ecn_state = 'pending_verify' "
             "where ecn_state = '000000000004000000006008';update U_ecn set ecn_state = 'completed' where ecn_state = "
             "'000000000005000000006008';update U_ecn set ecn_state = 'terminated' where ecn_state = "
             "'000000000006000000006008';update U_ecn set ecn_state = 'new' where ecn_state = "
             "'000000000007000000006008';"},
            {SQLServer, "ecn to ecr",
             "insert into t_ecn_to_ecr "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,creator,"
             "creator_object_id,creator_internal_name,creation_datetime) "
             "select next value for seq_id_ecn_to_ecr as object_id, 'ecn_to_ecr' as internal_name, d.object_id as "
             "rolea_object_id, 'ecn' as rolea_internal_name, e.object_id as roleb_object_id, e.internal_name as "
             "roleb_internal_name, a.creator, f.object_id as creator_object_id, f.internal_name as "
             "creator_internal_name,a.creationdate from PLM2024.dbo.t_ecnrelatedecr a inner join PLM2024.dbo.t_ecn c "
             "on "
             "c.OBJ_ID = a.rolea_id and c.class_id = a.rolea_class_id inner join U_ecn d on d.source_object_id = "
             "c.OBJ_ID and d.source_class_id = c.class_id inner join U_ecr e on e.source_object_id = a.roleb_id and "
             "e.source_class_id = a.roleb_class_id inner join (select name, min(object_id) as object_id from "
             "plm_person "
             "group by name) fp on fp.name = a.creator inner join plm_person f on f.object_id = fp.object_id where not "
             "exists (select 1 from t_ecn_to_ecr x where x.rolea_object_id = d.object_id and x.rolea_internal_name = "
             "'ecn' and x.roleb_object_id = e.object_id and x.roleb_internal_name = e.internal_name)"},
            {Oracle, "ecn to ecr",
             "insert into t_ecn_to_ecr "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,creator,"
             "creator_object_id,creator_internal_name,creation_datetime) "
             "select seq_id_ecn_to_ecr.nextval as object_id, 'ecn_to_ecr' as internal_name, d.object_id as "
             "rolea_object_id, 'ecn' as rolea_internal_name, e.object_id as roleb_object_id, e.internal_name as "
             "roleb_internal_name, a.creator, f.object_id as creator_object_id, f.internal_name as "
             "creator_internal_name,a.creationdate from plmuser.t_ecnrelatedecr a inner join plmuser.t_ecn c on "
             "c.OBJ_ID = a.rolea_id and c.class_id = a.rolea_class_id inner join U_ecn d on d.source_object_id = "
             "c.OBJ_ID and d.source_class_id = c.class_id inner join U_ecr e on e.source_object_id = a.roleb_id and "
             "e.source_class_id = a.roleb_class_id inner join (select name, min(object_id) as object_id from "
             "plm_person "
             "group by name) fp on fp.name = a.creator inner join plm_person f on f.object_id = fp.object_id where not "
             "exists (select 1 from t_ecn_to_ecr x where x.rolea_object_id = d.object_id and x.rolea_internal_name = "
             "'ecn' and x.roleb_object_id = e.object_id and x.roleb_internal_name = e.internal_name)"},
            {PG, "ecn to ecr",
             "insert into t_ecn_to_ecr "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,creator,"
             "creator_object_id,creator_internal_name,creation_datetime) "
             "select nextval('seq_id_ecn_to_ecr') as object_id, 'ecn_to_ecr' as internal_name, d.object_id as "
             "rolea_object_id, 'ecn' as rolea_internal_name, e.object_id as roleb_object_id, e.internal_name as "
             "roleb_internal_name, a.creator, f.object_id as creator_object_id, f.internal_name as "
             "creator_internal_name,a.creationdate from plmuser.t_ecnrelatedecr a inner join plmuser.t_ecn c on "
             "c.OBJ_ID = a.rolea_id and c.class_id = a.rolea_class_id inner join U_ecn d on d.source_object_id = "
             "c.OBJ_ID and d.source_class_id = c.class_id inner join U_ecr e on e.source_object_id = a.roleb_id and "
             "e.source_class_id = a.roleb_class_id inner join (select name, min(object_id) as object_id from "
             "plm_person "
             "group by name) fp on fp.name = a.creator inner join plm_person f on f.object_id = fp.object_id where not "
             "exists (select 1 from t_ecn_to_ecr x where x.rolea_object_id = d.object_id and x.rolea_internal_name = "
             "'ecn' and x.roleb_object_id = e.object_id and x.roleb_internal_name = e.internal_name)"},
            {SQLServer, "ecr classification",
             "select * from (select ROW_NUMBER() OVER (ORDER BY a.obj_id, d.object_id) as row_num, a.obj_id as "
             "source_object_id, d.object_id as cls_id, d.cls_meta_property_set as cls_meta_property_set, "
             "b.attribute_value as attribute_value,c.form_meta_template_internal_name as "
             "form_meta_template_internal_name from PLM2024.dbo.t_ecr a inner join (select owner_classid, owner_id, "
             "min(OBJ_ID) as form_id from PLM2024.dbo.t_ecrforminst group by owner_classid, owner_id) bk on "
             "bk.owner_classid = a.class_id and bk.owner_id = a.obj_id inner join PLM2024.dbo.t_ecrforminst b on "
             "b.OBJ_ID = bk.form_id inner join U_ecr c on c.source_object_id = a.obj_id inner join "
             "t_object_classification d on d.name = c.form_meta_template_internal_name) number_data where row_num "
             "between 1 and 10"},
            {Oracle, "ecr classification",
             "select * from (select ROW_NUMBER() OVER (ORDER BY a.obj_id, d.object_id) as row_num, a.obj_id as "
             "source_object_id, d.object_id as cls_id, d.cls_meta_property_set as cls_meta_property_set, "
             "to_nclob(b.attribute_value) as attribute_value,c.form_meta_template_internal_name as "
             "form_meta_template_internal_name from plmuser.t_ecr a inner join (select owner_classid, owner_id, "
             "min(OBJ_ID) as form_id from plmuser.t_ecrforminst group by owner_classid, owner_id) bk on "
             "bk.owner_classid = a.class_id and bk.owner_id = a.obj_id inner join plmuser.t_ecrforminst b on b.OBJ_ID "
             "= "
             "bk.form_id inner join U_ecr c on c.source_object_id = a.obj_id inner join t_object_classification d on "
             "d.name = c.form_meta_template_internal_name) where row_num between 1 and 10"},
            {PG, "ecr classification",
             "select * from (select ROW_NUMBER() OVER (ORDER BY a.obj_id, d.object_id) as row_num, a.obj_id as "
             "source_object_id, d.object_id as cls_id, d.cls_meta_property_set as cls_meta_property_set, "
             "b.attribute_value as attribute_value,c.form_meta_template_internal_name as "
             "form_meta_template_internal_name from plmuser.t_ecr a inner join (select owner_classid, owner_id, "
             "min(OBJ_ID) as form_id from plmuser.t_ecrforminst group by owner_classid, owner_id) bk on "
             "bk.owner_classid = a.class_id and bk.owner_id = a.obj_id inner join plmuser.t_ecrforminst b on b.OBJ_ID "
             "= "
             "bk.form_id inner join U_ecr c on c.source_object_id = a.obj_id inner join t_object_classification d on "
             "d.name = c.form_meta_template_internal_name) number_data where row_num between 1 and 10"},
            {SQLServer, "ecr department update",
             "update U_ecr set change_applying_department = "
             "N'[{\"internal_name\":\"department\",\"object_id\":8001,\"name\":\"设计\"}]' where department_objectid = "
             "'601';"},
            {Oracle, "ecr department update",
             "update U_ecr set change_applying_department = "
             "'[{\"internal_name\":\"department\",\"object_id\":8001,\"name\":\"设计\"}]' where department_objectid = "
             "'601'"},
            {PG, "ecr department update",
             "update U_ecr set change_applying_department = "
             "'[{\"internal_name\":\"department\",\"object_id\":8001,\"name\":\"设计\"}]' where department_objectid = "
             "'601';"},
            {SQLServer, "ecr departments",
             "select m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name from PLM2024.dbo.t_ecr "
             "ecr "
             "left join U_organization m on m.source_object_id = ecr.department_objectid left join t_department p on "
             "m.object_id = p.object_id group by "
             "m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name"},
            {Oracle, "ecr departments",
             "select m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name from plmuser.t_ecr ecr "
             "left join U_organization m on m.source_object_id = ecr.department_objectid left join t_department p on "
             "m.object_id = p.object_id group by "
             "m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name"},
            {PG, "ecr departments",
             "select m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name from plmuser.t_ecr ecr "
             "left join U_organization m on m.source_object_id = ecr.department_objectid left join t_department p on "
             "m.object_id = p.object_id group by "
             "m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name"},
            {SQLServer, "ecr middle rows",
             "INSERT INTO U_ecr (source_object_id, source_class_id, internal_name, object_id, applicant_objectid, "
             "change_applicant, department_objectid, change_applying_department, cls_id, cls_meta_property_set, "
             "cls_properties, template_master_guid, form_meta_template_internal_name, wftemplate_id, "
             "workflow_meta_template_id, wftemplateins_id, workflow_meta_template_instance_id, ecr_state ) select "
             "fecr.OBJ_ID as source_object_id,fecr.CLASS_ID as source_class_id, 'ecr' as internal_name,fecr.OBJ_ID as "
             "object_id,fecr.applicant_objectid,'{}' as change_applicant,fecr.department_objectid,'{}' as "
             "change_applying_department,0 as cls_id,'' as cls_meta_property_set, '{}' as "
             "cls_properties,b.template_master_guid, f.display_name as form_meta_template_internal_name, "
             "fecr.wftemplate_id, '' as workflow_meta_template_id, e.OBJ_ID as wftemplateins_id,'' as "
             "workflow_meta_template_instance_id, fecr.ecrprocessingstatus as ecr_state from PLM2024.dbo.t_ecr fecr "
             "left join (select owner_classid, owner_id, min(OBJ_ID) as form_id from PLM2024.dbo.t_ecrforminst group "
             "by "
             "owner_classid, owner_id) bk on bk.owner_classid = fecr.CLASS_ID and bk.owner_id = fecr.OBJ_ID left join "
             "PLM2024.dbo.t_ecrforminst b on b.OBJ_ID = bk.form_id left join (select GUID, min(OBJ_ID) as master_id "
             "from PLM2024.dbo.t_fmtemplatemaster group by GUID) fk on fk.GUID = b.template_master_guid left join "
             "PLM2024.dbo.t_fmtemplatemaster f on f.OBJ_ID = fk.master_id left join PLM2024.dbo.t_wftemplate c on "
             "c.OBJ_ID = fecr.WFTEMPLATE_ID left join ( select PLM2024.dbo.t_wftemplateinstance.roleA_id, "
             "MAX(PLM2024.dbo.t_wftemplateinstance.roleB_id) as max_roleb_id from PLM2024.dbo.t_wftemplateinstance "
             "group by PLM2024.dbo.t_wftemplateinstance.roleA_id ) temp ON temp.roleA_id = c.OBJ_ID left join "
             "PLM2024.dbo.t_wfprocesstemplate e on e.OBJ_ID = temp.max_roleb_id\n"
             "select b.owner_id, b.OBJ_ID as form_id from PLM2024.dbo.t_ecrforminst b inner join PLM2024.dbo.t_ecr c "
             "on "
             "c.CLASS_ID = b.owner_classid and c.OBJ_ID = b.owner_id where b.OBJ_ID > (select min(b1.OBJ_ID) from "
             "PLM2024.dbo.t_ecrforminst b1 where b1.owner_classid = b.owner_classid and b1.owner_id = b.owner_id) "
             "order "
             "by b.owner_id, b.OBJ_ID\n"
             "select f.GUID as guid, f.OBJ_ID as master_id from PLM2024.dbo.t_fmtemplatemaster f where f.OBJ_ID > "
             "(select min(f1.OBJ_ID) from PLM2024.dbo.t_fmtemplatemaster f1 where f1.GUID = f.GUID) and f.GUID in "
             "(select b.template_master_guid from PLM2024.dbo.t_ecrforminst b inner join PLM2024.dbo.t_ecr c on "
             "c.CLASS_ID = b.owner_classid and c.OBJ_ID = b.owner_id) order by f.GUID, f.OBJ_ID"},
            {Oracle, "ecr middle rows",
             "INSERT INTO U_ecr (source_object_id, source_class_id, internal_name, object_id, applicant_objectid, "
             "change_applicant, department_objectid, change_applying_department, cls_id, cls_meta_property_set, "
             "cls_properties, template_master_guid, form_meta_template_internal_name, wftemplate_id, "
             "workflow_meta_template_id, wftemplateins_id, workflow_meta_template_instance_id, ecr_state ) select "
             "fecr.OBJ_ID as source_object_id,fecr.CLASS_ID as source_class_id, 'ecr' as internal_name,fecr.OBJ_ID as "
             "object_id,fecr.applicant_objectid,'{}' as change_applicant,fecr.department_objectid,'{}' as "
             "change_applying_department,0 as cls_id,'' as cls_meta_property_set, '{}' as "
             "cls_properties,b.template_master_guid, f.display_name as form_meta_template_internal_name, "
             "fecr.wftemplate_id, '' as workflow_meta_template_id, e.OBJ_ID as wftemplateins_id,'' as "
             "workflow_meta_template_instance_id, fecr.ecrprocessingstatus as ecr_state from plmuser.t_ecr fecr left "
             "join (select owner_classid, owner_id, min(OBJ_ID) as form_id from plmuser.t_ecrforminst group by "
             "owner_classid, owner_id) bk on bk.owner_classid = fecr.CLASS_ID and bk.owner_id = fecr.OBJ_ID left join "
             "plmuser.t_ecrforminst b on b.OBJ_ID = bk.form_id left join (select GUID, min(OBJ_ID) as master_id from "
             "plmuser.t_fmtemplatemaster group by GUID) fk on fk.GUID = b.template_master_guid left join "
             "plmuser.t_fmtemplatemaster f on f.OBJ_ID = fk.master_id left join plmuser.t_wftemplate c on c.OBJ_ID = "
             "fecr.WFTEMPLATE_ID left join ( select plmuser.t_wftemplateinstance.roleA_id, "
             "MAX(plmuser.t_wftemplateinstance.roleB_id) as max_roleb_id from plmuser.t_wftemplateinstance group by "
             "plmuser.t_wftemplateinstance.roleA_id ) temp ON temp.roleA_id = c.OBJ_ID left join "
             "plmuser.t_wfprocesstemplate e on e.OBJ_ID = temp.max_roleb_id\n"
             "select b.owner_id, b.OBJ_ID as form_id from plmuser.t_ecrforminst b inner join plmuser.t_ecr c on "
             "c.CLASS_ID = b.owner_classid and c.OBJ_ID = b.owner_id where b.OBJ_ID > (select min(b1.OBJ_ID) from "
             "plmuser.t_ecrforminst b1 where b1.owner_classid = b.owner_classid and b1.owner_id = b.owner_id) order by "
             "b.owner_id, b.OBJ_ID\n"
             "select f.GUID as guid, f.OBJ_ID as master_id from plmuser.t_fmtemplatemaster f where f.OBJ_ID > (select "
             "min(f1.OBJ_ID) from plmuser.t_fmtemplatemaster f1 where f1.GUID = f.GUID) and f.GUID in (select "
             "b.template_master_guid from plmuser.t_ecrforminst b inner join plmuser.t_ecr c on c.CLASS_ID = "
             "b.owner_classid and c.OBJ_ID = b.owner_id) order by f.GUID, f.OBJ_ID"},
            {PG, "ecr middle rows",
             "INSERT INTO U_ecr (source_object_id, source_class_id, internal_name, object_id, applicant_objectid, "
             "change_applicant, department_objectid, change_applying_department, cls_id, cls_meta_property_set, "
             "cls_properties, template_master_guid, form_meta_template_internal_name, wftemplate_id, "
             "workflow_meta_template_id, wftemplateins_id, workflow_meta_template_instance_id, ecr_state ) select "
             "fecr.OBJ_ID as source_object_id,fecr.CLASS_ID as source_class_id, 'ecr' as internal_name,fecr.OBJ_ID as "
             "object_id,fecr.applicant_objectid,'{}' as change_applicant,fecr.department_objectid,'{}' as "
             "change_applying_department,0 as cls_id,'' as cls_meta_property_set, '{}' as "
             "cls_properties,b.template_master_guid, f.display_name as form_meta_template_internal_name, "
             "fecr.wftemplate_id, '' as workflow_meta_template_id, e.OBJ_ID as wftemplateins_id,'' as "
             "workflow_meta_template_instance_id, fecr.ecrprocessingstatus as ecr_state from plmuser.t_ecr fecr left "
             "join (select owner_classid, owner_id, min(OBJ_ID) as form_id from plmuser.t_ecrforminst group by "
             "owner_classid, owner_id) bk on bk.owner_classid = fecr.CLASS_ID and bk.owner_id = fecr.OBJ_ID left join "
             "plmuser.t_ecrforminst b on b.OBJ_ID = bk.form_id left join (select GUID, min(OBJ_ID) as master_id from "
             "plmuser.t_fmtemplatemaster group by GUID) fk on fk.GUID = b.template_master_guid left join "
             "plmuser.t_fmtemplatemaster f on f.OBJ_ID = fk.master_id left join plmuser.t_wftemplate c on c.OBJ_ID = "
             "fecr.WFTEMPLATE_ID left join ( select plmuser.t_wftemplateinstance.roleA_id, "
             "MAX(plmuser.t_wftemplateinstance.roleB_id) as max_roleb_id from plmuser.t_wftemplateinstance group by "
             "plmuser.t_wftemplateinstance.roleA_id ) temp ON temp.roleA_id = c.OBJ_ID left join "
             "plmuser.t_wfprocesstemplate e on e.OBJ_ID = temp.max_roleb_id\n"
             "select b.owner_id, b.OBJ_ID as form_id from plmuser.t_ecrforminst b inner join plmuser.t_ecr c on "
             "c.CLASS_ID = b.owner_classid and c.OBJ_ID = b.owner_id where b.OBJ_ID > (select min(b1.OBJ_ID) from "
             "plmuser.t_ecrforminst b1 where b1.owner_classid = b.owner_classid and b1.owner_id = b.owner_id) order by "
             "b.owner_id, b.OBJ_ID\n"
             "select f.GUID as guid, f.OBJ_ID as master_id from plmuser.t_fmtemplatemaster f where f.OBJ_ID > (select "
             "min(f1.OBJ_ID) from plmuser.t_fmtemplatemaster f1 where f1.GUID = f.GUID) and f.GUID in (select "
             "b.template_master_guid from plmuser.t_ecrforminst b inner join plmuser.t_ecr c on c.CLASS_ID = "
             "b.owner_classid and c.OBJ_ID = b.owner_id) order by f.GUID, f.OBJ_ID"},
            {SQLServer, "ecr middle table",
             "CREATE TABLE U_ecr(source_object_id int NOT NULL, source_class_id int NOT NULL, internal_name "
             "nvarchar(56) NOT NULL, object_id bigint NOT NULL, applicant_objectid int NULL, change_applicant "
             "nvarchar(max) NULL, department_objectid int NULL, change_applying_department nvarchar(max) NULL, cls_id "
             "bigint DEFAULT (0) NULL, cls_meta_property_set nvarchar(256) NULL, cls_properties nvarchar(max) DEFAULT "
             "('{}') NULL, template_master_guid nvarchar(64) NULL, form_meta_template_internal_name nvarchar(64) NULL, "
             "wftemplate_id int NULL, workflow_meta_template_id nvarchar(64) NULL, wftemplateins_id nvarchar(64) NULL, "
             "workflow_meta_template_instance_id nvarchar(64) NULL, ecr_state nvarchar(64) DEFAULT ('new') NULL, "
             "primary key(source_object_id));\n"
             "CREATE INDEX IDX_U_ecr ON U_ecr(source_object_id, source_class_id) ON [PRIMARY]"},
            {Oracle, "ecr middle table",
             "CREATE TABLE U_ecr(source_object_id number(19,0) NOT NULL, source_class_id number(10) NOT NULL, "
             "internal_name nvarchar2(56) NOT NULL, object_id number(19,0) NOT NULL, applicant_objectid number(19,0) "
             "NULL, change_applicant nclob NULL, department_objectid number(19,0) NULL, change_applying_department "
             "nclob NULL, cls_id number(19,0) DEFAULT 0 NULL, cls_meta_property_set nvarchar2(256) NULL, "
             "cls_properties "
             "nclob DEFAULT '{}' NULL, template_master_guid nvarchar2(64) NULL, form_meta_template_internal_name "
             "nvarchar2(64) NULL, wftemplate_id number(19,0) NULL, workflow_meta_template_id nvarchar2(64) NULL, "
             "wftemplateins_id nvarchar2(64) NULL, workflow_meta_template_instance_id nvarchar2(64) NULL, ecr_state "
             "nvarchar2(64) DEFAULT 'new' NULL, primary key(source_object_id))\n"
             "CREATE INDEX IDX_U_ecr ON U_ecr(source_object_id, source_class_id)"},
            {PG, "ecr middle table",
             "CREATE TABLE U_ecr(source_object_id bigint NOT NULL, source_class_id int NOT NULL, internal_name "
             "varchar(56) NOT NULL, object_id bigint NOT NULL, applicant_objectid bigint NULL, change_applicant jsonb "
             "NULL, department_objectid bigint NULL, change_applying_department jsonb NULL, cls_id bigint DEFAULT 0 "
             "NULL, cls_meta_property_set varchar(256) NULL, cls_properties jsonb DEFAULT '{}' NULL, "
             "template_master_guid varchar(64) NULL, form_meta_template_internal_name varchar(64) NULL, wftemplate_id "
             "bigint NULL, workflow_meta_template_id varchar(64) NULL, wftemplateins_id varchar(64) NULL, "
             "workflow_meta_template_instance_id varchar(64) NULL, ecr_state varchar(64) DEFAULT 'new' NULL, primary "
             "key(source_object_id));\n"
             "CREATE INDEX IDX_U_ecr ON U_ecr(source_object_id, source_class_id)"},
            {SQLServer, "ecr reference documents",
             "insert into t_form_to_reference_documenation "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name) select "
             "next value for seq_id_form_to_reference_documenation as object_id, 'form_to_reference_documenation' as "
             "internal_name,d.object_id as rolea_object_id, 'ecr' as rolea_internal_name,e.object_id as "
             "roleb_object_id,  e.internal_name as roleb_internal_name from PLM2024.dbo.t_fmreferencedobj a inner join "
             "PLM2024.dbo.t_ecrforminst b on b.GUID = a.form_guid inner join PLM2024.dbo.t_ecr c on c.OBJ_ID = "
             "b.owner_id and c.class_id = b.owner_classid inner join U_ecr d on d.source_object_id = c.OBJ_ID and "
             "d.source_class_id = c.class_id inner join U_drawing e on e.source_object_id = a.roleb_id and "
             "e.source_class_id = a.roleb_classid where not exists (select 1 from t_form_to_reference_documenation x "
             "where x.rolea_object_id = d.object_id and x.rolea_internal_name = 'ecr' and x.roleb_object_id = "
             "e.object_id and x.roleb_internal_name = e.internal_name)"},
            {Oracle, "ecr reference documents",
             "insert into t_form_to_reference_documenation "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name) select "
             "seq_id_form_to_reference_documenation.nextval as object_id, 'form_to_reference_documenation' as "
             "internal_name,d.object_id as rolea_object_id, 'ecr' as rolea_internal_name,e.object_id as "
             "roleb_object_id,  e.internal_name as roleb_internal_name from plmuser.t_fmreferencedobj a inner join "
             "plmuser.t_ecrforminst b on b.GUID = a.form_guid inner join plmuser.t_ecr c on c.OBJ_ID = b.owner_id and "
             "c.class_id = b.owner_classid inner join U_ecr d on d.source_object_id = c.OBJ_ID and d.source_class_id = "
             "c.class_id inner join U_drawing e on e.source_object_id = a.roleb_id and e.source_class_id = "
             "a.roleb_classid where not exists (select 1 from t_form_to_reference_documenation x where "
             "x.rolea_object_id = d.object_id and x.rolea_internal_name = 'ecr' and x.roleb_object_id = e.object_id "
             "and "
             "x.roleb_internal_name = e.internal_name)"},
            {PG, "ecr reference documents",
             "insert into t_form_to_reference_documenation "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name) select "
             "nextval('seq_id_form_to_reference_documenation') as object_id, 'form_to_reference_documenation' as "
             "internal_name,d.object_id as rolea_object_id, 'ecr' as rolea_internal_name,e.object_id as "
             "roleb_object_id,  e.internal_name as roleb_internal_name from plmuser.t_fmreferencedobj a inner join "
             "plmuser.t_ecrforminst b on b.GUID = a.form_guid inner join plmuser.t_ecr c on c.OBJ_ID = b.owner_id and "
             "c.class_id = b.owner_classid inner join U_ecr d on d.source_object_id = c.OBJ_ID and d.source_class_id = "
             "c.class_id inner join U_drawing e on e.source_object_id = a.roleb_id and e.source_class_id = "
             "a.roleb_classid where not exists (select 1 from t_form_to_reference_documenation x where "
             "x.rolea_object_id = d.object_id and x.rolea_internal_name = 'ecr' and x.roleb_object_id = e.object_id "
             "and "
             "x.roleb_internal_name = e.internal_name)"},
            {SQLServer, "ecr signatures",
             "insert into t_signable_object_to_signature "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,creator,"
             "creator_object_id,creator_internal_name,creation_datetime) "
             "select next value for seq_id_signable_object_to_signature as object_id, 'signable_object_to_signature' "
             "as "
             "internal_name, d.object_id as rolea_object_id, 'ecr' as rolea_internal_name, e.object_id as "
             "roleb_object_id, e.internal_name as roleb_internal_name, a.creator, f.object_id as creator_object_id, "
             "f.internal_name as creator_internal_name,a.creation_date from PLM2024.dbo.t_fmsignature a inner join "
             "PLM2024.dbo.t_ecrforminst b on b.GUID = a.form_guid inner join PLM2024.dbo.t_ecr c on c.OBJ_ID = "
             "b.owner_id and c.class_id = b.owner_classid inner join U_ecr d on d.source_object_id = c.OBJ_ID and "
             "d.source_class_id = c.class_id inner join U_signature e on e.source_object_id = a.roleb_id and "
             "e.source_class_id = a.roleb_classid inner join (select name, min(object_id) as object_id from plm_person "
             "group by name) fp on fp.name = a.creator inner join plm_person f on f.object_id = fp.object_id where not "
             "exists (select 1 from t_signable_object_to_signature x where x.rolea_object_id = d.object_id and "
             "x.rolea_internal_name = 'ecr' and x.roleb_object_id = e.object_id and x.roleb_internal_name = "
             "e.internal_name)"},
            {Oracle, "ecr signatures",
             "insert into t_signable_object_to_signature "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,creator,"
             "creator_object_id,creator_internal_name,creation_datetime) "
             "select seq_id_signable_object_to_signature.nextval as object_id, 'signable_object_to_signature' as "
             "internal_name, d.object_id as rolea_object_id, 'ecr' as rolea_internal_name, e.object_id as "
             "roleb_object_id, e.internal_name as roleb_internal_name, a.creator, f.object_id as creator_object_id, "
             "f.internal_name as creator_internal_name,a.creation_date from plmuser.t_fmsignature a inner join "
             "plmuser.t_ecrforminst b on b.GUID = a.form_guid inner join plmuser.t_ecr c on c.OBJ_ID = b.owner_id and "
             "c.class_id = b.owner_classid inner join U_ecr d on d.source_object_id = c.OBJ_ID and d.source_class_id = "
             "c.class_id inner join U_signature e on e.source_object_id = a.roleb_id and e.source_class_id = "
             "a.roleb_classid inner join (select name, min(object_id) as object_id from plm_person group by name) fp "
             "on "
             "fp.name = a.creator inner join plm_person f on f.object_id = fp.object_id where not exists (select 1 "
             "from "
             "t_signable_object_to_signature x where x.rolea_object_id = d.object_id and x.rolea_internal_name = 'ecr' "
             "and x.roleb_object_id = e.object_id and x.roleb_internal_name = e.internal_name)"},
            {PG, "ecr signatures",
             "insert into t_signable_object_to_signature "
             "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,creator,"
             "creator_object_id,creator_internal_name,creation_datetime) "
             "select nextval('seq_id_signable_object_to_signature') as object_id, 'signable_object_to_signature' as "
             "internal_name, d.object_id as rolea_object_id, 'ecr' as rolea_internal_name, e.object_id as "
             "roleb_object_id, e.internal_name as roleb_internal_name, a.creator, f.object_id as creator_object_id, "
             "f.internal_name as creator_internal_name,a.creation_date from plmuser.t_fmsignature a inner join "
             "plmuser.t_ecrforminst b on b.GUID = a.form_guid inner join plmuser.t_ecr c on c.OBJ_ID = b.owner_id and "
             "c.class_id = b.owner_classid inner join U_ecr d on d.source_object_id = c.OBJ_ID and d.source_class_id = "
             "c.class_id inner join U_signature e on e.source_object_id = a.roleb_id and e.source_class_id = "
             "a.roleb_classid inner join (select name, min(object_id) as object_id from plm_person group by name) fp "
             "on "
             "fp.name = a.creator inner join plm_person f on f.object_id = fp.object_id where not exists (select 1 "
             "from "
             "t_signable_object_to_signature x where x.rolea_object_id = d.object_id and x.rolea_internal_name = 'ecr' "
             "and x.roleb_object_id = e.object_id and x.roleb_internal_name = e.internal_name)"},
            {SQLServer, "ecr states",
             "update U_ecr set ecr_state = 'pending_review' where ecr_state = '000000000001000000006007';update U_ecr "
             "set ecr_state = 'approved' where ecr_state = '000000000002000000006007';update U_ecr set ecr_state = "
             "'not_approved' where ecr_state = '000000000003000000006007';update U_ecr set ecr_state = 'terminated' "
             "where ecr_state = '000000000004000000006007';update U_ecr set ecr_state = 'new' where ecr_state = "
             "'000000000005000000006007';"},
            {Oracle, "ecr states",
             "begin update U_ecr set ecr_state = 'pending_review' where ecr_state = '000000000001000000006007';update "
             "U_ecr set ecr_state = 'approved' where ecr_state = '000000000002000000006007';update U_ecr set ecr_state "
             "= 'not_approved' where ecr_state = '000000000003000000006007';update U_ecr set ecr_state = 'terminated' "
             "where ecr_state = '000000000004000000006007';update U_ecr set ecr_state = 'new' where ecr_state = "
             "'000000000005000000006007';end;"},
            {PG, "ecr states",
             "update U_ecr set ecr_state = 'pending_review' where ecr_state = '000000000001000000006007';update U_ecr "
             "set ecr_state = 'approved' where ecr_state = '000000000002000000006007';update U_ecr set ecr_state = "
             "'not_approved' where ecr_state = '000000000003000000006007';update U_ecr set ecr_state = 'terminated' "
             "where ecr_state = '000000000004000000006007';update U_ecr set ecr_state = 'new' where ecr_state = "
             "'000000000005000000006007';"},
            {SQLServer, "need ecn form links",
             "select count(*) as cnt from PLM2024.dbo.t_fmsignature a inner join PLM2024.dbo.t_ecnforminst b on b.GUID "
             "= a.form_guid inner join PLM2024.dbo.t_ecn c on c.OBJ_ID = b.owner_id and c.CLASS_ID = b.owner_classid "
             "inner join U_ecn d on d.source_object_id = c.OBJ_ID and d.source_class_id = c.CLASS_ID inner join "
             "t_signable_object_to_signature e on e.rolea_object_id = d.object_id and e.rolea_internal_name = "
             "d.internal_name"},
            {Oracle, "need ecn form links",
             "select count(*) as cnt from plmuser.t_fmsignature a inner join plmuser.t_ecnforminst b on b.GUID = "
             "a.form_guid inner join plmuser.t_ecn c on c.OBJ_ID = b.owner_id and c.CLASS_ID = b.owner_classid inner "
             "join U_ecn d on d.source_object_id = c.OBJ_ID and d.source_class_id = c.CLASS_ID inner join "
             "t_signable_object_to_signature e on e.rolea_object_id = d.object_id and e.rolea_internal_name = "
             "d.internal_name"},
            {PG, "need ecn form links",
             "select count(*) as cnt from plmuser.t_fmsignature a inner join plmuser.t_ecnforminst b on b.GUID = "
             "a.form_guid inner join plmuser.t_ecn c on c.OBJ_ID = b.owner_id and c.CLASS_ID = b.owner_classid inner "
             "join U_ecn d on d.source_object_id = c.OBJ_ID and d.source_class_id = c.CLASS_ID inner join "
             "t_signable_object_to_signature e on e.rolea_object_id = d.object_id and e.rolea_internal_name = "
             "d.internal_name"},
            {SQLServer, "need ecn to ecr",
             "select count(*) as cnt from PLM2024.dbo.t_ecnrelatedecr a inner join PLM2024.dbo.t_ecn c on c.OBJ_ID = "
             "a.rolea_id and c.CLASS_ID = a.rolea_class_id inner join U_ecn d on d.source_object_id = c.OBJ_ID and "
             "d.source_class_id = c.CLASS_ID inner join t_ecn_to_ecr e on e.rolea_object_id = d.object_id and "
             "e.rolea_internal_name = d.internal_name"},
            {Oracle, "need ecn to ecr",
             "select count(*) as cnt from plmuser.t_ecnrelatedecr a inner join plmuser.t_ecn c on c.OBJ_ID = "
             "a.rolea_id "
             "and c.CLASS_ID = a.rolea_class_id inner join U_ecn d on d.source_object_id = c.OBJ_ID and "
             "d.source_class_id = c.CLASS_ID inner join t_ecn_to_ecr e on e.rolea_object_id = d.object_id and "
             "e.rolea_internal_name = d.internal_name"},
            {PG, "need ecn to ecr",
             "select count(*) as cnt from plmuser.t_ecnrelatedecr a inner join plmuser.t_ecn c on c.OBJ_ID = "
             "a.rolea_id "
             "and c.CLASS_ID = a.rolea_class_id inner join U_ecn d on d.source_object_id = c.OBJ_ID and "
             "d.source_class_id = c.CLASS_ID inner join t_ecn_to_ecr e on e.rolea_object_id = d.object_id and "
             "e.rolea_internal_name = d.internal_name"},
            {SQLServer, "need ecr form links",
             "select count(*) as cnt from PLM2024.dbo.t_fmreferencedobj a inner join PLM2024.dbo.t_ecrforminst b on "
             "b.GUID = a.form_guid inner join PLM2024.dbo.t_ecr c on c.OBJ_ID = b.owner_id and c.CLASS_ID = "
             "b.owner_classid inner join U_ecr d on d.source_object_id = c.OBJ_ID and d.source_class_id = c.CLASS_ID "
             "inner join t_form_to_reference_documenation e on e.rolea_object_id = d.object_id and "
             "e.rolea_internal_name = d.internal_name"},
            {Oracle, "need ecr form links",
             "select count(*) as cnt from plmuser.t_fmreferencedobj a inner join plmuser.t_ecrforminst b on b.GUID = "
             "a.form_guid inner join plmuser.t_ecr c on c.OBJ_ID = b.owner_id and c.CLASS_ID = b.owner_classid inner "
             "join U_ecr d on d.source_object_id = c.OBJ_ID and d.source_class_id = c.CLASS_ID inner join "
             "t_form_to_reference_documenation e on e.rolea_object_id = d.object_id and e.rolea_internal_name = "
             "d.internal_name"},
            {PG, "need ecr form links",
             "select count(*) as cnt from plmuser.t_fmreferencedobj a inner join plmuser.t_ecrforminst b on b.GUID = "
             "a.form_guid inner join plmuser.t_ecr c on c.OBJ_ID = b.owner_id and c.CLASS_ID = b.owner_classid inner "
             "join U_ecr d on d.source_object_id = c.OBJ_ID and d.source_class_id = c.CLASS_ID inner join "
             "t_form_to_reference_documenation e on e.rolea_object_id = d.object_id and e.rolea_internal_name = "
             "d.internal_name"},
            {SQLServer, "need related objects",
             "select count(*) as cnt from PLM2024.dbo.t_ecmbelongedobj a inner join U_ecn b on a.rolea_id = "
             "b.source_object_id and a.rolea_class_id = b.source_class_id inner join t_form_to_owner c on "
             "c.rolea_object_id = b.object_id and c.rolea_internal_name = b.internal_name "},
            {Oracle, "need related objects",
             "select count(*) as cnt from plmuser.t_ecmbelongedobj a inner join U_ecn b on a.rolea_id = "
             "b.source_object_id and a.rolea_class_id = b.source_class_id inner join t_form_to_owner c on "
             "c.rolea_object_id = b.object_id and c.rolea_internal_name = b.internal_name "},
            {PG, "need related objects",
             "select count(*) as cnt from plmuser.t_ecmbelongedobj a inner join U_ecn b on a.rolea_id = "
             "b.source_object_id and a.rolea_class_id = b.source_class_id inner join t_form_to_owner c on "
             "c.rolea_object_id = b.object_id and c.rolea_internal_name = b.internal_name "},
            {SQLServer, "related documents",
             "select * from (select row_number() over (order by a.obj_id) as row_num, b.object_id as "
             "source_object_id,a.extendmsg from PLM2024.dbo.t_ecmrelatedobj a inner join U_ecn b on a.rolea_id = "
             "b.source_object_id and a.rolea_class_id = b.source_class_id inner join U_document c on a.roleb_id = "
             "c.source_object_id and a.roleb_class_id = c.source_class_id) number_data where row_num between 1 and 10\n"
             "insert into t_ecn_to_changeable_object (object_id, internal_name, rolea_internal_name, rolea_object_id, "
             "roleb_internal_name, roleb_object_id) select next value for seq_id_ecn_to_changeable_object as "
             "object_id, "
             "'ecn_to_changeable_object' as internal_name, 'ecn' as rolea_internal_name, 1001 as rolea_object_id, "
             "a.internal_name as roleb_internal_name, a.object_id as roleb_object_id from U_documentrev a where "
             "a.source_class_id = ? and a.source_object_id = ? and not exists (select 1 from "
             "t_ecn_to_changeable_object "
             "x where x.rolea_object_id = 1001 and x.rolea_internal_name = 'ecn' and x.roleb_object_id = a.object_id "
             "and x.roleb_internal_name = a.internal_name) [1004] [4103]"},
            {Oracle, "related documents",
             "select * from (select row_number() over (order by a.obj_id) as row_num, b.object_id as "
             "source_object_id,a.extendmsg from plmuser.t_ecmrelatedobj a inner join U_ecn b on a.rolea_id = "
             "b.source_object_id and a.rolea_class_id = b.source_class_id inner join U_document c on a.roleb_id = "
             "c.source_object_id and a.roleb_class_id = c.source_class_id) where row_num between 1 and 10\n"
             "insert into t_ecn_to_changeable_object (object_id, internal_name, rolea_internal_name, rolea_object_id, "
             "roleb_internal_name, roleb_object_id) select seq_id_ecn_to_changeable_object.nextval as object_id, "
             "'ecn_to_changeable_object' as internal_name, 'ecn' as rolea_internal_name, 1001 as rolea_object_id, "
             "a.internal_name as roleb_internal_name, a.object_id as roleb_object_id from U_documentrev a where "
             "a.source_class_id = ? and a.source_object_id = ? and not exists (select 1 from "
             "t_ecn_to_changeable_object "
             "x where x.rolea_object_id = 1001 and x.rolea_internal_name = 'ecn' and x.roleb_object_id = a.object_id "
             "and x.roleb_internal_name = a.internal_name) [1004] [4103]"},
            {PG, "related documents",
             "select * from (select row_number() over (order by a.obj_id) as row_num, b.object_id as "
             "source_object_id,a.extendmsg from plmuser.t_ecmrelatedobj a inner join U_ecn b on a.rolea_id = "
             "b.source_object_id and a.rolea_class_id = b.source_class_id inner join U_document c on a.roleb_id = "
             "c.source_object_id and a.roleb_class_id = c.source_class_id) number_data where row_num between 1 and 10\n"
             "insert into t_ecn_to_changeable_object (object_id, internal_name, rolea_internal_name, rolea_object_id, "
             "roleb_internal_name, roleb_object_id) select nextval('seq_id_ecn_to_changeable_object') as object_id, "
             "'ecn_to_changeable_object' as internal_name, 'ecn' as rolea_internal_name, 1001 as rolea_object_id, "
             "a.internal_name as roleb_internal_name, a.object_id as roleb_object_id from U_documentrev a where "
             "a.source_class_id = ? and a.source_object_id = ? and not exists (select 1 from "
             "t_ecn_to_changeable_object "
             "x where x.rolea_object_id = 1001 and x.rolea_internal_name = 'ecn' and x.roleb_object_id = a.object_id "
             "and x.roleb_internal_name = a.internal_name) [1004] [4103]"},
            {SQLServer, "related objects",
             "select * from (select row_number() over (order by a.obj_id) as row_num, b.object_id as "
             "source_object_id,c.object_id,c.internal_name from PLM2024.dbo.t_ecmrelatedobj a inner join U_ecn b on "
             "a.rolea_id = b.source_object_id and a.rolea_class_id = b.source_class_id inner join U_part c on "
             "a.roleb_id = c.source_object_id and a.roleb_class_id = c.source_class_id) number_data where row_num "
             "between 1 and 10\n"
             "insert into t_ecn_to_changeable_object (object_id, internal_name, rolea_internal_name, rolea_object_id, "
             "roleb_internal_name, roleb_object_id) select next value for seq_id_ecn_to_changeable_object as "
             "object_id, "
             "'ecn_to_changeable_object' as internal_name, 'ecn' as rolea_internal_name, 1001 as rolea_object_id, "
             "N'part' as roleb_internal_name, 13101 as roleb_object_id where not exists (select 1 from "
             "t_ecn_to_changeable_object x where x.rolea_object_id = 1001 and x.rolea_internal_name = 'ecn' and "
             "x.roleb_object_id = 13101 and x.roleb_internal_name = N'part')"},
            {Oracle, "related objects",
             "select * from (select row_number() over (order by a.obj_id) as row_num, b.object_id as "
             "source_object_id,c.object_id,c.internal_name from plmuser.t_ecmrelatedobj a inner join U_ecn b on "
             "a.rolea_id = b.source_object_id and a.rolea_class_id = b.source_class_id inner join U_part c on "
             "a.roleb_id = c.source_object_id and a.roleb_class_id = c.source_class_id) where row_num between 1 and "
             "10\n"
             "insert into t_ecn_to_changeable_object (object_id, internal_name, rolea_internal_name, rolea_object_id, "
             "roleb_internal_name, roleb_object_id) select seq_id_ecn_to_changeable_object.nextval as object_id, "
             "'ecn_to_changeable_object' as internal_name, 'ecn' as rolea_internal_name, 1001 as rolea_object_id, "
             "'part' as roleb_internal_name, 13101 as roleb_object_id from dual where not exists (select 1 from "
             "t_ecn_to_changeable_object x where x.rolea_object_id = 1001 and x.rolea_internal_name = 'ecn' and "
             "x.roleb_object_id = 13101 and x.roleb_internal_name = 'part')"},
            {PG, "related objects",
             "select * from (select row_number() over (order by a.obj_id) as row_num, b.object_id as "
             "source_object_id,c.object_id,c.internal_name from plmuser.t_ecmrelatedobj a inner join U_ecn b on "
             "a.rolea_id = b.source_object_id and a.rolea_class_id = b.source_class_id inner join U_part c on "
             "a.roleb_id = c.source_object_id and a.roleb_class_id = c.source_class_id) number_data where row_num "
             "between 1 and 10\n"
             "insert into t_ecn_to_changeable_object (object_id, internal_name, rolea_internal_name, rolea_object_id, "
             "roleb_internal_name, roleb_object_id) select nextval('seq_id_ecn_to_changeable_object') as object_id, "
             "'ecn_to_changeable_object' as internal_name, 'ecn' as rolea_internal_name, 1001 as rolea_object_id, "
             "'part' as roleb_internal_name, 13101 as roleb_object_id where not exists (select 1 from "
             "t_ecn_to_changeable_object x where x.rolea_object_id = 1001 and x.rolea_internal_name = 'ecn' and "
             "x.roleb_object_id = 13101 and x.roleb_internal_name = 'part')"},
            {SQLServer, "workflow processes",
             "update U_ecr set workflow_meta_template_instance_id = b.workflow_meta_process_id from "
             "U_workflow_meta_process b where wftemplate_id = b.source_object_id"},
            {Oracle, "workflow processes",
             "update U_ecr a set workflow_meta_template_instance_id = (select b.workflow_meta_process_id from "
             "U_workflow_meta_process b where a.wftemplate_id = b.source_object_id)"},
            {PG, "workflow processes",
             "update U_ecr set workflow_meta_template_instance_id = b.workflow_meta_process_id from "
             "U_workflow_meta_process b where wftemplate_id = b.source_object_id"},
            {SQLServer, "workflow templates",
             "update U_ecn set workflow_meta_template_id = b.workflow_meta_template_id from U_workflow_meta_template b "
             "where wftemplate_id = b.source_object_id"},
            {Oracle, "workflow templates",
             "update U_ecn a set workflow_meta_template_id = (select b.workflow_meta_template_id from "
             "U_workflow_meta_template b where a.wftemplate_id = b.source_object_id)"},
            {PG, "workflow templates",
             "update U_ecn set workflow_meta_template_id = b.workflow_meta_template_id from U_workflow_meta_template b "
             "where wftemplate_id = b.source_object_id"},
        });
}

}  // namespace
