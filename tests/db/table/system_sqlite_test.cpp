// A database the server made, written afterwards with the sqlite3 program the system ships
// (Debian 12's is 3.40, older than the server's own library), as an operator mending a row
// would: every update and removal of the weighed rows runs, and the server's running totals
// still equal what the rows give. Files made by the previous version of the triggers, and
// before the weight tables existed, are opened by the server first, as an upgrade does. The
// writes that the triggers cannot follow leave totals that the next start counts again.
#include "core/file_util.h"
#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/paths_component.h"
#include "core/shared_entity.h"
#include "core/temp_folder.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/kyber_component.h"
#include "db/sql_connection.h"
#include "db/sql_connection_pool.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sqlite/sqlite_connection_pool.h"
#include "db/table/config_component.h"
#include "db/table/sql_schema.h"
#include "db/table/sql_util_component.h"

#include "weight_totals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tav {
namespace {

// The sqlite3 program on the search path, empty when there is none.
std::string find_sqlite3()
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const auto program = (folder.empty() ? std::string{"."} : folder) + "/sqlite3";
        if (::access(program.c_str(), X_OK) == 0)
            return program;
    }
    return {};
}

struct run_result
{
    int status = -1;
    std::string output;
};

// The arguments as posix_spawn takes them, pointing into `args`.
std::vector<char*> argv_of(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// The program with its arguments, the script on its standard input; its standard output and
// error together.
run_result run(const std::string& program, std::vector<std::string> args, const std::string& script,
               const test::temp_folder& folder)
{
    const auto input = folder / "script.sql";
    const auto output = folder / "output.txt";
    std::ofstream(input, std::ios::binary) << script;
    args.insert(args.begin(), program);
    auto argv = argv_of(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    run_result result;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::stringstream text;
    text << std::ifstream(output, std::ios::binary).rdbuf();
    result.output = text.str();
    return result;
}

// What a holder keeps on the file: the write lock (BEGIN IMMEDIATE), as an operator's shell
// left open or a backup tool would, or a read transaction's shared lock, which keeps a file in
// rollback-journal mode from switching to write-ahead logging.
enum class held
{
    write,
    read,
};

// The program on the file, holding the lock from when it is made until it ends.
class holder
{
public:
    holder(const std::string& program, const std::string& file, held lock = held::write)
    {
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0)
            return;
        std::vector<std::string> args{program, "-batch", "-bail", file};
        auto argv = argv_of(args);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_adddup2(&actions, output[1], 2);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
        send(lock == held::write ? "BEGIN IMMEDIATE;\n.print held\n"
                                 : ".output /dev/null\nBEGIN;\nSELECT COUNT(*) FROM sqlite_master;\n.output\n"
                                   ".print held\n");
        // Its answer once the lock is taken, or what it said instead.
        for (char c = 0; ::read(output_, &c, 1) == 1 && c != '\n';)
            said_ += c;
    }

    ~holder()
    {
        end();
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        if (output_ >= 0)
            ::close(output_);
    }

    // The statements run inside the held transaction; answers what the program said of them.
    std::string run(std::string_view sql)
    {
        send(std::string{sql} + "\n.print done\n");
        std::string said;
        for (std::string line; line != "done";) {
            line.clear();
            for (char c = 0; ::read(output_, &c, 1) == 1 && c != '\n';)
                line += c;
            if (line.empty())
                return said + "(ended)";
            if (line != "done")
                said += line + "\n";
        }
        return said;
    }

    // The transaction rolled back (or ended as `last` says) and the program told to end.
    void end(std::string_view last = "ROLLBACK;")
    {
        if (input_ < 0)
            return;
        send(std::string{last} + "\n");
        ::close(input_);
        input_ = -1;
    }

    holder(const holder&) = delete;
    holder& operator=(const holder&) = delete;

    bool holds() const { return said_ == "held"; }
    const std::string& said() const { return said_; }

private:
    void send(std::string_view text)
    {
        while (!text.empty()) {
            const auto n = ::write(input_, text.data(), text.size());
            if (n <= 0 && errno != EINTR)
                return;
            text.remove_prefix(n > 0 ? static_cast<std::size_t>(n) : 0);
        }
    }

    pid_t pid_ = 0;
    int input_ = -1;
    int output_ = -1;
    std::string said_;
};

// Users 1 and 2; channels 1 and 2 with rooms 1 and 2 in channel 1, room 3 in channel 2 and
// room 4 in none; notes 1 and 2 of user 1 with files, note 3 of user 2.
constexpr const char* world_sql = R"sql(
INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key, name)
    VALUES (1, 1, x'd1', x'e1', x'a1', 'A1', x'c1', 'alice'), (2, 1, x'd2', x'e2', x'a2', 'A2', x'c2', 'bob');
