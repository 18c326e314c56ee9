/*
 * Drives one prepared statement through the MariaDB C API and turns the fetched columns into C++
 * values. prepare_native makes stmt_, execute_native runs it and stores the result on the client,
 * and next() builds results_ anew for the row it fetches. The value getters find their buffer with
 * result_bind, and the helpers sort its type into a value_kind that decides how the bytes are
 * read. A failure goes two ways: the connection remembers it when it may be lost, and the text
 * kept in sql_ is logged with the exception thrown.
 */
#include "db/mariadb/maria_query.h"

#include "db/mariadb/maria_bind.h"
#include "db/mariadb/maria_check.h"
#include "db/mariadb/maria_column.h"
#include "db/mariadb/maria_connection.h"
#include "db/mariadb/maria_exception.h"
#include "db/sql_connection.h"

#include <mysql.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tav {

namespace {

// How a buffer's bytes are to be read.
enum class value_kind
{
    null,
    signed_integer,
    unsigned_integer,
    floating,
    // Raw bytes: the numeric getters assemble them into a number, the text getters hand them over
    // as they are.
    bit,
    // Everything else, the decimal types included: a number is parsed from the characters.
    text,
};

// NULL is tested before the type, so the readers that switch on the kind answer 0 for it without
// touching the buffer.
value_kind kind_of(const maria_bind& bind)
{
    if (bind.is_null())
        return value_kind::null;
    switch (bind.type())
    {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
        return bind.is_unsigned() ? value_kind::unsigned_integer : value_kind::signed_integer;
    // A year is never negative, so the column's unsigned flag is not consulted.
    case MYSQL_TYPE_YEAR:
        return value_kind::unsigned_integer;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return value_kind::floating;
    case MYSQL_TYPE_BIT:
        return value_kind::bit;
    case MYSQL_TYPE_NULL:
        return value_kind::null;
    default:
        return value_kind::text;
    }
}

// Copying the bytes, rather than casting the pointer, avoids alignment and aliasing trouble. The
// caller picks T to match the width of the column's type.
template <typename T>
T read(const maria_bind& bind)
{
    T value;
    std::memcpy(&value, bind.data(), sizeof value);
    return value;
}

// The integer in the buffer, sign- or zero-extended from its own width.
std::uint64_t integer_bits(const maria_bind& bind)
{
    // The byte 0xFF of a TINYINT becomes 255 when unsigned; when signed all 64 bits are set, which
    // casts back to -1. Callers come here with the two integer kinds only.
    const bool is_signed = kind_of(bind) == value_kind::signed_integer;
    switch (bind.type())
    {
    case MYSQL_TYPE_TINY:
        return is_signed ? static_cast<std::uint64_t>(std::int64_t{read<std::int8_t>(bind)}) : read<std::uint8_t>(bind);
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_YEAR:
        return is_signed ? static_cast<std::uint64_t>(std::int64_t{read<std::int16_t>(bind)})
                         : read<std::uint16_t>(bind);
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return is_signed ? static_cast<std::uint64_t>(std::int64_t{read<std::int32_t>(bind)})
                         : read<std::uint32_t>(bind);
    // Eight bytes need no extension, so both signs read the same bits.
    default:
        return read<std::uint64_t>(bind);
    }
}

double floating_value(const maria_bind& bind)
{
    return bind.type() == MYSQL_TYPE_FLOAT ? double{read<float>(bind)} : read<double>(bind);
}

// A BIT value arrives as big-endian bytes.
std::uint64_t bit_value(const maria_bind& bind)
{
    std::uint64_t value = 0;
    const auto* bytes = static_cast<const unsigned char*>(bind.data());
    const auto size = bind.value_length();
    // The bytes 01 02 give 1 * 256 + 2 = 258. Of a value longer than eight bytes the last eight
    // count, the low end of the number.
    for (std::uint64_t i = 0; i < size && i < 8; ++i)
        value = (value << 8) | bytes[size - std::min<std::uint64_t>(size, 8) + i];
    return value;
}

const char* text_of(const maria_bind& bind)
{
    return static_cast<const char*>(bind.data());
}

// A floating value outside the target's range gives the nearest end, NaN gives 0.
template <typename T>
T saturate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // Converting a double that does not fit is undefined, so the ends are tested before the cast.
    // The largest int64 rounds up to 2^63 as a double, and >= catches that value too.
    if (value >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    // The fraction is dropped toward zero: 2.9 gives 2, -2.9 gives -2.
    return static_cast<T>(value);
}

// An unsigned integer above the signed range keeps its bits: 18446744073709551615 reads as -1.
std::int64_t signed_value(const maria_bind& bind)
{
    switch (kind_of(bind))
    {
    case value_kind::null:
        return 0;
    case value_kind::signed_integer:
    case value_kind::unsigned_integer:
        return static_cast<std::int64_t>(integer_bits(bind));
    case value_kind::floating:
        return saturate<std::int64_t>(floating_value(bind));
    case value_kind::bit:
        return static_cast<std::int64_t>(bit_value(bind));
    case value_kind::text:
        // Parsing stops at the first character that does not belong to an integer: "12.50" gives
        // 12, "abc" gives 0. It relies on the terminator that next() puts behind the value.
        return std::strtoll(text_of(bind), nullptr, 10);
    }
    return 0;
}

// A negative integer wraps: -1 gives 18446744073709551615, and so does the text "-1" through
// strtoull, while a floating -1.0 is held at 0.
std::uint64_t unsigned_value(const maria_bind& bind)
{
    switch (kind_of(bind))
    {
    case value_kind::null:
        return 0;
    case value_kind::signed_integer:
    case value_kind::unsigned_integer:
        return integer_bits(bind);
    case value_kind::floating:
        return saturate<std::uint64_t>(floating_value(bind));
    case value_kind::bit:
        return bit_value(bind);
    case value_kind::text:
        return std::strtoull(text_of(bind), nullptr, 10);
    }
    return 0;
}

double double_value(const maria_bind& bind)
{
    switch (kind_of(bind))
    {
    case value_kind::null:
        return 0.0;
    case value_kind::signed_integer:
        // Back to signed first: the extended bits of -1 taken as unsigned would give about 1.8e19.
        return static_cast<double>(static_cast<std::int64_t>(integer_bits(bind)));
    case value_kind::unsigned_integer:
        return static_cast<double>(integer_bits(bind));
    case value_kind::floating:
        return floating_value(bind);
    case value_kind::bit:
        return static_cast<double>(bit_value(bind));
    case value_kind::text:
        return std::strtod(text_of(bind), nullptr);
    }
    return 0.0;
}

// The decimal text of a number, kept in the buffer so that views of it last for the row.
const std::string& number_text(maria_bind& bind)
{
    // An empty cache means not built yet, since no number has an empty text. next() makes new
    // buffers for each row, so the text cannot stem from an earlier one.
    auto& text = bind.text_cache();
    if (!text.empty())
        return text;
    char buffer[64];
    std::to_chars_result result{};
    switch (kind_of(bind))
    {
    case value_kind::signed_integer:
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(integer_bits(bind)));
        break;
    case value_kind::unsigned_integer:
        result = std::to_chars(buffer, buffer + sizeof buffer, integer_bits(bind));
        break;
    case value_kind::floating:
        // A float is formatted as a float: 0.1f gives "0.1", where widening it to double first
        // would give "0.10000000149011612".
        result = bind.type() == MYSQL_TYPE_FLOAT ? std::to_chars(buffer, buffer + sizeof buffer, read<float>(bind))
                                                  : std::to_chars(buffer, buffer + sizeof buffer, read<double>(bind));
        break;
    // NULL, text and bits have no number to format; the empty cache is the answer.
    default:
        return text;
    }
    text.assign(buffer, result.ptr);
    return text;
}

