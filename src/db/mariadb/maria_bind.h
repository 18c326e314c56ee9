// The buffer of one value exchanged with a prepared MariaDB statement: a parameter to send or
// a result column to fetch. Values of up to 8 bytes live inline; longer ones in a heap block
// the buffer owns. Always held by shared pointer; not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct st_mysql_bind;
struct st_mysql_field;

namespace tav {

class maria_bind
{
public:
    // No data, type MYSQL_TYPE_NULL.
    maria_bind() = default;
    // A result buffer sized for the field: the longest value of the stored result (plus a
    // terminating zero) for texts, the native width for numbers. Throws maria_exception
    // "Invalid MYSQL_TYPE" for a type we do not read (dates, times, JSON ...).
    explicit maria_bind(const st_mysql_field& field);
    ~maria_bind();

    maria_bind(const maria_bind&) = delete;
    maria_bind& operator=(const maria_bind&) = delete;

    // Room for a value of `size` bytes; sets buffer_length to it. A held heap block that is
    // large enough stays in use.
    void* reserve(std::size_t size);
    void* data() { return on_heap_ ? heap_ : inline_; }
    const void* data() const { return on_heap_ ? heap_ : inline_; }
    // The value's length, at most the buffer's (a truncated value reports more).
    std::uint64_t value_length() const { return length_ < buffer_length_ ? length_ : buffer_length_; }
    bool truncated() const { return error_ != 0; }
    // Points `bind` at this buffer; its other members are zeroed.
    void mysql_bind(st_mysql_bind& bind);

    void set(bool value);
    void set(std::int8_t value);
    void set(std::int32_t value);
    void set(std::uint32_t value);
    void set(std::int64_t value);
    void set(std::uint64_t value);
    void set(float value);
    void set(double value);
    // A null data pointer stores NULL.
    void set_text(const void* data, std::size_t size);
    void set_blob(const void* data, std::size_t size);
    void set_raw(const void* data, std::size_t size, int type);
    void set_null() { is_null_ = 1; }

    // Writes a terminating zero after a text value when the buffer has room for it.
    void terminate();

    std::uint64_t buffer_length() const { return buffer_length_; }
    std::uint64_t length() const { return length_; }
    int type() const { return type_; }
    bool is_null() const { return is_null_ != 0; }
    bool is_unsigned() const { return is_unsigned_ != 0; }
    // A result column of the binary character set: bytes (BLOB, VARBINARY), not text.
    bool is_binary() const { return binary_; }

    // Decimal text of a number, kept so that views of it stay valid until the next row.
    std::string& text_cache() { return text_; }

private:
    void store(const void* data, std::size_t size, int type, bool is_unsigned);
    void set_bytes(const void* data, std::size_t size, int type);
    void release();

    alignas(8) unsigned char inline_[8] = {};
    void* heap_ = nullptr;
    std::size_t capacity_ = 0;
    unsigned long buffer_length_ = 0;
    bool on_heap_ = false;
    unsigned long length_ = 0;
    int type_ = 6; // MYSQL_TYPE_NULL
    char is_null_ = 0;
    char is_unsigned_ = 0;
    char error_ = 0;
    bool binary_ = false;
    std::string text_;
};

} // namespace tav
