// Room file streams end to end: the stored bytes from an offset, and the stored file as Opus
// audio, with their refusals; after each the connection reads the next request.
#include "room_file_fixture.h"

#include "core/file_util.h"
#include "message/opus_data.h"
#include "message/room/room_get_file_audio_data_response.h"
#include "message/room/room_get_file_audio_request.h"
#include "message/room/room_get_file_audio_response.h"
#include "message/room/room_get_file_data_request.h"
#include "message/room/room_get_file_data_response.h"

#include <opus/opus.h>
#include <sndfile.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace tav {
namespace {

// A stream follows its answer on the same connection, so a test must read it to the end before
// that client asks anything else. File data comes as raw chunks whose total the answer announces;
// audio comes as batches of packets closed by an empty one.
class room_file_stream : public test::room_file_fixture
{
protected:
    // Reads only the answer and leaves the chunks on the connection for the caller. The channel is
    // picked to fit the room, so a refusal comes from the access rules and not from a mismatched
    // pair.
    std::shared_ptr<room_get_file_data_response> ask_data(test::text_client& client, std::uint64_t room,
                                                          std::uint64_t file, std::uint32_t chunk,
                                                          std::uint64_t offset)
    {
        room_get_file_data_request request;
        request.id = 1;
        request.channel_id = room == secret_room_id ? secret_channel_id : channel_id;
        request.room_id = room;
        request.file_id = file;
        request.chunk_size = chunk;
        request.offset = offset;
        return client.ask<room_get_file_data_response>(request);
    }

    // The defaults give three packets a batch, 60 / 20. The position is counted in packets, not in
    // time or bytes. The file comes first so that a row can be as short as {stereo}.
    struct audio_ask
    {
        std::uint64_t file = 0;
        std::uint32_t frame_duration = 20;
        std::uint32_t buffer_duration = 60;
        std::uint32_t position = 0;
    };

    // Reads only the answer; after a success the caller must take the stream off the connection
    // with batches().
    std::shared_ptr<room_get_file_audio_response> ask_audio(test::text_client& client, const audio_ask& asked)
    {
        room_get_file_audio_request request;
        request.id = 1;
        request.channel_id = channel_id;
        request.room_id = room_id;
        request.file_id = asked.file;
        request.bit_rate = -1000;
        request.buffer_duration = asked.buffer_duration;
        request.position = asked.position;
        request.frame_duration = asked.frame_duration;
        return client.ask<room_get_file_audio_response>(request);
    }

