// Listings cut to one answer frame. A page or search is a window of records (16 texts, 33
// around an anchor, 128 matches, a whole folder), and nothing bounds a record so that one
// frame always holds the whole window: the answer keeps the records that fit, in the
// listing's order, so that the client continues from the last one it got and loses none.
// Stateless; any thread may call it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace tav {

class data;

// The bytes one answer frame leaves for `lists` lists beside the response as it stands (its
// padding counted at its widest); 0 when it leaves none.
std::uint64_t listing_room(const data& response, std::size_t lists);

// Keeps the front of each list, the lists taken in the order given, while the records' packed
// bounds fit the room the response leaves once its lists are empty. The first record that
// does not fit ends the listing: it goes with everything after it, in its list and in the
// lists that follow. A first record that no frame holds even alone is kept, so that the
// frame answers 7 rather than an empty page that reads as the end of the listing.
template <class Response, class... Records>
void keep_what_fits(Response& response, std::vector<std::shared_ptr<Records>>&... lists)
{
    auto taken = std::make_tuple(std::move(lists)...);
    (lists.clear(), ...);
    std::uint64_t room = listing_room(response, sizeof...(lists));
    bool first = true;
    bool full = false;
    const auto refill = [&](auto& list, auto& records) {
        for (auto& record : records) {
            const std::uint64_t bytes = record ? record->packed_size() : 1;
            full = full || (bytes > room && !first);
            if (full)
                return;
            room -= std::min(bytes, room);
            first = false;
            list.push_back(std::move(record));
        }
    };
    std::apply([&](auto&... records) { (refill(lists, records), ...); }, taken);
}

} // namespace tav
