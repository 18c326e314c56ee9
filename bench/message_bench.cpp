// A page of texts is the largest body the server sends often (a room's texts, 16 a page),
// and the one it reads back most from stored notifications: pack and unpack of that page
// bound the codec's cost per request.
#include "message/data_factory.h"
#include "message/data_response.h"
#include "message/records.h"
#include "message/room/room_get_texts_response.h"
#include "message/wire_codec.h"

#include <benchmark/benchmark.h>

namespace tav {

namespace {

// CRTP: the class hands itself to message_codec, and the constructor passes it message_type and
// the room area. The texts are the single field it adds to those of data_response, so the timings
// are nearly all the cost of the texts.
class texts_response final : public message_codec<texts_response, data_response>
{
public:
    static constexpr data_type message_type = data_type::get_texts;
    std::vector<std::shared_ptr<text_data>> texts;
    static constexpr auto wire() { return fields<texts_response, data_response>(&texts_response::texts); }
    texts_response() : message_codec(message_type, data_area::room) {}
};

} // namespace

// An explicit instantiation has to stand in the template's own namespace, so the unnamed namespace
// is closed before it and reopened after.
template class message_codec<texts_response, data_response>;

namespace {

std::shared_ptr<text_data> typical_text(std::uint64_t id)
{
    auto text = std::make_shared<text_data>(id);
    text->text = "A typical chat line of some sixty bytes, give or take a word.";
    // Filler of 64 bytes, not computed from the text.
    text->signature = std::string(64, 's');
    text->created = text->modified = 1700000000000 + id;
    text->owner_id = 42;
    text->mentions[0] = {7, "ada"};
    // On a page of 16, the ids 4, 8, 12 and 16 carry a file, so a quarter of the texts do.
    if (id % 4 == 0) {
        auto file = std::make_shared<file_data>();
        file->id = id;
        file->hash = std::string(64, 'h');
        file->name = "photo.jpg";
        file->size = 250000;
        text->files.push_back(file);
    }
    return text;
}

texts_response typical_page()
{
    texts_response page;
    for (std::uint64_t id = 1; id <= 16; ++id)
        page.texts.push_back(typical_text(id));
    return page;
}

void pack_text_page(benchmark::State& state)
{
    // Built before the loop, so that only serialize() is timed.
    const texts_response page = typical_page();
    for (auto _ : state)
        benchmark::DoNotOptimize(page.serialize());
}
BENCHMARK(pack_text_page);

void unpack_text_page(benchmark::State& state)
{
    const std::string frame = typical_page().serialize();
    for (auto _ : state) {
        // A new page each round, so no round unpacks into texts left by the last; making and
        // freeing it is part of the time.
        texts_response page;
        page.deserialize(frame);
        benchmark::DoNotOptimize(page.texts.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(unpack_text_page);

// The room page at its heaviest: 32 texts, each quoting another, with 4 attachments and 4
// mentions, in the room area's own response class. Items are messages.
std::shared_ptr<text_data> loaded_text(std::uint64_t id)
{
    auto text = typical_text(id);
    // Drops the photo that every fourth id brings, leaving exactly four files on each text.
    text->files.clear();
    for (std::uint32_t i = 0; i < 4; ++i) {
        auto file = std::make_shared<file_data>();
        // Ids stay distinct across the page: text 1 has files 10 to 13, text 2 has 20 to 23.
        file->id = id * 10 + i;
        file->hash = std::string(64, 'h');
        file->image_hash = std::string(64, 'i');
        file->name = "attachment.jpg";
        file->size = 250000;
        text->files.push_back(file);
        // Keys 0, 8, 16 and 24. Key 0 replaces the mention typical_text made, so there are four
        // and not five.
        text->mentions[i * 8] = {100 + i, "user name"};
    }
    // Quotes typical_text, since loaded_text here would recurse without end. The added 1000 keeps
    // quoted ids (1001 to 1032) apart from the page's own.
    text->quoted = typical_text(id + 1000);
    return text;
}

room_get_texts_response loaded_room_page()
{
    room_get_texts_response page;
    page.channel_id = 3;
    page.room_id = 9;
    for (std::uint64_t id = 1; id <= 32; ++id)
        page.texts.push_back(loaded_text(id));
    return page;
}

void pack_room_texts_response(benchmark::State& state)
{
    const room_get_texts_response page = loaded_room_page();
    for (auto _ : state)
        benchmark::DoNotOptimize(page.serialize());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(pack_room_texts_response);

void read_room_texts_response(benchmark::State& state)
{
    const std::string frame = loaded_room_page().serialize();
    // make_data gets the frame alone, so finding the message class from the bytes is timed too,
    // unlike in unpack_text_page, which names its class.
    for (auto _ : state)
        benchmark::DoNotOptimize(make_data(frame));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(read_room_texts_response);

} // namespace
} // namespace tav
