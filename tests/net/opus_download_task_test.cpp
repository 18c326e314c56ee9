/*
 * Writes sine waves to audio files, turns them into Opus packets with the download task, and
 * decodes these with libopus to compare them with the file's samples. A stream takes this path:
 * set the task's fields, call open(), after which the rate, frame size and packet counts are
 * known, then call read() until it returns an empty batch. Other tests cover start positions,
 * pipes, limits on durations, input that cannot be streamed, and the encoder on its own.
 */
#include "core/temp_folder.h"
#include "message/opus_data.h"
#include "net/opus_download_task.h"
#include "net/opus_encoder.h"
#include "net/tcp_async_socket.h"

#include <gtest/gtest.h>

#include <opus/opus.h>
#include <sndfile.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tav::test {
namespace {

constexpr int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int vorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

// A sine of its own pitch on each channel, so that mixed or swapped channels show.
void write_sine(const std::string& path, int format, int rate, int channels, sf_count_t frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] =
                0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 300.0 * (c + 1) * static_cast<double>(i) / rate));
    EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    sf_close(file);
}

// The file's samples as libsndfile reads them (for a lossy format, what the task encodes).
std::vector<float> read_samples(const std::string& path)
{
    // Zeroed, since libsndfile wants the format field to be 0 when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    // Cut to the frames actually delivered, which may be fewer than the header gives.
    samples.resize(static_cast<std::size_t>(sf_readf_float(file, samples.data(), info.frames) * info.channels));
    sf_close(file);
    return samples;
}

struct stream
{
    std::vector<std::string> packets;
    std::vector<std::size_t> batches;
};

stream read_stream(opus_download_task& task)
{
    stream result;
    for (auto batch = task.read(); !batch.empty(); batch = task.read()) {
        result.batches.push_back(batch.size());
        for (const auto& packet : batch)
            result.packets.emplace_back(reinterpret_cast<const char*>(packet->data()), packet->size());
    }
    return result;
}

// The packets decoded with libopus, interleaved.
std::vector<float> decode(const std::vector<std::string>& packets, int rate, int channels)
{
    int error = 0;
    // One decoder for the whole stream, as each Opus packet is decoded with state left by those
    // before it.
    OpusDecoder* decoder = opus_decoder_create(rate, channels, &error);
    if (decoder == nullptr)
        return {};
    std::vector<float> out;
    // 5760 samples a channel are 120 ms at 48000 Hz, the longest an Opus packet can be, so any
    // packet fits.
    std::vector<opus_int16> pcm(static_cast<std::size_t>(5760 * channels));
    for (const auto& packet : packets) {
        const int n = opus_decode(decoder, reinterpret_cast<const unsigned char*>(packet.data()),
                                  static_cast<opus_int32>(packet.size()), pcm.data(), 5760, 0);
        EXPECT_GT(n, 0) << opus_strerror(n);
        for (int i = 0; i < n * channels; ++i)
            out.push_back(pcm[static_cast<std::size_t>(i)] / 32768.0f);
    }
    opus_decoder_destroy(decoder);
    return out;
}

// Signal to noise ratio in dB of the decoded samples against the original, the decoded ones
// shifted back by the encoder's delay.
double snr(const std::vector<float>& original, std::size_t from, const std::vector<float>& decoded,
           std::size_t delay)
{
    double signal = 0;
    double noise = 0;
    // Indices count interleaved values, not frames, so from and delay have to be multiples of the
    // channel count or channels would be compared crosswise. The loop ends with the shorter of the
    // two signals.
    for (std::size_t i = 0; from + i < original.size() && delay + i < decoded.size(); ++i) {
        const double x = original[from + i];
        const double d = x - decoded[delay + i];
        signal += x * x;
        noise += d * d;
    }
    // Above 20 dB the noise has less than a hundredth of the signal's power. A silent original or
    // no overlap at all gives 0, which fails such a check, and the floor of 1e-12 keeps an exact
    // match from dividing by zero.
    return signal == 0 ? 0 : 10 * std::log10(signal / std::max(noise, 1e-12));
}

int get_ctl(OpusEncoder* handle, int request)
{
    int value = 0;
    opus_encoder_ctl(handle, request, &value);
    return value;
}

std::size_t encoder_delay(const opus_download_task& task)
{
    // Opus gives its lookahead in samples a channel, so with two channels a lookahead of 312 is
    // 624 interleaved values.
    return static_cast<std::size_t>(get_ctl(task.encoder.handle, OPUS_GET_LOOKAHEAD_REQUEST) * task.channels());
}

// The position counts whole packets, not milliseconds: 10 at 20 ms and 48000 Hz skips 10 * 960 =
// 9600 samples.
std::shared_ptr<opus_download_task> make_task(const std::string& path, std::uint32_t frame_duration = 20,
                                              std::uint32_t buffer_duration = 1000, std::uint32_t position = 0)
{
    auto task = std::make_shared<opus_download_task>();
    task->path = path;
    task->bit_rate = 64000;
    task->frame_duration = opus_download_task::audio_milliseconds(frame_duration);
    task->buffer_duration = opus_download_task::audio_milliseconds(buffer_duration);
    task->position = position;
    return task;
}

