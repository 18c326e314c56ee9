/*
 * Makes Dilithium5 key pairs, signs messages and checks signatures, with polynomials of 256
 * coefficients modulo q. Key generation expands one seed into a public matrix A and short secrets
 * s1 and s2, then splits A s1 + s2 into a public high part and a private low part. Signing retries
 * with fresh masks until the response passes the bounds; verification rebuilds the high bits with
 * the hints and compares the challenge hash. Products are taken in the NTT domain, so the order of
 * reduce, inverse transform and sign correction matters. Callers must supply buffers of full size,
 * as few lengths are checked.
 */
#include "crypto/pqc/dilithium.h"

#include "crypto/pqc/bit_packing.h"
#include "crypto/pqc/fips202.h"
#include "crypto/pqc/pqc_random.h"

#include <array>
#include <cstring>

namespace tav {

namespace {

// Dilithium5 parameters.
constexpr unsigned int n = 256;
// 2^23 - 2^13 + 1, so a coefficient in [0, q) fits in 23 bits.
constexpr std::int32_t q = 8380417;
constexpr unsigned int d = 13;
constexpr unsigned int k = 8;
constexpr unsigned int l = 7;
constexpr std::int32_t eta = 2;
constexpr unsigned int tau = 60;
// tau * eta, the largest magnitude a coefficient of c * s1 or c * s2 can have.
constexpr std::int32_t beta = 120;
constexpr std::int32_t gamma1 = 1 << 19;
// 261888; sixteen intervals of 2 * gamma2 cover exactly q - 1, which is why the high part has 4
// bits.
constexpr std::int32_t gamma2 = (q - 1) / 32;
constexpr unsigned int omega = 75;
constexpr std::size_t seed_bytes = 32;
constexpr std::size_t crh_bytes = 64;

// Each size is 256 coefficients times the field width over 8: t1 has 10 bits, t0 13, eta 3, z 20
// and w1 4. For t1 that is 256 * 10 / 8 = 320.
constexpr std::size_t t1_bytes = 320;
constexpr std::size_t t0_bytes = 416;
constexpr std::size_t eta_bytes = 96;
constexpr std::size_t z_bytes = 640;
constexpr std::size_t w1_bytes = 128;
constexpr std::size_t w1_vector_bytes = k * w1_bytes;

static_assert(dilithium_public_key_bytes == seed_bytes + k * t1_bytes);
static_assert(dilithium_private_key_bytes == 3 * seed_bytes + (l + k) * eta_bytes + k * t0_bytes);
static_assert(dilithium_signature_bytes == seed_bytes + l * z_bytes + omega + k);

constexpr std::int32_t qinv = 58728449; // q^-1 mod 2^32
constexpr std::int64_t mont = 4193792;  // 2^32 mod q
constexpr std::int32_t root_of_unity = 1753;
constexpr std::int32_t inverse_ntt_factor = 41978; // mont^2 / 256 mod q

// Square and multiply. With a modulus of q the factors stay below 2^23, so no product overflows 64
// bits.
constexpr std::int64_t power_mod(std::int64_t base, unsigned int exponent, std::int64_t modulus)
{
    std::int64_t result = 1;
    base %= modulus;
    while (exponent > 0) {
        if (exponent & 1)
            result = result * base % modulus;
        base = base * base % modulus;
        exponent >>= 1;
    }
    return result;
}

// Powers of the root of unity in Montgomery form, bit-reversed order, centred.
constexpr std::array<std::int32_t, n> make_zetas()
{
    std::array<std::int32_t, n> table{};
    for (unsigned int i = 0; i < n; ++i) {
        unsigned int reversed = 0;
        // Reverses the 8 index bits, for example 1 to 128 and 3 to 192, which is the order in
        // which the butterflies use the roots.
        for (unsigned int bit = 0; bit < 8; ++bit)
            reversed |= ((i >> bit) & 1) << (7 - bit);
        std::int64_t value = mont * power_mod(root_of_unity, reversed, q) % q;
        // Centring halves the largest magnitude of a factor.
        if (value > q / 2)
            value -= q;
        table[i] = static_cast<std::int32_t>(value);
    }
    return table;
}

// Entry 0 is not read by the transforms: the forward one uses 1 to 255 and the inverse one 255
// down to 1.
constexpr std::array<std::int32_t, n> zetas = make_zetas();

struct poly
{
    std::int32_t c[n];
};

struct polyvecl
{
    poly v[l];
};

struct polyveck
{
    poly v[k];
};

// Reductions -----------------------------------------------------------------------------

inline std::int32_t montgomery_reduce(std::int64_t a)
{
    // t is a * qinv modulo 2^32, so a - t * q ends in 32 zero bits and the shift below is exact.
    // The result is a * 2^-32 modulo q, below q in magnitude while |a| is under 2^31 * q. For a =
    // 2^32, t is 0 and the result 1. Unsigned factors avoid signed overflow.
    auto t = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(qinv));
    return static_cast<std::int32_t>((a - static_cast<std::int64_t>(t) * q) >> 32);
}

// Representative in [-6283009, 6283007] for inputs up to 2^31 - 2^22 - 1.
inline std::int32_t reduce32(std::int32_t a)
{
    // t is a / 2^23 rounded, close enough to a / q. For a = q + 1, t is 1 and the result 1.
    std::int32_t t = (a + (1 << 22)) >> 23;
    return a - t * q;
}

inline std::int32_t caddq(std::int32_t a)
{
    // The shift gives an all-ones mask for a negative value, so q is added without a branch on
    // secret data: -5 becomes 8380412. Inputs must be above -q.
    return a + ((a >> 31) & q);
}

// Rounding ---------------------------------------------------------------------------------

inline std::int32_t power2round(std::int32_t& a0, std::int32_t a)
{
    // Rounds so that a0 lies in (-4096, 4096]. For a = 5000, a1 is 1 and a0 is -3192; for a =
    // 4096, a1 is 0 and a0 is 4096.
    std::int32_t a1 = (a + (1 << (d - 1)) - 1) >> d;
    a0 = a - (a1 << d);
    return a1;
}

// For a in [0, q): a1 in [0, 15] and a0 centred, computed without division.
inline std::int32_t decompose(std::int32_t& a0, std::int32_t a)
{
    // The multiply and shift stand in for a division by 2 * gamma2. For a = 261888 this gives a1 =
    // 0 and a0 = 261888; for a = 261889 it gives a1 = 1 and a0 = -261887.
    std::int32_t a1 = (a + 127) >> 7;
    a1 = (a1 * 1025 + (1 << 21)) >> 22;
    // The topmost values round to 16 and wrap to 0. For a = q - 1, a0 starts as q - 1 and the last
    // correction turns it into -1.
    a1 &= 15;
    a0 = a - a1 * 2 * gamma2;
    a0 -= (((q - 1) / 2 - a0) >> 31) & q;
    return a1;
}

inline unsigned int make_hint(std::int32_t a0, std::int32_t a1)
{
    // Tells whether the low part has left its interval, so that the verifier's high part would
    // differ from a1. The value -gamma2 belongs to the interval below, except at a1 = 0, where the
    // wrapped interval includes it.
    return (a0 > gamma2 || a0 < -gamma2 || (a0 == -gamma2 && a1 != 0)) ? 1 : 0;
}

inline std::int32_t use_hint(std::int32_t a, unsigned int hint)
{
    std::int32_t a0;
    std::int32_t a1 = decompose(a0, a);
    if (hint == 0)
        return a1;
    // Moves one interval towards the side on which a0 lies, modulo 16: 15 goes up to 0, and 0 goes
    // down to 15.
    return a0 > 0 ? (a1 + 1) & 15 : (a1 - 1) & 15;
}

// Ring elements ----------------------------------------------------------------------------

void ntt(poly& a)
{
    unsigned int z = 0;
    for (unsigned int len = 128; len > 0; len >>= 1) {
        for (unsigned int start = 0; start < n; start += 2 * len) {
            // One root serves each block, taken in table order. Coefficients are not reduced
            // between layers: each of the eight adds less than q, so inputs below q in magnitude
            // end below 9 * q.
            std::int64_t zeta = zetas[++z];
            for (unsigned int j = start; j < start + len; ++j) {
                std::int32_t t = montgomery_reduce(zeta * a.c[j + len]);
                a.c[j + len] = a.c[j] - t;
                a.c[j] = a.c[j] + t;
            }
        }
    }
}

// Inverse transform, leaving the result multiplied by the Montgomery factor.
void invntt_tomont(poly& a)
{
    unsigned int z = n;
    for (unsigned int len = 1; len < n; len <<= 1) {
        for (unsigned int start = 0; start < n; start += 2 * len) {
            // Undoes the forward layers with the negated roots in reverse order. Sums can double
            // in each of the eight layers, so inputs must be below q in magnitude: 256 * q is
            // 2145386752, just under 2^31.
            std::int64_t zeta = -zetas[--z];
            for (unsigned int j = start; j < start + len; ++j) {
                std::int32_t t = a.c[j];
                a.c[j] = t + a.c[j + len];
                a.c[j + len] = montgomery_reduce(zeta * (t - a.c[j + len]));
            }
        }
    }
    // Divides out the 256 gathered by the layers and adds a factor of 2^32, which cancels the
    // 2^-32 left by a pointwise product.
    for (auto& c : a.c)
        c = montgomery_reduce(std::int64_t(inverse_ntt_factor) * c);
}

void poly_reduce(poly& a)
{
    for (auto& c : a.c)
        c = reduce32(c);
}

void poly_caddq(poly& a)
{
    for (auto& c : a.c)
        c = caddq(c);
}

void poly_add(poly& r, const poly& a, const poly& b)
{
    for (unsigned int i = 0; i < n; ++i)
        r.c[i] = a.c[i] + b.c[i];
}

void poly_sub(poly& r, const poly& a, const poly& b)
{
    for (unsigned int i = 0; i < n; ++i)
        r.c[i] = a.c[i] - b.c[i];
}

void poly_shiftl(poly& a)
{
    // Unpacked t1 is at most 1023, and 1023 * 2^13 is q - 1, so the result stays below q.
    for (auto& c : a.c)
        c <<= d;
}

void poly_pointwise_montgomery(poly& r, const poly& a, const poly& b)
{
    for (unsigned int i = 0; i < n; ++i)
        r.c[i] = montgomery_reduce(std::int64_t(a.c[i]) * b.c[i]);
}

// True when some coefficient has magnitude at least bound. The early exit only reveals that a
// signing attempt was rejected, which the attempt count shows anyway.
bool poly_chknorm(const poly& a, std::int32_t bound)
{
    // Expects output of reduce32, which may lie outside the centred range. Such a value is still
    // at least 2097408 away from a multiple of q, so with bounds up to (q - 1) / 8 it is refused
    // in either form.
    if (bound > (q - 1) / 8)
        return true;
    for (auto c : a.c) {
        // Absolute value without a branch on the sign: for -5, t is -1, and -5 - (-10) gives 5.
        std::int32_t t = c >> 31;
        t = c - (t & 2 * c);
        if (t >= bound)
            return true;
    }
    return false;
}

// Sampling ---------------------------------------------------------------------------------

void stream_init(fips202::keccak_state& state, bool wide, const std::uint8_t* seed, std::size_t seed_length,
    std::uint16_t nonce)
{
    // The nonce follows the seed low byte first, so one seed yields a separate stream for each
    // polynomial. The wide form serves the secrets and masks, the other the public matrix.
    std::uint8_t tail[2] = {static_cast<std::uint8_t>(nonce), static_cast<std::uint8_t>(nonce >> 8)};
    if (wide) {
        fips202::shake256_init(state);
        fips202::shake256_absorb(state, seed, seed_length);
        fips202::shake256_absorb(state, tail, 2);
        fips202::shake256_finalize(state);
    } else {
        fips202::shake128_init(state);
        fips202::shake128_absorb(state, seed, seed_length);
        fips202::shake128_absorb(state, tail, 2);
        fips202::shake128_finalize(state);
    }
}

unsigned int rej_uniform(std::int32_t* a, unsigned int length, const std::uint8_t* buffer, std::size_t buffer_length)
{
    unsigned int count = 0;
    std::size_t position = 0;
    while (count < length && position + 3 <= buffer_length) {
        std::uint32_t t = buffer[position] | std::uint32_t(buffer[position + 1]) << 8
            | std::uint32_t(buffer[position + 2]) << 16;
        position += 3;
        // Keeps 23 bits and drops values from q upwards instead of reducing them, since reduction
        // would favour small coefficients. Bytes FF FF FF give 8388607 and are skipped.
        t &= 0x7FFFFF;
        if (t < static_cast<std::uint32_t>(q))
            a[count++] = static_cast<std::int32_t>(t);
    }
    return count;
}

// Entry of matrix A from rho and nonce 256 i + j.
void poly_uniform(poly& a, const std::uint8_t seed[seed_bytes], std::uint16_t nonce)
{
    constexpr unsigned int first_blocks = 5; // 768 bytes cover 256 coefficients most of the time
    std::uint8_t buffer[first_blocks * fips202::shake128_rate];
    fips202::keccak_state state;
    stream_init(state, false, seed, seed_bytes, nonce);
    fips202::shake128_squeezeblocks(buffer, first_blocks, state);
    // The five blocks are 840 bytes, or 280 candidates for 256 places.
    unsigned int count = rej_uniform(a.c, n, buffer, sizeof buffer);
    // The block length is a multiple of 3, so no bytes carry over between blocks.
    while (count < n) {
        fips202::shake128_squeezeblocks(buffer, 1, state);
        count += rej_uniform(a.c + count, n - count, buffer, fips202::shake128_rate);
    }
}

unsigned int rej_eta(std::int32_t* a, unsigned int length, const std::uint8_t* buffer, std::size_t buffer_length)
{
    unsigned int count = 0;
    std::size_t position = 0;
    while (count < length && position < buffer_length) {
        // Each half byte is a candidate, and 15 is dropped so that 0 to 14 fall evenly on the five
        // residues.
        std::uint32_t t0 = buffer[position] & 0x0F;
        std::uint32_t t1 = buffer[position++] >> 4;
        if (t0 < 15) {
            // 205 * t0 >> 10 equals t0 / 5 in this range. For 13 the quotient is 2 and the rest 3,
            // so the coefficient is -1.
            t0 = t0 - (205 * t0 >> 10) * 5;
            a[count++] = eta - static_cast<std::int32_t>(t0);
        }
        // The length is tested again because the first half of this byte may have filled the last
        // place.
        if (t1 < 15 && count < length) {
            t1 = t1 - (205 * t1 >> 10) * 5;
            a[count++] = eta - static_cast<std::int32_t>(t1);
        }
    }
    return count;
}

void poly_uniform_eta(poly& a, const std::uint8_t seed[crh_bytes], std::uint16_t nonce)
{
    std::uint8_t buffer[fips202::shake256_rate];
    fips202::keccak_state state;
    stream_init(state, true, seed, crh_bytes, nonce);
    fips202::shake256_squeezeblocks(buffer, 1, state);
    unsigned int count = rej_eta(a.c, n, buffer, sizeof buffer);
    while (count < n) {
        fips202::shake256_squeezeblocks(buffer, 1, state);
        count += rej_eta(a.c + count, n - count, buffer, sizeof buffer);
    }
}

void unpack_z(poly& a, const std::uint8_t* in);

void poly_uniform_gamma1(poly& a, const std::uint8_t seed[crh_bytes], std::uint16_t nonce)
{
    // 640 bytes round up to five blocks of 136. Every 20-bit field is a valid mask coefficient in
    // (-gamma1, gamma1], so nothing is rejected here.
    constexpr unsigned int blocks = (z_bytes + fips202::shake256_rate - 1) / fips202::shake256_rate;
    std::uint8_t buffer[blocks * fips202::shake256_rate];
    fips202::keccak_state state;
    stream_init(state, true, seed, crh_bytes, nonce);
    fips202::shake256_squeezeblocks(buffer, blocks, state);
    unpack_z(a, buffer);
}

// c has tau coefficients +1 or -1 and the rest 0, chosen by SHAKE256 of the challenge seed.
void poly_challenge(poly& c, const std::uint8_t seed[seed_bytes])
{
    std::uint8_t buffer[fips202::shake256_rate];
    fips202::keccak_state state;
    fips202::shake256_absorb_once(state, seed, seed_bytes);
    fips202::shake256_squeezeblocks(buffer, 1, state);

    // The first 8 bytes supply 64 sign bits, enough for the 60 that are used; positions are drawn
    // from byte 8 on.
    std::uint64_t signs = 0;
    for (unsigned int i = 0; i < 8; ++i)
        signs |= std::uint64_t(buffer[i]) << 8 * i;
    unsigned int position = 8;

    for (auto& coefficient : c.c)
        coefficient = 0;
    // An in-place shuffle over the last 60 places: the entry at b moves to i, and b takes the new
    // sign. Each round thus adds exactly one non-zero coefficient, even when b equals i. Bytes
    // above i are drawn again to keep the choice uniform.
    for (unsigned int i = n - tau; i < n; ++i) {
        unsigned int b;
        do {
            if (position >= fips202::shake256_rate) {
                fips202::shake256_squeezeblocks(buffer, 1, state);
                position = 0;
            }
            b = buffer[position++];
        } while (b > i);
        c.c[i] = c.c[b];
        c.c[b] = 1 - 2 * static_cast<std::int32_t>(signs & 1);
        signs >>= 1;
    }
}

void expand_matrix(polyvecl matrix[k], const std::uint8_t rho[seed_bytes])
{
    // Row and column have a nonce byte each, so entry (2, 3) uses 515. The entries are taken as
    // already being in the NTT domain, which is why the matrix is never transformed.
    for (unsigned int i = 0; i < k; ++i)
        for (unsigned int j = 0; j < l; ++j)
            poly_uniform(matrix[i].v[j], rho, static_cast<std::uint16_t>((i << 8) + j));
}

void matrix_pointwise_montgomery(polyveck& t, const polyvecl matrix[k], const polyvecl& v)
{
    poly product;
    // Adds seven products, each below q in magnitude, without reducing. The sum fits in 32 bits,
    // but callers must run poly_reduce before the inverse transform.
    for (unsigned int i = 0; i < k; ++i) {
        poly_pointwise_montgomery(t.v[i], matrix[i].v[0], v.v[0]);
        for (unsigned int j = 1; j < l; ++j) {
            poly_pointwise_montgomery(product, matrix[i].v[j], v.v[j]);
            poly_add(t.v[i], t.v[i], product);
        }
    }
}

// Packing ----------------------------------------------------------------------------------

void pack_t1(std::uint8_t* out, const poly& a) { pack_bits<10>(out, a.c, [](std::int32_t c) { return std::uint32_t(c); }); }
void unpack_t1(poly& a, const std::uint8_t* in) { unpack_bits<10>(a.c, in, [](std::uint32_t v) { return std::int32_t(v); }); }

void pack_t0(std::uint8_t* out, const poly& a)
{
    // 4096 - c maps (-4096, 4096] onto 0 to 8191, exactly 13 bits.
    pack_bits<d>(out, a.c, [](std::int32_t c) { return std::uint32_t((1 << (d - 1)) - c); });
}

void unpack_t0(poly& a, const std::uint8_t* in)
{
    unpack_bits<d>(a.c, in, [](std::uint32_t v) { return (1 << (d - 1)) - std::int32_t(v); });
}

void pack_eta(std::uint8_t* out, const poly& a) { pack_bits<3>(out, a.c, [](std::int32_t c) { return std::uint32_t(eta - c); }); }
void unpack_eta(poly& a, const std::uint8_t* in) { unpack_bits<3>(a.c, in, [](std::uint32_t v) { return eta - std::int32_t(v); }); }

// The norm check in signing keeps gamma1 - c positive and within 20 bits.
void pack_z(std::uint8_t* out, const poly& a) { pack_bits<20>(out, a.c, [](std::int32_t c) { return std::uint32_t(gamma1 - c); }); }
void unpack_z(poly& a, const std::uint8_t* in) { unpack_bits<20>(a.c, in, [](std::uint32_t v) { return gamma1 - std::int32_t(v); }); }

void pack_w1(std::uint8_t* out, const poly& a) { pack_bits<4>(out, a.c, [](std::int32_t c) { return std::uint32_t(c); }); }

void pack_w1_vector(std::uint8_t* out, const polyveck& w1)
{
    for (unsigned int i = 0; i < k; ++i)
        pack_w1(out + i * w1_bytes, w1.v[i]);
}

// Hints: per ring element the ascending positions of its ones, then the running totals.
void pack_hints(std::uint8_t* out, const polyveck& h)
{
    // Unused places must be zero, or unpack_hints refuses the signature. The caller ensures at
    // most omega ones. Ones at 3 and 7 in element 0 and at 5 in element 1 give positions 3, 7, 5
    // and totals 2, 3, 3 and so on.
    std::memset(out, 0, omega + k);
    unsigned int count = 0;
    for (unsigned int i = 0; i < k; ++i) {
        for (unsigned int j = 0; j < n; ++j)
            if (h.v[i].c[j] != 0)
                out[count++] = static_cast<std::uint8_t>(j);
        out[omega + i] = static_cast<std::uint8_t>(count);
    }
}

// Refuses every encoding but the one canonical form, so that signatures cannot be altered.
bool unpack_hints(polyveck& h, const std::uint8_t* in)
{
    unsigned int count = 0;
    for (unsigned int i = 0; i < k; ++i) {
        for (auto& c : h.v[i].c)
            c = 0;
        unsigned int total = in[omega + i];
        // Totals may not fall or exceed omega, which also keeps the position reads below inside
        // their 75 bytes.
        if (total < count || total > omega)
            return false;
        for (unsigned int j = count; j < total; ++j) {
            // Positions must rise strictly within one element; the first of each element has no
            // predecessor to compare with.
            if (j > count && in[j] <= in[j - 1])
                return false;
            h.v[i].c[in[j]] = 1;
        }
        count = total;
    }
    for (unsigned int j = count; j < omega; ++j)
        if (in[j] != 0)
            return false;
    return true;
}

} // namespace

