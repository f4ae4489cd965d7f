#include "UpgradeDatabaseSignature2024.h"

#include "ClassIdSql.h"
#include "LoggedFailure.h"
#include "UpgradeDatabase2024.h"

#include "MetaClass2024.h"

#include "kel/database.h"
#include "kel/exception.h"
#include "kel/sqlidentifier.h"

namespace {

using Db = CUpgradeDatabase2024;
using Id = CSqlIdentifier;

const char* const kTemplateActivityTable = "U_WORKFLOW_META_TEMPLATE_ACTIVITY";
const char* const kSignatureLink = "signable_object_to_signature";

const char* const kActivityColumns =
    "(SOURCE_CLASS_ID,SOURCE_OBJECT_ID,internal_name,object_id,WORKFLOW_META_TEMPLATE_ID,WORKFLOW_META_TEMPLATE_NAME,"
    "WORKFLOW_META_ACTIVITY_ID,WORKFLOW_META_ACTIVITY_NAME)";

const char* const kLinkSourceColumns =
    "(source_object_id,source_class_id,source_rolea_id,source_rolea_class_id,source_roleb_id,source_roleb_class_id,"
    "internal_name,object_id";

}  // namespace

CUpgradeDatabaseSignature2024::CUpgradeDatabaseSignature2024(const std::shared_ptr<CUpgradeDatabase2024>& upgradeDatabase,
                                                             const ConnectionPtr& connection,
                                                             const std::string& dbName, const std::string& dbUser)
    : m_upgradeDatabase(upgradeDatabase), m_connection(connection), m_dbName(dbName), m_dbUser(dbUser)
{
}

CUpgradeDatabaseSignature2024::~CUpgradeDatabaseSignature2024() = default;

const char* CUpgradeDatabaseSignature2024::TextLengthFunction() const
{
    return "LENGTH";
}

// Activity ids are text: by length first, so that ids which are numbers
// compare as numbers and '9' comes before '12'.
std::string CUpgradeDatabaseSignature2024::ActivityIdOrder(const std::string& alias) const
{
    return std::string(TextLengthFunction()) + "(" + alias + "WORKFLOW_META_ACTIVITY_ID), " + alias +
           "WORKFLOW_META_ACTIVITY_ID";
}

void CUpgradeDatabaseSignature2024::Execute(const std::string& sql) const
{
    CDatabaseWrapper db(m_connection);
    db.InitializeSQL(sql);
    db.ExecuteSQL();
}

std::string CUpgradeDatabaseSignature2024::SnapshotMiddleTable(const MetaClassPtr& snapshotClass,
                                                               const char* function)
{
    if (!snapshotClass) FailLogged(function, "no 2024 class given", KELCode::GeneralFailure);
    return Id::Check(Db::GetMiddleTableName(snapshotClass->GetInternalName()));
}

void CUpgradeDatabaseSignature2024::RebuildTemplateActivityTable(const ConnectionPtr& connection)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL(std::string("DELETE FROM ") + kTemplateActivityTable);
    db.ExecuteSQL();
    db.InitializeSQL(
        std::string("INSERT INTO ") + kTemplateActivityTable +
        "(SOURCE_CLASS_ID, SOURCE_OBJECT_ID, WORKFLOW_META_TEMPLATE_ID, WORKFLOW_META_TEMPLATE_NAME, "
        "WORKFLOW_META_ACTIVITY_ID, WORKFLOW_META_ACTIVITY_NAME, WORKFLOW_META_TEMPLATE_FILE_NAME, "
        "WORKFLOW_META_ACTIVITY_TYPE) SELECT SOURCE_CLASS_ID, SOURCE_OBJECT_ID, WORKFLOW_META_TEMPLATE_ID, "
        "WORKFLOW_META_TEMPLATE_NAME, WORKFLOW_META_ACTIVITY_ID, WORKFLOW_META_ACTIVITY_NAME, "
        "WORKFLOW_META_TEMPLATE_FILE_NAME , WORKFLOW_META_ACTIVITY_TYPE FROM( SELECT  ROW_NUMBER() OVER( PARTITION BY "
        "WORKFLOW_META_TEMPLATE_NAME, WORKFLOW_META_TEMPLATE_FILE_NAME, WORKFLOW_META_ACTIVITY_NAME, "
        "WORKFLOW_META_ACTIVITY_TYPE ORDER BY " +
        ActivityIdOrder("") +
        " ) AS rn, U.* FROM U_WORKFLOW_META_ACTIVITY U WHERE U.SOURCE_CLASS_ID='2463') t WHERE rn = 1");
    db.ExecuteSQL();
}

