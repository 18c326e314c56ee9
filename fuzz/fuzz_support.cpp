/*
 * Turns a fuzz program into a seed writer when its command line asks for it, and gives the fuzz
 * programs one way to report a broken property.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace tav::fuzz {

void make_seeds_if_asked(int argc, char** argv, seed_maker make)
{
    constexpr std::string_view option = "--make-seeds=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with(option))
            continue;
        const std::filesystem::path folder(arg.substr(option.size()));
        std::filesystem::create_directories(folder);
        const auto seeds = make();
        for (std::size_t n = 0; n < seeds.size(); ++n) {
            // Three digits are a minimum width: seed 7 becomes seed_007 and seed 1000 becomes
            // seed_1000, which still fits the 32 bytes.
            char name[32];
            std::snprintf(name, sizeof name, "seed_%03zu", n);
            // A second run into the same folder overwrites seeds of the same number; files
            // numbered past the new count stay.
            std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
            out.write(seeds[n].data(), static_cast<std::streamsize>(seeds[n].size()));
            if (!out) {
                std::fprintf(stderr, "cannot write seed %s\n", (folder / name).c_str());
                std::exit(1);
            }
        }
        std::printf("%zu seeds in %s\n", seeds.size(), folder.c_str());
        std::exit(0);
    }
}

void finding(const char* what, std::size_t size)
{
    std::fprintf(stderr, "%s (%zu bytes)\n", what, size);
    std::abort();
}

} // namespace tav::fuzz
