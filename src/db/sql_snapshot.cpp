#include "db/sql_snapshot.h"

#include "db/sql_connection.h"
#include "db/sql_exception.h"
#include "db/sqlite/sqlite_connection.h"

#include <atomic>

namespace tav {

namespace {

// SQLite's deferred transaction takes its view at its first read, not at its begin: the schema's
// first page is read at once. Never the write lock, which a change may hold meanwhile.
constexpr std::string_view sqlite_begin = "BEGIN; SELECT count(*) FROM sqlite_master";
constexpr std::string_view maria_begin = "START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY";

// A snapshot ended since the last change began: the log may hold what it kept from being copied.
std::atomic<bool> log_held{false};

} // namespace

sql_snapshot::sql_snapshot()
{
    // In a rollback journal a reader keeps a writer from committing until it ends.
    if (const auto* sqlite = dynamic_cast<const sqlite_connection*>(lease_.get()); sqlite && !sqlite->wal())
        throw sql_exception("A snapshot of the database needs write-ahead logging");
    lease_->execute(lease_->is_maria() ? maria_begin : sqlite_begin);
}

sql_snapshot::~sql_snapshot()
{
    // A connection left inside its read is unfit for another lease, which then drops it.
    lease_->try_execute("ROLLBACK");
    // While the read lasted, the commits after its start could not be copied out of the log, so
    // the log would not start over at the next write: a run of changes that each keep a
    // snapshot would grow it by every change's size. Copied now, in their commits' stead, when
    // their own checkpoint was due: a log short of it is left to grow as it would unwatched.
    auto* sqlite = dynamic_cast<sqlite_connection*>(lease_.get());
    if (sqlite && sqlite_connection::log_checkpoint_due()) {
        sqlite->checkpoint_passive();
        log_held.store(true, std::memory_order_relaxed);
    }
}

void sql_snapshot::checkpoint_held_log(sql_connection& connection) noexcept
{
    if (!log_held.load(std::memory_order_relaxed) || !log_held.exchange(false, std::memory_order_relaxed))
        return;
    if (auto* sqlite = dynamic_cast<sqlite_connection*>(&connection); sqlite && sqlite_connection::log_checkpoint_due())
        sqlite->checkpoint_passive();
}

} // namespace tav
