// A prepared SQLite statement with parameters: the SQLite form of sql_statement. Texts and
// blobs are bound with SQLITE_TRANSIENT, so SQLite copies them. A failing bind or clear
// logs the statement's text and throws sqlite_exception. Owned like sql_query.
#pragma once

#include "db/sql_statement.h"
#include "db/sqlite/sqlite_query.h"

namespace tav {

class sqlite_statement : public sqlite_query, public sql_statement
{
public:
    explicit sqlite_statement(sql_connection* connection);
    explicit sqlite_statement(const std::shared_ptr<sql_connection>& connection);
    // Prepared at once: a text that does not prepare throws out of the constructor.
    sqlite_statement(sql_connection* connection, std::string_view sql);
    sqlite_statement(const std::shared_ptr<sql_connection>& connection, std::string_view sql);
    ~sqlite_statement() override;

    void close() override;
    void prepare(std::string_view sql) override;
    int run() override;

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
    std::string_view expanded_sql() override;

private:
    // SQLite numbers parameters from 1.
    int next_parameter() { return ++position_; }
    void check(int result);
    void release_expanded();

    char* expanded_ = nullptr;
};

} // namespace tav
