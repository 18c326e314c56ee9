// Users read together with their roles, so that clients see role names, colours and
// limits. The top-role family gives each user at most its first role by rank (roles without a
// rank last, a tie to the lowest role id), and its lists end their order on the user's id; the
// all-roles family every role, by rank, then name. all_roles false joins only visible roles (and, in
// the viewer forms, also every role of the viewer's own record). The forms with a viewer
// mark the viewer's own record and report the viewer's muted state toward each user. Each
// has a form on the caller's leased connection and a pooled form that leases its own. A
// database failure throws sqlite_exception.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tav {

class sql_connection;
class user_data;

// Empty when no user has the id or raw hash.
std::shared_ptr<user_data> user_get_with_top_role(sql_connection* connection, std::uint64_t id, bool all_roles);
std::shared_ptr<user_data> user_get_with_top_role(sql_connection* connection, std::uint64_t id,
                                                  std::uint64_t viewer_id, bool all_roles);
std::shared_ptr<user_data> user_get_with_top_role(std::uint64_t id, bool all_roles);
std::shared_ptr<user_data> user_get_with_top_role(std::uint64_t id, std::uint64_t viewer_id, bool all_roles);
std::shared_ptr<user_data> user_get_with_roles(sql_connection* connection, std::uint64_t id, bool all_roles);
std::shared_ptr<user_data> user_get_with_roles(sql_connection* connection, std::uint64_t id, std::uint64_t viewer_id,
                                               bool all_roles);
std::shared_ptr<user_data> user_get_with_roles(std::uint64_t id, bool all_roles);
std::shared_ptr<user_data> user_get_with_roles(std::uint64_t id, std::uint64_t viewer_id, bool all_roles);

std::shared_ptr<user_data> user_get_by_hash_with_top_role(sql_connection* connection, std::string_view hash,
                                                          bool all_roles);
std::shared_ptr<user_data> user_get_by_hash_with_top_role(sql_connection* connection, std::string_view hash,
                                                          std::uint64_t viewer_id, bool all_roles);
std::shared_ptr<user_data> user_get_by_hash_with_top_role(std::string_view hash, bool all_roles);
std::shared_ptr<user_data> user_get_by_hash_with_top_role(std::string_view hash, std::uint64_t viewer_id,
                                                          bool all_roles);
std::shared_ptr<user_data> user_get_by_hash_with_roles(sql_connection* connection, std::string_view hash,
                                                       bool all_roles);
std::shared_ptr<user_data> user_get_by_hash_with_roles(sql_connection* connection, std::string_view hash,
                                                       std::uint64_t viewer_id, bool all_roles);
std::shared_ptr<user_data> user_get_by_hash_with_roles(std::string_view hash, bool all_roles);
std::shared_ptr<user_data> user_get_by_hash_with_roles(std::string_view hash, std::uint64_t viewer_id,
                                                       bool all_roles);

// Pages count rows: 16 users in the top-role family, 16 role rows in the all-roles family
// (a user's roles may straddle two pages).
std::vector<std::shared_ptr<user_data>> user_get_page_with_top_role(sql_connection* connection, std::uint64_t offset,
                                                                    bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_page_with_top_role(sql_connection* connection, std::uint64_t offset,
                                                                    std::uint64_t viewer_id, bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_page_with_top_role(std::uint64_t offset, bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_page_with_top_role(std::uint64_t offset, std::uint64_t viewer_id,
                                                                    bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_page_with_roles(sql_connection* connection, std::uint64_t offset,
                                                                 bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_page_with_roles(sql_connection* connection, std::uint64_t offset,
                                                                 std::uint64_t viewer_id, bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_page_with_roles(std::uint64_t offset, bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_page_with_roles(std::uint64_t offset, std::uint64_t viewer_id,
                                                                 bool all_roles);

std::vector<std::shared_ptr<user_data>> user_get_all_with_top_role(sql_connection* connection, bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_all_with_top_role(sql_connection* connection,
                                                                   std::uint64_t viewer_id, bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_all_with_top_role(bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_all_with_top_role(std::uint64_t viewer_id, bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_all_with_roles(sql_connection* connection, bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_all_with_roles(sql_connection* connection, std::uint64_t viewer_id,
                                                                bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_all_with_roles(bool all_roles);
std::vector<std::shared_ptr<user_data>> user_get_all_with_roles(std::uint64_t viewer_id, bool all_roles);

// The first `user_search_limit` active users whose name or base-58 hash contains the text
// ('%' and '_' are wildcards): by top role as the page orders them, or by name with all
// their roles. None for a text longer than the database takes as a pattern.
std::vector<std::shared_ptr<user_data>> user_search_with_top_role(sql_connection* connection, std::string_view text,
                                                                  bool all_roles);
std::vector<std::shared_ptr<user_data>> user_search_with_top_role(sql_connection* connection, std::string_view text,
                                                                  std::uint64_t viewer_id, bool all_roles);
std::vector<std::shared_ptr<user_data>> user_search_with_top_role(std::string_view text, bool all_roles);
std::vector<std::shared_ptr<user_data>> user_search_with_top_role(std::string_view text, std::uint64_t viewer_id,
                                                                  bool all_roles);
std::vector<std::shared_ptr<user_data>> user_search_with_roles(sql_connection* connection, std::string_view text,
                                                               bool all_roles);
std::vector<std::shared_ptr<user_data>> user_search_with_roles(sql_connection* connection, std::string_view text,
                                                               std::uint64_t viewer_id, bool all_roles);
std::vector<std::shared_ptr<user_data>> user_search_with_roles(std::string_view text, bool all_roles);
std::vector<std::shared_ptr<user_data>> user_search_with_roles(std::string_view text, std::uint64_t viewer_id,
                                                               bool all_roles);

} // namespace tav
