/*
 * Binds values to a prepared SQLite statement and gives back its text with those values filled in.
 * The bind overloads without an index take the next position from position_ and pass it, made
 * zero-based, to bind_at or bind_blob_at, which add the one back for SQLite and send the result
 * code through check. A text is prepared by a constructor or by prepare, then bound, then run.
 * close, which prepare calls first, sets position_ back to zero, so the next bind without an index
 * fills the first parameter.
 */
#include "db/sqlite/sqlite_statement.h"

#include "db/sql_connection.h"
#include "db/sqlite/sqlite_check.h"
#include "db/sqlite/sqlite_exception.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>

namespace tav {

namespace {

// SQLite binds a null pointer as NULL; an empty text or blob must stay empty.
const char* bytes(std::string_view data)
{
    return data.data() ? data.data() : "";
}

// SQLite's bind calls take the length as an int. A size above 2147483647 is refused here, since a
// narrowed one could turn negative, and sqlite3_bind_text takes a negative length to mean reading
// up to the terminating zero.
int byte_count(std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw sqlite_exception(SQLITE_TOOBIG, "Bound value too long");
    return static_cast<int>(size);
}

} // namespace

sqlite_statement::sqlite_statement(sql_connection* connection) : sql_query(connection) {}

sqlite_statement::sqlite_statement(const std::shared_ptr<sql_connection>& connection) : sql_query(connection) {}

sqlite_statement::sqlite_statement(sql_connection* connection, std::string_view sql) : sql_query(connection)
{
    // If this throws, the destructor of this class does not run, only those of its bases;
    // expanded_ is still null then, so it leaves nothing to free.
    prepare_native(sql);
}

sqlite_statement::sqlite_statement(const std::shared_ptr<sql_connection>& connection, std::string_view sql)
    : sql_query(connection)
{
    prepare_native(sql);
}

sqlite_statement::~sqlite_statement()
{
    release_expanded();
}

void sqlite_statement::release_expanded()
{
    // sqlite3_free accepts null, so this may run with nothing expanded. The null set afterwards
    // keeps a second call, such as close followed by the destructor, from freeing the same text
    // twice.
    sqlite3_free(expanded_);
    expanded_ = nullptr;
}

void sqlite_statement::close()
{
    release_expanded();
    position_ = 0;
    sqlite_query::close();
}

void sqlite_statement::prepare(std::string_view sql)
{
    // The old statement goes first, so a text that fails to prepare leaves this object closed
    // instead of holding the former statement.
    close();
    prepare_native(sql);
}

int sqlite_statement::run()
{
    return sqlite_query::run();
}

void sqlite_statement::check(int result)
{
    if (result != SQLITE_OK)
        sqlite_check_sql(sql_, sqlite_handle(connection_), result);
}

// The first call moves the position to 1, passes index 0, and bind_at binds SQLite's parameter 1.
// The position moves before the value is bound, so a bind that throws has still used up its place.
void sqlite_statement::bind() { bind_at(next_parameter() - 1); }
void sqlite_statement::bind(bool value) { bind_at(next_parameter() - 1, value); }
void sqlite_statement::bind(std::int32_t value) { bind_at(next_parameter() - 1, value); }
void sqlite_statement::bind(std::uint32_t value) { bind_at(next_parameter() - 1, value); }
void sqlite_statement::bind(std::int64_t value) { bind_at(next_parameter() - 1, value); }
void sqlite_statement::bind(std::uint64_t value) { bind_at(next_parameter() - 1, value); }
void sqlite_statement::bind(double value) { bind_at(next_parameter() - 1, value); }
void sqlite_statement::bind(std::string_view text) { bind_at(next_parameter() - 1, text); }
void sqlite_statement::bind(const char* text) { bind_at(next_parameter() - 1, text); }
void sqlite_statement::bind_blob(const void* data, std::int32_t size) { bind_blob_at(next_parameter() - 1, data, size); }
void sqlite_statement::bind(std::nullptr_t) { bind_at(next_parameter() - 1); }
void sqlite_statement::bind_blob(std::string_view data) { bind_blob_at(next_parameter() - 1, data); }
void sqlite_statement::bind_blob(const char* data) { bind_blob_at(next_parameter() - 1, data); }

void sqlite_statement::bind_at(int index)
{
    check(sqlite3_bind_null(statement_, index + 1));
}

void sqlite_statement::bind_at(int index, bool value)
{
    check(sqlite3_bind_int(statement_, index + 1, value ? 1 : 0));
}

void sqlite_statement::bind_at(int index, std::int32_t value)
{
    check(sqlite3_bind_int(statement_, index + 1, value));
}

void sqlite_statement::bind_at(int index, std::uint32_t value)
{
    // The same 32 bits as a signed integer: on disk values from 2^31 up are negative.
    check(sqlite3_bind_int(statement_, index + 1, static_cast<std::int32_t>(value)));
}

void sqlite_statement::bind_at(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(statement_, index + 1, value));
}

void sqlite_statement::bind_at(int index, std::uint64_t value)
{
    // The same 64 bits as a signed integer: on disk values from 2^63 up are negative.
    check(sqlite3_bind_int64(statement_, index + 1, static_cast<sqlite3_int64>(value)));
}

void sqlite_statement::bind_at(int index, double value)
{
    check(sqlite3_bind_double(statement_, index + 1, value));
}

void sqlite_statement::bind_at(int index, std::string_view text)
{
    check(sqlite3_bind_text(statement_, index + 1, bytes(text), byte_count(text.size()), SQLITE_TRANSIENT));
}

// A null pointer binds an empty text, not NULL; the overloads without a value or with nullptr bind
// NULL. The text ends at its first zero byte, while the string_view form keeps such bytes.
void sqlite_statement::bind_at(int index, const char* text)
{
    bind_at(index, std::string_view(text ? text : ""));
}

void sqlite_statement::bind_blob_at(int index, const void* data, std::int32_t size)
{
    // Null with size 0 passes and binds an empty blob.
    if (size < 0 || (!data && size > 0))
        throw sqlite_exception(SQLITE_MISUSE, "Invalid blob to bind");
    check(sqlite3_bind_blob(statement_, index + 1, data ? data : "", size, SQLITE_TRANSIENT));
}

void sqlite_statement::bind_at(int index, std::nullptr_t)
{
    bind_at(index);
}

void sqlite_statement::bind_blob_at(int index, std::string_view data)
{
    check(sqlite3_bind_blob(statement_, index + 1, bytes(data), byte_count(data.size()), SQLITE_TRANSIENT));
}

// The blob ends at the first zero byte, so binary data needs one of the forms that carry a size.
void sqlite_statement::bind_blob_at(int index, const char* data)
{
    bind_blob_at(index, std::string_view(data ? data : ""));
}

void sqlite_statement::clear()
{
    sql_statement::clear();
    // sqlite3_clear_bindings does not accept a missing statement.
    if (statement_)
        check(sqlite3_clear_bindings(statement_));
}

int sqlite_statement::parameter_count()
{
    return sqlite3_bind_parameter_count(statement_);
}

std::string_view sqlite_statement::expanded_sql()
{
    // Views from earlier calls point into the text freed here, so each result lasts until the next
    // call, close, prepare or destruction.
    release_expanded();
    if (statement_)
        expanded_ = sqlite3_expanded_sql(statement_);
    // sqlite3_expanded_sql gives null when memory runs out or the text would pass SQLite's length
    // limit; that reads as an empty view, as does having no statement.
    return expanded_ ? std::string_view(expanded_) : std::string_view();
}

} // namespace tav
