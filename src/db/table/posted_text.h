// A text as its author's nonce (the timestamp of the request that posted it) finds it again,
// with what tells that post sent once more from another post that reuses the nonce. The text
// units read it with one statement whose columns are, in order: id, quoted_id, the count of
// the text's attachment rows, the user it was posted toward (0 where the key holds it) and
// text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tav {

class sql_query;

struct posted_text
{
    std::uint64_t id = 0;
    // 0 for none, and for a quote removed since.
    std::uint64_t quoted_id = 0;
    std::uint64_t files = 0;
    std::uint64_t user_id = 0;
    std::string text;
};

// Runs the bound query: its first row, or empty without one.
std::optional<posted_text> read_posted_text(sql_query* query);

} // namespace tav