bool has_bytes(const maria_bind& bind)
{
    const auto kind = kind_of(bind);
    return kind == value_kind::text || kind == value_kind::bit;
}

// Null for no connection as well as for a null handle, so prepare_native needs a single test.
MYSQL* handle_of(const sql_connection* connection)
{
    return connection ? static_cast<MYSQL*>(connection->handle()) : nullptr;
}

// Lets the early returns of the methods below release the metadata.
struct metadata_deleter
{
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};

using metadata = std::unique_ptr<MYSQL_RES, metadata_deleter>;

} // namespace

maria_query::maria_query(sql_connection* connection) : sql_query(connection) {}

maria_query::maria_query(const std::shared_ptr<sql_connection>& connection) : sql_query(connection) {}

// There is nothing to close yet, so prepare_native is enough. When it throws, this class's
// destructor does not run, which is why prepare_native releases a failed statement itself.
maria_query::maria_query(sql_connection* connection, std::string_view sql) : sql_query(connection)
{
    prepare_native(sql);
}

maria_query::maria_query(const std::shared_ptr<sql_connection>& connection, std::string_view sql)
    : sql_query(connection)
{
    prepare_native(sql);
}

// A destructor must not throw, so a failed close is only remembered on the connection, where
// close_native also raises it.
maria_query::~maria_query()
{
    results_.clear();
    if (stmt_)
    {
        remember_client_error();
        mysql_stmt_free_result(stmt_);
        if (mysql_stmt_close(stmt_) != 0)
            maria_remember_failure(connection_);
    }
}