INSERT INTO channel(id, owner_id, created, name, description, glyph, image_hash) VALUES
    (1, 1, 1, 'Lobby', 'the first', 'g', zeroblob(64)), (2, 2, 1, 'Ünïcode', NULL, NULL, NULL);
INSERT INTO room(id, channel_id, owner_id, created, name, category, description) VALUES
    (1, 1, 1, 1, 'general', 'c', 'talk'), (2, 1, 2, 1, 'off topic', NULL, NULL),
    (3, 2, 2, 1, 'ütf', NULL, 'd'), (4, NULL, 1, 1, 'alone', NULL, NULL);
INSERT INTO note(id, owner_id, created, name, text, signature) VALUES
    (1, 1, 1, 'todo', 'milk', zeroblob(64)), (2, 1, 1, NULL, 'ünï', NULL), (3, 2, 1, 'x', NULL, NULL);
UPDATE note SET cipher_text = zeroblob(40) WHERE id = 3;
INSERT INTO note_file(id, note_id, owner_id, created, hash, name, cipher_text, image_hash) VALUES
    (1, 1, 1, 1, zeroblob(64), 'a.txt', NULL, zeroblob(64)), (2, 1, 1, 1, zeroblob(64), 'b.txt', NULL, NULL),
    (3, 3, 2, 1, zeroblob(64), 'c', zeroblob(100), NULL);
)sql";

// Where the file came from before the sqlite3 program writes it.
enum class origin
{
    this_version,
    previous_triggers,
    before_weight_tables,
    // This version's, dumped and restored with the program: in rollback-journal mode, as the
    // program makes every file.
    restored_from_dump,
};

struct write_case
{
    const char* name;
    const char* sql;
    // What the rows then hold, read through the server's library.
    const char* check;
    const char* expected;
};

