#include "db/table/sql_util_component.h"

#include "core/entity.h"
#include "core/exception.h"
#include "core/file_util.h"
#include "core/log.h"
#include "core/paths_component.h"
#include "db/sql_connection.h"
#include "db/sql_connection_pool.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sqlite/sqlite_connection.h"
#include "db/sqlite/sqlite_connection_pool.h"
#include "db/sqlite/sqlite_exception.h"
#include "db/sqlite/sqlite_maintenance.h"
#include "db/sqlite/sqlite_transaction.h"
#include "db/table/config_component.h"
#include "db/table/file_reference_table.h"
#include "db/table/sql_schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tav {

namespace {

// How a start that another process's lock held up ends its line: a try once the lock is gone
// goes through.
constexpr std::string_view start_again = "; start again once it ends";

// The records that the table's totals leave out, named in one warning; at most a few, with
// the count of the rest.
void warn_unplaced(sql_connection* connection, std::string_view table)
{
    const auto unplaced = sql_schema_recount(table).unplaced;
    if (unplaced.empty())
        return;
    constexpr int named = 10;
    std::string names;
    int count = 0;
    const auto query = sql_prepare_query(connection, unplaced);
    query->run();
    while (query->next()) {
        if (count++ < named)
            names.append(names.empty() ? "" : ", ").append(log_escaped(query->get_string_view(0)));
    }
    if (count == 0)
        return;
    if (count > named)
        names += " and " + std::to_string(count - named) + " more";
    log_message(log_level::warning,
                "Left out of " + std::string{table} + " as no total of it can hold them: " + names);
}

// Totals that an outside write left contradicting their records are counted again, and the
// operator is told: a total gone below 0 would else refuse every change it weighs for good.
void recount_drifted(sql_connection* connection, std::string_view table, std::string& step)
{
    const auto scripts = sql_schema_recount(table);
    if (scripts.drifted.empty())
        return;
    step = "read the totals of " + std::string{table};
    std::int64_t count = 0;
    {
        const auto query = sql_prepare_query(connection, scripts.drifted);
        query->run();
        count = query->next() ? query->get_int64(0) : 0;
    }
    if (count == 0)
        return;
    step = "count the totals of " + std::string{table} + " again";
    connection->execute(scripts.recount);
    log_message(log_level::warning, "Counted " + std::string{table} + " again: " + std::to_string(count) +
                                        " of its totals did not agree with the rows (written without the triggers)");
    warn_unplaced(connection, table);
}

// A trigger's text without its carriage returns: the sqlite3 program drops them from the lines
// it reads, so a file dumped and read back holds this version's triggers with bare line ends.
std::string without_returns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

// The text of every trigger the file holds, by name, as without_returns gives it.
std::map<std::string, std::string, std::less<>> stored_triggers(sql_connection* connection)
{
    std::map<std::string, std::string, std::less<>> stored;
    const auto query = sql_prepare_query(connection, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger'");
    query->run();
    while (query->next())
        stored.emplace(query->get_string(0), without_returns(query->get_string(1)));
    return stored;
}

// Only a trigger whose kept text differs is made again: a file that holds this version's is
// not written.
void renew_triggers(sql_connection* connection, std::string_view table,
                    const std::map<std::string, std::string, std::less<>>& stored, std::string& step)
{
    for (const auto& [name, statement] : sql_schema_trigger_list(table)) {
        if (const auto it = stored.find(name);
            it != stored.end() && it->second == without_returns(std::string{statement}))
            continue;
        step = "make the trigger " + std::string{name} + " of " + std::string{table} + " again, as this version has it";
        connection->execute("DROP TRIGGER IF EXISTS " + std::string{name} + ";\r\n" + std::string{statement} + ";");
    }
}

// The schema's changes inside the transaction, which the caller begins; `step` names each
// one as it begins, for the failure that stops it.
std::vector<std::string_view> complete_schema(sql_connection* connection, const std::vector<std::string>& existing,
                                              const std::map<std::string, std::string, std::less<>>& triggers,
                                              std::string& step)
{
    std::vector<std::string_view> created;
    for (const auto table : sql_schema_tables()) {
        if (std::find(existing.begin(), existing.end(), table) != existing.end()) {
            // An older file's triggers may use what the tools of an older SQLite lack.
            renew_triggers(connection, table, triggers, step);
            continue;
        }
        const auto script = sql_schema_script(table);
        if (script.empty())
            continue;
        step = "make the table " + std::string{table};
        connection->execute(script);
        created.push_back(table);
    }
    for (const auto table : sql_schema_tables()) {
        if (std::find(created.begin(), created.end(), table) == created.end())
            recount_drifted(connection, table, step);
        else
            // Its rows were made from the records without those it cannot hold.
            warn_unplaced(connection, table);
    }
    for (const auto& added : sql_schema_added_columns()) {
        if (std::find(existing.begin(), existing.end(), added.table) == existing.end() ||
            sqlite_column_exists(connection, added.table, added.column))
            continue;
        step = "add the column " + std::string{added.column} + " to " + std::string{added.table};
        connection->execute("ALTER TABLE " + std::string{added.table} + " ADD COLUMN " +
                            std::string{added.definition});
    }
    // A table made by an older schema lacks them; a new one has them from its script.
    step = "make the indexes of the stored-file checks";
    create_file_reference_indexes(connection);
    return created;
}

// Every write refused while it lives (SQLite's query_only), so that a write shows as
// SQLITE_READONLY before it takes any lock; `end` allows them again.
class writes_refused
{
public:
    explicit writes_refused(sql_connection* connection) : connection_(connection)
    {
        connection_->execute("PRAGMA query_only = ON");
    }
    // A connection left refusing writes is closed, so that its lease drops it.
    ~writes_refused()
    {
        if (connection_ && !connection_->try_execute("PRAGMA query_only = OFF"))
            connection_->close();
    }
    writes_refused(const writes_refused&) = delete;
    writes_refused& operator=(const writes_refused&) = delete;

    void end() { std::exchange(connection_, nullptr)->execute("PRAGMA query_only = OFF"); }

private:
    sql_connection* connection_;
};

// The tables the file holds, which decide which scripts may run at all, since every script
// begins by dropping its table; and the text of each trigger.
struct stored_schema
{
    std::vector<std::string> tables;
    std::map<std::string, std::string, std::less<>> triggers;
};

stored_schema read_schema(sql_connection* connection)
{
    return {sqlite_get_tables(connection), stored_triggers(connection)};
}

// The schema's changes tried with every write refused, in a transaction that only reads:
// true when none was needed. Else false, `step` naming the first write, which must then wait
// for the write lock: SQLite gives a transaction that has read no wait for it (it would
// deadlock with a writer waiting for the reader), so the changes run again in one that takes
// the lock first.
bool needs_no_write(sql_connection* connection, std::string& step)
{
    writes_refused refused(connection);
    bool read_alone = true;
    try {
        sqlite_transaction transaction(connection);
        transaction.begin();
        const auto stored = read_schema(connection);
        complete_schema(connection, stored.tables, stored.triggers, step);
        transaction.commit();
    } catch (const sqlite_exception& e) {
        if ((e.code() & 0xff) != SQLITE_READONLY)
            throw;
        read_alone = false;
    }
    refused.end();
    return read_alone;
}

std::vector<std::string_view> create_schema(sql_connection* connection, bool existed, std::string& step)
{
    if (existed && needs_no_write(connection, step)) {
        // Nothing written, nothing held: yet a WAL file another user left behind would refuse
        // every later write.
        step = "see whether the database can be written";
        if (auto* sqlite = dynamic_cast<sqlite_connection*>(connection))
            sqlite->check_writable();
        return {};
    }
    if (!existed)
        step = "make the tables of the new database";
    // Waits for another process's write transaction as long as the busy timeout. The schema is
    // read under the lock: another start (on a new file too) may have made it meanwhile.
    sqlite_transaction transaction(connection, true);
    transaction.begin();
    const auto stored = read_schema(connection);
    auto created = complete_schema(connection, stored.tables, stored.triggers, step);
    transaction.commit();
    return created;
}

} // namespace

std::string sql_database_path(std::string_view root)
{
    std::string path{root};
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += sql_util_component::database_file;
    return path;
}

sqlite_exception sql_start_held(const sqlite_exception& e, std::string_view step)
{
    return sqlite_exception(e.code(), "Could not " + std::string{step} +
                                          ": another process held a lock on the database past the busy timeout (" +
                                          std::string{e.what()} + ")" + std::string{start_again});
}

std::vector<std::string_view> sql_create_schema(sql_connection* connection, bool existed)
{
    std::string step = "read the tables and triggers of the database";
    try {
        return create_schema(connection, existed, step);
    } catch (const sqlite_exception& e) {
        if (e.busy())
            throw sql_start_held(e, step);
        const auto* sqlite = dynamic_cast<const sqlite_connection*>(connection);
        if ((e.code() & 0xff) == SQLITE_READONLY && sqlite)
            throw sqlite->unwritable(e.code(), e.what());
        throw;
    }
}

std::chrono::milliseconds sql_util_component::lock_wait() const
{
    return std::chrono::milliseconds(busy_timeout_ms.value_or(sqlite_connection::default_busy_timeout_ms));
}

void sql_util_component::init()
{
    const auto owner = get_entity();
    const auto config = owner ? owner->get<config_component>() : nullptr;
    const auto paths = owner ? owner->get<paths_component>() : nullptr;
    if (!config || !paths)
        throw exception("sql_util_component needs the config and paths components");

    config->database = config_component::database_sqlite;

    const auto path = sql_database_path(paths->root);
    auto pool = std::make_shared<sqlite_connection_pool>();
    pool->set_path(path.c_str());
    // Unset, the file stays plain; the key itself is never logged or written anywhere.
    pool->set_key_from_environment();
    pool->wal = true;
    if (busy_timeout_ms)
        pool->busy_timeout = *busy_timeout_ms;
    sql_set_pool(std::move(pool));

    // Opening the first connection creates the file, so look before leasing.
    const bool existed = file_exists(path);
    // The lease opens the file and sets it to write-ahead logging, which says what another
    // process's lock held past the busy timeout kept it from doing.
    std::optional<sql_connection_proxy> lease;
    try {
        lease.emplace();
    } catch (const sqlite_exception& e) {
        if (!e.busy())
            throw;
        throw sqlite_exception(e.code(), std::string{e.what()} + std::string{start_again});
    }
    sql_create_schema(lease->get(), existed);
}

} // namespace tav
