// One result row held apart from its statement: each column's value under the 64-bit FNV-1a
// hash of the column's name (the name itself is not kept). Readers pass keys computed at
// compile time (`sql_column_key("hash")`). The typed getters never fail for a missing or
// NULL column; they answer false, 0 or empty. Not synchronised; rows travel as shared_ptr.
#pragma once

#include "core/type_key.h"
#include "db/sql_variant.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tav {

constexpr std::uint64_t sql_column_key(std::string_view name) noexcept
{
    return fnv1a(name);
}

class sql_row
{
public:
    using key_type = std::uint64_t;
    using map_type = std::unordered_map<key_type, sql_variant>;

    // Numbers: true when not zero; text: true when not empty; NULL or absent: false.
    bool get_bool(key_type key) const;
    bool get_bool(std::string_view name) const { return get_bool(sql_column_key(name)); }
    // The low byte of the integer; floating point truncated toward zero first. Text: 0.
    std::uint8_t get_uint8(key_type key) const;
    std::uint8_t get_uint8(std::string_view name) const { return get_uint8(sql_column_key(name)); }
    // Signed values sign-extended, then the low 32 bits; floating point truncated first.
    std::uint32_t get_uint32(key_type key) const;
    std::uint32_t get_uint32(std::string_view name) const { return get_uint32(sql_column_key(name)); }
    // Signed values sign-extended; floating point truncated toward zero. Text: 0.
    std::uint64_t get_uint64(key_type key) const;
    std::uint64_t get_uint64(std::string_view name) const { return get_uint64(sql_column_key(name)); }
    // The stored text; an empty string for NULL or absent. Throws std::bad_variant_access
    // for a number or a view.
    const std::string& get_string(key_type key) const;
    const std::string& get_string(std::string_view name) const { return get_string(sql_column_key(name)); }
    // A view of the stored text or the stored view; empty for anything else. Valid while the
    // row lives and the column is not changed.
    std::string_view get_string_view(key_type key) const;
    std::string_view get_string_view(std::string_view name) const { return get_string_view(sql_column_key(name)); }

    // Present, also when NULL.
    bool has(key_type key) const { return columns_.contains(key); }
    bool has(std::string_view name) const { return has(sql_column_key(name)); }
    bool is_empty(key_type key) const { return !get_bool(key); }
    bool is_empty(std::string_view name) const { return is_empty(sql_column_key(name)); }

    // The stored value, or a default value (false, never NULL) for an absent column.
    const sql_variant& get(key_type key) const;
    const sql_variant& get(std::string_view name) const { return get(sql_column_key(name)); }
    sql_variant& get(key_type key);
    sql_variant& get(std::string_view name) { return get(sql_column_key(name)); }

    // Adds the column when absent (true); a present column keeps its value (false), so the
    // first of two result columns with the same name wins.
    bool insert(key_type key, const sql_variant& value) { return columns_.try_emplace(key, value).second; }
    bool insert(key_type key, sql_variant&& value) { return columns_.try_emplace(key, std::move(value)).second; }
    bool insert(std::string_view name, const sql_variant& value) { return insert(sql_column_key(name), value); }
    bool insert(std::string_view name, sql_variant&& value) { return insert(sql_column_key(name), std::move(value)); }

    std::size_t erase(key_type key) { return columns_.erase(key); }
    std::size_t erase(std::string_view name) { return erase(sql_column_key(name)); }
    void clear() { columns_.clear(); }
    std::size_t size() const { return columns_.size(); }
    void reserve(std::size_t count) { columns_.reserve(count); }

    const map_type& columns() const { return columns_; }

private:
    const sql_variant* find(key_type key) const;

    map_type columns_;
};

using sql_row_ptr = std::shared_ptr<sql_row>;

// One line per non-NULL column: the key's 8 bytes in memory order as hexadecimal, ": ", the
// value. A vector adds an empty line after each row; an empty pointer writes nothing.
std::ostream& operator<<(std::ostream& out, const sql_row& row);
std::ostream& operator<<(std::ostream& out, const std::shared_ptr<sql_row>& row);
std::ostream& operator<<(std::ostream& out, const std::vector<std::shared_ptr<sql_row>>& rows);

} // namespace tav
