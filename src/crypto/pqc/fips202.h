// Keccak-f[1600] with the SHA-3 and SHAKE functions that the post-quantum schemes need.
// Plain functions over a caller-owned state: re-entrant, no heap, no shared state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tav::fips202 {

inline constexpr unsigned int shake128_rate = 168;
inline constexpr unsigned int shake256_rate = 136;
inline constexpr unsigned int sha3_256_rate = 136;
inline constexpr unsigned int sha3_512_rate = 72;

// 25 little-endian lanes and the byte position within the current block. After
// finalize the position equals the rate, so the first squeeze permutes first.
struct keccak_state
{
    std::uint64_t lanes[25];
    unsigned int position;
};

void keccak_permute(std::uint64_t lanes[25]);

void shake128_init(keccak_state& state);
void shake128_absorb(keccak_state& state, const std::uint8_t* in, std::size_t length);
void shake128_finalize(keccak_state& state);
void shake128_squeeze(std::uint8_t* out, std::size_t length, keccak_state& state);
// init, absorb and finalize in one pass.
void shake128_absorb_once(keccak_state& state, const std::uint8_t* in, std::size_t length);
// Whole blocks of 168 bytes; ignores and does not advance the byte position.
void shake128_squeezeblocks(std::uint8_t* out, std::size_t blocks, keccak_state& state);

void shake256_init(keccak_state& state);
void shake256_absorb(keccak_state& state, const std::uint8_t* in, std::size_t length);
void shake256_finalize(keccak_state& state);
void shake256_squeeze(std::uint8_t* out, std::size_t length, keccak_state& state);
void shake256_absorb_once(keccak_state& state, const std::uint8_t* in, std::size_t length);
// Whole blocks of 136 bytes.
void shake256_squeezeblocks(std::uint8_t* out, std::size_t blocks, keccak_state& state);

void shake128(std::uint8_t* out, std::size_t out_length, const std::uint8_t* in, std::size_t in_length);
void shake256(std::uint8_t* out, std::size_t out_length, const std::uint8_t* in, std::size_t in_length);
void sha3_256(std::uint8_t out[32], const std::uint8_t* in, std::size_t length);
void sha3_512(std::uint8_t out[64], const std::uint8_t* in, std::size_t length);

} // namespace tav::fips202
