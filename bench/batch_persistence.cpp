// Storing 100,000 new objects of ten columns in one transaction through the
// platform's batch persistence (ids drawn from the class sequence in one
// statement, multi-row INSERTs), against PostgreSQL's COPY of the same rows
// into the same table. Needs the services of scripts/services (source env.sh).
#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/persistence.h"

#include <testsupport/PgDatabase.h>
#include <testsupport/Platform.h>
#include <testsupport/TempDir.h>

#include "RatioReport.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

namespace {

// Shared by the CSV, the entities and both count checks, so both sides store the same number of
// rows.
constexpr int kObjects = 100000;

// The ten columns: the id and the internal name, then eight properties.
const char* const kColumns =
    "object_id, internal_name, name, number, description, creator, weight, master_object_id, valid_flag, creation_datetime";

// Built once per run by Shared(). Members are initialised in declaration order, so the workspace
// and database exist before the constructor body uses them.
struct Installation {
    Installation()
    {
        testsupport::WriteTestKeys(ws.Path());
        testsupport::CreatePlatformModel(db.Target());
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
        // The same rows as CSV for COPY, written once; the server reads the file.
        csv = ws.Path() / "parts.csv";
        std::ofstream out(csv);
        // For i = 3 the row is "4,part,part 3,P-3,a part of the bench,bench,1.5,3,-1,2024-03-05
        // 14:07:09", so the ids run from 1 to kObjects.
        for (int i = 0; i < kObjects; ++i)
            out << i + 1 << ",part,part " << i << ",P-" << i << ",a part of the bench,bench," << i * 0.5 << "," << i
                << ",-1,2024-03-05 14:07:09\n";
        // PostgreSQL's COPY FROM a file is opened by the server process, not by this one, so
        // others get traverse rights on the folder and read rights on the file.
        std::filesystem::permissions(ws.Path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
        std::filesystem::permissions(csv, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
    }
    // Run before each timed store, so every iteration starts from an empty table and the sequence
    // starts again at 1.
    void Empty() { db.Target().Exec("TRUNCATE t_part; ALTER SEQUENCE seq_id_part RESTART WITH 1"); }

    testsupport::TempDir ws{"bench-persistence"};
    testsupport::PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
    std::filesystem::path csv;
};

Installation& Shared()
{
    static Installation installation;
    return installation;
}

// Holds the same values as the CSV rows, with no object id set.
std::vector<std::shared_ptr<CEntity>> Parts()
{
    std::vector<std::shared_ptr<CEntity>> parts;
    parts.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        auto part = std::make_shared<CEntity>();
        part->SetInternalName("part");
        part->SetStringValue("name", "part " + std::to_string(i));
        part->SetStringValue("number", "P-" + std::to_string(i));
        part->SetStringValue("description", "a part of the bench");
        part->SetStringValue("creator", "bench");
        part->SetDoubleValue("weight", i * 0.5);
        part->SetInt64Value("master_object_id", i);
        part->SetBoolValue("valid_flag", true);
        part->SetStringValue("creation_datetime", "2024-03-05 14:07:09");
        parts.push_back(std::move(part));
    }
    return parts;
}

void BM_BatchPersistenceHelper(benchmark::State& state)
{
    Installation& installation = Shared();
    // Made and released outside the measured time: only the storing counts.
    std::vector<std::shared_ptr<CEntity>> parts;
    std::unique_ptr<CHandlerContext> context;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous iteration's objects and context are released before the table is emptied
        // and new ones are built, all outside the timing.
        parts.clear();
        context.reset();
        installation.Empty();
        parts = Parts();
        context = std::make_unique<CHandlerContext>();
        context->Initialize();
        state.ResumeTiming();

        // All kObjects inserts go into one transaction, committed inside the timed part.
        CTransaction tx(context->GetTransaction());
        tx.BeginTrans();
        CBatchPersistenceHelper batch(*context);
        batch.Init(false);
        for (const auto& part : parts) batch.AddObject(PERSIST_NEW_OBJECT, part);
        batch.Execute();
        tx.CommitTrans();
    }
    parts.clear();
    context.reset();
    // Empty runs at the start of each iteration, so the table holds only the last iteration's
    // rows. The count is kObjects exactly when that store was complete.
    if (installation.db.Target().Scalar("SELECT count(*) FROM t_part") != std::to_string(kObjects))
        state.SkipWithError("not every object was stored");
    state.SetItemsProcessed(state.iterations() * kObjects);
}
// Real time is measured because most of the work happens in the database server, outside this
// process's CPU time. Iterations(3) and UseRealTime also shape the name that main looks up.
BENCHMARK(BM_BatchPersistenceHelper)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CopyOfTheSameRows(benchmark::State& state)
{
    Installation& installation = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        installation.Empty();
        state.ResumeTiming();
        // Runs on the Admin connection: PostgreSQL allows COPY from a server-side file only to
        // superusers and members of pg_read_server_files.
        installation.db.Admin().Exec(std::string("COPY t_part (") + kColumns + ") FROM '" + installation.csv.string() +
                                     "' WITH (FORMAT csv)");
    }
    if (installation.db.Target().Scalar("SELECT count(*) FROM t_part") != std::to_string(kObjects))
        state.SkipWithError("not every row was copied");
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_CopyOfTheSameRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The names must match the registrations exactly. If either is not found, RunWithRatio prints
    // no ratio line and still returns 0.
    return bench::RunWithRatio(argc, argv, "BM_BatchPersistenceHelper/iterations:3/real_time",
                               "BM_CopyOfTheSameRows/iterations:3/real_time", "batch persistence / COPY");
}
