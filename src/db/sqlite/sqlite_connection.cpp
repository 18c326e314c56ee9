#include "db/sqlite/sqlite_connection.h"

#include "db/sqlite/sqlite_check.h"
#include "db/sqlite/sqlite_cipher.h"
#include "db/sqlite/sqlite_exception.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

namespace tav {

namespace {

constexpr const char* connection_pragmas = "PRAGMA foreign_keys = ON; PRAGMA secure_delete = ON; PRAGMA temp_store = MEMORY;";
constexpr const char* wal_pragmas = "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;";
constexpr const char* delete_pragmas = "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;";
constexpr const char* ping_query = "SELECT count(*) FROM sqlite_master";
// How many virtual machine steps a statement runs between two looks at the stop flag.
constexpr int steps_between_stop_checks = 1000;
// The pages the write-ahead log held after the last commit.
std::atomic<int> log_pages{0};

// Non-zero interrupts the running statement, which then fails with SQLITE_INTERRUPT.
int interrupt_when_stopping(void* connection)
{
    return static_cast<const sqlite_connection*>(connection)->stopping() ? 1 : 0;
}

// SQLite would create a missing file with mode 0644, leaving the rows (and, without a key,
// the server's private keys) readable by every local user. An empty file is a valid new
// database, so the file is made first with mode 0600. An existing file is left as it is;
// a failure here is left for the open to report.
void create_private_file(const std::string& path, int flags)
{
    if (!(flags & SQLITE_OPEN_CREATE) || (flags & SQLITE_OPEN_MEMORY) || path.empty() || path == ":memory:" ||
        path.starts_with("file:"))
        return;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// Why this process may not write the file, as the file system says; empty when it may, or
// when the file is missing and its folder may be written (SQLite makes it then).
std::string refused_write(const std::string& file)
{
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0)
        return {};
    const int error = errno;
    if (error == ENOENT) {
        const auto slash = file.rfind('/');
        const auto folder =
            slash == std::string::npos ? std::string{"."} : file.substr(0, std::max<std::size_t>(slash, 1));
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0)
            return {};
        return folder + ": " + std::generic_category().message(errno);
    }
    return file + ": " + std::generic_category().message(error);
}

// The file at the end of the path's symbolic links, as SQLite opens it: it keeps the -wal and
// -shm beside that file, not beside a link that names it. The path itself when it is no link.
std::string link_end(const std::string& file)
{
    // SQLite's own bound on the links it follows.
    constexpr int most_links = 100;
    std::string at = file;
    for (int link = 0; link < most_links; ++link) {
        char named[PATH_MAX];
        const ssize_t length = ::readlink(at.c_str(), named, sizeof named);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof named)
            break;
        std::string next(named, static_cast<std::size_t>(length));
        // A relative target is read from the link's folder.
        if (next.front() != '/')
            if (const auto slash = at.rfind('/'); slash != std::string::npos)
                next.insert(0, at, 0, slash + 1);
        at = std::move(next);
    }
    return at;
}

// What SQLite answers when the file system refuses it a file: the file opened for reading
// alone, or not at all.
bool refused_by_files(int result)
{
    const int primary = result & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN;
}

} // namespace

sqlite_connection::~sqlite_connection()
{
    // A statement still alive keeps the handle open until it is finalized, instead of
    // leaking it (sqlite3_close would refuse).
    sqlite3_close_v2(handle_);
}

void sqlite_connection::open(std::string_view path, int flags, int busy_timeout_ms)
{
    close();
    // sqlite3_open_v2 wants a terminated text; the view need not be.
    std::string file(path);
    create_private_file(file, flags);
    int result = sqlite3_open_v2(file.c_str(), &handle_, flags, nullptr);
    path_ = std::move(file);
    busy_timeout_ms_ = busy_timeout_ms;
    // On failure SQLite may still hand back a handle; it stays here and close() or the
    // destructor releases it.
    if (result != SQLITE_OK)
        throw unopened(result);
    // SQLite opens a file it may not write for reading alone, and says nothing until the
    // first write fails ("attempt to write a readonly database").
    if ((flags & SQLITE_OPEN_READWRITE) != 0 && sqlite3_db_readonly(handle_, "main") == 1)
        throw unwritable(SQLITE_READONLY, "SQLite could open it for reading alone");
    sqlite_check(handle_, sqlite3_extended_result_codes(handle_, 1));
    sqlite_check(handle_, set_busy_wait(busy_timeout_ms));
    sqlite3_progress_handler(handle_, steps_between_stop_checks, interrupt_when_stopping, this);
    sqlite3_wal_hook(handle_, &sqlite_connection::committed, nullptr);
    sqlite_check(handle_, sqlite3_exec(handle_, connection_pragmas, nullptr, nullptr, nullptr));
}

