/*
 * Adds parameters to maria_query: one maria_bind per placeholder, filled by the bind methods and
 * handed to the connector just before the statement runs. prepare closes the old statement,
 * prepares the text and then sizes parameters_, so values are bound after it and before execute.
 * The bind calls without an index take the next position and pass on to bind_at or bind_blob_at.
 * Rows are read with the inherited next() and getters.
 */
#include "db/mariadb/maria_statement.h"

#include "db/mariadb/maria_bind.h"
#include "db/mariadb/maria_check.h"
#include "db/mariadb/maria_exception.h"

#include <mysql.h>

#include <cstring>

namespace tav {

// sql_query is a virtual base, so the most derived class must hand it the connection;
// maria_query's own constructor arguments would not reach it.
maria_statement::maria_statement(sql_connection* connection) : sql_query(connection) {}

maria_statement::maria_statement(const std::shared_ptr<sql_connection>& connection) : sql_query(connection) {}

maria_statement::maria_statement(sql_connection* connection, std::string_view sql) : sql_query(connection)
{
    prepare_native(sql);
    prepare_parameters();
}

maria_statement::maria_statement(const std::shared_ptr<sql_connection>& connection, std::string_view sql)
    : sql_query(connection)
{
    prepare_native(sql);
    prepare_parameters();
}

maria_statement::~maria_statement() = default;

void maria_statement::close()
{
    maria_query::close();
    parameters_.clear();
}

void maria_statement::prepare(std::string_view sql)
{
    close();
    prepare_native(sql);
    prepare_parameters();
}

// Binding by position starts over, and the count comes from the prepared statement:
// mysql_stmt_bind_param is given no length and reads one entry per placeholder.
void maria_statement::prepare_parameters()
{
    position_ = 0;
    parameters_.clear();
    const auto count = stmt_ ? mysql_stmt_param_count(stmt_) : 0;
    for (unsigned long i = 0; i < count; ++i)
        parameters_.push_back(std::make_shared<maria_bind>());
}

// The inherited run() calls this through the virtual execute(), so it sends the parameters as
// well.
int maria_statement::execute()
{
    if (!stmt_)
        throw maria_exception("maria_query is not prepared");
    if (!parameters_.empty())
    {
        std::vector<MYSQL_BIND> binds(parameters_.size());
        // Collected anew for each run, since a value set in the meantime may have changed a
        // buffer's address or length. The buffers stay in parameters_ while the statement
        // executes.
        for (std::size_t i = 0; i < parameters_.size(); ++i)
            parameters_[i]->mysql_bind(binds[i]);
        if (mysql_stmt_bind_param(stmt_, binds.data()) != 0)
            fail_native();
    }
    return execute_native();
}

// Counts from 0: with two placeholders 0 and 1 are valid, and 2 throws. Before a prepare there are
// no parameters, so every index throws.
maria_bind& maria_statement::parameter_bind(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= parameters_.size())
        throw maria_exception("maria_statement index out of range: " + std::to_string(index));
    return *parameters_[static_cast<std::size_t>(index)];
}

void maria_statement::clear()
{
    sql_statement::clear();
    parameters_.clear();
}

int maria_statement::parameter_count()
{
    return stmt_ ? static_cast<int>(mysql_stmt_param_count(stmt_)) : 0;
}

// Binds NULL and still uses up a position, so the values that follow keep their places.
void maria_statement::bind() { bind_at(next_parameter()); }
void maria_statement::bind(bool value) { bind_at(next_parameter(), value); }
void maria_statement::bind(std::int32_t value) { bind_at(next_parameter(), value); }
void maria_statement::bind(std::uint32_t value) { bind_at(next_parameter(), value); }
void maria_statement::bind(std::int64_t value) { bind_at(next_parameter(), value); }
void maria_statement::bind(std::uint64_t value) { bind_at(next_parameter(), value); }
void maria_statement::bind(double value) { bind_at(next_parameter(), value); }
void maria_statement::bind(std::string_view text) { bind_at(next_parameter(), text); }
// Without this overload a string literal would pick bind(bool), because a pointer converts to bool
// ahead of any conversion to string_view.
void maria_statement::bind(const char* text) { bind_at(next_parameter(), text); }
void maria_statement::bind_blob(const void* data, std::int32_t size) { bind_blob_at(next_parameter(), data, size); }
void maria_statement::bind(std::nullptr_t) { bind_at(next_parameter(), nullptr); }
void maria_statement::bind_blob(std::string_view data) { bind_blob_at(next_parameter(), data); }
void maria_statement::bind_blob(const char* data) { bind_blob_at(next_parameter(), data); }

void maria_statement::bind_at(int index)
{
    parameter_bind(index).set_null();
}

void maria_statement::bind_at(int index, bool value)
{
    parameter_bind(index).set(value);
}

void maria_statement::bind_at(int index, std::int32_t value)
{
    parameter_bind(index).set(value);
}

void maria_statement::bind_at(int index, std::uint32_t value)
{
    parameter_bind(index).set(value);
}

void maria_statement::bind_at(int index, std::int64_t value)
{
    parameter_bind(index).set(value);
}

void maria_statement::bind_at(int index, std::uint64_t value)
{
    parameter_bind(index).set(value);
}

void maria_statement::bind_at(int index, double value)
{
    parameter_bind(index).set(value);
}

// The length goes along, so a zero byte inside the text does not cut it short.
void maria_statement::bind_at(int index, std::string_view text)
{
    parameter_bind(index).set_text(text.data(), text.size());
}

void maria_statement::bind_at(int index, const char* text)
{
    // strlen must not be given a null pointer, so null goes on with length 0.
    parameter_bind(index).set_text(text, text ? std::strlen(text) : 0);
}

void maria_statement::bind_blob_at(int index, const void* data, std::int32_t size)
{
    auto& bind = parameter_bind(index);
    // Tested before the cast, which would turn -1 into the largest size_t.
    if (size < 0)
        throw maria_exception("maria_statement blob size out of range: " + std::to_string(size));
    bind.set_blob(data, static_cast<std::size_t>(size));
}

void maria_statement::bind_at(int index, std::nullptr_t)
{
    parameter_bind(index).set_null();
}

void maria_statement::bind_blob_at(int index, std::string_view data)
{
    parameter_bind(index).set_text(data.data(), data.size());
}

void maria_statement::bind_blob_at(int index, const char* data)
{
    parameter_bind(index).set_text(data, data ? std::strlen(data) : 0);
}

} // namespace tav