void CUpgradeDatabaseSignature2024::InsertClassMiddleTableWithActivity(const std::string& fromTable,
                                                                       const std::string& middleTable,
                                                                       const std::string& toClass,
                                                                       const std::string& activityTable,
                                                                       const std::string& stateColumn)
{
    const std::string nextValue =
        m_upgradeDatabase->GetSequenceNextValueSql(Id::Check(Db::GetSequenceName(toClass)));
    const std::string source = m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, fromTable);
    const std::string middle = Id::Check(middleTable);
    const std::string activities = Id::Check(activityTable);
    const std::string state = Id::Check(stateColumn);
    const std::string head =
        "INSERT INTO " + middle +
        "(SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, WORKFLOW_META_TEMPLATE_ID, "
        "WORKFLOW_META_TEMPLATE_NAME, WORKFLOW_META_ACTIVITY_ID, WORKFLOW_META_ACTIVITY_NAME) select T.CLASS_ID AS "
        "SOURCE_CLASS_ID, T.OBJ_ID AS SOURCE_OBJECT_ID, " +
        Db::TextLiteral("N'", toClass) + " AS internal_name, " + nextValue +
        ", UWMA.WORKFLOW_META_TEMPLATE_ID, UWMA.WORKFLOW_META_TEMPLATE_NAME,  UWMA.WORKFLOW_META_ACTIVITY_ID, "
        "UWMA.WORKFLOW_META_ACTIVITY_NAME  FROM " +
        source;
    const std::string order = ActivityIdOrder("");
    // By template file name: each (file name, activity name) has one template.
    const std::string byFileName =
        head +
        " T INNER JOIN ( SELECT  WORKFLOW_META_TEMPLATE_ID, WORKFLOW_META_TEMPLATE_NAME, WORKFLOW_META_ACTIVITY_ID, "
        "WORKFLOW_META_ACTIVITY_NAME, WORKFLOW_META_TEMPLATE_FILE_NAME, SOURCE_CLASS_ID, WORKFLOW_META_ACTIVITY_TYPE, "
        "ROW_NUMBER() OVER( PARTITION BY  WORKFLOW_META_TEMPLATE_FILE_NAME,  WORKFLOW_META_ACTIVITY_NAME  ORDER BY  " +
        order + " ) AS rn FROM " + activities +
        " WHERE  SOURCE_CLASS_ID = '2463' AND WORKFLOW_META_ACTIVITY_TYPE = 'Task' ) UWMA  ON "
        "UWMA.WORKFLOW_META_TEMPLATE_FILE_NAME = T.WfTemplate  AND UWMA.WORKFLOW_META_ACTIVITY_NAME = T." +
        state + " AND UWMA.rn = 1";
    // By template name, for the rows the first statement left unmapped; the
    // rest are mapped with NULL workflow columns.
    const std::string byName =
        head +
        " T LEFT JOIN  ( SELECT  WORKFLOW_META_TEMPLATE_ID, WORKFLOW_META_TEMPLATE_NAME, WORKFLOW_META_ACTIVITY_ID, "
        "WORKFLOW_META_ACTIVITY_NAME, SOURCE_CLASS_ID, WORKFLOW_META_ACTIVITY_TYPE, ROW_NUMBER() OVER( PARTITION BY  "
        "WORKFLOW_META_TEMPLATE_NAME,  WORKFLOW_META_ACTIVITY_NAME  ORDER BY  " +
        order + " ) AS rn FROM " + activities +
        " WHERE  SOURCE_CLASS_ID = '2463' AND WORKFLOW_META_ACTIVITY_TYPE = 'Task' ) UWMA  ON "
        "UWMA.WORKFLOW_META_TEMPLATE_NAME = T.WfTemplate  AND UWMA.WORKFLOW_META_ACTIVITY_NAME = T." +
        state + " AND UWMA.rn = 1 WHERE NOT EXISTS ( SELECT 1  FROM " + middle +
        " s WHERE s.SOURCE_CLASS_ID = T.CLASS_ID  AND s.SOURCE_OBJECT_ID = T.OBJ_ID)";
    CDatabaseWrapper db(m_connection);
    for (const std::string* sql : {&byFileName, &byName}) {
        db.InitializeSQL(*sql);
        db.ExecuteSQL();
    }
}

