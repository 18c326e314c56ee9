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

// Not begun: the caller calls begin(). A transaction is for a change, which waits its turn
// beside another writer: on SQLite begin takes the write lock (BEGIN IMMEDIATE), waiting for
// another writer as long as the busy timeout; a deferred one that read first would have its
// first write refused at once, with no wait, whenever another connection wrote meanwhile. On
// MariaDB each write waits for the rows another transaction holds, up to the lock-wait timeout.
std::shared_ptr<sql_transaction> sql_create_transaction(sql_connection* connection);
std::shared_ptr<sql_transaction> sql_create_transaction(const std::shared_ptr<sql_connection>& connection);

} // namespace tav