class system_sqlite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = find_sqlite3();
        if (program.empty())
            GTEST_SKIP() << "the sqlite3 program is not installed (scripts/setup --test installs it)";
        version = run(program, {"--version"}, "", folder).output;
    }

    void TearDown() override { stop(); }

    // The server's start-up on the folder, as a new process would run it, its log lines written
    // beside the file.
    void start()
    {
        owner = std::make_shared<shared_entity>();
        auto log = owner->add<log_component>();
        log->set_folder(folder.path().string());
        log->set_flag(log_flags::files);
        global_entity = owner;
        const auto config = owner->add<config_component>();
        owner->add<dilithium_component>();
        owner->add<ed25519_component>();
        owner->add<kyber_component>();
        owner->add<paths_component>()->root = root();
        const auto sql = owner->add<sql_util_component>();
        sql->busy_timeout_ms = busy_timeout_ms;
        sql->init();
        config->init();
    }

    void stop()
    {
        global_entity.reset();
        owner.reset();
        sql_set_pool(std::shared_ptr<sql_connection_pool>());
    }

    std::string warnings() const
    {
        const auto path = folder / "warning.log";
        return file_exists(path) ? read_file(path) : std::string{};
    }

    std::string root() const { return folder / "data"; }
    std::string file() const { return sql_database_path(root()); }

    // Every row of a query through the server's own library, each column as text.
    std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        sql_connection_proxy lease;
        const auto query = sql_prepare_query(lease.get(), sql);
        query->run();
        std::vector<std::vector<std::string>> result;
        while (query->next()) {
            auto& row = result.emplace_back();
            for (int i = 0; i < query->column_count(); ++i)
                row.push_back(query->is_null(i) ? "NULL" : query->get_string(i));
        }
        return result;
    }

    void execute(const std::string& sql)
    {
        sql_connection_proxy lease;
        lease->execute(sql);
    }

    // The file with the world in it, made as the origin says, and closed by the server. An
    // older file is then opened once by the server, as its upgrade does.
    void make(origin from)
    {
        for (const auto* suffix : {"", "-wal", "-shm"})
            ::unlink((file() + suffix).c_str());
        ::mkdir(root().c_str(), 0700);
        start();
        execute(world_sql);
        if (from == origin::previous_triggers) {
            // The previous version counted bytes with a function SQLite has only from 3.43.
            const std::regex blob_length(R"(length\(CAST\(([a-z_.]+) AS BLOB\)\))");
            for (const auto table : {"channel_tree_weight", "note_weight"})
                execute(std::regex_replace(std::string{sql_schema_triggers(table)}, blob_length, "octet_length($1)"));
            ASSERT_EQ(rows("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND sql LIKE '%octet_length%'"),
                      (std::vector<std::vector<std::string>>{{"12"}}));
        }
        if (from == origin::before_weight_tables)
            execute("DROP TABLE channel_tree_weight; DROP TABLE note_weight; DROP TRIGGER "
                    "trg_channel_tree_weight_channel_insert; DROP TRIGGER trg_channel_tree_weight_channel_update; "
                    "DROP TRIGGER trg_channel_tree_weight_channel_delete; DROP TRIGGER "
                    "trg_channel_tree_weight_room_insert; DROP TRIGGER trg_channel_tree_weight_room_update; DROP "
                    "TRIGGER trg_channel_tree_weight_room_delete; DROP TRIGGER trg_note_weight_note_insert; DROP "
                    "TRIGGER trg_note_weight_note_update; DROP TRIGGER trg_note_weight_note_delete; DROP TRIGGER "
                    "trg_note_weight_note_file_insert; DROP TRIGGER trg_note_weight_note_file_update; DROP TRIGGER "
                    "trg_note_weight_note_file_delete;");
        stop();
        if (from == origin::restored_from_dump) {
            const auto dump = run(program, {"-batch", "-bail", file(), ".dump"}, "", folder);
            ASSERT_EQ(dump.status, 0) << dump.output;
            for (const auto* suffix : {"", "-wal", "-shm"})
                ::unlink((file() + suffix).c_str());
            const auto restored = run(program, {"-batch", "-bail", file()}, dump.output, folder);
            ASSERT_EQ(restored.status, 0) << restored.output;
        }
    }

    void upgrade()
    {
        start();
        stop();
    }

    // The file opened with the server's library alone, without the start-up's schema step.
    void open()
    {
        auto pool = std::make_shared<sqlite_connection_pool>();
        pool->set_path(file().c_str());
        sql_set_pool(std::move(pool));
    }

    // The distribution's program on the file, with the foreign keys on as the server has them.
    run_result write(const std::string& sql)
    {
        return run(program, {"-batch", "-bail", file()}, "PRAGMA foreign_keys = ON;\n" + sql + "\n", folder);
    }

    void write_each(origin from);
    void start_beside(bool ends);

    // The write on the file as it was made (its bytes), then the file opened with the rows
    // holding what the write said.
    void write_on(const std::string& made, const write_case& w)
    {
        for (const auto* suffix : {"-wal", "-shm"})
            ::unlink((file() + suffix).c_str());
        write_file(file(), made);
        const auto written = write(w.sql);
        EXPECT_EQ(written.status, 0) << written.output;
        EXPECT_EQ(written.output, "");
        open();
        EXPECT_EQ(rows(w.check), (std::vector<std::vector<std::string>>{{w.expected}}));
    }

    void expect_totals_agree()
    {
        EXPECT_EQ(rows(test::tree_kept_sql), rows(test::tree_counted_sql));
        EXPECT_EQ(rows(test::notes_kept_sql), rows(test::notes_counted_sql));
    }

    test::temp_folder folder;
    std::string program;
    std::string version;
    std::shared_ptr<shared_entity> owner;
    // The start's wait for another process's lock; unset, the server's own.
    std::optional<std::int32_t> busy_timeout_ms;
};

