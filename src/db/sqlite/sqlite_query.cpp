/*
 * Wraps one prepared SQLite statement: preparing compiles the text, next() or execute() steps it,
 * and the getters read the row the last step reached. Each step first checks that the server is
 * not stopping, and afterwards reports a write to the connection or throws with the statement's
 * text. What the getters point to belongs to the statement and lasts only until it is stepped,
 * reset or finalized.
 */
#include "db/sqlite/sqlite_query.h"

#include "db/sql_connection.h"
#include "db/sqlite/sqlite_check.h"
#include "db/sqlite/sqlite_column.h"
#include "db/sqlite/sqlite_exception.h"

#include <sqlite3.h>

#include <limits>

namespace tav {

namespace {

// The statement's text as SQLite keeps it, which lives as long as the statement does.
std::string_view statement_text(sqlite3_stmt* statement)
{
    const char* text = statement ? sqlite3_sql(statement) : nullptr;
    return text ? std::string_view(text) : std::string_view();
}

} // namespace

sqlite_query::sqlite_query(sql_connection* connection) : sql_query(connection) {}

sqlite_query::sqlite_query(const std::shared_ptr<sql_connection>& connection) : sql_query(connection) {}

sqlite_query::sqlite_query(sql_connection* connection, std::string_view sql) : sql_query(connection)
{
    // If this throws, the destructor does not run, but nothing leaks: SQLite leaves the statement
    // null when preparing fails.
    prepare_native(sql);
}

sqlite_query::sqlite_query(const std::shared_ptr<sql_connection>& connection, std::string_view sql)
    : sql_query(connection)
{
    prepare_native(sql);
}

sqlite_query::~sqlite_query()
{
    // The result is ignored because a destructor must not throw; finalizing a null statement does
    // nothing.
    sqlite3_finalize(statement_);
}

void sqlite_query::close()
{
    std::string_view sql = sql_;
    sql_ = {};
    if (statement_) {
        // The member is cleared before the check that may throw, so that the destructor or a
        // second close() cannot finalize the same statement twice.
        sqlite3_stmt* statement = statement_;
        statement_ = nullptr;
        // Finalize always frees the statement; its result repeats the last step's error.
        sqlite_check_sql(sql, sqlite_handle(connection_), sqlite3_finalize(statement));
    }
}

void sqlite_query::prepare(std::string_view sql)
{
    // prepare_native overwrites the statement pointer, so an old statement not closed first would
    // leak.
    close();
    prepare_native(sql);
}

void sqlite_query::prepare_native(std::string_view sql)
{
    sql_ = sql;
    sqlite3* db = sqlite_handle(connection_);
    if (!db)
        throw sqlite_exception(SQLITE_MISUSE, "No database connection to prepare on");
    // SQLite takes the length as an int, and a negative one means "up to the first zero byte",
    // which a string_view need not have.
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw sqlite_exception(SQLITE_TOOBIG, "SQL text too long");
    // Only the first statement of the text is compiled, since the tail is not asked for. Text that
    // is empty or only a comment succeeds with a null statement, and valid() stays false.
    sqlite_check_sql(sql, db, sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr));
}

void sqlite_query::counted_write()
{
    // SQLite decides what writes: a plain BEGIN or COMMIT counts as read-only, BEGIN IMMEDIATE
    // does not.
    if (connection_ && !sqlite3_stmt_readonly(statement_))
        connection_->wrote();
}

int sqlite_query::reset()
{
    // Keeps the bound values, so the statement can run again with them. The answer repeats the
    // last step's error code and is not thrown.
    return sqlite3_reset(statement_);
}

int sqlite_query::execute()
{
    sqlite3* db = sqlite_handle(connection_);
    sqlite_check_not_stopping(connection_);
    int result = sqlite3_step(statement_);
    if (result == SQLITE_DONE) {
        counted_write();
        // SQLite counts the rows of the latest INSERT, UPDATE or DELETE on the connection; other
        // statements leave that count alone, so a CREATE TABLE after an UPDATE of 3 rows also
        // answers 3.
        return sqlite3_changes(db);
    }
    throw sqlite_exception(db, result, statement_text(statement_));
}

int sqlite_query::execute_sql(std::string_view sql)
{
    prepare(sql);
    return execute();
}

int sqlite_query::run()
{
    // A fixed answer that says nothing about whether a row exists; only next() tells.
    return SQLITE_ROW;
}

