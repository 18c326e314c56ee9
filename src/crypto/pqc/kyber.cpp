/*
 * Builds key encapsulation on lattice encryption over polynomials of 256 coefficients modulo 3329.
 * The inner indcpa routines generate, encrypt and decrypt: polynomials are sampled from SHAKE
 * output, multiplied through ntt and basemul, and packed into bytes. The public functions wrap
 * them in hashes, and encapsulation derives the encryption coins from the message and the public
 * key's hash, so that decapsulation can encrypt again and compare. Two conventions run through the
 * arithmetic: coefficients are signed and must be centred before they are serialised, and a
 * pointwise product carries a factor 2^-16 that a later step has to cancel.
 */
#include "crypto/pqc/kyber.h"

#include "crypto/pqc/bit_packing.h"
#include "crypto/pqc/fips202.h"
#include "crypto/pqc/pqc_random.h"

#include <array>
#include <cstring>

namespace tav {

namespace {

// Kyber-1024 parameters.
constexpr unsigned int n = 256;
constexpr std::int16_t q = 3329;
constexpr unsigned int k = 4;
constexpr std::size_t sym_bytes = 32;

constexpr std::size_t poly_bytes = 384;           // 12 bits per coefficient
constexpr std::size_t polyvec_bytes = k * poly_bytes;
constexpr std::size_t poly_compressed_bytes = 160; // 5 bits
constexpr std::size_t polyvec_compressed_bytes = k * 352; // 11 bits
constexpr std::size_t indcpa_public_key_bytes = polyvec_bytes + sym_bytes;
constexpr std::size_t indcpa_private_key_bytes = polyvec_bytes;

// The header spells its sizes out as numbers; these checks tie them to the layout, for instance
// 1536 + 1568 + 64 = 3168 for the private key.
static_assert(kyber_public_key_bytes == indcpa_public_key_bytes);
static_assert(kyber_private_key_bytes == indcpa_private_key_bytes + indcpa_public_key_bytes + 2 * sym_bytes);
static_assert(kyber_ciphertext_bytes == polyvec_compressed_bytes + poly_compressed_bytes);

// Private-key layout.
constexpr std::size_t public_key_offset = indcpa_private_key_bytes;
// The secret vector lies at 0, the copy of the public key at 1536, that key's hash at 3104 and the
// rejection value at 3136.
constexpr std::size_t public_key_hash_offset = kyber_private_key_bytes - 2 * sym_bytes;
constexpr std::size_t rejection_offset = kyber_private_key_bytes - sym_bytes;

// 3329 * -3327 = 1 - 169 * 2^16, which is 1 modulo 2^16.
constexpr std::int32_t qinv = -3327; // q^-1 mod 2^16
constexpr std::int16_t to_montgomery = 1353;  // 2^32 mod q
// Divides out the 128 that seven inverse layers build up; after fqmul's own 2^-16 a factor 2^16
// remains.
constexpr std::int16_t inverse_ntt_factor = 1441; // 2^32 / 128 mod q

// 2^16 * 17^brv7(i) mod q, centred: 17 is the 256th root of unity.
constexpr std::array<std::int16_t, 128> make_zetas()
{
    std::array<std::int16_t, 128> table{};
    for (unsigned int i = 0; i < 128; ++i) {
        // Reverses the seven bits of i, which puts the table in the order ntt consumes it: i = 1
        // gives 64, hence 17^64.
        unsigned int reversed = 0;
        for (unsigned int bit = 0; bit < 7; ++bit)
            reversed |= ((i >> bit) & 1) << (6 - bit);
        // 65536 % 3329 = 2285 is the factor that fqmul later cancels; centring turns it into 2285
        // - 3329 = -1044 for entry 0.
        std::int32_t value = 65536 % q;
        for (unsigned int e = 0; e < reversed; ++e)
            value = value * 17 % q;
        if (value > q / 2)
            value -= q;
        table[i] = static_cast<std::int16_t>(value);
    }
    return table;
}

constexpr std::array<std::int16_t, 128> zetas = make_zetas();
static_assert(zetas[0] == -1044 && zetas[1] == -758 && zetas[2] == -359 && zetas[3] == -1517 && zetas[127] == 1628);

struct poly
{
    std::int16_t c[n];
};

struct polyvec
{
    poly v[k];
};

// Keeps the compiler from turning a mask computed from secret data back into a branch.
inline std::uint32_t value_barrier(std::uint32_t value)
{
    // The empty statement claims to read and rewrite the register, so the optimiser can assume
    // nothing about the value afterwards.
    __asm__("" : "+r"(value));
    return value;
}

// Arithmetic ---------------------------------------------------------------------------------

// a * 2^-16 mod q, in (-q, q) for |a| < q * 2^15.
inline std::int16_t montgomery_reduce(std::int32_t a)
{
    // t is chosen so that a - t * q is a multiple of 2^16, which makes the shift exact. For a = 1,
    // t = -3327 and the result is 11075584 >> 16 = 169, the inverse of 2^16 modulo q. The
    // multiplication is unsigned because a signed one could overflow.
    auto t = static_cast<std::int16_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(qinv));
    return static_cast<std::int16_t>((a - static_cast<std::int32_t>(t) * q) >> 16);
}

// The centred representative, -1664 to 1664.
inline std::int16_t barrett_reduce(std::int16_t a)
{
    // v approximates 2^26 / q, so t is a / q rounded to the nearest integer: 1664 gives t = 0 and
    // stays, 1665 gives t = 1 and becomes -1664.
    constexpr std::int32_t v = ((1 << 26) + q / 2) / q; // 20159
    std::int32_t t = (v * a + (1 << 25)) >> 26;
    return static_cast<std::int16_t>(a - t * q);
}

// Yields a * b * 2^-16 mod q, so a factor stored with 2^16, such as a zeta, gives the plain
// product. One operand must be below q in magnitude to keep the product within montgomery_reduce's
// range.
inline std::int16_t fqmul(std::int16_t a, std::int16_t b)
{
    return montgomery_reduce(static_cast<std::int32_t>(a) * b);
}

// Brings a centred coefficient into 0 to q - 1 without a branch.
inline std::uint32_t to_unsigned(std::int16_t a)
{
    // The shift gives all ones for a negative value and zero otherwise, so q is added only to
    // negatives: -1 becomes 3328.
    return static_cast<std::uint16_t>(a + ((a >> 15) & q));
}

void ntt(poly& r)
{
    // Entry 0 is skipped; the seven layers use entries 1 to 127 once each. The layers stop at len
    // = 2 because q has no 512th root of unity, so pairs of coefficients remain for basemul.
    unsigned int z = 1;
    for (unsigned int len = 128; len >= 2; len >>= 1) {
        for (unsigned int start = 0; start < n; start += 2 * len) {
            std::int16_t zeta = zetas[z++];
            for (unsigned int j = start; j < start + len; ++j) {
                std::int16_t t = fqmul(zeta, r.c[j + len]);
                // The upper half is written first, while r.c[j] still holds its old value. Sums
                // are not reduced between layers: each layer adds less than q in magnitude, so an
                // input below q stays under 8 * 3329 = 26632 and fits 16 bits.
                r.c[j + len] = static_cast<std::int16_t>(r.c[j] - t);
                r.c[j] = static_cast<std::int16_t>(r.c[j] + t);
            }
        }
    }
    for (auto& c : r.c)
        c = barrett_reduce(c);
}

// Inverse transform, leaving the result multiplied by the Montgomery factor.
void invntt_tomont(poly& r)
{
    unsigned int z = 127;
    for (unsigned int len = 2; len <= 128; len <<= 1) {
        for (unsigned int start = 0; start < n; start += 2 * len) {
            // Walking the table backwards gives the negated inverse of the block's forward zeta,
            // since 17^128 = -1. That is why the difference below is upper minus lower.
            std::int16_t zeta = zetas[z--];
            for (unsigned int j = start; j < start + len; ++j) {
                std::int16_t t = r.c[j];
                r.c[j] = barrett_reduce(static_cast<std::int16_t>(t + r.c[j + len]));
                r.c[j + len] = fqmul(zeta, static_cast<std::int16_t>(r.c[j + len] - t));
            }
        }
    }
    // Pointwise products arrive with 2^-16, which the remaining factor 2^16 cancels, so a product
    // that went through basemul comes out plain.
    for (auto& c : r.c)
        c = fqmul(c, inverse_ntt_factor);
}

// Products in Z_q[X]/(X^2 - zeta) on coefficient pairs.
inline void basemul(std::int16_t r[2], const std::int16_t a[2], const std::int16_t b[2], std::int16_t zeta)
{
    // X^2 is replaced by zeta, whose own 2^16 keeps both terms at the same factor 2^-16. r must
    // not overlap a or b, because r[0] is written before a[0] and b[0] are read for r[1].
    r[0] = fqmul(fqmul(a[1], b[1]), zeta);
    r[0] = static_cast<std::int16_t>(r[0] + fqmul(a[0], b[0]));
    r[1] = static_cast<std::int16_t>(fqmul(a[0], b[1]) + fqmul(a[1], b[0]));
}

void poly_basemul_montgomery(poly& r, const poly& a, const poly& b)
{
    for (unsigned int i = 0; i < n / 4; ++i) {
        // Neighbouring pairs belong to X^2 - zeta and X^2 + zeta, so the 64 entries of the last
        // ntt layer serve all 128 pairs.
        basemul(&r.c[4 * i], &a.c[4 * i], &b.c[4 * i], zetas[64 + i]);
        basemul(&r.c[4 * i + 2], &a.c[4 * i + 2], &b.c[4 * i + 2], static_cast<std::int16_t>(-zetas[64 + i]));
    }
}

void poly_reduce(poly& r)
{
    for (auto& c : r.c)
        c = barrett_reduce(c);
}

// Does not reduce: the caller must know that the sums fit 16 bits. r may be the same object as a
// or b.
void poly_add(poly& r, const poly& a, const poly& b)
{
    for (unsigned int i = 0; i < n; ++i)
        r.c[i] = static_cast<std::int16_t>(a.c[i] + b.c[i]);
}

void poly_sub(poly& r, const poly& a, const poly& b)
{
    for (unsigned int i = 0; i < n; ++i)
        r.c[i] = static_cast<std::int16_t>(a.c[i] - b.c[i]);
}

// r = sum of a[i] * b[i] in the NTT domain, reduced.
void polyvec_basemul_acc_montgomery(poly& r, const polyvec& a, const polyvec& b)
{
    poly t;
    // The first product initialises r, which therefore must not be one of the inputs. Each product
    // stays below 2q in magnitude, so four of them stay below 26632 and one reduction at the end
    // is enough.
    poly_basemul_montgomery(r, a.v[0], b.v[0]);
    for (unsigned int i = 1; i < k; ++i) {
        poly_basemul_montgomery(t, a.v[i], b.v[i]);
        poly_add(r, r, t);
    }
    poly_reduce(r);
}

// Sampling -----------------------------------------------------------------------------------

unsigned int rej_uniform(std::int16_t* r, unsigned int length, const std::uint8_t* buffer, std::size_t buffer_length)
{
    unsigned int count = 0;
    std::size_t position = 0;
    while (count < length && position + 3 <= buffer_length) {
        // Three bytes hold two 12-bit candidates, low bits first: 01 23 45 in hexadecimal gives
        // 0x301 = 769 and 0x452 = 1106.
        std::uint16_t value0 = (buffer[position] | std::uint16_t(buffer[position + 1]) << 8) & 0xFFF;
        std::uint16_t value1 = (buffer[position + 1] >> 4 | std::uint16_t(buffer[position + 2]) << 4) & 0xFFF;
        position += 3;
        // Candidates from 3329 to 4095 are dropped, since folding them modulo q would favour small
        // values.
        if (value0 < q)
            r[count++] = static_cast<std::int16_t>(value0);
        // The first candidate may have filled the last slot, so the count is checked again before
        // writing.
        if (count < length && value1 < q)
            r[count++] = static_cast<std::int16_t>(value1);
    }
    return count;
}

// Matrix A from rho, or its transpose: entry (i, j) from XOF(rho, j, i), transposed XOF(rho, i, j).
void generate_matrix(polyvec a[k], const std::uint8_t seed[sym_bytes], bool transposed)
{
    // Three blocks of 168 bytes give 336 candidates, of which about 273 are accepted on average,
    // so the loop below seldom has to run. 168 is a multiple of 3, so no candidate straddles two
    // blocks.
    constexpr unsigned int first_blocks = 3;
    std::uint8_t input[sym_bytes + 2];
    std::memcpy(input, seed, sym_bytes);
    std::uint8_t buffer[first_blocks * fips202::shake128_rate];
    fips202::keccak_state state;
    for (unsigned int i = 0; i < k; ++i) {
        for (unsigned int j = 0; j < k; ++j) {
            input[sym_bytes] = static_cast<std::uint8_t>(transposed ? i : j);
            input[sym_bytes + 1] = static_cast<std::uint8_t>(transposed ? j : i);
            fips202::shake128_absorb_once(state, input, sizeof input);
            fips202::shake128_squeezeblocks(buffer, first_blocks, state);
            unsigned int count = rej_uniform(a[i].v[j].c, n, buffer, sizeof buffer);
            while (count < n) {
                fips202::shake128_squeezeblocks(buffer, 1, state);
                count += rej_uniform(a[i].v[j].c + count, n - count, buffer, fips202::shake128_rate);
            }
        }
    }
}

// Centred binomial noise with eta = 2 from PRF(seed, nonce).
void poly_getnoise(poly& r, const std::uint8_t seed[sym_bytes], std::uint8_t nonce)
{
    std::uint8_t input[sym_bytes + 1];
    std::memcpy(input, seed, sym_bytes);
    input[sym_bytes] = nonce;
    std::uint8_t buffer[2 * n / 4];
    fips202::shake256(buffer, sizeof buffer, input, sizeof input);

    for (unsigned int i = 0; i < n / 8; ++i) {
        std::uint32_t t = buffer[4 * i] | std::uint32_t(buffer[4 * i + 1]) << 8 | std::uint32_t(buffer[4 * i + 2]) << 16
            | std::uint32_t(buffer[4 * i + 3]) << 24;
        // Adds neighbouring bits in place, leaving sixteen 2-bit sums; each coefficient is the
        // difference of two of them. The nibble 0111 gives sums 2 and 1, hence 1, and the range is
        // -2 to 2.
        std::uint32_t d = (t & 0x55555555) + ((t >> 1) & 0x55555555);
        for (unsigned int j = 0; j < 8; ++j) {
            auto a = static_cast<std::int16_t>((d >> (4 * j)) & 0x3);
            auto b = static_cast<std::int16_t>((d >> (4 * j + 2)) & 0x3);
            r.c[8 * i + j] = static_cast<std::int16_t>(a - b);
        }
    }
}

// Serialisation ------------------------------------------------------------------------------

void poly_tobytes(std::uint8_t* out, const poly& a)
{
    pack_bits<12>(out, a.c, [](std::int16_t c) { return to_unsigned(c); });
}

// Masks to 12 bits without reducing: values up to 4095 are used as they stand.
void poly_frombytes(poly& r, const std::uint8_t* in)
{
    unpack_bits<12>(r.c, in, [](std::uint32_t v) { return v; });
}

void polyvec_tobytes(std::uint8_t* out, const polyvec& a)
{
    for (unsigned int i = 0; i < k; ++i)
        poly_tobytes(out + i * poly_bytes, a.v[i]);
}

void polyvec_frombytes(polyvec& r, const std::uint8_t* in)
{
    for (unsigned int i = 0; i < k; ++i)
        poly_frombytes(r.v[i], in + i * poly_bytes);
}

// Rounding by multiplication and shift, never by a division that could take secret-dependent time.
void polyvec_compress(std::uint8_t* out, const polyvec& a)
{
    for (unsigned int i = 0; i < k; ++i)
        pack_bits<11>(out + i * 352, a.v[i].c, [](std::int16_t c) {
            // 645084 is 2^31 / q rounded, and the product needs 64 bits. For c = 1000 the result
            // is 615, which polyvec_decompress turns back into 1000; in general the round trip is
            // only approximate.
            std::uint64_t d = std::uint64_t(to_unsigned(c)) << 11;
            return static_cast<std::uint32_t>(((d + 1664) * 645084) >> 31);
        });
}

void polyvec_decompress(polyvec& r, const std::uint8_t* in)
{
    for (unsigned int i = 0; i < k; ++i)
        unpack_bits<11>(r.v[i].c, in + i * 352, [](std::uint32_t v) { return (v * q + 1024) >> 11; });
}

void poly_compress(std::uint8_t* out, const poly& a)
{
    // The 32-bit product may wrap, which takes exactly 32 off the result and so reduces it modulo
    // 32: c = 3328 gives 4360794880 - 2^32, and the shift yields 0 instead of 32.
    pack_bits<5>(out, a.c, [](std::int16_t c) { return (((to_unsigned(c) << 5) + 1664) * 40318) >> 27; });
}

void poly_decompress(poly& r, const std::uint8_t* in)
{
    unpack_bits<5>(r.c, in, [](std::uint32_t v) { return (v * q + 16) >> 5; });
}

void poly_frommsg(poly& r, const std::uint8_t message[sym_bytes])
{
    for (unsigned int i = 0; i < n / 8; ++i) {
        for (unsigned int j = 0; j < 8; ++j) {
            // The mask is all ones for a set bit and zero otherwise, so a 1 becomes 1665, about q
            // / 2 and as far from 0 as possible, and a 0 becomes 0.
            std::uint32_t mask = value_barrier(0u - ((message[i] >> j) & 1));
            r.c[8 * i + j] = static_cast<std::int16_t>(mask & ((q + 1) / 2));
        }
    }
}

// Each bit is the rounding of 2c / q to the nearest integer, taken modulo 2.
void poly_tomsg(std::uint8_t message[sym_bytes], const poly& a)
{
    for (unsigned int i = 0; i < n / 8; ++i) {
        message[i] = 0;
        for (unsigned int j = 0; j < 8; ++j) {
            std::uint32_t t = static_cast<std::uint32_t>(static_cast<std::int32_t>(a.c[8 * i + j]));
            // Expects centred input. Magnitudes up to 832 give 0 and larger ones 1; a negative
            // value wraps modulo 2^32, which leaves the lowest bit of the quotient right: -833
            // gives 15, whose low bit is 1.
            t = (((t << 1) + 1665) * 80635) >> 28;
            message[i] = static_cast<std::uint8_t>(message[i] | (t & 1) << j);
        }
    }
}

// CPA-secure encryption ---------------------------------------------------------------------

void indcpa_keypair(std::uint8_t* public_key, std::uint8_t* private_key)
{
    std::uint8_t seeds[2 * sym_bytes];
    pqc_random_bytes(seeds, sym_bytes);
    // Expands the 32 random bytes in place to 64: the first half is published as the matrix seed,
    // the second half stays secret and seeds the noise.
    fips202::sha3_512(seeds, seeds, sym_bytes);
    const std::uint8_t* public_seed = seeds;
    const std::uint8_t* noise_seed = seeds + sym_bytes;

    polyvec a[k];
    generate_matrix(a, public_seed, false);

    polyvec s, e, t;
    // The counter runs on from s (0 to 3) to e (4 to 7); a repeated value under the same seed
    // would repeat the same noise polynomial.
    std::uint8_t nonce = 0;
    for (auto& p : s.v)
        poly_getnoise(p, noise_seed, nonce++);
    for (auto& p : e.v)
        poly_getnoise(p, noise_seed, nonce++);
    for (auto& p : s.v)
        ntt(p);
    for (auto& p : e.v)
        ntt(p);

    for (unsigned int i = 0; i < k; ++i) {
        polyvec_basemul_acc_montgomery(t.v[i], a[i], s);
        // Multiplying by 2^32 and reducing cancels the product's 2^-16. No inverse transform
        // follows here to do it, and e is plain, so the factors must agree before the addition.
        for (auto& c : t.v[i].c)
            c = montgomery_reduce(static_cast<std::int32_t>(c) * to_montgomery);
        poly_add(t.v[i], t.v[i], e.v[i]);
        poly_reduce(t.v[i]);
    }

    polyvec_tobytes(private_key, s);
    polyvec_tobytes(public_key, t);
    std::memcpy(public_key + polyvec_bytes, public_seed, sym_bytes);
}

// Fully determined by its inputs: the coins seed r, e1 and e2 with nonces 0 to 3, 4 to 7 and 8.
// Decapsulation depends on getting the same bytes again, so neither the order nor the nonces may
// change.
void indcpa_encrypt(std::uint8_t* ciphertext, const std::uint8_t message[sym_bytes], const std::uint8_t* public_key,
    const std::uint8_t coins[sym_bytes])
{
    polyvec t;
    polyvec_frombytes(t, public_key);
    const std::uint8_t* seed = public_key + polyvec_bytes;
    poly m;
    poly_frommsg(m, message);

    polyvec at[k];
    // Encryption multiplies by the transpose of the key's matrix; only then do the large terms
    // cancel in indcpa_decrypt. The entries count as already transformed, as does the stored t, so
    // neither goes through ntt.
    generate_matrix(at, seed, true);

    polyvec r, e1, u;
    poly e2, v;
    std::uint8_t nonce = 0;
    for (auto& p : r.v)
        poly_getnoise(p, coins, nonce++);
    for (auto& p : e1.v)
        poly_getnoise(p, coins, nonce++);
    poly_getnoise(e2, coins, nonce++);

    for (auto& p : r.v)
        ntt(p);
    for (unsigned int i = 0; i < k; ++i)
        polyvec_basemul_acc_montgomery(u.v[i], at[i], r);
    polyvec_basemul_acc_montgomery(v, t, r);

    for (unsigned int i = 0; i < k; ++i) {
        invntt_tomont(u.v[i]);
        poly_add(u.v[i], u.v[i], e1.v[i]);
        poly_reduce(u.v[i]);
    }
    invntt_tomont(v);
    poly_add(v, v, e2);
    poly_add(v, v, m);
    // Compression needs centred input, and adding the noise and up to 1665 for the message leaves
    // that range.
    poly_reduce(v);

    polyvec_compress(ciphertext, u);
    poly_compress(ciphertext + polyvec_compressed_bytes, v);
}

// Subtracting s * u from v leaves the message polynomial plus small noise, which poly_tomsg rounds
// away. It reports no failure: a foreign ciphertext simply gives some 32 bytes, which the caller
// must check.
void indcpa_decrypt(std::uint8_t message[sym_bytes], const std::uint8_t* ciphertext, const std::uint8_t* private_key)
{
    polyvec u, s;
    poly v, w;
    polyvec_decompress(u, ciphertext);
    poly_decompress(v, ciphertext + polyvec_compressed_bytes);
    polyvec_frombytes(s, private_key);

    for (auto& p : u.v)
        ntt(p);
    polyvec_basemul_acc_montgomery(w, s, u);
    invntt_tomont(w);
    poly_sub(w, v, w);
    poly_reduce(w);
    poly_tomsg(message, w);
}

// 1 when the buffers differ, 0 when equal; reads every byte whatever it finds.
std::uint32_t differs(const std::uint8_t* a, const std::uint8_t* b, std::size_t length)
{
    std::uint8_t r = 0;
    for (std::size_t i = 0; i < length; ++i)
        r = static_cast<std::uint8_t>(r | (a[i] ^ b[i]));
    // In 64 bits, 0 - r has its top bit set for every r from 1 to 255 and is 0 for r = 0.
    return static_cast<std::uint32_t>((0 - static_cast<std::uint64_t>(r)) >> 63);
}

// r = x when condition is 1, unchanged when 0, without a branch.
void conditional_move(std::uint8_t* r, const std::uint8_t* x, std::size_t length, std::uint32_t condition)
{
    // The condition must be exactly 0 or 1, giving a mask of 0x00 or 0xFF; 2 would give 0xFE and
    // mix the two buffers.
    auto mask = static_cast<std::uint8_t>(value_barrier(0u - condition));
    for (std::size_t i = 0; i < length; ++i)
        r[i] = static_cast<std::uint8_t>(r[i] ^ (mask & (r[i] ^ x[i])));
}

} // namespace

