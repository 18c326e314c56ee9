// One connection to a MariaDB server through MariaDB Connector/C. Made closed; `connect`
// opens it. Like every SQL connection it belongs to the thread that holds its lease. A lost
// connection is never reopened behind the caller's back, since that would silently drop an
// open transaction: the statement fails, `has_error` turns true and the lease drops it.
// The connector forgets a failure as soon as the failed statement is closed (closing one on a
// dead handle resets the handle's error number), so the connection remembers it itself: a
// client-side error (2000 to 2999) however it was seen, and a connector call that failed
// without the server's word, until `connect` opens it anew. A statement the server refused (a
// duplicate key, a syntax error) marks nothing: the connection is as sound as before, and
// dropping it would cost every refusal a reconnect.
#pragma once

#include "db/sql_connection.h"

#include <cstdint>
#include <string_view>

struct st_mysql;

namespace tav {

class maria_connection : public sql_connection
{
public:
    maria_connection() = default;
    ~maria_connection() override;

    maria_connection(const maria_connection&) = delete;
    maria_connection& operator=(const maria_connection&) = delete;

    // Closes an open handle first. `timeout_seconds` bounds the connect, every read and every
    // write (0: the connector's defaults). Throws maria_exception "Unable to connect to
    // <database> on <host>:<port>" when the server refuses or cannot be reached.
    void connect(std::string_view host, std::uint16_t port, std::string_view database, std::string_view user,
                 std::string_view password, std::uint32_t timeout_seconds);

    bool valid() const override { return mysql_ != nullptr; }
    void close() override;
    // One statement that returns no rows; throws maria_exception with the call's result as code
    // and the server's error text.
    int execute(std::string_view sql) override;
    bool ping() override;
    bool try_execute(std::string_view sql) override;
    // The handle's error number is the connector's own, or a failure is remembered; never for
    // a statement the server refused.
    bool has_error() const override;
    // Off: the session waits for no row lock (InnoDB's) and no table lock (the server's), and a
    // statement that would fails with 1205; on: both waits as the server's settings say.
    void set_lock_wait(bool wait) override;
    std::uint64_t last_insert_id() const override;
    int error_code() const override;
    std::string error_message() const override;
    void* handle() const override { return mysql_; }
    sql_type type() const override { return sql_type::MariaDB; }

    // Keeps `has_error` true until the next `connect`.
    void remember_failure() { failed_ = true; }
    // As remember_failure, unless `code` is the server's refusal of a statement.
    void note_failure(unsigned code);

private:
    // Remembers the handle's error when it is the connector's own.
    void note_client_error();

    st_mysql* mysql_ = nullptr;
    bool failed_ = false;
};

// What the queries and statements call when a connector call on them failed: the connection,
// when it is a maria_connection, remembers the failure; the note form does so unless `code`
// is the server's refusal of the statement.
void maria_remember_failure(sql_connection* connection);
void maria_note_failure(sql_connection* connection, unsigned code);

} // namespace tav