TEST(opus_download_task, audio_files_become_opus_packets_that_decode_to_the_same_signal)
{
    struct format_row
    {
        const char* name;
        int format;
    };
    const format_row formats[] = {{"wav", wav}, {"flac", flac}, {"ogg", vorbis}};
    struct rate_row
    {
        int file_rate;
        std::uint32_t opus_rate;
    };
    // Opus works at 8000, 12000, 16000, 24000 or 48000 Hz. The expected rate is the next of these
    // at or above the file's, as 24000 for 22050, and the highest for a file beyond it.
    const rate_row rates[] = {{8000, 8000}, {22050, 24000}, {44100, 48000}, {48000, 48000}, {96000, 48000}};

    temp_folder folder;
    for (const auto& f : formats) {
        for (const auto& r : rates) {
            for (const int channels : {1, 2}) {
                const std::string name =
                    std::string(f.name) + " " + std::to_string(r.file_rate) + " Hz " + std::to_string(channels) + " ch";
                SCOPED_TRACE(name);
                const std::string path = folder / (name + "." + f.name);
                // One second at 48000 Hz makes 50 packets of 20 ms.
                const sf_count_t frames = r.file_rate == 48000 ? 48000 : r.file_rate / 2;
                write_sine(path, f.format, r.file_rate, channels, frames);

                auto task = make_task(path);
                ASSERT_TRUE(task->open());
                ASSERT_TRUE(task->is_open());
                EXPECT_EQ(task->channels(), channels);
                EXPECT_EQ(task->file_sample_rate(), r.file_rate);
                EXPECT_EQ(task->sample_rate, r.opus_rate);
                EXPECT_EQ(task->frame_size, r.opus_rate / 50);
                EXPECT_EQ(task->buffer_packets, 50u);
                EXPECT_EQ(get_ctl(task->encoder.handle, OPUS_GET_FORCE_CHANNELS_REQUEST),
                          channels == 1 ? 1 : OPUS_AUTO);
                // Rounded up, so that a last partial frame gets a packet too. The count is of the
                // file's own frames, with no conversion between rates: 22050 Hz gives 11025 frames
                // and a frame size of 480, so (11025 + 479) / 480 = 23 packets.
                const std::uint32_t expected = static_cast<std::uint32_t>((frames + task->frame_size - 1) / task->frame_size);
                EXPECT_EQ(task->packets, expected);
                if (r.file_rate == 48000) {
                    EXPECT_EQ(task->packets, 50u);
                }

                const auto result = read_stream(*task);
                EXPECT_EQ(result.packets.size(), expected);
                const auto decoded = decode(result.packets, static_cast<int>(r.opus_rate), channels);
                EXPECT_GT(snr(read_samples(path), 0, decoded, encoder_delay(*task)), 20.0);
            }
        }
    }
}

class opus_stream : public ::testing::Test
{
protected:
    void SetUp() override { write_sine(path, wav, 48000, 1, 48000); }

    // Declared before path, whose initializer uses it: members are initialised in the order of
    // declaration.
    temp_folder folder;
    const std::string path = folder / "tone.wav";
};

TEST_F(opus_stream, a_position_starts_the_stream_later_in_a_seekable_file)
{
    auto task = make_task(path, 20, 1000, 10);
    ASSERT_TRUE(task->open());
    EXPECT_EQ(task->packets, 40u);
    const auto result = read_stream(*task);
    EXPECT_EQ(result.packets.size(), 40u);
    const auto decoded = decode(result.packets, 48000, 1);
    EXPECT_GT(snr(read_samples(path), 9600, decoded, encoder_delay(*task)), 20.0);

    // 50 packets of 960 samples are exactly the whole file. open() then returns false though the
    // file stays open, so a false result does not by itself mean that is_open() is false.
    auto past_end = make_task(path, 20, 1000, 50);
    EXPECT_FALSE(past_end->open());
    EXPECT_TRUE(past_end->is_open());
    EXPECT_EQ(past_end->packets, 0u);
    EXPECT_TRUE(past_end->read().empty());
}