// Needs a statement: both callers test stmt_ first.
void maria_query::remember_client_error() const
{
    // Closing the statement resets the handle's error number: a lost connection would pass
    // for a sound one afterwards.
    if (maria_exception::is_client_code(mysql_stmt_errno(stmt_)))
        maria_remember_failure(connection_);
}

void maria_query::close()
{
    close_native();
}

void maria_query::close_native()
{
    if (stmt_)
    {
        results_.clear();
        remember_client_error();
        const int result = mysql_stmt_close(stmt_);
        // Cleared before the check below can throw, or the destructor would close the same
        // statement a second time.
        stmt_ = nullptr;
        if (result != 0)
        {
            maria_remember_failure(connection_);
            maria_check_sql(sql_, result);
        }
    }
    // Kept until here because the check above logs it.
    sql_ = {};
}

// close() is virtual, so what a derived class keeps for the old text goes with it.
void maria_query::prepare(std::string_view sql)
{
    close();
    prepare_native(sql);
}

void maria_query::prepare_native(std::string_view sql)
{
    // Set before anything can fail, so that the log shows the text at fault.
    sql_ = sql;
    MYSQL* handle = handle_of(connection_);
    if (!handle)
        throw maria_exception("MariaDB connection is closed");
    stmt_ = mysql_stmt_init(handle);
    if (!stmt_)
    {
        maria_remember_failure(connection_);
        throw maria_exception(handle);
    }

    // Storing a result then computes each column's longest value, which sizes the buffers.
    const my_bool on = 1;
    mysql_stmt_attr_set(stmt_, STMT_ATTR_UPDATE_MAX_LENGTH, &on);
    if (mysql_stmt_prepare(stmt_, sql.data(), sql.size()) != 0)
    {
        // A statement that did not prepare is of no use: release it, keep the error (the
        // connection too when it was lost, since the close forgets it).
        maria_note_failure(connection_, mysql_stmt_errno(stmt_));
        // The first check throws when the statement carries an error number, the second when it
        // has none, so a failed prepare cannot pass for a good one.
        try
        {
            maria_check_sql(sql_, stmt_);
            maria_check_sql(sql_, 1);
        }
        catch (...)
        {
            mysql_stmt_close(stmt_);
            // From here valid() answers false and the destructor finds nothing to close.
            stmt_ = nullptr;
            throw;
        }
    }
}

// Answers 1, a failure, when nothing is prepared. Unlike execute(), it reports a connector failure
// by its return value and does not throw.
int maria_query::reset()
{
    return stmt_ ? mysql_stmt_reset(stmt_) : 1;
}

int maria_query::execute()
{
    return execute_native();
}

int maria_query::execute_native()
{
    if (!stmt_)
        throw maria_exception("maria_query is not prepared");

    // A result stored by an earlier run is dropped before the statement runs again.
    results_.clear();
    mysql_stmt_free_result(stmt_);
    if (mysql_stmt_execute(stmt_) != 0)
        fail_native();
    // Read at once: the count sits on the connection's handle, where the next statement would
    // overwrite it.
    const auto affected = mysql_affected_rows(handle_of(connection_));

    // The whole result goes to the client at once: the connection is free for the next
    // statement even when the caller reads only the first row, and truncation stays rare.
    if (mysql_stmt_field_count(stmt_) > 0 && mysql_stmt_store_result(stmt_) != 0)
        fail_native();
    return static_cast<int>(affected);
}

// Callers count on this not returning: nothing else keeps them from going on with a failed
// statement. The second check throws `code` when the statement has no error of its own, hence the
// default of 1.
void maria_query::fail_native(int code)
{
    maria_note_failure(connection_, mysql_stmt_errno(stmt_));
    maria_check_sql(sql_, stmt_);
    maria_check_sql(sql_, code);
}

