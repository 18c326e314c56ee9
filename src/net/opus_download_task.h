// The source of one audio stream: reads a stored audio file with libsndfile and encodes it
// into Opus packets, handed out in batches that each fit one response frame. An audio command
// makes it with make_shared, sets path, bit_rate, buffer_duration, position and
// frame_duration, calls open, announces the figures (channels, packets, frame_size,
// sample_rate, file_sample_rate) and then sends one read per response, each after the previous
// write has completed, until a read returns no packet.
//
// The samples are not resampled: they go to the encoder as they are, declared at the Opus
// rate chosen for the file's rate, which is why the file's own rate is announced too.
//
// The task opens `path` as given: callers pass only paths built from a validated hash under
// the root folder, never text from a client. The client's durations and position are bounded
// in open (see there). Used by one stream at a time; no lock. open throws the encoder's
// std::runtime_error; read never throws but for std::bad_alloc.
#pragma once

#include "net/opus_encoder.h"
#include "net/opus_frame.h"
#include "net/pcm_frame.h"

#include <sndfile.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class opus_data;

class opus_download_task
{
public:
    // Lengths of audio, in whole milliseconds as the requests carry them.
    using audio_milliseconds = std::chrono::duration<std::uint32_t, std::milli>;

    // The frame durations Opus takes lie between 2.5 and 120 ms; in whole milliseconds:
    static constexpr audio_milliseconds min_frame_duration{3};
    static constexpr audio_milliseconds max_frame_duration{120};

    opus_download_task();
    ~opus_download_task();

    opus_download_task(const opus_download_task&) = delete;
    opus_download_task& operator=(const opus_download_task&) = delete;

    // Opens the file and prepares the encoder and the buffers. frame_duration is brought into
    // min_frame_duration..max_frame_duration, and a batch holds at least one packet and no
    // more than one response frame carries. False, and closed, for an invalid task, a file
    // that cannot be opened or one of more than two channels. False with the file open when
    // `position` lies at or past the end of a seekable file; the stream then has no packet.
    // On a file that cannot seek, the position is ignored and the stream starts at the
    // beginning.
    bool open();
    // The next batch of at most buffer_packets packets; empty at the end of the file.
    std::vector<std::shared_ptr<opus_data>> read();
    // Closes the file and the encoder; the buffers stay allocated.
    void close();

    bool is_open() const { return file != nullptr; }
    int channels() const { return info.channels; }
    // The file's own sample rate, not the Opus rate.
    int file_sample_rate() const { return info.samplerate; }

    // Both durations are non-zero and the path is set.
    bool valid() const;
    bool invalid() const { return !valid(); }

    std::string path;
    opus_encoder encoder;
    // The encoder's output, reused for every packet.
    opus_frame packet;
    // One frame of interleaved samples, reused for every frame.
    pcm_frame<float> samples;
    SF_INFO info{};
    SNDFILE* file = nullptr;

    // Inputs.
    std::int32_t bit_rate = 0;
    // Audio in one batch.
    audio_milliseconds buffer_duration{0};
    // Index of the first packet to send, in frames of frame_duration.
    std::uint32_t position = 0;
    // Audio in one packet.
    audio_milliseconds frame_duration{0};

    // Computed by open.
    std::uint32_t buffer_packets = 0;
    // Samples per channel in one frame.
    std::uint32_t frame_size = 0;
    // The Opus rate.
    std::uint32_t sample_rate = 0;
    // The packets of the stream from its start position.
    std::uint32_t packets = 0;

private:
    // The most packets one batch response may carry.
    std::uint32_t max_batch_packets() const;
    std::uint32_t packets_from(sf_count_t first_frame) const;

    // Nothing more to read: the position lay past the end.
    bool finished_ = false;
};

} // namespace tav
