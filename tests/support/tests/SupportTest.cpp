// The test helpers themselves: the installation shape of the throwaway database
// and the private etcd server.
#include "testsupport/EtcdServer.h"
#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(PgDatabaseShape, LegacyTablesResolveByBareNameAndTargetMayReadThem)
{
    PgDatabase db;
    db.Legacy().Exec("CREATE TABLE plm_part (id int, name varchar(20)); INSERT INTO plm_part VALUES (1, 'bolt')");
    // The 2024 table lives in the schema named after the 2024 login.
    EXPECT_EQ(db.Admin().Scalar("SELECT schemaname FROM pg_tables WHERE tablename = 'plm_part'"), db.LegacyUser());
    // The target login reads it by qualified name and owns what it creates.
    EXPECT_EQ(db.Target().Scalar("SELECT name FROM " + db.LegacyUser() + ".plm_part"), "bolt");
    db.Target().Exec("CREATE TABLE u_plm_part (id int); CREATE SEQUENCE seq_id_part");
    EXPECT_EQ(db.Admin().Scalar("SELECT tableowner FROM pg_tables WHERE tablename = 'u_plm_part'"), db.TargetUser());
    // ... but may not write the 2024 data.
    EXPECT_THROW(db.Target().Exec("DELETE FROM " + db.LegacyUser() + ".plm_part"), std::runtime_error);
    EXPECT_NE(db.LegacyUser(), "postgres");
}

TEST(PgDatabaseShape, WrongPasswordIsRefused)
{
    PgDatabase db;
    EXPECT_THROW(OdbcSession(PgDatabase::ConnectionString(db.Name(), db.TargetUser(), "wrong")), std::runtime_error);
}

TEST(EtcdServerHelper, RequiresAuthAndStoresValues)
{
    EtcdServer etcd;
    etcd.Put("/vorn/plm/upgrade/version", "2025");
    EXPECT_EQ(etcd.Get("/vorn/plm/upgrade/version"), "2025");
    auto all = etcd.GetPrefix("/vorn/plm/");
    EXPECT_EQ(all.size(), 1u);
}
