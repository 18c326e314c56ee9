/*
 * Wraps one connector handle, mysql_, which is null while the connection is closed; the methods
 * test it before they use it. connect sets the options between mysql_init and mysql_real_connect
 * and clears failed_. Later calls set failed_ when an error means the connection itself is in
 * doubt, and has_error combines that flag with the handle's current error number. execute throws
 * on failure, while ping and try_execute report it by returning false.
 */
#include "db/mariadb/maria_connection.h"

#include "db/mariadb/maria_check.h"
#include "db/mariadb/maria_exception.h"

#include <mysql.h>

#include <string>

namespace tav {

namespace {

constexpr std::string_view ping_sql = "SELECT count(*) FROM information_schema.tables";
constexpr std::string_view no_lock_wait_sql = "SET SESSION innodb_lock_wait_timeout = 0, lock_wait_timeout = 0";
constexpr std::string_view lock_wait_sql =
    "SET SESSION innodb_lock_wait_timeout = DEFAULT, lock_wait_timeout = DEFAULT";

} // namespace

maria_connection::~maria_connection()
{
    close();
}

void maria_connection::connect(std::string_view host, std::uint16_t port, std::string_view database,
                               std::string_view user, std::string_view password, std::uint32_t timeout_seconds)
{
    close();
    // Failures remembered from the previous handle say nothing about the new one.
    failed_ = false;

    mysql_ = mysql_init(nullptr);
    if (!mysql_)
        throw maria_exception("Unable to allocate a MariaDB connection");

    // The connector reads these options through a pointer to unsigned int, hence the local of
    // exactly that type.
    const unsigned int timeout = timeout_seconds;
    maria_check(mysql_options(mysql_, MYSQL_OPT_READ_TIMEOUT, &timeout));
    maria_check(mysql_options(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout));
    maria_check(mysql_options(mysql_, MYSQL_OPT_WRITE_TIMEOUT, &timeout));
    // An UPDATE counts the rows it matched, not only the rows it changed.
    const my_bool on = 1;
    maria_check(mysql_options(mysql_, MARIADB_OPT_FOUND_ROWS, &on));
    // A reconnect would run later statements outside the transaction the caller began.
    const my_bool off = 0;
    maria_check(mysql_options(mysql_, MYSQL_OPT_RECONNECT, &off));
    // The row fetch relies on truncation being reported.
    my_bool truncation = 0;
    // Reporting is switched on when it is off and also when the setting cannot be read.
    if (mysql_get_option(mysql_, MYSQL_REPORT_DATA_TRUNCATION, &truncation) != 0 || !truncation)
        maria_check(mysql_options(mysql_, MYSQL_REPORT_DATA_TRUNCATION, &on));

    // The connector wants zero-terminated strings, which a string_view does not promise.
    const std::string host_text(host);
    const std::string database_text(database);
    const std::string user_text(user);
    const std::string password_text(password);
    // The exception names database, host and port but not the password or the user.
    if (!mysql_real_connect(mysql_, host_text.c_str(), user_text.c_str(), password_text.c_str(),
                            database_text.c_str(), port, nullptr, 0))
        throw maria_exception("Unable to connect to " + database_text + " on " + host_text + ":" +
                              std::to_string(static_cast<unsigned>(port)));
    maria_check(mysql_);
}

void maria_connection::close()
{
    if (mysql_)
    {
        mysql_close(mysql_);
        // Nulling the handle lets close run twice, as when the destructor follows an explicit
        // close.
        mysql_ = nullptr;
    }
}

int maria_connection::execute(std::string_view sql)
{
    if (!mysql_)
        throw maria_exception("MariaDB connection is closed");
    // The server's error number as code, with its text, so that the failure can be told apart
    // (a broken key from a lost connection).
    if (const int result = mysql_real_query(mysql_, sql.data(), sql.size()); result != 0)
    {
        // The number is read at once, before another call on the handle can replace it. Should it
        // be 0, the exception carries the call's own result, so its code is not 0.
        const unsigned code = mysql_errno(mysql_);
        note_failure(code);
        maria_exception failure(mysql_, code != 0 ? static_cast<std::int32_t>(code) : result);
        failure.name_key_of(sql);
        throw failure;
    }
    // Matched rows count because of the option set in connect: an UPDATE that finds 5 rows and
    // changes 2 returns 5.
    return static_cast<int>(mysql_affected_rows(mysql_));
}

bool maria_connection::ping()
{
    if (!mysql_)
        return false;
    if (mysql_real_query(mysql_, ping_sql.data(), ping_sql.size()) != 0)
    {
        // A probe the server refuses makes ping return false without marking the connection as
        // failed.
        note_client_error();
        return false;
    }
    // Read the probe's rows, or the next command would fail as out of sync.
    if (MYSQL_RES* result = mysql_store_result(mysql_))
        mysql_free_result(result);
    else
        note_client_error();
    return true;
}

bool maria_connection::try_execute(std::string_view sql)
{
    if (!mysql_)
        return false;
    if (mysql_real_query(mysql_, sql.data(), sql.size()) == 0)
        return true;
    // A refused text leaves the connection usable; a lost one does not.
    note_client_error();
    return false;
}

// The two directions fail differently. Switching waits off throws, so the caller knows its
// statements might still block. Switching them back on does not throw but marks the connection as
// failed, because a session left with zero timeouts would give later statements error 1205 at the
// first lock conflict.
void maria_connection::set_lock_wait(bool wait)
{
    if (!wait)
        execute(no_lock_wait_sql);
    else if (!try_execute(lock_wait_sql))
        failed_ = true;
}

void maria_connection::note_client_error()
{
    if (maria_exception::is_client_code(mysql_errno(mysql_)))
        failed_ = true;
}

// Unlike note_client_error, which marks on a client code, this marks on whatever is not a server
// code, so a failure without a recognised number counts against the connection too.
void maria_connection::note_failure(unsigned code)
{
    if (!maria_exception::is_server_code(code))
        failed_ = true;
}

bool maria_connection::has_error() const
{
    // failed_ covers errors the handle has since forgotten, and the error number covers those not
    // yet noted. A closed connection reports no error.
    return mysql_ && (failed_ || maria_exception::is_client_code(mysql_errno(mysql_)));
}

std::uint64_t maria_connection::last_insert_id() const
{
    return mysql_ ? mysql_insert_id(mysql_) : 0;
}

int maria_connection::error_code() const
{
    return mysql_ ? static_cast<int>(mysql_errno(mysql_)) : 0;
}

std::string maria_connection::error_message() const
{
    return mysql_ ? mysql_error(mysql_) : "";
}

void maria_remember_failure(sql_connection* connection)
{
    // A null pointer or a connection of another backend fails the cast and is ignored.
    if (auto* maria = dynamic_cast<maria_connection*>(connection))
        maria->remember_failure();
}

void maria_note_failure(sql_connection* connection, unsigned code)
{
    if (auto* maria = dynamic_cast<maria_connection*>(connection))
        maria->note_failure(code);
}

} // namespace tav
