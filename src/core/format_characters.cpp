#include "core/format_characters.h"

#include <algorithm>

namespace tav {

bool is_format_character(char32_t point)
{
    // The first range that ends at or after the point: the point is in it or in none.
    const auto range = std::lower_bound(format_characters.begin(), format_characters.end(), point,
                                        [](const code_point_range& r, char32_t p) { return r.last < p; });
    return range != format_characters.end() && range->first <= point;
}

} // namespace tav