int dilithium_keypair(std::uint8_t* public_key, std::uint8_t* private_key)
{
    // rho (32), rho' (64) and key (32) expanded from one 32-byte seed.
    std::uint8_t seeds[2 * seed_bytes + crh_bytes];
    pqc_random_bytes(seeds, seed_bytes);
    // Input and output share the buffer, so the seed must be absorbed before the 128 output bytes
    // replace it.
    fips202::shake256(seeds, sizeof seeds, seeds, seed_bytes);
    const std::uint8_t* rho = seeds;
    const std::uint8_t* rho_prime = seeds + seed_bytes;
    const std::uint8_t* key = seeds + seed_bytes + crh_bytes;

    polyvecl matrix[k];
    expand_matrix(matrix, rho);

    polyvecl s1;
    polyveck s2;
    for (unsigned int i = 0; i < l; ++i)
        poly_uniform_eta(s1.v[i], rho_prime, static_cast<std::uint16_t>(i));
    // Continues the nonces after s1: s1 takes 0 to 6 and s2 takes 7 to 14, so no two secret
    // polynomials share a stream.
    for (unsigned int i = 0; i < k; ++i)
        poly_uniform_eta(s2.v[i], rho_prime, static_cast<std::uint16_t>(l + i));

    // Transforms a copy, because the private key stores s1 in its plain form.
    polyvecl s1_hat = s1;
    for (auto& p : s1_hat.v)
        ntt(p);
    polyveck t1, t0;
    matrix_pointwise_montgomery(t1, matrix, s1_hat);
    for (unsigned int i = 0; i < k; ++i) {
        poly_reduce(t1.v[i]);
        invntt_tomont(t1.v[i]);
        poly_add(t1.v[i], t1.v[i], s2.v[i]);
        // power2round and the 10-bit packing need coefficients in [0, q).
        poly_caddq(t1.v[i]);
        for (unsigned int j = 0; j < n; ++j)
            t1.v[i].c[j] = power2round(t0.v[i].c[j], t1.v[i].c[j]);
    }

    std::memcpy(public_key, rho, seed_bytes);
    for (unsigned int i = 0; i < k; ++i)
        pack_t1(public_key + seed_bytes + i * t1_bytes, t1.v[i]);

    std::uint8_t* out = private_key;
    std::memcpy(out, rho, seed_bytes);
    out += seed_bytes;
    std::memcpy(out, key, seed_bytes);
    out += seed_bytes;
    // Hashes the packed public key, so this must come after the key has been written. Verification
    // recomputes the same value.
    fips202::shake256(out, seed_bytes, public_key, dilithium_public_key_bytes); // tr
    out += seed_bytes;
    for (unsigned int i = 0; i < l; ++i, out += eta_bytes)
        pack_eta(out, s1.v[i]);
    for (unsigned int i = 0; i < k; ++i, out += eta_bytes)
        pack_eta(out, s2.v[i]);
    for (unsigned int i = 0; i < k; ++i, out += t0_bytes)
        pack_t0(out, t0.v[i]);
    return 0;
}

