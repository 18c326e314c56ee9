/*
 * Forwards each call to the query with the stored index, so a column keeps no value of its own and
 * any conversion is the query's. The getters without a parameter leave NULL to the query as well.
 * Those with a default ask is_null first and reach the query's getter only when there is a value.
 * The query pointer is followed untested, so it must be non-null and its query alive at every
 * call.
 */
#include "db/sql_column.h"

#include "db/sql_query.h"

namespace tav {

// The getters with a default rely on this answer, which is asked anew each time and never
// remembered.
bool sql_column::is_null() const { return query_->is_null(index_); }
const char* sql_column::name() const { return query_->column_name(index_); }
int sql_column::length() const { return query_->column_length(index_); }
int sql_column::type() const { return query_->column_type(index_); }

// Hands on the query's pointer without copying the bytes, so its lifetime is the one the query
// gives it.
const void* sql_column::get_blob() const { return query_->get_blob(index_); }
bool sql_column::get_bool() const { return query_->get_bool(index_); }
char sql_column::get_char() const { return query_->get_char(index_); }
double sql_column::get_double() const { return query_->get_double(index_); }
float sql_column::get_float() const { return query_->get_float(index_); }
std::int8_t sql_column::get_int8() const { return query_->get_int8(index_); }
std::int16_t sql_column::get_int16() const { return query_->get_int16(index_); }
std::int32_t sql_column::get_int32() const { return query_->get_int32(index_); }
std::int64_t sql_column::get_int64() const { return query_->get_int64(index_); }
// The result is a string of its own, unlike the view and the C string below, which are passed on
// as the query gives them.
std::string sql_column::get_string() const { return query_->get_string(index_); }
std::string_view sql_column::get_string_view() const { return query_->get_string_view(index_); }
const char* sql_column::get_c_str() const { return query_->get_c_str(index_); }
std::uint8_t sql_column::get_uint8() const { return query_->get_uint8(index_); }
std::uint16_t sql_column::get_uint16() const { return query_->get_uint16(index_); }
std::uint32_t sql_column::get_uint32() const { return query_->get_uint32(index_); }
std::uint64_t sql_column::get_uint64() const { return query_->get_uint64(index_); }
sql_variant sql_column::get_variant() const { return query_->get_variant(index_); }

// The defaults answer for NULL only; any other value is read as it stands.
const void* sql_column::get_blob(const void* value) const { return is_null() ? value : query_->get_blob(index_); }
bool sql_column::get_bool(bool value) const { return is_null() ? value : query_->get_bool(index_); }
char sql_column::get_char(char value) const { return is_null() ? value : query_->get_char(index_); }
double sql_column::get_double(double value) const { return is_null() ? value : query_->get_double(index_); }
float sql_column::get_float(float value) const { return is_null() ? value : query_->get_float(index_); }
std::int8_t sql_column::get_int8(std::int8_t value) const { return is_null() ? value : query_->get_int8(index_); }
std::int16_t sql_column::get_int16(std::int16_t value) const { return is_null() ? value : query_->get_int16(index_); }
// With a default of 5, a stored 0 gives 0 and NULL gives 5.
std::int32_t sql_column::get_int32(std::int32_t value) const { return is_null() ? value : query_->get_int32(index_); }
std::int64_t sql_column::get_int64(std::int64_t value) const { return is_null() ? value : query_->get_int64(index_); }
// The default is copied into a new string, so the result owns its text in both cases.
std::string sql_column::get_string(std::string_view value) const { return is_null() ? std::string(value) : query_->get_string(index_); }
// For NULL the result is the caller's own view, so the text behind the default must outlive it; a
// temporary string passed here is gone at the end of the full expression.
std::string_view sql_column::get_string_view(std::string_view value) const { return is_null() ? value : query_->get_string_view(index_); }
// The default pointer comes back as given, so a null default lets the caller tell NULL from an
// empty text.
const char* sql_column::get_c_str(const char* value) const { return is_null() ? value : query_->get_c_str(index_); }
std::uint8_t sql_column::get_uint8(std::uint8_t value) const { return is_null() ? value : query_->get_uint8(index_); }
std::uint16_t sql_column::get_uint16(std::uint16_t value) const { return is_null() ? value : query_->get_uint16(index_); }
std::uint32_t sql_column::get_uint32(std::uint32_t value) const { return is_null() ? value : query_->get_uint32(index_); }
std::uint64_t sql_column::get_uint64(std::uint64_t value) const { return is_null() ? value : query_->get_uint64(index_); }
// Returned by value: for NULL the result is a copy of the default, not a reference to it.
sql_variant sql_column::get_variant(const sql_variant& value) const { return is_null() ? value : query_->get_variant(index_); }

} // namespace tav