    // A sine of `frames` frames, stored and named by a room file of Al.
    std::uint64_t add_sound(int rate, int channels, sf_count_t frames)
    {
        // Every sound is written to this same path. That is fine because its bytes are copied into
        // the store before the next call overwrites it.
        const std::string written = folder / "sound.wav";
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(written.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        // Samples are interleaved, one per channel in each frame. Zero frames leave the vector
        // empty and still produce a valid WAV file with only its header.
        std::vector<float> samples(static_cast<std::size_t>(frames * channels));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
        // Takes a count of frames, not samples; passing samples.size() would read beyond the
        // vector for anything but mono.
        sf_writef_float(file, samples.data(), frames);
        // Must come before the file is read back, since closing flushes the data and completes the
        // header.
        sf_close(file);
        return add_file(room_id, store_bytes(read_file(tav::path(written))), "sound.wav", a_id);
    }

    // The batch sizes of the stream that follows an answer, its empty end batch included.
    std::vector<std::size_t> batches(test::text_client& client, std::vector<std::string>* packets = nullptr)
    {
        std::vector<std::size_t> sizes;
        while (true) {
            // A missing message ends the loop without the final 0, so a stream that breaks off
            // differs from a complete one in the returned sizes.
            const auto batch = client.read_as<room_get_file_audio_data_response>();
            if (!batch)
                break;
            EXPECT_EQ(batch->type, code(data_type::get_file_audio_data));
            sizes.push_back(batch->packets.size());
            for (const auto& packet : batch->packets) {
                if (packets)
                    packets->emplace_back(reinterpret_cast<const char*>(packet->data()), packet->size());
            }
            // The empty batch is the end mark. Its 0 has already been recorded, so a complete
            // stream always ends in 0.
            if (batch->packets.empty())
                break;
        }
        return sizes;
    }
};

TEST_F(room_file_stream, data_from_an_offset_and_its_refusals)
{
    const std::string ten = "0123456789";
    // The row keeps add_file's default size of 0, yet the answers below announce the real length,
    // so that figure comes from the stored bytes and not from the row.
    const std::uint64_t file = add_file(room_id, store_bytes(ten), "ten", a_id);
    const std::uint64_t big = add_file(room_id, store_bytes(test::file_bytes(3 * 1024 * 1024)), "big", a_id);
    const std::string gone_digest = store_bytes("gone");
    const std::uint64_t gone = add_file(room_id, gone_digest, "gone", a_id);
    // Deletes the bytes but keeps the row and its digest, which gives status 13; a row that never
    // had a digest gives 8.
    remove_file(path(store->stored_path(gone_digest)));
    const std::uint64_t unstored = add_file(room_id, "", "unstored", a_id);
    const std::uint64_t elsewhere = add_file(other_room_id, store_bytes("elsewhere"), "e", a_id);
    const std::uint64_t secret = add_file(secret_room_id, store_bytes("secret"), "s", admin_id);
    // Only Al's role holds the download bit; the administrator's flag passes without it.
    set_permissions(10, 0x8 | 0x10);
    only_role(a_id, 10);
    set_permissions(1, 0x10);
    // The chunks are the sizes expected on the connection, and their sum is what the answer must
    // announce. From offset 3, ten bytes leave 7, sent as 4 and 3. An oversized chunk request is
    // cut to 1,048,548 bytes, so the 3,145,728 bytes of the big file take three full chunks and
    // one of 84. An offset at or past the end is no error: status 0 and nothing to send.
    const struct
    {
        const char* name;
        test::text_client* client;
        std::uint64_t room;
        std::uint64_t file;
        std::uint32_t chunk;
        std::uint64_t offset;
        std::uint8_t status;
        std::vector<std::size_t> chunks;
    } rows[] = {
        {"offset 3, chunk 4", &a, room_id, file, 4, 3, 0, {4, 3}},
        {"the whole file in one chunk", &a, room_id, file, 64, 0, 0, {10}},
        {"offset at the end", &a, room_id, file, 4, 10, 0, {}},
        {"offset past the end", &a, room_id, file, 4, 11, 0, {}},
        {"a chunk size past one frame", &a, room_id, big, 0xffffffff, 0, 0,
         {1'048'548, 1'048'548, 1'048'548, 3'145'728 - 3 * 1'048'548}},
        {"a missing stored file", &a, room_id, gone, 4, 0, 13, {}},
        {"a file without a stored digest", &a, room_id, unstored, 4, 0, 8, {}},
        {"a file of another room", &a, room_id, elsewhere, 4, 0, 8, {}},
        {"a room without access", &a, secret_room_id, secret, 4, 0, 3, {}},
        {"no download bit", &b, room_id, file, 4, 0, 3, {}},
        {"the administrator without the bit", &admin, room_id, file, 4, 0, 0, {4, 4, 2}},
        {"the administrator in a secret room", &admin, secret_room_id, secret, 4, 0, 0, {4, 2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto answer = ask_data(*row.client, row.room, row.file, row.chunk, row.offset);
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.status);
        EXPECT_EQ(answer->remaining, std::accumulate(row.chunks.begin(), row.chunks.end(), std::uint64_t{0}));
        std::string received;
        // The rows share three connections, so each must take its whole stream off; a chunk left
        // over would get in the way of the request check at the end of the row.
        for (const std::size_t chunk : row.chunks) {
            const std::string bytes = row.client->read_chunk();
            EXPECT_EQ(bytes.size(), chunk);
            received += bytes;
        }
        // Rows without chunks are skipped also because substr(11) on ten characters would throw.
        if (row.file == file && !row.chunks.empty()) {
            EXPECT_EQ(received, ten.substr(row.offset));
        }
        EXPECT_TRUE(row.client->reads_requests()) << "the next request is read after the stream";
    }
}

TEST_F(room_file_stream, audio_figures_batches_and_refusals)
{
    // The rates are chosen around those Opus knows (8, 12, 16, 24 and 48 kHz): 44,100 and 11,025
    // lie between them, 96,000 lies above, and 8,000 fits exactly.
    const std::uint64_t stereo = add_sound(44100, 2, 44100);
    const std::uint64_t low = add_sound(11025, 1, 11025);
    const std::uint64_t high = add_sound(96000, 1, 9600);
    const std::uint64_t silent = add_sound(8000, 1, 0);
    const std::uint64_t text = add_file(room_id, store_bytes("not a sound at all"), "t.wav", a_id);
    const std::uint64_t three = add_sound(8000, 3, 800);
    // The sample rate is the next Opus rate up from the file's, or 48,000 above that. The frame
    // size is the frame duration at that rate, and the packet count is the file's frames divided
    // by it, rounded up: 44,100 / 960 gives 46, 11,025 / 240 also 46, 9,600 / 960 gives 10. From
    // packet 40 the answer counts only the 6 left. Batches of {0} mean an empty stream, {} means
    // no stream at all.
    const struct
    {
        const char* name;
        audio_ask asked;
        std::uint8_t status;
        std::uint32_t channels, packets, frame_size, sample_rate, file_sample_rate;
        std::vector<std::size_t> batches;
    } rows[] = {
        // 44,100 frames in packets of 20 ms at the file's rate: 46 packets (the last short).
        {"44.1 kHz stereo", {stereo}, 0, 2, 46, 960, 48000, 44100, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 0}},
        {"11,025 Hz", {low, 20, 1000}, 0, 1, 46, 240, 12000, 11025, {46, 0}},
        {"96 kHz", {high, 20, 200}, 0, 1, 10, 960, 48000, 96000, {10, 0}},
        {"from packet 40", {stereo, 20, 60, 40}, 0, 2, 6, 960, 48000, 44100, {3, 3, 0}},
        {"no frames", {silent}, 0, 1, 0, 160, 8000, 8000, {0}},
        {"not sound", {text}, 13, 0, 0, 0, 0, 0, {}},
        // Sound Opus cannot carry, which any client may upload: its file refused, no failure of ours.
        {"three channels", {three}, 13, 0, 0, 0, 0, 0, {}},
        {"a frame duration Opus cannot encode", {stereo, 7}, 9, 0, 0, 0, 0, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto answer = ask_audio(a, row.asked);
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.status);
        EXPECT_EQ(answer->channels, row.channels);
        EXPECT_EQ(answer->packets, row.packets);
        EXPECT_EQ(answer->frame_size, row.frame_size);
        EXPECT_EQ(answer->sample_rate, row.sample_rate);
        EXPECT_EQ(answer->file_sample_rate, row.file_sample_rate);
        // A refusal is not followed even by the empty end batch, so reading here would wait for a
        // message that does not come.
        if (!row.batches.empty()) {
            EXPECT_EQ(batches(a), row.batches);
        }
        EXPECT_TRUE(a.reads_requests()) << "the next request is read after the stream";
    }
}

TEST_F(room_file_stream, audio_packets_decode)
{
    // 9,600 frames at 960 a packet make ten packets, in batches of five (100 / 20).
    const std::uint64_t stereo = add_sound(48000, 2, 9600);
    const auto answer = ask_audio(a, {stereo, 20, 100});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, data_status::none);
    std::vector<std::string> packets;
    batches(a, &packets);
    // Without this check, an empty stream would pass the decoding loop untested.
    ASSERT_EQ(packets.size(), answer->packets);
    int error = 0;
    // One decoder takes all packets in order, because Opus carries state from one packet to the
    // next.
    OpusDecoder* decoder = opus_decoder_create(48000, 2, &error);
    ASSERT_EQ(error, OPUS_OK);
    // 5,760 samples per channel are 120 ms at 48 kHz, the longest an Opus packet can be, so the
    // buffer fits any packet. The decoder returns samples per channel, hence 960 for 20 ms of
    // stereo.
    std::vector<opus_int16> pcm(5760 * 2);
    for (const auto& packet : packets) {
        EXPECT_EQ(opus_decode(decoder, reinterpret_cast<const unsigned char*>(packet.data()),
                              static_cast<opus_int32>(packet.size()), pcm.data(), 5760, 0),
                  960);
    }
    opus_decoder_destroy(decoder);
}

TEST_F(room_file_stream, audio_needs_the_download_bit_and_room_access)
{
    const std::uint64_t sound = add_sound(8000, 1, 800);
    // SetUp gave role 1 both bits; this takes the download bit from every user without a role, Al
    // and the administrator included.
    set_permissions(1, 0x10);
    EXPECT_EQ(ask_audio(a, {sound})->status, data_status::invalid_access);
    EXPECT_EQ(ask_audio(admin, {sound})->status, data_status::none) << "the administrator flag passes";
    // 800 frames at 160 a packet (20 ms at 8 kHz) make five packets: a batch of three, one of two,
    // and the end mark.
    EXPECT_EQ(batches(admin), (std::vector<std::size_t>{3, 2, 0}));
    EXPECT_TRUE(admin.reads_requests());
}

} // namespace
} // namespace tav