// The candidates of an object are the activities of 2024 templates whose file
// name or name is the object's template and whose name is its state; several
// may match (two file names of one template name, a 'Task' and an
// 'Application' of one name, two states of a history-only object), and the
// object takes the first by rank and id, so that it has one middle row and
// one new id.
std::string CUpgradeDatabaseSignature2024::BindEachObjectOnce(const std::string& source,
                                                              const std::string& middleTable,
                                                              const std::string& toClass,
                                                              const std::string& activityTable,
                                                              const std::string& templateColumn,
                                                              const std::string& stateColumn, const char* types) const
{
    const std::string nextValue =
        m_upgradeDatabase->GetSequenceNextValueSql(Id::Check(Db::GetSequenceName(toClass)));
    const std::string templ = "T." + Id::Check(templateColumn);
    const std::string state = "T." + Id::Check(stateColumn);
    return "INSERT INTO " + Id::Check(middleTable) + kActivityColumns +
           " SELECT B.CLASS_ID AS SOURCE_CLASS_ID, B.OBJ_ID AS SOURCE_OBJECT_ID, " + Db::TextLiteral("N'", toClass) +
           " AS internal_name, " + nextValue +
           ", B.WORKFLOW_META_TEMPLATE_ID, B.WORKFLOW_META_TEMPLATE_NAME, B.WORKFLOW_META_ACTIVITY_ID, "
           "B.WORKFLOW_META_ACTIVITY_NAME FROM ( SELECT T.CLASS_ID, T.OBJ_ID, UWMA.WORKFLOW_META_TEMPLATE_ID, "
           "UWMA.WORKFLOW_META_TEMPLATE_NAME, UWMA.WORKFLOW_META_ACTIVITY_ID, UWMA.WORKFLOW_META_ACTIVITY_NAME, "
           "ROW_NUMBER() OVER ( PARTITION BY T.CLASS_ID, T.OBJ_ID ORDER BY CASE WHEN "
           "UWMA.WORKFLOW_META_TEMPLATE_FILE_NAME = " +
           templ + " THEN 1 WHEN UWMA.WORKFLOW_META_TEMPLATE_NAME = " + templ + " THEN 2 ELSE 3 END, " +
           ActivityIdOrder("UWMA.") + " ) AS object_rank FROM " + source + " T LEFT JOIN " +
           Id::Check(activityTable) + " UWMA ON UWMA.SOURCE_CLASS_ID = '2463' AND " + types +
           " AND ( UWMA.WORKFLOW_META_TEMPLATE_FILE_NAME = " + templ + " OR UWMA.WORKFLOW_META_TEMPLATE_NAME = " +
           templ + " ) AND UWMA.WORKFLOW_META_ACTIVITY_NAME = " + state + " ) B WHERE B.object_rank = 1";
}

void CUpgradeDatabaseSignature2024::InsertClassMiddleTableWithRankedActivity(const std::string& fromTable,
                                                                             const std::string& middleTable,
                                                                             const std::string& toClass,
                                                                             const std::string& activityTable,
                                                                             const std::string& templateColumn,
                                                                             const std::string& stateColumn)
{
    Execute(BindEachObjectOnce(m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, fromTable), middleTable,
                               toClass, activityTable, templateColumn, stateColumn,
                               "UWMA.WORKFLOW_META_ACTIVITY_TYPE = 'Task'"));
}

void CUpgradeDatabaseSignature2024::InsertClassMiddleTableWithActivityFromHistory(const std::string& fromHTable,
                                                                                  const std::string& middleTable,
                                                                                  const std::string& toClass,
                                                                                  const std::string& activityTable,
                                                                                  const std::string& templateColumn,
                                                                                  const std::string& stateColumn)
{
    const std::string history = m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, fromHTable);
    const std::string objects = " ( SELECT DISTINCT obj_id, class_id, " + Id::Check(templateColumn) + ", " +
                                Id::Check(stateColumn) + " FROM " + history +
                                " A WHERE NOT EXISTS( SELECT 1 FROM " + Id::Check(middleTable) +
                                " S WHERE S.source_object_id = A.obj_id AND S.source_class_id = A.class_id ) )";
    Execute(BindEachObjectOnce(objects, middleTable, toClass, activityTable, templateColumn, stateColumn,
                               "( UWMA.WORKFLOW_META_ACTIVITY_TYPE = 'Task' OR UWMA.WORKFLOW_META_ACTIVITY_TYPE = "
                               "'Application' )"));
}

