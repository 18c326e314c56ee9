// Listings cut to one answer frame. A page or search is a window of records (16 texts, 33
// around an anchor, 128 matches, a whole folder), and nothing bounds a record so that one
// frame always holds the whole window: the answer keeps the records that fit, in the
// listing's order, so that the client continues from the last one it got and loses none. A
// page around an anchor keeps the anchor, whose absence would read as a text that is gone,
// and the records nearest to it. Stateless; any thread may call it.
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

// A page around an anchor: records in ascending id order, the anchor among them when it is a
// record of the listing. Keeps the anchor and cuts from both ends, the end farther from it
// first (the newer end on a tie), until the records' packed bounds fit the room the response
// leaves once its list is empty, then takes back the nearest records cut that still fit, so
// that neither neighbour of the page would; without the anchor the cut centres on where it
// would stand. The anchor, or without it the record nearest to its place, is kept even when no
// frame holds it alone, so that the frame answers 7 rather than a page that reads as the text
// being gone.
template <class Response, class Record>
void keep_around(Response& response, std::vector<std::shared_ptr<Record>>& list, std::uint64_t anchor_id)
{
    std::vector<std::uint64_t> bytes;
    bytes.reserve(list.size());
    std::uint64_t total = 0;
    std::size_t centre = list.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
        bytes.push_back(list[i] ? list[i]->packed_size() : 1);
        total += bytes.back();
        if (centre == list.size() && list[i] && list[i]->id >= anchor_id)
            centre = i;
    }
    const std::size_t anchored = centre < list.size() && list[centre]->id == anchor_id ? 1 : 0;
    // Measured with the list moved out, as for any other page: the room is what the response
    // leaves beside the records, not beside the records already in it.
    auto records = std::move(list);
    list.clear();
    const std::uint64_t room = listing_room(response, 1);
    list = std::move(records);
    std::size_t first = 0;
    std::size_t end = list.size();
    while (total > room) {
        const std::size_t older = centre - first;
        const std::size_t newer = end - centre - anchored;
        if (older + newer <= 1 - anchored)
            break;
        total -= newer >= older ? bytes[--end] : bytes[first++];
    }
    // Of texts of mixed sizes, one cut while the window still outgrew the room may fit beside
    // what is left once a larger one went: the nearest are taken back, the side with fewer
    // records first (the older on a tie), while one fits.
    while (total <= room) {
        const bool older_fits = first > 0 && bytes[first - 1] <= room - total;
        const bool newer_fits = end < list.size() && bytes[end] <= room - total;
        if (older_fits && (!newer_fits || centre - first <= end - centre - anchored))
            total += bytes[--first];
        else if (newer_fits)
            total += bytes[end++];
        else
            break;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(end), list.end());
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(first));
}

} // namespace tav