TEST_F(opus_stream, a_stream_that_cannot_seek_ignores_the_position)
{
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Under the pipe's own buffer, so the writer never waits on the reader after opening.
    const std::string short_path = folder / "short.wav";
    write_sine(short_path, wav, 48000, 1, 24000);
    std::ifstream source(short_path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    ASSERT_LT(bytes.size(), 65536u);
    // Opening a pipe for writing blocks until a reader opens it, so the writer needs a thread of
    // its own while open() takes the reading end.
    std::thread writer([&] {
        std::ofstream(fifo, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });

    auto piped = make_task(fifo, 20, 1000, 10);
    const bool opened = piped->open();
    // Joined before the ASSERT, which may leave the test: destroying a thread that is still
    // joinable ends the whole process.
    writer.join();
    ASSERT_TRUE(opened);
    EXPECT_EQ(piped->info.seekable, 0);
    EXPECT_EQ(piped->packets, 25u);
    const auto from_pipe = read_stream(*piped);

    auto whole = make_task(short_path);
    ASSERT_TRUE(whole->open());
    EXPECT_EQ(from_pipe.packets, read_stream(*whole).packets);
}

TEST_F(opus_stream, durations_and_batches_are_bounded)
{
    struct row
    {
        const char* name;
        std::uint32_t frame_duration;
        std::uint32_t buffer_duration;
        std::uint32_t frame_size;
        std::uint32_t batch;
        std::uint32_t first_batch;
    };
    // What one response frame holds of packets as long as the encoder's output buffer.
    const std::string longest(960, 'x');
    const auto record = opus_data(longest.data(), longest.size(), false).packed_size();
    const auto most = static_cast<std::uint32_t>((tcp_async_socket::max_message_size - 1024) / record);
    // The batch is the buffer divided by the frame duration, rounded down and held between 1 and
    // most: 1010 / 20 gives 50, and 10 / 20 gives 0, raised to 1. Frame durations are held between
    // 3 and 120 ms: a million becomes 120 ms, 5760 samples, and 1000 / 120 gives 8, while 1
    // becomes 3 ms, 144 samples, and 1000 / 3 gives 333.
    const std::vector<row> rows = {
        {"one second of 20 ms frames", 20, 1000, 960, 50, 50},
        {"the remainder is dropped", 20, 1010, 960, 50, 50},
        {"a buffer shorter than a frame still sends one packet", 20, 10, 960, 1, 1},
        {"a buffer past a frame's capacity", 20, 4'000'000'000, 960, most, 50},
        {"a frame longer than Opus takes", 1'000'000, 1000, 5760, 8, 8},
        // 3 ms is no Opus frame length either: every frame is dropped.
        {"a frame shorter than Opus takes", 1, 1000, 144, 333, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto task = make_task(path, r.frame_duration, r.buffer_duration);
        ASSERT_TRUE(task->open());
        EXPECT_EQ(task->frame_size, r.frame_size);
        EXPECT_EQ(task->buffer_packets, r.batch);
        EXPECT_EQ(task->read().size(), std::size_t{r.first_batch});
    }
}

TEST_F(opus_stream, what_cannot_be_streamed)
{
    const std::string three = folder / "three.wav";
    write_sine(three, wav, 48000, 3, 4800);

    struct row
    {
        const char* name;
        std::shared_ptr<opus_download_task> task;
    };
    const std::vector<row> rows = {
        // Opus carries two channels at most: the file is refused, the encoder never tried.
        {"three channels", make_task(three)},
        {"a missing file", make_task(folder / "missing.wav")},
        {"not audio", make_task(folder / "three.txt")},
        {"no frame duration", make_task(path, 0)},
        {"no buffer duration", make_task(path, 20, 0)},
        {"no path", make_task("")},
    };
    // Written after the table is built, which works because make_task() only stores the path and
    // the file is not needed before open().
    std::ofstream(folder / "three.txt") << "not audio";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        bool opened = true;
        EXPECT_NO_THROW(opened = r.task->open());
        EXPECT_FALSE(opened);
        EXPECT_FALSE(r.task->is_open());
        EXPECT_TRUE(r.task->read().empty());
    }

    // 7 ms is within bounds, yet no Opus frame length: every frame fails and is dropped.
    auto odd = make_task(path, 7);
    ASSERT_TRUE(odd->open());
    EXPECT_TRUE(odd->read().empty());
}

TEST(opus_encoder, without_an_encoder_nothing_is_encoded)
{
    opus_encoder encoder;
    encoder.frame_size = 960;
    encoder.channels = 1;
    const std::vector<float> samples(960);
    opus_frame packet(1000);
    // With no encoder created there is no handle to give to libopus, so both forms of encode()
    // report nothing, as 0 and as a null pointer.
    EXPECT_EQ(encoder.encode(samples.data(), packet), 0);
    EXPECT_EQ(encoder.encode(samples.data()), nullptr);
    EXPECT_TRUE(encoder.invalid());

    std::ostringstream text;
    text << encoder;
    EXPECT_EQ(text.str(), "Application: 2048\nBit Rate: -1000\nChannels: 1\nComplexity: 10\nDTX: 0\n"
                          "FEC Percent: 0\nFrame Size: 960\nSample Rate: 0\nSignal Type: -1000\nVBR: 1\n"
                          "VBR Constraint: 1\n");

    encoder.sample_rate = 48000;
    encoder.create();
    pcm_frame<std::int16_t> short_frame(100);
    short_frame.size = 100;
    // libopus takes a pointer and a frame size and cannot see how long the buffer is, so encoding
    // 960 samples from a frame of 100 would read past its end; it is refused instead.
    EXPECT_EQ(encoder.encode(short_frame, packet), OPUS_BAD_ARG);
    pcm_frame<std::int16_t> frame(960);
    frame.size = 960;
    EXPECT_GT(encoder.encode(frame, packet), 0);
    // EXPECT_EQ takes packet.size by reference and compares after the call, so this is the length
    // written by the second encode.
    EXPECT_EQ(packet.size, static_cast<std::size_t>(encoder.encode(frame, packet)));
}

} // namespace
} // namespace tav::test