int kyber_keypair(std::uint8_t* public_key, std::uint8_t* private_key)
{
    indcpa_keypair(public_key, private_key);
    // Decapsulation receives only the private key but has to encrypt again, so the public key and
    // its hash are stored inside it.
    std::memcpy(private_key + public_key_offset, public_key, kyber_public_key_bytes);
    fips202::sha3_256(private_key + public_key_hash_offset, public_key, kyber_public_key_bytes);
    pqc_random_bytes(private_key + rejection_offset, sym_bytes);
    return 0;
}

int kyber_encapsulate(std::uint8_t* ciphertext, std::uint8_t* shared_secret, const std::uint8_t* public_key)
{
    // m = H(random) followed by H(public key); the system's random bytes never leave as they are.
    std::uint8_t buffer[2 * sym_bytes];
    pqc_random_bytes(buffer, sym_bytes);
    fips202::sha3_256(buffer, buffer, sym_bytes);
    fips202::sha3_256(buffer + sym_bytes, public_key, kyber_public_key_bytes);

    // K-bar followed by the coins.
    std::uint8_t kr[2 * sym_bytes];
    fips202::sha3_512(kr, buffer, sizeof buffer);
    indcpa_encrypt(ciphertext, buffer, public_key, kr + sym_bytes);

    // Overwrites the coins, so it must come after the encryption that uses them. The shared secret
    // then depends on K-bar and on the whole ciphertext.
    fips202::sha3_256(kr + sym_bytes, ciphertext, kyber_ciphertext_bytes);
    fips202::shake256(shared_secret, kyber_shared_secret_bytes, kr, sizeof kr);
    return 0;
}