const write_case writes[] = {
    {"a channel renamed and described", "UPDATE channel SET name = 'Hall', description = 'ünïcode text' WHERE id = 1",
     "SELECT name || description FROM channel WHERE id = 1", "Hallünïcode text"},
    {"a channel's picture removed", "UPDATE channel SET image_hash = NULL, glyph = NULL WHERE id = 1",
     "SELECT COUNT(*) FROM channel WHERE image_hash IS NULL", "2"},
    {"a room renamed", "UPDATE room SET name = 'renamed', category = NULL WHERE id = 1",
     "SELECT name FROM room WHERE id = 1", "renamed"},
    {"a room moved to another channel", "UPDATE room SET channel_id = 2 WHERE id = 2",
     "SELECT COUNT(*) FROM room WHERE channel_id = 2", "2"},
    {"a room taken out of its channel", "UPDATE room SET channel_id = NULL WHERE id = 1",
     "SELECT COUNT(*) FROM room WHERE channel_id IS NULL", "2"},
    {"a room removed", "DELETE FROM room WHERE id = 2", "SELECT COUNT(*) FROM room", "3"},
    {"a channel removed with its rooms", "DELETE FROM channel WHERE id = 1", "SELECT COUNT(*) FROM room", "2"},
    {"a note edited", "UPDATE note SET text = 'longer text', description = 'd' WHERE id = 1",
     "SELECT text FROM note WHERE id = 1", "longer text"},
    {"a note removed with its files", "DELETE FROM note WHERE id = 1", "SELECT COUNT(*) FROM note_file", "1"},
    {"a note file renamed", "UPDATE note_file SET name = 'renamed.txt', image_hash = NULL WHERE id = 1",
     "SELECT name FROM note_file WHERE id = 1", "renamed.txt"},
    {"a note file removed", "DELETE FROM note_file WHERE id = 2", "SELECT COUNT(*) FROM note_file", "2"},
    {"a note given to another user", "UPDATE note SET owner_id = 2 WHERE id = 2",
     "SELECT COUNT(*) FROM note WHERE owner_id = 2", "2"},
    {"a note with its files given to a user without notes",
     "INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key) "
     "VALUES (3, 1, x'd3', x'e3', x'a3', 'A3', x'c3'); UPDATE note SET owner_id = 3 WHERE id = 1; UPDATE note_file "
     "SET owner_id = 3 WHERE note_id = 1",
     "SELECT (SELECT COUNT(*) FROM note WHERE owner_id = 3) || (SELECT COUNT(*) FROM note_file WHERE owner_id = 3)",
     "12"},
    {"a user removed with everything they own", "DELETE FROM user WHERE id = 2",
     "SELECT (SELECT COUNT(*) FROM channel) || (SELECT COUNT(*) FROM room) || (SELECT COUNT(*) FROM note)", "122"},
    {"a channel 0 made with a room, then removed",
     "INSERT INTO channel(id, owner_id, created, name) VALUES (0, 1, 1, 'zero'); INSERT INTO room(id, channel_id, "
     "owner_id, created, name) VALUES (9, 0, 1, 1, 'in zero'); DELETE FROM channel WHERE id = 0",
     "SELECT COUNT(*) FROM room", "4"},
    {"rows added", "INSERT INTO channel(id, owner_id, created, name) VALUES (3, 1, 1, 'new'); INSERT INTO room(id, "
                   "channel_id, owner_id, created, name) VALUES (5, 3, 1, 1, 'new'); INSERT INTO note(id, owner_id, "
                   "created, text) VALUES (4, 2, 1, 't'); INSERT INTO note_file(note_id, owner_id, created, hash, "
                   "name) VALUES (4, 2, 1, zeroblob(64), 'f')",
     "SELECT COUNT(*) FROM note_file", "4"},
};

