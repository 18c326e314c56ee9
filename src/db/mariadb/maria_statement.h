// A prepared MariaDB statement with parameters: the MariaDB form of sql_statement. Each
// parameter has its own maria_bind holding a copy of the value, and every execution sends all
// of them again. A bind outside the parameters throws maria_exception
// "maria_statement index out of range: <i>"; after clear() every bind throws until the next
// prepare. Only a blob given by pointer and size goes out as a BLOB; texts and blobs given as
// a view or C string go out as strings. Owned like sql_query.
#pragma once

#include "db/mariadb/maria_query.h"
#include "db/sql_statement.h"

namespace tav {

class maria_statement : public maria_query, public sql_statement
{
public:
    explicit maria_statement(sql_connection* connection);
    explicit maria_statement(const std::shared_ptr<sql_connection>& connection);
    // Prepared at once: a text that does not prepare throws out of the constructor.
    maria_statement(sql_connection* connection, std::string_view sql);
    maria_statement(const std::shared_ptr<sql_connection>& connection, std::string_view sql);
    ~maria_statement() override;

    void close() override;
    void prepare(std::string_view sql) override;
    // Sends the parameters, then runs the statement.
    int execute() override;

    void bind() override;
    void bind(bool value) override;
    void bind(std::int32_t value) override;
    void bind(std::uint32_t value) override;
    void bind(std::int64_t value) override;
    void bind(std::uint64_t value) override;
    void bind(double value) override;
    void bind(std::string_view text) override;
    void bind(const char* text) override;
    void bind_blob(const void* data, std::int32_t size) override;
    void bind(std::nullptr_t) override;
    void bind_blob(std::string_view data) override;
    void bind_blob(const char* data) override;

    void bind_at(int index) override;
    void bind_at(int index, bool value) override;
    void bind_at(int index, std::int32_t value) override;
    void bind_at(int index, std::uint32_t value) override;
    void bind_at(int index, std::int64_t value) override;
    void bind_at(int index, std::uint64_t value) override;
    void bind_at(int index, double value) override;
    void bind_at(int index, std::string_view text) override;
    void bind_at(int index, const char* text) override;
    void bind_blob_at(int index, const void* data, std::int32_t size) override;
    void bind_at(int index, std::nullptr_t) override;
    void bind_blob_at(int index, std::string_view data) override;
    void bind_blob_at(int index, const char* data) override;

    void clear() override;
    int parameter_count() override;
    // MariaDB offers no expanded text: always empty.
    std::string_view expanded_sql() override { return {}; }

    // The buffer of parameter `index` (from 0).
    maria_bind& parameter_bind(int index);

private:
    void prepare_parameters();
    // The index the next-parameter forms fill; position() grows even when it is out of range.
    int next_parameter() { return position_++; }

    std::vector<std::shared_ptr<maria_bind>> parameters_;
};

} // namespace tav
