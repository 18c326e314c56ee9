/*
 * Owns a libopus encoder and feeds it frames of float or 16-bit samples. The settings are plain
 * fields that create reads once to configure a new handle, so later changes to them need another
 * create; frame_size is the exception, read again at each encode. The encode overloads all end in
 * encode_samples, directly, through encode_frame when the buffer's length is known, or through
 * encode_new when the caller wants a fresh output frame. Without a handle they return 0 or a null
 * pointer rather than throw.
 */
#include "net/opus_encoder.h"

#include "core/log.h"
#include "net/opus_frame.h"
#include "net/pcm_frame.h"

#include <opus/opus.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

namespace tav {

namespace {

std::string opus_text(int code)
{
    return opus_strerror(code);
}

// A throw from here leaves the handle allocated; the next create, destroy or the destructor frees
// it.
void check_ctl(int result)
{
    if (result != OPUS_OK)
        throw std::runtime_error("Invalid opus_encoder_ctl: " + opus_text(result) + "\n");
}

// libopus takes the capacity as a signed 32-bit number. A capacity of 3000000000 is passed as
// 2147483647 instead of wrapping to a negative value.
opus_int32 output_capacity(const opus_frame& output)
{
    return static_cast<opus_int32>(std::min<std::size_t>(output.capacity, std::numeric_limits<opus_int32>::max()));
}

// This overload and the next let the sample type pick the libopus function, so encode_samples is
// written once for both.
int call_encode(OpusEncoder* handle, const float* samples, int frame_size, opus_frame& output)
{
    return opus_encode_float(handle, samples, frame_size, output.data.get(), output_capacity(output));
}

int call_encode(OpusEncoder* handle, const std::int16_t* samples, int frame_size, opus_frame& output)
{
    return opus_encode(handle, samples, frame_size, output.data.get(), output_capacity(output));
}

void log_encode_failure(int result)
{
    log_message(log_level::error, "Failed to encode opus data: " + opus_text(result) + "\n");
}

} // namespace

opus_encoder::~opus_encoder()
{
    destroy();
}

void opus_encoder::destroy()
{
    if (handle != nullptr)
        opus_encoder_destroy(handle);
    // The encode methods test for null to see whether an encoder exists, and it makes a second
    // destroy harmless.
    handle = nullptr;
}

void opus_encoder::create()
{
    // Calling create again is how new settings take effect; the old encoder would leak without
    // this.
    destroy();
    int error = OPUS_OK;
    handle = opus_encoder_create(sample_rate, channels, application, &error);
    if (handle == nullptr || error < 0) {
        destroy();
        // A null handle that came with no error code is reported as a failed allocation, so the
        // text never reads as success.
        throw std::runtime_error("Failed to create encoder: " + opus_text(error == OPUS_OK ? OPUS_ALLOC_FAIL : error) +
                                 "\n");
    }
    check_ctl(opus_encoder_ctl(handle, OPUS_SET_BITRATE(bit_rate)));
    // One channel is forced to mono; with two, libopus may choose mono or stereo for itself.
    check_ctl(opus_encoder_ctl(handle, OPUS_SET_FORCE_CHANNELS(channels == 1 ? 1 : OPUS_AUTO)));
    check_ctl(opus_encoder_ctl(handle, OPUS_SET_COMPLEXITY(complexity)));
    // libopus adds recovery data only when it also expects loss, so both settings go together. At
    // 0 the new encoder keeps its default, which is off.
    if (fec_percent > 0) {
        check_ctl(opus_encoder_ctl(handle, OPUS_SET_INBAND_FEC(1)));
        check_ctl(opus_encoder_ctl(handle, OPUS_SET_PACKET_LOSS_PERC(fec_percent)));
    }
    check_ctl(opus_encoder_ctl(handle, OPUS_SET_SIGNAL(signal_type)));
    const bool vbr = has_flag(vbr_flag);
    // Set even when off, because a new libopus encoder starts with variable bit rate on. The
    // constraint below matters only in that mode.
    check_ctl(opus_encoder_ctl(handle, OPUS_SET_VBR(vbr ? 1 : 0)));
    if (vbr)
        check_ctl(opus_encoder_ctl(handle, OPUS_SET_VBR_CONSTRAINT(has_flag(vbr_constraint_flag) ? 1 : 0)));
    if (has_flag(dtx_flag))
        check_ctl(opus_encoder_ctl(handle, OPUS_SET_DTX(1)));
}

// Samples of all channels in one frame: 960 per channel in stereo gives 1920. A negative setting
// counts as 0, since converting it to an unsigned size would give a huge number.
std::size_t opus_encoder::frame_samples() const
{
    return static_cast<std::size_t>(std::max(frame_size, 0)) * static_cast<std::size_t>(std::max(channels, 0));
}

// Returns the packet's length in bytes, 0 without an encoder or a negative libopus code. It cannot
// check the input's length, so a caller with a raw pointer must supply frame_samples() samples.
template <typename Sample>
int opus_encoder::encode_samples(const Sample* samples, opus_frame& output)
{
    if (handle == nullptr)
        return 0;
    const int result = call_encode(handle, samples, frame_size, output);
    if (result < 0) {
        log_encode_failure(result);
        return result;
    }
    // Set only on success: after a failure the frame still shows the size it had before.
    output.size = static_cast<std::size_t>(result);
    return result;
}

template <typename Frame>
int opus_encoder::encode_frame(const Frame& samples, opus_frame& output)
{
    // Tested before the length, so a missing encoder gives a quiet 0 and not a logged error.
    if (handle == nullptr)
        return 0;
    // libopus reads a whole frame from the pointer whatever the buffer holds.
    if (samples.size < frame_samples()) {
        // With a frame_size of 960 in stereo, a buffer of 960 samples is refused here because 1920
        // would be read.
        log_encode_failure(OPUS_BAD_ARG);
        return OPUS_BAD_ARG;
    }
    return encode_samples(samples.data.get(), output);
}

// Errors, a missing encoder and an empty result all come back as null, so the caller has one thing
// to test; the error code survives only in the log.
template <typename Sample>
std::shared_ptr<opus_frame> opus_encoder::encode_new(const Sample* samples)
{
    if (handle == nullptr)
        return {};
    auto output = std::make_shared<opus_frame>(frame_samples());
    if (encode_samples(samples, *output) <= 0)
        return {};
    return output;
}

int opus_encoder::encode(const float* samples, opus_frame& output)
{
    return encode_samples(samples, output);
}

int opus_encoder::encode(const std::int16_t* samples, opus_frame& output)
{
    return encode_samples(samples, output);
}

// A null output gives the bad argument code, or 0 when there is no encoder either, in line with
// the other overloads. Neither case is logged.
int opus_encoder::encode(const float* samples, const std::shared_ptr<opus_frame>& output)
{
    if (!output)
        return handle == nullptr ? 0 : OPUS_BAD_ARG;
    return encode_samples(samples, *output);
}

int opus_encoder::encode(const std::int16_t* samples, const std::shared_ptr<opus_frame>& output)
{
    if (!output)
        return handle == nullptr ? 0 : OPUS_BAD_ARG;
    return encode_samples(samples, *output);
}

int opus_encoder::encode(const pcm_frame<float>& samples, opus_frame& output)
{
    return encode_frame(samples, output);
}

int opus_encoder::encode(const pcm_frame<std::int16_t>& samples, opus_frame& output)
{
    return encode_frame(samples, output);
}

int opus_encoder::encode(const std::shared_ptr<pcm_frame<float>>& samples, const std::shared_ptr<opus_frame>& output)
{
    if (!samples || !output)
        return handle == nullptr ? 0 : OPUS_BAD_ARG;
    return encode_frame(*samples, *output);
}

int opus_encoder::encode(const std::shared_ptr<pcm_frame<std::int16_t>>& samples,
                         const std::shared_ptr<opus_frame>& output)
{
    if (!samples || !output)
        return handle == nullptr ? 0 : OPUS_BAD_ARG;
    return encode_frame(*samples, *output);
}

std::shared_ptr<opus_frame> opus_encoder::encode(const float* samples)
{
    return encode_new(samples);
}

std::shared_ptr<opus_frame> opus_encoder::encode(const std::int16_t* samples)
{
    return encode_new(samples);
}

// encode_new sees only a pointer, so the length has to be checked here. A short buffer gives null
// without a log entry.
std::shared_ptr<opus_frame> opus_encoder::encode(const pcm_frame<float>& samples)
{
    return samples.size < frame_samples() ? nullptr : encode_new(samples.data.get());
}

std::shared_ptr<opus_frame> opus_encoder::encode(const pcm_frame<std::int16_t>& samples)
{
    return samples.size < frame_samples() ? nullptr : encode_new(samples.data.get());
}

std::shared_ptr<opus_frame> opus_encoder::encode(const std::shared_ptr<pcm_frame<float>>& samples)
{
    return samples ? encode(*samples) : nullptr;
}

std::shared_ptr<opus_frame> opus_encoder::encode(const std::shared_ptr<pcm_frame<std::int16_t>>& samples)
{
    return samples ? encode(*samples) : nullptr;
}

// Changes settings only and leaves a live handle alone. The zero channels and sample rate must be
// replaced before create, since libopus accepts neither.
void opus_encoder::reset()
{
    application = application_voip;
    bit_rate = auto_value;
    channels = 0;
    complexity = 10;
    fec_percent = 0;
    frame_size = 0;
    sample_rate = 0;
    flags = 0;
}

// Each change is one atomic step, so setting one flag cannot undo a simultaneous change to
// another. Clearing 4 in a value of 5 leaves 1. A running encoder is unaffected until the next
// create.
void opus_encoder::set_flag(std::uint32_t flag, bool on)
{
    if (on)
        flags.fetch_or(flag);
    else
        flags.fetch_and(~flag);
}

// Prints the fields as they stand now, which may differ from what the live handle was created
// with.
std::ostream& operator<<(std::ostream& out, const opus_encoder& encoder)
{
    // Reduces a flag to 0 or 1, so the mask's own value is not printed.
    const auto bit = [&](std::uint32_t flag) { return encoder.has_flag(flag) ? 1 : 0; };
    return out << "Application: " << encoder.application << '\n'
               << "Bit Rate: " << encoder.bit_rate << '\n'
               << "Channels: " << encoder.channels << '\n'
               << "Complexity: " << encoder.complexity << '\n'
               << "DTX: " << bit(opus_encoder::dtx_flag) << '\n'
               << "FEC Percent: " << encoder.fec_percent << '\n'
               << "Frame Size: " << encoder.frame_size << '\n'
               << "Sample Rate: " << encoder.sample_rate << '\n'
               << "Signal Type: " << encoder.signal_type << '\n'
               << "VBR: " << bit(opus_encoder::vbr_flag) << '\n'
               << "VBR Constraint: " << bit(opus_encoder::vbr_constraint_flag) << '\n';
}

} // namespace tav