int dilithium_signature(std::uint8_t* signature, std::size_t* signature_length,
    const std::uint8_t* message, std::size_t message_length, const std::uint8_t* private_key)
{
    const std::uint8_t* rho = private_key;
    const std::uint8_t* key = private_key + seed_bytes;
    const std::uint8_t* tr = private_key + 2 * seed_bytes;
    const std::uint8_t* in = private_key + 3 * seed_bytes;

    polyvecl s1;
    polyveck s2, t0;
    for (unsigned int i = 0; i < l; ++i, in += eta_bytes)
        unpack_eta(s1.v[i], in);
    for (unsigned int i = 0; i < k; ++i, in += eta_bytes)
        unpack_eta(s2.v[i], in);
    for (unsigned int i = 0; i < k; ++i, in += t0_bytes)
        unpack_t0(t0.v[i], in);

    // mu = CRH(tr, message); key followed by mu gives rho' (deterministic signing).
    std::uint8_t key_mu[seed_bytes + crh_bytes];
    std::uint8_t* mu = key_mu + seed_bytes;
    std::memcpy(key_mu, key, seed_bytes);
    fips202::keccak_state state;
    fips202::shake256_init(state);
    fips202::shake256_absorb(state, tr, seed_bytes);
    fips202::shake256_absorb(state, message, message_length);
    fips202::shake256_finalize(state);
    fips202::shake256_squeeze(mu, crh_bytes, state);
    std::uint8_t rho_prime[crh_bytes];
    fips202::shake256(rho_prime, crh_bytes, key_mu, sizeof key_mu);

    polyvecl matrix[k];
    expand_matrix(matrix, rho);
    // The secrets are transformed once, before the loop, since each attempt multiplies them by a
    // new challenge.
    for (auto& p : s1.v)
        ntt(p);
    for (auto& p : s2.v)
        ntt(p);
    for (auto& p : t0.v)
        ntt(p);

    polyvecl y, z;
    polyveck w1, w0, h;
    poly cp;
    for (std::uint16_t attempt = 0;; ++attempt) {
        // Each attempt takes seven unused nonces, for example 14 to 20 for attempt 2. Reusing a
        // mask with another challenge would expose s1.
        for (unsigned int i = 0; i < l; ++i)
            poly_uniform_gamma1(y.v[i], rho_prime, static_cast<std::uint16_t>(l * attempt + i));

        // z is transformed while y stays plain, to be added to c * s1 further down.
        z = y;
        for (auto& p : z.v)
            ntt(p);
        matrix_pointwise_montgomery(w1, matrix, z);
        for (unsigned int i = 0; i < k; ++i) {
            poly_reduce(w1.v[i]);
            invntt_tomont(w1.v[i]);
            poly_caddq(w1.v[i]);
            // w1 keeps the high part, which is hashed, and w0 the low part, which the later checks
            // adjust.
            for (unsigned int j = 0; j < n; ++j)
                w1.v[i].c[j] = decompose(w0.v[i].c[j], w1.v[i].c[j]);
        }

        // The packed w1 goes into the signature buffer first; c~ is then written over its start.
        pack_w1_vector(signature, w1);
        fips202::shake256_init(state);
        fips202::shake256_absorb(state, mu, crh_bytes);
        fips202::shake256_absorb(state, signature, w1_vector_bytes);
        fips202::shake256_finalize(state);
        fips202::shake256_squeeze(signature, seed_bytes, state);
        poly_challenge(cp, signature);
        ntt(cp);

        bool rejected = false;
        // z = y + c * s1 may only be released when it lies within a bound that does not depend on
        // s1; near the edge its value would leak the secret. A rejected attempt starts over with
        // new masks.
        for (unsigned int i = 0; i < l && !rejected; ++i) {
            poly_pointwise_montgomery(z.v[i], cp, s1.v[i]);
            invntt_tomont(z.v[i]);
            poly_add(z.v[i], z.v[i], y.v[i]);
            poly_reduce(z.v[i]);
            rejected = poly_chknorm(z.v[i], gamma1 - beta);
        }
        if (rejected)
            continue;

        for (unsigned int i = 0; i < k && !rejected; ++i) {
            poly_pointwise_montgomery(h.v[i], cp, s2.v[i]);
            invntt_tomont(h.v[i]);
            // Takes c * s2 out of the low part. The bound ensures that this leaves the high part
            // w1 unchanged, so the verifier can reach the same value.
            poly_sub(w0.v[i], w0.v[i], h.v[i]);
            poly_reduce(w0.v[i]);
            rejected = poly_chknorm(w0.v[i], gamma2 - beta);
        }
        if (rejected)
            continue;

        for (unsigned int i = 0; i < k && !rejected; ++i) {
            poly_pointwise_montgomery(h.v[i], cp, t0.v[i]);
            invntt_tomont(h.v[i]);
            poly_reduce(h.v[i]);
            // With c * t0 below gamma2 the high part shifts by at most one interval, which is all
            // that a one-bit hint can correct.
            rejected = poly_chknorm(h.v[i], gamma2);
        }
        if (rejected)
            continue;

        unsigned int ones = 0;
        for (unsigned int i = 0; i < k; ++i) {
            for (unsigned int j = 0; j < n; ++j) {
                h.v[i].c[j] = static_cast<std::int32_t>(make_hint(w0.v[i].c[j] + h.v[i].c[j], w1.v[i].c[j]));
                ones += static_cast<unsigned int>(h.v[i].c[j]);
            }
        }
        // The signature has places for only omega hint positions; more would run into the totals.
        if (ones > omega)
            continue;

        // z starts right after c~ and covers what is left of the packed w1.
        std::uint8_t* out = signature + seed_bytes;
        for (unsigned int i = 0; i < l; ++i, out += z_bytes)
            pack_z(out, z.v[i]);
        pack_hints(out, h);
        break;
    }
    *signature_length = dilithium_signature_bytes;
    return 0;
}