// Both calls are virtual, so on a derived statement they reach its own prepare and execute.
int maria_query::execute_sql(std::string_view sql)
{
    prepare(sql);
    return execute();
}

int maria_query::run()
{
    return execute();
}

// Drops the previous row's buffers first, which ends every view and pointer the getters gave out
// for it. The statement still holds the old addresses until bind_native_results runs, so nothing
// may fetch in between.
bool maria_query::next()
{
    results_.clear();
    if (!stmt_)
        return false;
    const int count = column_count();
    metadata meta(mysql_stmt_result_metadata(stmt_));
    // A statement without a result set, such as an UPDATE, has no metadata: that is no row, not an
    // error.
    if (!meta)
        return false;

    if (count > 0)
    {
        for (int i = 0; i < count; ++i)
            results_.push_back(std::make_shared<maria_bind>(*mysql_fetch_field_direct(meta.get(), i)));
        meta.reset();
        bind_native_results();
    }

    const int result = mysql_stmt_fetch(stmt_);
    if (result == MYSQL_NO_DATA)
        return false;
    if (result == MYSQL_DATA_TRUNCATED)
    {
        if (count == 0)
            return false;
        for (int i = 0; i < count; ++i)
        {
            auto& bind = *results_[i];
            if (!bind.truncated())
                continue;
            // Room for the whole value and its terminator, then fetch it again.
            bind.reserve(static_cast<std::size_t>(bind.length()) + 1);
            MYSQL_BIND native;
            bind.mysql_bind(native);
            if (mysql_stmt_fetch_column(stmt_, &native, static_cast<unsigned>(i), 0) != 0)
                fail_native();
        }
        // reserve may have moved a buffer, and the single-column fetch used a bind of its own, so
        // the statement is given the current addresses again.
        bind_native_results();
    }
    else if (result != 0)
    {
        fail_native(result);
    }
    // strtoll, strtod and the callers of get_c_str read up to a zero byte, which a fetched value
    // need not bring along.
    for (auto& bind : results_)
        if (has_bytes(*bind))
            bind->terminate();
    return true;
}

// The connector copies the MYSQL_BIND array, so the local vector may go on return. The buffers it
// points at belong to results_ and must stay in place until the fetch has filled them.
void maria_query::bind_native_results()
{
    std::vector<MYSQL_BIND> binds(results_.size());
    for (std::size_t i = 0; i < results_.size(); ++i)
        results_[i]->mysql_bind(binds[i]);
    if (const int result = mysql_stmt_bind_result(stmt_, binds.data()); result != 0)
    {
        maria_remember_failure(connection_);
        maria_check_sql(sql_, result);
    }
}

// The text runs as soon as it is prepared, which leaves no moment to bind a parameter.
bool maria_query::next_sql(std::string_view sql)
{
    prepare(sql);
    run();
    return next();
}

bool maria_query::is_null(int index)
{
    return column_type(index) == MYSQL_TYPE_NULL;
}

std::shared_ptr<sql_column> maria_query::column(int index)
{
    return std::make_shared<maria_column>(this, index);
}

int maria_query::column_count()
{
    return stmt_ ? static_cast<int>(mysql_stmt_field_count(stmt_)) : 0;
}

const char* maria_query::column_name(int index)
{
    if (!stmt_ || index < 0 || index >= column_count())
        return "";
    metadata meta(mysql_stmt_result_metadata(stmt_));
    // The field descriptions belong to the statement and outlive the metadata handle.
    return meta ? mysql_fetch_field_direct(meta.get(), static_cast<unsigned>(index))->name : "";
}

// The size in bytes of the current row's value, not the column's declared width. It throws for an
// index outside the row, where column_type answers -1.
int maria_query::column_length(int index)
{
    return static_cast<int>(result_bind(index).value_length());
}

// Asks the statement's metadata and not the row, so it works before the first next().
int maria_query::column_type(int index)
{
    if (!stmt_ || index < 0 || index >= column_count())
        return -1;
    metadata meta(mysql_stmt_result_metadata(stmt_));
    return meta ? mysql_fetch_field_direct(meta.get(), static_cast<unsigned>(index))->type : -1;
}

maria_bind& maria_query::result_bind(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= results_.size())
        throw maria_exception("maria_query index out of range: " + std::to_string(index));
    return *results_[static_cast<std::size_t>(index)];
}

