/*
 * Copies the 2024 persons into the new person table and fits them to the new platform; the writes
 * run inside one transaction from the handler context. Invoke reads the mapping file's id flags
 * and returns at once when the person middle table already holds rows. With ignore_same_id it
 * records the 2024 non-administrators whose ids built-in logins hold, then removes the new persons
 * whose ids other 2024 non-administrators take over. The new built-in logins are renamed aside
 * around the class copy. CDisplacedPersonCopy copies the recorded persons under fresh sequence
 * ids, and person states, types and root-department links are set last.
 */
#include "UpgradePersonStrategy2024.h"

#include "LoggedFailure.h"
#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "RootDepartment.h"
#include "StrategyRegistry.h"
#include "UpgradeDataMgr2024.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/exception.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/os.h"
#include "kel/sqlidentifier.h"

namespace {

const CStrategyRegistration<CUpgradePersonStrategy2024> s_registration("CUpgradePersonStrategy2024");

// Function name given to every log and failure call of this file, the helpers' included, so their
// records point at Invoke.
const char* const kFunction = "CUpgradePersonStrategy2024::Invoke";

// The built-in logins, and the names the new platform's own ones carry while
// the 2024 persons are copied.
const char* const kBuiltInLogins[][2] = {
    {"SystemAdmin", "SystemAdmin2026"},
    {"SecAdmin", "SecAdmin2026"},
    {"Auditor", "Auditor2026"},
};

void Execute(CDatabaseWrapper& db, const std::string& sql)
{
    db.InitializeSQL(sql);
    db.ExecuteSQL();
}

// Renames every person of login `from` to `to`.
void RenameLogin(CDatabaseWrapper& db, const std::string& persons, const char* from, const char* to)
{
    // Called only with the fixed pairs of kBuiltInLogins, in both directions: before the copy a
    // login becomes its aside name, and after it the aside name becomes the login again. Every row
    // holding the name is renamed, whatever its id.
    Execute(db, "UPDATE " + persons + " SET login_name='" + to + "' WHERE login_name = '" + from + "'");
}

// The same three logins as kBuiltInLogins, written as an SQL IN list for the queries below.
const char* const kBuiltInLoginList = "('SystemAdmin','SecAdmin','Auditor')";

// A 2024 non-administrator whose id one of the new platform's built-in logins
// holds: that login stays, and the 2024 person gets a new id.
struct DisplacedPerson {
    // obj_id of the person in the 2024 person table, which is also the id the built-in login holds
    // in the new one.
    int32_t id;
    // 2024 class id; together with id it finds the person's middle-table row.
    int32_t classId;
    std::string login;  // the built-in login holding the id
};

// The 2024 non-administrators whose ids the new platform's built-in logins hold.
std::vector<DisplacedPerson> FindDisplacedPersons(CDatabaseWrapper& db, const std::string& persons,
                                                  const std::string& oldPersons)
{
    // The join on p.object_id=o.obj_id means each row is one id shared by a new person with a
    // built-in login and a 2024 non-administrator; obj_id order fixes the order of the later
    // updates and log lines.
    db.InitializeSQL(std::string("SELECT o.obj_id, o.class_id, p.login_name FROM ") + oldPersons + " o INNER JOIN " +
                     persons + " p ON p.object_id=o.obj_id WHERE p.login_name in" + kBuiltInLoginList +
                     " and o.adminflag = 0 ORDER BY o.obj_id");
    std::vector<DisplacedPerson> displaced;
    for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext())
        displaced.push_back({rs.GetInt32FieldByIndex(0), rs.GetInt32FieldByIndex(1), rs.GetStringFieldByIndex(2)});
    return displaced;
}

