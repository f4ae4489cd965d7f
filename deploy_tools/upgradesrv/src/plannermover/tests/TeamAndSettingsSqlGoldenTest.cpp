// Golden texts of the team, reference-material and default-settings
// statements for SQL Server and Oracle, which cannot run here, beside the
// PostgreSQL ones the step tests run.
#include "PrjSettingSupplement.h"
#include "PrjUpgradeReferenceMaterialStrategy2024.h"
#include "PrjUpgradeTeamStrategy2024.h"

#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "testsupport/StatementGolden.h"

#include "kel/context.h"
#include "kel/database_recording.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using coremovertest::Oracle;
using coremovertest::PG;
using coremovertest::SQLServer;

// TeamPeer derives from the strategy only to reach its statement builders and owner-role query
// through public using-declarations. The test then calls them without running the strategy.
class TeamPeer : public CPrjUpgradeTeamStrategy2024 {
public:
    using CPrjUpgradeTeamStrategy2024::InsertMiddleTableSql;
    using CPrjUpgradeTeamStrategy2024::InsertTeamActorLinkSql;
    using CPrjUpgradeTeamStrategy2024::InsertTeamActorSetSql;
    using CPrjUpgradeTeamStrategy2024::kOwnerRolesQuery;
};

// ReferenceMaterialPeer does the same for the reference-material strategy's link and middle-table
// statement builders.
class ReferenceMaterialPeer : public CPrjUpgradeReferenceMaterialStrategy2024 {
public:
    using CPrjUpgradeReferenceMaterialStrategy2024::InsertLinkSql;
    using CPrjUpgradeReferenceMaterialStrategy2024::InsertMiddleTableSql;
};

// The selection a supplement runs, as the database receives it.
std::string Selection(DBType type, const CPrjSettingSupplement::Kind& kind)
{
    // The recording connection keeps the text of each statement sent to it for the given database
    // type, rather than running it.
    const auto connection = CRecordingConnection::Create(type);
    CHandlerContext context;
    context.Initialize(connection);
    // Run sends the supplement's statements through the context. Only the first text, the
    // selection, is compared. at(0) throws if Run sent nothing, and that fails the test.
    CPrjSettingSupplement::Run(context, kind);
    return connection->Texts().at(0);
}

// Statements builds every statement under test for one database type, keyed by the names the
// golden cases use. "PLM2024" and "plmuser" are passed as the 2024 database name and user that
// qualify the source tables.
std::map<std::string, std::string> Statements(DBType type)
{
    // The SQL layer for the type supplies the table qualification and the sequence next-value
    // syntax that the builders splice in.
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
    // The team and reference builders come from the peers. The last three texts are the supplement
    // selections caught by the recording connection.
    return {
        {"team middle table", TeamPeer::InsertMiddleTableSql(*layer, "PLM2024", "plmuser")},
        {"team actors", TeamPeer::InsertTeamActorLinkSql(*layer)},
        {"team actor sets", TeamPeer::InsertTeamActorSetSql(*layer)},
        {"owner roles", TeamPeer::kOwnerRolesQuery},
        {"reference middle table",
         ReferenceMaterialPeer::InsertMiddleTableSql(*layer, "PLM2024", "plmuser", "t_pmprojectrefmateriallink",
                                                     "project_to_referable_object", "U_PROJECT_TO_REFERABLE_OBJECT",
                                                     "u_pmproject")},
        {"reference links",
         ReferenceMaterialPeer::InsertLinkSql("t_project_to_referable_object", "U_PROJECT_TO_REFERABLE_OBJECT")},
        {"delivery templates", Selection(type, CPrjSettingSupplement::kDeliveryLocationTemplate)},
        {"project categories", Selection(type, CPrjSettingSupplement::kProjectCategory)},
        {"template categories", Selection(type, CPrjSettingSupplement::kProjectTemplateCategory)},
    };
}

