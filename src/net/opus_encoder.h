// One libopus encoder and the settings it is made with. Fill the settings, call create, then
// encode one frame of `frame_size` samples per channel at a time. Owned by one audio stream
// and used by one caller at a time; it takes no lock (`flags` alone is atomic).
//
// create throws std::runtime_error when libopus refuses the settings. The encode members
// never throw: they return libopus's result (the packet length, or a negative error, which
// is also logged at error level), 0 or an empty pointer when there is no encoder.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>

struct OpusEncoder;

namespace tav {

template <typename T>
class pcm_frame;
class opus_frame;

class opus_encoder
{
public:
    // Opus's own codes, passed to libopus as they are.
    static constexpr std::int32_t application_voip = 2048;
    static constexpr std::int32_t application_audio = 2049;
    static constexpr std::int32_t application_low_delay = 2051;
    static constexpr std::int32_t auto_value = -1000;
    static constexpr std::int32_t signal_voice = 3001;
    static constexpr std::int32_t signal_music = 3002;

    // Bits of `flags`.
    static constexpr std::uint32_t dtx_flag = 1u << 0;
    static constexpr std::uint32_t vbr_flag = 1u << 1;
    static constexpr std::uint32_t vbr_constraint_flag = 1u << 2;

    opus_encoder() = default;
    ~opus_encoder();

    opus_encoder(const opus_encoder&) = delete;
    opus_encoder& operator=(const opus_encoder&) = delete;

    // Makes the encoder from the settings (replacing one made before) and applies them.
    // Throws std::runtime_error "Failed to create encoder: %s\n" or "Invalid
    // opus_encoder_ctl: %s\n" with libopus's text; after the second the encoder stays.
    void create();

    // One packet from samples holding frame_size × channels values; the packet goes into the
    // output frame, whose size becomes its length.
    int encode(const float* samples, opus_frame& output);
    int encode(const std::int16_t* samples, opus_frame& output);
    int encode(const float* samples, const std::shared_ptr<opus_frame>& output);
    int encode(const std::int16_t* samples, const std::shared_ptr<opus_frame>& output);
    // The frame forms refuse (OPUS_BAD_ARG) a frame holding fewer than frame_size × channels
    // samples and an empty pointer.
    int encode(const pcm_frame<float>& samples, opus_frame& output);
    int encode(const pcm_frame<std::int16_t>& samples, opus_frame& output);
    int encode(const std::shared_ptr<pcm_frame<float>>& samples, const std::shared_ptr<opus_frame>& output);
    int encode(const std::shared_ptr<pcm_frame<std::int16_t>>& samples, const std::shared_ptr<opus_frame>& output);

    // A new frame of frame_size × channels bytes holding the packet; empty on an error or an
    // empty packet.
    std::shared_ptr<opus_frame> encode(const float* samples);
    std::shared_ptr<opus_frame> encode(const std::int16_t* samples);
    std::shared_ptr<opus_frame> encode(const pcm_frame<float>& samples);
    std::shared_ptr<opus_frame> encode(const pcm_frame<std::int16_t>& samples);
    std::shared_ptr<opus_frame> encode(const std::shared_ptr<pcm_frame<float>>& samples);
    std::shared_ptr<opus_frame> encode(const std::shared_ptr<pcm_frame<std::int16_t>>& samples);

    // Destroys the encoder; the settings stay.
    void destroy();

    // The defaults again, with every flag off; the signal type and the encoder stay.
    void reset();

    bool valid() const { return handle != nullptr; }
    bool invalid() const { return !valid(); }

    bool has_flag(std::uint32_t flag) const { return (flags.load() & flag) != 0; }
    void set_flag(std::uint32_t flag, bool on);

    OpusEncoder* handle = nullptr;
    std::int32_t application = application_voip;
    // Bits per second; auto_value lets Opus choose, -1 asks for the most.
    std::int32_t bit_rate = auto_value;
    std::int32_t channels = 0;
    std::int32_t complexity = 10;
    // Expected packet loss in percent; above 0 turns in-band error correction on.
    std::int32_t fec_percent = 0;
    // Samples per channel in one frame.
    std::int32_t frame_size = 0;
    std::int32_t sample_rate = 0;
    std::int32_t signal_type = auto_value;
    std::atomic<std::uint32_t> flags{vbr_flag | vbr_constraint_flag};

private:
    template <typename Sample>
    int encode_samples(const Sample* samples, opus_frame& output);
    template <typename Frame>
    int encode_frame(const Frame& samples, opus_frame& output);
    template <typename Sample>
    std::shared_ptr<opus_frame> encode_new(const Sample* samples);
    std::size_t frame_samples() const;
};

// One "Label: value" line per setting, the flags as 0 or 1.
std::ostream& operator<<(std::ostream& out, const opus_encoder& encoder);

} // namespace tav
