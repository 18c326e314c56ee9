// Base of every database failure; each backend raises its own subclass (sqlite_exception,
// maria_exception), which carries the backend's result code beside the text. Callers that do
// not care about the backend catch this type or std::exception.
#pragma once

#include "core/exception.h"
#include "db/sql_object.h"

#include <string_view>

namespace tav {

// The rule of the schema a refused statement broke, told by the backend's own code: the row
// named a row that is not there (or was still named when it went), or took a key another row
// holds (a unique or primary key). `none` for every other failure.
enum class sql_constraint
{
    none,
    foreign_key,
    unique_key,
};

class sql_exception : public sql_object, public exception
{
public:
    sql_exception() = default;
    sql_exception(const sql_exception&) = default;
    explicit sql_exception(std::string_view message) : exception(message) {}

    virtual sql_constraint constraint() const { return sql_constraint::none; }
};

} // namespace tav
