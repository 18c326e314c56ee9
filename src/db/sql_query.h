// A prepared query of some backend: prepare, run(), then next() until it answers false,
// reading each row by column index (from 0). Made by the factories in db/sql_factory.h on a
// leased connection, which it refers to by a plain pointer: it must end before the lease.
// It keeps the SQL text only as a view: the caller keeps the characters alive while the
// query lives. Not thread-safe. Failures throw the backend's sql_exception; the getters
// answer 0, null or empty for a NULL value, a missing row or an index outside the result.
#pragma once

#include "db/sql_object.h"
#include "db/sql_variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

class sql_column;
class sql_connection;

class sql_query : public sql_object
{
public:
    explicit sql_query(sql_connection* connection) : connection_(connection) {}
    explicit sql_query(const std::shared_ptr<sql_connection>& connection) : connection_(connection.get()) {}

    // Finalizes the native statement and empties the text.
    virtual void close() = 0;
    // Closes, keeps the text and prepares it.
    virtual void prepare(std::string_view sql) = 0;
    // Rewinds for another run; keeps the bindings. Answers the backend's result code.
    virtual int reset() = 0;
    // Runs a statement that yields no rows; answers the changed rows.
    virtual int execute() = 0;
    virtual int execute_sql(std::string_view sql) = 0;
    // Starts a row-returning query; call once after binding and before the first next().
    virtual int run() = 0;
    // Advances to the next row: false when there is none. A failing step throws, so that an
    // error is never taken for the end of the rows.
    virtual bool next() = 0;
    virtual bool next_sql(std::string_view sql) = 0;

    virtual bool is_null(int index) = 0;
    virtual std::shared_ptr<sql_column> column(int index) = 0;
    virtual int column_count() = 0;
    // Never null: "" for an index outside the result.
    virtual const char* column_name(int index) = 0;
    virtual int column_length(int index) = 0;
    // The backend's type code of the value (SQLite: 1 integer, 2 float, 3 text, 4 blob, 5 null).
    virtual int column_type(int index) = 0;
    virtual void* handle() const = 0;
    virtual std::string_view sql() const { return sql_; }

    virtual const void* get_blob(int index) = 0;
    virtual bool get_bool(int index) = 0;
    virtual char get_char(int index) = 0;
    virtual double get_double(int index) = 0;
    virtual float get_float(int index) = 0;
    virtual std::int8_t get_int8(int index) = 0;
    virtual std::int16_t get_int16(int index) = 0;
    virtual std::int32_t get_int32(int index) = 0;
    virtual std::int64_t get_int64(int index) = 0;
    virtual std::string get_string(int index) = 0;
    // Valid until the next step, reset or close.
    virtual std::string_view get_string_view(int index) = 0;
    virtual const char* get_c_str(int index) = 0;
    virtual std::uint8_t get_uint8(int index) = 0;
    virtual std::uint16_t get_uint16(int index) = 0;
    virtual std::uint32_t get_uint32(int index) = 0;
    virtual std::uint64_t get_uint64(int index) = 0;
    virtual sql_variant get_variant(int index) = 0;

    sql_connection* connection() const { return connection_; }
    // A text has been given (prepared, or a failed prepare).
    explicit operator bool() const { return !sql_.empty(); }

protected:
    // For backend statements, whose most derived class constructs this virtual base itself.
    sql_query() = default;

    sql_connection* connection_ = nullptr;
    std::string_view sql_;
};

} // namespace tav
