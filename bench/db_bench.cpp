// Floors for the database work of one command: a prepared single-row insert and a
// primary-key select, each through a leased connection, on a WAL file in a temporary folder.
#include "db/sql_connection.h"
#include "db/sql_connection_pool.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_statement.h"
#include "db/sqlite/sqlite_connection_pool.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem/operations.hpp>

#include <memory>

namespace {

// Gives each benchmark a fresh SQLite database for as long as the object lives. The constructor
// installs a process-wide pool, from which every sql_connection_proxy made without arguments then
// takes its connection. The object therefore has to be declared before the first lease and outlive
// the last one. Both benchmarks take a new lease and prepare their statement in each pass, so
// those costs are part of the figures.
class database
{
public:
    database() : folder_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("tav-bench-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(folder_);
        auto pool = std::make_shared<tav::sqlite_connection_pool>();
        pool->set_path(folder_ / "tavrine_server.db");
        pool->wal = true;
        tav::sql_set_pool(pool);
        tav::sql_connection_proxy lease;
        lease->execute("CREATE TABLE text(id INTEGER PRIMARY KEY, owner_id INTEGER NOT NULL, body BLOB, "
                       "created INTEGER NOT NULL)");
    }
    ~database()
    {
        // The pool is let go before the folder is deleted, so that the database files are not
        // removed from under it.
        tav::sql_set_pool(std::shared_ptr<tav::sql_connection_pool>());
        // With an error code, remove_all reports failure there and doesn't throw out of the
        // destructor.
        boost::system::error_code ec;
        boost::filesystem::remove_all(folder_, ec);
    }

private:
    boost::filesystem::path folder_;
};

void insert_row(benchmark::State& state)
{
    database db;
    const std::string body(256, 'x');
    std::uint64_t n = 0;
    for (auto _ : state) {
        tav::sql_connection_proxy lease;
        auto insert = tav::sql_prepare_statement(lease.get(), "INSERT INTO text(owner_id, body, created) VALUES(?, ?, ?)");
        // Binds go by position, in the order of the placeholders: owner_id, body, created. No
        // BEGIN is issued here, so SQLite commits each row by itself.
        insert->bind(++n);
        insert->bind_blob(std::string_view(body));
        insert->bind(n);
        benchmark::DoNotOptimize(insert->execute());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(insert_row);

void select_by_id(benchmark::State& state)
{
    database db;
    constexpr std::uint64_t rows = 10'000;
    {
        tav::sql_connection_proxy lease;
        // One transaction around all 10,000 rows spares a commit per row during setup.
        lease->execute("BEGIN");
        auto insert = tav::sql_prepare_statement(lease.get(), "INSERT INTO text(owner_id, body, created) VALUES(?, ?, ?)");
        for (std::uint64_t i = 1; i <= rows; ++i) {
            insert->reset();
            insert->clear();
            insert->bind(i);
            insert->bind_blob("body");
            insert->bind(i);
            insert->execute();
        }
        // This resets the pointer, not the statement as above, and so releases it before the
        // COMMIT.
        insert.reset();
        lease->execute("COMMIT");
    }
    std::uint64_t n = 0;
    for (auto _ : state) {
        tav::sql_connection_proxy lease;
        auto select = tav::sql_prepare_statement(lease.get(), "SELECT owner_id, body FROM text WHERE id = ?");
        // Cycles through the ids 1 to 10,000, which SQLite gave out in order on the empty table: n
        // = 0 reads row 1, n = 9,999 reads row 10,000, and n = 10,000 starts over at 1.
        select->bind(n++ % rows + 1);
        select->run();
        if (!select->next())
            state.SkipWithError("row missing");
        benchmark::DoNotOptimize(select->get_uint64(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(select_by_id);

} // namespace