void sqlite_connection::set_key(std::string_view key)
{
    if (!handle_)
        throw sqlite_exception(SQLITE_MISUSE, "The database connection is closed");
    sqlite_select_cipher(handle_);
    sqlite_check(handle_, sqlite3_key(handle_, key.data(), static_cast<int>(key.size())));
}

void sqlite_connection::set_wal(bool on)
{
    if (on == wal_)
        return;
    if (!handle_)
        throw sqlite_exception(SQLITE_MISUSE, "The database connection is closed");
    // SQLite refuses the switch at once while another process holds the write lock of a file
    // in rollback-journal mode, and after its own wait while one reads it: either is tried
    // again, each try waiting no longer than what is left of the busy timeout.
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(busy_timeout_ms_);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        sqlite_check(handle_, set_busy_wait(static_cast<int>(std::max<std::int64_t>(left.count(), 0))));
        const int result = sqlite3_exec(handle_, on ? wal_pragmas : delete_pragmas, nullptr, nullptr, nullptr);
        const sqlite_exception failure(handle_, result);
        sqlite_check(handle_, set_busy_wait(busy_timeout_ms_));
        if (result == SQLITE_OK)
            break;
        if (!failure.busy()) {
            if (refused_by_files(result) && !refused().empty())
                throw unwritable(result, failure.what());
            throw failure;
        }
        if (clock::now() >= deadline)
            throw sqlite_exception(result, std::string{"Could not set the database to "} +
                                               (on ? "write-ahead logging" : "its rollback journal") +
                                               ": another process held a lock on the database past the busy timeout (" +
                                               failure.what() + ")");
        std::this_thread::sleep_for(std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        deadline - clock::now())));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    wal_ = on;
}

void sqlite_connection::check_writable()
{
    if (!handle_)
        throw sqlite_exception(SQLITE_MISUSE, "The database connection is closed");
    sqlite_check(handle_, set_busy_wait(0));
    const int result = sqlite3_exec(handle_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const sqlite_exception failure(handle_, result);
    sqlite_check(handle_, set_busy_wait(busy_timeout_ms_));
    if (result == SQLITE_OK)
        sqlite_check(handle_, sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr));
    else if ((result & 0xff) == SQLITE_READONLY)
        throw unwritable(result, failure.what());
    else if (!failure.busy())
        throw failure;
}

std::string sqlite_connection::refused() const
{
    // The main file first; then the two files of its write-ahead log, which a process of
    // another user may have left behind, or the folder that must hold them.
    const auto file = link_end(path_);
    std::string why;
    for (const auto* suffix : {"", "-wal", "-shm"})
        if (why.empty())
            why = refused_write(file + suffix);
    return why;
}

sqlite_exception sqlite_connection::unwritable(int code, std::string_view sqlite_said) const
{
    const auto why = refused();
    return sqlite_exception(code, "The database " + path_ + " cannot be written by this process (" +
                                      (why.empty() ? std::string{sqlite_said} : why) + ")");
}