// Writes that the triggers cannot follow: a REPLACE deletes the row it replaces without firing
// a trigger, an operator may turn the triggers off or remove totals. Each leaves totals that
// the rows contradict, some below 0 (the next change they weigh would be refused for good);
// the next start counts them again and says so.
const write_case drifts[] = {
    {"a room replaced", "REPLACE INTO room(id, channel_id, owner_id, created, name) VALUES (1, 1, 1, 1, 'again')",
     "SELECT name FROM room WHERE id = 1", "again"},
    {"a channel replaced, its rooms going",
     "INSERT OR REPLACE INTO channel(id, owner_id, created, name) VALUES (2, 2, 1, 'again')",
     "SELECT COUNT(*) FROM room WHERE channel_id = 2", "0"},
    {"a note replaced, its files going", "REPLACE INTO note(id, owner_id, created, text) VALUES (1, 1, 1, 'again')",
     "SELECT COUNT(*) FROM note_file WHERE note_id = 1", "0"},
    {"a note file replaced",
     "REPLACE INTO note_file(id, note_id, owner_id, created, hash, name) VALUES (3, 3, 2, 1, zeroblob(64), 'again')",
     "SELECT name FROM note_file WHERE id = 3", "again"},
    {"rows written with the triggers off",
     ".output /dev/null\n.dbconfig enable_trigger off\n.output\nINSERT INTO room(channel_id, owner_id, created, name) VALUES (2, 1, 1, 'quiet'); "
     "DELETE FROM room WHERE id = 1; INSERT INTO note(owner_id, created, text) VALUES (2, 1, 'quiet'); DELETE FROM "
     "note_file WHERE id = 1; UPDATE note SET text = 'a longer text' WHERE id = 2",
     "SELECT COUNT(*) FROM note WHERE text = 'quiet'", "1"},
    {"the totals removed", "DELETE FROM channel_tree_weight WHERE channel_id IN (0, 2); DELETE FROM note_weight",
     "SELECT COUNT(*) FROM note", "3"},
    {"totals set below 0",
     "UPDATE channel_tree_weight SET room_bytes = -1 WHERE channel_id = 2; UPDATE note_weight SET note_bytes = -5 "
     "WHERE owner_id = 2",
     "SELECT COUNT(*) FROM room", "4"},
};

// Every write on a copy of one file made as the origin says; after each, the rows hold what
// the write said and the totals what the rows give.
void system_sqlite::write_each(origin from)
{
    SCOPED_TRACE("sqlite3 " + version);
    make(from);
    if (HasFatalFailure())
        return;
    if (from != origin::this_version)
        upgrade();
    const auto made = read_file(file());
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        write_on(made, w);
        expect_totals_agree();
        stop();
    }
}

TEST_F(system_sqlite, writes_the_weighed_rows_of_a_file_made_by_this_version)
{
    write_each(origin::this_version);
}

TEST_F(system_sqlite, writes_the_weighed_rows_of_a_file_made_with_the_previous_triggers)
{
    write_each(origin::previous_triggers);
}

TEST_F(system_sqlite, writes_the_weighed_rows_of_a_file_made_before_the_weight_tables)
{
    write_each(origin::before_weight_tables);
}

TEST_F(system_sqlite, a_start_counts_again_the_totals_that_a_write_left_wrong)
{
    SCOPED_TRACE("sqlite3 " + version);
    make(origin::this_version);
    upgrade();
    EXPECT_EQ(warnings(), "") << "totals that agree are left as they are";
    const auto made = read_file(file());
    for (const auto& w : drifts) {
        SCOPED_TRACE(w.name);
        ::unlink((folder / "warning.log").c_str());
        write_on(made, w);
        EXPECT_TRUE(rows(test::tree_kept_sql) != rows(test::tree_counted_sql) ||
                    rows(test::notes_kept_sql) != rows(test::notes_counted_sql))
            << "the write left the totals as they were";
        stop();

        upgrade();
        open();
        expect_totals_agree();
        EXPECT_EQ(rows(w.check), (std::vector<std::vector<std::string>>{{w.expected}})) << "the rows are kept";
        stop();
        EXPECT_NE(warnings().find("again"), std::string::npos) << warnings();
        ::unlink((folder / "warning.log").c_str());
        upgrade();
        EXPECT_EQ(warnings(), "") << "a start after the count finds nothing to count";
    }
}

