#include "db/sql_exception.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// The table a refused write names in its line when the backend names no key: found past what
// comes before the verb (a WITH clause, comments) and the verb's own clauses, in either
// backend's wording and quoting.
TEST(sql_written_table, the_table_each_writing_statement_writes)
{
    const struct
    {
        const char* name;
        const char* sql;
        const char* table;
    } rows[] = {
        {"insert", "INSERT INTO room_file(name, nonce) VALUES(?, ?)", "room_file"},
        {"insert or ignore", "insert or ignore into user_role VALUES(?, ?)", "user_role"},
        {"insert ignore", "INSERT IGNORE INTO user_role VALUES(?, ?)", "user_role"},
        {"an upsert", "INSERT INTO note_weight(owner_id) VALUES(?) ON CONFLICT(owner_id) DO UPDATE SET bytes = 1",
         "note_weight"},
        {"replace", "REPLACE INTO fcm_token VALUES(?)", "fcm_token"},
        {"update or rollback", "UPDATE OR ROLLBACK room SET name = ?", "room"},
        {"update low priority", "UPDATE LOW_PRIORITY room SET name = ?", "room"},
        {"delete", "DELETE FROM channel WHERE id = ?", "channel"},
        {"after a recursive WITH clause",
         "WITH RECURSIVE tree(id) AS (SELECT id FROM room_folder WHERE id = ? UNION ALL SELECT f.id FROM room_folder f "
         "JOIN tree ON f.folder_id = tree.id) UPDATE room_folder SET folder_id = ? WHERE id IN (SELECT id FROM tree)",
         "room_folder"},
        {"a joined update",
         "UPDATE room_folder JOIN (SELECT id FROM room_folder) AS x ON x.id = room_folder.id SET folder_id = NULL",
         "room_folder"},
        {"quoted and qualified", "INSERT INTO main.\"room\" VALUES(1)", "room"},
        {"backquoted", "DELETE FROM `db`.`room` WHERE id = 1", "room"},
        {"after comments", "-- INSERT INTO wrong\n/* UPDATE wrong */ DELETE FROM note WHERE id = 1", "note"},
        {"a read", "SELECT name FROM room WHERE id = ?", ""},
        {"a verb without its table", "DELETE FROM", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sql_written_table(row.sql), row.table);
    }
}

} // namespace
} // namespace tav
