// The statements of queries, persistence and id allocation whose text differs
// on SQL Server and Oracle, captured through the recording connection (the
// dictionary is the sample installation's, read from PostgreSQL; PostgreSQL's
// own forms run for real in ObjectLayerTest).
#include "kel/context.h"
#include "kel/database_recording.h"
#include "kel/entity.h"
#include "kel/persistence.h"
#include "kel/query.h"

#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// SetUp has to write the test keys and create the platform model before the PlatformContext is
// built from the workspace path and the database, because the context is constructed over both.
class ObjectSqlGoldenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePlatformModel(db.Target());
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
    }

    // Only the object id and name are set besides the class, which is why the expected insert
    // lists exactly object_id, internal_name and name.
    static std::shared_ptr<CEntity> Bom(int64_t id, const std::string& name)
    {
        auto bom = std::make_shared<CEntity>();
        bom->SetInternalName("cad_bom");
        bom->SetObjectId(id);
        bom->SetStringValue("name", name);
        return bom;
    }

    testsupport::TempDir ws{"golden"};
    testsupport::PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
};

// Column order of t_cad_bom as the page query selects it; both databases expect the same select
// text, so one constant serves both cases.
const char* const kBomColumns =
    "object_id, internal_name, creation_date, creator, creation_datetime, lastmodifier, lastmodify_datetime, "
    "recycle_bin_item_object_id, name, description";

}  // namespace

TEST_F(ObjectSqlGoldenTest, StatementsPerDatabase)
{
    // One database's expected statement texts; storedTrue is the integer bound for a true boolean,
    // 1 on SQL Server and -1 on Oracle.
    struct Case {
        DBType type;
        std::string ids;     // drawing three ids of "part"
        std::string page;    // page 2 of 10 cad_boms
        std::string insert;  // two new cad_boms
        std::string update;  // two updates
        int32_t storedTrue;
    };
    const Case cases[] = {
        {DBTYPE_SQLSERVER,
         "DECLARE @first sql_variant; EXEC sys.sp_sequence_get_range @sequence_name = N'seq_id_part', @range_size = ?, "
         "@range_first_value = @first OUTPUT; SELECT CAST(@first AS bigint) AS first_id",
         std::string("SELECT ") + kBomColumns +
             " FROM t_cad_bom WHERE (recycle_bin_item_object_id IS NULL OR recycle_bin_item_object_id = 0) "
             "ORDER BY object_id OFFSET ? ROWS FETCH NEXT ? ROWS ONLY",
         "INSERT INTO t_cad_bom (object_id, internal_name, name) VALUES (?, ?, ?), (?, ?, ?)",
         "UPDATE t_cad_bom SET internal_name = ?, name = ? WHERE object_id = ?; "
         "UPDATE t_cad_bom SET internal_name = ?, name = ? WHERE object_id = ?",
         1},
        {DBTYPE_ORACLE, "SELECT seq_id_part.nextval FROM dual CONNECT BY LEVEL <= ?",
         std::string("SELECT ") + kBomColumns +
             " FROM t_cad_bom WHERE (recycle_bin_item_object_id IS NULL OR recycle_bin_item_object_id = 0) "
             "ORDER BY object_id OFFSET ? ROWS FETCH NEXT ? ROWS ONLY",
         "INSERT ALL INTO t_cad_bom (object_id, internal_name, name) VALUES (?, ?, ?) "
         "INTO t_cad_bom (object_id, internal_name, name) VALUES (?, ?, ?) SELECT 1 FROM DUAL",
         "BEGIN UPDATE t_cad_bom SET internal_name = ?, name = ? WHERE object_id = ?; "
         "UPDATE t_cad_bom SET internal_name = ?, name = ? WHERE object_id = ?; END;",
         -1},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags every failure inside the loop with the database type, since both cases
        // run the same assertions.
        SCOPED_TRACE(c.type);
        // Each database gets a fresh recording connection, and Clear between steps empties it, so
        // every check indexes from statement 0 of its own step.
        auto conn = CRecordingConnection::Create(c.type);
        CHandlerContext context;
        context.Initialize(conn);

        // Ids: SQL Server hands out a range's first id, Oracle one row per id.
        if (c.type == DBTYPE_SQLSERVER) conn->PushResult({"first_id"}, {{int64_t(41)}});
        else conn->PushResult({"nextval"}, {{int64_t(41)}, {int64_t(42)}, {int64_t(43)}});
        // Three ids come from one statement: for SQL Server the result holds only the first id 41,
        // so 42 and 43 are counted on from it, while Oracle returns one row per id; parameter 0
        // carries the count 3 as an int32.
        EXPECT_EQ(context.BatchCreateObjectId("part", 3), (std::vector<int64_t>{41, 42, 43}));
        ASSERT_EQ(conn->Texts().size(), 1u);
        EXPECT_EQ(conn->Texts()[0], c.ids);
        EXPECT_EQ(conn->Statements()[0].parameters[0].value, DBVariantValue(int32_t(3)));
        conn->Clear();

        CSimpleQueryStrategy strategy;
        strategy.SetQueryClass("cad_bom");
        CSimpleQueryJsonResult page;
        // Page 2 with 10 per page gives offset (2 - 1) * 10 = 10 and count 10, both bound as int64
        // under @OFFSET and @COUNT.
        CSimpleQuery(context).QueryByPage(strategy, "", 2, 10, page);
        ASSERT_EQ(conn->Texts().size(), 1u);
        EXPECT_EQ(conn->Texts()[0], c.page);
        EXPECT_EQ(conn->Statements()[0].parameters,
                  (std::vector<DBParameter>{{"@OFFSET", DBVariantValue(int64_t(10))}, {"@COUNT", DBVariantValue(int64_t(10))}}));
        conn->Clear();

        CBatchPersistenceHelper batch(context);
        batch.Init(true);
        batch.AddObject(PERSIST_NEW_OBJECT, Bom(1, "one"));
        batch.AddObject(PERSIST_NEW_OBJECT, Bom(2, "two"));
        batch.AddObject(PERSIST_UPDATE_OBJECT, Bom(3, "three"));
        batch.AddObject(PERSIST_UPDATE_OBJECT, Bom(4, "four"));
        // The two new objects become one multi-row insert and the two updates one statement text,
        // all inside a single begin/commit pair.
        batch.Execute();
        EXPECT_EQ(conn->Texts(), (std::vector<std::string>{c.insert, c.update}));
        // The last parameter of the update statement is object_id 4, so queued updates keep the
        // order in which they were added.
        EXPECT_EQ(conn->Statements()[1].parameters.back(), (DBParameter{"object_id", DBVariantValue(int64_t(4))}));
        EXPECT_EQ(conn->TransactionEvents(), (std::vector<std::string>{"begin", "commit"}));
        conn->Clear();

        // Booleans bound as the database stores them.
        auto part = std::make_shared<CEntity>();
        part->SetInternalName("part");
        part->SetObjectId(5);
        part->SetBoolValue("valid_flag", true);
        batch.AddObject(PERSIST_UPDATE_OBJECT, part);
        // The batch is reused, and only one statement is recorded, so the earlier Execute left no
        // cad_bom objects queued; parameter 1 follows internal_name, as in the cad_bom updates.
        batch.Execute();
        ASSERT_EQ(conn->Statements().size(), 1u);
        EXPECT_EQ(conn->Statements()[0].parameters[1].value, DBVariantValue(c.storedTrue));
    }
}
