#include "db/table/id_chunks.h"

#include <algorithm>
#include <iterator>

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
    chunks.reserve((ids.size() + ids_per_statement - 1) / ids_per_statement);
    for (auto from = ids.begin(); from != ids.end();) {
        const auto size = std::min<std::size_t>(ids_per_statement, std::distance(from, ids.end()));
        chunks.push_back({from, size});
        std::advance(from, size);
    }
    return chunks;
}

bool read_ids_within(sql_statement* statement, std::size_t limit, std::set<std::uint64_t>& ids)
{
    statement->bind(static_cast<std::uint64_t>(limit) + 1);
    statement->run();
    std::size_t rows = 0;
    while (statement->next()) {
        if (++rows > limit)
            return false;
        ids.insert(statement->get_uint64(0));
    }
    return true;
}

} // namespace tav
