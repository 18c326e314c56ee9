// Base of every database failure; each backend raises its own subclass (sqlite_exception),
// which carries the backend's result code beside the text. Callers that do not care about
// the backend catch this type or std::exception.
#pragma once

#include "core/exception.h"
#include "db/sql_object.h"

#include <string_view>

namespace tav {

class sql_exception : public sql_object, public exception
{
public:
    sql_exception() = default;
    sql_exception(const sql_exception&) = default;
    explicit sql_exception(std::string_view message) : exception(message) {}
};

} // namespace tav
