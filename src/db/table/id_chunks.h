// Statements that ask about a set of ids, cut into chunks of a few hundred bound ids each (well
// under the bound parameters SQLite and MariaDB take, and few enough that the text stays short),
// and reads bounded by a count of rows. Used by the table units that ask about the users a
// fan-out found rather than a whole audience.
#pragma once

#include "db/sql_statement.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tav {

// Ids bound per statement.
inline constexpr std::size_t ids_per_statement = 256;

// "?,?,...": `ids` placeholders.
std::string id_placeholders(std::size_t ids);

// One statement's share of a set of ids: at most ids_per_statement of them, in order.
struct id_chunk
{
    std::set<std::uint64_t>::const_iterator first;
    std::size_t size = 0;

    // Binds its ids to the next placeholders.
    void bind(sql_statement* statement) const;
};

// The ids cut into chunks of one statement each, in ascending order; none for no ids. The
// chunks point into the set, which must outlive them.
std::vector<id_chunk> chunks_of(const std::set<std::uint64_t>& ids);
std::vector<id_chunk> chunks_of(std::set<std::uint64_t>&&) = delete;

// Binds the count of rows a query bounded by `limit` may give (`limit` and one more, to tell a
// read past it) to its LIMIT placeholder. Held under 2^63: SQLite takes a larger count as a
// negative one, and `limit + 1` must not wrap to 0 for a caller that passes no real bound.
void bind_rows_within(sql_statement* statement, std::size_t limit);

// Binds the row count (bind_rows_within) and runs the query, handing each row to `row`: false
// once it gives more rows than `limit`, where the read stops (that row is not handed on).
template <typename Row>
bool read_rows_within(sql_statement* statement, std::size_t limit, Row&& row)
{
    bind_rows_within(statement, limit);
    statement->run();
    for (std::size_t rows = 0; statement->next();) {
        if (++rows > limit)
            return false;
        row();
    }
    return true;
}

// The same, adding column 0 of each row to `ids`. Rows are counted, not ids: a read that names
// one id twice counts it twice.
bool read_ids_within(sql_statement* statement, std::size_t limit, std::set<std::uint64_t>& ids);

} // namespace tav
