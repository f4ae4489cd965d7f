/*
 * Migrates the 2024 reference materials of projects and project templates as direct links from
 * each owner to its migrated document. Invoke requires all three document middle tables, then for
 * each owner kind in kKinds checks that the owner's middle table exists and that the kind's middle
 * table is still empty. It then fills the kind's middle table from the 2024 owner link joined to
 * the reference material's document link, the owner middle table and the document set. Finally it
 * copies those rows into the new link table, both writes inside one transaction.
 */
#include "PrjUpgradeReferenceMaterialStrategy2024.h"

#include "PlatformCall.h"
#include "PrjUpgradeDatabase2024Factory.h"
#include "PrjUpgradeDb2024.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/log.h"
#include "kel/sqlidentifier.h"

namespace {

const CStrategyRegistration<CPrjUpgradeReferenceMaterialStrategy2024> s_registration(
    "CPrjUpgradeReferenceMaterialStrategy2024");

const char* const kFunction = "CPrjUpgradeReferenceMaterialStrategy2024::Invoke";

// The middle tables of the migrated documents, in the order in which a
// document that two of them record is taken.
const char* const kDocumentTables[] = {"u_drawing", "u_document", "u_3ddocument"};

struct OwnerKind {
    const char* ownerLinkTable;    // 2024: owner -> reference material
    const char* ownerMiddleTable;
    const char* newLinkName;
    const char* middleTable;
    const char* newLinkTable;
    bool templates;                // an installation without 2024 templates has no owners
    const char* ownerClass;        // 2024
};
// Projects come before templates; each kind is checked and written on its own, so one kind can be
// done while the other is skipped.
const OwnerKind kKinds[] = {
    {"t_pmprojectrefmateriallink", "u_pmproject", "project_to_referable_object", "U_PROJECT_TO_REFERABLE_OBJECT",
     "t_project_to_referable_object", false, "PMProject"},
    {"t_pmtemplaterefmateriallink", "u_pmtemplate", "project_template_to_referable_object",
     "U_PROJECT_TEMPLATE_TO_REFERABLE_OBJECT", "t_project_template_to_referable_object", true, "PMTemplate"},
};

// The migrated documents, each (2024 id, class) once.
std::string Documents()
{
    // Builds a UNION ALL over the three tables in which each later table excludes ids recorded by
    // an earlier one. For example, the third branch reads u_3ddocument with NOT EXISTS against
    // u_drawing AND NOT EXISTS against u_document, so a document in both u_drawing and
    // u_3ddocument comes only from u_drawing.
    std::string sql = "( ";
    std::string before;
    for (const char* table : kDocumentTables) {
        if (!before.empty()) sql += " UNION ALL ";
        sql += std::string("SELECT d.source_object_id, d.source_class_id, d.object_id, d.internal_name FROM ") + table +
               " d" + before;
        // before grows by one NOT EXISTS per table and is used from the next branch on; the first
        // branch has no condition.
        before += std::string(before.empty() ? " WHERE" : " AND") + " NOT EXISTS (SELECT 1 FROM " + table +
                  " x WHERE x.source_object_id = d.source_object_id AND x.source_class_id = d.source_class_id)";
    }
    // The alias ss is what InsertMiddleTableSql joins on.
    return sql + " ) ss";
}

}  // namespace

CPrjUpgradeReferenceMaterialStrategy2024::~CPrjUpgradeReferenceMaterialStrategy2024() = default;

void CPrjUpgradeReferenceMaterialStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const std::shared_ptr<CPrjUpgradeDb2024> prj =
        CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const std::shared_ptr<CUpgradeDatabase2024> layer = prj->GetUpgradeDatabase();
    const std::shared_ptr<CDBConnection> target = handlerContext.GetDatabaseConnection();
    // A missing document table logs an error with GeneralError and stops before either kind is
    // touched.
    for (const char* table : kDocumentTables) {
        if (!layer->ExistTable(target, table)) {
            KEL_LOG_ERROR(kFunction, std::string(table) + " not exist!", PrjMoverCode::GeneralError);
            return;
        }
    }
    const std::string dbName = migrationState.GetDBName();
    const std::string dbUser = migrationState.GetDBUser();
    for (const OwnerKind& kind : kKinds) {
        // Template owners are gated by TemplatesMigrated, project owners by their middle table,
        // whose absence is logged as info with the owner class.
        if (kind.templates ? !prj->TemplatesMigrated(target, kFunction)
                           : !prj->MiddleTableExists(target, kind.ownerMiddleTable, kFunction,
                                                     std::string("the reference material of its owners is skipped. "
                                                                 "fromClass:") +
                                                         kind.ownerClass))
            continue;
        // A kind whose middle table already holds rows counts as done and is skipped on later
        // runs.
        if (layer->QueryCount(target, kind.middleTable) != 0) continue;
        // The middle rows and the links together: middle rows left without
        // their links would mark the kind as done for good.
        CPlatformCall::InTransaction(handlerContext, kFunction, [&] {
            InsertDataToMiddleTable(handlerContext, dbName, dbUser, kind.ownerLinkTable, kind.newLinkName,
                                    kind.middleTable, kind.ownerMiddleTable);
            UpgradeLink(handlerContext, dbName, dbUser, kind.newLinkTable, kind.middleTable);
        });
    }
}

