// The value of one column or statement parameter: one of fourteen alternatives, identified by
// its tag, plus a blob flag that marks text as bytes. Plain data: copied and moved freely,
// not synchronised. Reading the wrong alternative throws std::bad_variant_access.
#pragma once

#include <cstdint>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>

namespace tav {

// The tags are the alternatives' indexes: code switches on them, never renumber them.
enum class sql_tag : std::uint8_t
{
    boolean = 0,
    int8 = 1,
    int16 = 2,
    int32 = 3,
    int64 = 4,
    uint8 = 5,
    uint16 = 6,
    uint32 = 7,
    uint64 = 8,
    float32 = 9,
    float64 = 10,
    string = 11,
    string_view = 12,
    null = 13,
};

class sql_variant
{
public:
    using value_type = std::variant<bool, std::int8_t, std::int16_t, std::int32_t, std::int64_t, std::uint8_t,
                                    std::uint16_t, std::uint32_t, std::uint64_t, float, double, std::string,
                                    std::string_view, std::nullptr_t>;

    sql_variant() = default;
    sql_variant(bool v) : value_(std::in_place_index<0>, v) {}
    sql_variant(std::int8_t v) : value_(std::in_place_index<1>, v) {}
    sql_variant(std::int16_t v) : value_(std::in_place_index<2>, v) {}
    sql_variant(std::int32_t v) : value_(std::in_place_index<3>, v) {}
    sql_variant(std::int64_t v) : value_(std::in_place_index<4>, v) {}
    sql_variant(std::uint8_t v) : value_(std::in_place_index<5>, v) {}
    sql_variant(std::uint16_t v) : value_(std::in_place_index<6>, v) {}
    sql_variant(std::uint32_t v) : value_(std::in_place_index<7>, v) {}
    sql_variant(std::uint64_t v) : value_(std::in_place_index<8>, v) {}
    sql_variant(float v) : value_(std::in_place_index<9>, v) {}
    sql_variant(double v) : value_(std::in_place_index<10>, v) {}
    sql_variant(std::string&& v, bool blob = false) : value_(std::in_place_index<11>, std::move(v)), blob_(blob) {}
    sql_variant(const std::string& v, bool blob = false) : value_(std::in_place_index<11>, v), blob_(blob) {}
    // A view: the caller keeps the characters alive while the value is used.
    sql_variant(std::string_view v, bool blob = false) : value_(std::in_place_index<12>, v), blob_(blob) {}
    sql_variant(const char* v, bool blob = false) : sql_variant(std::string_view(v), blob) {}
    sql_variant(std::nullptr_t) : value_(std::in_place_index<13>, nullptr) {}

    // Assignment from a plain value keeps the blob flag; the same alternative is overwritten
    // in place, another one replaces it.
    sql_variant& operator=(bool v) { return assign<0>(v); }
    sql_variant& operator=(std::int8_t v) { return assign<1>(v); }
    sql_variant& operator=(std::int16_t v) { return assign<2>(v); }
    sql_variant& operator=(std::int32_t v) { return assign<3>(v); }
    sql_variant& operator=(std::int64_t v) { return assign<4>(v); }
    sql_variant& operator=(std::uint8_t v) { return assign<5>(v); }
    sql_variant& operator=(std::uint16_t v) { return assign<6>(v); }
    sql_variant& operator=(std::uint32_t v) { return assign<7>(v); }
    sql_variant& operator=(std::uint64_t v) { return assign<8>(v); }
    sql_variant& operator=(float v) { return assign<9>(v); }
    sql_variant& operator=(double v) { return assign<10>(v); }
    sql_variant& operator=(std::string&& v) { return assign<11>(std::move(v)); }
    sql_variant& operator=(const std::string& v) { return assign<11>(v); }
    sql_variant& operator=(std::string_view v) { return assign<12>(v); }
    sql_variant& operator=(const char* v) { return assign<12>(std::string_view(v)); }
    sql_variant& operator=(std::nullptr_t) { return assign<13>(nullptr); }

    sql_tag tag() const { return static_cast<sql_tag>(value_.index()); }
    std::size_t index() const { return value_.index(); }
    bool blob() const { return blob_; }
    void set_blob(bool blob) { blob_ = blob; }
    bool is_null() const { return value_.index() == 13; }
    // Tags 0 to 10: booleans, integers and floating-point numbers.
    bool is_number() const { return value_.index() <= 10; }
    bool is_text() const { return value_.index() == 11 || value_.index() == 12; }

    template <typename T> T& get() { return std::get<T>(value_); }
    template <typename T> const T& get() const { return std::get<T>(value_); }
    template <std::size_t I> auto& get() { return std::get<I>(value_); }
    template <std::size_t I> const auto& get() const { return std::get<I>(value_); }

    value_type& value() { return value_; }
    const value_type& value() const { return value_; }

    friend bool operator==(const sql_variant&, const sql_variant&) = default;

private:
    template <std::size_t I, typename V>
    sql_variant& assign(V&& v)
    {
        if (value_.index() == I)
            std::get<I>(value_) = std::forward<V>(v);
        else
            value_.template emplace<I>(std::forward<V>(v));
        return *this;
    }

    value_type value_;
    bool blob_ = false;
};

// Numbers in decimal (int8 and uint8 as the raw character), booleans as 1 or 0, text as its
// bytes followed by " (" blob flag ")", NULL as "nullptr".
std::ostream& operator<<(std::ostream& out, const sql_variant& value);

} // namespace tav
