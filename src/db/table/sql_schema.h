// The database schema: one creation script per table and the fixed order in which they run.
// Immutable after first use and safe to read from any thread; nothing here throws.
// Each script drops its table if it exists, so it must only ever run for a table the
// database lacks (sql_util_component makes sure of that); a column added to a script later
// is listed apart, for the tables that older files hold.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace tav {

// The table names in creation order. Renumbering changes which tables exist before which,
// and the foreign keys rely on it.
const std::vector<std::string_view>& sql_schema_tables();

// The script of a table: several SQL statements, lines ending in CR LF. Empty for a name
// that is not a table of the schema.
std::string_view sql_schema_script(std::string_view table);

// The triggers of a table's script on their own, each dropped and made again. Empty for a
// table without triggers and for a name that is not a table of the schema.
std::string_view sql_schema_triggers(std::string_view table);

// One of those triggers: its name, and its statement as SQLite keeps it in the schema (from
// CREATE to END, without the semicolon). Start-up makes again, for a table the file already
// has, each trigger whose kept text differs, so that the file holds this version's; a file
// that holds them is not written, and a start needs no write lock for them.
struct sql_trigger
{
    std::string_view name;
    std::string_view statement;
};
// In the order of the script; empty where sql_schema_triggers is.
std::span<const sql_trigger> sql_schema_trigger_list(std::string_view table);

// Of a table of running totals that the file already has: a query whose one value counts the
// totals that the records contradict, and the script that counts them again from the records.
// Start-up runs the script when the count is not 0: an outside write that the triggers cannot
// follow (a REPLACE, triggers turned off) leaves such totals. The third query names, one row
// each, the records that no total can hold and that the totals leave out (only an outside write
// makes one); start-up logs them when it counted again or made the table. All empty for any
// other table.
struct sql_recount
{
    std::string_view drifted;
    std::string_view recount;
    std::string_view unplaced;
};
sql_recount sql_schema_recount(std::string_view table);

// A column that the table's script has but that a table made by an older script lacks: its
// table, its name and its definition as ALTER TABLE ... ADD COLUMN takes it.
struct sql_added_column
{
    std::string_view table;
    std::string_view column;
    std::string_view definition;
};
// Every such column, in the order they were added.
std::span<const sql_added_column> sql_schema_added_columns();

} // namespace tav
