// The handshake's post-quantum costs: one Kyber-1024 encapsulation (server) or decapsulation
// (client) and Dilithium5 signing and verifying per connection. Budget: no worse than the
// reference code's, about 3 million cycles to sign and well under 0.2 million to encapsulate.
#include "crypto/pqc/dilithium.h"
#include "crypto/pqc/kyber.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace tav;
using bytes = std::vector<std::uint8_t>;

// The benchmark shares its name with the library function and hides it in this namespace, so the
// call inside needs tav:: to reach the library.
void kyber_keypair(benchmark::State& state)
{
    // Sized once before the loop and overwritten each round, so no allocation is timed.
    bytes public_key(kyber_public_key_bytes), private_key(kyber_private_key_bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(tav::kyber_keypair(public_key.data(), private_key.data()));
}
BENCHMARK(kyber_keypair)->Unit(benchmark::kMicrosecond);

void kyber_encapsulate(benchmark::State& state)
{
    bytes public_key(kyber_public_key_bytes), private_key(kyber_private_key_bytes);
    // One key pair, made untimed, serves every round.
    tav::kyber_keypair(public_key.data(), private_key.data());
    bytes ciphertext(kyber_ciphertext_bytes), secret(kyber_shared_secret_bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(tav::kyber_encapsulate(ciphertext.data(), secret.data(), public_key.data()));
}
BENCHMARK(kyber_encapsulate)->Unit(benchmark::kMicrosecond);

void kyber_decapsulate(benchmark::State& state)
{
    bytes public_key(kyber_public_key_bytes), private_key(kyber_private_key_bytes);
    tav::kyber_keypair(public_key.data(), private_key.data());
    bytes ciphertext(kyber_ciphertext_bytes), secret(kyber_shared_secret_bytes);
    // Encapsulated once, untimed, so that each round decapsulates a ciphertext made for this
    // private key. The loop then writes its result over the same secret buffer.
    tav::kyber_encapsulate(ciphertext.data(), secret.data(), public_key.data());
    for (auto _ : state)
        benchmark::DoNotOptimize(tav::kyber_decapsulate(secret.data(), ciphertext.data(), private_key.data()));
}
BENCHMARK(kyber_decapsulate)->Unit(benchmark::kMicrosecond);

void dilithium_keypair(benchmark::State& state)
{
    // As in kyber_keypair, both buffers are reused and each round makes a whole new pair.
    bytes public_key(dilithium_public_key_bytes), private_key(dilithium_private_key_bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(tav::dilithium_keypair(public_key.data(), private_key.data()));
}
BENCHMARK(dilithium_keypair)->Unit(benchmark::kMicrosecond);

// Signing time depends on the number of rejected attempts, which varies with the message:
// each iteration signs another message so that the mean is the expected cost.
void dilithium_sign(benchmark::State& state)
{
    bytes public_key(dilithium_public_key_bytes), private_key(dilithium_private_key_bytes);
    tav::dilithium_keypair(public_key.data(), private_key.data());
    bytes message(256, 0x5A), signature(dilithium_signature_bytes);
    // Filled in by each signing call through the pointer.
    std::size_t length = 0;
    std::uint64_t counter = 0;
    for (auto _ : state) {
        // Raised before it is copied, so the first message signed carries 1. The count starts
        // again whenever the library reruns the function, with a new key pair.
        ++counter;
        // Replaces the first 8 of the 256 bytes and leaves the other 248 at 0x5A: enough to make
        // each message differ while its length, and so the hashing work, stays the same. The copy
        // is inside the timed loop but tiny beside a signature.
        std::memcpy(message.data(), &counter, sizeof counter);
        benchmark::DoNotOptimize(
            tav::dilithium_signature(signature.data(), &length, message.data(), message.size(), private_key.data()));
    }
}
BENCHMARK(dilithium_sign)->Unit(benchmark::kMicrosecond);

void dilithium_verify(benchmark::State& state)
{
    bytes public_key(dilithium_public_key_bytes), private_key(dilithium_private_key_bytes);
    tav::dilithium_keypair(public_key.data(), private_key.data());
    bytes message(256, 0x5A), signature(dilithium_signature_bytes);
    std::size_t length = 0;
    // Signed once, untimed; it also sets the length that verification is given. Verifying has no
    // rejected attempts to repeat, so a single message is enough here, where dilithium_sign needs
    // many.
    tav::dilithium_signature(signature.data(), &length, message.data(), message.size(), private_key.data());
    // Each round checks the same signature over the unchanged message with the public key of the
    // pair that signed it.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tav::dilithium_verify(signature.data(), length, message.data(), message.size(), public_key.data()));
}
BENCHMARK(dilithium_verify)->Unit(benchmark::kMicrosecond);

} // namespace
