// One SQLite database handle with the settings every connection of the server gets:
// extended result codes, a busy timeout, foreign keys, secure delete, in-memory temporary
// storage, optionally write-ahead logging and a database key; while the server stops
// (sql_connection::stopping) it begins no statement and interrupts a running one. Made and opened by
// sqlite_connection_pool; used by the one thread holding its lease. Failures throw
// sqlite_exception; the destructor closes the handle and never throws.
#pragma once

#include "db/sql_connection.h"

#include <string>
#include <string_view>

struct sqlite3;

namespace tav {

class sqlite_exception;

class sqlite_connection : public sql_connection
{
public:
    // SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE: on disk, together with the key's format.
    static constexpr int default_flags = 6;
    static constexpr int default_busy_timeout_ms = 3000;

    sqlite_connection() = default;
    ~sqlite_connection() override;
    sqlite_connection(const sqlite_connection&) = delete;
    sqlite_connection& operator=(const sqlite_connection&) = delete;

    // Closes an open handle first. A file that this call creates is readable and writable by
    // its owner only (SQLite gives its journal and WAL files the same mode). A failing open
    // throws unopened(); a file asked for writing (the flags hold SQLITE_OPEN_READWRITE) that
    // SQLite could open only for reading throws unwritable().
    void open(std::string_view path, int flags = default_flags, int busy_timeout_ms = default_busy_timeout_ms);
    // Selects the "sqlcipher" scheme and applies the key (any bytes) with sqlite3_key, so the
    // key never appears in SQL text. Call right after open, before anything reads the file.
    void set_key(std::string_view key);
    // Switches between WAL with synchronous NORMAL and DELETE with synchronous FULL; nothing
    // when the setting already holds. The switch needs the file alone, so while another
    // process holds a lock on it the switch is tried again until the busy timeout has passed,
    // then throws saying so. The first to read the file: WAL files the file system refuses
    // this process throw unwritable().
    void set_wal(bool on);
    // Takes the write lock without waiting and gives it back at once, writing nothing. Throws
    // unwritable() when SQLite refuses it as read-only (a WAL or shared-memory file this
    // process cannot write); another connection's write lock tells nothing, and passes.
    void check_writable();
    // The code with a text that says the file cannot be opened and why: a folder in its place,
    // the file (or the folder that would hold it) the file system refuses this process or
    // does not have, or else what the system or SQLite said.
    sqlite_exception unopened(int code) const;
    // The code with a text that says the file cannot be written by this process and why: the
    // file (or its WAL file, its shared-memory file, its folder) the file system refuses this
    // process, or else what SQLite said.
    sqlite_exception unwritable(int code, std::string_view sqlite_said) const;
    bool wal() const { return wal_; }
    // Copies into the file what the write-ahead log holds that no reader still needs, waiting
    // for no lock, so that the next write can start the log over. A failure is left to the
    // next checkpoint.
    void checkpoint_passive() noexcept;
    // The pages in the write-ahead log at which a commit copies it into the file, as SQLite's
    // own automatic checkpoint does (and in its stead, which also notes the log's length).
    static constexpr int log_checkpoint_pages = 1000;
    // Whether the last commit, on any connection of the process (it serves one database), left
    // the log at or past log_checkpoint_pages: a checkpoint that only a reader kept from copying
    // it all is due. Any thread.
    static bool log_checkpoint_due() noexcept;
    int extended_error_code() const;

    bool valid() const override { return handle_ != nullptr; }
    void close() override;
    int execute(std::string_view sql) override;
    bool ping() override;
    bool try_execute(std::string_view sql) override;
    // A closed connection counts as having an error, and so does one left inside a
    // transaction; a statement refused for a rule of the schema (SQLITE_CONSTRAINT and its
    // extended codes) or for another connection's lock (SQLITE_BUSY, SQLITE_LOCKED) does not:
    // SQLite undid that statement alone, and the connection is as sound as before.
    bool has_error() const override;
    // Off: a busy timeout of 0 until it is turned on again, which restores the one of open.
    void set_lock_wait(bool wait) override;
    // The busy timeout of open less `spent`, least_busy_timeout_ms at the least (never more
    // than the busy timeout of open), or 0 once spent when `seen_held`.
    bool spend_lock_wait(std::chrono::milliseconds spent, bool seen_held) override;
    // What a change whose wait is spent still waits: a new user's row or a join's, written
    // beside it by the server itself, takes a few milliseconds.
    static constexpr int least_busy_timeout_ms = 20;
    std::chrono::steady_clock::time_point lock_waited_until() const override { return lock_waited_until_; }
    std::uint64_t last_insert_id() const override;
    int error_code() const override;
    std::string error_message() const override;
    void* handle() const override { return handle_; }
    sql_type type() const override { return sql_type::SQLite; }

    sqlite3* native() const { return handle_; }

private:
    // Why the file system refuses this process a write of the file or of the files beside it
    // (beside the file at the end of its symbolic links, where SQLite keeps them); empty when
    // it refuses none.
    std::string refused() const;

    // The busy handler, for `ms` (none for 0): SQLite's busy timeout, which also notes when each
    // of its waits ended. Answers SQLite's result.
    int set_busy_wait(int ms) noexcept;
    static int wait_while_busy(void* self, int tries) noexcept;
    // After each commit in write-ahead logging: notes the log's length, and checkpoints it
    // once it reaches log_checkpoint_pages.
    static int committed(void*, sqlite3* handle, const char* database, int pages) noexcept;

    sqlite3* handle_ = nullptr;
    std::string path_;
    int busy_timeout_ms_ = default_busy_timeout_ms;
    // The wait the busy handler is set to, and when its current wait began.
    int busy_wait_ms_ = 0;
    std::chrono::steady_clock::time_point busy_since_;
    std::chrono::steady_clock::time_point lock_waited_until_;
    bool wal_ = false;
};

} // namespace tav
