/*
 * Turns each 2024 project-person link into manager properties on the migrated project instead of a
 * new link. Invoke uses the project SQL layer for middle-table lookups and the migration layer for
 * the link middle table, whose emptiness gates the whole step. It reads the 2024 links over the
 * source connection, resolves both ends through the project and person middle tables on the
 * target, and restores each person to copy its name. It collects the changed projects and writes
 * them together with the middle rows in one transaction.
 */
#include "PrjUpgradeProjectManagerStrategy2024.h"

#include "LoggedFailure.h"
#include "PersistEntityList.h"
#include "PlatformCall.h"
#include "PrjMeta2024Helper.h"
#include "PrjUpgradeDatabase2024Factory.h"
#include "PrjUpgradeDb2024.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/log.h"
#include "kel/persistence.h"

#include <vector>

namespace {

// Registers the strategy under its class name so it can be looked up by that string.
const CStrategyRegistration<CPrjUpgradeProjectManagerStrategy2024> s_registration(
    "CPrjUpgradeProjectManagerStrategy2024");

const char* const kFunction = "CPrjUpgradeProjectManagerStrategy2024::Invoke";
const char* const kLink = "PMProjectPersonLink";
const char* const kProjects = "U_PMProject";
const char* const kPersons = "U_Person";

}  // namespace

CPrjUpgradeProjectManagerStrategy2024::~CPrjUpgradeProjectManagerStrategy2024() = default;

void CPrjUpgradeProjectManagerStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const std::shared_ptr<CPrjUpgradeDb2024> prj =
        CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const std::shared_ptr<CUpgradeDatabase2024> layer = prj->GetUpgradeDatabase();
    const std::shared_ptr<CDBConnection> target = handlerContext.GetDatabaseConnection();

    const std::string middleTable = CUpgradeDatabase2024::GetMiddleTableName(kLink);
    // Made before, and outside, the transaction: a run that ends early leaves
    // it empty, and the next run starts over.
    if (!layer->ExistTable(target, middleTable)) layer->CreateLinkMiddleTable(target, middleTable);
    else if (layer->QueryCount(target, middleTable) >= 1) return;

    // The 2024 link table is resolved through the migration state and read over the source
    // connection, while every middle table lookup uses the target connection.
    const std::string table = CPrjMeta2024Helper::GetLinkTable(migrationState, kLink);
    const std::shared_ptr<CDBRecordset> links = prj->QueryTable(migrationState.GetDatabaseConnection(), table);
    // A null recordset and an empty one both end the step with the middle table left empty, so a
    // later run tries again.
    if (!links) {
        CLog::Print(__FILE__, __LINE__, kFunction, "errormsg", KELLogLevel::Error,
                    "recordset is nullptr, method exit!");
        return;
    }
    CRecordsetWrapper link(links);
    if (link.GetRecordCount() == 0) {
        CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                    "Source table [" + table + "] is empty!");
        return;
    }

    // Without the project or the person middle table (the class copy of an
    // empty 2024 table makes none) no link has both ends; the empty middle
    // table lets a later run move them.
    const auto skipped = [](const char* fromClass) {
        return std::string("the project managers are skipped. fromClass:") + fromClass + " link:" + kLink;
    };
    // Both checks run before either result is tested, so a run missing both tables logs two
    // infomsg records.
    const bool projectsMapped = prj->MiddleTableExists(target, kProjects, kFunction, skipped("PMProject"));
    const bool personsMapped = prj->MiddleTableExists(target, kPersons, kFunction, skipped("Person"));
    if (!projectsMapped || !personsMapped) return;

    // Whether the middle table records the 2024 object; one that records it
    // twice is left to QueryDestEntity, which fails on it.
    auto recorded = [&](int64_t classId, int64_t objectId, const char* middle) {
        return CRecordsetWrapper(prj->ExecuteQuery(target, prj->GetMiddleRowSql(classId, objectId, middle)))
                   .GetRecordCount() > 0;
    };
    CObjectPersistenceMgr persistence(handlerContext);
    std::vector<std::shared_ptr<CEntity>> projects;
    for (; !link.IsEof(); link.MoveNext()) {
        const int64_t projectId = link.GetInt64Field("rolea_id");
        const int64_t projectClass = link.GetInt64Field("rolea_class_id");
        const int64_t personId = link.GetInt64Field("roleb_id");
        const int64_t personClass = link.GetInt64Field("roleb_class_id");
        // The person lookup runs only when the project is recorded, so the log names the project
        // whenever both ends are missing.
        const bool projectRecorded = recorded(projectClass, projectId, kProjects);
        if (!projectRecorded || !recorded(personClass, personId, kPersons)) {
            const bool project = !projectRecorded;
            CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                        std::string(kLink) + " obj_id=" + std::to_string(link.GetInt64Field("obj_id")) +
                            " left out: its " + (project ? "project" : "person") + " class_id=" +
                            std::to_string(project ? projectClass : personClass) +
                            " obj_id=" + std::to_string(project ? projectId : personId) + " is not in " +
                            (project ? kProjects : kPersons));
            continue;
        }
        // QueryDestEntity returns an entity holding only the new internal name and object id; the
        // project is never read back, so only the properties set below are handed to the update.
        std::shared_ptr<CEntity> projectEntity = prj->QueryDestEntity(target, projectClass, projectId, kProjects);
        const std::shared_ptr<CEntity> person = prj->QueryDestEntity(target, personClass, personId, kPersons);
        // The person is restored because its name is needed; a failure here fails the step, and
        // since nothing is written until the transaction, no update is kept.
        if (!persistence.Restore(*person))
            FailLogged(kFunction,
                       "[" + person->GetInternalName() + ",object_id:" + std::to_string(person->GetObjectId()) +
                           "] not exist",
                       PrjMoverCode::EntityNotExist);
        // .second takes the value part of the pair that the name property lookup returns.
        projectEntity->SetStringValue("manager", person->GetPropertyStringValue("name").second);
        projectEntity->SetStringValue("manager_internal_name", person->GetInternalName());
        projectEntity->SetInt64Value("manager_object_id", person->GetObjectId());
        projectEntity->SetStringValue("scheduling_mode", "fixed_scheduling");
        projectEntity->SetStringValue("aggregation_mode", "include_subtask");
        projectEntity->SetBoolValue("auto_scheduling_flag", false);
        projectEntity->SetBoolValue("reviewing_flag", false);
        projects.push_back(std::move(projectEntity));
    }

    // The collected updates and the middle rows go in one transaction, so a failure leaves the
    // middle table empty and the step runs again next time.
    CPlatformCall::InTransaction(handlerContext, kFunction, [&] {
        UpdateEntityList(persistence, projects);
        layer->InsertLinkMiddleTableWithoutDestLink(target, false, migrationState.GetDBName(),
                                                    migrationState.GetDBUser(), table, kProjects, kPersons,
                                                    middleTable);
    });
}