// Rows that no total can hold, as only an outside write makes them: a channel with id 0 (the
// whole tree's key) and a note or file whose owner is no integer (the triggers refuse one, so
// it comes with them off or before the weight tables). The start goes on, each total agrees
// with the rows it can hold, and a warning that counting again or making the totals writes
// names the row; the next start finds nothing to count.
struct odd_row
{
    const char* name;
    origin from;
    const char* sql;
    // In warning.log after the start; empty when no line is to be written.
    const char* named;
};

const odd_row odd_rows[] = {
    {"a channel 0 with a room", origin::this_version,
     "INSERT INTO channel(id, owner_id, created, name) VALUES (0, 1, 1, 'zero'); INSERT INTO room(channel_id, "
     "owner_id, created, name) VALUES (0, 1, 1, 'in zero')",
     ""},
    {"a channel 0 with a room, written with the triggers off", origin::this_version,
     ".output /dev/null\n.dbconfig enable_trigger off\n.output\nINSERT INTO channel(id, owner_id, created, name) "
     "VALUES (0, 1, 1, 'zero'); INSERT INTO room(channel_id, owner_id, created, name) VALUES (0, 1, 1, 'in zero')",
     "Left out of channel_tree_weight as no total of it can hold them: channel 0 (its id is the whole tree's"},
    {"a channel 0 in a file made before the weight tables", origin::before_weight_tables,
     "INSERT INTO channel(id, owner_id, created, name) VALUES (0, 2, 1, 'zero')",
     "Left out of channel_tree_weight as no total of it can hold them: channel 0"},
    {"a note owned by a text, written with the triggers off", origin::this_version,
     ".output /dev/null\n.dbconfig enable_trigger off\n.output\nPRAGMA foreign_keys = OFF; INSERT INTO note(id, "
     "owner_id, created, text) VALUES (4, 'alice', 1, 'odd')",
     ""},
    {"a note file owned by a real among notes written with the triggers off", origin::this_version,
     ".output /dev/null\n.dbconfig enable_trigger off\n.output\nPRAGMA foreign_keys = OFF; INSERT INTO "
     "note_file(id, note_id, owner_id, created, hash, name) VALUES (7, 1, 1.5, 1, zeroblob(64), 'odd'); DELETE FROM "
     "note WHERE id = 3",
     "Left out of note_weight as no total of it can hold them: note_file 7 (owner 1.5, not an id"},
    {"notes owned by texts in a file made before the weight tables", origin::before_weight_tables,
     "PRAGMA foreign_keys = OFF; INSERT INTO note(id, owner_id, created, text) VALUES (4, 'al' || char(10) || "
     "'ice', 1, 'odd'), (5, x'1b5b', 1, 'odd')",
     "Left out of note_weight as no total of it can hold them: note 4 (owner 'al\\x0aice', not an id: left out), "
     "note 5 (owner X'1B5B'"},
    // Named in a line of bounded length, not with the whole owner.
    {"notes owned by long texts and blobs in a file made before the weight tables", origin::before_weight_tables,
     "PRAGMA foreign_keys = OFF; INSERT INTO note(id, owner_id, created, text) VALUES (4, printf('%.*c', 100000, "
     "'a'), 1, 'odd'), (5, zeroblob(100000), 1, 'odd')",
     "Left out of note_weight as no total of it can hold them: note 4 (owner 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'..., "
     "not an id: left out), note 5 (owner X'0000000000000000000000000000000000000000000000000000000000000000'..., "
     "not an id: left out)\n"},
};

TEST_F(system_sqlite, a_start_goes_on_past_rows_that_no_total_can_hold)
{
    SCOPED_TRACE("sqlite3 " + version);
    for (const auto& odd : odd_rows) {
        SCOPED_TRACE(odd.name);
        make(odd.from);
        ::unlink((folder / "warning.log").c_str());
        const auto written = write(odd.sql);
        ASSERT_EQ(written.status, 0) << written.output;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "the first start" : "the next start");
            try {
                start();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the start failed: " << e.what();
                stop();
                break;
            }
            expect_totals_agree();
            if (round == 0 && *odd.named != '\0')
                EXPECT_NE(warnings().find(odd.named), std::string::npos) << warnings();
            else
                EXPECT_EQ(warnings(), "");
            stop();
            ::unlink((folder / "warning.log").c_str());
        }
    }
}