void CUpgradeDatabaseSignature2024::InsertHClassMiddleTableWithSnapAndActivity(const std::string& fromHTable,
                                                                               const std::string& toClass,
                                                                               const std::string& middleTable,
                                                                               const std::string& hMiddleTable,
                                                                               const MetaClassPtr& snapshotClass)
{
    const std::string history = m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, fromHTable);
    const std::string snapshots =
        SnapshotMiddleTable(snapshotClass, "CUpgradeDatabaseSignature2024::InsertHClassMiddleTableWithSnapAndActivity");
    const std::string middle = Id::Check(middleTable);
    const std::string hMiddle = Id::Check(hMiddleTable);
    if (!m_upgradeDatabase->ExistTable(m_connection, snapshots)) return;
    // A history row may meet several activities of its template name and
    // state (two file names, two types): it takes the first by rank and id.
    const std::string source =
        " ( SELECT h.obj_id, h.class_id, h.snapshot_id, h.snapshot_class_id, u.object_id, usnapshot.object_id AS "
        "snapshot_object_id, UWMA.WORKFLOW_META_TEMPLATE_ID, UWMA.WORKFLOW_META_TEMPLATE_NAME, "
        "UWMA.WORKFLOW_META_ACTIVITY_ID, UWMA.WORKFLOW_META_ACTIVITY_NAME, ROW_NUMBER() OVER ( PARTITION BY h.obj_id, "
        "h.class_id, h.snapshot_id, h.snapshot_class_id ORDER BY CASE WHEN UWMA.WORKFLOW_META_TEMPLATE_FILE_NAME = "
        "h.WfTemplate THEN 1 ELSE 2 END, " +
        ActivityIdOrder("UWMA.") + " ) AS activity_rank FROM (SELECT * FROM " + history +
        " WHERE snapshot_class_id = " + ClassIdSql(snapshotClass->GetClassId()) + ") h  INNER JOIN " + middle +
        " u on u.source_object_id = h.obj_id INNER JOIN " + snapshots +
        " usnapshot on usnapshot.source_object_id = h.snapshot_id inner join " + kTemplateActivityTable +
        " UWMA  on h.WfTemplate = UWMA.WORKFLOW_META_TEMPLATE_NAME  and h.DocWfState = "
        "UWMA.WORKFLOW_META_ACTIVITY_NAME and UWMA.SOURCE_CLASS_ID='2463' ) x WHERE x.activity_rank = 1";
    Execute(m_upgradeDatabase->GetInsertCreateTableSql(
        "(source_object_id,source_class_id,source_snapshot_object_id,source_snapshot_class_id,internal_name,"
        "object_id,snapshot_object_id,WORKFLOW_META_TEMPLATE_ID,WORKFLOW_META_TEMPLATE_NAME,"
        "WORKFLOW_META_ACTIVITY_ID,WORKFLOW_META_ACTIVITY_NAME) ",
        "SELECT x.obj_id AS source_object_id, x.class_id AS source_class_id, x.snapshot_id AS "
        "source_snapshot_object_id, x.snapshot_class_id AS source_snapshot_class_id," +
            Db::TextLiteral("'", toClass) +
            " as internal_name, x.object_id as object_id, x.snapshot_object_id as snapshot_object_id, "
            "x.WORKFLOW_META_TEMPLATE_ID as WORKFLOW_META_TEMPLATE_ID,x.WORKFLOW_META_TEMPLATE_NAME as "
            "WORKFLOW_META_TEMPLATE_NAME,x.WORKFLOW_META_ACTIVITY_ID as WORKFLOW_META_ACTIVITY_ID, "
            "x.WORKFLOW_META_ACTIVITY_NAME as WORKFLOW_META_ACTIVITY_NAME ",
        source, hMiddle));
}

