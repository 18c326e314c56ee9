// The byte stream of a TCP connection, cut into frames the way the reader cuts it: a 4-byte
// big-endian length, refused outside 1 to max_size before anything is taken for the payload,
// then the payload; a payload under 28 bytes is an error packet. The three ways of reading a
// header must agree.
#include "fuzz_support.h"

#include "net/socket_error_packet.h"
#include "net/tcp_message_header.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using namespace tav;

std::vector<std::string> seeds()
{
    std::vector<std::string> out;
    const std::string payload(40, 'p');
    out.push_back(tcp_message_header::to_string(40) + payload + tcp_message_header::to_string(3) +
                  make_socket_error_packet(socket_error::invalid_data).substr(0, 3));
    out.push_back(tcp_message_header::to_string(tcp_message_header::max_size()) + payload);
    out.push_back(tcp_message_header::to_string(tcp_message_header::max_size() + 1));
    out.push_back(tcp_message_header::to_string(0));
    out.push_back(tcp_message_header::to_string(1) + "x");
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
    std::string_view stream(reinterpret_cast<const char*>(bytes), size);
    while (stream.size() >= tcp_message_header::header_size()) {
        const std::string head(stream.substr(0, tcp_message_header::header_size()));
        const std::uint32_t length = tcp_message_header::parse(head.data(), head.size());
        tcp_message_header assigned;
        assigned.assign(stream);
        tcp_message_header streamed;
        std::istringstream in(head);
        in >> streamed;
        if (assigned.size != length || streamed.size != length || tcp_message_header::parse(head, 4) != length ||
            assigned.to_string() != head)
            fuzz::finding("the forms of reading a header disagree", size);
        stream.remove_prefix(tcp_message_header::header_size());
        if (tcp_message_header::invalid(length))
            return 0;
        if (stream.size() < length)
            return 0;
        const std::string_view payload = stream.substr(0, length);
        if (payload.size() < 28)
            decode_socket_error_packet(payload.data(), payload.size());
        stream.remove_prefix(length);
    }
    tcp_message_header short_header;
    try {
        short_header.assign(stream);
        fuzz::finding("a header of fewer than 4 bytes was taken", size);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