// A start beside another process's held lock. On a current file it writes nothing and goes on.
// A file that must be written (made again, counted again, given a column, an index, or
// switched to write-ahead logging, which needs the file alone) waits for the lock as long as
// the busy timeout, at whichever step the first write comes, even one after reads (SQLite
// gives a read turned write no wait): a holder that ends within the wait lets it go on, one
// that never ends stops it after the wait, with a line naming the step and the other process.
struct start_case
{
    const char* name;
    origin from;
    // Empty when the start goes on.
    const char* step;
    // Written by the program before it holds the lock.
    std::string before = "";
    held lock = held::write;
};

const start_case start_cases[] = {
    {"this version's triggers", origin::this_version, ""},
    {"an earlier version's triggers", origin::previous_triggers,
     "make the trigger trg_channel_tree_weight_channel_insert of channel_tree_weight again, as this version has it"},
    {"a file of a version before the weight tables", origin::before_weight_tables,
     "make the table channel_tree_weight"},
    // Its drop, of a trigger not there, reads alone: the making writes after a read.
    {"a trigger missing", origin::this_version,
     "make the trigger trg_note_weight_note_delete of note_weight again, as this version has it",
     "DROP TRIGGER trg_note_weight_note_delete;"},
    // The recount's write follows the reads that find the totals wrong.
    {"totals left wrong", origin::this_version, "count the totals of channel_tree_weight again",
     "UPDATE channel_tree_weight SET channels = 7 WHERE channel_id = 0; UPDATE note_weight SET notes = 9 WHERE "
     "owner_id = 2;"},
    {"a table made before a column was added", origin::this_version, "add the column device_id to fcm_token",
     "DROP TABLE fcm_token; CREATE TABLE fcm_token (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, created "
     "INTEGER NOT NULL, modified INTEGER NOT NULL, platform INTEGER, token TEXT NOT NULL, UNIQUE(token, "
     "user_id));"},
    {"an index of the stored-file checks missing", origin::this_version, "make the indexes of the stored-file checks",
     "DROP INDEX idx_channel_image_hash;"},
    // The schema is current; the keys are made again after it, as an operator asks by
    // removing them.
    {"the server's keys removed", origin::this_version, "write the server's new keys",
     "UPDATE config SET dilithium_private_key = NULL;"},
    {"a file restored from a dump, beside a write", origin::restored_from_dump,
     "set the database to write-ahead logging"},
    {"a file restored from a dump, beside a read", origin::restored_from_dump,
     "set the database to write-ahead logging", "", held::read},
};

// Every case with a holder that ends within the wait, or holds past it.
void system_sqlite::start_beside(bool ends)
{
    SCOPED_TRACE("sqlite3 " + version);
    // A holder that ends does so well inside a long wait; one that never ends is waited for
    // briefly, to keep the rows quick.
    const std::chrono::milliseconds wait{ends ? 30000 : 400};
    const std::chrono::milliseconds holder_ends{400};
    // A trigger's text as the program reads it back: without its carriage returns.
    std::string dumped_triggers;
    for (const auto table : {"channel_tree_weight", "note_weight"})
        dumped_triggers += std::regex_replace(std::string{sql_schema_triggers(table)}, std::regex("\r"), "");
    std::vector<start_case> cases(std::begin(start_cases), std::end(start_cases));
    cases.push_back({"this version's triggers, dumped and read back by the program", origin::this_version, "",
                     dumped_triggers});
    std::string failure;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool goes_on = ends || *c.step == '\0';
        make(c.from);
        if (!c.before.empty()) {
            const auto written = write(c.before);
            ASSERT_EQ(written.status, 0) << written.output;
        }
        {
            holder held(program, file(), c.lock);
            ASSERT_TRUE(held.holds()) << held.said();
            std::thread ender;
            if (ends)
                ender = std::thread([&] {
                    std::this_thread::sleep_for(holder_ends);
                    held.end();
                });
            busy_timeout_ms = static_cast<std::int32_t>(wait.count());
            failure.clear();
            const auto began = std::chrono::steady_clock::now();
            try {
                start();
            } catch (const std::exception& e) {
                failure = e.what();
            }
            const auto took = std::chrono::steady_clock::now() - began;
            if (ender.joinable())
                ender.join();
            stop();
            if (goes_on) {
                EXPECT_EQ(failure, "");
            } else {
                EXPECT_NE(failure.find("Could not " + std::string{c.step} +
                                       ": another process held a lock on the database past the busy timeout"),
                          std::string::npos)
                    << failure;
                EXPECT_TRUE(failure.ends_with("); start again once it ends")) << failure;
                EXPECT_GE(took, wait) << "it gave up before the wait ended";
            }
        }
        if (!goes_on || !failure.empty())
            continue;
        // Nothing is left to write: the next start goes on beside a lock held past its wait.
        open();
        expect_totals_agree();
        EXPECT_EQ(rows("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND sql LIKE '%octet_length%'"),
                  (std::vector<std::vector<std::string>>{{"0"}}))
            << "this version's triggers";
        stop();
        holder held(program, file(), held::write);
        ASSERT_TRUE(held.holds()) << held.said();
        busy_timeout_ms = 100;
        try {
            start();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the next start failed: " << e.what();
        }
        stop();
    }
}