// The reference middle table's fill for one database: qualified 2024 tables
// and the next-value expression differ.
std::string ReferenceMiddleTable(const std::string& owners, const std::string& documents, const std::string& next)
{
    // In the derived table ss, each 2024 document is taken once, whatever its table. A drawing is
    // preferred; a document is taken only when no drawing has the same source object and class; a
    // 3D document only when neither a drawing nor a document has them. `owners` and `documents`
    // are the qualified 2024 link tables, and `next` is the sequence expression for object_id.
    return "INSERT INTO U_PROJECT_TO_REFERABLE_OBJECT(SOURCE_LINK_CLASS_ID,SOURCE_LINK_OBJECT_ID,SOURCE_OWNER_CLASS_ID,"
           "SOURCE_OWNER_OBJECT_ID,SOURCE_DOC_CLASS_ID,SOURCE_DOC_OBJECT_ID,internal_name,object_id,"
           "OWNER_INTERNAL_NAME,"
           "OWNER_OBJECT_ID,DOCUMENTATION_INTERNAL_NAME,DOCUMENTATION_OBJECT_ID)SELECT tp2.class_id "
           "\"source_link_class_id\",tp2.obj_id \"source_link_object_id\",tp.rolea_class_id \"source_owner_class_id\","
           "tp.rolea_id \"source_owner_id\",tp2.roleb_class_id \"source_documentation_class_id\",tp2.roleb_id "
           "\"source_documentation_id\",'project_to_referable_object'," + next +
           ",up3.internal_name \"owner_internal_name\",up3.object_id \"owner_id\",ss.internal_name "
           "\"documentation_internal_name\",ss.object_id \"documentation_id\" FROM " + owners + " tp INNER JOIN " +
           documents + " tp2 ON tp.roleb_id = tp2.rolea_id INNER JOIN u_pmproject up3 ON tp.rolea_id = "
           "up3.source_object_id INNER JOIN ( SELECT d.source_object_id, d.source_class_id, d.object_id, "
           "d.internal_name FROM u_drawing d UNION ALL SELECT d.source_object_id, d.source_class_id, d.object_id, "
           "d.internal_name FROM u_document d WHERE NOT EXISTS (SELECT 1 FROM u_drawing x WHERE x.source_object_id = "
           "d.source_object_id AND x.source_class_id = d.source_class_id) UNION ALL SELECT d.source_object_id, "
           "d.source_class_id, d.object_id, d.internal_name FROM u_3ddocument d WHERE NOT EXISTS (SELECT 1 FROM "
           "u_drawing x WHERE x.source_object_id = d.source_object_id AND x.source_class_id = d.source_class_id) AND "
           "NOT EXISTS (SELECT 1 FROM u_document x WHERE x.source_object_id = d.source_object_id AND "
           "x.source_class_id = d.source_class_id) ) ss ON tp2.roleb_id = ss.source_object_id AND tp2.roleb_class_id "
           "= ss.source_class_id";
}

// Only the qualified 2024 team-role-person link table differs between databases in the team
// middle-table fill.
std::string TeamMiddleTable(const std::string& links)
{
    // The inner joins with u_teamrolelink and u_person drop links whose role or person has no
    // migrated row.
    return "INSERT INTO U_TEAM_ROLE_PERSON(source_link_class_id,source_link_object_id,team_internal_name,"
           "team_object_id,role_internal_name,role_object_id,person_internal_name,person_object_id) SELECT "
           "tt.class_id,tt.obj_id,ut1.rolea_internal_name,ut1.rolea_object_id,ut1.roleb_internal_name,"
           "ut1.roleb_object_id,up.internal_name,up.object_id FROM " + links +
           " tt INNER JOIN u_teamrolelink ut1 ON tt.rolea_class_id = ut1.source_roleb_class_id AND tt.rolea_id = "
           "ut1.source_roleb_id INNER JOIN u_person up ON tt.roleb_class_id = up.source_class_id AND tt.roleb_id = "
           "up.source_object_id";
}

