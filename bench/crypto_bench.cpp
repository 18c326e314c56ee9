// Baselines for the per-frame and per-handshake costs: AES-GCM sealing and opening at frame
// sizes, SHA-512 (user hashes, stored-file names) and Ed25519 signing and verification.
#include "crypto/aes_gcm.h"
#include "crypto/ed25519_object.h"
#include "crypto/ed25519_verifier.h"
#include "crypto/hash_impl.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Each benchmark prepares its key object and input before the loop, so only the one cryptographic
// call is timed, and DoNotOptimize keeps its result from being discarded. The three symmetric ones
// share the sizes below, from 64 bytes to 64 KiB, through Apply; the Ed25519 pair registers its
// own, shorter list.
void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(64)->Arg(1024)->Arg(64 * 1024);
}

void aes_gcm_seal(benchmark::State& state)
{
    tav::aes_gcm cipher(tav::aes_gcm::key_bytes);
    const std::string plain(static_cast<std::size_t>(state.range(0)), 'p');
    // Kept outside the loop so that every pass writes into the same string.
    std::string sealed;
    for (auto _ : state)
        benchmark::DoNotOptimize(cipher.encrypt(plain.data(), plain.size(), sealed));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(aes_gcm_seal)->Apply(sizes);

void aes_gcm_open(benchmark::State& state)
{
    tav::aes_gcm cipher(tav::aes_gcm::key_bytes);
    // Sealed once, by the same cipher object that opens it, since opening needs the key it was
    // sealed with.
    const std::string sealed = cipher.encrypt(std::string(static_cast<std::size_t>(state.range(0)), 'p'));
    std::string plain;
    for (auto _ : state)
        benchmark::DoNotOptimize(cipher.decrypt(sealed.data(), sealed.size(), plain));
    // Counts plaintext bytes, as the sealing benchmark does, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(aes_gcm_open)->Apply(sizes);

void sha512(benchmark::State& state)
{
    tav::sha512_hash hash;
    const std::string data(static_cast<std::size_t>(state.range(0)), 'd');
    for (auto _ : state)
        benchmark::DoNotOptimize(hash.digest(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(sha512)->Apply(sizes);

void ed25519_sign(benchmark::State& state)
{
    tav::ed25519_object keys(true);
    const std::string message(static_cast<std::size_t>(state.range(0)), 'm');
    for (auto _ : state)
        benchmark::DoNotOptimize(keys.sign(message));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// Ed25519 hashes the whole message, so the two lengths show how much of the cost is fixed.
BENCHMARK(ed25519_sign)->Arg(64)->Arg(1024);

void ed25519_verify(benchmark::State& state)
{
    tav::ed25519_object keys(true);
    const std::string message(static_cast<std::size_t>(state.range(0)), 'm');
    // Signed outside the loop; the verifier is then built from the public key alone.
    const std::string signature = keys.sign(message);
    tav::ed25519_verifier verifier(keys.public_key());
    for (auto _ : state)
        benchmark::DoNotOptimize(verifier.verify(message, signature));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(ed25519_verify)->Arg(64)->Arg(1024);

} // namespace
