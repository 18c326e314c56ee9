// What every fuzz program shares. Seed corpora are made by the project's own encoders, so
// that the fuzzers start from real packets and frames instead of a committed set of binary
// files: a fuzz program started with --make-seeds=DIR writes its seeds into DIR and exits
// (libFuzzer itself ignores options that begin with two dashes).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tav::fuzz {

using seed_maker = std::vector<std::string> (*)();

// Called from LLVMFuzzerInitialize: when the option is given, writes one file per seed
// (seed_000, seed_001, ...) into DIR, creating it, and ends the process; otherwise returns.
void make_seeds_if_asked(int argc, char** argv, seed_maker make);

// A broken property that no sanitizer sees: writes the text and the input's size to
// standard error and aborts, so that libFuzzer keeps the input.
[[noreturn]] void finding(const char* what, std::size_t size);

} // namespace tav::fuzz
