// A view of one column of a query's current row: every call reads the row the query stands
// on at that moment. It refers to the query by a plain pointer and must not outlive it. The
// forms with a default answer it for a NULL value.
#pragma once

#include "db/sql_object.h"
#include "db/sql_variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

class sql_query;

class sql_column : public sql_object
{
public:
    sql_column(sql_query* query, int index) : query_(query), index_(index) {}
    sql_column(const std::shared_ptr<sql_query>& query, int index) : query_(query.get()), index_(index) {}

    int index() const { return index_; }
    sql_query* query() const { return query_; }

    bool is_null() const;
    const char* name() const;
    int length() const;
    int type() const;

    const void* get_blob() const;
    bool get_bool() const;
    char get_char() const;
    double get_double() const;
    float get_float() const;
    std::int8_t get_int8() const;
    std::int16_t get_int16() const;
    std::int32_t get_int32() const;
    std::int64_t get_int64() const;
    std::string get_string() const;
    std::string_view get_string_view() const;
    const char* get_c_str() const;
    std::uint8_t get_uint8() const;
    std::uint16_t get_uint16() const;
    std::uint32_t get_uint32() const;
    std::uint64_t get_uint64() const;
    sql_variant get_variant() const;

    const void* get_blob(const void* value) const;
    bool get_bool(bool value) const;
    char get_char(char value) const;
    double get_double(double value) const;
    float get_float(float value) const;
    std::int8_t get_int8(std::int8_t value) const;
    std::int16_t get_int16(std::int16_t value) const;
    std::int32_t get_int32(std::int32_t value) const;
    std::int64_t get_int64(std::int64_t value) const;
    std::string get_string(std::string_view value) const;
    std::string_view get_string_view(std::string_view value) const;
    const char* get_c_str(const char* value) const;
    std::uint8_t get_uint8(std::uint8_t value) const;
    std::uint16_t get_uint16(std::uint16_t value) const;
    std::uint32_t get_uint32(std::uint32_t value) const;
    std::uint64_t get_uint64(std::uint64_t value) const;
    sql_variant get_variant(const sql_variant& value) const;

private:
    sql_query* query_;
    int index_;
};

} // namespace tav
