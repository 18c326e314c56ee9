// Error packets as either end reads them: the byte sum modulo 28 of 1 to 27 bytes, through
// the decoder and the exception that carries it; and the encoder that sets a code by moving
// the first byte must give back that code for any bytes it is handed.
#include "fuzz_support.h"

#include "net/socket_error_exception.h"
#include "net/socket_error_packet.h"

#include <cstdint>
#include <sstream>

namespace {

using namespace tav;

std::vector<std::string> seeds()
{
    std::vector<std::string> out;
    for (int code = 0; code <= 15; ++code)
        out.push_back(make_socket_error_packet(static_cast<socket_error>(code)));
    out.push_back(std::string(27, '\xff'));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::make_seeds_if_asked(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::uint8_t code = decode_socket_error_packet(bytes, size);
    if (code != decode_socket_error_packet(size, bytes) || code >= 28)
        fuzz::finding("the two decoder forms differ or leave 0 to 27", size);
    if (size < socket_error_packet_min_size || size > socket_error_packet_max_size) {
        if (code != 0)
            fuzz::finding("a packet of the wrong length decoded to a code", size);
        return 0;
    }
    const socket_error_exception error(bytes, size);
    std::ostringstream text;
    text << error;
    if (error.get() != code || (code > 15 && text.str() != ""))
        fuzz::finding("the exception does not carry the decoded code", size);

    // The first byte picks the code to set.
    std::string packet(reinterpret_cast<const char*>(bytes), size);
    const auto wanted = static_cast<socket_error>(bytes[0] % 16);
    set_socket_error_packet_code(packet, wanted);
    if (decode_socket_error_packet(packet.data(), packet.size()) != static_cast<std::uint8_t>(wanted))
        fuzz::finding("a code set into a packet did not decode back", size);
    return 0;
}
