// Room text attachments streamed: the stored bytes from an offset in chunks, and the audio
// stream's refusals, by the role bit each needs; the connection then reads the next request.
#include "room_text_fixture.h"

#include "message/room/room_get_text_file_audio_request.h"
#include "message/room/room_get_text_file_audio_response.h"
#include "message/room/room_get_text_file_data_request.h"
#include "message/room/room_get_text_file_data_response.h"

#include <string>
#include <vector>

namespace tav {
namespace {

using test::room_text;

// The single test has client a post a text with a ten-byte attachment and one without, then client
// b asks for that attachment once per table row as raw data and once as audio. Both answers and
// the chunks arrive on b's one connection, so the chunks a row expects must be read before the
// audio request, or its answer would be mistaken for leftover bytes.
class room_text_stream : public test::room_text_fixture
{
};

TEST_F(room_text_stream, an_attachment_by_the_bit_each_stream_needs)
{
    const std::string ten = "0123456789";
    // Both posts must come before the loop, since set_room_role replaces the permissions and no
    // row grants post_texts.
    const std::uint64_t id = post_with(a, {ten});
    const std::uint64_t file = count("SELECT id FROM room_text_file WHERE text_id = " + std::to_string(id));
    const std::uint64_t other = post(a, room_text(1, "no files"));
    const struct
    {
        const char* name;
        std::uint64_t permissions;
        bool admin;
        // The last row pairs the file with the text that has none while granting both bits, so its
        // refusal can't come from a missing permission.
        std::uint64_t text;
        std::uint32_t chunk;
        std::uint64_t offset;
        std::uint8_t data;
        // From offset 2 in chunks of 3, the 8 bytes left arrive as 3, 3 and 2; at offset 10 the
        // request still succeeds, with nothing to send.
        std::vector<std::string> chunks;
        std::uint8_t audio; // 13: let through, but the file is no sound
    } rows[] = {
        {"bit 14, chunks of 4", download_attachments, false, id, 4, 0, 0, {"0123", "4567", "89"}, 3},
        {"bit 14, chunks of 3 from 2", download_attachments, false, id, 3, 2, 0, {"234", "567", "89"}, 3},
        {"an offset at the end", download_attachments, false, id, 4, 10, 0, {}, 3},
        {"bit 3 only", stream_audio, false, id, 4, 0, 3, {}, 13},
        {"administrator", 0, true, id, 16, 0, 0, {ten}, 13},
        {"another text's attachment", download_attachments | stream_audio, false, other, 4, 0, 8, {}, 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        set_room_role(row.permissions);
        // User 2 is b; setting the flag in every row also clears it after the administrator row.
        set_admin(2, row.admin);
        room_get_text_file_data_request data;
        data.id = 1;
        data.channel_id = 1;
        data.room_id = 1;
        data.text_id = row.text;
        data.file_id = file;
        data.chunk_size = row.chunk;
        data.offset = row.offset;
        const auto answer = b.ask<room_get_text_file_data_response>(data);
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.data);
        std::uint64_t expected = 0;
        for (const auto& chunk : row.chunks)
            expected += chunk.size();
        // A refused request must announce 0 bytes, as its row lists no chunks.
        EXPECT_EQ(answer->remaining, expected);
        for (const auto& chunk : row.chunks)
            EXPECT_EQ(b.read_chunk(), chunk);

        room_get_text_file_audio_request audio;
        audio.id = 1;
        audio.channel_id = 1;
        audio.room_id = 1;
        audio.text_id = row.text;
        audio.file_id = file;
        audio.bit_rate = -1000;
        audio.buffer_duration = 60;
        audio.frame_duration = 20;
        const auto sound = b.ask<room_get_text_file_audio_response>(audio);
        ASSERT_TRUE(sound);
        EXPECT_EQ(code(sound->status), row.audio);
        EXPECT_TRUE(b.reads_requests());
    }
}

} // namespace
} // namespace tav
