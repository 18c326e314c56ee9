// Removing texts and writing mentions: a removal marks the texts quoting the removed one and
// deletes it with its files and mentions, all or nothing, inside the caller's transaction
// when there is one and in one of its own otherwise.
#include "db/sql_exception.h"
#include "db/sql_transaction.h"
#include "db/table/quantum_text_file_table.h"
#include "db/table/quantum_text_table.h"
#include "db/table/room_text_file_table.h"
#include "db/table/room_text_table.h"
#include "db/table/server_text_table.h"
#include "db/table/user_text_file_table.h"
#include "db/table/user_text_table.h"
#include "message/mention_data.h"
#include "message/text_data.h"

#include "content_fixture.h"

#include <functional>
#include <string>

namespace tav {
namespace {

using text_writes_test = test::content_fixture;

// Binds the arguments of one family's removal, so that a single loop can drive three functions
// whose signatures differ. The table name also leads to the file and mention tables, by appending
// _file and _mention.
struct remover
{
    const char* table;
    // Removes text 1, which text 2 quotes.
    std::function<std::uint32_t(sql_connection*)> remove_first;
    // A call that must match no text. The room and quantum entries keep text id 1 and change only
    // the second argument, so they show that an existing id is not enough; the user entry asks for
    // id 999.
    std::function<std::uint32_t(sql_connection*)> remove_missing;
};

// The lambdas capture nothing and receive the connection with each call, so this constant needs no
// fixture object when it is initialised.
const remover removers[] = {
    {"room_text", [](auto* c) { return room_text_remove(c, 1, 1); }, [](auto* c) { return room_text_remove(c, 1, 2); }},
    {"user_text", [](auto* c) { return user_text_remove(c, 1); }, [](auto* c) { return user_text_remove(c, 999); }},
    {"quantum_text", [](auto* c) { return quantum_text_remove(c, 1, 77); },
     [](auto* c) { return quantum_text_remove(c, 1, 88); }},
};

TEST_F(text_writes_test, removal_marks_quoting_texts_and_takes_files_and_mentions)
{
    for (const auto& r : removers) {
        SCOPED_TRACE(r.table);
        const std::string table = r.table;
        // Runs while text 1 is still there, so that 0 comes from arguments that do not match and
        // not from an earlier delete. The flag on text 2 must stay 0, since a removal that matches
        // nothing may not mark the quoting text.
        EXPECT_EQ(r.remove_missing(db), 0u);
        EXPECT_EQ(value("SELECT quote_removed FROM " + table + " WHERE id = 2"), "0");
        // The result counts removed texts only: marking text 2 in the same call does not raise it
        // to 2.
        EXPECT_EQ(r.remove_first(db), 1u);
        EXPECT_EQ(value("SELECT COUNT(*) FROM " + table + " WHERE id = 1"), "0");
        // In SQLite, joining a string with NULL gives NULL, so without IFNULL a cleared quoted_id
        // would swallow the flag as well.
        EXPECT_EQ(value("SELECT quote_removed || '/' || IFNULL(quoted_id, 'NULL') FROM " + table + " WHERE id = 2"),
                  "1/NULL");
        EXPECT_EQ(value("SELECT COUNT(*) FROM " + table + "_file WHERE text_id = 1"), "0");
        EXPECT_EQ(value("SELECT COUNT(*) FROM " + table + "_mention WHERE text_id = 1"), "0");
    }
    // Read back: the quote is gone and flagged, with the quote's file and mention.
    const auto text = room_text_get(db, 2, 1, 1);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->quoted);
    EXPECT_EQ(text->quoted_id, 0u);
    // Masked, so that only this flag is checked, whatever other bits the record carries.
    EXPECT_EQ(text->bits.load() & text_data::bit_quoted_removed, text_data::bit_quoted_removed);
    EXPECT_EQ(text->files.size(), 1u);
}

TEST_F(text_writes_test, a_failed_removal_changes_nothing)
{
    for (const auto& r : removers) {
        SCOPED_TRACE(r.table);
        const std::string table = r.table;
        // RAISE(ABORT) backs out only the statement that hit the trigger; earlier statements of an
        // open transaction stay in force. Any marking done before the delete must therefore be
        // undone by the removal itself, which the flag of 0 below shows.
        db->execute("CREATE TEMP TRIGGER refuse BEFORE DELETE ON " + table +
                    " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        EXPECT_THROW(r.remove_first(db), sql_exception);
        EXPECT_EQ(value("SELECT quote_removed FROM " + table + " WHERE id = 2"), "0");

        // Inside the caller's transaction only the removal's own part is undone.
        const auto transaction = sql_create_transaction(db);
        transaction->begin();
        // Stands for work the caller did before the failing removal. If the removal rolled back
        // the whole transaction, this update would be lost and the check for 'kept' after the
        // commit would fail.
        db->execute("UPDATE " + table + " SET text = 'kept' WHERE id = 3");
        EXPECT_THROW(r.remove_first(db), sql_exception);
        transaction->commit();
        EXPECT_EQ(value("SELECT quote_removed FROM " + table + " WHERE id = 2"), "0");
        EXPECT_EQ(value("SELECT text FROM " + table + " WHERE id = 3"), "kept");
        // The next pass creates a trigger of the same name on another table, which SQLite refuses
        // while this one exists.
        db->execute("DROP TRIGGER refuse");
    }
}

TEST_F(text_writes_test, removal_takes_part_in_the_callers_transaction)
{
    for (const auto& r : removers) {
        SCOPED_TRACE(r.table);
        const std::string table = r.table;
        const auto transaction = sql_create_transaction(db);
        transaction->begin();
        EXPECT_EQ(r.remove_first(db), 1u);
        // Had the removal committed by itself, this rollback could not bring text 1 back or reset
        // the flag on text 2.
        transaction->rollback();
        EXPECT_EQ(value("SELECT COUNT(*) FROM " + table + " WHERE id = 1"), "1");
        EXPECT_EQ(value("SELECT quote_removed FROM " + table + " WHERE id = 2"), "0");
    }
    // Outside a transaction the removal commits by itself and leaves none open.
    EXPECT_EQ(room_text_remove(db, 1, 1), 1u);
    const auto transaction = sql_create_transaction(db);
    // SQLite refuses a BEGIN inside an open transaction, so a begin that succeeds shows that the
    // removal closed its own.
    EXPECT_NO_THROW(transaction->begin());
    transaction->rollback();
    // The loop rolled back its removals, so only the single committed one counts: 20 room texts
    // before, 19 now.
    EXPECT_EQ(count("room_text"), 19);
}

TEST_F(text_writes_test, whole_removals)
{
    EXPECT_EQ(quantum_text_remove_all(db, 77), 19u);
    EXPECT_EQ(count("quantum_text_file"), 0);
    EXPECT_EQ(user_text_remove_conversation(db, 2, 1), 1u);
    EXPECT_EQ(user_text_remove_all(db, 1), 19u);
    // The order matters for the server texts: this call takes 1, remove_all then finds the other
    // 18, and the last call asks for the same id again and gets 0.
    EXPECT_EQ(server_text_remove(db, 1), 1u);
    EXPECT_EQ(count("server_text_file"), 1);
    EXPECT_EQ(server_text_remove_all(db, 1), 18u);
    EXPECT_EQ(server_text_remove(db, 1), 0u);
}

TEST_F(text_writes_test, mentions_are_inserted_and_replaced)
{
    // The arguments are position, then user, as the rows "1=2,8=4" below show. The null entry is
    // skipped without an error and not counted: three entries go in, insert_all returns 2.
    const std::vector<std::shared_ptr<mention_data>> mentions = {std::make_shared<mention_data>(1, 2),
                                                                 std::make_shared<mention_data>(8, 4), nullptr};
    const std::vector<std::shared_ptr<mention_data>> none;
    struct family
    {
        const char* table;
        std::function<std::uint32_t(const std::vector<std::shared_ptr<mention_data>>&)> insert_all;
        std::function<std::uint32_t(const std::vector<std::shared_ptr<mention_data>>&)> replace_all;
        // Whether replace_all counts the rows it removed.
        bool counts_removed;
    };
    // Mind the argument order: the room and quantum functions take the text id 5 second, after 1
    // or 77, while the user and server functions take it first.
    const family families[] = {
        {"room_text_mention", [&](const auto& m) { return room_text_mention_insert_all(db, 1, 5, m); },
         [&](const auto& m) { return room_text_mention_replace_all(db, 1, 5, m); }, true},
        {"quantum_text_mention", [&](const auto& m) { return quantum_text_mention_insert_all(db, 77, 5, m); },
         [&](const auto& m) { return quantum_text_mention_replace_all(db, 77, 5, m); }, true},
        {"user_text_mention", [&](const auto& m) { return user_text_mention_insert_all(db, 5, 1, m); },
         [&](const auto& m) { return user_text_mention_replace_all(db, 5, 1, m); }, false},
        {"server_text_mention", [&](const auto& m) { return server_text_mention_insert_all(db, 5, 1, m); },
         [&](const auto& m) { return server_text_mention_replace_all(db, 5, 1, m); }, false},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(f.table);
        // With no matching rows group_concat yields NULL, which value() returns as the text
        // "NULL"; that is how the last check of the loop recognises an emptied list.
        const std::string rows = std::string{"SELECT group_concat(position || '=' || user_id) FROM "} + f.table +
                                 " WHERE text_id = 5";
        EXPECT_EQ(f.insert_all(none), 0u);
        EXPECT_EQ(f.insert_all(mentions), 2u);
        EXPECT_EQ(value(rows), "1=2,8=4");
        // Two rows go and one comes: 2 + 1 = 3 where removed rows are counted, otherwise just the
        // 1 inserted.
        EXPECT_EQ(f.replace_all({std::make_shared<mention_data>(3, 1)}), f.counts_removed ? 3u : 1u);
        EXPECT_EQ(value(rows), "3=1");
        // An empty list clears the text's mentions: the one row left is removed and none is
        // inserted, so the result is 1 or 0.
        EXPECT_EQ(f.replace_all(none), f.counts_removed ? 1u : 0u);
        EXPECT_EQ(value(rows), "NULL");
    }
    // A mention of a user that does not exist breaks a foreign key.
    EXPECT_THROW(room_text_mention_insert(db, 1, 5, 99, 0), sql_exception);
}

} // namespace
} // namespace tav