int dilithium_sign(std::uint8_t* signed_message, std::size_t* signed_length,
    const std::uint8_t* message, std::size_t message_length, const std::uint8_t* private_key)
{
    // memmove: the message may already lie at the start of the output.
    std::memmove(signed_message + dilithium_signature_bytes, message, message_length);
    std::size_t length = 0;
    // Signs the moved copy, because the move may have overwritten the original when the two
    // overlapped.
    dilithium_signature(signed_message, &length, signed_message + dilithium_signature_bytes, message_length,
        private_key);
    *signed_length = length + message_length;
    return 0;
}

int dilithium_verify(const std::uint8_t* signature, std::size_t signature_length,
    const std::uint8_t* message, std::size_t message_length, const std::uint8_t* public_key)
{
    if (signature_length != dilithium_signature_bytes)
        return -1;

    polyvecl z;
    polyveck h;
    const std::uint8_t* in = signature + seed_bytes;
    for (unsigned int i = 0; i < l; ++i, in += z_bytes)
        unpack_z(z.v[i], in);
    // The loop has left the pointer just past z, at the hints.
    if (!unpack_hints(h, in))
        return -1;
    for (const auto& p : z.v)
        if (poly_chknorm(p, gamma1 - beta))
            return -1;

    // mu = CRH(H(public key), message)
    std::uint8_t mu[crh_bytes];
    // The first half of mu holds the public key's hash for a moment; it is absorbed before the
    // squeeze overwrites the buffer.
    fips202::shake256(mu, seed_bytes, public_key, dilithium_public_key_bytes);
    fips202::keccak_state state;
    fips202::shake256_init(state);
    fips202::shake256_absorb(state, mu, seed_bytes);
    fips202::shake256_absorb(state, message, message_length);
    fips202::shake256_finalize(state);
    fips202::shake256_squeeze(mu, crh_bytes, state);

    poly cp;
    poly_challenge(cp, signature);
    ntt(cp);

    polyvecl matrix[k];
    expand_matrix(matrix, public_key);
    for (auto& p : z.v)
        ntt(p);
    polyveck w1;
    matrix_pointwise_montgomery(w1, matrix, z);

    // w1 = use_hint(A z - c t1 2^d)
    poly t1;
    // Both terms carry the same factor 2^-32 from their products, so they can be subtracted before
    // the single inverse transform. What remains is w - c * s2 + c * t0, whose high part the hint
    // moves back to the signer's w1.
    for (unsigned int i = 0; i < k; ++i) {
        unpack_t1(t1, public_key + seed_bytes + i * t1_bytes);
        poly_shiftl(t1);
        ntt(t1);
        poly_pointwise_montgomery(t1, cp, t1);
        poly_sub(w1.v[i], w1.v[i], t1);
        poly_reduce(w1.v[i]);
        invntt_tomont(w1.v[i]);
        // decompose, inside use_hint, needs a value in [0, q).
        poly_caddq(w1.v[i]);
        for (unsigned int j = 0; j < n; ++j)
            w1.v[i].c[j] = use_hint(w1.v[i].c[j], static_cast<unsigned int>(h.v[i].c[j]));
    }

    std::uint8_t packed[w1_vector_bytes];
    pack_w1_vector(packed, w1);
    std::uint8_t challenge[seed_bytes];
    fips202::shake256_init(state);
    fips202::shake256_absorb(state, mu, crh_bytes);
    fips202::shake256_absorb(state, packed, w1_vector_bytes);
    fips202::shake256_finalize(state);
    fips202::shake256_squeeze(challenge, seed_bytes, state);
    // Only a w1 equal to the signer's, with the same mu, reproduces c~ here.
    for (std::size_t i = 0; i < seed_bytes; ++i)
        if (challenge[i] != signature[i])
            return -1;
    return 0;
}

int dilithium_open(std::uint8_t* message, std::size_t* message_length,
    const std::uint8_t* signed_message, std::size_t signed_length, const std::uint8_t* public_key)
{
    if (signed_length >= dilithium_signature_bytes) {
        *message_length = signed_length - dilithium_signature_bytes;
        if (dilithium_verify(signed_message, dilithium_signature_bytes, signed_message + dilithium_signature_bytes,
                *message_length, public_key)
            == 0) {
            // The output may overlap the signed input, and nothing is copied before the check
            // succeeds.
            std::memmove(message, signed_message + dilithium_signature_bytes, *message_length);
            return 0;
        }
    }
    *message_length = static_cast<std::size_t>(-1);
    // Also reached by input shorter than a signature. It clears signed_length bytes, so the
    // message buffer needs room for the whole signed input, not just the message.
    std::memset(message, 0, signed_length);
    return -1;
}

} // namespace tav
