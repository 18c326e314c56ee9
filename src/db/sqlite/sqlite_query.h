// A prepared SQLite statement that yields rows. run() does nothing: the first next() steps
// the statement. next() answers false at the end of the rows and throws sqlite_exception for
// a failing step. The getters never throw; SQLite integers are read back as 64-bit values.
// Owned by one thread, under its connection's lease; see sql_query.
#pragma once

#include "db/sql_query.h"

#include <memory>
#include <string_view>

struct sqlite3_stmt;

namespace tav {

class sqlite_query : public virtual sql_query
{
public:
    explicit sqlite_query(sql_connection* connection);
    explicit sqlite_query(const std::shared_ptr<sql_connection>& connection);
    // Prepared at once: a text that does not prepare throws out of the constructor.
    sqlite_query(sql_connection* connection, std::string_view sql);
    sqlite_query(const std::shared_ptr<sql_connection>& connection, std::string_view sql);
    ~sqlite_query() override;
    sqlite_query(const sqlite_query&) = delete;
    sqlite_query& operator=(const sqlite_query&) = delete;

    bool valid() const override { return statement_ != nullptr; }
    void close() override;
    void prepare(std::string_view sql) override;
    int reset() override;
    // A statement that yields a row throws with code 100; no log lines are written.
    int execute() override;
    int execute_sql(std::string_view sql) override;
    int run() override;
    bool next() override;
    bool next_sql(std::string_view sql) override;

    bool is_null(int index) override;
    std::shared_ptr<sql_column> column(int index) override;
    int column_count() override;
    const char* column_name(int index) override;
    int column_length(int index) override;
    int column_type(int index) override;
    void* handle() const override { return statement_; }

    const void* get_blob(int index) override;
    bool get_bool(int index) override;
    char get_char(int index) override;
    double get_double(int index) override;
    float get_float(int index) override;
    std::int8_t get_int8(int index) override;
    std::int16_t get_int16(int index) override;
    std::int32_t get_int32(int index) override;
    std::int64_t get_int64(int index) override;
    std::string get_string(int index) override;
    std::string_view get_string_view(int index) override;
    const char* get_c_str(int index) override;
    std::uint8_t get_uint8(int index) override;
    std::uint16_t get_uint16(int index) override;
    std::uint32_t get_uint32(int index) override;
    std::uint64_t get_uint64(int index) override;
    sql_variant get_variant(int index) override;

protected:
    sqlite_query() = default;

    // Prepares the text without closing first; the caller has closed.
    void prepare_native(std::string_view sql);
    // A step of a statement that writes ended well: the connection counts a write (it held the
    // write lock, whether or not a row changed).
    void counted_write();

    sqlite3_stmt* statement_ = nullptr;
};

} // namespace tav
