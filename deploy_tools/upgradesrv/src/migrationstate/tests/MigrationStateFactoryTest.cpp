// InitializeContext with the whole platform context: the 2024 database, the
// target database holding the person table, and the released metadata that
// maps the person class to it.
#include "FrameworkFixture.h"
#include "MigrationState.h"
#include "MigrationStateFactory.h"

#include "kel/audit.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/permission.h"

using namespace fwtest;

namespace {

// Each test gets its own workspace with the test keys, a database whose target holds the person
// table with no rows, and a started platform context.
class InitializeContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The keys and the person table are in place before the platform context is started over
        // them.
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePersonClass(db.Target());
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
    }

    testsupport::TempDir ws{"initctx"};
    testsupport::PgDatabase db;
    // Declared last, so the platform context is destroyed before the database and the workspace it
    // uses.
    std::unique_ptr<testsupport::PlatformContext> platform;
};

}  // namespace

// Expected names by case: a "user" row keeps its stored name; a "system" or NULL type takes the
// context name "upgrade"; an empty or absent context name leaves the stored name even for
// "system".
TEST_F(InitializeContextTest, TheActingUserIsRestoredAndNamedByItsPersonType)
{
    struct Case {
        const char* storedType;  // nullptr: NULL
        const char* contextName;  // nullptr: no "name" member
        const char* expected;
    };
    const Case cases[] = {
        {"user", "upgrade", "stored"},   {"system", "upgrade", "upgrade"}, {nullptr, "upgrade", "upgrade"},
        {"system", "", "stored"},        {"system", nullptr, "stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.storedType ? c.storedType : "NULL") + " / " + (c.contextName ? c.contextName : "none"));
        // The table is emptied for each case, so only this case's person can be found.
        db.Target().Exec("DELETE FROM plm_person");
        // Object id and internal name match the context's user, as the missing-user error text
        // further down shows.
        db.Target().Exec(std::string("INSERT INTO plm_person VALUES (9007199254740991, 'person', '2023-04-05 06:07:08', 'stored', ") +
                         (c.storedType ? "'" + std::string(c.storedType) + "'" : "NULL") + ", 3, true)");
        nlohmann::ordered_json ctx = Context(db);
        if (c.contextName) ctx["user"]["name"] = c.contextName;
        else ctx["user"].erase("name");
        // With the flag false, InitializeContext reads the person from the table.
        ctx["user"]["no_restore_flag"] = false;

        CHandlerContext handler;
        CMigrationState state;
        CMigrationStateFactory::InitializeContext(Json(ctx), handler, state);
        std::shared_ptr<CEntity> user = handler.GetUser();
        ASSERT_EQ(user, state.GetUser());  // one object for both
        EXPECT_EQ(user->GetStringValue("name"), c.expected);
        EXPECT_EQ(user->GetInt32Value("login_count"), 3);
        EXPECT_TRUE(user->GetBoolValue("disabled"));
        EXPECT_EQ(user->GetStringValue("creation_date"), "2023-04-05 06:07:08");
        EXPECT_EQ(user->GetLookupValue("person_type"), c.storedType ? c.storedType : "");
    }
}

// With no_restore_flag true nothing is read from the empty table. The user holds only what the
// context gives, and the handler gets its service, language, database type, auth header values and
// exactly one new audit centre.
TEST_F(InitializeContextTest, AUserMarkedNotToRestoreIsTakenAsGiven)
{
    const size_t centresBefore = CAuditMgr::Instance().GetCenterCount();
    nlohmann::ordered_json ctx = Context(db);
    ctx["user"]["no_restore_flag"] = true;  // no stored person at all
    CHandlerContext handler;
    CMigrationState state;
    CMigrationStateFactory::InitializeContext(Json(ctx), handler, state);

    EXPECT_EQ(handler.GetService(), "upgrade");
    EXPECT_EQ(handler.GetLang(), "zh-cn");
    EXPECT_EQ(handler.GetVault(), "");
    EXPECT_EQ(handler.GetSnapshot(), nullptr);
    EXPECT_EQ(handler.GetDatabaseType(), DBTYPE_POSTGRESQL);
    // No row was read, so no stored field such as login_count exists.
    EXPECT_FALSE(handler.GetUser()->IsExist("login_count"));
    EXPECT_EQ(handler.GetUser()->GetStringValue("name"), "upgrade");
    ASSERT_NE(handler.GetAuthCenter(), nullptr);
    EXPECT_EQ(handler.GetAuthCenter()->GetUser(), handler.GetUser());
    ASSERT_NE(handler.GetAuditCenter(), nullptr);
    EXPECT_EQ(handler.GetAuditCenter()->GetService(), "upgrade");
    EXPECT_EQ(handler.GetAuditCenter()->GetUserName(), "upgrade");
    EXPECT_EQ(CAuditMgr::Instance().GetCenterCount(), centresBefore + 1);
    // Statement trace is off on both the state's and the handler's connection.
    EXPECT_FALSE(state.GetDatabaseConnection()->GetStatementTrace());
    EXPECT_FALSE(handler.GetDatabaseConnection()->GetStatementTrace());
    EXPECT_EQ(handler.GetAuth()->GetStringValue("X-VORN-Lang"), "zh-cn");
    EXPECT_EQ(handler.GetAuth()->GetStringValue("X-VORN-ServerAuth"), "test-server-token");
}

// The fixture's person table has no rows and the flag is not set, so the lookup fails with
// UserNotExist.
TEST_F(InitializeContextTest, AMissingUserEndsTheStepBeforeTheCentresAreSet)
{
    LogCapture log;
    const size_t centresBefore = CAuditMgr::Instance().GetCenterCount();
    CHandlerContext handler;
    CMigrationState state;
    try {
        CMigrationStateFactory::InitializeContext(Json(Context(db)), handler, state);
        FAIL() << "no exception";
    } catch (const CKELException& e) {
        EXPECT_EQ(e.GetCode(), KELCode::UserNotExist);
    }
    // The service was set before the failure; the auth and audit centres were not, and no audit
    // centre was added.
    EXPECT_EQ(handler.GetService(), "upgrade");
    EXPECT_EQ(handler.GetAuthCenter(), nullptr);
    EXPECT_EQ(handler.GetAuditCenter(), nullptr);
    EXPECT_EQ(CAuditMgr::Instance().GetCenterCount(), centresBefore);
    // Exactly one error record, from InitializeHandleContext, holding the context's user JSON and
    // the code suffix.
    auto errors = log.WithKey("errormsg");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].function, "CMigrationStateFactory::InitializeHandleContext");
    EXPECT_EQ(errors[0].text,
              R"(The user not exists. user={"internal_name":"person","object_id":9007199254740991,"name":"upgrade"}<hr=0xA4C00114>)");
}
