#include "net/opus_download_task.h"

#include "message/opus_data.h"
#include "net/tcp_async_socket.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tav {

namespace {

// Room left in a batch response for its header and its other fields.
constexpr std::size_t batch_reserve_bytes = 1024;

// The rates Opus encodes at, lowest first.
constexpr std::array<std::uint32_t, 5> opus_rates = {8000, 12000, 16000, 24000, 48000};

std::uint32_t opus_rate_for(int file_rate)
{
    for (const std::uint32_t rate : opus_rates)
        if (file_rate <= static_cast<int>(rate))
            return rate;
    return opus_rates.back();
}

} // namespace

opus_download_task::opus_download_task() = default;

opus_download_task::~opus_download_task()
{
    if (file != nullptr)
        sf_close(file);
}

bool opus_download_task::valid() const
{
    return buffer_duration != audio_milliseconds::zero() && frame_duration != audio_milliseconds::zero() &&
           !path.empty();
}

bool opus_download_task::open()
{
    close();
    if (invalid())
        return false;
    info = SF_INFO{};
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return false;
    // Opus carries one or two channels: a file of more (which any client may upload) is no
    // sound a stream can carry, a refusal of the file rather than a failure of the encoder.
    if (info.channels < 1 || info.channels > 2) {
        close();
        return false;
    }
    try {
        const auto file_channels = static_cast<std::size_t>(info.channels);
        frame_duration = std::clamp(frame_duration, min_frame_duration, max_frame_duration);
        sample_rate = opus_rate_for(info.samplerate);
        frame_size = frame_duration.count() * (sample_rate / 1000);

        packet.reserve(file_channels * frame_size);
        encoder.application = opus_encoder::application_audio;
        encoder.bit_rate = bit_rate;
        encoder.channels = info.channels;
        encoder.frame_size = static_cast<std::int32_t>(frame_size);
        encoder.sample_rate = static_cast<std::int32_t>(sample_rate);
        encoder.signal_type = opus_encoder::signal_music;
        encoder.create();

        // A batch of none would hand out the whole file at once; one of too many would
        // not fit its response frame.
        buffer_packets = std::clamp(buffer_duration / frame_duration, 1u, max_batch_packets());

        samples.reserve(frame_size * file_channels);
        samples.size = frame_size * file_channels;
    } catch (const std::exception&) {
        close();
        throw;
    }

    if (position == 0 || info.seekable == 0) {
        packets = packets_from(0);
        return true;
    }
    const sf_count_t first_frame = static_cast<sf_count_t>(position) * frame_size;
    if (first_frame >= info.frames || sf_seek(file, first_frame, SEEK_SET) < 0) {
        packets = 0;
        finished_ = true;
        return false;
    }
    packets = packets_from(first_frame);
    return true;
}

std::uint32_t opus_download_task::max_batch_packets() const
{
    // A packet is never longer than the encoder's output buffer.
    const std::uint64_t record = opus_data(packet.data.get(), packet.capacity, false).packed_size();
    const std::uint64_t room = tcp_async_socket::max_message_size - batch_reserve_bytes;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(room / record, 1));
}

std::uint32_t opus_download_task::packets_from(sf_count_t first_frame) const
{
    const auto remaining = static_cast<std::uint64_t>(std::max<sf_count_t>(info.frames - first_frame, 0));
    const std::uint64_t count = remaining / frame_size + (remaining % frame_size != 0 ? 1 : 0);
    // A stream of unknown length reports its frame count as the largest value.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

std::vector<std::shared_ptr<opus_data>> opus_download_task::read()
{
    std::vector<std::shared_ptr<opus_data>> batch;
    if (file == nullptr || finished_)
        return batch;
    batch.reserve(buffer_packets);
    const std::size_t file_channels = static_cast<std::size_t>(info.channels);
    while (batch.size() < buffer_packets) {
        const sf_count_t count = sf_readf_float(file, samples.data.get(), frame_size);
        if (count <= 0)
            break;
        // The last frame of the file is short: the rest of it is silence, not the previous frame.
        std::fill(samples.data.get() + static_cast<std::size_t>(count) * file_channels,
                  samples.data.get() + samples.size, 0.0f);
        // A frame the encoder refuses is dropped; the encoder has logged it.
        if (encoder.encode(samples, packet) < 0)
            continue;
        batch.push_back(std::make_shared<opus_data>(packet.data.get(), packet.size, true));
    }
    return batch;
}

void opus_download_task::close()
{
    if (file != nullptr) {
        sf_close(file);
        file = nullptr;
    }
    encoder.destroy();
    packet.size = 0;
    samples.size = 0;
    finished_ = false;
}

} // namespace tav
