// A prepared MariaDB query that yields rows: prepare, run() (which executes and stores the
// whole result on the client), then next() until it answers false. Each row is fetched into
// one maria_bind per column, rebuilt for every row. The getters convert from the column's own
// type, so any integer getter reads any integer column by value, and throw maria_exception
// "maria_query index out of range: <i>" for an index outside the current row (or before the
// first row). A failing prepare, execute or fetch logs the text and throws. Owned by one
// thread under its connection's lease; see sql_query.
#pragma once

#include "db/sql_query.h"

#include <memory>
#include <string_view>
#include <vector>

struct st_mysql_stmt;

namespace tav {

class maria_bind;

class maria_query : public virtual sql_query
{
public:
    explicit maria_query(sql_connection* connection);
    explicit maria_query(const std::shared_ptr<sql_connection>& connection);
    // Prepared at once: a text that does not prepare throws out of the constructor.
    maria_query(sql_connection* connection, std::string_view sql);
    maria_query(const std::shared_ptr<sql_connection>& connection, std::string_view sql);
    ~maria_query() override;

    maria_query(const maria_query&) = delete;
    maria_query& operator=(const maria_query&) = delete;

    bool valid() const override { return stmt_ != nullptr; }
    void close() override;
    void prepare(std::string_view sql) override;
    int reset() override;
    // Answers the low 32 bits of the affected-row count.
    int execute() override;
    int execute_sql(std::string_view sql) override;
    int run() override;
    bool next() override;
    bool next_sql(std::string_view sql) override;

    // The column's declared type is NULL (not the value: use the getters for that).
    bool is_null(int index) override;
    std::shared_ptr<sql_column> column(int index) override;
    int column_count() override;
    const char* column_name(int index) override;
    int column_length(int index) override;
    // The MYSQL_TYPE code of the column; -1 for an index outside the result.
    int column_type(int index) override;
    void* handle() const override { return stmt_; }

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

    // The buffer of result column `index` of the current row.
    maria_bind& result_bind(int index);

protected:
    maria_query() = default;

    // Prepares the text without closing first; the caller has closed.
    void prepare_native(std::string_view sql);
    void close_native();
    int execute_native();
    // A connector call on the statement failed with `code` (not 0): the connection remembers
    // it unless the server refused the statement, then the statement's error (or the code
    // when it has none) is logged and thrown.
    void fail_native(int code = 1);

    st_mysql_stmt* stmt_ = nullptr;
    std::vector<std::shared_ptr<maria_bind>> results_;

private:
    // Points the statement's result at the buffers of the current row.
    void bind_native_results();
    // Before the statement is closed, which resets the handle's error number.
    void remember_client_error() const;
};

} // namespace tav