// Points into the row's buffer and ends with the row. For a numeric column these are the binary
// bytes of the number, not its text.
const void* maria_query::get_blob(int index)
{
    const auto& bind = result_bind(index);
    return bind.is_null() ? nullptr : bind.data();
}

bool maria_query::get_bool(int index)
{
    const auto& bind = result_bind(index);
    // Floating values are compared as they are: 0.5 is true, but would become 0 on the way through
    // unsigned_value.
    return kind_of(bind) == value_kind::floating ? floating_value(bind) != 0.0 : unsigned_value(bind) != 0;
}

// Text and bits give their first byte, or a zero byte when empty. A number is taken as a character
// code: 65 gives 'A'.
char maria_query::get_char(int index)
{
    const auto& bind = result_bind(index);
    if (has_bytes(bind))
        return bind.value_length() ? text_of(bind)[0] : '\0';
    return static_cast<char>(signed_value(bind));
}

double maria_query::get_double(int index)
{
    return double_value(result_bind(index));
}

float maria_query::get_float(int index)
{
    const auto& bind = result_bind(index);
    if (!bind.is_null() && bind.type() == MYSQL_TYPE_FLOAT)
        return read<float>(bind);
    return static_cast<float>(double_value(bind));
}

// Narrowing keeps the low bits and does not stop at the type's ends: 300 gives 44 (300 - 256).
std::int8_t maria_query::get_int8(int index)
{
    return static_cast<std::int8_t>(get_int32(index));
}

std::int16_t maria_query::get_int16(int index)
{
    return static_cast<std::int16_t>(get_int32(index));
}

std::int32_t maria_query::get_int32(int index)
{
    return static_cast<std::int32_t>(signed_value(result_bind(index)));
}

std::int64_t maria_query::get_int64(int index)
{
    return signed_value(result_bind(index));
}

// A copy, which outlives the row; the view does not.
std::string maria_query::get_string(int index)
{
    return std::string(get_string_view(index));
}

// NULL and an empty text both come out empty; get_blob or get_variant tells them apart. A BIT
// column gives its raw bytes, so the value 65 is "A" and not "65".
std::string_view maria_query::get_string_view(int index)
{
    auto& bind = result_bind(index);
    if (bind.is_null())
        return {};
    if (has_bytes(bind))
        return {text_of(bind), static_cast<std::size_t>(bind.value_length())};
    return number_text(bind);
}

// Never null, even for NULL. A value with a zero byte inside looks shorter here, while
// get_string_view carries its full length.
const char* maria_query::get_c_str(int index)
{
    auto& bind = result_bind(index);
    if (bind.is_null())
        return "";
    if (has_bytes(bind))
        return text_of(bind);
    return number_text(bind).c_str();
}

// A negative column wraps: -1 gives 255.
std::uint8_t maria_query::get_uint8(int index)
{
    return static_cast<std::uint8_t>(get_uint32(index));
}

std::uint16_t maria_query::get_uint16(int index)
{
    return static_cast<std::uint16_t>(get_uint32(index));
}

std::uint32_t maria_query::get_uint32(int index)
{
    return static_cast<std::uint32_t>(unsigned_value(result_bind(index)));
}

std::uint64_t maria_query::get_uint64(int index)
{
    return unsigned_value(result_bind(index));
}

sql_variant maria_query::get_variant(int index)
{
    // A NULL value is NULL whatever the column's type, as on every backend.
    const auto& bind = result_bind(index);
    if (bind.is_null())
        return sql_variant(nullptr);
    // The column's type picks the variant's type, not the value at hand, so the non-null values of
    // one column come out alike.
    switch (bind.type())
    {
    case MYSQL_TYPE_TINY:
        return sql_variant(get_int8(index));
    case MYSQL_TYPE_SHORT:
        return sql_variant(get_int16(index));
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return sql_variant(get_int32(index));
    case MYSQL_TYPE_LONGLONG:
        return sql_variant(get_int64(index));
    case MYSQL_TYPE_FLOAT:
        return sql_variant(get_float(index));
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return sql_variant(get_double(index));
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_NEWDATE:
        return sql_variant(get_uint64(index));
    case MYSQL_TYPE_BIT:
        return sql_variant(get_bool(index));
    case MYSQL_TYPE_NULL:
        return sql_variant(nullptr);
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_JSON:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        // The server reports TEXT columns as BLOB types too: the character set tells bytes
        // from text.
        return sql_variant(get_string(index), bind.is_binary());
    default:
        return sql_variant();
    }
}

} // namespace tav