// Removes the new persons whose ids 2024 non-administrators take over, with
// what hangs on them. The new platform's built-in logins are never removed:
// the installation would lose its administrators.
void RemoveSameIdPersons(CHandlerContext& handlerContext, CMetaDictionary& newMeta, const std::string& persons,
                         const std::string& oldPersons)
{
    const std::string extended = CSqlIdentifier::Check(newMeta.QueryClass("person_extended_data")->GetTableName());
    const std::string members = CSqlIdentifier::Check(newMeta.QueryLink("person_set_to_member")->GetTableName());
    const std::string roles = CSqlIdentifier::Check(newMeta.QueryLink("person_to_role")->GetTableName());
    const std::shared_ptr<CDBConnection> connection = handlerContext.GetDatabaseConnection();
    CDatabaseWrapper query(connection);
    // Selects ids held both by a new person whose login is not built-in and by a 2024
    // non-administrator. NULL logins are tested apart because NOT IN never matches NULL, so such
    // persons would otherwise be kept.
    query.InitializeSQL("SELECT obj_id FROM " + oldPersons + " WHERE obj_id in (SELECT object_id FROM " + persons +
                        " WHERE login_name IS NULL OR login_name not in" + kBuiltInLoginList + ") and adminflag = 0");
    CDatabaseWrapper db(connection);
    for (CRecordsetWrapper rs(query.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
        const int32_t id = rs.GetInt32FieldByIndex(0);
        // The person row and its extended-data row share object_id, so one bound delete clears
        // each.
        for (const std::string& table : {persons, extended}) {
            db.InitializeSQL("DELETE FROM " + table + " WHERE object_id=?");
            db.AddParameter("object_id", id);
            db.ExecuteSQL();
        }
        // Memberships hold the person as role b and role links hold it as role a; the
        // internal-name test keeps the deletes to ends that are persons, not other objects with
        // the same id.
        db.InitializeSQL("DELETE FROM " + members + " WHERE roleb_object_id=? AND roleb_internal_name=?");
        db.AddParameter("roleb_object_id", id);
        db.AddParameter("roleb_internal_name", "person");
        db.ExecuteSQL();
        db.InitializeSQL("DELETE FROM " + roles + " WHERE rolea_object_id=? AND rolea_internal_name=?");
        db.AddParameter("rolea_object_id", id);
        db.AddParameter("rolea_internal_name", "person");
        db.ExecuteSQL();
    }
}

// The copy of the persons whose kept id a built-in login holds: each gets an
// id drawn from the person sequence in the middle table, and is then copied
// as the class copy copies the others.
class CDisplacedPersonCopy : public CUpgradeDataMgr2024 {
public:
    using CUpgradeDataMgr2024::CUpgradeDataMgr2024;

    // Rebuilds the class plan from the mapping file, moves each displaced person's middle row onto
    // a fresh id, reruns the class copy over existing ids and logs each new id. Invoke calls it
    // only after its UpgradeClass, whose middle rows it rewrites.
    void Copy(const std::string& configFile, CUpgradeDatabase2024& layer, const std::string& middleTable,
              const std::vector<DisplacedPerson>& displaced)
    {
        CJsonObject config;
        Meta2024Ptr meta;
        ClassPlan plan;
        // OpenClassMapping fills config, meta and plan from the file and returns the 2024 class;
        // PlanClass completes plan, whose table names, sequence name and properties every later
        // step reads.
        const std::shared_ptr<CMetaClass2024> fromClass = OpenClassMapping(configFile, config, meta, plan);
        PlanClass(config, meta, fromClass, plan);
        const std::string dbName = GetMigrationState().GetDBName();
        const std::string dbUser = GetMigrationState().GetDBUser();
        const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
        // nextId is SQL text, not a number: each UPDATE below evaluates it anew, so every
        // displaced person draws its own id.
        const std::string nextId =
            layer.GetSequenceNextValueSql(CSqlIdentifier::Check(CUpgradeDatabase2024::GetSequenceName(plan.toName)));
        CDatabaseWrapper db(connection);
        for (const DisplacedPerson& person : displaced) {
            // Rewrites the row's object_id from the kept id to the fresh one, so the copy below
            // writes the person under the fresh id rather than over the built-in login.
            db.InitializeSQL("UPDATE " + middleTable + " SET object_id=" + nextId +
                             " WHERE source_object_id=? AND source_class_id=?");
            db.AddParameter("source_object_id", person.id);
            db.AddParameter("source_class_id", person.classId);
            db.ExecuteSQL();
        }
        // Every other middle row's person exists by now: the copy that passes
        // over existing ids writes exactly the displaced ones.
        layer.UpgradeClass(connection, dbName, dbUser, plan.fromTable, plan.toTable, middleTable, true,
                           plan.properties);
        if (plan.updateCreator) layer.UpdateCreatorAndModifier(connection, plan.toTable, plan.personTable);
        for (const DisplacedPerson& person : displaced) {
            db.InitializeSQL("SELECT object_id FROM " + middleTable + " WHERE source_object_id=? AND source_class_id=?");
            db.AddParameter("source_object_id", person.id);
            db.AddParameter("source_class_id", person.classId);
            CRecordsetWrapper rs(db.ExecuteSQLResult());
            CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                        "2024 person [object_id:" + std::to_string(person.id) +
                            "] has the id of the built-in login [" + person.login +
                            "], which stays; the person is migrated as [object_id:" +
                            std::to_string(rs.GetInt64FieldByIndex(0)) + "]");
        }
    }
};

}  // namespace