int kyber_decapsulate(std::uint8_t* shared_secret, const std::uint8_t* ciphertext, const std::uint8_t* private_key)
{
    const std::uint8_t* public_key = private_key + public_key_offset;

    std::uint8_t buffer[2 * sym_bytes];
    indcpa_decrypt(buffer, ciphertext, private_key);
    std::memcpy(buffer + sym_bytes, private_key + public_key_hash_offset, sym_bytes);

    std::uint8_t kr[2 * sym_bytes];
    fips202::sha3_512(kr, buffer, sizeof buffer);
    std::uint8_t again[kyber_ciphertext_bytes];
    // Encrypts the recovered message with the coins derived from it; an honest ciphertext is
    // reproduced byte for byte.
    indcpa_encrypt(again, buffer, public_key, kr + sym_bytes);
    std::uint32_t fail = differs(ciphertext, again, kyber_ciphertext_bytes);

    fips202::sha3_256(kr + sym_bytes, ciphertext, kyber_ciphertext_bytes);
    // On a mismatch the rejection value replaces K-bar, so the same bad ciphertext yields the same
    // secret each time. Both outcomes run through the same steps.
    conditional_move(kr, private_key + rejection_offset, sym_bytes, fail);
    fips202::shake256(shared_secret, kyber_shared_secret_bytes, kr, sizeof kr);
    return 0;
}

} // namespace tav
