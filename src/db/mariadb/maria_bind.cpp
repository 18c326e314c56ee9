/*
 * Manages the storage behind one MYSQL_BIND. A result buffer is sized from the column's metadata,
 * a parameter buffer by the setter that fills it, and both get their room from reserve. mysql_bind
 * then hands the connector pointers into this object, through which it reads parameters and writes
 * back length, null flag and truncation. Whatever may move the storage therefore has to happen
 * before mysql_bind, or the statement must be bound again.
 */
#include "db/mariadb/maria_bind.h"

#include "db/mariadb/maria_exception.h"

#include <mysql.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace tav {

maria_bind::maria_bind(const st_mysql_field& field)
    : type_(field.type), is_unsigned_((field.flags & UNSIGNED_FLAG) ? 1 : 0), binary_(field.charsetnr == 63)
{
    // Texts need max_length filled in, so the result has to be stored on the client before this
    // runs. A longest value of 7 reserves 8 bytes and stays inline; one of 20 reserves 21 and goes
    // to the heap.
    switch (field.type)
    {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_GEOMETRY:
        // The stored result's longest value, and a terminating zero.
        reserve(static_cast<std::size_t>(field.max_length) + 1);
        break;
    case MYSQL_TYPE_TINY:
        reserve(1);
        break;
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_YEAR: // sent as two bytes
        reserve(2);
        break;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_INT24:
        reserve(4);
        break;
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_LONGLONG:
        reserve(8);
        break;
    // Nothing is reserved: buffer_length_ stays 0 and data() still points at the inline bytes.
    case MYSQL_TYPE_NULL:
        break;
    default:
        throw maria_exception("Invalid MYSQL_TYPE");
    }
}

maria_bind::~maria_bind()
{
    release();
}

void maria_bind::release()
{
    std::free(heap_);
    heap_ = nullptr;
    capacity_ = 0;
    on_heap_ = false;
}

// Earlier contents are not carried over: inline bytes are zeroed, a new block is uninitialised and
// a reused one keeps stale bytes. Once on the heap, the buffer stays there even for small values.
void* maria_bind::reserve(std::size_t size)
{
    buffer_length_ = static_cast<unsigned long>(size);
    if (on_heap_ && size <= capacity_)
        return heap_;
    if (!on_heap_ && size <= sizeof inline_)
    {
        std::memset(inline_, 0, sizeof inline_);
        return inline_;
    }
    release();
    heap_ = std::malloc(size);
    if (!heap_)
        throw std::bad_alloc();
    capacity_ = size;
    on_heap_ = true;
    return heap_;
}

void maria_bind::mysql_bind(st_mysql_bind& bind)
{
    std::memset(&bind, 0, sizeof bind);
    // The connector keeps the addresses of length_, is_null_ and error_, so this object must
    // outlive the statement's use of the binding. The buffer address, type and sign are copied as
    // they are now, and a later change to them does not reach bind.
    bind.length = &length_;
    bind.is_null = &is_null_;
    bind.buffer = data();
    bind.error = &error_;
    bind.buffer_length = buffer_length_;
    bind.buffer_type = static_cast<enum_field_types>(type_);
    bind.is_unsigned = is_unsigned_;
}

void maria_bind::store(const void* value, std::size_t size, int type, bool is_unsigned)
{
    // A number never needs the heap; a held block is simply reused.
    std::memcpy(reserve(size), value, size);
    length_ = static_cast<unsigned long>(size);
    type_ = type;
    is_unsigned_ = is_unsigned ? 1 : 0;
    is_null_ = 0;
}

void maria_bind::set(bool value)
{
    const std::int8_t byte = value ? 1 : 0;
    store(&byte, 1, MYSQL_TYPE_TINY, false);
}

void maria_bind::set(std::int8_t value)
{
    store(&value, 1, MYSQL_TYPE_TINY, false);
}

void maria_bind::set(std::int32_t value)
{
    store(&value, 4, MYSQL_TYPE_LONG, false);
}

void maria_bind::set(std::uint32_t value)
{
    store(&value, 4, MYSQL_TYPE_LONG, true);
}

void maria_bind::set(std::int64_t value)
{
    store(&value, 8, MYSQL_TYPE_LONGLONG, false);
}

void maria_bind::set(std::uint64_t value)
{
    store(&value, 8, MYSQL_TYPE_LONGLONG, true);
}

void maria_bind::set(float value)
{
    store(&value, 4, MYSQL_TYPE_FLOAT, false);
}

void maria_bind::set(double value)
{
    store(&value, 8, MYSQL_TYPE_DOUBLE, false);
}

void maria_bind::set_bytes(const void* value, std::size_t size, int type)
{
    type_ = type;
    // NULL keeps the type but leaves the buffer and buffer_length_ as they were.
    if (!value)
    {
        is_null_ = 1;
        length_ = 0;
        return;
    }
    is_null_ = 0;
    // One spare byte so that a text is never without room for its terminator.
    void* target = reserve(size + 1);
    // reserve counted the spare byte; this takes it out again. "hello" reserves 6 bytes, reports 5
    // and has its zero at index 5.
    buffer_length_ = static_cast<unsigned long>(size);
    // Size 0 with a non-null pointer is an empty value, not NULL.
    if (size)
        std::memcpy(target, value, size);
    static_cast<char*>(target)[size] = '\0';
    length_ = static_cast<unsigned long>(size);
}

void maria_bind::set_text(const void* value, std::size_t size)
{
    set_bytes(value, size, MYSQL_TYPE_STRING);
}

void maria_bind::set_blob(const void* value, std::size_t size)
{
    set_bytes(value, size, MYSQL_TYPE_BLOB);
}

void maria_bind::set_raw(const void* value, std::size_t size, int type)
{
    set_bytes(value, size, type);
}

void maria_bind::terminate()
{
    // A truncated value has length_ above buffer_length_ and is left alone. After set_bytes the
    // two are equal, and the zero is already there.
    if (!is_null_ && length_ < buffer_length_)
        static_cast<char*>(data())[length_] = '\0';
}

} // namespace tav