sqlite_exception sqlite_connection::unopened(int code) const
{
    // A folder in the file's place is told as one; else what the file system refuses this
    // process names the file or folder at fault (SQLite's own system error is the last one its
    // file layer met, which need not be the cause); else that error, else SQLite's word.
    std::string why;
    struct stat status {};
    if (::stat(path_.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        why = path_ + ": " + std::generic_category().message(EISDIR);
    if (why.empty())
        why = refused();
    if (const int error = handle_ ? sqlite3_system_errno(handle_) : 0; why.empty() && error != 0)
        why = link_end(path_) + ": " + std::generic_category().message(error);
    if (why.empty())
        why = sqlite3_errstr(code);
    return sqlite_exception(code, "The database " + path_ + " cannot be opened (" + why + ")");
}

int sqlite_connection::extended_error_code() const
{
    return sqlite3_extended_errcode(handle_);
}

void sqlite_connection::close()
{
    if (!handle_)
        return;
    // A refused close leaves the handle open, its message readable.
    sqlite_check(handle_, sqlite3_close(handle_));
    handle_ = nullptr;
}

int sqlite_connection::execute(std::string_view sql)
{
    sqlite_check_not_stopping(this);
    std::string text(sql);
    sqlite_check(handle_, sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, nullptr));
    return sqlite3_changes(handle_);
}

bool sqlite_connection::ping()
{
    return handle_ && sqlite3_exec(handle_, ping_query, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool sqlite_connection::try_execute(std::string_view sql)
{
    if (!handle_ || stopping())
        return false;
    std::string text(sql);
    return sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool sqlite_connection::has_error() const
{
    // A lease never ends inside a transaction: one still open had its rollback refused (while
    // the server stops), and closing the connection is what undoes it.
    if (handle_ && !sqlite3_get_autocommit(handle_))
        return true;
    // The extended code carries the primary one in its low byte.
    const int primary = sqlite3_errcode(handle_) & 0xff;
    return primary != SQLITE_OK && primary != SQLITE_CONSTRAINT && primary != SQLITE_BUSY && primary != SQLITE_LOCKED;
}

int sqlite_connection::set_busy_wait(int ms) noexcept
{
    busy_wait_ms_ = ms;
    return sqlite3_busy_handler(handle_, ms > 0 ? &sqlite_connection::wait_while_busy : nullptr, this);
}

int sqlite_connection::wait_while_busy(void* self, int tries) noexcept
{
    // SQLite's own pauses between tries, the wait counted in time really passed.
    static constexpr int pauses_ms[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    auto* connection = static_cast<sqlite_connection*>(self);
    using clock = std::chrono::steady_clock;
    const auto now = clock::now();
    if (tries == 0)
        connection->busy_since_ = now;
    const auto left = std::chrono::milliseconds(connection->busy_wait_ms_) -
                      std::chrono::duration_cast<std::chrono::milliseconds>(now - connection->busy_since_);
    if (left.count() <= 0)
        return 0;
    const auto pause = std::chrono::milliseconds(pauses_ms[std::min<std::size_t>(tries, std::size(pauses_ms) - 1)]);
    std::this_thread::sleep_for(std::min(pause, left));
    connection->lock_waited_until_ = clock::now();
    return 1;
}

void sqlite_connection::checkpoint_passive() noexcept
{
    if (handle_ && wal_)
        sqlite3_wal_checkpoint_v2(handle_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

bool sqlite_connection::log_checkpoint_due() noexcept
{
    return log_pages.load(std::memory_order_relaxed) >= log_checkpoint_pages;
}

int sqlite_connection::committed(void*, sqlite3* handle, const char* database, int pages) noexcept
{
    log_pages.store(pages, std::memory_order_relaxed);
    // What SQLite's automatic checkpoint does: a passive checkpoint, its failure left to the next.
    if (pages >= log_checkpoint_pages)
        sqlite3_wal_checkpoint_v2(handle, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

void sqlite_connection::set_lock_wait(bool wait)
{
    if (!wait) {
        if (!handle_)
            throw sqlite_exception(SQLITE_MISUSE, "The database connection is closed");
        sqlite_check(handle_, set_busy_wait(0));
        return;
    }
    // Fails only on a closed handle, which has_error reports already.
    if (handle_)
        set_busy_wait(busy_timeout_ms_);
}

bool sqlite_connection::spend_lock_wait(std::chrono::milliseconds spent, bool seen_held)
{
    if (spent.count() <= 0)
        return false;
    if (!handle_)
        throw sqlite_exception(SQLITE_MISUSE, "The database connection is closed");
    const std::int64_t least = seen_held ? 0 : std::min(least_busy_timeout_ms, busy_timeout_ms_);
    const auto left = std::max<std::int64_t>(busy_timeout_ms_ - spent.count(), least);
    sqlite_check(handle_, set_busy_wait(static_cast<int>(left)));
    return true;
}

std::uint64_t sqlite_connection::last_insert_id() const
{
    return handle_ ? static_cast<std::uint64_t>(sqlite3_last_insert_rowid(handle_)) : 0;
}

int sqlite_connection::error_code() const
{
    return sqlite3_errcode(handle_);
}

std::string sqlite_connection::error_message() const
{
    return sqlite3_errmsg(handle_);
}

} // namespace tav