// Each golden case pairs a database type and a statement name with the exact expected text.
TEST(TeamAndSettingsSqlGolden, StatementsOfEachDatabase)
{
    // actors and actorsTail enclose the database's next-value expression, so one pair serves all
    // three databases.
    const std::string actors = "INSERT INTO T_TEAM_TO_ACTOR(internal_name,object_id,rolea_object_id,"
                               "rolea_internal_name,roleb_object_id,roleb_internal_name)SELECT 'team_to_actor', ";
    const std::string actorsTail = ",team_object_id, team_internal_name, person_object_id, person_internal_name FROM "
                                   "U_TEAM_ROLE_PERSON";
    // sets and setsTail enclose the next-value expression of the actor-set sequence in the same
    // way.
    const std::string sets = "INSERT INTO T_TEAM_ACTOR_SET(internal_name,object_id,team_object_id,team_internal_name,"
                             "role_object_id,role_internal_name,actor_object_id,actor_internal_name)SELECT "
                             "'team_actor_set', ";
    const std::string setsTail = ",team_object_id, team_internal_name, role_object_id, role_internal_name,"
                                 "person_object_id, person_internal_name FROM U_TEAM_ROLE_PERSON";
    // The owner-role query is fixed text with no qualified table and no sequence.
    const std::string roles =
        "SELECT ttr.internal_name, ttr.object_id FROM u_teamrole ut INNER JOIN t_team_role ttr ON ut.internal_name = "
        "ttr.internal_name AND ut.object_id = ttr.object_id WHERE ttr.team_role_label = 'project_creator' OR "
        "ttr.team_role_label = 'project_owner'";
    const std::string links = "INSERT INTO t_project_to_referable_object(object_id,internal_name,rolea_object_id,"
                              "rolea_internal_name,roleb_object_id,roleb_internal_name) SELECT m.object_id,"
                              "m.internal_name,m.owner_object_id,m.owner_internal_name,m.documentation_object_id,"
                              "m.documentation_internal_name FROM U_PROJECT_TO_REFERABLE_OBJECT m";
    // delivery, projects and templates are the supplement selections: rows of u_pmtemplate or
    // u_pmproject that lack the link the supplement adds. The two category selections look only
    // for the category named 'projectmgr_default_task_category'.
    const std::string delivery =
        "SELECT up.internal_name, up.object_id FROM u_pmtemplate up WHERE NOT EXISTS (  SELECT 1   FROM "
        "t_project_template_to_delivery_location_template tpttc   INNER JOIN t_delivery_location_template ttc     ON "
        "tpttc.roleb_internal_name = ttc.internal_name     AND tpttc.roleb_object_id = ttc.object_id   WHERE "
        "tpttc.rolea_internal_name = up.internal_name     AND tpttc.rolea_object_id = up.object_id )";
    const std::string projects =
        "SELECT up.internal_name, up.object_id FROM u_pmproject up WHERE NOT EXISTS (  SELECT 1   FROM "
        "t_project_to_task_category tpttc   INNER JOIN t_task_category ttc     ON tpttc.roleb_internal_name = "
        "ttc.internal_name     AND tpttc.roleb_object_id = ttc.object_id   WHERE tpttc.rolea_internal_name = "
        "up.internal_name     AND tpttc.rolea_object_id = up.object_id     AND ttc.name = "
        "'projectmgr_default_task_category')";
    const std::string templates =
        "SELECT up.internal_name, up.object_id FROM u_pmtemplate up WHERE NOT EXISTS (  SELECT 1   FROM "
        "t_project_template_to_task_category tpttc   INNER JOIN t_task_category ttc     ON tpttc.roleb_internal_name = "
        "ttc.internal_name     AND tpttc.roleb_object_id = ttc.object_id   WHERE tpttc.rolea_internal_name = "
        "up.internal_name     AND tpttc.rolea_object_id = up.object_id     AND ttc.name = "
        "'projectmgr_default_task_category')";
    // SQL Server qualifies the 2024 tables as database.dbo.table, while Oracle and PostgreSQL use
    // user.table. The sequence expressions are "next value for name" on SQL Server, "name.nextval"
    // on Oracle and "nextval('name')" on PostgreSQL.
    std::vector<coremovertest::GoldenCase> cases = {
        {SQLServer, "team middle table", TeamMiddleTable("PLM2024.dbo.t_teamrolepersonlink")},
        {Oracle, "team middle table", TeamMiddleTable("plmuser.t_teamrolepersonlink")},
        {PG, "team middle table", TeamMiddleTable("plmuser.t_teamrolepersonlink")},
        {SQLServer, "team actors", actors + "next value for seq_id_team_to_actor" + actorsTail},
        {Oracle, "team actors", actors + "seq_id_team_to_actor.nextval" + actorsTail},
        {PG, "team actors", actors + "nextval('seq_id_team_to_actor')" + actorsTail},
        {SQLServer, "team actor sets", sets + "next value for seq_id_team_actor_set" + setsTail},
        {Oracle, "team actor sets", sets + "seq_id_team_actor_set.nextval" + setsTail},
        {PG, "team actor sets", sets + "nextval('seq_id_team_actor_set')" + setsTail},
        {SQLServer, "reference middle table",
         ReferenceMiddleTable("PLM2024.dbo.t_pmprojectrefmateriallink", "PLM2024.dbo.t_pmrefmaterialdocumentlink",
                              "next value for seq_id_project_to_referable_object")},
        {Oracle, "reference middle table",
         ReferenceMiddleTable("plmuser.t_pmprojectrefmateriallink", "plmuser.t_pmrefmaterialdocumentlink",
                              "seq_id_project_to_referable_object.nextval")},
        {PG, "reference middle table",
         ReferenceMiddleTable("plmuser.t_pmprojectrefmateriallink", "plmuser.t_pmrefmaterialdocumentlink",
                              "nextval('seq_id_project_to_referable_object')")},
    };
    // The same text on every database.
    for (DBType type : {SQLServer, Oracle, PG}) {
        // These five statements have neither a qualified table nor a sequence, so each database
        // gets the same expected text.
        cases.push_back({type, "owner roles", roles});
        cases.push_back({type, "reference links", links});
        cases.push_back({type, "delivery templates", delivery});
        cases.push_back({type, "project categories", projects});
        cases.push_back({type, "template categories", templates});
    }
    // Both the statement builder and the full case list go to the shared golden check.
    coremovertest::ExpectStatements(Statements, cases);
}

}  // namespace