void CUpgradeDatabaseSignature2024::InsertDocumentSignatureLinkMiddleTable(bool keepId,
                                                                           const std::string& fromLinkTable,
                                                                           uint32_t roleAClassId,
                                                                           const std::string& revMiddleTable,
                                                                           const std::string& linkMiddleTable)
{
    const std::string signatureMiddle = Id::Check(Db::GetMiddleTableName("signature"));
    const std::string source = m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, fromLinkTable);
    const std::string sequence = Id::Check(Db::GetSequenceName(kSignatureLink));
    std::string sql = "INSERT INTO " + Id::Check(linkMiddleTable) +
                      "(source_object_id,source_class_id,source_rolea_id,source_rolea_class_id,source_roleb_id,"
                      "source_roleb_class_id,internal_name,object_id,rolea_object_id,"
                      "rolea_internal_name, roleb_object_id, roleb_internal_name)  select "
                      "l.obj_id,l.class_id,l.rolea_id,l.rolea_class_id,l.roleb_id,l.roleb_class_id, " +
                      Db::TextLiteral("N'", kSignatureLink);
    if (keepId)
        sql += ",l.obj_id,UR.object_id,UR.internal_name,US.object_id,US.internal_name FROM " + source + " l INNER JOIN " +
               Id::Check(revMiddleTable) + " UR on  l.rev_id = UR.source_object_id  AND l.rolea_class_id = " +
               ClassIdSql(roleAClassId) + " INNER JOIN " + signatureMiddle +
               " US on l.roleb_class_id = US.source_class_id and l.roleb_id = US.source_object_id ";
    else
        sql += " ," + m_upgradeDatabase->GetSequenceNextValueSql(sequence) +
               ",UR.object_id,UR.internal_name,US.object_id,US.internal_name FROM " + source + " l INNER JOIN " +
               Id::Check(revMiddleTable) + " UR on l.rev_id = UR.source_object_id  AND l.rolea_class_id = " +
               ClassIdSql(roleAClassId) + " INNER JOIN " + signatureMiddle +
               " US on l.roleb_class_id = US.source_class_id and l.roleb_id=US.source_object_id ";
    Execute(sql);
    m_upgradeDatabase->RebaseKeptIds(m_connection, keepId, source, sequence);
}

void CUpgradeDatabaseSignature2024::InsertDocumentSignatureLinkMiddleTableFromHistory(
    bool keepId, bool roleReverse, const std::string& fromLinkTable, const std::string& fromHLinkTable,
    const std::string& toLink, uint32_t roleAClassId, const std::string& revMiddleTable,
    const std::string& signatureMiddleTable, const std::string& linkMiddleTable)
{
    const std::string sequence = Id::Check(Db::GetSequenceName(toLink));
    const std::string current = m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, fromLinkTable);
    const std::string history = m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, fromHLinkTable);
    const std::string linkMiddle = Id::Check(linkMiddleTable);
    const std::string unknown =
        " ( SELECT distinct obj_id, class_id,rolea_id,rolea_class_id,roleb_id,roleb_class_id,rev_id FROM " + history +
        " A WHERE NOT EXISTS( SELECT 1 FROM " + linkMiddle +
        " B WHERE  B.source_object_id = A.obj_id  AND B.source_class_id =   A.class_id  AND B.source_rolea_id =   "
        "A.rolea_id  AND B.source_rolea_class_id = A.rolea_class_id  AND B.source_roleb_id =   A.roleb_id  AND "
        "B.source_roleb_class_id = A.roleb_class_id)  ) C";
    const std::string source =
        " ( SELECT C.obj_id,C.class_id, C.rolea_id,C.rolea_class_id, C.roleb_id,C.roleb_class_id, ra.object_id AS "
        "rolea_object_id,  ra.internal_name AS rolea_internal_name, rb.object_id AS roleb_object_id,  "
        "rb.internal_name AS roleb_internal_name FROM " +
        unknown + " INNER JOIN " + Id::Check(revMiddleTable) +
        " ra ON C.rev_id = ra.source_object_id  and C.rolea_class_id = " + ClassIdSql(roleAClassId) +
        " INNER JOIN " + Id::Check(signatureMiddleTable) +
        " rb ON C.roleb_id = rb.source_object_id   and C.roleb_class_id = rb.source_class_id ) T ";
    // The select list yields the revision before the signature; reversed, the
    // revision lands in the role-B columns.
    const std::string columns =
        std::string(kLinkSourceColumns) +
        (roleReverse ? ",roleb_object_id,roleb_internal_name,rolea_object_id,rolea_internal_name)"
                     : ",rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name)");
    const std::string roles =
        " rolea_object_id as rolea_object_id, rolea_internal_name as rolea_internal_name, roleb_object_id as "
        "roleb_object_id, roleb_internal_name as roleb_internal_name";
    const std::string selectList =
        "SELECT obj_id AS source_object_id, class_id AS source_class_id,rolea_id as source_rolea_id,rolea_class_id as "
        "source_rolea_class_id,roleb_id as source_roleb_id,roleb_class_id as source_roleb_class_id," +
        Db::TextLiteral("'", toLink) +
        (keepId ? " as internal_name, obj_id as object_id," + roles
                : " as internal_name," + m_upgradeDatabase->GetSequenceNextValueSql(sequence) + " as object_id, " +
                      roles);
    Execute(m_upgradeDatabase->GetInsertCreateTableSql(columns, selectList, source, linkMiddle));
    m_upgradeDatabase->RebaseHistoryIds(m_connection, keepId, current, history, sequence);
}

