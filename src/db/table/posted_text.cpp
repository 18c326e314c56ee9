#include "db/table/posted_text.h"

#include "db/table/table_statement.h"

namespace tav {

std::optional<posted_text> read_posted_text(sql_query* query)
{
    if (!has_row(query))
        return std::nullopt;
    return posted_text{.id = query->get_uint64(0),
                       .quoted_id = query->get_uint64(1),
                       .files = query->get_uint64(2),
                       .user_id = query->get_uint64(3),
                       .text = std::string(query->get_string_view(4))};
}

} // namespace tav
