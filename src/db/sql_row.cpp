#include "db/sql_row.h"

#include "core/hex.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace tav {

namespace {

// Truncation toward zero without undefined behaviour: NaN gives 0, values beyond the 64-bit
// range saturate (they come from REAL columns, which nothing checks).
std::int64_t truncate_signed(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    if (v >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(v);
}

std::uint64_t truncate_unsigned(double v)
{
    // Below 2^63 through the signed integer, so that a negative value wraps to a large one.
    if (std::isnan(v) || v < 9223372036854775808.0)
        return static_cast<std::uint64_t>(truncate_signed(v));
    if (v >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

// Every number widened to 64 bits: signed alternatives sign-extended, unsigned ones
// zero-extended, floating point truncated. Text and NULL give 0.
std::uint64_t widen(const sql_variant& value)
{
    return std::visit(
        [](const auto& v) -> std::uint64_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return v ? 1 : 0;
            else if constexpr (std::is_floating_point_v<T>)
                return truncate_unsigned(static_cast<double>(v));
            else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
                return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
            else if constexpr (std::is_integral_v<T>)
                return static_cast<std::uint64_t>(v);
            else
                return 0;
        },
        value.value());
}

} // namespace

const sql_variant* sql_row::find(key_type key) const
{
    auto it = columns_.find(key);
    return it == columns_.end() ? nullptr : &it->second;
}

bool sql_row::get_bool(key_type key) const
{
    const sql_variant* v = find(key);
    if (!v)
        return false;
    return std::visit(
        [](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>)
                return false;
            else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>)
                return !x.empty();
            else
                return x != 0;
        },
        v->value());
}

std::uint8_t sql_row::get_uint8(key_type key) const
{
    const sql_variant* v = find(key);
    return v ? static_cast<std::uint8_t>(widen(*v)) : 0;
}

std::uint32_t sql_row::get_uint32(key_type key) const
{
    const sql_variant* v = find(key);
    return v ? static_cast<std::uint32_t>(widen(*v)) : 0;
}

std::uint64_t sql_row::get_uint64(key_type key) const
{
    const sql_variant* v = find(key);
    return v ? widen(*v) : 0;
}

const std::string& sql_row::get_string(key_type key) const
{
    static const std::string empty;
    const sql_variant* v = find(key);
    if (!v || v->is_null())
        return empty;
    return v->get<std::string>();
}

std::string_view sql_row::get_string_view(key_type key) const
{
    const sql_variant* v = find(key);
    if (!v)
        return {};
    if (v->tag() == sql_tag::string)
        return v->get<std::string>();
    if (v->tag() == sql_tag::string_view)
        return v->get<std::string_view>();
    return {};
}

const sql_variant& sql_row::get(key_type key) const
{
    static const sql_variant absent;
    const sql_variant* v = find(key);
    return v ? *v : absent;
}

sql_variant& sql_row::get(key_type key)
{
    auto it = columns_.find(key);
    if (it != columns_.end())
        return it->second;
    // One per thread and reset on each use, so a caller that writes through the reference
    // neither races another thread nor changes what the next absent lookup answers.
    thread_local sql_variant absent;
    absent = sql_variant();
    return absent;
}

std::ostream& operator<<(std::ostream& out, const sql_row& row)
{
    for (const auto& [key, value] : row.columns()) {
        if (value.is_null())
            continue;
        out << to_hex(&key, sizeof key) << ": " << value << '\n';
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const std::shared_ptr<sql_row>& row)
{
    if (row)
        out << *row;
    return out;
}

std::ostream& operator<<(std::ostream& out, const std::vector<std::shared_ptr<sql_row>>& rows)
{
    for (const auto& row : rows)
        out << row << '\n';
    return out;
}

} // namespace tav
