// One 2024 class of 1,000,000 rows migrated by the data migrator (its middle
// table filled, the rows copied through it with their conversions, in one
// transaction), against a hand-written INSERT ... SELECT of the same rows with
// the same conversions into the same new table on the same server. The run
// ends with the ratio of the two.
//
// It needs the test services (scripts/services start DIR; source DIR/env.sh).
// The class is Product of the mapping fixture with its ids kept; its mapping
// converts through a lookup list, a value map and the middle table.
#include "UpgradeDataMgr2024.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/json.h"

#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/TempDir.h"

#include "RatioReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 1000000;

// The mapping fixture's installation with the 2024 class Product filled.
class Installation {
public:
    Installation()
    {
        const std::filesystem::path fixtures(UPGRADE_FIXTURES_DIR);
        testsupport::CopyTree(fixtures / "mapping/workspace", ws.Path());
        testsupport::CopyTree(fixtures / "meta2024", Version() / "client/client_config/meta_en-us");
        testsupport::WriteTestKeys(ws.Path());
        testsupport::WriteFile(Version() / "data/class/product.json", R"({
  "from_class": "Product", "to_class": "product",
  "properties": [
    {"from_property": "code", "to_property": "code", "conversion_method": "none"},
    {"from_property": "Series", "to_property": "series", "conversion_method": "none"}
  ]})");
        testsupport::CreatePersonClass(db.Target());
        testsupport::InstallMetaElements(db.Target(), fixtures / "mapping/meta_elements");
        db.Target().Exec(testsupport::ReadFile(fixtures / "mapping/sql/target.sql"));
        db.Legacy().Exec("CREATE TABLE t_product (obj_id int PRIMARY KEY, class_id int, product_code varchar(32), "
                         "series varchar(64), quantity int, status varchar(24), name varchar(128), "
                         "revision varchar(8), is_latest smallint)");
        db.Legacy().Exec("INSERT INTO t_product SELECT g, 1002, 'PR-' || g, 'S' || (g % 50), g % 100, "
                         "CASE g % 3 WHEN 0 THEN '000000000000000000003001' WHEN 1 THEN '000000000001000000003001' "
                         "END, 'product ' || g, chr(65 + g % 5), g % 2 FROM generate_series(1, " +
                         std::to_string(kRows) + ") g");
        db.Legacy().Exec("ANALYZE t_product");
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
    }

    std::filesystem::path Version() const { return ws / "install/upgrade/supported_version/9.0.1"; }

    testsupport::TempDir ws{"classbench"};
    testsupport::PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
};

Installation& Get()
{
    static Installation installation;
    return installation;
}

// An empty new table and no middle table; the writes of the iteration before
// flushed, so that neither side pays for the other's.
void Reset(Installation& in)
{
    in.db.Target().Exec("TRUNCATE plm_product; DROP TABLE IF EXISTS u_product");
    in.db.Admin().Exec("CHECKPOINT");
}

void BM_MigratorUpgradeClass(benchmark::State& state)
{
    Installation& in = Get();
    const std::string file = (in.Version() / "data/class/product.json").string();
    for (auto _ : state) {
        state.PauseTiming();
        Reset(in);
        CHandlerContext handler;
        handler.Initialize();
        CMigrationState migrationState;
        CJsonObject context;
        context.CreateFrom(testsupport::UpgradeContext(in.db, "9.0.1", "en-us"));
        migrationState.Initialize(context);
        CUpgradeDataMgr2024 mgr(handler, migrationState);
        state.ResumeTiming();
        mgr.UpgradeClass(file);
    }
    if (in.db.Target().Scalar("SELECT count(*) FROM plm_product") != std::to_string(kRows))
        state.SkipWithError("the migrator did not copy every row");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_HandWrittenInsertSelect(benchmark::State& state)
{
    Installation& in = Get();
    const std::string sql =
        "INSERT INTO plm_product (object_id, internal_name, product_code, series, qty, status, class_name, revision, "
        "is_latest, name) SELECT f.obj_id, 'product', f.product_code, f.series, f.quantity, CASE WHEN "
        "f.status='000000000000000000003001' THEN 'draft' WHEN f.status='000000000001000000003001' THEN 'released' "
        "ELSE '' END, 'product', f.revision, CASE WHEN f.is_latest=1 THEN -1 ELSE 0 END, f.name FROM " +
        in.db.LegacyUser() + ".t_product f";
    for (auto _ : state) {
        state.PauseTiming();
        Reset(in);
        state.ResumeTiming();
        in.db.Target().Exec(sql);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_MigratorUpgradeClass)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HandWrittenInsertSelect)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatio(argc, argv, "BM_MigratorUpgradeClass/iterations:3/real_time",
                               "BM_HandWrittenInsertSelect/iterations:3/real_time",
                               "migrator / hand-written INSERT ... SELECT");
}
