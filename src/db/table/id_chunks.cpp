/*
 * Cuts a set of ids into runs that each fit one statement, makes the placeholders and binds the
 * ids for a run, and reads rows up to a limit. The placeholder count and the chunk size must
 * agree.
 */
#include "db/table/id_chunks.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace tav {

std::string id_placeholders(std::size_t ids)
{
    std::string list;
    list.reserve(ids * 2);
    for (std::size_t i = 0; i < ids; ++i)
        list += i == 0 ? "?" : ",?";
    return list;
}

void id_chunk::bind(sql_statement* statement) const
{
    auto id = first;
    for (std::size_t i = 0; i < size; ++i, ++id)
        statement->bind(*id);
}

std::vector<id_chunk> chunks_of(const std::set<std::uint64_t>& ids)
{
    std::vector<id_chunk> chunks;
    // Rounded up: 257 ids give (257 + 255) / 256 = 2 chunks, of 256 ids and 1.
    chunks.reserve((ids.size() + ids_per_statement - 1) / ids_per_statement);
    // Counted down, not measured: a set's distance is a walk.
    auto from = ids.begin();
    for (std::size_t left = ids.size(); left > 0;) {
        const auto size = std::min(ids_per_statement, left);
        chunks.push_back({from, size});
        std::advance(from, size);
        left -= size;
    }
    return chunks;
}

void bind_rows_within(sql_statement* statement, std::size_t limit)
{
    constexpr std::uint64_t most = std::numeric_limits<std::int64_t>::max();
    const auto bound = static_cast<std::uint64_t>(limit);
    // A limit of 10 binds 11; one of 2^63 - 1 or more binds 2^63 - 1.
    statement->bind(bound < most ? bound + 1 : most);
}

bool read_ids_within(sql_statement* statement, std::size_t limit, std::set<std::uint64_t>& ids)
{
    return read_rows_within(statement, limit, [&] { ids.insert(statement->get_uint64(0)); });
}

} // namespace tav