TEST_F(system_sqlite, a_start_beside_a_lock_that_ends_within_the_wait)
{
    start_beside(true);
}

TEST_F(system_sqlite, a_start_beside_a_lock_held_past_the_wait)
{
    start_beside(false);
}

// Another start (a second server on the folder, an older version) makes a missing table while
// this one waits for the lock to make it: the tables are read again under the lock, so that one
// is kept with its rows, not dropped and made again.
TEST_F(system_sqlite, a_table_made_while_the_start_waited_is_kept_with_its_rows)
{
    make(origin::this_version);
    const auto dropped = write("DROP TABLE user_user_state;");
    ASSERT_EQ(dropped.status, 0) << dropped.output;
    holder held(program, file());
    ASSERT_TRUE(held.holds()) << held.said();
    EXPECT_EQ(held.run(std::string{sql_schema_script("user_user_state")} +
                       "\nINSERT INTO user_user_state(owner_id, user_id, last_read_id) VALUES (1, 2, 42);"),
              "");
    std::thread ender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        held.end("COMMIT;");
    });
    busy_timeout_ms = 30000;
    try {
        start();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the start failed: " << e.what();
    }
    ender.join();
    stop();
    open();
    EXPECT_EQ(rows("SELECT owner_id, user_id, last_read_id FROM user_user_state"),
              (std::vector<std::vector<std::string>>{{"1", "2", "42"}}));
}

// The rows above test what the server does to an older file; this one shows that the tool
// really is one that the previous triggers defeat, so that those rows prove something.
TEST_F(system_sqlite, the_tool_lacks_what_the_previous_triggers_called)
{
    const auto probe = run(program, {"-batch", ":memory:"}, "SELECT octet_length('a');\n", folder);
    if (probe.status == 0)
        GTEST_SKIP() << "sqlite3 " << version << " counts octets itself: the rows above prove less with it";
    make(origin::previous_triggers);
    const auto written = write("UPDATE room SET name = 'x' WHERE id = 1");
    EXPECT_NE(written.status, 0);
    EXPECT_NE(written.output.find("no such function: octet_length"), std::string::npos) << written.output;
}

// Without TAVRINE_DATABASE_KEY the file is a plain SQLite file that the tool reads whole.
TEST_F(system_sqlite, opens_the_server_made_file_without_a_key)
{
    ::unsetenv("TAVRINE_DATABASE_KEY");
    make(origin::this_version);
    const auto read = run(program, {"-batch", "-bail", file()},
                          "PRAGMA integrity_check;\nPRAGMA foreign_key_check;\nSELECT COUNT(*) FROM sqlite_master "
                          "WHERE type = 'trigger';\nSELECT name FROM channel ORDER BY id;\n",
                          folder);
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(read.output, "ok\n12\nLobby\nÜnïcode\n");
}

} // namespace
} // namespace tav
