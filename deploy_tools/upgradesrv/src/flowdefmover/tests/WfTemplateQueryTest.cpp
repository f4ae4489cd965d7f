// The old template data queries: rows of a 2024 class and the objects a link
// ties to a record, typed by the uploaded metadata, on PostgreSQL and as
// golden texts through a recording connection of each database type.
#include "WfTemplateStepFixture.h"
#include "WfTemplateQueryForSqlServer.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "kel/database_recording.h"

#include <algorithm>

using namespace wfmetatest;
using testsupport::LogCapture;

namespace {

// The query on a recording connection in place of the 2024 database's.
class RecordedQuery : public CWfTemplateQueryForSqlServer {
public:
    // Sends every statement of the query to a recording connection. That connection scripts
    // answers through PushResult and keeps each statement's text and parameters for the test to
    // compare.
    RecordedQuery(CHandlerContext& handler, CMigrationState& state, std::shared_ptr<CRecordingConnection> connection)
        : CWfTemplateQueryForSqlServer(handler, state), m_connection(std::move(connection))
    {
    }

protected:
    // The only override; every other step runs the query's own code.
    std::shared_ptr<CDBConnection> GetConnection() const override { return m_connection; }

private:
    std::shared_ptr<CRecordingConnection> m_connection;
};

// On top of the shared step fixture, SetUp calls Contexts() with no argument before any test runs.
class WfTemplateQueryTest : public WfTemplateStepFixture {
protected:
    void SetUp() override
    {
        WfTemplateStepFixture::SetUp();
        Contexts();
    }
    // Only the class and object ids are set, which is all the link statements use: Record(2463,
    // 9001) on role A becomes "rolea_class_id = 2463 and l.rolea_id = 9001".
    std::shared_ptr<CEntity2024> Record(uint32_t classId, uint32_t objId)
    {
        auto record = std::make_shared<CEntity2024>();
        record->SetClassID(classId);
        record->SetObjID(objId);
        return record;
    }
    // Sorted "class/object" strings, so comparisons do not depend on row order.
    static std::vector<std::string> ObjectIds(const CWfTemplateQueryForSqlServer::EntityList& records)
    {
        std::vector<std::string> ids;
        for (const auto& r : records) ids.push_back(r->GetClassIDString() + "/" + r->GetObjIDString());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

// class_id and obj_id come first, then one column per property in the order of the class's
// property list. FLAG and WEIGHT are selected even though their values are left out.
const char* const kProbeSql = "select class_id,obj_id,LABEL,CREATED,SMALL,FLAG,CNT,KIND,WEIGHT from T_WFQUERYPROBE";

// Reads the probe class from PostgreSQL and checks that each value is converted by the type its
// property has in the metadata.
TEST_F(WfTemplateQueryTest, QueryTypesTheValuesByTheMetadataAndLeavesOtherTypesOut)
{
    LogCapture log;
    CWfTemplateQueryForSqlServer query(handler, state);
    const auto records = query.Query("WfQueryProbe");
    ASSERT_EQ(records.size(), 2u);
    // Members in the order of the property list; the boolean and the float
    // are selected but missing.
    EXPECT_EQ(records[0]->ToJson(),
              R"({"ClassID":2480,"ObjectID":1,"label":"first","created":"2024-02-29 23:59:58","small":7,)"
              R"("count":70000,"kind":"000000000002000000003010"})");
    // NULL reads as the empty value of each kind.
    EXPECT_EQ(records[1]->ToJson(),
              R"({"ClassID":2480,"ObjectID":2,"label":"","created":"1899-12-30 00:00:00","small":0,"count":0,"kind":""})");
    // One record per row and left-out property.
    std::vector<std::string> logged;
    // Each of the 2 rows logs FLAG and then WEIGHT, giving 4 entries in row order.
    for (const auto& r : log.WithKey("errormsg")) logged.push_back(r.text);
    const std::string flag = "property is ->flag type is ->boolean" + KELHrText(KELCode::GeneralFailure);
    const std::string weight = "property is ->weight type is ->float64" + KELHrText(KELCode::GeneralFailure);
    EXPECT_EQ(logged, (std::vector<std::string>{flag, weight, flag, weight}));

    // "wftemplate" finds the class spelled WfTemplate.
    const auto templates = query.Query("wftemplate");  // any letter case
    ASSERT_EQ(templates.size(), 3u);
    EXPECT_EQ(templates[0]->GetStringValue("file_name"), "review.xml");
    EXPECT_EQ(templates[0]->GetInt64Value("state"), 1);
    EXPECT_EQ(templates[0]->GetStringValue("creationdate"), "2023-05-04 10:11:12");
    EXPECT_EQ(templates[2]->GetStringValue("folder_name"), "lost");
}

TEST_F(WfTemplateQueryTest, RelatedObjectsComeByEitherRoleAndClassAfterClass)
{
    CWfTemplateQueryForSqlServer query(handler, state);
    // true places the given record on role A of the link, as the role A golden text shows;
    // template 9001 reaches four instances.
    const auto instances = query.QueryRelateObjects(Record(2463, 9001), "WFTemplateInstance", {"WFProcessTemplate"}, true);
    EXPECT_EQ(ObjectIds(instances), (std::vector<std::string>{"2464/9101", "2464/9102", "2464/9103", "2464/9104"}));
    const auto it = std::find_if(instances.begin(), instances.end(), [](const auto& r) { return r->GetObjID() == 9101; });
    ASSERT_NE(it, instances.end());
    EXPECT_EQ((*it)->GetStringValue("file_name"), "review_12.xml");
    // The column comes back aliased as t_CREATIONDATE and is read under creationdate.
    EXPECT_EQ((*it)->GetStringValue("creationdate"), "2024-03-01 09:00:00");  // by "t_" + field

    // From role B to the template on role A.
    const auto owners = query.QueryRelateObjects(Record(2464, 9102), "WFTemplateInstance", {"WfTemplate"}, false);
    EXPECT_EQ(ObjectIds(owners), (std::vector<std::string>{"2463/9001"}));
    // The second class's records follow the first's; a class the link does
    // not reach adds none.
    const auto both =
        query.QueryRelateObjects(Record(2463, 9001), "WFTemplateInstance", {"WFProcessTemplate", "WfTemplate"}, true);
    EXPECT_EQ(both.size(), 4u);
    // Template 9002 has no link rows.
    EXPECT_TRUE(query.QueryRelateObjects(Record(2463, 9002), "WFTemplateInstance", {"WFProcessTemplate"}, true).empty());
}

TEST_F(WfTemplateQueryTest, UnknownNamesAndAMissingResultListFailBeforeAnyStatement)
{
    // On both database types every bad name is refused before any statement goes out. An unknown
    // class anywhere in the list, even after a known one, raises one code, and an unknown link
    // raises another. A null result list raises GeneralFailure and logs, and an empty class list
    // returns nothing. The recording connection ends with no statement at all.
    for (DBType type : {DBTYPE_SQLSERVER, DBTYPE_ORACLE}) {
        SCOPED_TRACE(type);
        auto connection = CRecordingConnection::Create(type);
        RecordedQuery query(handler, state, connection);
        LogCapture log;
        EXPECT_EQ(testsupport::CodeOf([&] { query.Query("NoSuchClass"); }), static_cast<int32_t>(0xA4C00050));
        EXPECT_EQ(testsupport::CodeOf([&] {
                      query.QueryRelateObjects(Record(2463, 9001), "WFTemplateInstance",
                                               {"WFProcessTemplate", "NoSuchClass"}, true);
                  }),
                  static_cast<int32_t>(0xA4C00050));
        EXPECT_EQ(testsupport::CodeOf([&] {
                      query.QueryRelateObjects(Record(2463, 9001), "NoSuchLink", {"WFProcessTemplate"}, true);
                  }),
                  static_cast<int32_t>(0xA4C00051));
        EXPECT_EQ(testsupport::CodeOf([&] {
                      query.QueryRelateObjects(Record(2463, 9001), "WFTemplateInstance", "WFProcessTemplate", {}, true,
                                               nullptr);
                  }),
                  KELCode::GeneralFailure);
        EXPECT_TRUE(log.Has("CWfTemplateQueryForSqlServer::QueryRelateObjects",
                            "_entityResults shouldn't be empty<hr=0xA4C00001>"));
        EXPECT_TRUE(query.QueryRelateObjects(Record(2463, 9001), "WFTemplateInstance", {}, true).empty());
        EXPECT_TRUE(connection->Statements().empty());
    }
}

TEST_F(WfTemplateQueryTest, StatementsAreTheSameGoldenTextsOnEveryDatabase)
{
    // The dictionary supplies the classes for the static builders checked after the loop.
    const auto dictionary = CMetaMgr2024::Instance().LoadClientMeta(state);
    const auto probe = dictionary->GetClass("WfQueryProbe");
    const auto instance = dictionary->GetClass("WFProcessTemplate");
    const std::string roleA =
        "select t.class_id as t_class_id,t.obj_id as t_obj_id, t.NAME as t_NAME, t.FOLDER_NAME as t_FOLDER_NAME, "
        "t.FILE_NAME as t_FILE_NAME, t.CREATIONDATE as t_CREATIONDATE from T_WFTEMPLATEINSTANCE  l inner join "
        "T_WFPROCESSTEMPLATE t on l.rolea_class_id = 2463 and  l.rolea_id = 9001 and l.roleb_class_id = 2464 and "
        "l.roleb_id = t.obj_id";
    // Object id 0xFFFFFFFF prints as 4294967295, and an empty property list leaves only class_id
    // and obj_id in the select.
    const std::string roleB =
        "select t.class_id as t_class_id,t.obj_id as t_obj_id from T_WFTEMPLATEINSTANCE  l inner join "
        "T_WFPROCESSTEMPLATE t on l.roleb_class_id = 2463 and  l.roleb_id = 4294967295 and l.rolea_class_id = 2464 "
        "and l.rolea_id = t.obj_id";
    for (DBType type : {DBTYPE_SQLSERVER, DBTYPE_ORACLE, DBTYPE_POSTGRESQL}) {
        SCOPED_TRACE(type);
        auto connection = CRecordingConnection::Create(type);
        // A date-time column is read by its label, the others by position: the
        // scripted answer puts CREATED where a position read would miss it.
        connection->PushResult({"class_id", "obj_id", "label", "created", "small", "flag", "cnt", "kind", "weight"},
                               {{int64_t(2480), int64_t(5), "x", DBVariantValue::Date(CDBVariantHelper::StringToDate("2024-01-02")),
                                 int64_t(3), int64_t(1), int64_t(4), "k", 2.5}});
        RecordedQuery query(handler, state, connection);
        const auto records = query.Query("WfQueryProbe");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->GetStringValue("created"), "2024-01-02 00:00:00");
        EXPECT_EQ(records[0]->GetInt64Value("count"), 4);
        query.QueryRelateObjects(Record(2463, 9001), "WFTemplateInstance", {"WFProcessTemplate"}, true);
        CWfTemplateQueryForSqlServer::EntityList results;
        query.QueryRelateObjects(Record(2463, 0xFFFFFFFF), "WFTemplateInstance", "WFProcessTemplate", {}, false,
                                 &results);
        query.Query("WFProcessTemplate", {});
        // All three database types produce the same four texts: the probe, role A, role B, and the
        // class without properties.
        EXPECT_EQ(connection->Texts(),
                  (std::vector<std::string>{kProbeSql, roleA, roleB, "select class_id,obj_id from T_WFPROCESSTEMPLATE"}));
        // Ids and class ids are written into the text, so no statement binds a parameter.
        for (const auto& statement : connection->Statements()) EXPECT_TRUE(statement.parameters.empty());
    }
    // The static builders give the same texts with no connection at all.
    EXPECT_EQ(CWfTemplateQueryForSqlServer::BuildQuerySql(probe->GetTableName(), probe->GetProperties()), kProbeSql);
    EXPECT_EQ(CWfTemplateQueryForSqlServer::BuildRelateSql("T_WFTEMPLATEINSTANCE", *instance, instance->GetProperties(),
                                                           2463, 9001, true),
              roleA);
}

}  // namespace
