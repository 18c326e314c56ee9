// The factories through which table code makes its queries, statements and transactions on
// a leased connection. The classes follow the connection's backend. A query keeps its text
// as a view: the caller keeps the characters alive while the query lives. A factory with a
// text throws what preparing throws (sql_exception, logged with the text) and returns
// nothing then. The shared-pointer forms answer an empty pointer for an empty connection.
#pragma once

#include <memory>
#include <string_view>

namespace tav {

class sql_connection;
class sql_query;
class sql_statement;
class sql_transaction;

std::shared_ptr<sql_query> sql_create_query(sql_connection* connection);
std::shared_ptr<sql_query> sql_create_query(const std::shared_ptr<sql_connection>& connection);
std::shared_ptr<sql_query> sql_prepare_query(sql_connection* connection, std::string_view sql);
std::shared_ptr<sql_query> sql_prepare_query(const std::shared_ptr<sql_connection>& connection, std::string_view sql);

std::shared_ptr<sql_statement> sql_create_statement(sql_connection* connection);
std::shared_ptr<sql_statement> sql_create_statement(const std::shared_ptr<sql_connection>& connection);
std::shared_ptr<sql_statement> sql_prepare_statement(sql_connection* connection, std::string_view sql);
std::shared_ptr<sql_statement> sql_prepare_statement(const std::shared_ptr<sql_connection>& connection,
                                                     std::string_view sql);

// Not begun: the caller calls begin().
std::shared_ptr<sql_transaction> sql_create_transaction(sql_connection* connection);
std::shared_ptr<sql_transaction> sql_create_transaction(const std::shared_ptr<sql_connection>& connection);

} // namespace tav
