#include "db/table/record_weight.h"

#include "message/data_object.h"

namespace tav {

std::uint64_t record_bytes_without_texts(const data_object& empty, std::uint64_t texts_and_lists)
{
    constexpr std::uint64_t header_growth = 4;
    return empty.packed_size() + header_growth * texts_and_lists;
}

} // namespace tav
