// One connection to a MariaDB server through MariaDB Connector/C. Made closed; `connect`
// opens it. Like every SQL connection it belongs to the thread that holds its lease. A lost
// connection is never reopened behind the caller's back, since that would silently drop an
// open transaction: the statement fails, `has_error` turns true and the lease drops it.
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
    bool has_error() const override;
    std::uint64_t last_insert_id() const override;
    int error_code() const override;
    std::string error_message() const override;
    void* handle() const override { return mysql_; }
    sql_type type() const override { return sql_type::MariaDB; }

private:
    st_mysql* mysql_ = nullptr;
};

} // namespace tav
