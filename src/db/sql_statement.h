// A prepared query with parameters. bind(value) binds the next parameter (position() + 1,
// counted from 1 as SQL does); bind_at(index, value) binds the parameter at index, counted
// from 0, and leaves position() alone. Texts and blobs are copied when bound, so
// temporaries may be passed. A failing bind throws (position() has then already moved).
// Owned and used like sql_query.
#pragma once

#include "db/sql_query.h"

#include <cstdint>
#include <string_view>

namespace tav {

class sql_statement : public virtual sql_query
{
public:
    virtual void bind() = 0; // NULL
    virtual void bind(bool value) = 0;
    virtual void bind(std::int32_t value) = 0;
    // Stored as the signed integer with the same 32 bits; get_uint32 reads it back unchanged.
    virtual void bind(std::uint32_t value) = 0;
    virtual void bind(std::int64_t value) = 0;
    // Stored as the signed integer with the same 64 bits; get_uint64 reads it back unchanged.
    virtual void bind(std::uint64_t value) = 0;
    virtual void bind(double value) = 0;
    virtual void bind(std::string_view text) = 0;
    virtual void bind(const char* text) = 0;
    virtual void bind_blob(const void* data, std::int32_t size) = 0;
    virtual void bind(std::nullptr_t) = 0;
    virtual void bind_blob(std::string_view data) = 0;
    virtual void bind_blob(const char* data) = 0;

    virtual void bind_at(int index) = 0; // NULL
    virtual void bind_at(int index, bool value) = 0;
    virtual void bind_at(int index, std::int32_t value) = 0;
    virtual void bind_at(int index, std::uint32_t value) = 0;
    virtual void bind_at(int index, std::int64_t value) = 0;
    virtual void bind_at(int index, std::uint64_t value) = 0;
    virtual void bind_at(int index, double value) = 0;
    virtual void bind_at(int index, std::string_view text) = 0;
    virtual void bind_at(int index, const char* text) = 0;
    virtual void bind_blob_at(int index, const void* data, std::int32_t size) = 0;
    virtual void bind_at(int index, std::nullptr_t) = 0;
    virtual void bind_blob_at(int index, std::string_view data) = 0;
    virtual void bind_blob_at(int index, const char* data) = 0;

    // Drops every binding and sets position() to 0; does not rewind (see reset).
    virtual void clear() { position_ = 0; }
    virtual int parameter_count() = 0;
    // The text with the bound values written in; valid until the next call or close. May
    // be empty where the backend has none.
    virtual std::string_view expanded_sql() = 0;

    std::int32_t position() const { return position_; }
    bool has_position() const { return position_ > 0; }

protected:
    std::int32_t position_ = 0;
};

} // namespace tav
