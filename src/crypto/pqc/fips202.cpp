/*
 * Implements one sponge over 25 64-bit lanes and derives the SHAKE and SHA-3 functions from it.
 * Input bytes are XORed into the first rate bytes of the state, with a permutation after each full
 * block; finalize adds the padding, and squeezing reads the same bytes back out. The internal
 * helpers take the rate and domain byte as arguments, and the public functions merely bind them.
 * An incremental caller must go through init, absorb, finalize and squeeze in that order, while
 * the state carries lanes and position between calls.
 */
#include "crypto/pqc/fips202.h"

#include <array>

namespace tav::fips202 {

namespace {

constexpr std::uint64_t round_constants[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808AULL, 0x8000000080008000ULL,
    0x000000000000808BULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008AULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000AULL,
    0x000000008000808BULL, 0x800000000000008BULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800AULL, 0x800000008000000AULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL};

// Lane (x, y) sits at x + 5y. rho and pi follow the walk (x, y) -> (y, 2x + 3y) from (1, 0):
// step t rotates by (t + 1)(t + 2) / 2.
struct lane_moves
{
    std::array<unsigned int, 25> rotation{};
    std::array<unsigned int, 25> target{};
};

// The walk visits the 24 lanes other than (0, 0), so rotation[0] keeps its initial 0. It starts at
// lane 1 with rotation 1, then reaches lane 10 with 3 and lane 7 with 6.
constexpr lane_moves make_lane_moves()
{
    lane_moves moves;
    unsigned int x = 1, y = 0;
    for (unsigned int t = 0; t < 24; ++t) {
        moves.rotation[x + 5 * y] = ((t + 1) * (t + 2) / 2) % 64;
        unsigned int next_y = (2 * x + 3 * y) % 5;
        x = y;
        y = next_y;
    }
    for (unsigned int i = 0; i < 25; ++i) {
        unsigned int lx = i % 5, ly = i / 5;
        // Lane (x, y) moves to (y, 2x + 3y): lane 1, at (1, 0), lands at (0, 2), which is index
        // 10.
        moves.target[i] = ly + 5 * ((2 * lx + 3 * ly) % 5);
    }
    return moves;
}

constexpr lane_moves moves = make_lane_moves();

// Lane 0 has rotation 0, and without the test it would shift right by 64, which is undefined for a
// 64-bit value.
inline std::uint64_t rotate(std::uint64_t value, unsigned int bits)
{
    return bits == 0 ? value : (value << bits) | (value >> (64 - bits));
}

// Every index below is a constant once the loops are unrolled, so the working arrays live in
// registers.
inline void keccak_round(std::uint64_t a[25], std::uint64_t constant)
{
    std::uint64_t c[5], d[5], b[25];
#pragma GCC unroll 5
    // c holds the parity of each column; d then mixes the two neighbouring columns into every
    // lane.
    for (unsigned int x = 0; x < 5; ++x)
        c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
#pragma GCC unroll 5
    for (unsigned int x = 0; x < 5; ++x)
        d[x] = c[(x + 4) % 5] ^ rotate(c[(x + 1) % 5], 1);
#pragma GCC unroll 25
    // The column mix, the rotation and the move happen in one step. Writing to b keeps lanes of a
    // that are still to be read from being overwritten.
    for (unsigned int i = 0; i < 25; ++i)
        b[moves.target[i]] = rotate(a[i] ^ d[i % 5], moves.rotation[i]);
#pragma GCC unroll 25
    for (unsigned int i = 0; i < 25; ++i) {
        // Neighbours wrap within a row of five: for i = 13 the row starts at 10, and the lanes
        // read are b[14] and b[10].
        unsigned int row = i - i % 5;
        a[i] = b[i] ^ (~b[row + (i + 1) % 5] & b[row + (i + 2) % 5]);
    }
    a[0] ^= constant;
}

// Returns the new position, always below rate because a block is permuted as soon as it is full.
// With rate 136, position 130 and 10 bytes, six complete the block and four open the next, so it
// returns 4.
unsigned int absorb(std::uint64_t lanes[25], unsigned int position, unsigned int rate,
    const std::uint8_t* in, std::size_t length)
{
    while (position + length >= rate) {
        // Shifting places bytes little-endian on any host: byte 10 goes to bits 16 to 23 of lane
        // 1.
        for (unsigned int i = position; i < rate; ++i)
            lanes[i / 8] ^= std::uint64_t(*in++) << 8 * (i % 8);
        length -= rate - position;
        keccak_permute(lanes);
        position = 0;
    }
    unsigned int end = position + static_cast<unsigned int>(length);
    for (unsigned int i = position; i < end; ++i)
        lanes[i / 8] ^= std::uint64_t(*in++) << 8 * (i % 8);
    return end;
}

// Needs position below rate, as absorb leaves it. XOR lets both padding marks share the last byte:
// at position rate - 1, domain 0x1F gives 0x9F there. No permutation runs here.
void finalize(std::uint64_t lanes[25], unsigned int position, unsigned int rate, std::uint8_t domain)
{
    lanes[position / 8] ^= std::uint64_t(domain) << 8 * (position % 8);
    lanes[rate / 8 - 1] ^= 1ULL << 63;
}

unsigned int squeeze(std::uint8_t* out, std::size_t length, std::uint64_t lanes[25],
    unsigned int position, unsigned int rate)
{
    while (length > 0) {
        // Permuting only when another byte is needed lets split calls yield the same stream as one
        // call, and a zero length changes nothing.
        if (position == rate) {
            keccak_permute(lanes);
            position = 0;
        }
        unsigned int i = position;
        for (; i < rate && i < position + length; ++i)
            *out++ = static_cast<std::uint8_t>(lanes[i / 8] >> 8 * (i % 8));
        length -= i - position;
        position = i;
    }
    return position;
}

// Permutes before each block, so it must start at a block boundary to continue the stream; after a
// partial squeeze the rest of that block would be skipped.
void squeezeblocks(std::uint8_t* out, std::size_t blocks, std::uint64_t lanes[25], unsigned int rate)
{
    while (blocks-- > 0) {
        keccak_permute(lanes);
        for (unsigned int i = 0; i < rate / 8; ++i)
            for (unsigned int j = 0; j < 8; ++j)
                out[8 * i + j] = static_cast<std::uint8_t>(lanes[i] >> 8 * j);
        out += rate;
    }
}

void init(keccak_state& state)
{
    for (auto& lane : state.lanes)
        lane = 0;
    state.position = 0;
}

void absorb_once(keccak_state& state, unsigned int rate, const std::uint8_t* in, std::size_t length,
    std::uint8_t domain)
{
    init(state);
    unsigned int position = absorb(state.lanes, 0, rate, in, length);
    finalize(state.lanes, position, rate, domain);
    state.position = rate;
}

// All input is absorbed before the first output byte is written, so out may overlap in.
void one_shot(std::uint8_t* out, std::size_t out_length, unsigned int rate, const std::uint8_t* in,
    std::size_t in_length, std::uint8_t domain)
{
    keccak_state state;
    absorb_once(state, rate, in, in_length, domain);
    squeeze(out, out_length, state.lanes, state.position, rate);
}

// The low bits hold the suffix that separates the function families, followed by the first padding
// bit: 1111 then 1 for SHAKE, 01 then 1 for SHA-3, lowest bit first.
constexpr std::uint8_t shake_domain = 0x1F;
constexpr std::uint8_t sha3_domain = 0x06;

} // namespace

void keccak_permute(std::uint64_t lanes[25])
{
    std::uint64_t a[25];
    for (unsigned int i = 0; i < 25; ++i)
        a[i] = lanes[i];
    // Two rounds per pass rely on the round count being even. The caller's lanes are written only
    // after all 24.
    for (unsigned int round = 0; round < 24; round += 2) {
        keccak_round(a, round_constants[round]);
        keccak_round(a, round_constants[round + 1]);
    }
    for (unsigned int i = 0; i < 25; ++i)
        lanes[i] = a[i];
}

// The state does not record its rate, so later calls must stay within the same SHAKE variant.
void shake128_init(keccak_state& state) { init(state); }
void shake256_init(keccak_state& state) { init(state); }

// Resuming at the stored position makes the result independent of how the message is split.
void shake128_absorb(keccak_state& state, const std::uint8_t* in, std::size_t length)
{
    state.position = absorb(state.lanes, state.position, shake128_rate, in, length);
}

void shake256_absorb(keccak_state& state, const std::uint8_t* in, std::size_t length)
{
    state.position = absorb(state.lanes, state.position, shake256_rate, in, length);
}

void shake128_finalize(keccak_state& state)
{
    finalize(state.lanes, state.position, shake128_rate, shake_domain);
    state.position = shake128_rate;
}

void shake256_finalize(keccak_state& state)
{
    finalize(state.lanes, state.position, shake256_rate, shake_domain);
    state.position = shake256_rate;
}

void shake128_squeeze(std::uint8_t* out, std::size_t length, keccak_state& state)
{
    state.position = squeeze(out, length, state.lanes, state.position, shake128_rate);
}

void shake256_squeeze(std::uint8_t* out, std::size_t length, keccak_state& state)
{
    state.position = squeeze(out, length, state.lanes, state.position, shake256_rate);
}

void shake128_absorb_once(keccak_state& state, const std::uint8_t* in, std::size_t length)
{
    absorb_once(state, shake128_rate, in, length, shake_domain);
}

void shake256_absorb_once(keccak_state& state, const std::uint8_t* in, std::size_t length)
{
    absorb_once(state, shake256_rate, in, length, shake_domain);
}

void shake128_squeezeblocks(std::uint8_t* out, std::size_t blocks, keccak_state& state)
{
    // The position stays at the rate after finalize, so a later shake128_squeeze permutes and
    // continues with the next block.
    squeezeblocks(out, blocks, state.lanes, shake128_rate);
}

void shake256_squeezeblocks(std::uint8_t* out, std::size_t blocks, keccak_state& state)
{
    squeezeblocks(out, blocks, state.lanes, shake256_rate);
}

void shake128(std::uint8_t* out, std::size_t out_length, const std::uint8_t* in, std::size_t in_length)
{
    one_shot(out, out_length, shake128_rate, in, in_length, shake_domain);
}

void shake256(std::uint8_t* out, std::size_t out_length, const std::uint8_t* in, std::size_t in_length)
{
    one_shot(out, out_length, shake256_rate, in, in_length, shake_domain);
}

// Shares its rate with SHAKE256; the domain byte is what keeps their outputs apart.
void sha3_256(std::uint8_t out[32], const std::uint8_t* in, std::size_t length)
{
    one_shot(out, 32, sha3_256_rate, in, length, sha3_domain);
}

// The 64 output bytes fit in one 72-byte block, so squeezing costs a single permutation.
void sha3_512(std::uint8_t out[64], const std::uint8_t* in, std::size_t length)
{
    one_shot(out, 64, sha3_512_rate, in, length, sha3_domain);
}

} // namespace tav::fips202