bool sqlite_query::next()
{
    sqlite_check_not_stopping(connection_);
    int result = sqlite3_step(statement_);
    // Counted for each good step, not for each statement: an INSERT with RETURNING that yields 2
    // rows counts 3 times, the last at SQLITE_DONE.
    if (result == SQLITE_ROW || result == SQLITE_DONE)
        counted_write();
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // A failing step (busy past the timeout, a corrupt page, a run-time error) is not the end
    // of the rows: a caller would act on a false "not found", a zero count or a short list.
    throw sqlite_exception(sqlite_handle(connection_), result, statement_text(statement_));
}

bool sqlite_query::next_sql(std::string_view sql)
{
    prepare(sql);
    return next();
}

bool sqlite_query::is_null(int index)
{
    return column_type(index) == SQLITE_NULL;
}

std::shared_ptr<sql_column> sqlite_query::column(int index)
{
    // The column gets a plain pointer and no share in this query, so the query has to outlive its
    // use.
    return std::make_shared<sqlite_column>(static_cast<sql_query*>(this), index);
}

int sqlite_query::column_count()
{
    return statement_ ? sqlite3_column_count(statement_) : 0;
}

const char* sqlite_query::column_name(int index)
{
    const char* name = statement_ ? sqlite3_column_name(statement_, index) : nullptr;
    return name ? name : "";
}

int sqlite_query::column_length(int index)
{
    // A number is measured as its text: 1234 has length 4.
    return sqlite3_column_bytes(statement_, index);
}

int sqlite_query::column_type(int index)
{
    // Ask before reading the value: once a getter has converted the column, as get_c_str does with
    // a number, SQLite leaves its type undefined.
    return sqlite3_column_type(statement_, index);
}

const void* sqlite_query::get_blob(int index)
{
    // Null for an empty blob as well as for SQL NULL; is_null tells them apart.
    return sqlite3_column_blob(statement_, index);
}

bool sqlite_query::get_bool(int index)
{
    return get_int32(index) != 0;
}

char sqlite_query::get_char(int index)
{
    return static_cast<char>(get_int32(index));
}

double sqlite_query::get_double(int index)
{
    return sqlite3_column_double(statement_, index);
}

float sqlite_query::get_float(int index)
{
    return static_cast<float>(get_double(index));
}

std::int8_t sqlite_query::get_int8(int index)
{
    // Narrowing keeps the low bits, as in the other small getters: a stored 200 reads as -56 here.
    return static_cast<std::int8_t>(get_int32(index));
}

std::int16_t sqlite_query::get_int16(int index)
{
    return static_cast<std::int16_t>(get_int32(index));
}

std::int32_t sqlite_query::get_int32(int index)
{
    return sqlite3_column_int(statement_, index);
}

std::int64_t sqlite_query::get_int64(int index)
{
    return sqlite3_column_int64(statement_, index);
}

std::string sqlite_query::get_string(int index)
{
    return std::string(get_string_view(index));
}

std::string_view sqlite_query::get_string_view(int index)
{
    // Blob first, then the length: that order keeps the bytes in their stored form.
    const void* data = sqlite3_column_blob(statement_, index);
    int size = sqlite3_column_bytes(statement_, index);
    // SQL NULL, an empty text and an empty blob all end as an empty view.
    if (!data || size <= 0)
        return {};
    return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
}

const char* sqlite_query::get_c_str(int index)
{
    // SQLite ends this text with a zero byte; a reader of the C string stops early at a zero byte
    // inside the value, where get_string_view keeps the full length.
    const unsigned char* text = sqlite3_column_text(statement_, index);
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::uint8_t sqlite_query::get_uint8(int index)
{
    return static_cast<std::uint8_t>(get_int32(index));
}

std::uint16_t sqlite_query::get_uint16(int index)
{
    return static_cast<std::uint16_t>(get_int32(index));
}

std::uint32_t sqlite_query::get_uint32(int index)
{
    // Values past the signed range survive the round trip: 4000000000 is cut to -294967296 and the
    // cast restores it.
    return static_cast<std::uint32_t>(get_int32(index));
}

std::uint64_t sqlite_query::get_uint64(int index)
{
    // The upper half of the range is held as negative integers: a stored -1 reads as
    // 18446744073709551615.
    return static_cast<std::uint64_t>(get_int64(index));
}

sql_variant sqlite_query::get_variant(int index)
{
    // The type is read before any getter can convert the value. Text and blob are copied the same
    // way, and only the flag keeps them apart.
    switch (column_type(index)) {
    case SQLITE_INTEGER: return sql_variant(get_int64(index));
    case SQLITE_FLOAT: return sql_variant(get_double(index));
    case SQLITE_TEXT: return sql_variant(get_string(index), false);
    case SQLITE_BLOB: return sql_variant(get_string(index), true);
    case SQLITE_NULL: return sql_variant(nullptr);
    default: return sql_variant();
    }
}

} // namespace tav