void CUpgradeDatabaseSignature2024::InsertHDocumentSignatureLinkMiddleTableWithSnap(
    const std::string& fromHLinkTable, const std::string& toLink, uint32_t roleAClassId,
    const std::string& revMiddleTable, const std::string& roleBMiddleTable, const std::string& linkMiddleTable,
    const std::string& hLinkMiddleTable, const MetaClassPtr& snapshotClass)
{
    const std::string snapshots = SnapshotMiddleTable(
        snapshotClass, "CUpgradeDatabaseSignature2024::InsertHDocumentSignatureLinkMiddleTableWithSnap");
    const std::string history = m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, fromHLinkTable);
    const std::string hLinkMiddle = Id::Check(hLinkMiddleTable);
    const std::string revMiddle = Id::Check(revMiddleTable);
    const std::string roleBMiddle = Id::Check(roleBMiddleTable);
    const std::string linkMiddle = Id::Check(linkMiddleTable);
    if (!m_upgradeDatabase->ExistTable(m_connection, snapshots)) return;
    // A signature that the middle tables of two role-B classes record (a
    // parent class's table holds its sub-classes' rows) reaches a history row
    // twice: only the first pair maps it.
    const std::string source =
        " (SELECT * FROM " + history + " WHERE snapshot_class_id = " + ClassIdSql(snapshotClass->GetClassId()) +
        ") h   INNER JOIN " + linkMiddle + " u on u.source_object_id = h.obj_id  and u.source_class_id = h.class_id " +
        " INNER JOIN " + snapshots + " usnapshot on usnapshot.source_object_id = h.snapshot_id INNER JOIN " +
        revMiddle + " ua on ua.source_object_id = h.rev_id   and h.rolea_class_id = " + ClassIdSql(roleAClassId) +
        " INNER JOIN " + roleBMiddle +
        " ub on ub.source_object_id = h.roleb_id and ub.source_class_id = h.roleb_class_id  WHERE NOT EXISTS (SELECT "
        "1 FROM " +
        hLinkMiddle +
        " d WHERE d.source_object_id=h.obj_id AND d.source_class_id=h.class_id AND "
        "d.source_snapshot_object_id=h.snapshot_id AND d.source_snapshot_class_id=h.snapshot_class_id)";
    Execute(m_upgradeDatabase->GetInsertCreateTableSql(
        "(source_object_id,source_class_id,source_snapshot_object_id,source_snapshot_class_id,source_rolea_id,"
        "source_rolea_class_id,source_roleb_id,source_roleb_class_id,internal_name,object_id,rolea_object_id,"
        "rolea_internal_name,roleb_object_id,roleb_internal_name,snapshot_object_id) ",
        "SELECT h.obj_id AS source_object_id, h.class_id AS source_class_id, h.snapshot_id AS "
        "source_snapshot_object_id, h.snapshot_class_id AS source_snapshot_class_id,h.rolea_id AS "
        "source_rolea_id,h.rolea_class_id AS source_rolea_class_id,h.roleb_id AS source_roleb_id,h.roleb_class_id AS "
        "source_roleb_class_id," +
            Db::TextLiteral("'", toLink) +
            " as internal_name, u.object_id as object_id,  ua.object_id AS rolea_object_id,ua.internal_name AS "
            "rolea_internal_name,ub.object_id AS roleb_object_id,ub.internal_name AS roleb_internal_name,"
            "usnapshot.object_id as snapshot_object_id ",
        source, hLinkMiddle));
}