CUpgradePersonStrategy2024::~CUpgradePersonStrategy2024() = default;

// Reads the mapping file before any database work and checks the middle table before opening the
// transaction. It commits at one of two points: right after the login renames when no middle table
// exists, otherwise after the organisation links.
void CUpgradePersonStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const std::shared_ptr<CMetaDictionary> newMeta = CNewMetaDictionary::Get();
    const std::string persons = CSqlIdentifier::Check(newMeta->QueryClass("person")->GetTableName());
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const std::string dbName = migrationState.GetDBName();
    const std::string dbUser = migrationState.GetDBUser();
    const std::string middleTable = CUpgradeDatabase2024::GetMiddleTableName("person");
    const std::string oldPersons = layer->GetQualifiedTableName(dbName, dbUser, "t_person");
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);

    const std::string file = migrationState.GetVersionUpgradeCfgPath() + "/basedata/class/person.json";
    if (!CFilePathHelper::FilePathExists(file))
        FailLogged(kFunction, "person class file not exist.filepath:" + file, CoreMoverCode::PersonClassFileNotExist);
    CJsonObject config;
    config.CreateFromFile(file);
    // keep_id defaults to true and ignore_same_id to false; ignore_same_id counts only with kept
    // ids, so keep_id false with ignore_same_id true still gives false.
    const bool keepId = CUpgradeDataMgr2024::ReadFlag(config, "keep_id", true);
    const bool ignoreSameId = keepId && CUpgradeDataMgr2024::ReadFlag(config, "ignore_same_id", false);

    const std::shared_ptr<CDBConnection> connection = handlerContext.GetDatabaseConnection();
    // A filled middle table returns before the transaction opens, so a second run reads and writes
    // nothing more.
    if (layer->ExistTable(connection, middleTable) && layer->QueryCount(connection, middleTable) > 0) return;

    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    CDatabaseWrapper db(connection);
    std::vector<DisplacedPerson> displaced;
    if (ignoreSameId) {
        // Must run before the renames below: once the new built-ins carry their aside names, the
        // IN list would find none of them.
        displaced = FindDisplacedPersons(db, persons, oldPersons);
        RemoveSameIdPersons(handlerContext, *newMeta, persons, oldPersons);
    }

    // Decides by the 2024 persons' names, not logins, whether the new built-ins must be moved
    // aside; one such name is enough.
    db.InitializeSQL("SELECT count(obj_id) FROM " + oldPersons + " WHERE name in('SystemAdmin','SecAdmin','Auditor')");
    const bool builtIns = CRecordsetWrapper(db.ExecuteSQLResult()).GetInt64FieldByIndex(0) > 0;
    // All three are moved aside: the clean-up after the copy removes every
    // row bearing a built-in login, the new platform's own included.
    if (builtIns)
        for (const auto& [login, aside] : kBuiltInLogins) RenameLogin(db, persons, login, aside);

    CUpgradeDataMgr2024(handlerContext, migrationState).UpgradeClass(file);
    // displaced is filled only under ignore_same_id, so without that flag this copy never runs.
    if (!displaced.empty())
        CDisplacedPersonCopy(handlerContext, migrationState).Copy(file, *layer, middleTable, displaced);

    if (builtIns) {
        // Runs while the new platform's own three still carry their aside names, so only the
        // copied built-ins match; the renames back follow.
        Execute(db, "DELETE FROM " + persons + " WHERE login_name in('SystemAdmin','SecAdmin','Auditor')");
        for (const auto& [login, aside] : kBuiltInLogins) RenameLogin(db, persons, aside, login);
    }

    // No 2024 person, so the copy made no middle table: there is no person to
    // fit or to link, and nothing was written above.
    if (!layer->ExistTable(connection, middleTable)) {
        CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                    "person midTable " + middleTable +
                        " is not exist, the persons' states and organization links are skipped. fromTable:" +
                        oldPersons);
        CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
        return;
    }

    // A copied person is disabled when its 2024 row was recycled (recycle_id set and not 0) or had
    // state 0 with a relogin lock flag set; the middle table turns the 2024 id and class into the
    // new object_id.
    db.InitializeSQL("UPDATE " + persons + " SET person_state=? WHERE object_id in(SELECT m.object_id FROM " +
                     oldPersons + " p INNER JOIN " + middleTable +
                     " m ON p.obj_id=m.source_object_id and p.class_id=m.source_class_id AND ((p.recycle_id <> 0 AND "
                     "p.recycle_id is not null)  OR (p.state=0 AND p.reloginlockflag <> 0 and p.reloginlockflag is "
                     "not null)))");
    db.AddParameter("person_state", "disabled");
    db.ExecuteSQL();
    Execute(db, "UPDATE " + persons + " SET person_type='third_party',person_state='active' WHERE name = 'MES'");
    Execute(db, "UPDATE " + persons +
                    " SET person_type='system',person_state='disabled' WHERE name = 'System Background User'");

    // Ordinary user persons, not administrators, listed in the middle table whose 2024 id is the
    // member end of no 2024 organisation-person row.
    db.InitializeSQL("SELECT p.OBJECT_ID,p.INTERNAL_NAME FROM " + persons + " p INNER JOIN " + middleTable +
                     " m ON p.OBJECT_ID = m.OBJECT_ID AND p.INTERNAL_NAME=m.INTERNAL_NAME  WHERE m.source_object_id "
                     "not in(select roleb_id FROM " +
                     layer->GetQualifiedTableName(dbName, dbUser, "t_organizationperson") +
                     ") and p.admin_flag = 0 and p.person_type='user'");
    CRecordsetWrapper unorganised(db.ExecuteSQLResult());
    // The root department is looked up only when at least one such person exists, so a missing one
    // matters only then.
    if (!unorganised.IsEof()) {
        const std::shared_ptr<CEntity> root = CRootDepartment::Find(handlerContext);
        // Without it the persons would stay outside every organisation while
        // the step reported success.
        if (!root)
            FailLogged(kFunction,
                       std::string("root department<") + CRootDepartment::kName +
                           "> not exist, the persons of no organization cannot be linked to it",
                       KELCode::NotFound);
        CRootDepartment::LinkRows(handlerContext, root, "person_set_to_member", unorganised);
    }
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}
