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
#include <string>

namespace tav {

namespace {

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
void recount_drifted(sql_connection* connection, std::string_view table)
{
    const auto scripts = sql_schema_recount(table);
    if (scripts.drifted.empty())
        return;
    std::int64_t count = 0;
    {
        const auto query = sql_prepare_query(connection, scripts.drifted);
        query->run();
        count = query->next() ? query->get_int64(0) : 0;
    }
    if (count == 0)
        return;
    connection->execute(scripts.recount);
    log_message(log_level::warning, "Counted " + std::string{table} + " again: " + std::to_string(count) +
                                        " of its totals did not agree with the rows (written without the triggers)");
    warn_unplaced(connection, table);
}

// Another process held the lock past the busy timeout.
bool busy(const sqlite_exception& e)
{
    const int code = e.code() & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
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
// not written, so a start beside another process's write transaction (an operator's sqlite3, a
// backup) needs no write lock. Making one waits for that transaction as long as the busy
// timeout; past it, the start ends saying what it was doing. `wrote` is set once one is tried.
void renew_triggers(sql_connection* connection, std::string_view table,
                    const std::map<std::string, std::string, std::less<>>& stored, bool& wrote)
{
    for (const auto& [name, statement] : sql_schema_trigger_list(table)) {
        if (const auto it = stored.find(name);
            it != stored.end() && it->second == without_returns(std::string{statement}))
            continue;
        wrote = true;
        try {
            connection->execute("DROP TRIGGER IF EXISTS " + std::string{name} + ";\r\n" + std::string{statement} +
                                ";");
        } catch (const sqlite_exception& e) {
            if (!busy(e))
                throw;
            throw sqlite_exception(
                e.code(), "Could not make the trigger " + std::string{name} + " of " + std::string{table} +
                              " again, as this version has it: another process held a write transaction on the "
                              "database past the busy timeout (" +
                              std::string{e.what()} + "); start again once it ends");
        }
    }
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

namespace {

// The schema's changes inside the transaction, which the caller begins. `wrote_first` is set
// once a write was tried before any read of the transaction: that write waited for another
// writer as long as the busy timeout, while one after the reads (a recount, an added column)
// fails at once should another process hold the write lock.
std::vector<std::string_view> complete_schema(sql_connection* connection, const std::vector<std::string>& existing,
                                              const std::map<std::string, std::string, std::less<>>& triggers,
                                              bool& wrote_first)
{
    std::vector<std::string_view> created;
    // Writes before reads, for the same reason.
    for (const auto table : sql_schema_tables()) {
        if (std::find(existing.begin(), existing.end(), table) != existing.end()) {
            // An older file's triggers may use what the tools of an older SQLite lack.
            renew_triggers(connection, table, triggers, wrote_first);
            continue;
        }
        const auto script = sql_schema_script(table);
        if (script.empty())
            continue;
        wrote_first = true;
        connection->execute(script);
        created.push_back(table);
    }
    for (const auto table : sql_schema_tables()) {
        if (std::find(created.begin(), created.end(), table) == created.end())
            recount_drifted(connection, table);
        else
            // Its rows were made from the records without those it cannot hold.
            warn_unplaced(connection, table);
    }
    for (const auto& added : sql_schema_added_columns()) {
        if (std::find(existing.begin(), existing.end(), added.table) == existing.end() ||
            sqlite_column_exists(connection, added.table, added.column))
            continue;
        connection->execute("ALTER TABLE " + std::string{added.table} + " ADD COLUMN " +
                            std::string{added.definition});
    }
    // A table made by an older schema lacks them; a new one has them from its script.
    create_file_reference_indexes(connection);
    return created;
}

} // namespace

std::vector<std::string_view> sql_create_schema(sql_connection* connection, bool existed)
{
    // Read before the transaction: the list decides which scripts may run at all, since
    // every script begins by dropping its table.
    std::vector<std::string> existing;
    std::map<std::string, std::string, std::less<>> triggers;
    if (existed) {
        existing = sqlite_get_tables(connection);
        // Read here too: a write after a read in the transaction would not wait for another
        // writer (SQLite calls no busy handler to upgrade a read), the first write does.
        triggers = stored_triggers(connection);
    }

    // A file that needs no write is only read, beside any other writer.
    bool wrote_first = false;
    try {
        sqlite_transaction transaction(connection);
        transaction.begin();
        auto created = complete_schema(connection, existing, triggers, wrote_first);
        transaction.commit();
        return created;
    } catch (const sqlite_exception& e) {
        if (!busy(e) || wrote_first)
            throw;
    }
    // A write that came after the reads (totals to count again, a column to add) met another
    // process's write transaction, and SQLite gave up at once: again, the write lock taken
    // first, which waits for that transaction as long as the busy timeout.
    sqlite_transaction transaction(connection, true);
    try {
        transaction.begin();
    } catch (const sqlite_exception& e) {
        if (!busy(e))
            throw;
        throw sqlite_exception(e.code(), "Could not bring the weight totals or the columns of the database up to "
                                         "date: another process held a write transaction on it past the busy "
                                         "timeout (" +
                                             std::string{e.what()} + "); start again once it ends");
    }
    auto created = complete_schema(connection, existing, triggers, wrote_first);
    transaction.commit();
    return created;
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
    sql_set_pool(std::move(pool));

    // Opening the first connection creates the file, so look before leasing.
    const bool existed = file_exists(path);
    sql_connection_proxy lease;
    sql_create_schema(lease.get(), existed);
}

} // namespace tav