void CPrjUpgradeReferenceMaterialStrategy2024::InsertDataToMiddleTable(
    CHandlerContext& handlerContext, const std::string& dbName, const std::string& dbUser,
    const std::string& ownerLinkTable, const std::string& newLinkName, const std::string& middleTable,
    const std::string& ownerMiddleTable)
{
    // Builds its own project SQL layer for the context's database type to reach the migration
    // layer's dialect helpers.
    const std::shared_ptr<CUpgradeDatabase2024> layer =
        CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType())->GetUpgradeDatabase();
    CPrjUpgradeDb2024::Execute(handlerContext.GetDatabaseConnection(),
                               InsertMiddleTableSql(*layer, dbName, dbUser, ownerLinkTable, newLinkName, middleTable,
                                                    ownerMiddleTable));
}

std::string CPrjUpgradeReferenceMaterialStrategy2024::InsertMiddleTableSql(
    CUpgradeDatabase2024& layer, const std::string& dbName, const std::string& dbUser,
    const std::string& ownerLinkTable, const std::string& newLinkName, const std::string& middleTable,
    const std::string& ownerMiddleTable)
{
    // Each middle row pairs one owner-to-material link with one material-to-document link. The
    // source ids come from both 2024 links, and the new link's internal name is the checked link
    // name as a text literal, with the next value of that name's sequence as its object id. The
    // owner and document keys come from the owner middle table and the document set.
    return "INSERT INTO " + CSqlIdentifier::Check(middleTable) +
           "(SOURCE_LINK_CLASS_ID,SOURCE_LINK_OBJECT_ID,SOURCE_OWNER_CLASS_ID,SOURCE_OWNER_OBJECT_ID,"
           "SOURCE_DOC_CLASS_ID,SOURCE_DOC_OBJECT_ID,internal_name,object_id,OWNER_INTERNAL_NAME,OWNER_OBJECT_ID,"
           "DOCUMENTATION_INTERNAL_NAME,DOCUMENTATION_OBJECT_ID)"
           "SELECT tp2.class_id \"source_link_class_id\",tp2.obj_id \"source_link_object_id\","
           "tp.rolea_class_id \"source_owner_class_id\",tp.rolea_id \"source_owner_id\","
           "tp2.roleb_class_id \"source_documentation_class_id\",tp2.roleb_id \"source_documentation_id\"," +
           CUpgradeDatabase2024::TextLiteral("'", CSqlIdentifier::Check(newLinkName)) + "," +
           layer.GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName(newLinkName)) +
           ",up3.internal_name \"owner_internal_name\",up3.object_id \"owner_id\","
           "ss.internal_name \"documentation_internal_name\",ss.object_id \"documentation_id\" FROM " +
           layer.GetQualifiedTableName(dbName, dbUser, ownerLinkTable) + " tp INNER JOIN " +
           layer.GetQualifiedTableName(dbName, dbUser, "t_pmrefmaterialdocumentlink") +
           " tp2 ON tp.roleb_id = tp2.rolea_id INNER JOIN " + CSqlIdentifier::Check(ownerMiddleTable) +
           " up3 ON tp.rolea_id = up3.source_object_id INNER JOIN " + Documents() +
           " ON tp2.roleb_id = ss.source_object_id AND tp2.roleb_class_id = ss.source_class_id";
}

// The database name and user are not used, because the links are copied from the target's middle
// table alone.
void CPrjUpgradeReferenceMaterialStrategy2024::UpgradeLink(CHandlerContext& handlerContext, const std::string&,
                                                           const std::string&, const std::string& newLinkTable,
                                                           const std::string& middleTable)
{
    CPrjUpgradeDb2024::Execute(handlerContext.GetDatabaseConnection(), InsertLinkSql(newLinkTable, middleTable));
}

std::string CPrjUpgradeReferenceMaterialStrategy2024::InsertLinkSql(const std::string& newLinkTable,
                                                                    const std::string& middleTable)
{
    // Every middle row becomes one link with the same object id and internal name, with the owner
    // as role A and the document as role B.
    return "INSERT INTO " + CSqlIdentifier::Check(newLinkTable) +
           "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name) "
           "SELECT m.object_id,m.internal_name,m.owner_object_id,m.owner_internal_name,m.documentation_object_id,"
           "m.documentation_internal_name FROM " +
           CSqlIdentifier::Check(middleTable) + " m";
}
