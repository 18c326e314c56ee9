/*
 * Finds and deletes the quantum conversations, and finds the members, whose `modified` lies before
 * a cutoff reckoned from an age in minutes. Each operation has a form that is given the current
 * time and one that reads the clock and hands over to it, so the rule is written once. Giving the
 * same time to the file listing and to the delete makes both use the same cutoff.
 */
#include "db/table/quantum_expiry.h"

#include "core/clock.h"
#include "db/sql_factory.h"
#include "db/sql_read.h"
#include "db/sql_statement.h"
#include "db/table/file_row.h"
#include "db/table/table_rows.h"

#include <string_view>

namespace tav {

namespace {

constexpr std::string_view expired_files_sql =
    "SELECT qtf.hash, qtf.image_hash FROM quantum_text_file AS qtf INNER JOIN quantum AS q ON q.id = qtf.quantum_id "
    "WHERE q.modified < ?";
constexpr std::string_view delete_expired_sql = "DELETE FROM quantum WHERE modified < ?";
// The age tested is the member's own, so a stale member is listed even while its conversation is
// fresh.
constexpr std::string_view expired_users_sql =
    "SELECT qu.quantum_id, qu.user_id FROM quantum_user AS qu INNER JOIN quantum AS q ON q.id = qu.quantum_id "
    "WHERE qu.modified < ?";

constexpr std::uint64_t ms_per_minute = 60'000;

// Unsigned arithmetic wraps instead of overflowing; bound as the same 64 bits, a cutoff
// before the epoch is the negative number it should be.
std::uint64_t cutoff(std::uint64_t minutes, std::int64_t now_ms)
{
    // With a clock of 1,000,000 ms and an age of 10 minutes the cutoff is 400,000. With 100,000 ms
    // and 2 minutes it wraps to the bits of -20,000.
    return static_cast<std::uint64_t>(now_ms) - minutes * ms_per_minute;
}

// The statement comes back already run with its rows unread; the caller fetches them.
std::shared_ptr<sql_statement> run_before(sql_connection* connection, std::string_view sql, std::uint64_t before)
{
    auto statement = sql_prepare_statement(connection, sql);
    statement->bind(before);
    statement->run();
    return statement;
}

} // namespace

std::vector<std::string> select_expired_quantum_files(sql_connection* connection, std::uint64_t minutes,
                                                      std::int64_t now_ms)
{
    return file_digests(sql_fetch_rows(run_before(connection, expired_files_sql, cutoff(minutes, now_ms))));
}

int delete_expired_quanta(sql_connection* connection, std::uint64_t minutes, std::int64_t now_ms)
{
    auto statement = sql_prepare_statement(connection, delete_expired_sql);
    statement->bind(cutoff(minutes, now_ms));
    return statement->execute();
}

std::vector<expired_member> select_expired_quantum_users(sql_connection* connection, const std::uint64_t& minutes,
                                                         std::int64_t now_ms)
{
    // Held in a local because read_rows is given only a raw pointer to it.
    const auto statement = run_before(connection, expired_users_sql, cutoff(minutes, now_ms));
    return read_rows(statement.get(), [](sql_query* row) {
        // Read by position, so this must follow the order of the select list in expired_users_sql.
        return expired_member{row->get_uint64(0), row->get_uint64(1)};
    });
}

std::vector<std::string> select_expired_quantum_files(sql_connection* connection, std::uint64_t minutes)
{
    return select_expired_quantum_files(connection, minutes, system_milliseconds());
}

int delete_expired_quanta(sql_connection* connection, std::uint64_t minutes)
{
    return delete_expired_quanta(connection, minutes, system_milliseconds());
}

std::vector<expired_member> select_expired_quantum_users(sql_connection* connection, const std::uint64_t& minutes)
{
    return select_expired_quantum_users(connection, minutes, system_milliseconds());
}

} // namespace tav
